/*
 * Detects a steady three-finger hold and ends recording mode with it. Tick gathers the pressed
 * touches and feeds them to Sample, which keeps the hold's start time, finger ids and origins
 * between frames; a completed hold goes through SetActive, so listeners hear of it like any other
 * change.
 */
#include "core/runtime/build_modes/recording_mode.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Runtime::BuildModes {

bool RecordingExitGesture::Sample(double now, bool focused, std::int32_t count, const std::array<std::int32_t, 3>& ids,
                                  const std::array<ScreenPoint, 3>& positions, float tolerance) {
    // A negative _start means no hold is running, so the next valid sample begins a new one.
    if (count != 3 || !focused) {
        _start = -1.0;
        return false;
    }
    if (_start < 0) {
        _last = now;
        Begin(now, ids, positions);
        return false;
    }
    // A clock that ran backwards or a pause above 0.5 seconds leaves the hold unproven, so it
    // starts afresh.
    if (now < _last || now - _last > MaximumSampleGapSeconds) {
        _last = now;
        Begin(now, ids, positions);
        return false;
    }
    _last = now;
    const float toleranceSquared = tolerance * tolerance;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const float dx = positions[i].X - _origins[i].X;
        const float dy = positions[i].Y - _origins[i].Y;
        // Distance is measured from the origin, not the previous sample, so slow drift adds up.
        // Ids are compared slot by slot.
        if (ids[i] != _ids[i] || dx * dx + dy * dy > toleranceSquared) {
            Begin(now, ids, positions);
            return false;
        }
    }
    if (now - _start < HoldSeconds) {
        return false;
    }
    _start = -1.0;
    return true;
}

void RecordingExitGesture::Begin(double now, const std::array<std::int32_t, 3>& ids,
                                 const std::array<ScreenPoint, 3>& positions) {
    _start = now;
    _ids = ids;
    _origins = positions;
}

void RecordingMode::SetActive(bool active) {
    if (_isActive == active) {
        return;
    }
    _isActive = active;
    _gesture.Reset();
    _changed.Raise(active);
}

void RecordingMode::Tick(const RecordingFrameInput& input) {
    if (!_isActive) {
        return;
    }
    std::int32_t count = 0;
    if (input.HasTouchScreen) {
        for (const TouchSample& touch : input.Touches) {
            if (!touch.IsPressed) {
                continue;
            }
            if (count < 3) {
                _ids[static_cast<std::size_t>(count)] = touch.TouchId;
                _positions[static_cast<std::size_t>(count)] = touch.Position;
            }
            // Counting continues past the three stored touches so that a fourth finger makes
            // Sample refuse the frame.
            ++count;
        }
    }
    const float tolerance = ToleranceFor(input.ScreenWidth, input.ScreenHeight);
    if (_gesture.Sample(input.RealTimeSeconds, input.HasFocus, count, _ids, _positions, tolerance)) {
        SetActive(false);
    }
}

float RecordingMode::ToleranceFor(float screenWidth, float screenHeight) noexcept {
    return std::max(24.0f, 0.04f * std::min(screenWidth, screenHeight));
}

}  // namespace Quorvane::Pellowick::Runtime::BuildModes
