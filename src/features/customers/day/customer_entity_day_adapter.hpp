#pragma once

// The customer day as the customer entity authority sees it (ICustomerEntityDay): the module's steps, the day
// authority's openings and entered arrivals (as CustomerEntityArrival), its counters, its random-event rules and
// its recruited customers. The store-day session creates one over the day's module and hands it to
// CustomerEntityAuthorityRuntime. Runtime thread only.

#include <map>
#include <memory>

#include "features/customers/day/customer_day_runtime_module.hpp"
#include "features/customers/server/customer_entity_day.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class CustomerEntityDayAdapter final : public ICustomerEntityDay {
public:
    // ArgumentNullError naming "module".
    explicit CustomerEntityDayAdapter(std::shared_ptr<CustomerDayRuntimeModule> module);
    CustomerEntityDayAdapter(const CustomerEntityDayAdapter&) = delete;
    CustomerEntityDayAdapter& operator=(const CustomerEntityDayAdapter&) = delete;

    // The entered arrival of a generated customer, in the entity authority's terms.
    static CustomerEntityArrival ToEntityArrival(const CustomerArrivalResult& result);

    StoreDay::Server::ICustomerDayAuthorityRuntime& Runtime() override { return _module->Runtime(); }
    StoreDay::Server::CustomerDaySaveDto CaptureSave() override { return _module->CaptureSave(); }
    void OpenPreparedDay(std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay> prepared) override {
        _module->OpenPreparedDay(std::move(prepared));
    }
    void RestoreSave(const StoreDay::Server::CustomerDaySaveDto& save) override { _module->RestoreSave(save); }
    Foundation::Event<std::int32_t>& SimulationTicked() override { return _module->SimulationTicked(); }

    Foundation::Event<std::int32_t>& CustomersTicked() override { return _module->CustomersTicked(); }
    Foundation::Event<std::uint64_t>& DayOpened() override { return _dayOpened; }
    Foundation::Event<const CustomerEntityArrival&>& ArrivalProcessed() override { return _arrivalProcessed; }
    void SetSimulationGate(std::function<bool()> gate) override { _module->CanAdvanceSimulation = std::move(gate); }
    void MarkNaturalCustomerArrived(std::int32_t planIndex) override {
        _module->Runtime().MarkNaturalCustomerArrived(planIndex);
    }
    bool MarkCustomerDeparted(std::int32_t planIndex) override {
        return _module->Runtime().MarkCustomerDeparted(planIndex);
    }
    void RecordCompletedSale(const Shared::CustomerEntityStateDto& customer) override {
        _module->Runtime().RecordCompletedSale(customer);
    }
    std::shared_ptr<const RandomEventRules> EventRules() const override { return _module->Runtime().EventRules(); }
    CustomerEntityArrival PrepareRecruitedCustomer() override;
    // InvalidOperationError "Stale recruited customer." for an arrival this adapter did not prepare last.
    void CommitRecruitedCustomer(const CustomerEntityArrival& arrival) override;

private:
    std::shared_ptr<CustomerDayRuntimeModule> _module;
    Foundation::Event<std::uint64_t> _dayOpened;
    Foundation::Event<const CustomerEntityArrival&> _arrivalProcessed;
    std::optional<CustomerArrivalResult> _prepared;
    std::vector<Foundation::Subscription> _subscriptions;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
