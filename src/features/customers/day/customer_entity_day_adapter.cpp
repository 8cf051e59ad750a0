/*
 * Translates between the customer day and the customer entities. The constructor subscribes to the
 * day authority and raises its openings again as bare seeds and its entered arrivals as
 * CustomerEntityArrival values. Recruited customers take a two-step path instead: preparing one
 * keeps the full result here, and committing passes that kept result back to the day.
 */
#include "features/customers/day/customer_entity_day_adapter.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

CustomerEntityDayAdapter::CustomerEntityDayAdapter(std::shared_ptr<CustomerDayRuntimeModule> module)
    : _module(std::move(module)) {
    if (!_module) {
        throw Foundation::ArgumentNullError("module");
    }
    auto& day = _module->Runtime();
    _subscriptions.push_back(day.DayOpened().Subscribe(
        [this](const CustomerArrivalSchedule& schedule) { _dayOpened.Raise(schedule.DaySeed()); }));
    // Arrivals with another disposition, or without a customer plan, stop here, so listeners
    // receive only customers they can build.
    _subscriptions.push_back(day.ArrivalProcessed().Subscribe([this](const CustomerArrivalResult& result) {
        if (result.Disposition == CustomerArrivalDisposition::Entered && result.Customer) {
            _arrivalProcessed.Raise(ToEntityArrival(result));
        }
    }));
}

// The arrival's identity is copied in every case. Without a customer plan, the remaining fields
// keep their defaults.
CustomerEntityArrival CustomerEntityDayAdapter::ToEntityArrival(const CustomerArrivalResult& result) {
    CustomerEntityArrival arrival;
    arrival.PlanIndex = result.Arrival.PlanIndex;
    arrival.CustomerSeed = result.Arrival.CustomerSeed;
    arrival.RandomEventId = result.Arrival.RandomEventId;
    arrival.Recruited = result.Arrival.Recruited;
    if (result.Customer) {
        const auto& plan = *result.Customer;
        arrival.Archetype = plan.Archetype;
        arrival.BudgetCents = plan.BudgetCents;
        arrival.WalkSpeedMillimetersPerSecond = plan.WalkSpeedMillimetersPerSecond;
        arrival.ShoppingList.reserve(plan.ShoppingList.size());
        for (const auto& item : plan.ShoppingList) {
            arrival.ShoppingList.push_back({item.ProductId, item.DesiredQuantity});
        }
        arrival.DurableBudgetCents = plan.DurableBudgetCents;
        arrival.DurableProductId = plan.DurableProductId;
        arrival.BrowsingOnly = plan.BrowsingOnly;
    }
    return arrival;
}

CustomerEntityArrival CustomerEntityDayAdapter::PrepareRecruitedCustomer() {
    auto prepared = _module->Runtime().PrepareRecruitedCustomer();
    // Converted before the move below empties the result. Storing it replaces any earlier
    // preparation, which thereby becomes stale.
    auto arrival = ToEntityArrival(prepared);
    _prepared = std::move(prepared);
    return arrival;
}

void CustomerEntityDayAdapter::CommitRecruitedCustomer(const CustomerEntityArrival& arrival) {
    // Index and seed must both match. The kept result is what gets committed, so changes to other
    // fields of the passed arrival have no effect.
    if (!_prepared || _prepared->Arrival.PlanIndex != arrival.PlanIndex ||
        _prepared->Arrival.CustomerSeed != arrival.CustomerSeed) {
        throw Foundation::InvalidOperationError("Stale recruited customer.");
    }
    _module->Runtime().CommitRecruitedCustomer(*_prepared);
    // Cleared only after the commit returns: a commit that throws can be tried again, while
    // repeating a successful one is refused as stale.
    _prepared.reset();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
