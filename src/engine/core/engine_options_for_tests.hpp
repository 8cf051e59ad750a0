#pragma once

// Engine options for tests and benchmarks: a capturing log, an in-memory
// key-value store, a fixed start time and one worker thread.

#include <memory>
#include <utility>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Engine::Testing {

inline EngineOptions TestOptions(std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>()) {
    EngineOptions options;
    options.LogSink = std::move(sink);
    options.KeyValueStore = std::make_unique<MemoryKeyValueStore>();
    options.UtcStartMilliseconds = 1'700'000'000'000;
    options.WorkerThreads = 1;
    return options;
}

// An engine over TestOptions, with or without a display, started on an empty "Main" scene.
inline std::unique_ptr<EngineInstance> StartedEngine(bool hasDisplay) {
    auto options = TestOptions();
    options.HasDisplay = hasDisplay;
    auto engine = std::make_unique<EngineInstance>(std::move(options));
    engine->Scenes().Register("Main", [](Scene) {});
    engine->Start("Main");
    return engine;
}

}  // namespace Quorvane::Pellowick::Engine::Testing
