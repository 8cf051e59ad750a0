#pragma once

// The host's single owner of the rewarded-ad state: open watch tickets, claim receipts, double-experience and
// income periods, the players' coupon profiles, drone levels, promoted customers and the cashier trial. Command
// 630, snapshot section 632 and save section 170. Without coupon rules it runs the direct advert path (reserve,
// watch, claim double experience or a five-minute income payout); once coupon rules are configured every
// request goes to the coupon planner (imports, coupon adverts, milestones, benefits bought in two steps) and the
// profiles carry each player's daily claw chance.
//
// Every accepted change publishes one event 631 after the events of what it depends on. The event carries the
// state with only the coupon profiles that change (the snapshot carries all of them) and a plan whose events
// would pass the commit limit is refused before it is queued. Coupons of a two-step purchase that ends without
// its benefit (refused confirmation, deadline, departure, session change) are owed back: PlanPurchaseRefunds
// returns them as one system plan. The two steps: RedeemCoupons debits the coupons, the client saves the debit
// in its personal progress and sends ConfirmPurchase within 30 seconds. Pending purchases (with their deadlines)
// and owed refunds are saved with section 170 and restored; a save without them restores none. An aborted claw
// attempt gives back what it took: its paid coupons, or the day's free chance. Commit actions raise
// AuthorityStalePlanError when the state moved since planning.
//
// Runtime thread only. Must outlive the server and the registry it registers with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {

namespace Host = ::Quorvane::Pellowick::Server;

class RewardedAdAuthority {
public:
    using AdPlan = Host::Commands::AuthorityCommandPlan;
    using Request = Shared::RewardedAdRequest;
    using State = Shared::RewardedAdState;
    using PlayerTest = std::function<bool(const std::string& player)>;
    using SessionTest = std::function<bool(const std::string& player, const std::string& session)>;
    using RequestPlan = std::function<AdPlan(const std::string& player, const Request& request)>;

    static constexpr std::int64_t PurchaseLifetimeMilliseconds = 30'000;
    static constexpr std::size_t MaximumPendingPurchases = 3;
    static constexpr std::int64_t ClaimRetentionMs = 604'800'000;

    // `isUnlocked` is required (ArgumentNullError "isUnlocked"); `cashCredit` (transaction, cents, player) and
    // `progressFlush` may be absent where the direct path never pays.
    RewardedAdAuthority(Shared::RewardedAdRules rules, std::function<std::int64_t()> clock,
                        std::function<std::int64_t()> incomeQuote,
                        std::function<AdPlan(const std::string&, std::int64_t, const std::string&)> cashCredit,
                        std::function<AdPlan()> progressFlush,
                        std::function<bool(Shared::RewardedAdPlacement)> isUnlocked);

    // Benefit plan (player, benefit): none when the store has nothing to do. Outfit reward: none without one.
    using BenefitPlan = std::function<std::optional<AdPlan>(const std::string&, Shared::CouponBenefit)>;
    using OutfitReward = std::function<std::optional<AdPlan>(const std::string&, const std::string&)>;
    // ArgumentNullError "rules".
    void ConfigureCoupons(std::shared_ptr<const Shared::AdCouponRules> rules, BenefitPlan benefit,
                          std::function<std::int32_t()> storeLevel, OutfitReward outfitReward,
                          std::function<bool(const std::string&, const std::string&)> outfitOwned);

    // Hooks; each may stay empty.
    std::function<std::optional<std::string>()> ClawStoreKey;
    PlayerTest ClawPlayerReady;
    RequestPlan BeggingRescueBenefit;
    std::function<AdPlan(const std::string&, const Request&, std::int64_t endMs)> CashierTrialBenefit;
    std::function<std::int32_t(const Request&)> EmployeeTrialCost;
    std::function<AdPlan(const std::string&, const Request&, std::int64_t nowMs)> EmployeeTrialBenefit;
    std::function<AdPlan()> OperatingExperienceBenefit;
    RequestPlan BusinessBenefit;
    bool DisableLegacyImport = false;
    PlayerTest PersonalImportReady;
    std::function<std::int64_t(const std::string&, const std::string& ticket)> ResolveVerifiedRecovery;
    std::function<bool(const std::string&, const std::string& ticket)> RecoveryAcknowledged;
    std::function<AdPlan(const std::string&, const Request&, const std::function<AdPlan()>& factory)> PersonalOperation;
    std::function<bool()> SecondDronePlaced;
    PlayerTest PurchasePeerAvailable;
    std::function<bool(const std::string&, const Request&)> HasPurchaseDebitReceipt;
    SessionTest PersonalSessionMatches;
    SessionTest PersonalSessionRetired;

    // Handler 630 and snapshot section 632.
    void Register(Host::Entry::AuthorityServerEntry& server);
    // Save section 170.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    AdPlan Plan(const Host::Commands::AuthorityCommandContext& context, std::string_view payload);
    AdPlan Plan(const std::string& player, const Request& request);

    State Capture() const;
    std::optional<Shared::AdCouponProfile> Profile(const std::string& player) const;
    // The state with the pending purchases and the refunds still owed.
    Shared::RewardedAdSave CaptureSave() const;
    // An empty state without a save; ArgumentError from the state check at this top drone level.
    static State Decode(const std::optional<Shared::RewardedAdSave>& save, std::int32_t topDroneLevel);
    // Restores the state, the pending purchases (each keeps its deadline) and the owed refunds, each to be paid
    // once. ArgumentError "Invalid coupon purchases." for a purchase or refund the host could not have saved;
    // nothing is replaced then.
    void RestoreBeforeActivation(const std::optional<Shared::RewardedAdSave>& save, bool legacyDroneUnlocked);

    std::uint32_t Revision() const noexcept { return _state.Revision; }
    std::int32_t ExperienceMultiplier() const;
    bool TrialActive() const;
    std::int32_t Today() const;
    std::int32_t DroneLevel() const noexcept { return _state.DroneLevel; }
    std::int32_t SecondDroneLevel() const noexcept { return _state.SecondDroneLevel; }
    std::int32_t LegacyDroneRefund() const noexcept { return _state.LegacyDroneRefund; }
    // The coupon rules' top drone level (their number of drone tiers); 0 without coupon rules.
    std::int32_t TopDroneLevel() const noexcept;
    std::size_t PendingPurchaseCount() const noexcept { return _pending.size(); }
    std::size_t OwedRefundCount() const noexcept { return _refunds.size(); }

    AdPlan PlanRetirePersonalSessions();
    // The commit builder of every coupon, purchase and claw change. OverflowError at the largest revision.
    AdPlan CouponChange(State next, const AdPlan& dependency, std::function<void()> after = {});

    // Coupons.
    void SynchronizePersonalProfiles(const std::vector<Shared::AdCouponProfile>& profiles,
                                     const std::vector<std::string>& imported);
    bool Imported(const std::string& player) const;
    void PrunePurchases();
    AdPlan PlanNextPromotedCustomer(const std::function<AdPlan()>& arrival);
    // Gives back the coupons of purchases that ended without their benefit; accepted without change when none
    // is owed. Each refund is paid at most once.
    AdPlan PlanPurchaseRefunds();

    // Claw chances.
    bool CanClaw(const std::string& player) const;
    std::string ClawOpportunityToken(const std::string& player) const;
    AdPlan PlanClawBegin(const std::string& player, const std::string& attemptId, const std::string& token);
    AdPlan PlanClawOutcome(const std::string& player, const std::string& attemptId, bool success,
                         const std::optional<AdPlan>& reward, bool aborted);
    AdPlan PlanClawAbort(const std::string& player, const std::string& attemptId);
    AdPlan PlanClawOrphanRecovery(const std::function<bool(const std::string&, const std::string&)>& hasAttempt);
    AdPlan PlanClawDateAdvance();
    AdPlan PlanClawNextBusinessDay(const std::optional<std::vector<std::string>>& eligible);

private:
    struct Purchase {
        Request Original;
        std::string Payload;
        std::string Target;
        std::optional<std::string> Failure;
        std::int64_t Deadline = 0;
        std::int32_t Price = 0;
    };
    struct Refund {
        std::string Player;
        std::string RequestId;
        std::int32_t Price = 0;
    };

    AdPlan PlanDirect(const std::string& player, const Request& request);
    AdPlan PlanCoupons(const std::string& player, const Request& request);
    AdPlan PlanCouponsCore(const std::string& player, const Request& request, bool fulfilment);
    AdPlan PlanImport(const std::string& player, const Request& request);
    AdPlan PlanCouponTicket(const std::string& player, const Request& request, State next);
    AdPlan PlanRedeem(const std::string& player, const Request& request, State next, bool fulfilment);
    AdPlan PlanMilestone(const std::string& player, const Request& request, State next);
    AdPlan PlanPurchaseDebit(const std::string& player, const Request& request, std::int32_t price);
    AdPlan PlanConfirm(const std::string& player, const Request& request);
    std::optional<AdPlan> BenefitEffect(const std::string& player, const Request& request, State& next,
                                      std::int32_t price);
    AdPlan Complete(const std::string& player, const Request& request, State next, const AdPlan& dependency);
    AdPlan Publish(State next, const AdPlan& dependency, std::function<void()> after, const char* staleMessage);
    void Owe(const std::string& player, const Purchase& purchase);
    Purchase Pending(const Request& request, std::int32_t price, std::int64_t deadline) const;
    struct PurchaseBook {
        std::map<std::string, Purchase> Pending;
        std::map<std::uint64_t, Refund> Refunds;
    };
    void SavePurchases(Shared::RewardedAdSave& save) const;
    PurchaseBook RestorePurchases(const Shared::RewardedAdSave& save) const;
    void DropRetiredTickets(State& state) const;
    bool Retired(const Shared::RewardedAdTicket& ticket) const;
    std::size_t LiveClaims(const Shared::AdCouponProfile& profile, std::int64_t now) const;
    static std::string TargetOf(Shared::CouponBenefit benefit);

    Shared::RewardedAdRules _rules;
    std::function<std::int64_t()> _clock;
    std::function<std::int64_t()> _incomeQuote;
    std::function<Host::Commands::AuthorityCommandPlan(const std::string&, std::int64_t, const std::string&)> _cash;
    std::function<Host::Commands::AuthorityCommandPlan()> _flush;
    std::function<bool(Shared::RewardedAdPlacement)> _isUnlocked;

    std::shared_ptr<const Shared::AdCouponRules> _coupons;
    BenefitPlan _benefit;
    std::function<std::int32_t()> _storeLevel;
    OutfitReward _outfitReward;
    std::function<bool(const std::string&, const std::string&)> _outfitOwned;

    State _state;
    std::set<std::string> _imported;
    std::map<std::string, Purchase> _pending;
    std::map<std::string, Purchase> _completed;
    // In the order owed; the key tells apart refunds of the same player and request id.
    std::map<std::uint64_t, Refund> _refunds;
    std::uint64_t _lastRefund = 0;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server
