#pragma once

// What the bot driver's sources share: its "[Session]" lines, money as text and the retry timings.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Quorvane::Pellowick::Session::StoreBots::DriverLines {

inline constexpr std::uint16_t ScanCommand = 234;
inline constexpr std::uint16_t OpenCommand = 230;
inline constexpr std::uint16_t VoteCommand = 238;
inline constexpr double LeaseRenewSeconds = 5.0;
inline constexpr double RetrySeconds = 2.0;
// The opener opens no sooner than this after the boss's last call ended (the next one may follow a step later).
inline constexpr double PhoneSettleSeconds = 2.0;
inline constexpr std::int32_t LowLaneUnits = 1;

inline void Say(const std::string& line) {
    std::printf("[Session] %s\n", line.c_str());
    std::fflush(stdout);
}

inline std::string Money(std::int64_t cents) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
    return text;
}

}  // namespace Quorvane::Pellowick::Session::StoreBots::DriverLines
