#pragma once

// Money as the counter shows it, from whole cents, the same on every device
// whatever its locale: "12.34" (exactly two decimals), "¥12.34", and the
// short form of tips ("5", "1.5", "12.34": at most two decimals, no trailing
// zeros). Also the panel's conversions of amounts typed or clicked in yuan.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutMoney {

// 1234 → "12.34", 5 → "0.05", -150 → "-1.50".
std::string Decimal(std::int64_t cents);
// "¥" + Decimal.
std::string Yuan(std::int64_t cents);
// 500 → "5", 150 → "1.5", 1234 → "12.34".
std::string Short(std::int64_t cents);

// Yuan (a float) to cents, rounded to two decimals with halves away from zero; none when not finite or out of
// the 64-bit range.
std::optional<std::int64_t> CentsFromYuan(double yuan);

// A decimal number as an invariant-culture parser reads it: white space around, an optional sign, digits with
// optional thousands separators (",") and an optional decimal point. Rounded to cents with halves away from
// zero; none when it is not such a number or does not fit.
std::optional<std::int64_t> ParseCents(std::string_view text);

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutMoney
