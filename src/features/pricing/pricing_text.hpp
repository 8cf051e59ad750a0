#pragma once

// The money texts of the pricing flow and the reading of a typed price.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Pricing::Client {

class PricingText {
public:
    PricingText() = delete;

    // "¥" and cents / 100 in single precision with two decimals: 1234 reads "¥12.34", -50 reads "¥-0.50".
    static std::string FormatMoney(std::int32_t cents);
    // Cents / 100 with two decimals and no sign: the text of the price input ("12.35").
    static std::string FormatPriceInput(std::int32_t cents);
    // A typed price: digits with at most one decimal point and at least one digit, nothing else (no sign, comma or
    // space). The number is clamped to 0.10 to 9,999.99 and rounded to whole cents, halves away from zero.
    // None when the text is not such a number.
    static std::optional<std::int32_t> TryParsePriceInput(std::string_view text);
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
