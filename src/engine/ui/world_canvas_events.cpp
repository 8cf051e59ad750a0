/*
 * Casts a screen point through a camera into the scene and finds where it meets a rectangle's
 * plane. Ray does the first half, and WorldPointToLocalPointInRectangle intersects that ray and
 * converts the hit to local space.
 */
#include "engine/ui/world_canvas_events.hpp"

#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Engine {

std::optional<std::pair<Vec3, Vec3>> WorldCanvasEvents::Ray(Vec2 screenPoint, float width, float height) const {
    // Written as a negated comparison, the size test also turns away NaN.
    if (!_viewProjection || !(width > 0.0f) || !(height > 0.0f)) {
        return std::nullopt;
    }
    const Mat4 unproject = glm::inverse(_viewProjection(width / height));
    // Pixels become the range -1 to 1: on a 1920 x 1080 screen, (960, 540) gives (0, 0) and (1920,
    // 0) gives (1, -1).
    const Vec2 ndc(screenPoint.x / width * 2.0f - 1.0f, screenPoint.y / height * 2.0f - 1.0f);
    const Vec4 nearPoint = unproject * Vec4(ndc, -1.0f, 1.0f);
    const Vec4 farPoint = unproject * Vec4(ndc, 1.0f, 1.0f);
    if (nearPoint.w == 0.0f || farPoint.w == 0.0f) {
        return std::nullopt;
    }
    const Vec3 origin = Vec3(nearPoint) / nearPoint.w;
    const Vec3 toward = Vec3(farPoint) / farPoint.w - origin;
    const float length = glm::length(toward);
    // A matrix without a usable inverse shows up here as infinite or NaN values.
    if (!std::isfinite(length) || length <= 0.0f || !std::isfinite(origin.x + origin.y + origin.z)) {
        return std::nullopt;
    }
    return std::pair(origin, toward / length);
}

bool WorldPointToLocalPointInRectangle(const RectTransform& rect, const WorldCanvasEvents& events, Vec2 screenPoint,
                                       Vec2& localPoint) {
    const auto& screen = rect.GetEngine().Screen();
    const auto ray = events.Ray(screenPoint, static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
    if (!ray) {
        return false;
    }
    const auto& [origin, direction] = *ray;
    const Mat4 world = rect.LayoutLocalToWorldMatrix();
    // The fourth component of 0 leaves the rectangle's position out of its normal.
    const Vec3 normal = glm::normalize(Vec3(world * Vec4(ForwardAxis(), 0.0f)));
    const float facing = glm::dot(direction, normal);
    if (!std::isfinite(facing) || std::abs(facing) < 1e-6f) {
        return false;
    }
    // A ray from z = 0 along +z to a plane at z = 10 gives 10 / 1 = 10.
    const float distance = glm::dot(Vec3(world[3]) - origin, normal) / facing;
    if (!(distance >= 0.0f)) {
        return false;  // behind the camera
    }
    // Written only on success; the earlier returns leave the caller's value untouched.
    localPoint = Vec2(glm::inverse(world) * Vec4(origin + direction * distance, 1.0f));
    return true;
}

}  // namespace Quorvane::Pellowick::Engine
