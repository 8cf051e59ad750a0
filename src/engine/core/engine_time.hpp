#pragma once

// The engine's frame clock. Everything is advanced once per frame by the engine;
// in the headless backend the frame deltas are the stepped ones, so every reading
// is deterministic.

#include <cstdint>
#include <functional>
#include <optional>

namespace Quorvane::Pellowick::Engine {

class EngineTime {
public:
    // `utcStartMilliseconds` set: UTC follows the engine's real time from that
    // instant (deterministic); otherwise it is read from the system clock.
    explicit EngineTime(std::optional<std::int64_t> utcStartMilliseconds = std::nullopt);

    // Frames begun so far: 0 before the first frame, 1 during the first.
    std::int64_t FrameCount() const noexcept { return _frameCount; }
    // This frame's delta in seconds, unscaled and scaled by the time scale.
    double UnscaledDeltaTime() const noexcept { return _unscaledDelta; }
    double DeltaTime() const noexcept { return _delta; }
    // Sums of the deltas of the frames begun so far.
    double UnscaledTime() const noexcept { return _unscaledTime; }
    double Time() const noexcept { return _time; }
    // Finite, 0 or more; read at the start of each frame. Raises
    // ArgumentOutOfRangeError naming "timeScale" for other values.
    double TimeScale() const noexcept { return _timeScale; }
    void SetTimeScale(double timeScale);
    // Seconds of real time since start-up, paused time included.
    double RealtimeSinceStartup() const noexcept { return _realtime; }
    // Milliseconds since the Unix epoch, UTC.
    std::int64_t UtcNowMilliseconds() const;

    // Driven by the engine.
    void AdvanceRealtime(double seconds) noexcept { _realtime += seconds; }
    void BeginFrame(double unscaledDelta) noexcept;

private:
    std::optional<std::int64_t> _utcStart;
    std::int64_t _frameCount = 0;
    double _unscaledDelta = 0.0;
    double _delta = 0.0;
    double _unscaledTime = 0.0;
    double _time = 0.0;
    double _timeScale = 1.0;
    double _realtime = 0.0;
};

}  // namespace Quorvane::Pellowick::Engine
