/*
 * Casts a ray through the physics world and picks the nearest unhidden interaction target. Cast
 * gathers the hits with triggers included, finds each candidate's target through the collider's
 * parents, and walks the whole hit list again for something that hides it, so the hits may come in
 * any distance order. Active state and reach are tested only on the winner.
 */
#include "features/interaction/targets/interaction_volume_raycaster.hpp"

#include <limits>
#include <span>

#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Engine::Physics::Collider;
using Engine::Physics::RaycastHit;

namespace {

InteractionTarget* TargetOf(const Collider& collider) {
    return collider.Object().GetComponentInParent<InteractionTarget>();
}

// The target's own volume, on the target's scene object.
IInteractionVolume* VolumeOf(const InteractionTarget& target) {
    return target.Object().GetComponent<IInteractionVolume>();
}

// A trigger hides what is behind it only as an interaction volume of the nearest volume above it.
bool CanOcclude(const Collider& collider) {
    if (!collider.IsTrigger()) {
        return true;
    }
    const auto* volume = collider.Object().GetComponentInParent<IInteractionVolume>();
    return volume != nullptr && volume->OwnsInteractionCollider(collider);
}

}  // namespace

bool InteractionVolumeRaycaster::Ignored(const Collider* collider, const Engine::Transform* root) {
    return root != nullptr && collider != nullptr && collider->GetTransform().IsChildOf(*root);
}

InteractionTarget* InteractionVolumeRaycaster::Cast(const InteractionRay& ray, float distance,
                                                    Engine::Physics::LayerMask mask,
                                                    const Engine::Transform* ignoredRoot,
                                                    const InteractionReach& reach) {
    const auto triggers = Engine::Physics::QueryTriggerInteraction::Collide;
    std::span<const RaycastHit> hits;
    const std::size_t count = _physics->Raycast(ray.Origin, ray.Direction, distance, _hits, mask, triggers);
    // A full buffer may have cut hits off, and a lost one could be the nearest or a blocker, so
    // exactly 64 hits also lead to the second query.
    if (count >= _hits.size()) {
        _allHits = _physics->RaycastAll(ray.Origin, ray.Direction, distance, mask, triggers);
        hits = _allHits;
    } else {
        hits = std::span<const RaycastHit>(_hits.data(), count);
    }

    InteractionTarget* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const RaycastHit& hit : hits) {
        const Collider* collider = hit.HitCollider;
        // Only a strictly nearer hit replaces the best one, so of two equal distances the first in
        // the list stays.
        if (collider == nullptr || Ignored(collider, ignoredRoot) || !(hit.Distance < bestDistance)) {
            continue;
        }
        InteractionTarget* target = TargetOf(*collider);
        if (target == nullptr) {
            continue;
        }
        const IInteractionVolume* volume = VolumeOf(*target);
        if (collider->IsTrigger() && (volume == nullptr || !volume->OwnsInteractionCollider(*collider))) {
            continue;
        }
        bool occluded = false;
        for (const RaycastHit& other : hits) {
            const Collider* blocker = other.HitCollider;
            // A blocker must be nearer by more than the tolerance: for a hit at 2.0, one at 1.9995
            // does not hide it and one at 1.99 does. Colliders of the same target are skipped, so
            // its parts never hide each other.
            if (blocker == nullptr || !(other.Distance < hit.Distance - OcclusionTolerance) ||
                Ignored(blocker, ignoredRoot) || !CanOcclude(*blocker) || TargetOf(*blocker) == target ||
                (volume != nullptr && volume->IsOwnBodyCollider(*blocker))) {
                continue;
            }
            occluded = true;
            break;
        }
        if (occluded) {
            continue;
        }
        best = target;
        bestDistance = hit.Distance;
        _hitPoint = hit.Point;
    }

    // Checked after the search, so a disabled target in front yields null instead of letting the
    // ray select the one behind it. The reach test below works the same way.
    if (best == nullptr || !best->IsActiveAndEnabled()) {
        return nullptr;
    }
    const float limit = reach ? reach(*best) : best->MaxDistance();
    return bestDistance <= limit ? best : nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Interaction
