#include "engine/core/headless_runner.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void RunRealtime(EngineInstance& engine, double targetFrameRate, std::stop_token stop) {
    if (!std::isfinite(targetFrameRate) || targetFrameRate <= 0.0) {
        throw Foundation::ArgumentOutOfRangeError("targetFrameRate", targetFrameRate,
                                                  "The frame rate must be finite and positive.");
    }
    using Clock = std::chrono::steady_clock;
    const auto frameTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / targetFrameRate));
    auto previous = Clock::now();
    auto nextFrame = previous;
    while (!stop.stop_requested() && !(engine.IsStarted() && !engine.App().IsPlaying())) {
        const auto now = Clock::now();
        engine.Step(std::chrono::duration<double>(now - previous).count());
        previous = now;
        nextFrame += frameTime;
        if (nextFrame < Clock::now()) {
            nextFrame = Clock::now();  // behind: no burst of frames to catch up
        }
        std::this_thread::sleep_until(nextFrame);
    }
}

}  // namespace Quorvane::Pellowick::Engine
