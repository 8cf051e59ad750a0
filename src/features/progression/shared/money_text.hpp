#pragma once

// Money amounts as the licence and business texts show them.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Features::Licenses::Shared {

// Yuan as "0.##": 1500 → "15", 1550 → "15.5", 1505 → "15.05", -250 → "-2.5".
std::string FormatYuan(std::int64_t cents);

// Yuan as "N2" (group separators, two decimals): 123456 → "1,234.56", -5 → "-0.05".
std::string FormatYuanGrouped(std::int64_t cents);

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
