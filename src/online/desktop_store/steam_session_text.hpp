#pragma once

// Small text helpers shared by the lobby session's sources.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Steam::Detail {

inline constexpr std::size_t MaxPropertiesBytes = 2048;

inline std::string Decimal(std::uint64_t value) { return std::to_string(value); }

// A plain decimal unsigned 64-bit number (no sign, no spaces), or none.
inline std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

inline std::optional<std::uint64_t> ParseNonZero(std::string_view text) {
    auto value = ParseUnsigned(text);
    return value && *value != 0 ? value : std::nullopt;
}

// A signed 32-bit decimal, 0 when absent or not a number.
inline std::int32_t ParseStatus(std::string_view text) {
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end ? value : 0;
}

}  // namespace Quorvane::Pellowick::Networking::Steam::Detail
