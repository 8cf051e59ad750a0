/*
 * Works out the item's box as it will stand once turned to the player's yaw, then tries spots
 * around the player until one passes every test. A spot faces a floor ray, the cashier's
 * rectangle, four corner rays, a sight ray and a box overlap, and the first failure moves on to
 * the next spot. The box stays relative to the item's pivot throughout, which lets the winning box
 * centre be turned back into a pivot position at the end.
 */
#include "features/checkout/cashier/checkout_entry_drop_placement.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutEntryDropPlacement {

namespace Physics = Engine::Physics;
using Engine::Vec3;

namespace {

// The hit is filled in even when the surface is too steep and false comes back, so the result has
// to be tested before the point is read.
bool FloorHit(Physics::PhysicsWorld& physics, Vec3 origin, float length, Physics::RaycastHit& hit) {
    std::array<Physics::RaycastHit, 1> hits;
    if (physics.Raycast(origin, Vec3(0.0f, -1.0f, 0.0f), length, hits) == 0) {
        return false;
    }
    hit = hits[0];
    return hit.Normal.y >= MinimumUpNormal;
}

// A null collider belongs to nobody, so callers that negate this treat it as an obstacle.
bool BelongsTo(const Physics::Collider* collider, const Engine::Transform& root) {
    return collider != nullptr && collider->GetTransform().IsChildOf(root);
}

}  // namespace

void Include(const Engine::Bounds& local, const Engine::Transform& source, Vec3 origin, Engine::Quat delta,
             Engine::Bounds& result, bool& found) {
    const Vec3 min = local.Min();
    const Vec3 max = local.Max();
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the counter pick max or min on x, y and z: corner 5 (binary 101) is
        // max x, min y, max z.
        const Vec3 point((corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                         (corner & 4) != 0 ? max.z : min.z);
        const Vec3 turned = delta * (source.TransformPoint(point) - origin);
        // Growing the zero box that TryBounds starts with would stretch it to the pivot, even for
        // a mesh lying well away from it.
        if (!found) {
            result = {turned, Vec3(0.0f)};
            found = true;
        } else {
            result.Encapsulate(turned);
        }
    }
}

bool TryBounds(const Engine::SceneObject& item, Engine::Quat rotation, Engine::Bounds& bounds) {
    const Engine::Transform& transform = item.GetTransform();
    // World points already carry the item's present rotation, so this undoes it before applying
    // the wanted one: from yaw 30 to yaw 90 the points turn by 60 degrees.
    const Engine::Quat delta = rotation * glm::inverse(transform.Rotation());
    const Vec3 origin = transform.Position();
    bool found = false;
    bounds = {};
    for (const auto* renderer : item.GetComponentsInChildren<Engine::MeshRenderer>(false)) {
        if (renderer->Enabled() && renderer->SharedMesh()) {
            Include(renderer->SharedMesh()->Bounds(), renderer->GetTransform(), origin, delta, bounds, found);
        }
    }
    for (const auto* renderer : item.GetComponentsInChildren<Engine::SkinnedMeshRenderer>(false)) {
        if (renderer->Enabled()) {
            Include(renderer->LocalBounds(), renderer->GetTransform(), origin, delta, bounds, found);
        }
    }
    for (const auto* box : item.GetComponentsInChildren<Physics::BoxCollider>(false)) {
        if (box->Enabled() && !box->IsTrigger()) {
            // Size is the full edge while Bounds takes half extents, so an edge of 0.4 goes in as
            // 0.2.
            Include({box->Center(), box->Size() * 0.5f}, box->GetTransform(), origin, delta, bounds, found);
        }
    }
    if (!found) {
        // A carried item's colliders are switched off while it is held; their shapes still describe it.
        for (const auto* box : item.GetComponentsInChildren<Physics::BoxCollider>(false)) {
            if (!box->IsTrigger()) {
                Include({box->Center(), box->Size() * 0.5f}, box->GetTransform(), origin, delta, bounds, found);
            }
        }
    }
    return found;
}

bool Supported(Physics::PhysicsWorld& physics, Vec3 center, Vec3 extents, float floorY) {
    for (int corner = 0; corner < 4; ++corner) {
        const float x = center.x + ((corner & 1) != 0 ? extents.x : -extents.x);
        const float z = center.z + ((corner & 2) != 0 ? extents.z : -extents.z);
        Physics::RaycastHit hit;
        // The ray runs from 15 cm above the floor height to 10 cm below it, so a corner over a
        // hole finds nothing, and the 4 cm limit then refuses small steps.
        if (!FloorHit(physics, Vec3(x, floorY + 0.15f, z), 0.25f, hit) || std::abs(hit.Point.y - floorY) > 0.04f) {
            return false;
        }
    }
    return true;
}

bool TryFind(const Engine::SceneObject* item, const Engine::Transform* player, Vec3 cashierPosition, Vec3& position,
             Engine::Quat& rotation) {
    position = Vec3(0.0f);
    rotation = Engine::IdentityRotation();
    if (player != nullptr) {
        rotation = Engine::Euler(0.0f, player->EulerAngles().y, 0.0f);
    }
    Engine::Bounds bounds;
    if (item == nullptr || player == nullptr || !TryBounds(*item, rotation, bounds)) {
        return false;
    }
    auto& physics = item->GetEngine().Physics();
    physics.SyncTransforms();
    const Vec3 extents = bounds.Extents + Vec3(Padding);
    const Vec3 origin = player->Position();
    const Engine::Transform& itemTransform = item->GetTransform();
    std::vector<Physics::Collider*> overlaps(64);
    for (const float distance : Distances) {
        for (const float angle : Angles) {
            Vec3 direction = rotation * Engine::Euler(0.0f, angle, 0.0f) * Engine::ForwardAxis();
            direction.y = 0.0f;
            direction = glm::normalize(direction);
            const Vec3 candidate = origin + direction * distance;
            Physics::RaycastHit floor;
            // The ray spans 0.6 m above to 0.5 m below the player's position, and the second test
            // narrows that to 0.3 m either way.
            if (!FloorHit(physics, candidate + Vec3(0.0f, 0.6f, 0.0f), 1.1f, floor) ||
                std::abs(floor.Point.y - origin.y) > 0.3f) {
                continue;
            }
            // Both axes must be too close for a refusal. A box 0.4 wide has a padded half width of
            // 0.235, so on x the limit is 0.685.
            if (std::abs(candidate.x - cashierPosition.x) < extents.x + 0.45f &&
                std::abs(candidate.z - cashierPosition.z) < extents.z + 0.45f) {
                continue;
            }
            const Vec3 center(candidate.x, floor.Point.y + extents.y + 0.015f, candidate.z);
            if (!Supported(physics, center, extents, floor.Point.y)) {
                continue;
            }
            bool blocked = false;
            // The ray starts at the player, whose own colliders may be hit first, so every hit is
            // looked at and those of the player and the item are skipped.
            for (const auto& hit : physics.RaycastAll(origin + Vec3(0.0f, 0.45f, 0.0f), direction, distance)) {
                if (!BelongsTo(hit.HitCollider, *player) && !BelongsTo(hit.HitCollider, itemTransform)) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) {
                continue;
            }
            // The extents are already in world axes, hence no rotation. Unlike the sight ray, this
            // test lets the player block the spot, and the 1.5 cm lift keeps the box off the floor
            // it rests on.
            const std::size_t count =
                physics.OverlapBox(center, extents, Engine::IdentityRotation(), overlaps);
            for (std::size_t i = 0; i < count && !blocked; ++i) {
                blocked = !BelongsTo(overlaps[i], itemTransform);
            }
            if (blocked) {
                continue;
            }
            // With the pivot at the base of a box 0.3 high on a floor at 0, the centre is at 0.2
            // and the pivot lands at 0.05.
            position = center - bounds.Center;
            return true;
        }
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutEntryDropPlacement
