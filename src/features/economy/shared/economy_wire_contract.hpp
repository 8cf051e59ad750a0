#pragma once

// Type ids, schema versions and limits of the economy's commands, events,
// snapshot section and save section, and the pure checks every economy
// payload must pass.

#include <cstdint>
#include <string_view>

#include "features/economy/shared/economy_types.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {

class EconomyWireContract {
public:
    // Commands 220 to 222 (and 224), events 311 to 313, snapshot section 411.
    static constexpr std::uint16_t SchemaVersion = 11;
    // Written for save section 100.
    static constexpr std::uint16_t StoreSaveSchemaVersion = 4;

    static constexpr std::uint16_t SetProductPriceCommandTypeId = 220;
    static constexpr std::uint16_t BorrowLoanCommandTypeId = 221;
    static constexpr std::uint16_t RepayLoanCommandTypeId = 222;
    static constexpr std::uint16_t GrantCurrencyCommandTypeId = 223;
    static constexpr std::uint16_t CommitEventTypeId = 311;              // balance commit
    static constexpr std::uint16_t ProductPriceCommitEventTypeId = 312;  // price commit
    static constexpr std::uint16_t LoanCommitEventTypeId = 313;          // loan commit (never published)
    static constexpr std::uint16_t SnapshotSectionTypeId = 411;
    static constexpr std::uint16_t StoreSaveSectionTypeId = 100;

    static constexpr std::int32_t MaximumTransactionIdUtf8Bytes = 128;
    static constexpr std::int32_t MaximumProductIdUtf8Bytes = 128;
    static constexpr std::int32_t MinimumUnitPriceCents = 10;
    static constexpr std::int32_t MaximumUnitPriceCents = 999999;

    // 1 or 2.
    static bool IsValidCurrency(EconomyCurrencyId currency) noexcept;
    // 1 to 23.
    static bool IsValidReason(EconomyTransactionReason reason) noexcept;
    // A valid currency, and Primary (any amount) or an amount of 0 or more.
    static bool IsValidBalance(EconomyCurrencyId currency, std::int64_t amount) noexcept;
    // Rent, Electricity or OperatingCosts: the mandatory costs that may overdraw the cash.
    static bool IsOperatingExpense(EconomyTransactionReason reason) noexcept;
    // Well-formed UTF-8, not empty or only white space, at most 128 bytes.
    static bool IsValidTransactionId(std::string_view text) noexcept;
    // A valid transaction id without control characters, white space, '"' or '\'. Also checks loan offer ids.
    static bool IsValidProductId(std::string_view text) noexcept;
    // 10 to 999,999 cents.
    static bool IsValidUnitPrice(std::int32_t cents) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
