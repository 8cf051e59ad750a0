#pragma once

// Cents as the tablet's pages write money and counts: "0.00" (two decimals), "0.##" (at most two decimals, no
// trailing zeros), "N2" (thousands separators, two decimals) and "N0" (thousands separators, whole numbers).

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Features::Orders::Client::UI::MoneyText {

// 1250 → "12.50", -5 → "-0.05".
std::string Fixed(std::int64_t cents);
// 1250 → "12.5", 1200 → "12", 805 → "8.05".
std::string Compact(std::int64_t cents);
// 123456 → "1,234.56".
std::string Grouped(std::int64_t cents);
// 1234567 → "1,234,567".
std::string Count(std::int64_t value);

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::MoneyText
