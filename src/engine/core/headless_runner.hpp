#pragma once

// Runs an engine in real time (the game window, the headless host and the
// development session processes). Tests step the engine by hand instead, or
// pace it by a clock of their own.

#include <chrono>
#include <functional>
#include <stop_token>

namespace Quorvane::Pellowick::Foundation::Diagnostics {
class FrameMeter;
}

namespace Quorvane::Pellowick::Engine {

class EngineInstance;

// The clock a real-time loop paces by. Either member left empty is the steady
// clock's: `Now` reads it, `SleepUntil` sleeps the thread until the given time.
struct RealtimeClock {
    std::function<std::chrono::steady_clock::time_point()> Now;
    std::function<void(std::chrono::steady_clock::time_point)> SleepUntil;
};

// The rate a frame runs at when the rate read is not finite and positive (a
// graphics setting left at the platform's default).
inline constexpr double DefaultRealtimeFrameRate = 60.0;

// Steps `engine` until it has quit or `stop` is requested. Each frame's delta is
// the measured time since the previous frame (0 for the first); the loop sleeps
// so that at most `targetFrameRate` frames run per second. Raises
// ArgumentOutOfRangeError naming "targetFrameRate" unless it is finite and positive.
void RunRealtime(EngineInstance& engine, double targetFrameRate, std::stop_token stop = {});

// As above, with the rate read from `targetFrameRate` after every frame, so a
// change paces the very next frame; a rate that is not finite and positive runs
// at DefaultRealtimeFrameRate, one below 1 at one frame a second. Raises ArgumentNullError naming "targetFrameRate"
// when it is empty. A `meter` measures each frame's step (its thread CPU time and heap allocations).
void RunRealtime(EngineInstance& engine, const std::function<double()>& targetFrameRate, std::stop_token stop = {},
                 RealtimeClock clock = {}, Foundation::Diagnostics::FrameMeter* meter = nullptr);

}  // namespace Quorvane::Pellowick::Engine
