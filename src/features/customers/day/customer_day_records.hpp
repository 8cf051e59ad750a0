#pragma once

// Records of the host's customer day: the arrival schedule, arrival results,
// generated customer plans, the demand source and the prepared days.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/rows/table_enums.hpp"
#include "features/customers/server/random_event_rules.hpp"
#include "features/store_day/server/customer_day_services.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using StoreDay::Server::CustomerArrivalPlanEntry;
using StoreDay::Server::CustomerBusinessDayState;
using StoreDay::Server::CustomerDaySaveDto;
using StoreDay::Server::CustomerDayStatistics;
using StoreDay::Server::CustomerDemandCandidate;
using Shared::CustomerArchetype;
using Shared::CustomerTrafficPhase;
using Shared::ProductConsumptionGroup;

inline constexpr std::uint64_t GoldenGamma = 0x9E3779B97F4A7C15ULL;
inline constexpr std::uint64_t EventSeedGamma = 0xD6E8FEB86659FD93ULL;

enum class CustomerArrivalDisposition : std::int32_t {
    Entered = 0,
    ActiveLimit = 1,
    NoDemandCandidates = 2,
    OnboardingProtection = 3,
};

enum class CustomerPlanPurpose : std::int32_t {
    Natural = 0,    // a planned ordinary customer
    Recruited = 1,  // an extra customer brought in during the day
    Theft = 2,      // a random-event visitor such as a thief
};

// A day's arrivals in plan order. Every change builds a new schedule with the same day seed.
class CustomerArrivalSchedule {
public:
    CustomerArrivalSchedule(std::uint64_t daySeed, std::vector<CustomerArrivalPlanEntry> entries)
        : _daySeed(daySeed), _entries(std::move(entries)) {}

    std::uint64_t DaySeed() const noexcept { return _daySeed; }
    const std::vector<CustomerArrivalPlanEntry>& Entries() const noexcept { return _entries; }
    std::int32_t PlannedCustomerCount() const noexcept { return static_cast<std::int32_t>(_entries.size()); }

    friend bool operator==(const CustomerArrivalSchedule&, const CustomerArrivalSchedule&) = default;

private:
    std::uint64_t _daySeed;
    std::vector<CustomerArrivalPlanEntry> _entries;
};

struct CustomerShoppingListItem {
    std::string ProductId;
    std::int32_t DesiredQuantity = 0;

    friend bool operator==(const CustomerShoppingListItem&, const CustomerShoppingListItem&) = default;
};

// One generated customer: who it is, what it may spend and what it came for.
struct GeneratedCustomerPlan {
    std::uint64_t CustomerSeed = 0;
    CustomerArchetype Archetype = CustomerArchetype::Frugal;
    std::int32_t BudgetCents = 0;  // the whole budget
    std::int32_t PriceTolerancePercent = 0;
    std::int32_t WalkSpeedMillimetersPerSecond = 0;
    std::vector<CustomerShoppingListItem> ShoppingList;
    std::int32_t DurableBudgetCents = 0;
    std::string DurableProductId;  // "" without a durable purchase
    bool BrowsingOnly = false;

    std::int32_t EverydayBudgetCents() const noexcept { return BudgetCents - DurableBudgetCents; }

    friend bool operator==(const GeneratedCustomerPlan&, const GeneratedCustomerPlan&) = default;
};

struct CustomerArrivalResult {
    CustomerArrivalPlanEntry Arrival;
    CustomerArrivalDisposition Disposition = CustomerArrivalDisposition::Entered;
    std::optional<GeneratedCustomerPlan> Customer;  // set exactly for Entered

    friend bool operator==(const CustomerArrivalResult&, const CustomerArrivalResult&) = default;
};

// What the store offers now.
class ICustomerDemandCandidateSource {
public:
    virtual ~ICustomerDemandCandidateSource() = default;
    virtual std::vector<std::optional<CustomerDemandCandidate>> CaptureDemandCandidates() = 0;
};

using CategoryDayMap = std::map<std::string, std::int32_t>;

// A planned day, not yet opened.
class PreparedCustomerDay final : public StoreDay::Server::IPreparedCustomerDay {
public:
    PreparedCustomerDay(std::int32_t variationPercent, std::int32_t businessDay, std::int32_t promotionCustomers,
                        std::string specialEventKey, CustomerArrivalSchedule schedule,
                        std::vector<CustomerDemandCandidate> candidates, CategoryDayMap categoryDays)
        : VariationPercent(variationPercent),
          BusinessDay(businessDay),
          PromotionCustomers(promotionCustomers),
          SpecialEventKey(std::move(specialEventKey)),
          Schedule(std::move(schedule)),
          Candidates(std::move(candidates)),
          CategoryDays(std::move(categoryDays)) {}

    std::int32_t PlannedArrivals() const override { return Schedule.PlannedCustomerCount(); }

    const std::int32_t VariationPercent;
    const std::int32_t BusinessDay;
    const std::int32_t PromotionCustomers;
    const std::string SpecialEventKey;
    const CustomerArrivalSchedule Schedule;
    const std::vector<CustomerDemandCandidate> Candidates;
    const CategoryDayMap CategoryDays;
};

// The end-of-day settlement of reputation and category history, prepared and not yet committed.
struct PreparedCustomerServiceDay {
    std::int32_t DayNumber = 0;
    std::int32_t ReputationScore = 0;
    double ReputationTrafficMultiplier = 1.0;
    std::int32_t PreviousDay = 0;  // the last settled day when it was prepared
    CategoryDayMap CategoryDays;

    friend bool operator==(const PreparedCustomerServiceDay&, const PreparedCustomerServiceDay&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
