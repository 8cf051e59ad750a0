#pragma once

// Binds one cashier mode to the room's runtime: the store-day client runtime
// (the checkout intents and every command result of this client), the
// checkout station replica and the customer replica. It adapts each to the
// controller's ports and forwards their events (station changes, customer
// commits and snapshots, command results) to the controller. Each reference
// may be missing. The replicas raise their events inside their transactions,
// so a failing handler is caught and reported here and never fails the
// commit. Disposing (or destroying) unsubscribes and unbinds the controller.
// Main thread only.

#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/checkout/cashier/cashier_mode_controller.hpp"
#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/store_day/client/store_day_client_runtime.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class StoreDayCashierIntents final : public ICashierIntents {
public:
    explicit StoreDayCashierIntents(StoreDay::Client::StoreDayClientRuntime& runtime) : _runtime(runtime) {}
    bool IsReady() const override { return _runtime.IsReady(); }
    std::string LocalPlayerId() const override { return _runtime.LocalPlayerId(); }
    bool TryCheckoutLease(std::string_view requestId, std::string_view leaseId, Shared::CheckoutLeaseAction action,
                          std::string_view stationId) override {
        return _runtime.TryCheckoutLease(requestId, leaseId, action, stationId);
    }
    bool TryScanCheckoutItem(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                             std::int32_t itemId) override {
        return _runtime.TryScanCheckoutItem(requestId, customerId, leaseId, itemId);
    }
    bool TryPaymentInteraction(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                               bool open) override {
        return _runtime.TryPaymentInteraction(requestId, customerId, leaseId, open);
    }
    bool TryCheckoutCustomer(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                             const Shared::CheckoutPaymentDto& payment) override {
        return _runtime.TryCheckoutCustomer(requestId, customerId, leaseId, payment);
    }

private:
    StoreDay::Client::StoreDayClientRuntime& _runtime;
};

class ReplicaCashierStations final : public ICashierStations {
public:
    explicit ReplicaCashierStations(const CheckoutStationReplica& replica) : _replica(replica) {}
    Shared::CheckoutStationStateDto Capture(std::string_view stationId) const override {
        return _replica.Capture(stationId);
    }

private:
    const CheckoutStationReplica& _replica;
};

class ReplicaCashierCustomers final : public ICashierCustomers {
public:
    explicit ReplicaCashierCustomers(const CustomerEntityReplica& replica) : _replica(replica) {}
    void CopyStationCustomers(std::string_view stationId,
                              std::vector<Shared::CustomerEntityStateDto>& destination) const override {
        _replica.CopyStationCustomers(stationId, &destination);
    }
    bool TryGetCustomer(std::string_view entityId,
                        std::optional<Shared::CustomerEntityStateDto>& state) const override {
        return _replica.TryGetCustomer(entityId, state);
    }

private:
    const CustomerEntityReplica& _replica;
};

class CashierRuntimeBinding {
public:
    CashierRuntimeBinding() = default;
    CashierRuntimeBinding(const CashierRuntimeBinding&) = delete;
    CashierRuntimeBinding& operator=(const CashierRuntimeBinding&) = delete;
    ~CashierRuntimeBinding() { Dispose(); }

    // Disposes the previous binding, then binds the controller and follows the events.
    void Bind(CashierModeController& controller, std::shared_ptr<StoreDay::Client::StoreDayClientRuntime> runtime,
              std::shared_ptr<CustomerEntityReplica> customers, std::shared_ptr<CheckoutStationReplica> stations);
    void Dispose();

    // Receives what a handler raised (the message); unset: dropped.
    std::function<void(std::string_view message)> ReportError;

    StoreDay::Client::StoreDayClientRuntime* Runtime() const noexcept { return _runtime.get(); }
    CustomerEntityReplica* Customers() const noexcept { return _customers.get(); }
    CheckoutStationReplica* Stations() const noexcept { return _stations.get(); }

private:
    template <class Call>
    void Guarded(Call&& call) const;

    CashierModeController* _controller = nullptr;
    std::shared_ptr<StoreDay::Client::StoreDayClientRuntime> _runtime;
    std::shared_ptr<CustomerEntityReplica> _customers;
    std::shared_ptr<CheckoutStationReplica> _stations;
    std::unique_ptr<StoreDayCashierIntents> _intentsPort;
    std::unique_ptr<ReplicaCashierStations> _stationsPort;
    std::unique_ptr<ReplicaCashierCustomers> _customersPort;
    std::vector<Foundation::Subscription> _subscriptions;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
