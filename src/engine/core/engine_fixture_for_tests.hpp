#pragma once

// A started engine with an empty first scene, a capturing log and an in-memory
// key-value store, stepped by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"

namespace Quorvane::Pellowick::Engine::Testing {

class EngineTest : public ::testing::Test {
protected:
    // Declared before the engine, which may still journal while it is destroyed.
    std::vector<std::string> _journal;
    std::shared_ptr<CapturingLogSink> _logSink = std::make_shared<CapturingLogSink>();
    EngineInstance _engine{TestOptions(_logSink)};

    void SetUp() override {
        _engine.Scenes().Register("Main", [](Scene) {});
        _engine.Start("Main");
    }

    void StepFrames(int count, double delta = 0.1) {
        for (int i = 0; i < count; ++i) {
            _engine.Step(delta);
        }
    }
};

}  // namespace Quorvane::Pellowick::Engine::Testing
