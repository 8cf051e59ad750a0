#pragma once

// The host's owner of the store level, experience and owned product licences. It answers the licence purchase
// (command 270), turns the day's paying customers and service score into experience and levels, publishes every
// change as one whole LicenseSnapshot (event 370), serves snapshot section 470 and save section 130, and converts
// stores saved before licences existed. Command 271 has no handler: the processor refuses it as an unknown
// command type. Every rejection of its own carries InvalidPayload; the economy's pass through unchanged.
//
// A priced licence spends shared store cash, so it needs the buyer's management right (like a priced node of
// the business tree): without it the purchase is refused with "需要经营管理权限". A free licence stays open to
// everyone.
//
// Runtime thread only. Must outlive the server and the save registry it registers with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/progression/shared/license_rules.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {
class EconomyAuthorityRuntime;
}

namespace Quorvane::Pellowick::Features::Licenses::Server {

using Pellowick::Server::Commands::AuthorityCommandContext;
using Pellowick::Server::Commands::AuthorityCommandPlan;

class LicenseAuthorityRuntime {
public:
    static constexpr std::string_view InvalidData = "无效的商品许可数据";
    static constexpr std::string_view InvalidRequest = "无效的商品许可请求";
    static constexpr std::string_view LevelRequiredPrefix = "需要店铺等级 ";
    static constexpr std::string_view CapacityFull = "商品许可容量已满";
    static constexpr std::string_view ManagementRequired = "需要经营管理权限";
    static constexpr std::string_view InvalidExperiencePercent = "无效的经验百分比";
    static constexpr std::string_view LegacyNotMigrated = "旧存档成长数据尚未迁移";
    static constexpr std::string_view InvalidProgress = "无效的营业成长统计";
    static constexpr std::string_view CustomersWentBack = "成交顾客统计不能回退";
    static constexpr std::string_view SettledDayChanged = "已结算营业日不能追加成交";
    static constexpr std::string_view RevisionFull = "店铺成长版本已满";
    static constexpr std::string_view ExperienceFull = "店铺经验已达存储上限";
    static constexpr std::string_view NoticePrefix = "购买了商品许可，花费 ¥";

    // The economy authority, asked for only when a priced licence is bought.
    using EconomyAccessor = std::function<Economy::Server::EconomyAuthorityRuntime*()>;
    // Whether the player holds the store's management right.
    using ManagementPredicate = std::function<bool(std::string_view playerId)>;
    // Adds a room operation notice to an accepted plan; nothing keeps the plan as it is.
    using OperationNoticeFunction = std::function<std::optional<AuthorityCommandPlan>(
        const AuthorityCommandPlan& plan, std::string_view actorPlayerId, std::string_view operation)>;

    // ArgumentNullError naming "rules", "economy" or "canManage". Starts as the rules' new store.
    LicenseAuthorityRuntime(std::shared_ptr<const Shared::LicenseRules> rules, EconomyAccessor economy,
                            ManagementPredicate canManage);
    LicenseAuthorityRuntime(const LicenseAuthorityRuntime&) = delete;
    LicenseAuthorityRuntime& operator=(const LicenseAuthorityRuntime&) = delete;

    // The handler of command 270 (schema 4) and snapshot section 470; remembers the server.
    void Register(Pellowick::Server::Entry::AuthorityServerEntry& server);
    // Save section 130, schema 4.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    const Shared::LicenseRules& Rules() const noexcept { return *_rules; }
    std::int32_t Level() const noexcept { return _state.Level; }
    std::int64_t Experience() const noexcept { return _state.Experience; }
    std::int32_t EmployeeSlotsPerRole() const { return _rules->Progression().EmployeeSlotsPerRole(_state.Level); }
    std::int32_t MaximumExpansionSequence() const {
        return _rules->Progression().MaximumExpansionSequence(_state.Level);
    }
    std::int64_t NextLevelExperience() const { return _rules->Progression().NextLevelExperience(_state.Level); }
    bool CanOrder(std::string_view productId) const { return _rules->CanOrder(_state, productId); }
    Shared::LicenseSnapshot Capture() const { return _state.Copy(); }
    // The licences owned, read in place; valid until the next commit.
    const std::vector<std::string>& Owned() const noexcept { return _state.Owned; }
    Shared::LicenseStoreSave CaptureSave() const { return Shared::LicenseStoreSave::From(_state); }

    // Command 270 as its handler plans it.
    AuthorityCommandPlan PlanPurchase(const AuthorityCommandContext& context, std::string_view payload);
    // The day's paying customers and service score as experience: while a day is open (not completed, score 0),
    // when advert progress is flushed and at the settlement (completed, the day's average satisfaction).
    // `experiencePercent` is 100..200.
    AuthorityCommandPlan PlanObserveProgressPercent(std::int32_t dayNumber, std::int32_t completedCustomerCount,
                                                    bool dayCompleted, std::int32_t serviceScorePercent,
                                                    std::int32_t experiencePercent);

    // The save decoded and validated; raises the validation's ArgumentError.
    static Shared::LicenseSnapshot ValidateSavedState(const Shared::LicenseStoreSave& save);
    // False and no save for text that is not a save record (JSON null included); never raises.
    static bool TryReadSave(std::string_view payload, Shared::LicenseStoreSave& save);

    // Restores, only while registered with an inactive server at revision 0 and a checkpoint boundary, else
    // InvalidOperationError "License restoration requires an inactive, unused authority.". A failed restore
    // leaves the state as it was.
    void RestoreBeforeActivation(const Shared::LicenseStoreSave& save);
    // For a checkpoint without section 130: a new store without progress tracking, the six legacy products and
    // every licence made of them.
    void MigratePreLicenseStore();
    // Marks the customers and bonus already counted before the save. ArgumentOutOfRangeError "dayNumber" with
    // "An unopened store cannot contain paid customers or a completed day.".
    void RestoreProgressBaselineBeforeActivation(std::int32_t dayNumber, std::int32_t paidCustomers,
                                                 bool dayCompleted);

    void SetOperationNotice(OperationNoticeFunction notice) { _operationNotice = std::move(notice); }

    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;

private:
    AuthorityCommandPlan Combine(Shared::LicenseSnapshot next, const AuthorityCommandPlan& other);
    void RequireInactive() const;

    std::shared_ptr<const Shared::LicenseRules> _rules;
    EconomyAccessor _economy;
    ManagementPredicate _canManage;
    OperationNoticeFunction _operationNotice;
    Shared::LicenseSnapshot _state;
    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Server
