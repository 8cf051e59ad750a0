/*
 * Steps an engine in a loop paced by deadlines on a clock the caller may replace. The fixed-rate
 * overload checks its rate and hands over to the one that reads the rate after each step. Stopping
 * is noticed between frames, so a request made during a sleep waits for that sleep to end.
 */
#include "engine/core/headless_runner.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/diagnostics/frame_figures.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void RunRealtime(EngineInstance& engine, double targetFrameRate, std::stop_token stop) {
    if (!std::isfinite(targetFrameRate) || targetFrameRate <= 0.0) {
        throw Foundation::ArgumentOutOfRangeError("targetFrameRate", targetFrameRate,
                                                  "The frame rate must be finite and positive.");
    }
    // The check above has to come first, since the other overload replaces a bad rate instead of
    // raising.
    RunRealtime(engine, [targetFrameRate] { return targetFrameRate; }, std::move(stop));
}

void RunRealtime(EngineInstance& engine, const std::function<double()>& targetFrameRate, std::stop_token stop,
                 RealtimeClock clock, Foundation::Diagnostics::FrameMeter* meter) {
    if (!targetFrameRate) {
        throw Foundation::ArgumentNullError("targetFrameRate");
    }
    using Clock = std::chrono::steady_clock;
    if (!clock.Now) clock.Now = [] { return Clock::now(); };
    if (!clock.SleepUntil) clock.SleepUntil = [](Clock::time_point until) { std::this_thread::sleep_until(until); };
    auto previous = clock.Now();
    auto nextFrame = previous;
    // An engine that has not started yet is stepped too; only a started one that no longer plays
    // ends the loop.
    while (!stop.stop_requested() && !(engine.IsStarted() && !engine.App().IsPlaying())) {
        const auto now = clock.Now();
        if (meter != nullptr) {
            meter->Begin();
        }
        engine.Step(std::chrono::duration<double>(now - previous).count());
        if (meter != nullptr) {
            meter->End();
        }
        previous = now;
        double rate = targetFrameRate();
        if (!std::isfinite(rate) || rate <= 0.0) rate = DefaultRealtimeFrameRate;
        // Also bounds the period to one second, so a tiny rate cannot overflow the clock's
        // duration.
        rate = std::max(rate, 1.0);
        // Counted from the last deadline, not from the wake-up, so late wake-ups don't add up: at
        // 50 frames a second, waking 1 ms late leaves 19 ms to the next deadline.
        nextFrame += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        if (const auto after = clock.Now(); nextFrame < after) {
            nextFrame = after;  // behind: no burst of frames to catch up
        }
        clock.SleepUntil(nextFrame);
    }
}

}  // namespace Quorvane::Pellowick::Engine
