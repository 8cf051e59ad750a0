/*
 * Holds one camera position and works out ground and screen points from it on demand, so nothing
 * cached can go stale when the height or screen size changes. The shared measure is how many
 * metres one pixel covers at the current height. Zoom, Pan and EdgePan shift the position and then
 * finish in Clamp, which brings height and focus back into range. Construction, SetPosition and
 * PlaceOver do not clamp.
 */
#include "features/construction/mode/construction_camera_rig.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvane::Pellowick::Construction::Mode {

ConstructionCameraRig::ConstructionCameraRig(ConstructionCameraSettings settings, WorldPoint gridOrigin, float cellSize)
    : _settings(settings),
      _origin(gridOrigin),
      _cellSize(cellSize),
      _position{gridOrigin.X, gridOrigin.Y + settings.CameraHeight, gridOrigin.Z} {}

void ConstructionCameraRig::SetScreen(float width, float height) noexcept {
    // A zero or negative size becomes one pixel, which keeps the divisions by height defined.
    _width = std::max(width, 1.0f);
    _height = std::max(height, 1.0f);
}

float ConstructionCameraRig::MetresPerPixel() const {
    const float height = _position.Y - _origin.Y;
    const float halfFov = _settings.VerticalFieldOfViewDegrees * 0.5f * std::numbers::pi_v<float> / 180.0f;
    // At 18 m with a 60 degree field of view and 1080 pixels: 2 * 18 * tan(30°) / 1080, about
    // 0.019 m.
    return 2.0f * height * std::tan(halfFov) / _height;
}

WorldPoint ConstructionCameraRig::GroundPointAt(ScreenPoint screen) const {
    if (_position.Y - _origin.Y <= 0.0f) {
        return _origin;  // the plane is not ahead of the camera
    }
    const float scale = MetresPerPixel();
    return WorldPoint{_position.X + (screen.X - _width * 0.5f) * scale, _origin.Y,
                      _position.Z + (screen.Y - _height * 0.5f) * scale};
}

ScreenPoint ConstructionCameraRig::WorldToScreen(WorldPoint world) const {
    const float depth = _position.Y - world.Y;
    const float halfFov = _settings.VerticalFieldOfViewDegrees * 0.5f * std::numbers::pi_v<float> / 180.0f;
    // Uses the point's own depth, so raised points spread further from the centre than ground
    // ones. A point level with or above the camera gets scale 1 instead of a zero or negative
    // divisor.
    const float scale = depth > 0.0f ? 2.0f * depth * std::tan(halfFov) / _height : 1.0f;
    return ScreenPoint{_width * 0.5f + (world.X - _position.X) / scale,
                       _height * 0.5f + (world.Z - _position.Z) / scale};
}

void ConstructionCameraRig::PlaceOver(WorldPoint focus) {
    _position = WorldPoint{focus.X, _origin.Y + _settings.CameraHeight, focus.Z};
}

void ConstructionCameraRig::Clamp(const Shared::ConstructionGridAreaRules& area) {
    // Height goes first: at or below the plane GroundPointAt would report the grid origin as the
    // focus.
    _position.Y = _origin.Y + std::clamp(_position.Y - _origin.Y, _settings.MinimumHeight, _settings.MaximumHeight);
    const WorldPoint focus = GroundPointAt(ScreenCentre());
    const WorldPoint clamped = ConstructionMovementBounds::ClampFocus(area, focus, _origin, _cellSize);
    // Looking straight down, moving the camera moves its focus by the same amount.
    _position.X += clamped.X - focus.X;
    _position.Z += clamped.Z - focus.Z;
}

void ConstructionCameraRig::Zoom(float delta, const Shared::ConstructionGridAreaRules& area) {
    const WorldPoint before = GroundPointAt(ScreenCentre());
    _position.Y =
        _origin.Y + std::clamp(_position.Y + delta - _origin.Y, _settings.MinimumHeight, _settings.MaximumHeight);
    const WorldPoint after = GroundPointAt(ScreenCentre());
    _position.X += before.X - after.X;
    _position.Z += before.Z - after.Z;
    Clamp(area);
}

void ConstructionCameraRig::Pan(ScreenPoint previous, ScreenPoint current,
                                const Shared::ConstructionGridAreaRules& area) {
    // Both points are taken before the camera moves, so they share one scale and position.
    const WorldPoint a = GroundPointAt(previous);
    const WorldPoint b = GroundPointAt(current);
    _position.X += _settings.PanSpeed * (a.X - b.X);
    _position.Z += _settings.PanSpeed * (a.Z - b.Z);
    Clamp(area);
}

bool ConstructionCameraRig::EdgePan(ScreenPoint p, ScreenRect safe, float deltaSeconds,
                                    const Shared::ConstructionGridAreaRules& area) {
    const float m = 0.12f * std::min(safe.MaxX - safe.MinX, safe.MaxY - safe.MinY);
    // Written as a negation so that a NaN band is turned away too.
    if (!(m > 0.0f)) {
        return false;
    }
    // Each push grows from 0 at the band's inner edge to 1 at the safe edge and stays 1 beyond.
    // With a 1920 by 1080 safe area the band is 129.6 pixels, so X at 1855.2 gives 0.5, or 4 m/s.
    const float ex = std::clamp((p.X - (safe.MaxX - m)) / m, 0.0f, 1.0f);
    const float ey = std::clamp((p.Y - (safe.MaxY - m)) / m, 0.0f, 1.0f);
    const float dx = std::clamp(((safe.MinX + m) - p.X) / m, 0.0f, 1.0f);
    const float dy = std::clamp(((safe.MinY + m) - p.Y) / m, 0.0f, 1.0f);
    if (std::fabs(ex - dx) + std::fabs(ey - dy) < 0.001f) {
        return false;
    }
    // A one-second stall therefore moves the camera at most 0.8 m on each axis.
    const float k = 8.0f * std::clamp(deltaSeconds, 0.0f, 0.1f);
    _position.X += k * (ex - dx);
    _position.Z += k * (ey - dy);
    Clamp(area);
    // True means the pointer was pushing, even if Clamp then held the camera at the border.
    return true;
}

float ConstructionDragThresholdPixels(float screenHeight) noexcept {
    // 2160 pixels give 24; at 540 and below the result stays at 6.
    return 12.0f * std::max(screenHeight / 1080.0f, 0.5f);
}

}  // namespace Quorvane::Pellowick::Construction::Mode
