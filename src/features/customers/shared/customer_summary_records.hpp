#pragma once

// The day's sales and service-quality totals that customer commits, snapshots
// and saves carry. Sales: "transactions", "units", "gross", "cost",
// "changeLoss", "forcedExits", "lostUnits", "lostCost". Quality: "evaluated",
// "total", "satisfied", "neutral", "dissatisfied". No key is required; a new
// summary is all zeros.

#include <cstdint>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace Mapping = Networking::Protocol::Mapping;

struct CustomerSalesSummaryDto {
    std::int64_t Transactions = 0;         // completed paid checkouts
    std::int64_t Units = 0;                // items sold
    std::int64_t GrossRevenueCents = 0;    // sum of basket totals
    std::int64_t SoldCostCents = 0;        // unit costs of the sold items
    std::int64_t ChangeLossCents = 0;      // lost to over-change at cash payment
    std::int64_t ForcedExitCustomers = 0;  // sent out unpaid, and thieves
    std::int64_t LostUnits = 0;            // items that left the store unpaid
    std::int64_t LostCostCents = 0;        // unit cost of those items

    std::int64_t NetRevenueCents() const noexcept { return GrossRevenueCents - ChangeLossCents; }
    std::int64_t GrossProfitCents() const noexcept { return GrossRevenueCents - SoldCostCents - ChangeLossCents; }

    friend bool operator==(const CustomerSalesSummaryDto&, const CustomerSalesSummaryDto&) = default;
};

struct CustomerQualitySummaryDto {
    std::int32_t EvaluatedCustomers = 0;
    std::int64_t TotalSatisfaction = 0;  // sum of final satisfactions
    std::int32_t SatisfiedCustomers = 0;
    std::int32_t NeutralCustomers = 0;
    std::int32_t DissatisfiedCustomers = 0;

    friend bool operator==(const CustomerQualitySummaryDto&, const CustomerQualitySummaryDto&) = default;
};

const Mapping::RecordMap<CustomerSalesSummaryDto>& WireMapping(Mapping::Tag<CustomerSalesSummaryDto>);
const Mapping::RecordMap<CustomerQualitySummaryDto>& WireMapping(Mapping::Tag<CustomerQualitySummaryDto>);

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
