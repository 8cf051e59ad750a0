/*
 * Carries a session process through its stages: pump frames until the start task completes, run in
 * real time until something asks for the end, then pump again for the shutdown. Start failures go
 * to stderr, while the closing lines go to stdout.
 */
#include "local_session_loop.hpp"

#include <cstdio>
#include <iostream>
#include <memory>

#include "core/foundation/errors.hpp"
#include "engine/core/headless_runner.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

Engine::EngineOptions HeadlessEngineOptions() {
    Engine::EngineOptions options;
    options.LogSink = std::make_shared<Engine::StreamLogSink>(std::cerr);
    options.KeyValueStore = std::make_unique<Engine::MemoryKeyValueStore>();
    options.WorkerThreads = 1;
    options.HasDisplay = false;
    return options;
}

int StartFailed(const std::string& playerId, const std::string& reason) {
    std::fprintf(stderr, "[Session] %s failed to start: %s\n", playerId.c_str(), reason.c_str());
    return 1;
}

bool PumpUntilStarted(Engine::EngineInstance& engine, Foundation::Threading::Task<void>& start,
                      const std::string& playerId) {
    Pump(engine, start);
    if (start.IsCompletedSuccessfully()) {
        return true;
    }
    // A task still unfinished after Pump's 600 frames has no error to show, so it is reported as
    // timed out.
    StartFailed(playerId, start.IsFaulted() ? Foundation::ErrorMessage(start.Error()) : "timed out");
    return false;
}

void RunUntilEnd(Engine::EngineInstance& engine, std::stop_source stop, double seconds,
                 Foundation::Diagnostics::FrameMeter* meter) {
    // The named jthread lives until the function returns, when its destructor stops and joins it;
    // a discarded one would end before the loop began. Copies of a stop_source share one state, so
    // the watcher's request reaches the loop's token.
    auto watcher = WatchForEnd(stop, seconds);
    Engine::RunRealtime(engine, [] { return FrameRate; }, stop.get_token(), {}, meter);
}

void ShutDownAndReport(Engine::EngineInstance& engine, Runtime::GameRuntimeBehaviour& bridge,
                       const std::string& playerId, const std::string& finalLine,
                       const std::function<void()>& afterShutdown) {
    auto shutdown = bridge.ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested);
    Pump(engine, shutdown);
    // Calling an empty std::function throws, and the default argument is empty.
    if (afterShutdown) {
        afterShutdown();
    }
    std::printf("[Session] %s stopped after %lld frames\n%s\n", playerId.c_str(),
                static_cast<long long>(engine.Time().FrameCount()), finalLine.c_str());
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
