#pragma once

// The rectangle of a UI object, laid out in its parent's rectangle.
//
// The anchors are fractions of the parent's rectangle (AnchorMin bottom-left,
// AnchorMax top-right); the pivot is a fraction of the object's own rectangle.
// The size is the anchors' span of the parent plus SizeDelta, and the pivot
// sits at the anchor point of the pivot plus AnchoredPosition. A parent without
// a rectangle counts as an empty rectangle at its origin.
//
// The layout owns the object's local position: every change of these values, of
// the parent or of the parent's rectangle rewrites Transform's local position
// (rotation and scale stay the Transform's). A move under another parent that
// kept the world pose keeps it here too; otherwise the layout values are kept.

#include <array>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

// A rectangle in some local space: its bottom-left corner and its size.
struct UiRectArea {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;

    Vec2 Min() const noexcept { return {X, Y}; }
    Vec2 Max() const noexcept { return {X + Width, Y + Height}; }
    Vec2 Size() const noexcept { return {Width, Height}; }
    Vec2 Center() const noexcept { return {X + Width * 0.5f, Y + Height * 0.5f}; }
    // Edges included.
    bool Contains(Vec2 point) const noexcept {
        return point.x >= X && point.y >= Y && point.x <= X + Width && point.y <= Y + Height;
    }
    friend bool operator==(const UiRectArea&, const UiRectArea&) = default;
};

class RectTransform final : public Component {
public:
    RectTransform() = default;

    Vec2 AnchorMin() const noexcept { return _anchorMin; }
    void SetAnchorMin(Vec2 value);
    Vec2 AnchorMax() const noexcept { return _anchorMax; }
    void SetAnchorMax(Vec2 value);
    // Both anchors at once.
    void SetAnchors(Vec2 min, Vec2 max);
    Vec2 Pivot() const noexcept { return _pivot; }
    void SetPivot(Vec2 value);
    Vec2 SizeDelta() const noexcept { return _sizeDelta; }
    void SetSizeDelta(Vec2 value);
    Vec2 AnchoredPosition() const noexcept { return Vec2(_anchoredPosition); }
    void SetAnchoredPosition(Vec2 value);
    Vec3 AnchoredPosition3D() const noexcept { return _anchoredPosition; }
    void SetAnchoredPosition3D(Vec3 value);
    // The corners' distances from their anchors (bottom-left and top-right).
    Vec2 OffsetMin() const noexcept;
    Vec2 OffsetMax() const noexcept;
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);
    // Anchors (0,0)-(1,1), offsets 0: the parent's whole rectangle.
    void Stretch();

    // The rectangle in the object's own space (the pivot at the origin).
    UiRectArea Rect() const;
    // The rectangle of the parent's RectTransform, or an empty one.
    UiRectArea ParentRect() const;
    RectTransform* ParentRectTransform() const;
    // The corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> WorldCorners() const;
    // The pivot's place in the parent's space as the layout puts it.
    Vec3 LayoutLocalPosition() const;
    // Local to world from the layout of this object and every parent (it does not
    // depend on local positions written earlier).
    Mat4 LayoutLocalToWorldMatrix() const;

protected:
    void OnCreate() override;
    void OnTransformParentChanged() override;

private:
    struct Change {
        Vec2 AnchorMin;
        Vec2 AnchorMax;
        Vec2 Pivot;
        Vec2 SizeDelta;
        Vec3 AnchoredPosition;
    };
    void Assign(const Change& change);
    // Writes the local position; when the rectangle changed, tells the object's
    // UI components and lays out the child rectangles again.
    void Apply();
    void NotifyDimensionsChanged();

    Vec2 _anchorMin{0.5f};
    Vec2 _anchorMax{0.5f};
    Vec2 _pivot{0.5f};
    Vec2 _sizeDelta{100.0f};
    Vec3 _anchoredPosition{0.0f};
    Vec3 _writtenLocalPosition{0.0f};
    UiRectArea _lastRect;
    bool _applied = false;
};

class SceneObject;

// The local-to-world matrix of `object`, taking each rectangle's position from its layout.
Mat4 LayoutLocalToWorld(const SceneObject& object);

// The point of the rectangle's plane under `screenPoint`, in the rectangle's
// local space; false when the plane is edge-on to the screen. Screen-space
// canvases place world units on screen pixels.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec2& localPoint);

}  // namespace Quorvane::Pellowick::Engine
