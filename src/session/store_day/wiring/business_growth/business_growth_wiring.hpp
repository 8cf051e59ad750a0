#pragma once

// The business tree in the running store. On the host the tree authority
// (command 730, snapshot section 732, save section 225) with its context, its
// payments from the store's cash and its effects installed into the customers,
// the counters, the inventory and the orders; its operating clock queued as
// "business-operating-clock" while the experience boost runs; and every
// accepted plan passed through the tree (AugmentPlan, in the spine's augmenter
// chain) so that it records the store's business facts: investments, day
// changes and sales. On every device the tree's replica, its client runtime
// and the counters' business effects (StoreDayCheckoutStations).
//
// A fact the tree cannot take (an investment past 64 bits, a payload it cannot
// read, a sale the rules refuse) is logged and skipped; the plan always goes
// on, so a customer's system plan never faults the authority.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/progression/board/business_growth_board.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/shared/business_growth_rules.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class BusinessGrowthWiring final : public IStoreDayFeatureWiring {
public:
    using Effects = Features::BusinessGrowth::Shared::BusinessOperatingEffects;
    using State = Features::BusinessGrowth::Shared::BusinessGrowthState;
    using Rules = Features::BusinessGrowth::Shared::BusinessGrowthRules;
    using GrowthAuthority = Features::BusinessGrowth::Server::BusinessGrowthAuthority;

    // The rules' own ArgumentErrors for an invalid business growth record. Fills the store's services with the
    // tree's replica and effects (the authority from ConfigureAuthority, the client from Bind), emptied by Dispose.
    explicit BusinessGrowthWiring(StoreDayContext& session);
    ~BusinessGrowthWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::BusinessGrowth; }
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid business growth save." for an unreadable section 225; the rules' checks of its state.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    // Section 225, or a new tree for a store saved without one.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    bool AugmentsPlans() const noexcept override { return true; }
    // Only a plan with the tree's own events or a fact it takes goes through the tree; the others go on as they came.
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // The scene's business boards (BindBusinessBoards) and, every HUD frame, their pages' context
    // (RefreshBusinessBoards).
    void BindScene(StoreDaySceneContext& scene) override { BindBusinessBoards(scene); }
    void UnbindScene() override;
    void TickPresentation(double) override { RefreshBusinessBoards(); }
    void Dispose() override;

    // Binds every business board of the scene with the readiness check (the tree enabled, its client and replica
    // ready) and the open action (OpenBusinessBoard), adds the board panel to the scene's UI root when its owner
    // did not, and presents every board again whenever the replica changes.
    void BindBusinessBoards(StoreDaySceneContext& scene);
    // A board's open action: nothing before the tree's unlock day, without the scene's UI root or without the
    // local player's view camera (false); otherwise the management tablet closes, the board panel shows and glides
    // the camera to the board, the board's page is bound and refreshed and, while the guided first unlock waits,
    // its root node is focused (true).
    bool OpenBusinessBoard(Features::BusinessGrowth::Client::BusinessGrowthBoard& board);
    // Every bound board's page context (the page redraws when the day, level, cash, right or readiness changed).
    void RefreshBusinessBoards();
    std::size_t BoardCount() const noexcept { return _boards.size(); }

    const std::shared_ptr<const Rules>& BusinessRules() const noexcept { return _rules; }
    const std::shared_ptr<Features::BusinessGrowth::Client::BusinessGrowthReplica>& Replica() const noexcept {
        return _replica;
    }
    Features::BusinessGrowth::Client::BusinessGrowthClient* Client() const noexcept { return _client.get(); }
    // Host only; null on a guest.
    GrowthAuthority* Authority() const noexcept { return _authority.get(); }

    // Host: the authority's effects; the defaults without an authority.
    Effects AuthorityBusinessEffects() const;
    // Every device: the effects of the replicated tree; the defaults while it is not ready or has no rules.
    Effects ClientBusinessEffects() const;
    // Every device: what a stock purchase of `amountCents` costs after the replicated tree's procurement discount,
    // as the host's orders charge it; the amount itself while the tree is off or not yet replicated.
    std::int64_t ClientPurchaseQuote(std::int64_t amountCents) const;
    // The store-day authority's day, at least 1.
    std::int32_t Today() const;
    // The tree's facts of one plan folded into `state`; a fact that raises is logged and skipped. Reads the facts'
    // payloads through `events` (a digest of its own without one), and only those of the events it acts on.
    void ObserveBusinessFacts(const Plan& plan, State& state, PlanEventDigest* events = nullptr) const;
    // The context the tree checks a request against (host).
    Features::BusinessGrowth::Shared::BusinessContext CaptureBusinessContext() const;
    // Host: an advert coupon's business benefit for `actor`: a promoted car order, an employee's extra training or
    // the procurement discount, each through the tree's own check; "营业日已改变，请重试" when the request was made
    // on another business day, "未知福利" for any other benefit.
    Plan PlanBusinessCouponBenefit(std::string_view actor,
                                   const Features::RewardedAds::Shared::RewardedAdRequest& request) const;

    // The permanent purchase price of `amountCents` at `procurementPercent` off, rounded up to a whole cent.
    static std::int64_t QuotePermanentPurchase(std::int64_t amountCents, std::int32_t procurementPercent);
    // The licence id of the first licence row listing the product; "" when none does.
    std::string BusinessCategory(std::string_view productId) const;

private:
    class Observer;

    // Empties the store's business tree services (the wiring is disposed or destroyed).
    void ForgetServices();
    void InstallEffects();
    // The advert coupons' experience and business benefits, when the store has adverts and the tree is enabled.
    void InstallCouponBenefits();
    std::int32_t DepartmentBonusPercent() const;
    bool BoardsReady() const;
    Features::BusinessGrowth::Shared::BusinessContext ClientBusinessContext() const;
    void BindBoardPage(Features::BusinessGrowth::Client::BusinessGrowthBoard& board);

    StoreDayContext& _session;
    std::shared_ptr<const Rules> _rules;
    std::shared_ptr<Features::BusinessGrowth::Client::BusinessGrowthReplica> _replica;
    std::unique_ptr<Features::BusinessGrowth::Client::BusinessGrowthClient> _client;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::BusinessGrowth::Server::BusinessGrowthAuthority> _authority;
    std::unique_ptr<Observer> _observer;

    // The scene's boards, its UI root (an InGameUiRoot) and the scene itself while it is bound.
    std::vector<Engine::ObjectRef<Features::BusinessGrowth::Client::BusinessGrowthBoard>> _boards;
    Engine::ObjectRef<Engine::Component> _uiRoot;
    Engine::Scene _scene;
    Foundation::Subscription _boardsPresented;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
