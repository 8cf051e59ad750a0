/*
 * Turns one finger's position into a direction of length 0 to 1 and moves the handle to match. A
 * press claims the stick, drags update the direction through Follow, and the release sets it back
 * to zero. Positions are compared in the space of the background's parent, because the background
 * itself moves in the floating and dynamic modes.
 */
#include "features/player/input/on_screen_joystick.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec2;

namespace {
// The centre of `rect` in its parent's local space.
Vec2 CenterInParent(const Engine::RectTransform& rect) {
    // The rect's centre is relative to the pivot, so the sum is right for any pivot.
    return Vec2(rect.LayoutLocalPosition()) + rect.Rect().Center();
}
}  // namespace

// Values outside 0 to 2 mean Fixed. A finger on the stick is let go, so a mode never takes over a
// push begun in another.
void OnScreenJoystick::SetMode(std::int32_t mode) {
    _mode = mode >= 0 && mode <= 2 ? static_cast<OnScreenJoystickMode>(mode) : OnScreenJoystickMode::Fixed;
    Release();
}

void OnScreenJoystick::Release() {
    _pointerId = NoPointer;
    _direction = Vec2(0.0f);
    if (Engine::RectTransform* handle = _handle.Get()) {
        handle->SetAnchoredPosition(Vec2(0.0f));
    }
}

// Follow divides by this value, so it must stay above zero; a stick without a width gets 1.
float OnScreenJoystick::Range() const noexcept {
    if (_handleRange > 0.0f) {
        return _handleRange;
    }
    const Engine::RectTransform* background = _background.Get();
    const float half = background != nullptr ? background->Rect().Width * 0.5f : 0.0f;
    return half > 0.0f ? half : 1.0f;
}

bool OnScreenJoystick::ParentPoint(Vec2 screenPoint, Vec2& point) const {
    const Engine::RectTransform* background = _background.Get();
    const Engine::RectTransform* parent = background != nullptr ? background->ParentRectTransform() : nullptr;
    return parent != nullptr && Engine::ScreenPointToLocalPointInRectangle(*parent, screenPoint, point);
}

void OnScreenJoystick::OnPointerDown(Engine::PointerEventData& data) {
    if (_pointerId != NoPointer) {
        return;
    }
    _pointerId = data.PointerId;
    Engine::RectTransform* background = _background.Get();
    Vec2 point(0.0f);
    if (_mode != OnScreenJoystickMode::Fixed && background != nullptr && ParentPoint(data.Position, point)) {
        // Moves the background by the gap between finger and centre, so the Follow below starts
        // from a zero offset. In the fixed mode an off-centre press gives a direction at once.
        background->SetAnchoredPosition(background->AnchoredPosition() + point - CenterInParent(*background));
    }
    Follow(data.Position);
}

void OnScreenJoystick::OnDrag(Engine::PointerEventData& data) {
    if (data.PointerId == _pointerId) {
        Follow(data.Position);
    }
}

void OnScreenJoystick::OnPointerUp(Engine::PointerEventData& data) {
    if (data.PointerId == _pointerId) {
        Release();
    }
}

void OnScreenJoystick::Follow(Vec2 screenPoint) {
    Engine::RectTransform* background = _background.Get();
    Vec2 point(0.0f);
    if (background == nullptr || !ParentPoint(screenPoint, point)) {
        return;
    }
    const float range = Range();
    Vec2 offset = point - CenterInParent(*background);
    const float distance = glm::length(offset);
    if (_mode == OnScreenJoystickMode::Dynamic && distance > range) {
        // The part of the offset beyond the range: at distance 400 and range 130 the factor is 270
        // / 400, a shift of 270 that leaves 130.
        const Vec2 shift = offset * ((distance - range) / distance);
        background->SetAnchoredPosition(background->AnchoredPosition() + shift);
        offset -= shift;
    }
    _direction = offset / range;
    const float length = glm::length(_direction);
    // Shorter pushes stay proportional: 65 of 130 gives 0.5.
    if (length > 1.0f) {
        _direction /= length;
    }
    if (Engine::RectTransform* handle = _handle.Get()) {
        handle->SetAnchoredPosition(_direction * range);
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
