#pragma once

// The host's owner of every customer inside the store. It turns the customer
// day's admitted arrivals into customer entities, advances each through its
// visit in the day's fixed simulation steps, and publishes every change as one
// customer commit (event 321) in a system plan or command plan of the
// authority command processor. It answers the cashier commands 232, 234 and
// 235, supplies snapshot section 431 and save section 104, and owns the
// checkout stations. Runtime thread only; no locks.
//
// The working state of a customer (its BehaviorState) runs ahead of the
// committed state by the commits still queued in the processor; queries and
// the snapshot return the committed state.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/checkout/server/checkout_station_authority_runtime.hpp"
#include "features/customers/server/customer_entities_save_records.hpp"
#include "features/customers/server/customer_entity_day.hpp"
#include "features/customers/server/customer_shopping_world.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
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

    static constexpr std::int32_t ArrivalRecheckMilliseconds = 100;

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
    // (section 431), and registers the stations. The authority must outlive the server.
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Registers the source of save section 104. ArgumentNullError naming "registry".
    void RegisterSave(Persistence::Sections::SaveSectionRegistry* registry);
    void Dispose() noexcept;
    void BindStreetAdmissions(std::shared_ptr<ICustomerStreetAdmissions> street) { _admissionStreet = std::move(street); }

    // Settings of the session; each may be left unset.
    std::function<bool()> NeedsTutorialFirstCustomer;
    // The current pose of a customer for the snapshot's motion pages; none leaves the customer out of them.
    std::function<std::optional<Shared::CustomerMotionPose>(std::string_view entityId)> MotionSnapshotSource;
    std::function<bool(std::string_view stationId)> EmployeeStaffingQuery;
    std::function<std::int32_t(std::string_view operatorId)> DoubleScanChancePercent;

    std::vector<State> CaptureActiveCustomers() const;
    bool TryCaptureCustomer(std::string_view entityId, std::optional<State>& state) const;
    Shared::CustomerSalesSummaryDto CaptureSales() const { return _sales; }
    Shared::CustomerQualitySummaryDto CaptureQuality() const { return _quality; }
    std::uint32_t StateRevision() const noexcept { return _stateRevision; }
    std::uint32_t ReservedRevision() const noexcept { return _reservedRevision; }
    // The working record of one customer, or null.
    const BehaviorState* FindBehavior(std::string_view entityId) const;
    CheckoutStationAuthorityRuntime& Stations() noexcept { return *_checkoutStation; }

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

    // Seconds of the balance table as whole milliseconds, rounded half away from zero, at least 1.
    static std::int32_t SecondsToMilliseconds(double seconds);
    // Walking time between two points at the speed, at least 250 ms.
    std::int32_t TravelMilliseconds(const CustomerWorldPoint& from, const CustomerWorldPoint& to,
                                    std::int32_t speedMillimetersPerSecond) const;

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;

    using Ordinal = Foundation::Text::Utf16OrdinalLess;
    using Dependency = std::optional<Plan>;

    // Arrivals, day opening and the step.
    void OnDayOpened(std::uint64_t daySeed);
    void OnArrival(const CustomerEntityArrival& arrival);
    void OnCustomersTicked(std::int32_t milliseconds);
    bool RefreshShelfTarget(BehaviorState& behavior);
    void WaitingFeedback(BehaviorState& behavior, std::int32_t milliseconds);
    bool TryConfirmArrival(BehaviorState& behavior);
    void Advance(const std::string& entityId, BehaviorState& behavior);
    void DecideProduct(BehaviorState& behavior);
    void ContinueShopping(BehaviorState& behavior, Dependency dependency);
    void Replan(BehaviorState& behavior);
    void BeginLeaving(BehaviorState& behavior, Shared::CustomerShoppingOutcome outcome, Dependency dependency);
    void Depart(const std::string& entityId);

    // Checkout queues.
    bool AssignCheckoutQueue(BehaviorState& behavior, const Dependency& dependency);
    void AdvanceCheckout(BehaviorState& behavior);
    bool TryQueuePoint(std::string_view stationId, std::int32_t index, CustomerWorldPoint& point);
    bool IsCheckoutOperational(std::string_view stationId);
    std::vector<std::string>* QueueOf(std::string_view stationId);

    // Shopping helpers.
    std::int32_t RemainingBudget(const BehaviorState& behavior, std::string_view productId) const;
    bool IsUnaffordableExtra(const BehaviorState& behavior);
    static void RecordShoppingProblem(BehaviorState& behavior, Shared::CustomerFeedbackReason reason);
    void ApplyShoppingPenalty(BehaviorState& behavior, Shared::CustomerFeedbackReason reason,
                              std::string_view productId);
    CustomerWorldPoint CurrentPosition(const BehaviorState& behavior) const;
    State WithAdmissionPosition(State state) const;

    // Commits.
    void Enqueue(const std::string& causeId, Shared::CustomerEntityChangeKind kind, const State* customer,
                 const Dependency& dependency);
    void EnqueueUpdate(const State& state, std::string_view stepName, const Dependency& dependency);
    std::optional<Shared::CustomerEntityCommitDto> NextCommandCommit(const State& proposal) const;
    static Protocol::DomainEventRecord EventOf(const Shared::CustomerEntityCommitDto& commit);
    void Commit(const Shared::CustomerEntityCommitDto& commit);
    Plan PlanScanItem(BehaviorState& behavior, std::int32_t itemId, std::string_view operatorId);
    Plan CompleteCheckout(BehaviorState& behavior, const Shared::CheckoutCustomerRequestDto& request,
                          std::string_view actorId);
    bool IsQueueHead(const BehaviorState& behavior) const;
    BehaviorState* Find(std::string_view entityId);

    // Save and restore.
    void Restore(const CustomerEntitiesSaveDto& save, bool beforeActivation);
    void ValidateSavedBehavior(const CustomerBehaviorSaveDto& saved) const;

    template <class T>
    T* WorldAs() const {
        return dynamic_cast<T*>(_world.get());
    }

    std::shared_ptr<ICustomerEntityDay> _module;
    std::shared_ptr<Shared::CustomerBalanceCatalog> _balance;
    std::shared_ptr<ICustomerShoppingWorld> _world;
    std::map<std::string, State, Ordinal> _active;
    std::map<std::string, BehaviorState, Ordinal> _behaviors;
    std::map<std::string, std::vector<std::string>, Ordinal> _checkoutQueues;
    std::vector<std::string> _tickKeys;
    Commands::AuthorityCommandProcessor* _commands = nullptr;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _registeredServer = nullptr;
    std::uint32_t _stateRevision = 0;
    std::uint32_t _reservedRevision = 0;
    Shared::CustomerSalesSummaryDto _sales;
    Shared::CustomerQualitySummaryDto _quality;
    bool _disposed = false;
    std::unique_ptr<CheckoutStationAuthorityRuntime> _checkoutStation;
    std::shared_ptr<ICustomerStreetAdmissions> _admissionStreet;
    std::vector<Foundation::Subscription> _subscriptions;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
