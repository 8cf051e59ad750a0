#pragma once

// How the day summary writes numbers: amounts are cents divided by 100 with
// group separators and two decimals ("N2": 123456 cents read "1,234.56",
// minus that "-1,234.56"); whole counts with group separators ("N0").

#include <cstdint>
#include <string>

#include "core/foundation/checked_math.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

std::string FormatAmount(std::int64_t cents);
std::string FormatCount(std::int64_t count);

// Overflow-checked sums and differences; raise Foundation::OverflowError.
using Foundation::CheckedAdd;
using Foundation::CheckedSubtract;

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
