#pragma once

// The money vocabulary: every amount is a signed 64-bit number of cents; a
// shelf price is a signed 32-bit number of cents. Values travel as their
// numbers; a value read from a peer may be undefined, which the checks of
// EconomyWireContract refuse.

#include <cstdint>

namespace Quorvane::Pellowick::Features::Economy::Shared {

enum class EconomyCurrencyId : std::uint16_t {
    Primary = 1,    // the store's cash; may go below zero only through mandatory costs and checkout losses
    Secondary = 2,  // kept, saved and mirrored; never negative
};

enum class EconomyTransactionKind : std::uint8_t {
    Credit = 1,  // delta > 0
    Debit = 2,   // delta < 0
};

enum class EconomyTransactionReason : std::uint16_t {
    SaleRevenue = 1,
    PurchaseCost = 2,
    Refund = 3,
    Wage = 4,
    Rent = 5,
    Electricity = 6,
    Loan = 7,
    Unlock = 8,
    AdministrativeAdjustment = 9,
    EquipmentPurchase = 10,
    EquipmentRefund = 11,
    OperatingCosts = 12,
    LoanDisbursement = 13,
    LoanRepayment = 14,
    BeggingIncome = 15,
    AdvertisingReward = 16,
    ClawDuplicateReward = 17,
    ProjectInvestment = 18,
    ChallengeInvestment = 19,
    LicenseInvestment = 20,
    ExpansionInvestment = 21,
    EmployeeInvestment = 22,
    GiftReward = 23,
};

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
