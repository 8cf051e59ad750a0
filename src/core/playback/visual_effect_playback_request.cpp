/*
 * Validates a visual-effect request: the shared playback rules judge its id and position, and the
 * squared length judges its rotation.
 */
#include "core/playback/visual_effect_playback_request.hpp"

#include <cmath>

#include "core/playback/playback_ids.hpp"

namespace Quorvane::Pellowick::VisualEffects {

bool VisualEffectPlaybackRequest::ValidId(std::string_view id) noexcept { return Playback::IsValidPlaybackId(id); }

bool VisualEffectPlaybackRequest::IsValid() const noexcept {
    if (!ValidId(EffectId) || !Playback::IsValidPlaybackPosition(X, Y, Z)) {
        return false;
    }
    // In single precision, as the player normalises it.
    const float squaredLength =
        RotationX * RotationX + RotationY * RotationY + RotationZ * RotationZ + RotationW * RotationW;
    // No component needs its own check, because a NaN, infinite or overflowing one makes the sum
    // non-finite.
    return std::isfinite(squaredLength) && squaredLength >= 0.000001f;
}

}  // namespace Quorvane::Pellowick::VisualEffects
