/*
 * Converts between cents and text with integer arithmetic only, so no cent is lost to floating
 * point. FormatMoney puts the currency sign before the text of FormatPriceInput.
 * TryParsePriceInput goes the other way: it checks the characters, limits the range, and rounds
 * last.
 */
#include "features/pricing/pricing_text.hpp"

#include <cstdio>

#include "features/economy/shared/economy_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

using Economy::Shared::EconomyWireContract;

// Exact integer formatting: single precision would drop cents above 167,772.16.
std::string PricingText::FormatMoney(std::int32_t cents) { return "¥" + FormatPriceInput(cents); }

std::string PricingText::FormatPriceInput(std::int32_t cents) {
    // Widened because the smallest 32-bit value has no positive counterpart in 32 bits. The sign
    // is written separately: -50 / 100 is 0 and would lose it, whereas this gives "-0.50".
    const std::int64_t value = cents;
    const std::int64_t magnitude = value < 0 ? -value : value;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return buffer;
}

std::optional<std::int32_t> PricingText::TryParsePriceInput(std::string_view text) {
    std::string_view whole = text;
    std::string_view fraction;
    if (const auto point = text.find('.'); point != std::string_view::npos) {
        whole = text.substr(0, point);
        fraction = text.substr(point + 1);
    }
    const auto digitsOnly = [](std::string_view part) {
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    // A second point stays in the fraction and fails here, as in "1.2.3". A lone "." fails for
    // having no digit.
    if (!digitsOnly(whole) || !digitsOnly(fraction) || whole.size() + fraction.size() == 0) {
        return std::nullopt;
    }
    // Leading zeros go first so that the length test counts real digits: "0000012.50" leaves "12".
    while (!whole.empty() && whole.front() == '0') {
        whole.remove_prefix(1);
    }
    // 10,000 or more is above the largest price.
    if (whole.size() > 4) {
        return EconomyWireContract::MaximumUnitPriceCents;
    }
    std::int32_t units = 0;
    for (const char c : whole) {
        units = units * 10 + (c - '0');
    }
    const auto digitAt = [&](std::size_t index) { return index < fraction.size() ? fraction[index] - '0' : 0; };
    const std::int32_t exactCents = units * 100 + digitAt(0) * 10 + digitAt(1);
    if (exactCents < EconomyWireContract::MinimumUnitPriceCents) {
        return EconomyWireContract::MinimumUnitPriceCents;  // below 0.10, whatever follows
    }
    if (exactCents >= EconomyWireContract::MaximumUnitPriceCents) {
        return EconomyWireContract::MaximumUnitPriceCents;  // 9,999.99 and anything above it
    }
    // Only the third decimal decides: "12.345" gives 1234 plus 1, "12.3449" stays 1234.
    return exactCents + (digitAt(2) >= 5 ? 1 : 0);
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
