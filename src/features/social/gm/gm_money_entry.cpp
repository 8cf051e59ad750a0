#include "features/social/gm/gm_money_entry.hpp"

#include <algorithm>
#include <limits>

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

constexpr std::string_view NotPositive = "请输入有效的正数金额。";
constexpr std::string_view TooLarge = "发放金额过大。";

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

GmMoneyEntry Fail(std::string_view message) { return GmMoneyEntry{0, std::string(message)}; }

}  // namespace

GmMoneyEntry ParseGmMoneyEntry(Economy::Shared::EconomyCurrencyId currency, std::string_view text) {
    const bool primary = currency == Economy::Shared::EconomyCurrencyId::Primary;
    const std::size_t unitDigits = primary ? 2 : 0;

    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) {
        return Fail(NotPositive);
    }
    for (const std::string_view part : {whole, fraction}) {
        for (const char c : part) {
            if (!IsDigit(c)) {
                return Fail(NotPositive);  // a sign, a space, a second point, an exponent...
            }
        }
    }

    // Significant fraction digits: trailing zeros change nothing.
    std::string_view significant = fraction;
    while (!significant.empty() && significant.back() == '0') {
        significant.remove_suffix(1);
    }
    bool anyDigitAboveZero = significant.find_first_not_of('0') != std::string_view::npos;

    // The whole part times the factor, with overflow checked digit by digit.
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t factor = primary ? 100 : 1;
    std::int64_t value = 0;  // whole part
    for (const char c : whole) {
        const int digit = c - '0';
        anyDigitAboveZero = anyDigitAboveZero || digit != 0;
        if (value > (Max - digit) / 10) {
            return Fail(anyDigitAboveZero ? TooLarge : NotPositive);
        }
        value = value * 10 + digit;
    }
    if (!anyDigitAboveZero) {
        return Fail(NotPositive);
    }
    // The exact value exceeds Max / factor when its whole part is above the quotient, or equal to it with a
    // fraction above the remainder's (Max % factor written with the currency's fraction digits).
    const std::int64_t limit = Max / factor;
    if (value > limit) {
        return Fail(TooLarge);
    }
    if (value == limit) {
        std::string allowed = primary ? std::to_string(Max % factor) : std::string();
        allowed.insert(0, unitDigits - allowed.size(), '0');
        std::string given(significant);
        const std::size_t width = std::max(allowed.size(), given.size());
        allowed.resize(width, '0');
        given.resize(width, '0');
        if (given > allowed) {
            return Fail(TooLarge);
        }
    }
    if (significant.size() > unitDigits) {
        return Fail(primary ? "主货币最多输入两位小数。" : "次货币请输入整数。");
    }
    std::int64_t cents = 0;
    for (std::size_t i = 0; i < unitDigits; ++i) {
        cents = cents * 10 + (i < significant.size() ? significant[i] - '0' : 0);
    }
    return GmMoneyEntry{value * factor + cents, {}};
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm
