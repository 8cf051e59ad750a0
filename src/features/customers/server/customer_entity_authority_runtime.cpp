/*
 * Keeps the server's record of the customers in the store and changes it through commits numbered
 * without gaps. A simulated change reserves its revision in Enqueue, waits in the command queue
 * together with its event, and reaches the record in ApplyCommit, which takes only the revision
 * right after the current one. A command's plan reserves nothing while it is being planned, so
 * RequireNext has to confirm that its number is still the next one. The day's events drive the
 * simulation, while the checkout station and the facilities run as parts owned by this runtime.
 * Register connects everything to a server once, and Dispose cuts it off for good.
 */
#include "features/customers/server/customer_entity_authority_runtime.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "features/customers/shared/customer_json.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;

// Adapts one planning method of the runtime to the handler interface, so checkout, scan and
// payment share this class and differ in ids and method pointer. It holds a plain reference: the
// runtime must outlive every call that reaches the handler.
class CustomerEntityAuthorityRuntime::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    using Planner = Commands::AuthorityCommandPlan (CustomerEntityAuthorityRuntime::*)(
        const Commands::AuthorityCommandContext&, std::string_view);
    CommandHandler(CustomerEntityAuthorityRuntime& owner, std::uint16_t typeId, std::uint16_t schema, Planner planner)
        : _owner(owner), _typeId(typeId), _schema(schema), _planner(planner) {}
    std::uint16_t CommandTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return _schema; }
    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context,
                                        std::string_view payload) override {
        return (_owner.*_planner)(context, payload);
    }

private:
    CustomerEntityAuthorityRuntime& _owner;
    std::uint16_t _typeId;
    std::uint16_t _schema;
    Planner _planner;
};

// Captures on request from the live runtime and stores nothing itself, so a snapshot shows the
// state at the moment of the call.
class CustomerEntityAuthorityRuntime::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(CustomerEntityAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return CustomerEntityWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return CustomerEntityWireContract::SchemaVersion; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    CustomerEntityAuthorityRuntime& _owner;
};

class CustomerEntityAuthorityRuntime::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(CustomerEntityAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return CustomerEntitiesSaveDto::SectionTypeId; }
    std::uint16_t SchemaVersion() const override { return CustomerEntitiesSaveDto::SchemaVersion; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }
    // The customers' records are copied now; their text is written later.
    std::function<std::string()> CaptureForLater() override {
        // The returned function holds the copied records and no reference to the runtime. Commits
        // made before it runs therefore do not show up in the text.
        return [save = _owner.CaptureSave()] { return Shared::CustomerJson::Write(save); };
    }

private:
    CustomerEntityAuthorityRuntime& _owner;
};

// The null checks come before any part is built, because the station and the facilities are handed
// these same objects. The station must exist before the facilities, which receive a raw pointer to
// it.
CustomerEntityAuthorityRuntime::CustomerEntityAuthorityRuntime(std::shared_ptr<ICustomerEntityDay> module,
                                                               std::shared_ptr<CustomerBalanceCatalog> balance,
                                                               std::shared_ptr<ICustomerShoppingWorld> world)
    : _module(std::move(module)), _balance(std::move(balance)), _world(std::move(world)) {
    if (!_module) {
        throw Foundation::ArgumentNullError("module");
    }
    if (!_balance) {
        throw Foundation::ArgumentNullError("balance");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    _checkoutStation = std::make_unique<CheckoutStationAuthorityRuntime>(
        _module, CheckoutStationAuthorityRuntime::NearTest(
                     [this](std::string_view player, std::string_view station) {
                         // A world with several stations answers for each of them. Any other world
                         // knows a single checkout, so a station id other than the default one
                         // counts as not near, wherever the player stands.
                         if (auto* stations = WorldAs<ICustomerCheckoutStationsWorld>()) {
                             return stations->IsPlayerNearCheckout(player, station);
                         }
                         return station == CheckoutStationWireContract::DefaultStationId &&
                                _world->IsPlayerNearCheckout(player);
                     }));
    _checkoutSide = CreateCheckoutSide();
    // The cast gives null when the world offers no facilities. The shared pointer built from it
    // below shares ownership of the world but points at this interface, so the world stays alive
    // as long as the facilities hold it.
    const auto* facilityWorld = dynamic_cast<const ICustomerFacilityWorld*>(_world.get());
    // The facility sweep runs at the end of each customers' step (OnCustomersTicked): a plan it makes against the
    // committed revision is then the step's last customer change, committed before anything else is reserved.
    _facilities = std::make_unique<CheckoutFacilitiesRuntime>(
        _module, _checkoutStation.get(), _checkoutSide,
        std::shared_ptr<const ICustomerFacilityWorld>(_world, facilityWorld), false);
    _checkoutStation->BindAvailability([this](std::string_view station) { return IsCheckoutOperational(station); });
    // The subscriptions capture this runtime, so they must be dropped before its state goes;
    // Dispose clears them.
    _subscriptions.push_back(_module->DayOpened().Subscribe([this](std::uint64_t seed) { OnDayOpened(seed); }));
    _subscriptions.push_back(
        _module->ArrivalProcessed().Subscribe([this](const CustomerEntityArrival& arrival) { OnArrival(arrival); }));
    _subscriptions.push_back(
        _module->CustomersTicked().Subscribe([this](std::int32_t milliseconds) { OnCustomersTicked(milliseconds); }));
}

CustomerEntityAuthorityRuntime::~CustomerEntityAuthorityRuntime() { Dispose(); }

// Can succeed once per runtime: a second call, or one after Dispose, throws before anything is
// changed.
void CustomerEntityAuthorityRuntime::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (server == nullptr) {
        throw Foundation::ArgumentNullError("server");
    }
    if (_registeredServer != nullptr || _disposed) {
        throw Foundation::InvalidOperationError("Customer entity authority is already registered.");
    }
    _registeredServer = server;
    _commands = &server->Commands();
    // A negative plan size counts as zero. The sums below are made in 64 bits because 32768 *
    // 65536 alone already exceeds a 32-bit integer; clamp then cuts the result down to the largest
    // one.
    const std::int64_t daily = std::max(0, _balance->Data().MaximumDailyPlan);
    const auto clamp = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
    };
    // The room the queue must have before the simulation may step. With a daily maximum of 30 this
    // asks for 4 * 30 + 64 = 184 plans and 32768 * 30 + 4194304 = 5177344 bytes.
    const std::int32_t plans = clamp(4 * daily + 64);
    const std::int32_t bytes = clamp(32768 * daily + 4194304);
    // Without this gate a step could reserve revisions for plans the queue has no room for, and a
    // reserved revision that is never committed would block all later ones.
    _module->SetSimulationGate([this, plans, bytes] {
        return _commands != nullptr && _commands->HasSystemSimulationCapacity(plans, bytes);
    });
    _checkoutStation->Register(server);
    _facilities->Register(server);
    _commands->RegisterHandler(std::make_shared<CommandHandler>(*this, CustomerEntityWireContract::CheckoutCommandTypeId,
                                                                CustomerEntityWireContract::CheckoutCommandSchemaVersion,
                                                                &CustomerEntityAuthorityRuntime::PlanCheckout));
    _commands->RegisterHandler(std::make_shared<CommandHandler>(*this, CustomerEntityWireContract::ScanCommandTypeId,
                                                                CustomerEntityWireContract::ScanCommandSchemaVersion,
                                                                &CustomerEntityAuthorityRuntime::PlanScan));
    _commands->RegisterHandler(std::make_shared<CommandHandler>(
        *this, CustomerEntityWireContract::PaymentInteractionCommandTypeId, 1,
        &CustomerEntityAuthorityRuntime::PlanPaymentInteraction));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

// Independent of Register: it needs no server, just a registry to take the save section.
void CustomerEntityAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry* registry) {
    if (registry == nullptr) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->Register(std::make_shared<SaveSource>(*this));
}

// Later calls return at once, so the destructor can follow an explicit Dispose. The facilities go
// before the station because they hold a raw pointer to it, and the subscriptions go before the
// maps so that no day event works on emptied state.
void CustomerEntityAuthorityRuntime::Dispose() noexcept {
    if (_disposed) {
        return;
    }
    _disposed = true;
    if (_facilities) {
        _facilities->Dispose();
    }
    if (_checkoutStation) {
        _checkoutStation->Dispose();
    }
    _subscriptions.clear();
    // The gate is taken off only if Register set it, which leaves a module alone that this runtime
    // was never connected through.
    if (_registeredServer != nullptr) {
        _module->SetSimulationGate({});
    }
    _commands = nullptr;
    _active.clear();
    // Clearing invalidates the remembered iterator, and the new count keeps FindActive from using
    // it.
    ++_activeErasures;
    _behaviors.clear();
    ++_behaviorErasures;
    _checkoutQueues.clear();
    _pendingDisplacements.clear();
}

std::vector<CustomerEntityStateDto> CustomerEntityAuthorityRuntime::CaptureActiveCustomers() const {
    std::vector<CustomerEntityStateDto> customers;
    customers.reserve(_active.size());
    for (const auto& [id, state] : _active) {
        customers.push_back(state.Copy());
    }
    return customers;
}

// A blank or unknown id gives false and an empty state, never the value the caller passed in. On
// success the caller owns a copy that later commits do not touch.
bool CustomerEntityAuthorityRuntime::TryCaptureCustomer(std::string_view entityId,
                                                        std::optional<CustomerEntityStateDto>& state) const {
    state.reset();
    if (Foundation::Text::IsNullOrWhiteSpace(entityId)) {
        return false;
    }
    const auto found = _active.find(entityId);
    if (found == _active.end()) {
        return false;
    }
    state = found->second.Copy();
    return true;
}

// Remembers the last record found. With customers a, b and c, a walk in that order searches the
// map for a and then reaches b and c by stepping on. The iterator may be used only while the
// erasure count matches the one stored with it. Insertions need no such check, since they leave
// map iterators valid and the next record is looked up afresh. The returned pointer lasts until
// that customer is erased.
const CustomerEntityAuthorityRuntime::State* CustomerEntityAuthorityRuntime::FindActive(
    std::string_view entityId) const {
    // Readers walking the customers in id order ask for the record after the last one found: one comparison.
    if (_activeHintErasures == _activeErasures && _activeHint.has_value()) {
        const auto hint = *_activeHint;
        if (hint->first == entityId) {
            return &hint->second;
        }
        if (const auto next = std::next(hint); next != _active.end() && next->first == entityId) {
            _activeHint = next;
            return &next->second;
        }
    }
    const auto found = _active.find(entityId);
    if (found == _active.end()) {
        return nullptr;
    }
    // Set only on a hit, so a lookup of an unknown id leaves the earlier position in use.
    _activeHint = found;
    _activeHintErasures = _activeErasures;
    return &found->second;
}

const CustomerEntityAuthorityRuntime::BehaviorState* CustomerEntityAuthorityRuntime::FindBehavior(
    std::string_view entityId) const {
    const auto found = _behaviors.find(entityId);
    return found == _behaviors.end() ? nullptr : &found->second;
}

std::vector<std::string> CustomerEntityAuthorityRuntime::CaptureQueue(std::string_view stationId) const {
    const auto found = _checkoutQueues.find(stationId);
    return found == _checkoutQueues.end() ? std::vector<std::string>{} : found->second;
}

// Without a Warning callback the message is dropped.
void CustomerEntityAuthorityRuntime::Report(std::string_view message) const {
    if (Warning) {
        Warning(message);
    }
}

CustomerEntityAuthorityRuntime::BehaviorState* CustomerEntityAuthorityRuntime::Find(std::string_view entityId) {
    const auto found = _behaviors.find(entityId);
    return found == _behaviors.end() ? nullptr : &found->second;
}

// Results stay between 1 and the largest 32-bit integer: 2.5 seconds give 2500, while 0 or a
// negative value gives 1, so a timer is never set to zero.
std::int32_t CustomerEntityAuthorityRuntime::SecondsToMilliseconds(double seconds) {
    const double value = std::round(seconds * 1000.0);  // half away from zero
    // Written as a negation so that NaN, which fails every comparison, also ends up as 1 instead
    // of reaching the cast.
    if (!(value >= 1.0)) {
        return 1;
    }
    return value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(value);
}

// Prefers the world's walking distance and falls back to the straight line. For 3000 mm at 1500
// mm/s the first gives 2000 + 1000 = 3000 ms, the second 2000 ms without the extra second. A speed
// of zero or less counts as 1 mm/s.
std::int32_t CustomerEntityAuthorityRuntime::TravelMilliseconds(const CustomerWorldPoint& from,
                                                                const CustomerWorldPoint& to,
                                                                std::int32_t speedMillimetersPerSecond) const {
    const double speed = std::max(1, speedMillimetersPerSecond);
    constexpr double cap = std::numeric_limits<std::int32_t>::max();
    double time = 0.0;
    std::int64_t distance = 0;
    if (auto* travel = WorldAs<ICustomerTravelWorld>();
        travel != nullptr && travel->TryGetTravelDistanceMillimeters(from, to, distance)) {
        // The cap is applied while the value is still a double, because casting one beyond the
        // 32-bit range is undefined.
        time = std::min(cap, std::ceil(static_cast<double>(distance) * 1000.0 / speed) + 1000.0);
    } else {
        // Widened before subtracting, as two far apart coordinates can differ by more than 32 bits
        // hold.
        const double dx = static_cast<double>(static_cast<std::int64_t>(to.XMillimeters) - from.XMillimeters);
        const double dy = static_cast<double>(static_cast<std::int64_t>(to.YMillimeters) - from.YMillimeters);
        const double dz = static_cast<double>(static_cast<std::int64_t>(to.ZMillimeters) - from.ZMillimeters);
        time = std::min(cap, std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz) * 1000.0 / speed));
    }
    // Even a trip to the same spot takes 250 ms.
    return std::max(250, static_cast<std::int32_t>(time));
}

Protocol::DomainEventRecord CustomerEntityAuthorityRuntime::EventOf(const CustomerEntityCommitDto& commit) {
    return Protocol::DomainEventRecord{CustomerEntityWireContract::CommitEventTypeId,
                                       CustomerEntityWireContract::SchemaVersion, CustomerJson::Write(commit)};
}

// Reserves the revision now and applies the change later. If state and reservation both stand at
// 7, two calls in one step get 8 and 9 and must commit in that order. A dependency is another plan
// whose changes have to happen together with this one.
void CustomerEntityAuthorityRuntime::Enqueue(const std::string& causeId, CustomerEntityChangeKind kind,
                                             const CustomerEntityStateDto* customer, const Dependency& dependency) {
    // Checked before a number is taken, as is the limit below, so that these refusals leave no gap
    // in the revisions.
    if (dependency && (!dependency->Accepted() || dependency->Events().empty())) {
        throw Foundation::InvalidOperationError(
            "A customer transaction dependency must be an accepted state-changing plan.");
    }
    if (_reservedRevision == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::InvalidOperationError("Customer entity revision space is exhausted.");
    }
    CustomerEntityCommitDto commit;
    commit.StateRevision = ++_reservedRevision;
    commit.Kind = kind;
    if (customer != nullptr) {
        // On the host with its own replica, copied into the storage of a state the replica is done with.
        commit.Customer = _echo ? _echo->CopyOf(*customer) : customer->Copy();
    }
    std::vector<Protocol::DomainEventRecord> events;
    Commands::AuthorityCommitAction action;
    // The commit is written into its event first, then moved into the action that applies it.
    if (dependency) {
        events = dependency->Events();
        // The customer's event follows those of the dependency, the same order in which the action
        // below applies the two changes.
        events.push_back(EventOf(commit));
        // Run once: the commit is handed on to the echo, not copied.
        action = [this, inner = dependency->Commit(), commit = std::move(commit)]() mutable {
            // The dependency runs first: if it throws, the customer change is not applied.
            if (inner) {
                inner();
            }
            Commit(std::move(commit));
        };
    } else {
        events.push_back(EventOf(commit));
        action = [this, commit = std::move(commit)]() mutable { Commit(std::move(commit)); };
    }
    _commands->EnqueueSystemPlan(causeId, Plan::Accept(std::move(action), std::move(events)));
}

void CustomerEntityAuthorityRuntime::EnqueueUpdate(const CustomerEntityStateDto& state, std::string_view stepName,
                                                   const Dependency& dependency) {
    // "customer-<step>-<entity id>-<reserved revision>", written into one allocation.
    const std::string revision = std::to_string(_reservedRevision);
    std::string causeId;
    causeId.reserve(9 + stepName.size() + 1 + state.EntityId.size() + 1 + revision.size());
    causeId.append("customer-").append(stepName).append("-").append(state.EntityId).append("-").append(revision);
    Enqueue(causeId, CustomerEntityChangeKind::Updated, &state, dependency);
}

// Only computes the number and leaves the reservation untouched, so a plan that is refused or
// dropped costs no revision. When the numbers have run out it returns nothing instead of throwing,
// and the caller has to handle that.
std::optional<CustomerEntityCommitDto> CustomerEntityAuthorityRuntime::NextCommandCommit(
    const CustomerEntityStateDto& proposal) const {
    if (_reservedRevision == std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    CustomerEntityCommitDto commit;
    commit.StateRevision = _reservedRevision + 1;
    commit.Kind = CustomerEntityChangeKind::Updated;
    commit.Customer = proposal.Copy();
    return commit;
}

// Call this before a command's plan changes anything. A plan made at revision 5 carries 6. If
// another commit has made the state 6, the expected number is 7 and the plan is stale. If the
// state is still 5 but 6 is reserved, a queued change already owns that number, and the second
// condition refuses the plan.
void CustomerEntityAuthorityRuntime::RequireNext(const CustomerEntityCommitDto& commit) const {
    if (commit.StateRevision != static_cast<std::uint64_t>(_stateRevision) + 1 ||
        _stateRevision != _reservedRevision) {
        throw Commands::AuthorityStalePlanError("Customer command plan is stale; another customer change committed "
                                                "first.");
    }
}

// For callers that keep their commit: the text is written at once and the echo receives it along
// with the commit.
void CustomerEntityAuthorityRuntime::Commit(const CustomerEntityCommitDto& commit) {
    ApplyCommit(commit);
    if (_echo) {
        _echo->Push(CustomerJson::Write(commit), commit);
    }
}

// Gives the commit away together with a function that writes its text. Applying comes first
// because the commit is empty-handed after the move, and a commit that fails to apply is not
// pushed.
void CustomerEntityAuthorityRuntime::Commit(CustomerEntityCommitDto&& commit) {
    ApplyCommit(commit);
    if (_echo) {
        _echo->Push(std::move(commit), [](const CustomerEntityCommitDto& kept, std::string& text) {
            CustomerJson::WriteInto(kept, text);
        });
    }
}

// The single place where a commit changes the active customers. Each kind checks its customer
// before touching the map, and a failed check throws with the revision unchanged.
void CustomerEntityAuthorityRuntime::ApplyCommit(const CustomerEntityCommitDto& commit) {
    if (commit.StateRevision != static_cast<std::uint64_t>(_stateRevision) + 1) {
        throw Foundation::InvalidOperationError(
            "Customer entity commits are out of order: expected=" + std::to_string(_stateRevision + 1ULL) +
            ", actual=" + std::to_string(commit.StateRevision) + ", reserved=" + std::to_string(_reservedRevision) +
            ", kind=" + std::to_string(static_cast<int>(commit.Kind)) + ".");
    }
    switch (commit.Kind) {
        // Starts over with no customers, sales or quality, but the revision keeps counting up.
        case CustomerEntityChangeKind::Reset:
            _sales = {};
            _quality = {};
            _active.clear();
            ++_activeErasures;
            break;
        case CustomerEntityChangeKind::Entered:
            if (!commit.Customer || Foundation::Text::IsNullOrWhiteSpace(commit.Customer->EntityId) ||
                _active.contains(commit.Customer->EntityId)) {
                throw Foundation::InvalidOperationError("Customer enter commit is invalid.");
            }
            _active.emplace(commit.Customer->EntityId,
                            _echo ? _echo->CopyOf(*commit.Customer) : commit.Customer->Copy());
            break;
        case CustomerEntityChangeKind::Departed: {
            if (!commit.Customer || !_active.contains(commit.Customer->EntityId)) {
                throw Foundation::InvalidOperationError("Customer depart commit is invalid.");
            }
            // Worked out before the record is removed and stored afterwards, so a failure here
            // leaves customer and summary as they were. It uses the commit's version of the
            // customer, not the stored one.
            auto quality = CustomerSummaryRules::WithDeparture(_quality, *commit.Customer);
            const auto found = _active.find(commit.Customer->EntityId);
            // Raised before the removal, since the remembered iterator may point at this very
            // record.
            ++_activeErasures;
            if (_echo) {
                _echo->Recycle(std::move(_active.extract(found).mapped()));  // its storage serves the next copies
            } else {
                _active.erase(found);
            }
            _quality = quality;
            break;
        }
        case CustomerEntityChangeKind::Updated: {
            const auto found = commit.Customer ? _active.find(commit.Customer->EntityId) : _active.end();
            if (found == _active.end()) {
                throw Foundation::InvalidOperationError("Customer update commit is invalid.");
            }
            // The record keeps its place in the map, so the erasure count stays as it is and
            // pointers from FindActive now show the new state.
            found->second = *commit.Customer;  // assigned in place: the stored state's texts keep their capacity
            break;
        }
        default:
            throw Foundation::ArgumentOutOfRangeError("kind", "Unknown customer entity change kind.");
    }
    if (commit.Sales) {
        // Commits carry whole totals, not differences. Going from 4 to 5 transactions records a
        // completed sale for this customer; a commit that still says 4 only replaces the totals.
        // The comparison needs the old totals, so it comes before the assignment.
        if (commit.Sales->Transactions > _sales.Transactions && commit.Customer) {
            _module->RecordCompletedSale(*commit.Customer);
        }
        _sales = *commit.Sales;
    }
    // Moved on last, after every check has passed, which lets the commit with the next number in.
    _stateRevision = commit.StateRevision;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
