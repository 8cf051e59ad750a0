#pragma once

// The common interface sounds by cue.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Quorvane::Pellowick::Audio {

enum class AudioCue : std::int32_t {
    None = -1,
    Click = 0,
    Back = 1,
    Error = 2,
    Scan = 3,
    PaymentSuccess = 4,
    Keypad = 5,
    CardConfirm = 6,
    BuildRotate = 7,
    BuildPlace = 8,
    OrderSuccess = 9,
    DeliveryNotice = 10,
};

struct AudioCueIds {
    // The cue's sound id; none for None and any value not listed.
    static std::optional<std::string_view> Get(AudioCue cue) noexcept;
};

}  // namespace Quorvane::Pellowick::Audio
