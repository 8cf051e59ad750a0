#pragma once

// The amount of a GM currency grant as typed by the game master. The text is read as exact decimal digits
// (never through floating point): digits and at most one ".", nothing else (no sign, white space, group
// separators or exponent). Primary is entered in main units and becomes cents; Secondary is a whole number.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "features/economy/shared/economy_types.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {

// The amount in the currency's smallest unit, or the message shown to the game master.
struct GmMoneyEntry {
    std::int64_t Amount = 0;
    std::string Error;  // empty when Amount holds the amount

    bool Ok() const noexcept { return Error.empty(); }
};

// Messages, in order of the checks: "请输入有效的正数金额。" (not a number, or not above 0), "发放金额过大。"
// (the value exceeds (2^63 - 1) / factor), "主货币最多输入两位小数。" or "次货币请输入整数。" (a fraction
// that does not fit the currency's unit). Trailing zeros after the point are exact ("1.50" is 150 cents).
GmMoneyEntry ParseGmMoneyEntry(Economy::Shared::EconomyCurrencyId currency, std::string_view text);

}  // namespace Quorvane::Pellowick::Features::Social::Gm
