#pragma once

// The host's wardrobe of a running store: the present players' personal wardrobes and looks, the store-wide
// unlocked items and the customer count. Plans equips, the refused buy and the legacy import of a personal
// wardrobe, and offers coupon outfits, used claw claims and the daily restore of claims to the rest of the host.
// Every accepted change publishes event 510 with the store's own members and only the players it touched, and
// is refused (CommitPayloadLimitExceeded) when that commit would pass the commit limit.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/personal/shared/career_growth_rules.hpp"
#include "features/personal/shared/wardrobe_records.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace WardrobeHost = ::Quorvane::Pellowick::Server;

class WardrobeAuthority {
public:
    using Plan = WardrobeHost::Commands::AuthorityCommandPlan;

    // `equipBlock` tells why a player may not change clothes right now (empty or none: allowed);
    // `duplicateRewardCents` is the base cash of a duplicate claw prize for rarities 0 to 3.
    // ArgumentOutOfRangeError ("duplicateRewardCents") for a negative value.
    WardrobeAuthority(std::shared_ptr<const Shared::WardrobeRules> rules,
                      std::function<std::optional<std::string>(const std::string&)> equipBlock = {},
                      std::array<std::int64_t, 4> duplicateRewardCents = {});

    // Refuse command 303 (personal wardrobes then arrive with the personal progress import).
    bool DisableLegacyImport = false;
    std::function<bool(const std::string& player, const std::string& session)> PersonalSessionMatches;
    std::function<bool(const std::string& player)> PersonalImportReady;
    // How a duplicate prize splits into career experience and cash; without it all of the base is cash.
    std::function<Shared::CareerDuplicateResolution(const std::string& player, const std::string& outfit,
                                                    std::int64_t baseCents)>
        DuplicateRewardQuote;
    // The economy's credit of duplicate cash (receipt id, cents, player); without it a paid duplicate is refused.
    std::function<Plan(const std::string& receipt, std::int64_t cents, const std::string& player)> CreditDuplicate;

    // Snapshot section 610 and handlers 300, 301 and 303 (302 stays unknown).
    void Register(WardrobeHost::Entry::AuthorityServerEntry& server);
    // Save section 160.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // ArgumentError from the wire and catalog checks.
    void ValidateSave(const std::optional<Shared::WardrobeSave>& save) const;
    // Only on an attached, inactive server at revision 0 and a checkpoint boundary, else InvalidOperationError
    // "Wardrobe restore requires inactive authority". Without a save: a new store observed at `day`.
    void Restore(const std::optional<Shared::WardrobeSave>& save, std::int32_t day, std::int32_t enteredToday);

    Shared::WardrobeSnapshot Capture() const { return _state; }
    std::string CapturePayload() const;
    std::string CaptureSavePayload() const;

    // Installs the personal wardrobes the personal progress authority holds; publishes nothing.
    void SynchronizePersonalProfiles(const std::vector<Shared::PersonalWardrobeProfile>& profiles,
                                     const std::vector<std::string>& imported);

    bool Imported(const std::string& player) const;
    const DataTables::WardrobeItemData* Effects(const std::string& player) const;
    bool HasImportedProfile(const std::string& player) const;
    bool CanClaimClaw(const std::string& player) const;
    bool OwnsOutfit(const std::string& player, const std::string& outfit) const;
    std::int64_t ClawDuplicateCash(const std::string& player, const std::string& outfit) const;

    Plan PlanCommand(std::uint16_t typeId, const std::string& sender, std::string_view payload);
    Plan PlanCouponOutfit(const std::string& player, const std::string& outfit);
    // Customers entered so far on a business day. OverflowError past the largest count.
    Plan Observe(std::int32_t day, std::int32_t entered);
    Plan PlanClawReward(const std::string& player, const std::string& receipt, const std::string& outfit,
                        bool developmentUnlimited, bool couponAuthorised);
    Plan PlanClawMiss(const std::string& player, bool developmentUnlimited);
    Plan PlanRestoreClawClaimsForNextDay(const std::optional<std::vector<std::string>>& eligible);

private:
    Plan PlanRequest(std::uint16_t typeId, const std::string& sender, const Shared::WardrobeRequest& request);
    Plan PlanEquip(const std::string& sender, const std::string& itemId);
    Plan PlanImport(const std::string& sender, const std::optional<Shared::PersonalWardrobeProfile>& incoming);
    Plan Change(Shared::WardrobeSnapshot next, std::function<void()> afterCommit = {},
                const Plan* dependency = nullptr);
    // Experience and cash of a duplicate prize. ArgumentError "Invalid duplicate career reward quote".
    Shared::CareerDuplicateResolution Quote(const std::string& player, const std::string& outfit) const;
    bool PeerConnected(const std::string& player) const;
    // Whether these personal wardrobes and imports are the ones installed already (their looks included), so that
    // installing them again would change nothing.
    bool Installed(const std::vector<Shared::PersonalWardrobeProfile>& profiles,
                   const std::vector<std::string>& imported) const;

    std::shared_ptr<const Shared::WardrobeRules> _rules;
    std::function<std::optional<std::string>(const std::string&)> _equipBlock;
    std::array<std::int64_t, 4> _duplicateCents;
    std::set<std::string, std::less<>> _imported;
    Shared::WardrobeSnapshot _state;
    WardrobeHost::Entry::AuthorityServerEntry* _server = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Server
