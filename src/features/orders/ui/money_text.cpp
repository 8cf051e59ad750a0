/*
 * Writes amounts in cents and plain counts as text with integer arithmetic only, so nothing is
 * rounded: Format splits the unsigned magnitude into whole units and a two-digit rest for three of
 * the entry points, while Count groups its value undivided.
 */
#include "features/orders/ui/money_text.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI::MoneyText {
namespace {

// The magnitude without overflow for the smallest value.
std::uint64_t Magnitude(std::int64_t value) {
    // Negates in unsigned arithmetic, where wrapping is defined: for -5 the complement is 4, plus
    // 1 gives 5.
    return value < 0 ? ~static_cast<std::uint64_t>(value) + 1u : static_cast<std::uint64_t>(value);
}

std::string Group(std::uint64_t whole) {
    auto digits = std::to_string(whole);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one at i =
        // 1 and 4. The i > 0 test keeps "123456" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string Format(std::int64_t cents, bool grouped, bool trim) {
    const auto magnitude = Magnitude(cents);
    const auto whole = magnitude / 100u;
    const auto rest = static_cast<int>(magnitude % 100u);
    // The sign comes from cents because whole loses it: -50 has a whole part of 0.
    std::string text = cents < 0 ? "-" : "";
    text += grouped ? Group(whole) : std::to_string(whole);
    if (trim && rest == 0) {
        return text;
    }
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    if (!trim || rest % 10 != 0) {
        text += static_cast<char>('0' + rest % 10);
    }
    return text;
}

}  // namespace

std::string Fixed(std::int64_t cents) { return Format(cents, false, false); }
std::string Compact(std::int64_t cents) { return Format(cents, false, true); }
std::string Grouped(std::int64_t cents) { return Format(cents, true, false); }
std::string Count(std::int64_t value) { return (value < 0 ? "-" : "") + Group(Magnitude(value)); }

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::MoneyText
