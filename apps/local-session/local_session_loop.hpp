#pragma once

// The real-time loop pieces every local-session process shares: the content
// identity of the build, the frame rate, the headless engine, pumping it until
// a start or shutdown task completes, the watcher that ends the run and the
// closing lines.

#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/foundation/diagnostics/frame_figures.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/engine_instance.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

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

// A headless engine's options: its log on stderr, settings in memory, one worker thread and no display.
Engine::EngineOptions HeadlessEngineOptions();

// Prints why `playerId` did not start; 1, the process's exit code then.
int StartFailed(const std::string& playerId, const std::string& reason);

// Pumps `engine` until the runtime has started; false, with the reason printed, when it faulted or timed out.
bool PumpUntilStarted(Engine::EngineInstance& engine, Foundation::Threading::Task<void>& start,
                      const std::string& playerId);

// Runs the real-time loop until `stop` is requested, SIGINT or SIGTERM arrives or `seconds` (0: never) pass; a
// `meter` measures each frame.
void RunUntilEnd(Engine::EngineInstance& engine, std::stop_source stop, double seconds,
                 Foundation::Diagnostics::FrameMeter* meter = nullptr);

// Shuts the runtime down, runs `afterShutdown`, then prints the stop line and `finalLine`.
void ShutDownAndReport(Engine::EngineInstance& engine, Runtime::GameRuntimeBehaviour& bridge,
                       const std::string& playerId, const std::string& finalLine,
                       const std::function<void()>& afterShutdown = {});

}  // namespace Quorvane::Pellowick::Apps::LocalSession
