/*
 * Wires stock orders into a store-day session. ConfigureAuthority builds the server runtime,
 * registers it with the authority server, publishes it in the session as a raw pointer and drives
 * it from the customers' simulation ticks. The save and restore methods forward straight to that
 * runtime, so ConfigureAuthority has to run before them. RegisterReplica and Bind work on the
 * session alone and need no authority.
 */
#include "session/store_day/wiring/orders/orders_wiring.hpp"

#include "core/foundation/errors.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

OrdersWiring::~OrdersWiring() = default;

void OrdersWiring::ConfigureAuthority() {
    auto& session = _session;
    _authority = std::make_unique<Features::Orders::Server::OrdersAuthorityRuntime>(
        session.OrderRules(),
        [&session]() -> Features::Economy::Server::EconomyAuthorityRuntime* {
            // Looked up on each call and not captured once, so a missing economy raises the error
            // when this callback runs, not while the callback is being made.
            auto* economy = session.EconomyAuthority();
            if (economy == nullptr) {
                throw Foundation::InvalidOperationError("Orders require Economy authority.");
            }
            return economy;
        },
        [&session](const Features::Orders::Shared::OrderStateDto& order, std::int32_t boxIndex) {
            return session.Settlement().PlanOrderDelivery(order, boxIndex);
        },
        session.StoreBalance().DeliveryMilliseconds, session.SavedOrders(),
        [&session](std::string_view productId) { return session.Services().MayOrder(productId); });
    _authority->OperationNotice = [&services = session.Services()](const Plan& plan, std::string_view actor,
                                                                   std::string_view notice) {
        return std::optional(services.WithManagementNotice(plan, actor, notice));
    };
    _authority->Register(*session.AuthorityServer());
    session.SetOrdersAuthority(_authority.get());
    auto* authority = _authority.get();
    // The handler holds a raw pointer to the runtime. _advance is declared after _authority and so
    // is destroyed before it.
    _advance = session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->AdvanceSimulation(milliseconds); });
}

void OrdersWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> OrdersWiring::SaveSectionTypeIds() const {
    return {Features::Orders::Shared::OrdersStoreSaveDto::SectionTypeId};
}

void OrdersWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    _authority->ValidateSavedState(&checkpoint.Orders);
}

void OrdersWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->RestoreBeforeActivation(&checkpoint.Orders);
}

void OrdersWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _session.Orders()->Register(&registry);
}

void OrdersWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _session.SetOrdersClient(std::make_unique<Features::Orders::Client::OrdersClientRuntime>(composition.Client()));
}

// Replaces the tick subscription with an empty one; the runtime itself stays in _authority until
// the destructor.
void OrdersWiring::Dispose() { _advance = {}; }

}  // namespace Quorvane::Pellowick::Session::StoreDay
