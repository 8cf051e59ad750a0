/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a local position.
 * The setters pass a full set of values to Assign, which drops exact repeats and otherwise runs
 * Apply. Apply writes the Transform's position and, when the rectangle changed, notifies the
 * object's UI behaviours and then lays out the child rectangles. Rectangles and layout matrices
 * are computed up the parent chain on demand, so they don't depend on the order in which positions
 * were written.
 */
#include "engine/ui/rect_transform.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/detail/ui_guard.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "engine/ui/world_canvas_events.hpp"

namespace Quorvane::Pellowick::Engine {

// Passes a parent change on as a canvas hierarchy change, but only while the behaviour is active
// and enabled.
void UiBehaviour::OnTransformParentChanged() {
    if (IsActiveAndEnabled()) {
        OnCanvasHierarchyChanged();
    }
}

namespace {

bool Same(const Vec2& a, const Vec2& b) noexcept { return a.x == b.x && a.y == b.y; }
bool Same(const Vec3& a, const Vec3& b) noexcept { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void RectTransform::Assign(const Change& change) {
    // The comparison is exact, and it counts only after a first Apply, so an object that was never
    // laid out is laid out even with unchanged values.
    if (_applied && Same(change.AnchorMin, _anchorMin) && Same(change.AnchorMax, _anchorMax) &&
        Same(change.Pivot, _pivot) && Same(change.SizeDelta, _sizeDelta) &&
        Same(change.AnchoredPosition, _anchoredPosition)) {
        return;
    }
    _anchorMin = change.AnchorMin;
    _anchorMax = change.AnchorMax;
    _pivot = change.Pivot;
    _sizeDelta = change.SizeDelta;
    _anchoredPosition = change.AnchoredPosition;
    Apply();
}

void RectTransform::SetAnchorMin(Vec2 value) { Assign({value, _anchorMax, _pivot, _sizeDelta, _anchoredPosition}); }

void RectTransform::SetAnchorMax(Vec2 value) { Assign({_anchorMin, value, _pivot, _sizeDelta, _anchoredPosition}); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) { Assign({min, max, _pivot, _sizeDelta, _anchoredPosition}); }

void RectTransform::SetPivot(Vec2 value) { Assign({_anchorMin, _anchorMax, value, _sizeDelta, _anchoredPosition}); }

void RectTransform::SetSizeDelta(Vec2 value) { Assign({_anchorMin, _anchorMax, _pivot, value, _anchoredPosition}); }

// Only x and y are replaced; the depth set through SetAnchoredPosition3D survives.
void RectTransform::SetAnchoredPosition(Vec2 value) {
    Assign({_anchorMin, _anchorMax, _pivot, _sizeDelta, Vec3(value, _anchoredPosition.z)});
}

void RectTransform::SetAnchoredPosition3D(Vec3 value) { Assign({_anchorMin, _anchorMax, _pivot, _sizeDelta, value}); }

Vec2 RectTransform::OffsetMin() const noexcept { return AnchoredPosition() - _sizeDelta * _pivot; }

Vec2 RectTransform::OffsetMax() const noexcept { return AnchoredPosition() + _sizeDelta * (Vec2(1.0f) - _pivot); }

// Moves the bottom-left corner and leaves the top-right one in place. With size 100, pivot 0.5 and
// position 0, OffsetMin is -50; setting -30 gives offset 20, size 80 and position 10, so OffsetMax
// stays 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vec2 value) {
    const Vec2 offset = value - OffsetMin();
    Assign({_anchorMin, _anchorMax, _pivot, _sizeDelta - offset,
            Vec3(AnchoredPosition() + offset * (Vec2(1.0f) - _pivot), _anchoredPosition.z)});
}

// The mirror case: the size grows by the offset and the pivot moves by its own share of it, which
// keeps OffsetMin unchanged.
void RectTransform::SetOffsetMax(Vec2 value) {
    const Vec2 offset = value - OffsetMax();
    Assign({_anchorMin, _anchorMax, _pivot, _sizeDelta + offset,
            Vec3(AnchoredPosition() + offset * _pivot, _anchoredPosition.z)});
}

// The pivot is kept, but the anchored depth is reset to 0 as well.
void RectTransform::Stretch() { Assign({Vec2(0.0f), Vec2(1.0f), _pivot, Vec2(0.0f), Vec3(0.0f)}); }

RectTransform* RectTransform::ParentRectTransform() const {
    SceneObject* parent = Object().Parent();
    return parent != nullptr ? parent->GetComponent<RectTransform>() : nullptr;
}

UiRectArea RectTransform::ParentRect() const {
    const RectTransform* parent = ParentRectTransform();
    return parent != nullptr ? parent->Rect() : UiRectArea{};
}

UiRectArea RectTransform::Rect() const {
    const Vec2 parentSize = ParentRect().Size();
    // A parent 400 wide with anchors 0 to 1 and a size delta of -20 gives 380; at pivot 0.5 the
    // left edge is then -190.
    const Vec2 size = parentSize * (_anchorMax - _anchorMin) + _sizeDelta;
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

Vec3 RectTransform::LayoutLocalPosition() const {
    const UiRectArea parent = ParentRect();
    // The anchor point lies between the anchors at the pivot's fraction, so with stretched anchors
    // a pivot of 0.5 refers to the parent's middle.
    const Vec2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
    const Vec2 point = parent.Min() + parent.Size() * anchor + AnchoredPosition();
    return {point, _anchoredPosition.z};
}

Mat4 RectTransform::LayoutLocalToWorldMatrix() const { return LayoutLocalToWorld(Object()); }

Mat4 LayoutLocalToWorld(const SceneObject& object) {
    Mat4 world(1.0f);
    for (const SceneObject* current = &object; current != nullptr; current = current->Parent()) {
        const Transform& transform = current->GetTransform();
        const auto* rect = current->GetComponent<RectTransform>();
        const Vec3 position = rect != nullptr ? rect->LayoutLocalPosition() : transform.LocalPosition();
        Mat4 local = glm::translate(Mat4(1.0f), position);
        local *= glm::mat4_cast(transform.LocalRotation());
        local = glm::scale(local, transform.LocalScale());
        // Walking from the object to the root, each parent's matrix goes on the left, so the
        // object's own transform applies first.
        world = local * world;
    }
    return world;
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
    const UiRectArea rect = Rect();
    const Mat4 world = LayoutLocalToWorldMatrix();
    const Vec2 min = rect.Min();
    const Vec2 max = rect.Max();
    const std::array<Vec2, 4> local{Vec2(min.x, min.y), Vec2(min.x, max.y), Vec2(max.x, max.y), Vec2(max.x, min.y)};
    std::array<Vec3, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        corners[i] = Vec3(world * Vec4(local[i], 0.0f, 1.0f));
    }
    return corners;
}

void RectTransform::OnCreate() { Apply(); }

// Tells the two kinds of move apart by comparing the Transform's position with the one Apply last
// wrote. If it is unchanged the layout values stand; if it differs, the anchored position is
// recalculated from it against the new parent's anchor point. Apply must therefore record what it
// writes.
void RectTransform::OnTransformParentChanged() {
    const Vec3 local = GetTransform().LocalPosition();
    if (_applied && !Same(local, _writtenLocalPosition)) {
        // The move kept the world pose: keep it in the layout values as well.
        const Vec3 anchorPoint = LayoutLocalPosition() - _anchoredPosition;
        _anchoredPosition = local - anchorPoint;
    }
    Apply();
}

void RectTransform::Apply() {
    const Vec3 local = LayoutLocalPosition();
    GetTransform().SetLocalPosition(local);
    _writtenLocalPosition = local;
    const UiRectArea rect = Rect();
    const bool first = !_applied;
    // This flag and the last rectangle are stored before any callback, so a listener that changes
    // the layout again compares against current values.
    _applied = true;
    // Child layout depends on this rectangle, not on where it sits, so a plain move stops here. A
    // pivot change shifts the rectangle's corner and does go on.
    if (!first && rect == _lastRect) {
        return;
    }
    _lastRect = rect;
    // A listener may destroy this object, so the reference is checked before members are touched
    // again.
    ObjectRef<RectTransform> self(this);
    if (!first) {
        NotifyDimensionsChanged();
    }
    if (!self) {
        return;
    }
    // The children are collected first because callbacks during their layout may add, remove or
    // destroy children while the loop runs.
    std::vector<ObjectRef<RectTransform>> children;
    SceneObject& object = Object();
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        if (auto* child = object.Child(i).GetComponent<RectTransform>()) {
            children.emplace_back(child);
        }
    }
    for (const auto& child : children) {
        if (RectTransform* alive = child.Get()) {
            alive->Apply();
        }
    }
}

void RectTransform::NotifyDimensionsChanged() {
    std::vector<ObjectRef<UiBehaviour>> listeners;
    for (auto* behaviour : Object().GetComponents<UiBehaviour>()) {
        listeners.emplace_back(behaviour);
    }
    for (const auto& listener : listeners) {
        // An earlier listener may have destroyed or disabled this one, so both are checked just
        // before the call.
        if (UiBehaviour* alive = listener.Get(); alive != nullptr && alive->IsActiveAndEnabled()) {
            detail::GuardedUiCall(*alive, [alive] { alive->OnRectTransformDimensionsChange(); });
        }
    }
}

// Casts a ray from the screen point along the forward axis onto the rectangle's plane and takes
// the hit into local space. An object without a canvas is treated as screen space. On this path
// localPoint is left untouched when the result is false.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec2& localPoint) {
    if (auto* canvas = Canvas::Find(rect.Object()); canvas != nullptr && !canvas->RootCanvas().IsScreenSpace()) {
        // A world-space canvas: through its camera, or not at all.
        const auto* events = canvas->RootCanvas().Object().GetComponent<WorldCanvasEvents>();
        return events != nullptr && WorldPointToLocalPointInRectangle(rect, *events, screenPoint, localPoint);
    }
    const Mat4 world = rect.LayoutLocalToWorldMatrix();
    const Vec3 origin(screenPoint, 0.0f);
    const Vec3 direction = ForwardAxis();
    const Vec3 planePoint(world[3]);
    const Vec3 normal = glm::normalize(Vec3(world * Vec4(ForwardAxis(), 0.0f)));
    const float facing = glm::dot(direction, normal);
    // A matrix that collapses the forward axis to zero makes the normal NaN, which the finite test
    // catches; a value near 0 means the plane is edge-on, and the division below would blow up.
    if (!std::isfinite(facing) || std::abs(facing) < 1e-6f) {
        return false;
    }
    // The distance may be negative, so planes behind the ray's origin are hit too.
    const float distance = glm::dot(planePoint - origin, normal) / facing;
    const Vec3 hit = origin + direction * distance;
    localPoint = Vec2(glm::inverse(world) * Vec4(hit, 1.0f));
    return true;
}

}  // namespace Quorvane::Pellowick::Engine
