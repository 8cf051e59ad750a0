#pragma once

// Drives an engine's UI the way a player would, for tests and headless tools:
// it finds a widget's place on screen, queues pointer, key and text input for
// the next frame and steps the engine one frame (of FrameSeconds) per call, so
// the input goes through the input system, the input actions and the UI input
// module in the frame's Input slot like device input does. Whatever is
// front-most at the point receives it, exactly as for a real touch: the calls
// that aim at a widget answer whether that widget (or a child of it) was the
// front-most raycast target when the input was queued.

#include <cstdint>
#include <map>
#include <string_view>

#include "engine/input/input_system.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

class Component;
class EngineInstance;
class InputField;
class RectTransform;

class UiTestDriver {
public:
    explicit UiTestDriver(EngineInstance& engine, double frameSeconds = 0.0);

    double FrameSeconds() const noexcept { return _frameSeconds; }
    void SetFrameSeconds(double seconds) noexcept { _frameSeconds = seconds; }

    // The screen point at `normalized` inside the widget's rectangle ((0.5, 0.5) the centre).
    static Vec2 ScreenPoint(const RectTransform& rect, Vec2 normalized = Vec2(0.5f));
    static Vec2 ScreenPoint(const Component& widget, Vec2 normalized = Vec2(0.5f));
    // Whether the front-most raycast target at `screenPoint` is the widget's object or below it.
    bool IsFrontMost(const Component& widget, Vec2 screenPoint) const;

    // Press and release at the widget's centre in one frame.
    bool Click(const Component& widget, std::int32_t pointerId = 0);
    // Press and hold at `normalized` inside the widget; one frame.
    bool Press(const Component& widget, std::int32_t pointerId = 0, Vec2 normalized = Vec2(0.5f));
    bool PressAt(Vec2 screenPoint, std::int32_t pointerId = 0);
    // Move a pointer (held or not); one frame.
    void MoveTo(Vec2 screenPoint, std::int32_t pointerId = 0);
    void MoveTo(const Component& widget, std::int32_t pointerId = 0, Vec2 normalized = Vec2(0.5f));
    // Release at the pointer's last place; one frame.
    void Release(std::int32_t pointerId = 0);
    // Press at `from`, move in `moves` steps to `to` and release there (normalized
    // points in the widget), all in one frame.
    bool Drag(const Component& widget, Vec2 from, Vec2 to, std::int32_t pointerId = 0, int moves = 4);

    // Select the widget and press Enter; one frame.
    void Submit(const Component& widget);
    // Click the field to focus it, then type; one frame each.
    bool Type(InputField& field, std::string_view text);

    // Keys: one frame each (Tap presses and releases in one frame).
    void PressKey(Key key);
    void ReleaseKey(Key key);
    void TapKey(Key key);

    // One frame without input.
    void Frame();

private:
    void Queue(std::int32_t pointerId, PointerPhase phase, Vec2 position);

    EngineInstance& _engine;
    double _frameSeconds;
    std::map<std::int32_t, Vec2> _positions;
};

}  // namespace Quorvane::Pellowick::Engine
