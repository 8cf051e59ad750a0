/*
 * Moves a content rectangle inside a viewport by drag, by inertia or by a normalized position. A
 * drag records its start in OnBeginDrag, and OnDrag turns the pointer's travel since then into a
 * target for MoveContent. The per-frame LateUpdate measures velocity during the drag and feeds the
 * glide into the same MoveContent after release. MoveContent holds disabled axes, clamps and
 * raises the change event, while the normalized setters write the position directly.
 */
#include "engine/ui/scroll_rect.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Engine {

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* viewport = _viewport.Get()) {
        return viewport;
    }
    return Object().GetComponent<RectTransform>();
}

bool ScrollRect::MeasureBounds(Bounds& bounds) const {
    const RectTransform* content = _content.Get();
    const RectTransform* viewport = Viewport();
    if (content == nullptr || viewport == nullptr) {
        return false;
    }
    const UiRectArea view = viewport->Rect();
    const UiRectArea area = content->Rect();
    const Vec2 place = Vec2(content->LayoutLocalPosition());
    bounds.ViewMin = view.Min();
    bounds.ViewSize = view.Size();
    // The content's rectangle is relative to its own origin, so its local position is added to
    // bring the corner into the viewport's space. This relies on the content being the viewport's
    // direct child.
    bounds.ContentMin = place + area.Min();
    bounds.ContentSize = area.Size();
    return true;
}

float ScrollRect::NormalizedOnAxis(int axis) const {
    Bounds bounds;
    if (!MeasureBounds(bounds)) {
        return 0.0f;
    }
    const float range = bounds.ContentSize[axis] - bounds.ViewSize[axis];
    // With nothing to scroll, the division below would be by zero or a negative range, so the
    // result is one of the two ends.
    if (range <= 0.0f) {
        return bounds.ViewMin[axis] > bounds.ContentMin[axis] ? 1.0f : 0.0f;
    }
    return (bounds.ViewMin[axis] - bounds.ContentMin[axis]) / range;
}

void ScrollRect::SetNormalizedOnAxis(int axis, float value) {
    Bounds bounds;
    RectTransform* content = _content.Get();
    // NaN is refused here because it would otherwise be written into the content's position.
    if (std::isnan(value) || !MeasureBounds(bounds) || content == nullptr) {
        return;
    }
    const float range = bounds.ContentSize[axis] - bounds.ViewSize[axis];
    // Content no larger than the view stays at its top or left end, as clamped movement keeps it.
    const float wantedMin = range > 0.0f ? bounds.ViewMin[axis] - value * range
                            : axis == 1  ? bounds.ViewMin[axis] - range
                                         : bounds.ViewMin[axis];
    Vec2 position = content->AnchoredPosition();
    // Applied as a difference, since the bounds are in local space and the position is anchored.
    // With the view at 0..100 and content 300 long, value 0.25 wants the corner at -50.
    position[axis] += wantedMin - bounds.ContentMin[axis];
    content->SetAnchoredPosition(position);
    _onValueChanged.Raise({HorizontalNormalizedPosition(), VerticalNormalizedPosition()});
}

float ScrollRect::HorizontalNormalizedPosition() const { return NormalizedOnAxis(0); }

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedOnAxis(0, value); }

float ScrollRect::VerticalNormalizedPosition() const { return NormalizedOnAxis(1); }

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedOnAxis(1, value); }

Vec2 ScrollRect::ClampOffset(Vec2 position) const {
    Bounds bounds;
    const RectTransform* content = _content.Get();
    if (_movement != ScrollMovement::Clamped || content == nullptr || !MeasureBounds(bounds)) {
        return position;
    }
    // Where the content's minimum corner would be at `position`.
    const Vec2 shift = position - content->AnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
        const float min = bounds.ContentMin[axis] + shift[axis];
        // For a view at 0..100, content 300 long gives -200 here (far ends meet) and 0 for highest
        // (near ends meet). Content 40 long gives 60, its place at the top.
        const float lowest = bounds.ViewMin[axis] + bounds.ViewSize[axis] - bounds.ContentSize[axis];
        const float highest = bounds.ViewMin[axis];
        // Content larger than the view may range between the two; smaller content stays put at the top or left.
        const float low = std::min(lowest, highest);
        const float high = std::max(lowest, highest);
        const float clamped = bounds.ContentSize[axis] > bounds.ViewSize[axis] ? std::clamp(min, low, high)
                                                                               : (axis == 1 ? lowest : highest);
        position[axis] += clamped - min;
    }
    return position;
}

void ScrollRect::MoveContent(Vec2 position) {
    RectTransform* content = _content.Get();
    if (content == nullptr) {
        return;
    }
    const Vec2 current = content->AnchoredPosition();
    // A disabled axis takes its current value before clamping, so pointer travel and velocity
    // along it have no effect.
    if (!_horizontal) {
        position.x = current.x;
    }
    if (!_vertical) {
        position.y = current.y;
    }
    position = ClampOffset(position);
    // Pushing against a clamped edge ends here, so listeners hear nothing while the content stands
    // still.
    if (position == current) {
        return;
    }
    content->SetAnchoredPosition(position);
    _onValueChanged.Raise({HorizontalNormalizedPosition(), VerticalNormalizedPosition()});
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    // A left press stops a running glide even if no drag follows.
    if (data.Button == PointerButton::Left) {
        _velocity = Vec2(0.0f);
    }
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* viewport = Viewport();
    if (data.Button != PointerButton::Left || _content.Get() == nullptr || viewport == nullptr) {
        return;
    }
    // From the press, so that the content follows the finger from where it went down.
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(*viewport, data.PressPosition, local)) {
        return;
    }
    _pointerStart = local;
    _contentStart = _content->AnchoredPosition();
    _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* viewport = Viewport();
    Vec2 local;
    if (!_dragging || viewport == nullptr || !ScreenPointToLocalPointInRectangle(*viewport, data.Position, local)) {
        return;
    }
    // Measured from the drag's start rather than the last event, so clamped steps do not add up to
    // an offset between pointer and content.
    MoveContent(_contentStart + (local - _pointerStart));
}

void ScrollRect::OnEndDrag(PointerEventData&) { _dragging = false; }

void ScrollRect::OnEnable() {
    _frame = SubscribeFrame(FrameSlot::Tweens, [this] { LateUpdate(); });
    if (RectTransform* content = _content.Get()) {
        // Gives the first velocity measurement a current position to compare with, not one left
        // from before the component was disabled.
        _previousPosition = content->AnchoredPosition();
    }
}

void ScrollRect::OnDisable() {
    _frame.Reset();
    _dragging = false;
    _velocity = Vec2(0.0f);
}

void ScrollRect::LateUpdate() {
    RectTransform* content = _content.Get();
    const double delta = GetEngine().Time().UnscaledDeltaTime();
    // A zero delta must not reach the division by dt below.
    if (content == nullptr || delta <= 0.0) {
        return;
    }
    const float dt = static_cast<float>(delta);
    if (_dragging && _inertia) {
        const Vec2 measured = (content->AnchoredPosition() - _previousPosition) / dt;
        // Blends in the newest speed by ten times dt: 0.2 at 0.02 s, and full replacement from 0.1
        // s up. Holding the pointer still before release therefore fades the velocity.
        _velocity = glm::mix(_velocity, measured, std::min(dt * 10.0f, 1.0f));
    } else if (!_dragging && _velocity != Vec2(0.0f)) {
        if (!_inertia) {
            _velocity = Vec2(0.0f);
        } else {
            // The power makes the decay independent of frame rate. At rate 0.135 and dt 0.5 the
            // factor is about 0.37, and two such frames give 0.135.
            _velocity *= std::pow(_decelerationRate, dt);
            // Exponential decay does not reach zero by itself, so slow motion is cut off here.
            if (glm::length(_velocity) < 1.0f) {
                _velocity = Vec2(0.0f);
            }
            MoveContent(content->AnchoredPosition() + _velocity * dt);
        }
    }
    _previousPosition = content->AnchoredPosition();
}

}  // namespace Quorvane::Pellowick::Engine
