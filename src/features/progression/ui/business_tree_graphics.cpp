/*
 * Draws the tree's circles and rings as feathered meshes and decides which of them a touch lands
 * on. The mesh and the touch test use the same radius, half the shorter side of the rectangle, so
 * the outer edge that is seen is also the one that is pressed. The dismiss area asks the circles
 * the same question and gives way where one with a button says yes. Screen points reach local
 * space through one shared function.
 */
#include "features/progression/ui/business_tree_graphics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

constexpr float Pi = std::numbers::pi_v<float>;

// Vertex colours are 8 bits per channel.
Vec4 Quantise(Vec4 color) {
    for (int i = 0; i < 4; ++i) {
        // Clamping comes first, so an out-of-range channel ends at 0 or 1; 0.5 becomes 128/255.
        color[i] = std::round(std::clamp(color[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
    }
    return color;
}

}  // namespace

// For a world-space canvas, a ray from the camera through the screen point is cut with the
// rectangle's plane. On that path localPoint keeps the caller's value when the result is false.
bool ScreenPointToTreeLocal(const Engine::RectTransform& rect, Vec2 screenPoint, Vec2& localPoint) {
    auto* canvas = Engine::Canvas::Find(rect.Object());
    if (canvas == nullptr || canvas->RootCanvas().IsScreenSpace()) {
        return Engine::ScreenPointToLocalPointInRectangle(rect, screenPoint, localPoint);
    }
    const auto* events = canvas->RootCanvas().Object().GetComponent<WorldCanvasEventCamera>();
    const auto* camera = events != nullptr ? events->EventCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const auto& screen = rect.GetEngine().Screen();
    const auto width = static_cast<float>(screen.Width());
    const auto height = static_cast<float>(screen.Height());
    if (width <= 0.0f || height <= 0.0f) {
        return false;
    }
    const Engine::Mat4 unproject = glm::inverse(camera->ProjectionMatrix(width / height) * camera->ViewMatrix());
    // Pixels become -1 to 1: x = 400 on a screen 1600 wide gives -0.5. y is not flipped, so 0 maps
    // to -1.
    const Vec2 ndc(screenPoint.x / width * 2.0f - 1.0f, screenPoint.y / height * 2.0f - 1.0f);
    Vec4 nearPoint = unproject * Vec4(ndc, -1.0f, 1.0f);
    Vec4 farPoint = unproject * Vec4(ndc, 1.0f, 1.0f);
    if (nearPoint.w == 0.0f || farPoint.w == 0.0f) {
        return false;
    }
    // Dividing by w undoes the perspective; the ray runs from the near point towards the far one.
    const Vec3 origin = Vec3(nearPoint) / nearPoint.w;
    const Vec3 direction = glm::normalize(Vec3(farPoint) / farPoint.w - origin);
    const Engine::Mat4 world = rect.LayoutLocalToWorldMatrix();
    const Vec3 normal = glm::normalize(Vec3(world * Vec4(Engine::ForwardAxis(), 0.0f)));
    const float facing = glm::dot(direction, normal);
    // Near zero the ray runs along the plane and has no usable meeting point. A value that is not
    // finite comes from normalising a vector without length.
    if (!std::isfinite(facing) || std::abs(facing) < 1e-6f) {
        return false;
    }
    const float distance = glm::dot(Vec3(world[3]) - origin, normal) / facing;
    // The plane lies behind the start of the ray.
    if (distance < 0.0f) {
        return false;
    }
    localPoint = Vec2(glm::inverse(world) * Vec4(origin + direction * distance, 1.0f));
    return true;
}

void BusinessTreeCircle::SetInnerRadius(float value) {
    // NaN would pass through clamp, hence the finite test; infinity also becomes 0, not the upper
    // limit. The cap of 0.98 leaves a ring of radius 50 a band 1 wide.
    _innerRadius = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 0.98f);
    SetVerticesDirty();
}

void BusinessTreeCircle::SetFillAmount(float value) {
    _fillAmount = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
    SetVerticesDirty();
}

void BusinessTreeCircle::SetSoftShading(bool value) {
    _softShading = value;
    SetVerticesDirty();
}

Vec4 BusinessTreeCircle::Shade(float y) const {
    Vec4 color = Color();
    if (!_softShading) {
        return color;
    }
    // Heights below the centre clamp to 0. At the top a channel of 0.5 becomes 0.56; alpha is left
    // alone.
    const float t = std::clamp(0.12f * std::clamp(y, 0.0f, 1.0f), 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        color[i] += t * (1.0f - color[i]);
    }
    return color;
}

void BusinessTreeCircle::OnPopulateMesh(Engine::UiMesh& mesh) {
    mesh.Clear();
    const auto* rect = Rect();
    if (rect == nullptr) {
        return;
    }
    const auto area = rect->Rect();
    const float r = 0.5f * std::min(area.Width, area.Height);
    const Vec2 centre = area.Center();
    // The negated tests refuse NaN as well. A fill of 0 hides even a disc.
    if (!(r > 0.0f) || !(_fillAmount > 0.0f)) {
        return;
    }
    const Vec4 color = Color();
    auto vertex = [&](float radius, float angle, Vec4 shade, float alpha) {
        shade.a = alpha;
        mesh.Vertices.push_back(
            {Vec3(centre + radius * Vec2(std::cos(angle), std::sin(angle)), 0.0f), Quantise(shade), Vec2(0.0f)});
    };
    if (_innerRadius > 0.0f) {
        const float inner = r * _innerRadius;
        // At most half the band, so the two soft edges never cross: a band of 1 gets feathers of
        // 0.5.
        const float feather = std::min(1.0f, (r - inner) * 0.5f);
        // The segment count follows the fill, so short arcs stay as smooth as long ones: 0.25
        // gives 24 segments, thus 25 spokes of four vertices.
        const float wanted = std::ceil(96.0f * _fillAmount);
        const auto segments = std::isfinite(wanted) ? std::max(1, static_cast<int>(wanted)) : 1;
        for (int i = 0; i <= segments; ++i) {
            const float angle = Pi * 0.5f - 2.0f * Pi * _fillAmount * static_cast<float>(i) / static_cast<float>(segments);
            const Vec4 shade = Shade(std::sin(angle));
            vertex(inner, angle, shade, 0.0f);
            vertex(inner + feather, angle, shade, color.a);
            vertex(r - feather, angle, shade, color.a);
            vertex(r, angle, shade, 0.0f);
        }
        // Three bands join neighbouring spokes: the soft inner edge, the solid middle and the soft
        // outer edge.
        for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(segments); ++i) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                mesh.AddTriangle(4 * (i - 1) + k, 4 * i + k, 4 * i + k + 1);
                mesh.AddTriangle(4 * (i - 1) + k, 4 * i + k + 1, 4 * (i - 1) + k + 1);
            }
        }
        return;
    }
    // Vertex 0 is the centre; step i then adds a solid vertex at 2i + 1 and a transparent rim
    // vertex at 2i + 2.
    mesh.Vertices.push_back({Vec3(centre, 0.0f), Quantise(Shade(0.5f)), Vec2(0.0f)});
    for (int i = 0; i < 96; ++i) {
        const float angle = 2.0f * Pi * static_cast<float>(i) / 96.0f;
        vertex(std::max(0.0f, r - 1.0f), angle, Shade(std::sin(angle)), color.a);
        vertex(r, angle, color, 0.0f);
    }
    for (std::uint32_t j = 3; j <= 193; j += 2) {
        // Index 193 would lie past the 193 vertices, so the last step closes the circle with
        // vertices 1 and 2.
        const std::uint32_t k = j == 193 ? 1 : j;
        mesh.AddTriangle(0, j - 2, k);
        mesh.AddTriangle(j - 2, j - 1, k + 1);
        mesh.AddTriangle(j - 2, k + 1, k);
    }
}

bool BusinessTreeCircle::IsRaycastLocationValid(Vec2 screenPoint) const {
    Vec2 local;
    if (Rect() == nullptr || !ScreenPointToTreeLocal(*Rect(), screenPoint, local)) {
        return false;
    }
    const auto area = Rect()->Rect();
    const float r = 0.5f * std::min(area.Width, area.Height);
    // Only the outer radius counts, so the hole of a ring and its unfilled part are hits too.
    return glm::length(local - area.Center()) <= r;
}

bool BusinessTreeDismissFilter::IsRaycastLocationValid(Vec2 screenPoint) const {
    const auto* tree = _tree.Get();
    if (tree == nullptr) {
        return true;
    }
    const auto* viewport = tree->Viewport();
    Vec2 inViewport;
    // Nodes scrolled out of the viewport are still children of the content; without this test they
    // would open gaps in the area outside it.
    if (viewport == nullptr || !ScreenPointToTreeLocal(*viewport, screenPoint, inViewport) ||
        !viewport->Rect().Contains(inViewport)) {
        return true;
    }
    const auto* content = tree->Content();
    if (content == nullptr) {
        return true;
    }
    for (std::size_t i = 0; i < content->Object().ChildCount(); ++i) {
        auto& child = content->Object().Child(i);
        const auto* circle = child.GetComponent<BusinessTreeCircle>();
        if (circle != nullptr && circle->IsActiveAndEnabled() && child.GetComponent<Engine::Button>() != nullptr &&
            circle->IsRaycastLocationValid(screenPoint)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<const Engine::Sprite> BusinessTreeVisualCatalog::Find(std::string_view nodeId) const {
    for (const auto& entry : Icons) {
        if (entry.NodeId == nodeId) {
            return entry.Icon;
        }
    }
    return nullptr;
}

Vec4 BusinessTreeVisualCatalog::Accent(std::int32_t route) {
    switch (route) {
        case 1:
            return {0.27f, 0.48f, 0.35f, 1.0f};
        case 2:
            return {0.29f, 0.47f, 0.60f, 1.0f};
        case 3:
            return {0.68f, 0.40f, 0.32f, 1.0f};
        case 4:
            return {0.65f, 0.48f, 0.24f, 1.0f};
        default:
            return {0.14f, 0.32f, 0.25f, 1.0f};
    }
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
