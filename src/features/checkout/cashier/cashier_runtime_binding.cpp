/*
 * Keeps the ports, the event subscriptions and the controller's link to them in step. Bind builds
 * one port for each reference it is given, hands the controller raw pointers to them and then
 * subscribes; Dispose takes this apart in an order that keeps the pointers valid until
 * UnbindRuntime has run. Handlers reach the controller through Guarded.
 */
#include "features/checkout/cashier/cashier_runtime_binding.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// The empty check matters: calling an unset std::function throws std::bad_function_call, which
// would escape from this catch block into the event being raised.
template <class Call>
void CashierRuntimeBinding::Guarded(Call&& call) const {
    try {
        call();
    } catch (const std::exception& error) {
        if (ReportError) {
            ReportError(error.what());
        }
    }
}

void CashierRuntimeBinding::Bind(CashierModeController& controller,
                                 std::shared_ptr<StoreDay::Client::StoreDayClientRuntime> runtime,
                                 std::shared_ptr<CustomerEntityReplica> customers,
                                 std::shared_ptr<CheckoutStationReplica> stations) {
    // The shared pointers came in by value, so rebinding the same runtime or replica keeps it
    // alive while Dispose drops the old members.
    Dispose();
    _controller = &controller;
    _runtime = std::move(runtime);
    _customers = std::move(customers);
    _stations = std::move(stations);
    if (_runtime) {
        _intentsPort = std::make_unique<StoreDayCashierIntents>(*_runtime);
    }
    if (_stations) {
        _stationsPort = std::make_unique<ReplicaCashierStations>(*_stations);
    }
    if (_customers) {
        _customersPort = std::make_unique<ReplicaCashierCustomers>(*_customers);
    }
    // A missing reference reaches the controller as a null port. This comes before the
    // subscriptions, so a forwarded event finds the ports already handed over.
    controller.BindRuntime(_intentsPort.get(), _stationsPort.get(), _customersPort.get());
    if (_stations) {
        // The handlers hold the controller by reference, so it must outlive this binding or the
        // next Dispose.
        _subscriptions.push_back(_stations->Changed().Subscribe([this, &controller] {
            Guarded([&] { controller.HandleStationChanged(); });
        }));
    }
    if (_runtime) {
        _subscriptions.push_back(_runtime->ReliableCommandCompleted().Subscribe(
            [this, &controller](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                Guarded([&] { controller.HandleCommandCompleted(notification); });
            }));
    }
    if (_customers) {
        _subscriptions.push_back(_customers->EntityChanged().Subscribe(
            [this, &controller](const Shared::CustomerEntityCommitDto& commit) {
                Guarded([&] { controller.HandleCustomerChanged(commit); });
            }));
        _subscriptions.push_back(_customers->SnapshotApplied().Subscribe(
            [this, &controller] { Guarded([&] { controller.HandleCustomerSnapshot(); }); }));
    }
}

void CashierRuntimeBinding::Dispose() {
    // Events stop first, so none is forwarded to a controller that is being unbound. A second
    // Dispose finds everything empty and does nothing.
    _subscriptions.clear();
    if (_controller != nullptr) {
        _controller->UnbindRuntime();
        _controller = nullptr;
    }
    // The ports refer to the runtime and replicas without owning them, so they go before the
    // shared pointers.
    _intentsPort.reset();
    _stationsPort.reset();
    _customersPort.reset();
    _runtime.reset();
    _customers.reset();
    _stations.reset();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
