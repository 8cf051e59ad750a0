/*
 * Checks pose values before they are used elsewhere: one pass over all floats of a sample, with a
 * tighter range for the carry angles, and a blank-id check when a remote pose is built.
 */
#include "features/player/shared/player_pose_frame.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <cmath>
#include <utility>

namespace Quorvane::Pellowick::Features::Player::Shared {
namespace {

bool IsCarryAngle(float value) noexcept {
    return PlayerPoseFrame::IsFiniteValue(value) && std::fabs(value) <= PlayerPoseFrame::MaximumCarryAngle;
}

}  // namespace

bool PlayerPoseFrame::IsFiniteValue(float value) noexcept { return std::isfinite(value); }

bool PlayerPoseFrame::IsFinite() const noexcept {
    if (!IsFiniteValue(PositionX) || !IsFiniteValue(PositionY) || !IsFiniteValue(PositionZ) || !IsFiniteValue(Yaw) ||
        !IsFiniteValue(Pitch)) {
        return false;
    }
    if (!IsCarryAngle(CarryPitch) || !IsCarryAngle(CarryYaw) || !IsCarryAngle(CarryRoll)) {
        return false;
    }
    // The marker -1 is compared first because it would fail the range test that follows; -0.5
    // fails both and is refused.
    return SampleTimeSeconds == NoSampleTime ||
           (std::isfinite(SampleTimeSeconds) && SampleTimeSeconds >= 0.0 &&
            SampleTimeSeconds <= MaximumSampleTimeSeconds);
}

RemotePlayerPoseFrame::RemotePlayerPoseFrame(std::string playerId, PlayerPoseFrame pose, std::string displayName)
    : _playerId(std::move(playerId)), _pose(pose), _displayName(std::move(displayName)) {
    // Tests the member, since the parameter has already been moved from.
    if (Foundation::Text::IsNullOrWhiteSpace(_playerId)) {
        throw Foundation::ArgumentError("A remote pose requires a player ID.", "playerId");
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Shared
