#pragma once

// Save section 104, schema 4 (host only): the customer entities with their
// host-only behaviour and the checkout stations. Every member is written under
// its own name, in the order below, none values as null; no member is
// required, absent members keep the defaults below.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/checkout/server/checkout_stations_save_dto.hpp"
#include "features/customers/server/customer_world_point.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/shared/customer_summary_records.hpp"
#include "content/data_tables/rows/table_enums.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

// One customer with its host-only behaviour.
struct CustomerBehaviorSaveDto {
    Shared::CustomerEntityStateDto State;    // uninterrupted, HitSequence 0
    CustomerWorldPoint Position;             // last known position
    CustomerShelfTarget Target;              // current shelf target
    std::int32_t RemainingMilliseconds = 0;  // left in the current step, at least 0
    std::vector<std::string> Shopping;       // shopping list of product ids, at most 32
    std::int32_t ShoppingIndex = 0;          // next list position, 0 to the list's length
    Shared::CustomerArchetype Archetype = Shared::CustomerArchetype::Frugal;
    std::int32_t BudgetCents = 0;          // the whole budget, the durable part included
    std::int32_t DurableBudgetCents = 0;   // kept for the durable product
    std::string DurableProductId;          // "" when none
    std::int32_t WaitingMilliseconds = 0;  // waited for checkout service, at least 0
    std::int32_t GraceMilliseconds = 0;    // grace consumed without a station
    bool WaitingForRepair = false;
    std::int32_t RepairWaitingMilliseconds = 0;
    std::int32_t WaitingWalkMilliseconds = 0;  // pause before the next waiting walk
    bool HadShoppingProblem = false;
    bool OnlyBudgetShoppingFailures = false;  // only with HadShoppingProblem
    // How many list entries came from the plan; later entries are extra units. None: the whole list.
    std::optional<std::int32_t> OriginalShoppingLength;
    std::vector<std::string> ExtraEvaluated;  // products considered for an extra unit, ordinal order, at most 32

    // The entries of the shopping list that came from the customer's plan.
    std::int32_t PlannedShoppingLength() const noexcept {
        return OriginalShoppingLength.value_or(static_cast<std::int32_t>(Shopping.size()));
    }

    friend bool operator==(const CustomerBehaviorSaveDto&, const CustomerBehaviorSaveDto&) = default;
};

struct CustomerEntitiesSaveDto {
    static constexpr std::uint16_t SectionTypeId = 104;
    static constexpr std::uint16_t SchemaVersion = 4;

    std::uint32_t Revision = 0;  // entity revision at capture
    Shared::CustomerSalesSummaryDto Sales;
    // Null in a save reads as none, which stands for an empty summary (see EffectiveQuality).
    std::optional<Shared::CustomerQualitySummaryDto> Quality = Shared::CustomerQualitySummaryDto{};
    CheckoutStationsSaveDto Stations;
    std::vector<CustomerBehaviorSaveDto> Customers;  // one per active customer, ordinal order of entity ids

    Shared::CustomerQualitySummaryDto EffectiveQuality() const {
        return Quality.value_or(Shared::CustomerQualitySummaryDto{});
    }

    friend bool operator==(const CustomerEntitiesSaveDto&, const CustomerEntitiesSaveDto&) = default;
};

const Mapping::RecordMap<CustomerBehaviorSaveDto>& WireMapping(Mapping::Tag<CustomerBehaviorSaveDto>);
const Mapping::RecordMap<CustomerEntitiesSaveDto>& WireMapping(Mapping::Tag<CustomerEntitiesSaveDto>);

}  // namespace Quorvane::Pellowick::Features::Customers::Server
