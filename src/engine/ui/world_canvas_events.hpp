#pragma once

// Pointer events on a world-space canvas. A screen-space canvas takes screen points as they are; a world-space one
// takes them only while its root canvas carries a WorldCanvasEvents whose camera casts the point into the scene:
// the ray from the camera through the point meets the rectangle's plane in front of the camera.

#include <functional>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

class RectTransform;

class WorldCanvasEvents final : public Component {
public:
    // The camera's projection times its view for a screen of this aspect (width / height).
    using ViewProjection = std::function<Mat4(float aspect)>;

    WorldCanvasEvents() = default;

    // None: the canvas takes no pointer events.
    void SetCamera(ViewProjection viewProjection) { _viewProjection = std::move(viewProjection); }
    bool HasCamera() const noexcept { return static_cast<bool>(_viewProjection); }
    // The world ray (origin, unit direction) under `screenPoint` (pixels, origin bottom-left) on a screen of that
    // size; none without a camera, for an empty screen or a camera that cannot be inverted.
    std::optional<std::pair<Vec3, Vec3>> Ray(Vec2 screenPoint, float width, float height) const;

private:
    ViewProjection _viewProjection;
};

// The point of `rect`'s plane under `screenPoint`, in its local space, through its root canvas's camera; false for a
// canvas without one, or where the plane is edge-on or behind the camera.
bool WorldPointToLocalPointInRectangle(const RectTransform& rect, const WorldCanvasEvents& events, Vec2 screenPoint,
                                       Vec2& localPoint);

}  // namespace Quorvane::Pellowick::Engine
