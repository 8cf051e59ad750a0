/*
 * Words the read errors and settles numbers that do not fit float or double. The header's
 * templates call in here only after a value was refused or could not be converted, so nothing here
 * decides whether a read fails. The text ends up in the ReadContext message, while
 * OutOfRangeNumber supplies the value that the field receives.
 */
#include "core/protocol/mapping/record_map.hpp"

#include <algorithm>
#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol::Mapping::Detail {

// The bounds differ in type because no single 64-bit integer holds both the lowest int64 and the
// highest uint64.
std::string IntegerRangeText(std::int64_t min, std::uint64_t max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

std::string KindText(const Json::Value& json) {
    switch (json.Kind()) {
        case Json::ValueKind::Null:
            return "null";
        case Json::ValueKind::Bool:
            return "a boolean";
        case Json::ValueKind::Number:
            // Quoting at most 24 characters keeps a huge token from swelling the message.
            return json.IsIntegerToken() ? "the integer " + json.NumberText().substr(0, 24)
                                         : "the number " + json.NumberText().substr(0, 24);
        case Json::ValueKind::String:
            return "a string";
        case Json::ValueKind::Array:
            return "an array";
        case Json::ValueKind::Object:
            return "an object";
    }
    return "a value";
}

double OutOfRangeNumber(const std::string& token) {
    // token: -?digits(.digits)?([eE][+-]?digits)?  Find the decimal magnitude of
    // the first significant digit; a value out of range overflows exactly when
    // that magnitude is positive (it is then at least 38).
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (negative) {
        ++i;
    }
    std::int64_t magnitude = 0;
    bool found = false;
    std::int64_t integerDigits = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        if (!found && token[i] != '0') {
            found = true;
            magnitude = -integerDigits;  // corrected below by the integer digit count
        }
        ++integerDigits;
    }
    if (found) {
        magnitude += integerDigits - 1;
    }
    if (i < token.size() && token[i] == '.') {
        ++i;
        for (std::int64_t position = 1; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i, ++position) {
            if (!found && token[i] != '0') {
                found = true;
                // For 0.05 the first nonzero digit is at position 2, so the magnitude is -2.
                magnitude = -position;
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            negativeExponent = token[i] == '-';
            ++i;
        }
        for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
            // The cap at each step keeps a very long exponent from overflowing the integer.
            exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    // 1e39 gives 0 + 39, so infinity; 1e-50 gives -50, so zero. A token of zeros stays zero
    // whatever its exponent.
    const bool overflow = found && magnitude + exponent > 0;
    const double result = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping::Detail
