#pragma once

// The customer day's save record, nested whole in the store-day save as its
// "customers" member, with the two records it lists. Members are written under
// their own names; enumerations as numbers; none values as null.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/rows/table_enums.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

namespace Mapping = Networking::Protocol::Mapping;

enum class CustomerBusinessDayState : std::int32_t {
    NotStarted = 0,
    Open = 1,
    Closing = 2,
    Completed = 3,
};

// One planned arrival of a customer day.
struct CustomerArrivalPlanEntry {
    std::int32_t PlanIndex = 0;  // position in the schedule
    Customers::Shared::CustomerTrafficPhase Phase = Customers::Shared::CustomerTrafficPhase::Opening;
    std::int32_t ScheduledTimeMilliseconds = 0;  // business time since the day opened
    std::uint64_t CustomerSeed = 0;
    std::string RandomEventId;  // "" for an ordinary customer
    bool Recruited = false;

    friend bool operator==(const CustomerArrivalPlanEntry&, const CustomerArrivalPlanEntry&) = default;
};

// A product the store offers, as a customer may want it.
struct CustomerDemandCandidate {
    CustomerDemandCandidate() = default;
    // Raises ArgumentError "Product id cannot be empty." ("productId") and ArgumentOutOfRangeError naming
    // "demandWeight" (below 1), "marketPriceCents" (below 0) or "consumptionGroup" (undefined).
    CustomerDemandCandidate(std::string productId, std::int32_t demandWeight, std::string categoryId,
                            std::int32_t marketPriceCents, Customers::Shared::ProductConsumptionGroup consumptionGroup);

    // The constructor's checks, for a decoded record.
    void Validate() const;

    std::string ProductId;
    std::int32_t DemandWeight = 1;
    std::string CategoryId;
    std::int32_t MarketPriceCents = 0;
    Customers::Shared::ProductConsumptionGroup ConsumptionGroup = Customers::Shared::ProductConsumptionGroup::Everyday;

    friend bool operator==(const CustomerDemandCandidate&, const CustomerDemandCandidate&) = default;
};

struct CustomerDaySaveDto {
    std::int32_t DayDurationMilliseconds = 0;  // 0 in older saves: 1200000
    std::int32_t AssortmentTrafficVersion = 0;
    std::int32_t TrafficProductTypes = 0;
    std::int32_t TrafficRefreshMilliseconds = 0;
    std::int32_t TrafficVariationPercent = 0;
    std::int32_t TrafficBusinessDay = 0;
    std::int32_t PromotionCustomers = 0;
    std::string SpecialEventKey;
    bool AdmissionsPaused = false;
    bool HasNaturalCustomerArrivedThisDay = false;
    std::int32_t PausedArrivalLosses = 0;
    std::int32_t OnboardingSuppressedArrivalLosses = 0;
    std::optional<std::int32_t> GuaranteedFirstThiefIndex;
    std::optional<std::vector<std::optional<CustomerDemandCandidate>>> LockedDemand;
    std::optional<std::map<std::string, std::int32_t>> CategoryDays;
    bool SalesDrivenCategories = false;
    std::optional<std::vector<std::string>> SoldCategories = std::vector<std::string>{};
    std::optional<std::int32_t> ReputationScore;
    std::int32_t LastQualityDay = 0;
    CustomerBusinessDayState State = CustomerBusinessDayState::NotStarted;
    std::uint64_t DaySeed = 0;
    std::optional<std::vector<std::optional<CustomerArrivalPlanEntry>>> Arrivals =
        std::vector<std::optional<CustomerArrivalPlanEntry>>{};
    std::int32_t ElapsedMilliseconds = 0;
    std::int32_t NextArrivalIndex = 0;
    std::int32_t EnteredCustomers = 0;
    std::int32_t ActiveLimitLosses = 0;
    std::int32_t NoDemandCandidateLosses = 0;
    std::int32_t DepartedCustomers = 0;
    std::optional<std::vector<std::int32_t>> ActivePlanIndices = std::vector<std::int32_t>{};

    friend bool operator==(const CustomerDaySaveDto&, const CustomerDaySaveDto&) = default;
};

const Mapping::RecordMap<CustomerArrivalPlanEntry>& WireMapping(Mapping::Tag<CustomerArrivalPlanEntry>);
const Mapping::RecordMap<CustomerDemandCandidate>& WireMapping(Mapping::Tag<CustomerDemandCandidate>);
const Mapping::RecordMap<CustomerDaySaveDto>& WireMapping(Mapping::Tag<CustomerDaySaveDto>);

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
