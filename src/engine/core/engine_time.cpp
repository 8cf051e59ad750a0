/*
 * Keeps scaled and unscaled frame time as running sums that BeginFrame extends, while real time
 * grows apart from them, so UTC counted from a fixed start depends on AdvanceRealtime alone.
 */
#include "engine/core/engine_time.hpp"

#include <chrono>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

EngineTime::EngineTime(std::optional<std::int64_t> utcStartMilliseconds) : _utcStart(utcStartMilliseconds) {}

void EngineTime::SetTimeScale(double timeScale) {
    if (!std::isfinite(timeScale) || timeScale < 0.0) {
        throw Foundation::ArgumentOutOfRangeError("timeScale", timeScale,
                                                  "The time scale must be finite and not negative.");
    }
    _timeScale = timeScale;
}

std::int64_t EngineTime::UtcNowMilliseconds() const {
    if (_utcStart) {
        // Rounds down to whole milliseconds: 1.2345 s of real time adds 1234.
        return *_utcStart + static_cast<std::int64_t>(std::floor(_realtime * 1000.0));
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void EngineTime::BeginFrame(double unscaledDelta) noexcept {
    ++_frameCount;
    _unscaledDelta = unscaledDelta;
    // The scale is read here, so a SetTimeScale made during a frame first shows in the next one.
    _delta = unscaledDelta * _timeScale;
    _unscaledTime += _unscaledDelta;
    _time += _delta;
}

}  // namespace Quorvane::Pellowick::Engine
