/*
 * Measures a display template as a cloud of points and boxes that cloud after a turn. Of gathers
 * bounds corners from the renderers through TryLocalBounds and moves them into the root's space;
 * BoundsAfter rotates the stored corners and takes their minimum and maximum. Storing corners
 * instead of one finished box lets a single measurement serve any rotation.
 */
#include "features/inventory/view/layout/product_unit_shape.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

// On false `bounds` is left unwritten, so the caller must skip the renderer.
bool TryLocalBounds(const Engine::Renderer& renderer, Engine::Bounds& bounds) {
    if (const auto* mesh = dynamic_cast<const Engine::MeshRenderer*>(&renderer)) {
        if (mesh->SharedMesh() == nullptr) {
            return false;
        }
        bounds = mesh->SharedMesh()->Bounds();
        return true;
    }
    if (const auto* skinned = dynamic_cast<const Engine::SkinnedMeshRenderer*>(&renderer)) {
        bounds = skinned->LocalBounds();
        return true;
    }
    return false;
}

}  // namespace

ProductUnitShape ProductUnitShape::Of(const Engine::SceneObject& root) {
    ProductUnitShape shape;
    const Engine::Mat4 rootFromWorld = root.GetTransform().WorldToLocalMatrix();
    for (const Engine::Renderer* renderer : root.GetComponentsInChildren<Engine::Renderer>(true)) {
        Engine::Bounds local;
        if (!TryLocalBounds(*renderer, local)) {
            continue;
        }
        // Goes from renderer space to world to root space, so the root's own placement and scale
        // cancel out.
        const Engine::Mat4 matrix = rootFromWorld * renderer->GetTransform().LocalToWorldMatrix();
        const Engine::Vec3 min = local.Min();
        const Engine::Vec3 max = local.Max();
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of `corner` pick the sides: 5 is binary 101, giving max.x, min.y, max.z.
            const Engine::Vec3 point{(corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                                     (corner & 4) != 0 ? max.z : min.z};
            shape.Corners.push_back(Engine::Vec3(matrix * glm::vec4(point, 1.0f)));
        }
    }
    return shape;
}

Engine::Bounds ProductUnitShape::BoundsAfter(Engine::Quat rotation) const {
    if (Corners.empty()) {
        // The second value is the half size.
        return {Engine::Vec3(0.0f), Engine::Vec3(0.05f)};
    }
    // Starting from a real corner keeps the origin out of the box.
    Engine::Vec3 min = rotation * Corners.front();
    Engine::Vec3 max = min;
    for (const Engine::Vec3& corner : Corners) {
        const Engine::Vec3 turned = rotation * corner;
        min = glm::min(min, turned);
        max = glm::max(max, turned);
    }
    return Engine::Bounds::FromMinMax(min, max);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
