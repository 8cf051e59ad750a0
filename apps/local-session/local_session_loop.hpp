#pragma once

// The real-time loop pieces every local-session process shares: the content
// identity of the build, the frame rate, pumping the engine until a start or
// shutdown task completes, and the watcher that ends the run.

#include <chrono>
#include <csignal>
#include <ctime>
#include <stop_token>
#include <thread>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

inline constexpr const char* BuildVersion = "0.1.0";
inline constexpr const char* AssetCatalogVersion = "1";
inline constexpr double FrameRate = 60.0;
inline constexpr int MaxPumpFrames = 600;

// Steps the engine until `task` completes or the frame budget is spent.
template <typename TaskType>
void Pump(Engine::EngineInstance& engine, TaskType& task) {
    for (int frame = 0; frame < MaxPumpFrames && !task.IsCompleted(); ++frame) {
        engine.Step(1.0 / FrameRate);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// Requests `stop` when SIGINT or SIGTERM arrives or `seconds` (0: never) have passed.
inline std::jthread WatchForEnd(std::stop_source stop, double seconds) {
    return std::jthread([stop, seconds](std::stop_token own) mutable {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        const timespec slice{0, 50'000'000};
        while (!own.stop_requested() && !stop.stop_requested()) {
            const int signal = sigtimedwait(&signals, nullptr, &slice);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (signal == SIGINT || signal == SIGTERM || (seconds > 0.0 && elapsed >= seconds)) {
                stop.request_stop();
            }
        }
    });
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
