#pragma once

// What the customer entity authority needs of the customer day: the day's
// simulation steps, its openings and admitted arrivals, and the counters it
// keeps for the entities. The customer day module implements it (through an
// adapter where its own records differ); tests use a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/customers/server/customer_world_point.hpp"
#include "features/customers/server/random_event_rules.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "content/data_tables/rows/table_enums.hpp"
#include "core/foundation/event.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "features/store_day/server/customer_day_services.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

struct CustomerEntityShoppingItem {
    std::string ProductId;
    std::int32_t DesiredQuantity = 0;

    friend bool operator==(const CustomerEntityShoppingItem&, const CustomerEntityShoppingItem&) = default;
};

// One admitted arrival with its generated customer.
struct CustomerEntityArrival {
    std::int32_t PlanIndex = 0;
    std::uint64_t CustomerSeed = 0;
    std::string RandomEventId;  // "" for an ordinary customer
    bool Recruited = false;
    Shared::CustomerArchetype Archetype = Shared::CustomerArchetype::Frugal;
    std::int32_t BudgetCents = 0;
    std::int32_t WalkSpeedMillimetersPerSecond = 0;
    std::vector<CustomerEntityShoppingItem> ShoppingList;
    std::int32_t DurableBudgetCents = 0;
    std::string DurableProductId;
    bool BrowsingOnly = false;

    friend bool operator==(const CustomerEntityArrival&, const CustomerEntityArrival&) = default;
};

class ICustomerEntityDay : public StoreDay::Server::ICustomerDayRuntimeModule {
public:
    // Raised in each step after the step's arrivals, with the step's milliseconds.
    virtual Foundation::Event<std::int32_t>& CustomersTicked() = 0;
    // Raised when a day opens, with the day seed of its arrival schedule.
    virtual Foundation::Event<std::uint64_t>& DayOpened() = 0;
    // Raised for each arrival that entered with a generated customer.
    virtual Foundation::Event<const CustomerEntityArrival&>& ArrivalProcessed() = 0;
    // The simulation advances only while the gate answers true (always without one).
    virtual void SetSimulationGate(std::function<bool()> gate) = 0;
    virtual void MarkNaturalCustomerArrived(std::int32_t planIndex) = 0;
    virtual bool MarkCustomerDeparted(std::int32_t planIndex) = 0;
    virtual void RecordCompletedSale(const Shared::CustomerEntityStateDto& customer) = 0;
    // The day's random-event rules; null when the day has none.
    virtual std::shared_ptr<const RandomEventRules> EventRules() const = 0;
    // One more customer of the day (a coupon's or a flyer's), prepared without changing the day. Raises
    // InvalidOperationError with the text to show ("请先开店", "今日客流已达上限", "请先摆好商品价签", ...).
    virtual CustomerEntityArrival PrepareRecruitedCustomer() = 0;
    // Commits what PrepareRecruitedCustomer gave, from the accepted plan's commit action; raises
    // InvalidOperationError, before changing anything, when the day moved since.
    virtual void CommitRecruitedCustomer(const CustomerEntityArrival& arrival) = 0;
};

// The street whose pedestrians may walk into the store as customers.
class ICustomerStreetAdmissions {
public:
    virtual ~ICustomerStreetAdmissions() = default;

    using Plan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;

    virtual bool TryPlanTutorialAdmission(const CustomerWorldPoint& entry, Shared::CustomerAdmissionOriginDto& origin,
                                          std::optional<Plan>& plan) = 0;
    virtual bool TryPlanAdmission(const CustomerWorldPoint& entry, std::int32_t walkSpeedMillimetersPerSecond,
                                  double maximumApproachSeconds, std::int32_t pedestriansToKeep,
                                  Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) = 0;
    virtual void ReserveAdmission(const Shared::CustomerAdmissionOriginDto& origin) = 0;
    // Admits the one named pedestrian (a flyer's recruit); reserves nothing.
    virtual bool TryPlanSpecificAdmission(std::string_view pedestrianId, const CustomerWorldPoint& entry,
                                          Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
