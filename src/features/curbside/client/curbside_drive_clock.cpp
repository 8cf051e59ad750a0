/*
 * Sample keeps the shown time between frames and compares it with the countdown in the state it is
 * given. A changed serial or phase takes the countdown as it is; otherwise the shown time moves on
 * by the frame's length, slightly corrected.
 */
#include "features/curbside/client/curbside_drive_clock.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Curbside::Client {

float CurbsideDriveClock::Sample(const Shared::CurbsideState& state, float delta) {
    const float duration = static_cast<float>(state.DurationMilliseconds) * 0.001f;
    const float authoritative = duration - static_cast<float>(state.RemainingMilliseconds) * 0.001f;
    if (state.Serial == _serial && state.Phase == _phase) {
        if (state.MotionPaused) {
            _age = 0.0f;
            _elapsed = std::max(_elapsed, authoritative);
        } else {
            // Counts the time since the countdown last changed, so a stalled countdown stops the
            // car.
            const float extra =
                state.RemainingMilliseconds == _remaining ? std::min(MaximumPrediction, _age + delta) : 0.0f;
            const float prediction = std::min(duration, authoritative + extra);
            const float free = _elapsed + delta;
            const float candidate = free + std::clamp(prediction - free, -0.1f * delta, 0.1f * delta);
            _elapsed = std::max(_elapsed, std::min(prediction, candidate));
            _age = extra;
        }
    } else {
        _serial = state.Serial;
        _phase = state.Phase;
        _elapsed = authoritative;
        _age = 0.0f;
    }
    _remaining = state.RemainingMilliseconds;
    return duration > 0.0f ? std::clamp(_elapsed / duration, 0.0f, 1.0f) : 1.0f;
}

void CurbsideDriveClock::Reset() {
    _age = 0.0f;
    // Forces the restart branch on the next Sample, which overwrites the elapsed time; this relies
    // on no order having serial -1.
    _serial = -1;
    _remaining = -1;
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
