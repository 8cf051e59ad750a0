/*
 * Checks demand candidates and gives the customer-day save and the two records it lists their wire
 * maps. Each WireMapping overload is chosen by the type in its Tag argument and pairs members with
 * the names they are stored under. The candidate's constructor runs Validate itself, while a
 * candidate filled in member by member has passed no check until Validate is called. A
 * default-constructed one would fail, as its product id is empty.
 */
#include "features/store_day/server/customer_day_save_dto.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

using Mapping::RecordMap;

CustomerDemandCandidate::CustomerDemandCandidate(std::string productId, std::int32_t demandWeight,
                                                 std::string categoryId, std::int32_t marketPriceCents,
                                                 Customers::Shared::ProductConsumptionGroup consumptionGroup)
    : ProductId(std::move(productId)),
      DemandWeight(demandWeight),
      CategoryId(std::move(categoryId)),
      MarketPriceCents(marketPriceCents),
      ConsumptionGroup(consumptionGroup) {
    // Runs after the members are set, because Validate reads the members and the string parameters
    // have been moved from. If it throws, no candidate comes into being.
    Validate();
}

// Stops at the first broken rule, in the order written: a weight of 0 together with a price of -1
// reports only the weight. The category id is not checked and may be empty.
void CustomerDemandCandidate::Validate() const {
    // An id made only of spaces is refused like an empty one.
    if (Foundation::Text::IsNullOrWhiteSpace(ProductId)) {
        throw Foundation::ArgumentError("Product id cannot be empty.", "productId");
    }
    if (DemandWeight < 1) {
        throw Foundation::ArgumentOutOfRangeError("demandWeight", DemandWeight, "Demand weight must be positive.");
    }
    // A price of 0 passes, whereas the weight above must be at least 1.
    if (MarketPriceCents < 0) {
        throw Foundation::ArgumentOutOfRangeError("marketPriceCents", MarketPriceCents,
                                                  "Market price cannot be negative.");
    }
    // Compared as a number because an enumeration read from stored data can hold a value that has
    // no name, such as 2. A group added to the enumeration is refused here until the upper bound
    // is raised.
    const auto group = static_cast<std::int32_t>(ConsumptionGroup);
    if (group < 0 || group > 1) {
        throw Foundation::ArgumentOutOfRangeError("consumptionGroup", group, "Unknown consumption group.");
    }
}

const RecordMap<CustomerArrivalPlanEntry>& WireMapping(Mapping::Tag<CustomerArrivalPlanEntry>) {
    using E = CustomerArrivalPlanEntry;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The quoted name is what gets stored: a C++ member can be renamed freely, but changing
    // its quoted name cuts the link to records already written.
    static const auto map = RecordMap<E>()
                                .Add<&E::PlanIndex>("PlanIndex")
                                .Add<&E::Phase>("Phase")
                                .Add<&E::ScheduledTimeMilliseconds>("ScheduledTimeMilliseconds")
                                .Add<&E::CustomerSeed>("CustomerSeed")
                                .Add<&E::RandomEventId>("RandomEventId")
                                .Add<&E::Recruited>("Recruited");
    return map;
}

const RecordMap<CustomerDemandCandidate>& WireMapping(Mapping::Tag<CustomerDemandCandidate>) {
    using C = CustomerDemandCandidate;
    // The entries bind members, not constructor arguments, so the constructor's checks play no
    // part in this map. That is why Validate can be called separately.
    static const auto map = RecordMap<C>()
                                .Add<&C::ProductId>("ProductId")
                                .Add<&C::DemandWeight>("DemandWeight")
                                .Add<&C::CategoryId>("CategoryId")
                                .Add<&C::MarketPriceCents>("MarketPriceCents")
                                .Add<&C::ConsumptionGroup>("ConsumptionGroup");
    return map;
}

// Lists every member of the struct. A new member needs an entry here too, or its value is not
// carried by the map, and a record read back could differ under the defaulted comparison.
const RecordMap<CustomerDaySaveDto>& WireMapping(Mapping::Tag<CustomerDaySaveDto>) {
    using S = CustomerDaySaveDto;
    // Optional members keep "none" apart from an empty or zero value: LockedDemand starts as none
    // while Arrivals starts as an empty list, and a GuaranteedFirstThiefIndex of 0 is not the same
    // as no index.
    static const auto map = RecordMap<S>()
                                .Add<&S::DayDurationMilliseconds>("DayDurationMilliseconds")
                                .Add<&S::AssortmentTrafficVersion>("AssortmentTrafficVersion")
                                .Add<&S::TrafficProductTypes>("TrafficProductTypes")
                                .Add<&S::TrafficRefreshMilliseconds>("TrafficRefreshMilliseconds")
                                .Add<&S::TrafficVariationPercent>("TrafficVariationPercent")
                                .Add<&S::TrafficBusinessDay>("TrafficBusinessDay")
                                .Add<&S::PromotionCustomers>("PromotionCustomers")
                                .Add<&S::SpecialEventKey>("SpecialEventKey")
                                .Add<&S::AdmissionsPaused>("AdmissionsPaused")
                                .Add<&S::HasNaturalCustomerArrivedThisDay>("HasNaturalCustomerArrivedThisDay")
                                .Add<&S::PausedArrivalLosses>("PausedArrivalLosses")
                                .Add<&S::OnboardingSuppressedArrivalLosses>("OnboardingSuppressedArrivalLosses")
                                .Add<&S::GuaranteedFirstThiefIndex>("GuaranteedFirstThiefIndex")
                                .Add<&S::LockedDemand>("LockedDemand")
                                .Add<&S::CategoryDays>("CategoryDays")
                                .Add<&S::SalesDrivenCategories>("SalesDrivenCategories")
                                .Add<&S::SoldCategories>("SoldCategories")
                                .Add<&S::ReputationScore>("ReputationScore")
                                .Add<&S::LastQualityDay>("LastQualityDay")
                                .Add<&S::State>("State")
                                .Add<&S::DaySeed>("DaySeed")
                                .Add<&S::Arrivals>("Arrivals")
                                .Add<&S::ElapsedMilliseconds>("ElapsedMilliseconds")
                                .Add<&S::NextArrivalIndex>("NextArrivalIndex")
                                .Add<&S::EnteredCustomers>("EnteredCustomers")
                                .Add<&S::ActiveLimitLosses>("ActiveLimitLosses")
                                .Add<&S::NoDemandCandidateLosses>("NoDemandCandidateLosses")
                                .Add<&S::DepartedCustomers>("DepartedCustomers")
                                .Add<&S::ActivePlanIndices>("ActivePlanIndices");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
