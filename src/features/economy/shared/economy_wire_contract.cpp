/*
 * Judges currencies, reasons, amounts, ids and prices by their values alone, without keeping
 * state. Enum arguments may hold undefined numbers, so they are compared and not assumed valid.
 * The product id check builds on the transaction id check and narrows it.
 */
#include "features/economy/shared/economy_wire_contract.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {

namespace Text = Foundation::Text;

bool EconomyWireContract::IsValidCurrency(EconomyCurrencyId currency) noexcept {
    return currency == EconomyCurrencyId::Primary || currency == EconomyCurrencyId::Secondary;
}

bool EconomyWireContract::IsValidReason(EconomyTransactionReason reason) noexcept {
    const auto value = static_cast<std::uint16_t>(reason);
    // A plain range works because the reasons are numbered 1 to 23 without gaps; a new reason must
    // raise the bound.
    return value >= 1 && value <= 23;
}

bool EconomyWireContract::IsValidBalance(EconomyCurrencyId currency, std::int64_t amount) noexcept {
    return IsValidCurrency(currency) && (currency == EconomyCurrencyId::Primary || amount >= 0);
}

bool EconomyWireContract::IsOperatingExpense(EconomyTransactionReason reason) noexcept {
    return reason == EconomyTransactionReason::Rent || reason == EconomyTransactionReason::Electricity ||
           reason == EconomyTransactionReason::OperatingCosts;
}

bool EconomyWireContract::IsValidTransactionId(std::string_view text) noexcept {
    return Text::IsValidUtf8(text) && !Text::IsNullOrWhiteSpace(text) &&
           text.size() <= static_cast<std::size_t>(MaximumTransactionIdUtf8Bytes);
}

bool EconomyWireContract::IsValidProductId(std::string_view text) noexcept {
    // Settles encoding, blankness and length first, so the loop only looks for forbidden
    // characters.
    if (!IsValidTransactionId(text)) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < text.size()) {
        // DecodeNext must advance offset, as nothing else in the loop does.
        const auto c = Text::DecodeNext(text, offset);
        if (!c || Text::IsControl(*c) || Text::IsWhiteSpace(*c) || *c == U'"' || *c == U'\\') {
            return false;
        }
    }
    return true;
}

bool EconomyWireContract::IsValidUnitPrice(std::int32_t cents) noexcept {
    return cents >= MinimumUnitPriceCents && cents <= MaximumUnitPriceCents;
}

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
