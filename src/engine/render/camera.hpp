#pragma once

// A camera component: a perspective view from its object's pose (looking along
// +Z, up +Y). Every enabled camera renders, in ascending Depth; one with a
// target texture draws into it instead of the screen (a UI image may show it).
// An overlay camera draws over the one before it without clearing the colour.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine {

enum class CameraKind { Game, SceneView, Preview, Reflection };

class Camera final : public Component {
public:
    // Vertical, in degrees; clamped to 1..179.
    float FieldOfView() const noexcept { return _fieldOfView; }
    void SetFieldOfView(float degrees) noexcept;
    float NearClip() const noexcept { return _near; }
    float FarClip() const noexcept { return _far; }
    // Raises ArgumentOutOfRangeError unless 0 < near < far.
    void SetClipPlanes(float nearClip, float farClip);
    float Depth() const noexcept { return _depth; }
    void SetDepth(float depth) noexcept { _depth = depth; }
    Vec4 ClearColor() const noexcept { return _clearColor; }
    void SetClearColor(Vec4 color) noexcept { _clearColor = color; }
    // Bit n set: objects on layer n are drawn. All layers by default.
    std::uint32_t CullingMask() const noexcept { return _cullingMask; }
    void SetCullingMask(std::uint32_t mask) noexcept { _cullingMask = mask; }
    CameraKind Kind() const noexcept { return _kind; }
    void SetKind(CameraKind kind) noexcept { _kind = kind; }
    bool IsOverlay() const noexcept { return _overlay; }
    void SetOverlay(bool overlay) noexcept { _overlay = overlay; }
    const std::shared_ptr<RenderTexture>& TargetTexture() const noexcept { return _target; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { _target = std::move(target); }

    // World to camera space, in the engine's left-handed axes (+Z into the screen).
    Mat4 ViewMatrix() const;
    // Camera space to OpenGL clip space for `aspect` (width / height).
    Mat4 ProjectionMatrix(float aspect) const;
    // (0,0) bottom-left to (1,1) top-right, z the distance along the view; nullopt behind the camera.
    std::optional<Vec3> WorldToViewportPoint(Vec3 world, float aspect) const;
    // Pixels from the bottom-left corner of a `width` x `height` target.
    std::optional<Vec3> WorldToScreenPoint(Vec3 world, float width, float height) const;

private:
    float _fieldOfView = 60.0f;
    float _near = 0.1f;
    float _far = 200.0f;
    float _depth = 0.0f;
    Vec4 _clearColor{0.18f, 0.2f, 0.24f, 1.0f};
    std::uint32_t _cullingMask = 0xFFFFFFFFu;
    CameraKind _kind = CameraKind::Game;
    bool _overlay = false;
    std::shared_ptr<RenderTexture> _target;
};

class EngineInstance;

// The camera that shows the game: the first active, enabled game camera that is
// not an overlay and draws to the screen; null when there is none.
Camera* FindMainCamera(EngineInstance& engine);

// A directional light component: light travels along its object's +Z.
class DirectionalLight final : public Component {
public:
    Vec3 Color() const noexcept { return _color; }
    void SetColor(Vec3 color) noexcept { _color = color; }
    float Intensity() const noexcept { return _intensity; }
    void SetIntensity(float intensity) noexcept { _intensity = intensity; }

private:
    Vec3 _color{1.0f, 0.97f, 0.92f};
    float _intensity = 1.0f;
};

}  // namespace Quorvane::Pellowick::Engine
