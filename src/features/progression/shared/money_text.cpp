/*
 * Turns signed cent amounts into yuan text with integer arithmetic alone, taking the sign from the
 * input and the digits from an unsigned magnitude.
 */
#include "features/progression/shared/money_text.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {
namespace {

// The magnitude without overflow for INT64_MIN.
std::uint64_t Magnitude(std::int64_t cents) {
    // Unsigned negation wraps, so INT64_MIN gives 9223372036854775808, where negating the signed
    // value would overflow.
    return cents < 0 ? 0u - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
}

}  // namespace

std::string FormatYuan(std::int64_t cents) {
    const std::uint64_t magnitude = Magnitude(cents);
    std::string text = cents < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    const auto fraction = magnitude % 100;
    if (fraction != 0) {
        text += '.';
        // The tenths digit is written even when it is 0: 1505 gives ".05", while 1550 stops after
        // ".5".
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text;
}

std::string FormatYuanGrouped(std::int64_t cents) {
    const std::uint64_t magnitude = Magnitude(cents);
    const std::string whole = std::to_string(magnitude / 100);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma precedes a digit when a multiple of three digits remains: in "1234" only at i =
        // 1.
        if (i != 0 && (whole.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += whole[i];
    }
    const auto fraction = magnitude % 100;
    std::string text = cents < 0 ? "-" : "";
    text += grouped;
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
