/*
 * Checks that a set of sales counters could come from real transactions and derives gross profit
 * from them. Validation compares totals with per-transaction and per-unit limits in 128-bit
 * arithmetic, so large counters cannot wrap and slip through. A summary that passes can have its
 * gross profit computed without overflow.
 */
#include "features/store_day/client/summary/customer_sales_summary.hpp"

#include <limits>

#include "core/foundation/errors.hpp"
#include "features/store_day/client/summary/amount_text.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t MaximumUnitsPerTransaction = 32;
constexpr std::int64_t MaximumLostUnitsPerForcedExit = 32;
constexpr std::int64_t MaximumChangeLossPerTransaction = 50;
constexpr std::int64_t MaximumRevenuePerTransaction = 31999968;
constexpr std::int64_t MaximumCostPerLostUnit = 2147483647;

bool IsConsistent(const CustomerSalesSummaryDto& s) {
    if (s.Transactions < 0 || s.Units < 0 || s.GrossRevenueCents < 0 || s.SoldCostCents < 0 || s.ChangeLossCents < 0 ||
        s.ForcedExitCustomers < 0 || s.LostUnits < 0 || s.LostCostCents < 0) {
        return false;
    }
    const Wide transactions = s.Transactions;
    // The upper limits below already force units, revenue and change loss to 0 without
    // transactions; sold cost has no such limit, so this test is what rejects it.
    if (s.Transactions == 0 &&
        (s.Units != 0 || s.GrossRevenueCents != 0 || s.SoldCostCents != 0 || s.ChangeLossCents != 0)) {
        return false;
    }
    // Only the lower end needs checking, because non-negative parts keep the profit at or below
    // the revenue, which fits in 64 bits.
    const Wide profit = Wide{s.GrossRevenueCents} - s.SoldCostCents - s.ChangeLossCents;
    // Each transaction accounts for at least one unit and one cent: 3 transactions need 3 to 96
    // units. Lost units may cost nothing, but a lost cost needs a lost unit.
    return s.Units >= s.Transactions && s.GrossRevenueCents >= s.Transactions &&
           Wide{s.LostUnits} <= Wide{s.ForcedExitCustomers} * MaximumLostUnitsPerForcedExit &&
           (s.LostCostCents == 0 || s.LostUnits > 0) &&
           Wide{s.LostCostCents} <= Wide{s.LostUnits} * MaximumCostPerLostUnit &&
           Wide{s.ChangeLossCents} <= transactions * MaximumChangeLossPerTransaction &&
           Wide{s.Units} <= transactions * MaximumUnitsPerTransaction &&
           Wide{s.GrossRevenueCents} <= transactions * MaximumRevenuePerTransaction &&
           profit >= std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::int64_t CustomerSalesSummaryDto::GrossProfitCents() const {
    return CheckedSubtract(CheckedSubtract(GrossRevenueCents, SoldCostCents), ChangeLossCents);
}

void CustomerSalesSummaryDto::Validate(const CustomerSalesSummaryDto* value) {
    if (!value || !IsConsistent(*value)) {
        throw Foundation::InvalidOperationError("Customer sales summary is invalid.");
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
