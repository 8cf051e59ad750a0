/*
 * Builds the host's customer authority over the session's customer day and ties it to the shopping
 * world, the services, the replica and the store day. ConfigureAuthority has to run before
 * RegisterSave and RestoreBeforeActivation, which use the authority without a null check. After
 * that, simulation ticks move the headless walker when the scene has no presentation. Checking a
 * save uses separate, short-lived authorities and leaves the live one untouched.
 */
#include "session/store_day/wiring/customers/customers_wiring.hpp"

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Server::CustomerDayAuthorityRuntime;
using Features::Customers::Server::CustomerDayRuntimeModule;
using Features::Customers::Server::CustomerEntityAuthorityRuntime;
using Features::Customers::Server::CustomerEntityDayAdapter;

CustomersWiring::CustomersWiring(StoreDayContext& session) : _session(session) {}

CustomersWiring::~CustomersWiring() = default;

void CustomersWiring::ConfigureAuthority() {
    _day = std::make_shared<CustomerEntityDayAdapter>(_session.Customers());
    _authority =
        std::make_unique<CustomerEntityAuthorityRuntime>(_day, _session.Balance(), _session.ShoppingWorldPointer());
    auto& world = _session.Shopping();
    _authority->MotionSnapshotSource =
        [&world](std::string_view entityId) -> std::optional<Features::Customers::Shared::CustomerMotionPose> {
        // The presentation is looked up at each call because it can come and go with the scene;
        // without one there is no snapshot.
        auto* presentation = world.Presentation();
        return presentation != nullptr ? presentation->CaptureMotion(entityId) : std::nullopt;
    };
    _authority->DoubleScanChancePercent = [&services = _session.Services()](std::string_view playerId) {
        return services.DoubleScan(playerId);
    };
    _authority->Warning = [&session = _session](std::string_view message) { session.LogWarning(message); };
    // Saved customers are restored before the authority is registered with the server and before
    // its commits are echoed to the replica.
    if (const auto& saved = _session.SavedCustomers()) {
        _authority->RestoreSave(*saved);
    }
    _authority->Register(_session.AuthorityServer());
    _session.SetCustomerEntityAuthority(_authority.get());
    // The host's replica applies its own authority's commits as committed, without reading them back.
    if (const auto& replica = _session.CustomerReplica()) {
        auto echo = std::make_shared<Features::Customers::Shared::CustomerCommitEcho>();
        // The authority and the replica share one echo object. The pointer is moved only in the
        // second call, as the first still needs it.
        _authority->EchoCommitsTo(echo);
        replica->TakeLocalCommitsFrom(std::move(echo));
    }
    if (auto* storeDay = _session.StoreDayAuthority()) {
        // The hook holds a plain pointer, so it may be called only while this wiring keeps the
        // authority.
        auto* authority = _authority.get();
        storeDay->SetDevelopmentCustomerDrain(
            [authority]() -> std::optional<Plan> { return authority->PlanDrainCustomerForDevelopment(); });
    }
    _walking = _session.Customers()->SimulationTicked().Subscribe(
        [this](std::int32_t milliseconds) { AdvanceWalker(milliseconds); });
}

void CustomersWiring::AdvanceWalker(std::int32_t milliseconds) {
    const auto& walker = _session.Shopping().Walker();
    // The walker stands in for a presentation; running it beside one would give the customers two
    // sources of movement.
    if (walker && _authority && _session.Shopping().Presentation() == nullptr) {
        walker->Advance(milliseconds, _authority->CaptureActiveCustomers());
    }
}

void CustomersWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(&registry);
}

// The id comes from a static method, so this works even before ConfigureAuthority.
std::vector<std::uint16_t> CustomersWiring::SaveSectionTypeIds() const {
    return {CustomerEntityAuthorityRuntime::SaveTypeId()};
}

void CustomersWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    auto day = std::make_shared<CustomerDayAuthorityRuntime>(_session.Balance(), _session.Demand(),
                                                             _session.Rules().RandomEvents);
    auto module = std::make_shared<CustomerDayRuntimeModule>(day, std::string(CustomerDayRuntimeModule::DefaultModuleId));
    std::unique_ptr<Features::StoreDay::Server::StoreDayAuthorityRuntime> storeDay;
    std::unique_ptr<CustomerEntityAuthorityRuntime> customers;
    // The exception is held back so that the throwaway objects are disposed first, then it is
    // rethrown to the caller.
    std::exception_ptr failure;
    try {
        storeDay = std::make_unique<Features::StoreDay::Server::StoreDayAuthorityRuntime>(module, _session.Opening(),
                                                                                          checkpoint.Day);
        customers = std::make_unique<CustomerEntityAuthorityRuntime>(std::make_shared<CustomerEntityDayAdapter>(module),
                                                                     _session.Balance(),
                                                                     _session.ShoppingWorldPointer());
        // This restore is the actual test: a checkpoint it rejects shows up as an exception.
        customers->RestoreSave(checkpoint.Customers);
    } catch (...) {
        failure = std::current_exception();
    }
    // Disposal runs in the reverse order of building. If the store day's constructor throws, both
    // pointers are still null and only the module is disposed.
    if (customers) {
        customers->Dispose();
    }
    if (storeDay) {
        storeDay->Dispose();
    }
    module->Dispose();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void CustomersWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->RestoreBeforeActivation(checkpoint.Customers);
}

void CustomersWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _session.CustomerReplica()->Register(&registry);
    _session.CheckoutReplica()->Register(&registry);
}

// The tick subscription ends first, so no tick can reach a disposed authority. The authority
// object itself stays allocated.
void CustomersWiring::Dispose() {
    _walking = {};
    if (_authority) {
        _authority->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
