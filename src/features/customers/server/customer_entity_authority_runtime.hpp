#pragma once

// The host's owner of every customer inside the store. It turns the customer
// day's admitted arrivals into customer entities (ordinary customers and
// thieves), advances each through its visit in the day's fixed simulation
// steps, and publishes every change as one customer commit (event 321) in a
// system plan or command plan of the authority command processor. It answers
// the cashier commands 232, 234 and 235, plans knock-downs, promoted and
// recruited customers and forced exits, supplies snapshot section 431 and save
// section 104, and owns the checkout stations and their facilities (employee
// cashiers, counters that move or break). Runtime thread only; no locks.
//
// The working state of a customer (its BehaviorState) runs ahead of the
// committed state by the commits still queued in the processor; queries and
// the snapshot return the committed state. Plans handed back to callers are
// made against the committed state and raise AuthorityStalePlanError from
// their commit action, before changing anything, when it moved meanwhile.
//
// No plan exceeds the processor's event and byte limits: a forced exit or a
// displaced counter moves as many queued customers as fit, the rest follow in
// later steps. Content the authority cannot use (an event visitor of an
// unknown kind, a thief without a theft context) is reported through Warning
// and handled, never a fault of the host.
//
// Queues: a counter somebody serves (a player operator or an employee) is
// chosen before one nobody serves; a customer at an unserved counter moves to
// a served one after the table's NoCheckoutGraceSeconds. The facility sweep
// (thief departures, unusable or moved counters, abandoned repairs, the day's
// end) runs at the end of each step and plans only when the step changed
// nothing, so its plan commits before anything else is reserved. Every
// change commits in strict revision order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/checkout/server/checkout_customer_side.hpp"
#include "features/checkout/server/checkout_facilities_runtime.hpp"
#include "features/checkout/server/checkout_station_authority_runtime.hpp"
#include "features/customers/server/customer_entities_save_records.hpp"
#include "features/customers/server/customer_entity_day.hpp"
#include "features/customers/server/customer_shopping_world.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/customers/shared/customer_commit_echo.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "core/foundation/text.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

class CustomerEntityAuthorityRuntime {
public:
    using Plan = Commands::AuthorityCommandPlan;
    using State = Shared::CustomerEntityStateDto;

    // An unconfirmed arrival and a held thief are looked at again after this long.
    static constexpr std::int32_t ArrivalRecheckMilliseconds = 100;
    // A thief with loot is held at the exit (HoldThiefDeparture) at most this long, then departs.
    static constexpr std::int32_t MaximumThiefHoldMilliseconds = 20000;
    // A knocked-down customer that nobody resumes gets up where it lies after this long (reported through
    // Warning), so its visit and the day still end. Longer than the longest knock-down with its resumption.
    static constexpr std::int32_t MaximumInterruptedMilliseconds = 60000;
    // Once the business day has ended, customers still inside after this long are sent out, one per step.
    static constexpr std::int32_t ClosingDepartureGraceMilliseconds = 30000;
    // The JSON of the events of one customer transaction stays within this many UTF-8 bytes.
    static constexpr std::int32_t TransactionBudgetUtf8Bytes = 64512;

    // The host-only working record of one customer.
    struct BehaviorState {
        bool RefreshRestoredShelfTarget = false;
        Shared::CustomerEntityStateDto State;
        CustomerWorldPoint Position;
        CustomerShelfTarget Target;
        std::int32_t RemainingMilliseconds = 0;
        std::vector<std::string> Shopping;
        std::int32_t ShoppingIndex = 0;
        std::int32_t OriginalShoppingLength = 0;
        Shared::CustomerArchetype Archetype = Shared::CustomerArchetype::Frugal;
        std::int32_t BudgetCents = 0;
        std::int32_t DurableBudgetCents = 0;
        std::string DurableProductId;
        std::int32_t WaitingMilliseconds = 0;
        std::int32_t GraceMilliseconds = 0;
        bool WaitingForRepair = false;
        std::int32_t RepairWaitingMilliseconds = 0;
        std::int32_t WaitingWalkMilliseconds = 0;
        bool HadShoppingProblem = false;
        bool OnlyBudgetShoppingFailures = false;
        std::int32_t ArrivalWaitMilliseconds = 0;
        std::int32_t ThiefHoldMilliseconds = 0;  // held at the exit so far (not saved)
        std::int32_t InterruptedMilliseconds = 0;  // knocked down this long so far (not saved)
        std::set<std::string, Foundation::Text::Utf16OrdinalLess> ExtraEvaluated;
    };

    // ArgumentNullError naming "module", "balance" or "world".
    CustomerEntityAuthorityRuntime(std::shared_ptr<ICustomerEntityDay> module,
                                   std::shared_ptr<Shared::CustomerBalanceCatalog> balance,
                                   std::shared_ptr<ICustomerShoppingWorld> world);
    CustomerEntityAuthorityRuntime(const CustomerEntityAuthorityRuntime&) = delete;
    CustomerEntityAuthorityRuntime& operator=(const CustomerEntityAuthorityRuntime&) = delete;
    ~CustomerEntityAuthorityRuntime();

    // Joins the server's command processor (commands 232, 234, 235; the simulation gate) and snapshot composer
    // (section 431), and registers the stations and the facilities. The authority must outlive the server.
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Registers the source of save section 104. ArgumentNullError naming "registry".
    void RegisterSave(Persistence::Sections::SaveSectionRegistry* registry);
    void Dispose() noexcept;
    void BindStreetAdmissions(std::shared_ptr<ICustomerStreetAdmissions> street) {
        _admissionStreet = std::move(street);
    }
    // Keeps every commit from now on, with its event's text, for this device's replica; null stops.
    void EchoCommitsTo(std::shared_ptr<Shared::CustomerCommitEcho> echo) noexcept { _echo = std::move(echo); }

    // Settings of the session; each may be left unset.
    std::function<bool()> NeedsTutorialFirstCustomer;
    // The current pose of a customer for the snapshot's motion pages; none leaves the customer out of them.
    std::function<std::optional<Shared::CustomerMotionPose>(std::string_view entityId)> MotionSnapshotSource;
    // Percent (0 to 100) that one scan by the player scans two units.
    std::function<std::int32_t(std::string_view operatorId)> DoubleScanChancePercent;
    // Keeps a thief with loot at the exit while true (the guard dog), for at most MaximumThiefHoldMilliseconds.
    std::function<bool(std::string_view entityId)> HoldThiefDeparture;
    // Counter slots per customer (else the balance's), pause between placing steps (else the balance's), and
    // whether the second customer may place units while the head pays.
    std::function<std::int32_t()> CheckoutSlotCount;
    std::function<std::int32_t()> CheckoutPlaceMilliseconds;
    std::function<bool()> ContinuousCheckout;
    // Told about content the authority skipped or replaced (an unknown event visitor, a missing theft context).
    std::function<void(std::string_view message)> Warning;

    std::vector<State> CaptureActiveCustomers() const;
    bool TryCaptureCustomer(std::string_view entityId, std::optional<State>& state) const;
    // The record of one customer inside, or null; valid until the next change of the authority. Per-frame
    // readers use it (and VisitActive) rather than copying records.
    const State* FindActive(std::string_view entityId) const;
    // Each customer inside, in id order, without copying; `visit` must not change the authority.
    template <typename Visitor>
    void VisitActive(Visitor&& visit) const {
        for (const auto& [id, state] : _active) {
            visit(state);
        }
    }
    Shared::CustomerSalesSummaryDto CaptureSales() const { return _sales; }
    Shared::CustomerQualitySummaryDto CaptureQuality() const { return _quality; }
    std::uint32_t StateRevision() const noexcept { return _stateRevision; }
    std::uint32_t ReservedRevision() const noexcept { return _reservedRevision; }
    // The working record of one customer, or null.
    const BehaviorState* FindBehavior(std::string_view entityId) const;
    // The queue of a station in order, head first (empty without one).
    std::vector<std::string> CaptureQueue(std::string_view stationId) const;
    CheckoutStationAuthorityRuntime& Stations() noexcept { return *_checkoutStation; }
    // Employee cashiers, labour signals and counter facilities; their settings are set there.
    CheckoutFacilitiesRuntime& Facilities() noexcept { return *_facilities; }

    // Save section 104.
    static constexpr std::uint16_t SaveTypeId() noexcept { return CustomerEntitiesSaveDto::SectionTypeId; }
    static constexpr std::uint16_t SaveSchemaVersion() noexcept { return CustomerEntitiesSaveDto::SchemaVersion; }
    CustomerEntitiesSaveDto CaptureSave() const;
    std::string CaptureSavePayload() const;
    // Restores into a fresh authority not yet registered.
    void RestoreSave(const CustomerEntitiesSaveDto& save);
    // Restores into a registered authority whose session is inactive and whose processor has committed nothing.
    void RestoreBeforeActivation(const CustomerEntitiesSaveDto& save);

    // Snapshot section 431: the committed customers by plan index.
    Shared::CustomerEntitySnapshotDto CaptureSnapshot() const;
    std::string CapturePayload() const;

    // The cashier commands.
    Plan PlanCheckout(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan PlanScan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan PlanPaymentInteraction(const Commands::AuthorityCommandContext& context, std::string_view payload);

    // Shopping lists: one entry per unit, at most 32; a thief's has TheftTargetUnits entries cycling the items.
    static std::vector<std::string> ExpandShoppingList(const std::vector<CustomerEntityShoppingItem>& items);
    static std::vector<std::string> BuildVisitorShopping(const State& state,
                                                         const std::vector<CustomerEntityShoppingItem>& items);

    // Ends a visit early and unpaid; the queue behind moves up in the same transaction (as far as it fits).
    Plan PlanForceEndShopping(std::string_view customerId, Shared::CustomerForcedExitReason reason);

    // Knock-downs (combat, the guard dog) and getting up again; knocking down a thief catches it. Both are planned
    // beside other features' queued plans (their commits refuse a plan another customer change overtook), but not
    // while a customer change of this authority waits.
    Plan PlanInterruptForAttack(std::string_view customerId, std::uint32_t hitSequence);
    Plan PlanResumeAfterAttack(std::string_view customerId, std::uint32_t hitSequence,
                               const CustomerWorldPoint& landing);
    // The state as it will be once the visitor is back on its feet.
    static State CaptureUninterruptedState(const State& state);
    // The customer is a thief not yet stopped and not a development spawn.
    bool IsCareerEligibleThief(std::string_view customerId) const;
    // Queues the departure of the first thief ready to leave (ordinal id); true when it did.
    bool TryPlanThiefDeparture();

    // Admissions from outside the day's plan: a coupon's customer, a flyer's recruit, the development drain (one
    // customer per call), and command 236, which this build refuses (its handler is not registered).
    Plan PlanPromotedCustomer();
    Plan PlanRecruitPedestrian(std::string_view id);
    Plan PlanDrainCustomerForDevelopment();
    Plan PlanSummonEvent(std::string_view eventId);
    Plan PlanSummonCommand(const Commands::AuthorityCommandContext& context, std::string_view payload);
    std::shared_ptr<Commands::IAuthorityCommandHandler> CreateSummonEventHandler();

    // Seconds of the balance table as whole milliseconds, rounded half away from zero, at least 1.
    static std::int32_t SecondsToMilliseconds(double seconds);
    // Walking time between two points at the speed, at least 250 ms.
    std::int32_t TravelMilliseconds(const CustomerWorldPoint& from, const CustomerWorldPoint& to,
                                    std::int32_t speedMillimetersPerSecond) const;

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;
    class CheckoutSide;

    using Ordinal = Foundation::Text::Utf16OrdinalLess;
    using Dependency = std::optional<Plan>;
    using Queues = std::map<std::string, std::vector<std::string>, Ordinal>;

    // One planned customer change of a multi-customer transaction.
    struct StagedChange {
        State Next;
        CustomerWorldPoint Origin;
        std::int32_t RemainingMilliseconds = 0;
        bool Displaced = false;  // leaves a displaced counter: WaitingForRepair is set and the repair wait restarts
        bool WaitingForRepair = false;
    };

    // Arrivals, day opening and the step.
    void OnDayOpened(std::uint64_t daySeed);
    void OnArrival(const CustomerEntityArrival& arrival);
    // The visitor of an admitted arrival; none when it cannot be made (reported through Warning).
    std::optional<BehaviorState> CreateArrivalBehavior(const CustomerEntityArrival& arrival);
    // Makes the state an event visitor; false when the visitor must be skipped.
    bool ConfigureEventVisitor(State& state, std::string_view eventId);
    void OnCustomersTicked(std::int32_t milliseconds);
    void TickCustomers(std::int32_t milliseconds);
    // One customer's step after the shelf target refresh: its timers, the waiting feedback, and the advance.
    void StepBehavior(const std::string& id, BehaviorState& behavior, std::int32_t milliseconds);
    bool RefreshShelfTarget(BehaviorState& behavior);
    // The world's refreshed target for `saved`, asked once per target and tick (see _tickShelfTargets).
    bool TryRefreshShelfTarget(ICustomerShelfTargetWorld& shelves, const CustomerShelfTarget& saved,
                               CustomerShelfTarget& current);
    void WaitingFeedback(BehaviorState& behavior, std::int32_t milliseconds);
    bool TryConfirmArrival(BehaviorState& behavior);
    void Advance(const std::string& entityId, BehaviorState& behavior);
    void DecideProduct(BehaviorState& behavior);
    void ContinueShopping(BehaviorState& behavior, Dependency dependency);
    void Replan(BehaviorState& behavior);
    void BeginLeaving(BehaviorState& behavior, Shared::CustomerShoppingOutcome outcome, Dependency dependency);
    void Depart(const std::string& entityId);
    void Report(std::string_view message) const;

    // Thieves.
    std::optional<ThiefEventDefinition> ThiefOf(const State& state) const;
    void TakeStolenProduct(BehaviorState& behavior);
    bool IsThiefReadyToLeave(const BehaviorState& behavior) const;
    Plan PlanCatchThief(BehaviorState& behavior, State next);
    Plan PlanInterruptionState(State next, const CustomerWorldPoint& position, std::int32_t remaining,
                               const Dependency& inventory,
                               const std::optional<Shared::CustomerSalesSummaryDto>& sales, const char* staleMessage);
    bool IsIdle() const;
    // No customer change of this authority waits in the queue (other features' plans may).
    bool CanPlanKnockDown() const;
    // The time to the next step of a customer getting up at `from` in the uninterrupted state `next`.
    std::int32_t GettingUpMilliseconds(const BehaviorState& behavior, const State& next,
                                       const CustomerWorldPoint& from) const;
    // Counts a knocked-down customer's time; past MaximumInterruptedMilliseconds it gets up on its own.
    void HoldInterrupted(BehaviorState& behavior, std::int32_t milliseconds);

    // Checkout queues.
    bool AssignCheckoutQueue(BehaviorState& behavior, const Dependency& dependency);
    bool TrySelectCheckout(const BehaviorState& behavior, Queues& queues, std::string_view excluded,
                           std::string& stationId, CustomerWorldPoint& queuePoint,
                           const std::optional<CustomerWorldPoint>& position);
    bool TryReselectServedCheckout(BehaviorState& behavior);
    void AdvanceCheckout(BehaviorState& behavior);
    void AdvanceWithoutStation(BehaviorState& behavior);
    void MoveQueueUp(const std::string& stationId);
    void ReconcileQueuePlaces();
    bool TryQueuePoint(std::string_view stationId, std::int32_t index, CustomerWorldPoint& point);
    std::vector<std::string>* QueueOf(std::string_view stationId);
    bool IsCheckoutOperational(std::string_view stationId);
    bool IsStationServed(std::string_view stationId) const;
    bool CanPrepareNext(const BehaviorState& behavior) const;
    std::int32_t EffectiveCheckoutSlots() const;
    std::int32_t EffectivePlaceMilliseconds() const;
    CustomerWorldPoint CaptureQueueOrigin(const BehaviorState& behavior) const;

    // Forced exits and the facility side.
    std::shared_ptr<ICheckoutCustomerSide> CreateCheckoutSide();
    bool FitsTransaction(std::size_t events, std::int64_t bytes) const;
    Plan PlanStagedChanges(std::vector<StagedChange> changes, std::vector<Protocol::DomainEventRecord> events,
                           Plan inner, std::optional<Shared::CustomerSalesSummaryDto> sales,
                           std::function<void()> apply, const char* staleMessage);
    Plan PlanRequeueDisplaced(std::string_view stationId, const Plan& stationPlan);
    std::optional<CheckoutAbandonmentPlan> PlanNextRepairAbandonment();
    std::optional<CheckoutAbandonmentPlan> PlanNextClosingDeparture();
    std::optional<CheckoutQueueHead> QueueHead(std::string_view stationId) const;
    Plan PlanOpenPayment(std::string_view customerId);

    // Shopping helpers.
    std::int32_t RemainingBudget(const BehaviorState& behavior, std::string_view productId) const;
    bool IsUnaffordableExtra(const BehaviorState& behavior);
    static void RecordShoppingProblem(BehaviorState& behavior, Shared::CustomerFeedbackReason reason);
    void ApplyShoppingPenalty(BehaviorState& behavior, Shared::CustomerFeedbackReason reason,
                              std::string_view productId);
    void ApplyDepartureHygiene(State& state) const;
    CustomerWorldPoint CurrentPosition(const BehaviorState& behavior) const;
    State WithAdmissionPosition(State state) const;
    // The state's queue place as its position in the live queue (see customer_entity_persistence.cpp).
    State WithQueuePlace(State state) const;

    // Commits.
    void Enqueue(const std::string& causeId, Shared::CustomerEntityChangeKind kind, const State* customer,
                 const Dependency& dependency);
    void EnqueueUpdate(const State& state, std::string_view stepName, const Dependency& dependency);
    std::optional<Shared::CustomerEntityCommitDto> NextCommandCommit(const State& proposal) const;
    static Protocol::DomainEventRecord EventOf(const Shared::CustomerEntityCommitDto& commit);
    // Raises AuthorityStalePlanError unless the commit is the next one.
    void RequireNext(const Shared::CustomerEntityCommitDto& commit) const;
    // Applies the commit, then hands it to the echo (a copy, or the commit itself when given to keep).
    void Commit(const Shared::CustomerEntityCommitDto& commit);
    void Commit(Shared::CustomerEntityCommitDto&& commit);
    void ApplyCommit(const Shared::CustomerEntityCommitDto& commit);
    Plan PlanScanItem(BehaviorState& behavior, std::int32_t itemId, std::string_view operatorId,
                      std::string_view employeeId);
    Plan CompleteCheckout(BehaviorState& behavior, const Shared::CheckoutCustomerRequestDto& request,
                          std::string_view actorId, bool employee);
    bool IsQueueHead(const BehaviorState& behavior) const;
    BehaviorState* Find(std::string_view entityId);

    // Save and restore.
    void Restore(const CustomerEntitiesSaveDto& save, bool beforeActivation);
    void ValidateSavedBehavior(const CustomerBehaviorSaveDto& saved) const;

    // The world's side of interface T, or nullptr. The world is fixed at construction, so each interface is
    // looked up once (a dynamic_cast per customer per tick was a tenth of the store's tick).
    template <class T>
    T* WorldAs() const {
        const std::size_t index = WorldInterfaceIndex<T>();
        if (_worldInterfaces.size() <= index) {
            _worldInterfaces.resize(index + 1);
        }
        auto& slot = _worldInterfaces[index];
        if (!slot.Resolved) {
            slot.Pointer = dynamic_cast<T*>(_world.get());
            slot.Resolved = true;
        }
        return static_cast<T*>(slot.Pointer);
    }
    struct WorldInterface {
        bool Resolved = false;
        void* Pointer = nullptr;
    };
    static std::size_t NextWorldInterfaceIndex() {
        static std::atomic<std::size_t> next{0};
        return next.fetch_add(1);
    }
    template <class T>
    static std::size_t WorldInterfaceIndex() {
        static const std::size_t index = NextWorldInterfaceIndex();
        return index;
    }

    std::shared_ptr<ICustomerEntityDay> _module;
    std::shared_ptr<Shared::CustomerBalanceCatalog> _balance;
    std::shared_ptr<ICustomerShoppingWorld> _world;
    mutable std::vector<WorldInterface> _worldInterfaces;  // by WorldInterfaceIndex
    std::map<std::string, State, Ordinal> _active;
    // Grows whenever a record leaves _active; FindActive's last find holds while it stays as it was then.
    std::uint64_t _activeErasures = 0;
    mutable std::optional<std::map<std::string, State, Ordinal>::const_iterator> _activeHint;
    mutable std::uint64_t _activeHintErasures = 0;
    std::map<std::string, BehaviorState, Ordinal> _behaviors;
    Queues _checkoutQueues;
    // Stations whose displaced customers are still to be moved, with the customers left to move.
    std::map<std::string, std::set<std::string, Ordinal>, Ordinal> _pendingDisplacements;
    std::vector<std::string> _tickKeys;
    // The working records of one tick's ids (map nodes keep their place), valid while no record was erased.
    std::vector<BehaviorState*> _tickBehaviors;
    // Grows whenever a working record leaves _behaviors (a departure, a day opening, disposal).
    std::uint64_t _behaviorErasures = 0;
    // While a tick runs: whether each station asked about is served. Nothing a customer's step does changes an
    // operator's lease, its place or the staffing, so one answer a station holds for the whole tick.
    mutable std::vector<std::pair<std::string, bool>> _tickServed;
    mutable std::size_t _tickServedCount = 0;  // the entries of this tick; the rest are kept for their storage
    bool _tickServedKept = false;
    // While a tick runs, once asked: whether the world's shelf targets are ready, and each refreshed target (the
    // scene, the floor and the shelves stay as they are while customers step; entries past the count are kept
    // for their storage).
    std::optional<bool> _tickShelfTargetsReady;
    struct RefreshedShelfTarget {
        CustomerShelfTarget Saved;
        CustomerShelfTarget Current;
        bool Found = false;
    };
    std::vector<RefreshedShelfTarget> _tickShelfTargets;
    std::size_t _tickShelfTargetCount = 0;
    Commands::AuthorityCommandProcessor* _commands = nullptr;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _registeredServer = nullptr;
    std::uint32_t _stateRevision = 0;
    std::uint32_t _reservedRevision = 0;
    std::int32_t _closingMilliseconds = 0;
    Shared::CustomerSalesSummaryDto _sales;
    Shared::CustomerQualitySummaryDto _quality;
    bool _disposed = false;
    std::unique_ptr<CheckoutStationAuthorityRuntime> _checkoutStation;
    std::shared_ptr<ICheckoutCustomerSide> _checkoutSide;
    std::unique_ptr<CheckoutFacilitiesRuntime> _facilities;
    std::shared_ptr<ICustomerStreetAdmissions> _admissionStreet;
    std::shared_ptr<Shared::CustomerCommitEcho> _echo;
    // TrySelectCheckout's list of open stations, reused.
    std::vector<std::string> _checkoutCandidates;
    std::vector<Foundation::Subscription> _subscriptions;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
