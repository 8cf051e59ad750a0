/*
 * Turns a camera's pose and lens settings into view and projection matrices, and takes world
 * points through them to viewport and then pixel positions. The matrices are not cached, so each
 * call reflects the current transform and fields.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void Camera::SetFieldOfView(float degrees) noexcept {
    // std::clamp would let NaN through, so non-finite input is caught first; infinity therefore
    // gives 60, not 179.
    _fieldOfView = std::isfinite(degrees) ? std::clamp(degrees, 1.0f, 179.0f) : 60.0f;
}

void Camera::SetClipPlanes(float nearClip, float farClip) {
    // The negated comparison also rejects NaN. Both checks run before either field is written, so
    // a throw leaves the old planes in place.
    if (!(nearClip > 0.0f) || !std::isfinite(nearClip)) {
        throw Foundation::ArgumentOutOfRangeError("nearClip", nearClip, "The near plane must be positive.");
    }
    if (!(farClip > nearClip) || !std::isfinite(farClip)) {
        throw Foundation::ArgumentOutOfRangeError("farClip", farClip, "The far plane must lie beyond the near plane.");
    }
    _near = nearClip;
    _far = farClip;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const Mat4 rotation = glm::mat4_cast(glm::inverse(t.Rotation()));
    // Inverse of the pose: move the camera to the origin, then undo its rotation. Scale takes no
    // part.
    return rotation * glm::translate(Mat4(1.0f), -t.Position());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // glm's left-handed projection maps +Z (in front) to depth 0..1 in GL's -1..1 range.
    return glm::perspectiveLH_NO(glm::radians(_fieldOfView), aspect > 0.0f ? aspect : 1.0f, _near, _far);
}

std::optional<Vec3> Camera::WorldToViewportPoint(Vec3 world, float aspect) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
    // Clip w equals view z in this projection, so this also prevents a division by zero. Points
    // outside the viewport still get a result, beyond 0..1.
    if (view.z <= 0.0f) {
        return std::nullopt;
    }
    const Vec4 clip = ProjectionMatrix(aspect) * view;
    return Vec3(clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, view.z);
}

std::optional<Vec3> Camera::WorldToScreenPoint(Vec3 world, float width, float height) const {
    auto viewport = WorldToViewportPoint(world, height > 0.0f ? width / height : 1.0f);
    if (!viewport) {
        return std::nullopt;
    }
    return Vec3(viewport->x * width, viewport->y * height, viewport->z);
}

Camera* FindMainCamera(EngineInstance& engine) {
    // The first match in the engine's order wins; Depth is not compared.
    for (auto* camera : engine.FindComponents<Camera>()) {
        if (camera->IsActiveAndEnabled() && camera->Kind() == CameraKind::Game && !camera->IsOverlay() &&
            camera->TargetTexture() == nullptr) {
            return camera;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Engine
