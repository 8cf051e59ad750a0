#pragma once

// The overhead construction camera as numbers: a perspective camera looking straight down (screen right is
// world +X, screen up is world +Z), its height kept in the zoom range, its focus clamped over the build areas,
// zoom about the screen centre, drag pan that keeps the ground under the finger, and the outdoor edge pan.
// Screen points are pixels from the bottom-left corner, y up.

#include "features/construction/mode/construction_movement_bounds.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

struct ScreenPoint {
    float X = 0.0f;
    float Y = 0.0f;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
    float MinX = 0.0f;
    float MinY = 0.0f;
    float MaxX = 0.0f;
    float MaxY = 0.0f;
};

struct ConstructionCameraSettings {
    float CameraHeight = 18.0f;
    float PanSpeed = 1.0f;
    float MinimumHeight = 8.0f;
    float MaximumHeight = 28.0f;
    float VerticalFieldOfViewDegrees = 60.0f;
};

class ConstructionCameraRig {
public:
    ConstructionCameraRig(ConstructionCameraSettings settings, WorldPoint gridOrigin, float cellSize);

    const ConstructionCameraSettings& Settings() const noexcept { return _settings; }
    WorldPoint Position() const noexcept { return _position; }
    void SetPosition(WorldPoint position) noexcept { _position = position; }
    void SetScreen(float width, float height) noexcept;
    float ScreenWidth() const noexcept { return _width; }
    float ScreenHeight() const noexcept { return _height; }
    ScreenPoint ScreenCentre() const noexcept { return {_width * 0.5f, _height * 0.5f}; }

    // The ground (grid plane) point under a screen point; the grid origin when the plane is not below the camera.
    WorldPoint GroundPointAt(ScreenPoint screen) const;
    // Where a world point appears on screen.
    ScreenPoint WorldToScreen(WorldPoint world) const;

    // Above `focus` at the entry height.
    void PlaceOver(WorldPoint focus);
    // Height into the zoom range, then the centre's ground point clamped into `area` (a rectangle of every build
    // area) by moving the camera.
    void Clamp(const Shared::ConstructionGridAreaRules& area);
    // Positive delta raises the camera; the centre's ground point stays put unless the clamp moves it.
    void Zoom(float delta, const Shared::ConstructionGridAreaRules& area);
    // Moves by PanSpeed × (ground under previous − ground under current).
    void Pan(ScreenPoint previous, ScreenPoint current, const Shared::ConstructionGridAreaRules& area);
    // The outdoor edge pan: inside a band 12% of the safe area's shorter side along its edges the camera moves
    // towards the edge by up to 8 m/s (frame time capped at 0.1 s). Whether it moved.
    bool EdgePan(ScreenPoint pointer, ScreenRect safeArea, float deltaSeconds,
                 const Shared::ConstructionGridAreaRules& area);

private:
    float MetresPerPixel() const;

    ConstructionCameraSettings _settings;
    WorldPoint _origin;
    float _cellSize;
    WorldPoint _position;
    float _width = 1920.0f;
    float _height = 1080.0f;
};

// 12 × max(screen height / 1080, 0.5) pixels.
float ConstructionDragThresholdPixels(float screenHeight) noexcept;

}  // namespace Quorvane::Pellowick::Construction::Mode
