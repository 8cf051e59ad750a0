#pragma once

// The host's sole owner of the store's business growth state: it plans the business tree requests (command 730:
// node unlocks, the closed challenges and the push cart), the welfare perks the advert coupons buy, the stock
// purchase discount, the operating clock of the experience boost, and extends every other accepted plan with its
// business consequences (Augment). It serves snapshot section 732 and save section 225 and restores the saved
// state before the room starts. Every planner works on a deep copy; only commit actions replace the state, each
// first checking that the state it was planned on is still current (else AuthorityStalePlanError).
//
// The stock cost ledger inside the state stays on the host: events 731 and section 732 carry the state with an
// empty ledger, and a plan whose facts move only the ledger commits the new ledger without publishing anything
// of its own. The ledger never fails a plan (see StockCostLedger); the first divergence of a day is logged once.
// The shelf capacity benefit is asked for only when an unlock changes the shelf capacity percent.
//
// Runtime thread only. Must outlive the server it registers with.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/progression/shared/business_growth_rules.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Server {

using Pellowick::Server::Commands::AuthorityCommandContext;
using Pellowick::Server::Commands::AuthorityCommandPlan;

// Folds the facts of an accepted plan (investments, sales, day changes, stock movements) into the candidate state.
// Implemented by the store-day session.
class IBusinessFactsObserver {
public:
    virtual ~IBusinessFactsObserver() = default;
    virtual void Observe(const AuthorityCommandPlan& plan, Shared::BusinessGrowthState& candidate) = 0;
};

class BusinessGrowthAuthority {
public:
    static constexpr std::string_view InvalidRequest = "无效的经营项目请求";
    static constexpr std::string_view InvalidData = "无效的经营项目数据";
    static constexpr std::string_view DataOverflow = "经营项目数据已达上限";
    static constexpr std::string_view CartChanged = "手推车状态已变化";
    static constexpr std::string_view RequestIdReused = "请求标识已用于其他经营树操作";
    static constexpr std::string_view ManagementRequired = "需要经营管理权限";
    static constexpr std::string_view RevisionChanged = "项目状态已更新，请重试";
    static constexpr std::string_view BoardClosed = "经营黑板尚未开放";
    static constexpr std::string_view UnknownAction = "未知的经营树操作";
    static constexpr std::string_view PriceChanged = "项目报价已改变";
    static constexpr std::string_view RevisionFull = "经营项目记录已达上限";
    static constexpr std::string_view MaximumLevel = "店铺已满级";
    static constexpr std::string_view BoostRunning = "经验提升仍在生效";
    static constexpr std::string_view PerkWithdrawn = "该福利已下架";
    static constexpr std::string_view InvalidTrainee = "无效的加训员工";
    static constexpr std::string_view TrainingUnavailable = "员工无法加训";
    static constexpr std::string_view TrainingUsedUp = "本日加训次数已用完";
    static constexpr std::string_view PromotionClosed = "推广订单尚未开放";
    static constexpr std::string_view ReservationUnavailable = "当前无法预约车辆";
    static constexpr std::string_view PromotionUsedUp = "本日已预约推广订单";
    static constexpr std::string_view ClockCause = "business-operating-clock";

    using ContextFunction = std::function<Shared::BusinessContext()>;
    using ManagementPredicate = std::function<bool(std::string_view playerId)>;
    // The cash payment of a priced unlock (ProjectInvestment, or ChallengeInvestment with the flag).
    using SpendFunction = std::function<AuthorityCommandPlan(std::string_view actor, std::string_view requestId,
                                                             std::int64_t amountCents, bool challenge)>;
    using NodeBenefitFunction = std::function<AuthorityCommandPlan(const Shared::BusinessOperatingEffects&)>;
    // Plans a push-cart operation; may change the candidate cart in place.
    using CartOperationFunction = std::function<AuthorityCommandPlan(
        std::string_view actor, const Shared::BusinessGrowthRequest& request, Shared::PlayerCartState& cart)>;
    using LogFunction = std::function<void(std::string_view line)>;

    // Registers snapshot section 732 and the handler of command 730 (schema 4). ArgumentNullError naming "rules",
    // "context", "canManage" or "spend".
    BusinessGrowthAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                            std::shared_ptr<const Shared::BusinessGrowthRules> rules, ContextFunction context,
                            ManagementPredicate canManage, SpendFunction spend);
    BusinessGrowthAuthority(const BusinessGrowthAuthority&) = delete;
    BusinessGrowthAuthority& operator=(const BusinessGrowthAuthority&) = delete;

    void SetNodeBenefit(NodeBenefitFunction benefit) { _nodeBenefit = std::move(benefit); }
    void SetCartOperation(CartOperationFunction operation) { _cartOperation = std::move(operation); }
    void SetCanUseDevelopmentTools(ManagementPredicate predicate) { _developmentTools = std::move(predicate); }
    // Where the ledger's divergences (one line a day) and refused plans are reported ("[BusinessGrowth] ...").
    void SetLog(LogFunction log) { _log = std::move(log); }
    // Save section 225, schema 4.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Installs Augment with this observer on the command processor, after the augmenter already installed.
    void InstallPlanAugmenter(std::shared_ptr<IBusinessFactsObserver> observer);

    // Queries.
    const Shared::BusinessGrowthRules& Rules() const noexcept { return *_rules; }
    const std::shared_ptr<const Shared::BusinessGrowthRules>& SharedRules() const noexcept { return _rules; }
    // Recomputed only when the state's revision changed.
    const Shared::BusinessOperatingEffects& OperatingEffects() const;
    // 100, or the welfare's percent while the boost runs.
    std::int32_t ExperiencePercent() const;
    std::int32_t ProcurementPercent() const;
    std::int32_t ServicePercent() const;
    std::int32_t AdditionalCustomers() const;
    std::int64_t PromotionServiceFeeCents() const;
    bool IsPushingCart(std::string_view actor) const;
    Shared::PlayerCartState Cart() const { return _state.PlayerCart; }
    Shared::BusinessGrowthState Capture() const { return _state.Copy(); }
    // The state read in place, for callers that need a member or two of it every step.
    const Shared::BusinessGrowthState& State() const noexcept { return _state; }
    std::int64_t QuotePurchase(std::int64_t baseCents) const;

    // Planners; rejections of their own carry InvalidPayload, plans from hooks keep their own code and text.
    AuthorityCommandPlan PlanCommand(const AuthorityCommandContext& context, std::string_view payload);
    AuthorityCommandPlan PlanRequest(std::string_view actor, const std::optional<Shared::BusinessGrowthRequest>& request);
    AuthorityCommandPlan PlanExperience(bool maximumLevel);
    AuthorityCommandPlan PlanProcurement();
    AuthorityCommandPlan PlanTraining(std::string_view employee, const std::optional<AuthorityCommandPlan>& actualTraining);
    AuthorityCommandPlan PlanPromotion(const std::optional<AuthorityCommandPlan>& reservation);
    AuthorityCommandPlan PlanPurchaseDiscount(std::int64_t baseCents);

    // The operating clock of the experience boost. ArgumentOutOfRangeError "milliseconds" outside 1..600,000.
    AuthorityCommandPlan PlanOperatingClockInterval(std::int32_t milliseconds, std::uint32_t generation);
    // A direct countdown that publishes the whole state; ArgumentOutOfRangeError "milliseconds" below 0.
    AuthorityCommandPlan PlanAdvanceOperatingTime(std::int32_t milliseconds);
    // The plan extended with its business consequences: a clock signal moves the boost time (publishing event 733
    // only when the whole second shown changes, never the signal itself); any other plan's facts are folded in by
    // the observer, and a change publishes one trailing event 731 (replacing the plan's own). An unchanged plan is
    // returned as it came. A plan carrying two projections, a stale or unreadable projection, a clock signal
    // beside a projection or a second one, an invalid interval, or a 731 or 733 that would take its commit past
    // the commit limit is refused without faulting the processor: the result has no events and its action raises
    // AuthorityStalePlanError (a command is answered Conflict, a queued system plan dropped); the reason is logged
    // and counted in RefusedPlans.
    AuthorityCommandPlan Augment(const AuthorityCommandPlan& plan, IBusinessFactsObserver* observer);
    // Augment, with none in place of a plan returned as it came (the plan is not copied).
    std::optional<AuthorityCommandPlan> AugmentChanged(const AuthorityCommandPlan& plan,
                                                       IBusinessFactsObserver* observer);
    std::int64_t RefusedPlans() const noexcept { return _refusedPlans; }

    // Snapshot 732 (the state with an empty ledger) and save 225 (the whole state).
    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;
    // A save payload as written with `schemaVersion` (schema 1 migrated); false for unreadable text. Never raises.
    static bool TryReadSave(std::string_view payload, std::uint16_t schemaVersion, Shared::BusinessGrowthSave& save);
    // Only while the server's session is inactive, at revision 0 and a checkpoint boundary, else
    // InvalidOperationError "Business restoration requires an inactive checkpoint boundary.". `legacyUntilUtc`
    // is an older store's boost end (Unix ms, 0 for none), `nowUtc` the current time. The rules' validation
    // errors propagate; a failed restore changes nothing.
    void RestoreBeforeActivation(const std::optional<Shared::BusinessGrowthSave>& save,
                                 std::int64_t legacyUntilUtc, std::int64_t nowUtc);

private:
    AuthorityCommandPlan Change(Shared::BusinessGrowthState next,
                                const std::optional<AuthorityCommandPlan>& dependency);
    AuthorityCommandPlan PlanCart(std::string_view actor, const Shared::BusinessGrowthRequest& request);
    AuthorityCommandPlan AugmentClock(const AuthorityCommandPlan& plan, const Networking::Protocol::DomainEventRecord& signal,
                                      Shared::BusinessGrowthState candidate);
    // The full state behind a 731 payload this authority planned, with its ledger.
    std::optional<Shared::BusinessGrowthState> TakePlanned(const std::string& payload);
    // The refusal Augment gives instead of raising; logs and counts it.
    AuthorityCommandPlan RefusePlan(std::string reason);
    void Install(Shared::BusinessGrowthState next);
    Shared::BusinessGrowthState NewState() const;

    Pellowick::Server::Entry::AuthorityServerEntry& _server;
    std::shared_ptr<const Shared::BusinessGrowthRules> _rules;
    ContextFunction _context;
    ManagementPredicate _canManage;
    SpendFunction _spend;
    NodeBenefitFunction _nodeBenefit;
    CartOperationFunction _cartOperation;
    ManagementPredicate _developmentTools;
    LogFunction _log;

    Shared::BusinessGrowthState _state;
    std::uint64_t _version = 0;  // +1 whenever a commit replaces the state
    std::int64_t _refusedPlans = 0;
    mutable std::optional<std::pair<std::uint32_t, Shared::BusinessOperatingEffects>> _effects;
    std::deque<std::pair<std::string, Shared::BusinessGrowthState>> _planned;
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Server
