/*
 * Decides on which frames a pose is sent by summing frame times against an interval of 1 / rate,
 * and folds angles into a half-open turn.
 */
#include "features/player/avatar/pose_send_schedule.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

void PoseSendSchedule::ConfigureRate(float rate) {
    if (!std::isfinite(rate) || rate < MinimumRate || rate > MaximumRate) {
        throw Foundation::ArgumentOutOfRangeError("rate", rate, "Pose send rate must be between 1 and 30.");
    }
    _rate = rate;
}

void PoseSendSchedule::Reset(std::uint32_t lastSequence) noexcept {
    _accumulator = 0.0f;
    _sampleTimeSeconds = 0.0;
    _sequence = lastSequence;
}

bool PoseSendSchedule::Advance(float dt) noexcept {
    _accumulator += dt;
    const float interval = 1.0f / std::max(1.0f, _rate);
    if (_accumulator < interval) {
        return false;
    }
    // Drops whole missed intervals but keeps the fraction, so a long frame yields one pose, not a
    // burst.
    _accumulator = std::fmod(_accumulator, interval);
    return true;
}

float PoseSendSchedule::NormalizeCarryAngle(float degrees) noexcept {
    // -190 gives floor -1 and so 170; 190 stays 190 here and becomes -170 below.
    float r = degrees - 360.0f * std::floor(degrees / 360.0f);
    r = std::clamp(r, 0.0f, 360.0f);
    return r > 180.0f ? r - 360.0f : r;
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
