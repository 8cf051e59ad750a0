/*
 * Turns signed 64-bit numbers into grouped decimal text using integer arithmetic only, taking the
 * sign separately so that grouping works on an unsigned magnitude.
 */
#include "features/store_day/client/summary/amount_text.hpp"


namespace Quorvane::Pellowick::Features::StoreDay::Client {

namespace {

// The magnitude with a "," between groups of three digits.
std::string GroupDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string grouped;
    const auto length = digits.size();
    for (std::size_t i = 0; i < length; ++i) {
        // Counting the digits still to come lets the first group be short: 1234567 gets commas at
        // i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (length - i) % 3 == 0) {
            grouped.push_back(',');
        }
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::uint64_t Magnitude(std::int64_t value) {
    // Unsigned subtraction stays defined for the minimum int64, whose signed negation would
    // overflow.
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

std::string FormatAmount(std::int64_t cents) {
    const auto magnitude = Magnitude(cents);
    const auto fraction = magnitude % 100;
    std::string text = cents < 0 ? "-" : "";
    text += GroupDigits(magnitude / 100);
    text.push_back('.');
    text.push_back(static_cast<char>('0' + fraction / 10));
    text.push_back(static_cast<char>('0' + fraction % 10));
    return text;
}

std::string FormatCount(std::int64_t count) { return (count < 0 ? "-" : "") + GroupDigits(Magnitude(count)); }

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
