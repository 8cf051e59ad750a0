#pragma once

// A started engine with a screen-space canvas "Canvas" (1920 x 1080) and an
// event system, driven by a UiTestDriver.

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/ui/ui_test_driver.hpp"

namespace Quorvane::Pellowick::Engine::Testing {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _canvasObject = &_engine.CreateObject("Canvas");
        _canvas = &UiBuild::Canvas(*_canvasObject);
        UiBuild::EventSystem(_engine.CreateObject("[UiInput]"));
    }

    SceneObject& CanvasObject() { return *_canvasObject; }

    SceneObject* _canvasObject = nullptr;
    Canvas* _canvas = nullptr;
    UiTestDriver _driver{_engine};
};

}  // namespace Quorvane::Pellowick::Engine::Testing
