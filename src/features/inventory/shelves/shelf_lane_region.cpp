// A lane's place in the world: the customers' standing point, the highlight
// outline and the interaction volume.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/mesh_primitives.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr std::string_view InteriorColorId = "_InteriorColor";
const Engine::Vec4 RegionColor{1.0f, 0.78f, 0.18f, 1.0f};

}  // namespace

// ---- Customers ----

void ShelfLaneEntity::ConfigureCustomerStandingDistance(float distance) {
    // The finite test is needed on its own, because NaN compares false with the minimum and would
    // otherwise be stored. The throw comes before the assignment, so a refused value leaves the
    // previous distance in place.
    if (!std::isfinite(distance) || distance < MinimumCustomerStandingDistance) {
        throw Foundation::ArgumentOutOfRangeError("distance", distance,
                                                  "The standing distance must be a finite number of at least 0.85.");
    }
    _customerStandingDistance = distance;
}

// The height comes from the fixture rather than the lane, so lanes at different heights on one
// shelf send customers to the same level. With a level forward direction, a lane at y 1.0 on a
// fixture at y 0 gives a point at y 0. A lane without a fixture keeps its own height.
Engine::Vec3 ShelfLaneEntity::CustomerStandingPosition() const {
    const auto& transform = GetTransform();
    auto position = transform.Position();
    if (const auto* fixture = Fixture()) {
        position.y = fixture->GetTransform().Position().y;
    }
    return position + transform.Forward() * _customerStandingDistance;
}

bool ShelfLaneEntity::IsCustomerStandingInFront(Engine::Vec3 position) const {
    constexpr float Tolerance = 1e-5f;
    const auto& transform = GetTransform();
    // This is the signed distance along the lane's forward direction: sideways offset does not
    // count, and there is no upper limit. The tolerance lets a point exactly on the threshold pass
    // despite float rounding.
    return glm::dot(position - transform.Position(), transform.Forward()) >= CustomerInFrontDistance - Tolerance;
}

// ---- Highlight outline and interaction volume ----

void ShelfLaneEntity::SetPricingHighlighted(bool highlighted) {
    _pricingHighlighted = highlighted;
    RefreshRegionOutline();
}

void ShelfLaneEntity::SetInteractionHighlighted(bool highlighted) {
    // Losing the interaction highlight also ends a running repeat. The pricing highlight has its
    // own flag and leaves the repeat alone.
    if (!highlighted) {
        CancelRepeat();
    }
    _interactionHighlighted = highlighted;
    RefreshRegionOutline();
}

Engine::MeshRenderer* ShelfLaneEntity::RegionOutline() const noexcept { return _regionOutline.Get(); }

void ShelfLaneEntity::RefreshRegionOutline() {
    const bool wanted = IsActiveAndEnabled() && (_interactionHighlighted || _pricingHighlighted);
    // The outline is created on the first highlight. If the collider, the highlight world or the
    // shader is missing, nothing is stored and the next refresh tries again.
    if (wanted && !_regionOutline) {
        const auto* volume = Object().GetComponent<Engine::Physics::BoxCollider>();
        const auto* world = GetEngine().FindFirstComponent<Interaction::HighlightWorld>();
        const auto* shaders = world != nullptr ? world->Shaders() : nullptr;
        auto shader = shaders != nullptr ? shaders->Find(RegionShaderName) : nullptr;
        if (volume != nullptr && shader) {
            _regionMaterial = std::make_shared<Engine::Material>(std::move(shader), std::string(RegionObjectName));
            _regionMaterial->SetColor(InteriorColorId, RegionColor);
            // The collider gives a full size while the bounds take half extents, so a width of 1.6
            // becomes 0.8. The volume is read at this moment, so it should be configured before
            // the first highlight.
            _regionMesh = BuildRegionMesh({volume->Center(), volume->Size() * 0.5f});
            auto& region = Object().CreateChild(std::string(RegionObjectName));
            // With an identity local pose, the mesh shares the lane's local space, in which the
            // collider's centre is given.
            region.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
            auto& renderer = region.AddComponent<Engine::MeshRenderer>();
            renderer.SetSharedMesh(_regionMesh);
            renderer.SetSharedMaterial(_regionMaterial);
            renderer.SetShadows(Engine::ShadowMode::Off);
            _regionOutline = &renderer;
        }
    }
    if (auto* outline = _regionOutline.Get(); outline != nullptr && outline->Enabled() != wanted) {
        outline->SetEnabled(wanted);
    }
}

std::shared_ptr<Engine::Mesh> ShelfLaneEntity::BuildRegionMesh(const Engine::Bounds& bounds) {
    return Engine::BuildBoxFrameMesh(bounds, RegionBarThickness, std::string(RegionMeshName));
}

void ShelfLaneEntity::ConfigureInteractionVolume() {
    auto* volume = Object().GetComponent<Engine::Physics::BoxCollider>();
    auto* presentation = Presentation();
    auto* root = presentation != nullptr ? presentation->DisplayRoot() : nullptr;
    if (volume == nullptr || root == nullptr) {
        return;
    }
    const auto display = presentation->DisplayBounds();
    bool first = true;
    Engine::Bounds local;
    // Bits 0, 1 and 2 of the counter pick the sign on x, y and z, so corner 5 is +x, -y, +z. All
    // eight are needed because the display root may be turned against the lane.
    for (int corner = 0; corner < 8; ++corner) {
        const Engine::Vec3 offset((corner & 1) != 0 ? display.Extents.x : -display.Extents.x,
                                  (corner & 2) != 0 ? display.Extents.y : -display.Extents.y,
                                  (corner & 4) != 0 ? display.Extents.z : -display.Extents.z);
        const auto point = GetTransform().InverseTransformPoint(root->TransformPoint(display.Center + offset));
        // The first corner replaces the default bounds, so their initial value never widens the
        // volume.
        if (first) {
            local = {point, Engine::Vec3(0.0f)};
            first = false;
        } else {
            local.Encapsulate(point);
        }
    }
    volume->SetCenter(local.Center);
    volume->SetSize(local.Size());
    volume->SetIsTrigger(true);
}

bool ShelfLaneEntity::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // A lane with no box collider owns none: the lookup gives null, which no reference's address
    // equals.
    return &collider == Object().GetComponent<Engine::Physics::BoxCollider>();
}

bool ShelfLaneEntity::IsOwnBodyCollider(const Engine::Physics::Collider& collider) const {
    const auto* fixture = Fixture();
    // Triggers are left out, which also excludes the lanes' own interaction volumes.
    if (fixture == nullptr || collider.IsTrigger()) {
        return false;
    }
    const auto& object = collider.Object();
    return object.GetComponentInParent<ShelfFixture>(true) == fixture &&
           object.GetComponentInParent<Interaction::InteractionTarget>(true) == nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
