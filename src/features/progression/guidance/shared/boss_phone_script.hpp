#pragma once

// The boss's script: the lines of every topic, a call's lines with their placeholders filled, and how long one
// line stays on screen. Host and devices fill the lines with the same values, because line counts and durations
// drive the call's timing on the host and the typing effect on the devices.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/progression/guidance/shared/boss_phone_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {

struct BossPhoneScript {
    static constexpr std::int32_t CharacterMilliseconds = 65;

    // ArgumentError "Unknown phone topic" for an id without lines.
    static const std::vector<std::string_view>& Topic(std::string_view id);
    // "{时长}" becomes the duration in minutes ("0.#", then "分钟"), "{倍率}" the multiplier, "{券数}" the cost.
    static std::vector<std::string> Lines(const PhoneCall& call, std::int32_t durationMilliseconds,
                                          std::int32_t multiplier, std::int32_t cost);
    // max(3,000, 65 per UTF-16 code unit + 1,800) milliseconds.
    static std::int32_t LineDuration(std::string_view text);
    // Minutes with at most one decimal digit: 90,000 -> "1.5", 100,000 -> "1.7", 120,000 -> "2".
    static std::string Minutes(std::int32_t milliseconds);
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
