/*
 * Lets a test script the stick by hand: it writes FakeJoystick's Value, a real adapter reads it,
 * and the input source has that adapter registered as a mobile move control. The fixture owns no
 * objects itself; it keeps pointers to components that live in the engine's scene.
 */
#pragma once

// A joystick widget whose direction a test sets, and a scene with an input source and joysticks on it.

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/input/on_screen_joystick.hpp"
#include "features/player/input/third_party_joystick_input_adapter.hpp"

namespace Quorvane::Pellowick::Features::Player::Client::Testing {

// Has all three capabilities, so the adapter's casts to direction, modes and release succeed on
// it.
class FakeJoystick : public Engine::Component, public IJoystickDirection, public IJoystickModes, public IJoystickRelease {
public:
    Engine::Vec2 Direction() const override { return Value; }
    // Calls are kept in order and unclamped, so a test sees exactly which mode the adapter passed
    // on.
    void SetMode(std::int32_t mode) override { Modes.push_back(mode); }
    void Release() override { ++Releases; }

    Engine::Vec2 Value{0.0f};
    std::vector<std::int32_t> Modes;
    int Releases = 0;
};

// A widget with a direction but no mode operation or release.
class DirectionOnlyJoystick : public Engine::Component, public IJoystickDirection {
public:
    Engine::Vec2 Direction() const override { return Engine::Vec2(0.0f); }
};

class SourceTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _source = &_engine.CreateObject("Player").AddComponent<InputSystemPlayerInputSource>();
    }

    struct Stick {
        FakeJoystick* Widget;
        ThirdPartyJoystickInputAdapter* Adapter;
    };
    Stick AddJoystick(Engine::Vec2 value = Engine::Vec2(0.0f)) {
        auto& object = _engine.CreateObject("Joystick");
        auto& widget = object.AddComponent<FakeJoystick>();
        auto& adapter = object.AddComponent<ThirdPartyJoystickInputAdapter>();
        // The widget is set before Bind, which resolves the direction from it. Bind also resets
        // the control, so Releases already counts that release when the stick is returned.
        adapter.SetJoystickComponent(&widget);
        adapter.Bind(_source);
        _source->RegisterMobileMoveControl(&adapter);
        widget.Value = value;
        return {&widget, &adapter};
    }

    void Key(Engine::Key key, bool down) {
        _engine.Input().QueueKey(key, down);
        // The queued key change is followed by one frame before the test reads the source.
        StepFrames(1);
    }

    InputSystemPlayerInputSource* _source = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client::Testing
