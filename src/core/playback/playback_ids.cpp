/*
 * Holds the id and position checks that sound and visual-effect requests both call, so a changed
 * limit affects both.
 */
#include "core/playback/playback_ids.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Playback {

namespace {

constexpr float MaximumCoordinate = 100'000.0f;

// The finite check spells out that NaN is refused. The limit itself passes: 100,000 is valid,
// 100,001 is not.
bool IsValidCoordinate(float value) noexcept { return std::isfinite(value) && std::fabs(value) <= MaximumCoordinate; }

}  // namespace

bool IsValidPlaybackId(std::string_view id) noexcept {
    if (id.empty() || id.size() > MaximumPlaybackIdLength) {
        return false;
    }
    for (const char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool IsValidPlaybackPosition(float x, float y, float z) noexcept {
    return IsValidCoordinate(x) && IsValidCoordinate(y) && IsValidCoordinate(z);
}

}  // namespace Quorvane::Pellowick::Playback
