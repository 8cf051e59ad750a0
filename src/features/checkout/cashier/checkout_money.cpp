/*
 * Converts between whole cents and text or yuan using integer digits, so no locale or float
 * formatting enters the output. The formatters split an unsigned magnitude into yuan and cents and
 * put the sign in front. The two readers return nothing for input they cannot represent, so
 * callers must test the result before using it.
 */
#include "features/checkout/cashier/checkout_money.hpp"

#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutMoney {

namespace {

std::string Whole(std::uint64_t value) { return std::to_string(value); }

// Negating the lowest 64-bit value would overflow, so one is added before the negation and again
// afterwards as unsigned.
std::uint64_t Magnitude(std::int64_t cents) {
    return cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1u : static_cast<std::uint64_t>(cents);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string Decimal(std::int64_t cents) {
    const std::uint64_t magnitude = Magnitude(cents);
    const std::uint64_t fraction = magnitude % 100u;
    std::string text = cents < 0 ? "-" : "";
    text += Whole(magnitude / 100u);
    text += '.';
    text += static_cast<char>('0' + fraction / 10u);
    text += static_cast<char>('0' + fraction % 10u);
    return text;
}

// The sign follows the symbol: -150 gives "¥-1.50".
std::string Yuan(std::int64_t cents) { return "¥" + Decimal(cents); }

std::string Short(std::int64_t cents) {
    const std::uint64_t magnitude = Magnitude(cents);
    const std::uint64_t fraction = magnitude % 100u;
    std::string text = cents < 0 ? "-" : "";
    text += Whole(magnitude / 100u);
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10u);
        // The tens digit stays even when it is zero, so 1205 gives "12.05", while 150 stops after
        // "1.5".
        if (fraction % 10u != 0) {
            text += static_cast<char>('0' + fraction % 10u);
        }
    }
    return text;
}

std::optional<std::int64_t> CentsFromYuan(double yuan) {
    if (!std::isfinite(yuan)) {
        return std::nullopt;
    }
    // The float's shortest decimal form decides the rounding, as a decimal conversion of it would.
    const double scaled = std::round(yuan * 100.0 * 1e6) / 1e6;
    const double rounded = std::round(scaled);  // halves away from zero
    // The bound lies just inside the 64-bit range, so the cast below is defined; a product that
    // grew to infinity is caught here as well.
    if (rounded >= 9.2e18 || rounded <= -9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

// Gathers yuan, two decimals and a rounding digit separately, then joins them. "-1,234.565" gives
// 1234, 56 and 5, so 123457, and the sign goes on last, which makes halves round away from zero.
std::optional<std::int64_t> ParseCents(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 100u;
    std::uint64_t whole = 0;
    bool digits = false;
    bool point = false;
    int decimals = 0;
    std::uint64_t fraction = 0;  // the first two decimals
    int third = 0;               // the third decimal decides the rounding
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (!point) {
                // Tests whole * 10 + digit against the limit without computing it, so the later
                // multiplication by 100 cannot overflow.
                if (whole > (limit - digit) / 10u) {
                    return std::nullopt;
                }
                whole = whole * 10u + digit;
            } else if (decimals < 2) {
                fraction = fraction * 10u + digit;
                ++decimals;
            } else if (decimals++ == 2) {
                third = static_cast<int>(digit);
            }
        } else if (c == ',' && !point && digits) {
            continue;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses empty text, a lone sign and a lone point, while "5." and ".5" pass.
    if (!digits) {
        return std::nullopt;
    }
    // A single decimal counts tenths, so "1.5" turns 5 into 50.
    while (decimals < 2) {
        fraction *= 10u;
        ++decimals;
    }
    std::uint64_t cents = whole * 100u + fraction + (third >= 5 ? 1u : 0u);
    if (cents > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(cents);
    return negative ? -value : value;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutMoney
