#pragma once

// A scrolling view: its Content rectangle (a direct child of the viewport)
// moves inside the Viewport (the scroll rect's own rectangle when unset) when
// dragged, and glides on with decaying velocity after release when Inertia is
// on. Clamped movement keeps the content over the viewport. Normalized
// positions run from 0 (bottom or left end) to 1 (top or right end); the
// vertical one is 1 with the content's top at the viewport's top.

#include "engine/ui/event_handlers.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class ScrollMovement { Unrestricted, Clamped };

class ScrollRect final : public UiBehaviour,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
public:
    ScrollRect() = default;

    RectTransform* Content() const noexcept { return _content.Get(); }
    void SetContent(RectTransform* content) noexcept { _content = content; }
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport) noexcept { _viewport = viewport; }

    bool Horizontal() const noexcept { return _horizontal; }
    void SetHorizontal(bool value) noexcept { _horizontal = value; }
    bool Vertical() const noexcept { return _vertical; }
    void SetVertical(bool value) noexcept { _vertical = value; }
    ScrollMovement MovementType() const noexcept { return _movement; }
    void SetMovementType(ScrollMovement movement) noexcept { _movement = movement; }
    bool Inertia() const noexcept { return _inertia; }
    void SetInertia(bool value) noexcept { _inertia = value; }
    // The share of velocity left after one second.
    float DecelerationRate() const noexcept { return _decelerationRate; }
    void SetDecelerationRate(float rate) noexcept { _decelerationRate = rate; }

    Vec2 Velocity() const noexcept { return _velocity; }
    void SetVelocity(Vec2 velocity) noexcept { _velocity = velocity; }
    void StopMovement() noexcept { _velocity = Vec2(0.0f); }
    bool IsDragging() const noexcept { return _dragging; }

    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);

    // Raised with the normalized position whenever the content moves.
    Foundation::Event<Vec2>& OnValueChanged() noexcept { return _onValueChanged; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vec2 ViewMin;
        Vec2 ViewSize;
        Vec2 ContentMin;
        Vec2 ContentSize;
    };
    bool MeasureBounds(Bounds& bounds) const;
    float NormalizedOnAxis(int axis) const;
    void SetNormalizedOnAxis(int axis, float value);
    // Moves the content to `position` (anchored), clamped when asked.
    void MoveContent(Vec2 position);
    Vec2 ClampOffset(Vec2 position) const;
    void LateUpdate();

    ObjectRef<RectTransform> _content;
    ObjectRef<RectTransform> _viewport;
    bool _horizontal = true;
    bool _vertical = true;
    ScrollMovement _movement = ScrollMovement::Clamped;
    bool _inertia = true;
    float _decelerationRate = 0.135f;
    Vec2 _velocity{0.0f};
    bool _dragging = false;
    Vec2 _pointerStart{0.0f};
    Vec2 _contentStart{0.0f};
    Vec2 _previousPosition{0.0f};
    Foundation::Subscription _frame;
    Foundation::Event<Vec2> _onValueChanged;
};

}  // namespace Quorvane::Pellowick::Engine
