#pragma once

// The live sales counters of the current customer day, as the customer
// replica keeps them; the day summary shows them when no settlement of the
// day has arrived.

#include <cstdint>

namespace Quorvane::Pellowick::Features::StoreDay::Client {

struct CustomerSalesSummaryDto {
    std::int64_t Transactions = 0;
    std::int64_t Units = 0;
    std::int64_t GrossRevenueCents = 0;
    std::int64_t SoldCostCents = 0;
    std::int64_t ChangeLossCents = 0;
    std::int64_t ForcedExitCustomers = 0;
    std::int64_t LostUnits = 0;
    std::int64_t LostCostCents = 0;

    // Gross revenue - sold cost - change loss; raises OverflowError.
    std::int64_t GrossProfitCents() const;

    // Raises InvalidOperationError "Customer sales summary is invalid." for a missing or
    // inconsistent summary.
    static void Validate(const CustomerSalesSummaryDto* value);

    friend bool operator==(const CustomerSalesSummaryDto&, const CustomerSalesSummaryDto&) = default;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
