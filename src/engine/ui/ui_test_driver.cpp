/*
 * Turns actions on widgets into queued input followed by an engine step. A widget's rectangle
 * gives a screen point, Queue records and sends the pointer event, and Frame lets the engine take
 * it in. The calls that report the front-most widget raycast before stepping, because handlers run
 * by the frame may move or hide what was aimed at. Their answer does not hold the input back: it
 * is sent even when something else covers the widget.
 */
#include "engine/ui/ui_test_driver.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

UiTestDriver::UiTestDriver(EngineInstance& engine, double frameSeconds)
    : _engine(engine), _frameSeconds(frameSeconds) {}

Vec2 UiTestDriver::ScreenPoint(const RectTransform& rect, Vec2 normalized) {
    const UiRectArea area = rect.Rect();
    // Normalized (0, 0) is the rectangle's minimum corner and (1, 1) its maximum: with a minimum
    // of (-150, -30) and a size of 300 x 60, (0.5, 0.5) gives (0, 0).
    const Vec2 local = area.Min() + area.Size() * normalized;
    // World x and y are taken as the screen point with no camera involved, which suits
    // screen-space canvases but not one seen through a camera.
    return Vec2(rect.LayoutLocalToWorldMatrix() * Vec4(local, 0.0f, 1.0f));
}

Vec2 UiTestDriver::ScreenPoint(const Component& widget, Vec2 normalized) {
    const auto* rect = widget.Object().GetComponent<RectTransform>();
    if (rect == nullptr) {
        throw Foundation::ArgumentError("The widget has no RectTransform.", "widget");
    }
    return ScreenPoint(*rect, normalized);
}

bool UiTestDriver::IsFrontMost(const Component& widget, Vec2 screenPoint) const {
    const auto hits = _engine.Ui().Raycast(screenPoint);
    // A hit on a child counts for the widget, such as a toggle's checkmark lying over its
    // background. No hit at all answers false.
    return !hits.empty() && hits.front().Object->GetTransform().IsChildOf(widget.GetTransform());
}

void UiTestDriver::Queue(std::int32_t pointerId, PointerPhase phase, Vec2 position) {
    // Release has no position argument and lifts the pointer at the place remembered here.
    _positions[pointerId] = position;
    _engine.Input().QueuePointer({pointerId, phase, PointerButton::Left, position});
}

void UiTestDriver::Frame() { _engine.Step(_frameSeconds); }

bool UiTestDriver::Click(const Component& widget, std::int32_t pointerId) {
    const Vec2 point = ScreenPoint(widget);
    const bool front = IsFrontMost(widget, point);
    Queue(pointerId, PointerPhase::Down, point);
    Queue(pointerId, PointerPhase::Up, point);
    Frame();
    return front;
}

bool UiTestDriver::Press(const Component& widget, std::int32_t pointerId, Vec2 normalized) {
    const Vec2 point = ScreenPoint(widget, normalized);
    const bool front = IsFrontMost(widget, point);
    // PressAt's own answer is dropped: it tells whether anything was hit, not whether this widget
    // was.
    PressAt(point, pointerId);
    return front;
}

bool UiTestDriver::PressAt(Vec2 screenPoint, std::int32_t pointerId) {
    const auto hits = _engine.Ui().Raycast(screenPoint);
    Queue(pointerId, PointerPhase::Down, screenPoint);
    Frame();
    return !hits.empty();
}

void UiTestDriver::MoveTo(Vec2 screenPoint, std::int32_t pointerId) {
    Queue(pointerId, PointerPhase::Move, screenPoint);
    Frame();
}

void UiTestDriver::MoveTo(const Component& widget, std::int32_t pointerId, Vec2 normalized) {
    MoveTo(ScreenPoint(widget, normalized), pointerId);
}

void UiTestDriver::Release(std::int32_t pointerId) {
    const auto found = _positions.find(pointerId);
    // A pointer that was never queued is lifted at (0, 0).
    Queue(pointerId, PointerPhase::Up, found != _positions.end() ? found->second : Vec2(0.0f));
    Frame();
}

bool UiTestDriver::Drag(const Component& widget, Vec2 from, Vec2 to, std::int32_t pointerId, int moves) {
    const Vec2 start = ScreenPoint(widget, from);
    const Vec2 end = ScreenPoint(widget, to);
    const bool front = IsFrontMost(widget, start);
    // At least one move is sent, which also keeps the division below from having a zero divisor.
    moves = moves < 1 ? 1 : moves;
    Queue(pointerId, PointerPhase::Down, start);
    for (int i = 1; i <= moves; ++i) {
        // Counting from 1 makes the last move land on the end point: 4 moves stop at 25, 50, 75
        // and 100 percent of the way.
        Queue(pointerId, PointerPhase::Move, glm::mix(start, end, static_cast<float>(i) / static_cast<float>(moves)));
    }
    Queue(pointerId, PointerPhase::Up, end);
    Frame();
    return front;
}

void UiTestDriver::Submit(const Component& widget) {
    // Without a current event system nothing is selected, yet Enter is still sent.
    if (EventSystem* system = _engine.Ui().CurrentEventSystem()) {
        system->SetSelected(&widget.Object());
    }
    TapKey(Key::Enter);
}

bool UiTestDriver::Type(InputField& field, std::string_view text) {
    const bool front = Click(field);
    // The text is queued after the click's frame, so the field has had a frame to take focus
    // before the characters arrive.
    _engine.Input().QueueText(text);
    Frame();
    return front;
}

void UiTestDriver::PressKey(Key key) {
    _engine.Input().QueueKey(key, true);
    Frame();
}

void UiTestDriver::ReleaseKey(Key key) {
    _engine.Input().QueueKey(key, false);
    Frame();
}

void UiTestDriver::TapKey(Key key) {
    _engine.Input().QueueKey(key, true);
    _engine.Input().QueueKey(key, false);
    Frame();
}

}  // namespace Quorvane::Pellowick::Engine
