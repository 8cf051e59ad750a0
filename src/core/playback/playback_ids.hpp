#pragma once

// The id rule shared by sound and visual-effect ids: 1 to 64 characters, each a
// lower-case letter a-z, a digit, '-', '.' or '_'.

#include <cstddef>
#include <string_view>

namespace Quorvane::Pellowick::Playback {

inline constexpr std::size_t MaximumPlaybackIdLength = 64;

bool IsValidPlaybackId(std::string_view id) noexcept;

// Each coordinate finite with an absolute value of at most 100,000.
bool IsValidPlaybackPosition(float x, float y, float z) noexcept;

}  // namespace Quorvane::Pellowick::Playback
