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

}  // namespace Quorvane::Pellowick::Engine::Testing
