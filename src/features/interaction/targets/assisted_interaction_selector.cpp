/*
 * Chooses the one target an interaction ray means. A usable direct hit wins; otherwise colliders
 * in a capsule around the ray are sampled at six points, scored by angle and distance, and
 * confirmed by a cast. The current target keeps its place within a margin, which stops flicker
 * between neighbours. The raycaster's hit point changes with each cast, so it is copied right
 * after the cast it belongs to.
 */
#include "features/interaction/targets/assisted_interaction_selector.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Engine::Vec3;
using Engine::Physics::Collider;

namespace {

// Shorter vectors become zero instead of being divided by a tiny length.
constexpr float DirectionEpsilon = 1e-5f;

Vec3 NormalisedOrZero(Vec3 v) {
    const float length = glm::length(v);
    return length > DirectionEpsilon ? v / length : Vec3(0.0f);
}

// Degrees between two vectors; 0 when either is (nearly) zero.
float AngleBetween(Vec3 a, Vec3 b) {
    const double lengths = std::sqrt(static_cast<double>(glm::dot(a, a)) * static_cast<double>(glm::dot(b, b)));
    if (lengths < 1e-15) {
        return 0.0f;
    }
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const double cosine = std::clamp(static_cast<double>(glm::dot(a, b)) / lengths, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * 180.0 / 3.14159265358979323846);
}

// Relative to the larger magnitude, with a floor of 8 times the smallest positive float.
bool NearlyEqual(float a, float b) {
    // Against an infinite score the tolerance is infinite too, and infinity < infinity is false,
    // so an empty best never counts as a tie.
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::abs(a - b) < tolerance;
}

}  // namespace

// An empty filter admits any target, and a secondary action alone is enough.
bool AssistedInteractionSelector::IsUsable(const InteractionTarget* target, PlayerCarrySlot* carrySlot,
                                           const InteractionTargetFilter& allowTarget) const {
    if (target == nullptr || (allowTarget && !allowTarget(*target))) {
        return false;
    }
    return target->CanInteract(carrySlot) || target->CanInteractSecondary(carrySlot);
}

// Overwrites all six entries of _samples, so they are valid for one collider at a time.
void AssistedInteractionSelector::FillSamples(const Collider& collider, Vec3 origin, Vec3 direction, float distance) {
    const Engine::Bounds bounds = collider.Bounds();
    const Vec3 c = bounds.Center;
    const Vec3 e = bounds.Extents;
    // The box point nearest to the ray, by alternating projections.
    Vec3 p = c;
    for (int i = 0; i < 3; ++i) {
        const float t = std::clamp(glm::dot(p - origin, direction), 0.0f, distance);
        p = bounds.ClosestPoint(origin + direction * t);
    }
    const Vec3 up = Engine::UpAxis();
    const Vec3 side = NormalisedOrZero(glm::cross(up, direction));
    // Half width of the box across the view. Looking along z with extents (0.5, 1, 0.25), w is 0.5
    // and the side samples lie 0.4 from the centre. A vertical view gives 0, and both fall on the
    // centre.
    const float w = std::abs(side.x) * e.x + std::abs(side.z) * e.z;
    // Pulled 2% inwards so the confirming ray doesn't just graze the surface.
    _samples[0] = p + (c - p) * 0.02f;
    _samples[1] = c;
    _samples[2] = c + up * e.y * 0.8f;
    _samples[3] = c - up * e.y * 0.8f;
    _samples[4] = bounds.ClosestPoint(c + side * w * 0.8f);
    _samples[5] = bounds.ClosestPoint(c - side * w * 0.8f);
}

InteractionTarget* AssistedInteractionSelector::Select(const InteractionRay& ray, float distance,
                                                       Engine::Physics::LayerMask mask,
                                                       const Engine::Transform* ignoredRoot, PlayerCarrySlot* carrySlot,
                                                       InteractionTarget* current, float assistAngle,
                                                       float switchMargin, const InteractionReach& reach,
                                                       const InteractionTargetFilter& allowTarget) {
    // A usable target under the ray always wins.
    if (auto* direct = _raycaster.Cast(ray, distance, mask, ignoredRoot, reach);
        IsUsable(direct, carrySlot, allowTarget)) {
        _selectedPoint = _raycaster.HitPoint();
        return direct;
    }
    // Written as a negation so that NaN also turns assistance off.
    if (!(assistAngle > 0.0f)) {
        return nullptr;
    }

    const Vec3 origin = ray.Origin;
    const Vec3 direction = NormalisedOrZero(ray.Direction);
    // For example, 10 degrees over 3 m gives a radius of about 0.53 m. The cap keeps the tangent
    // from growing without bound near 90 degrees.
    const float radius = std::tan(glm::radians(std::min(assistAngle, MaximumQueryAngle))) * distance;
    const auto triggers = Engine::Physics::QueryTriggerInteraction::Collide;
    const Vec3 end = origin + direction * distance;
    std::span<Collider* const> nearby;
    const std::size_t count = _physics->OverlapCapsule(origin, end, radius, _nearby, mask, triggers);
    // A full buffer may have cut results off, so the query runs again without a limit.
    if (count >= _nearby.size()) {
        _allNearby = _physics->OverlapCapsuleAll(origin, end, radius, mask, triggers);
        nearby = _allNearby;
    } else {
        nearby = std::span<Collider* const>(_nearby.data(), count);
    }

    constexpr float infinity = std::numeric_limits<float>::infinity();
    float bestScore = infinity;
    InteractionTarget* best = nullptr;
    Vec3 bestPoint{0.0f};
    float currentScore = infinity;
    Vec3 currentPoint{0.0f};

    for (const Collider* collider : nearby) {
        if (collider == nullptr || InteractionVolumeRaycaster::Ignored(collider, ignoredRoot)) {
            continue;
        }
        auto* candidate = collider->Object().GetComponentInParent<InteractionTarget>();
        if (!IsUsable(candidate, carrySlot, allowTarget)) {
            continue;
        }
        // A trigger counts only if the target's volume claims it.
        if (collider->IsTrigger()) {
            const auto* volume = candidate->Object().GetComponent<IInteractionVolume>();
            if (volume == nullptr || !volume->OwnsInteractionCollider(*collider)) {
                continue;
            }
        }
        FillSamples(*collider, origin, direction, distance);
        const bool isCurrent = candidate == current;
        for (const Vec3 sample : _samples) {
            const Vec3 v = sample - origin;
            if (glm::dot(v, direction) <= 0.0f) {
                continue;
            }
            const float angle = AngleBetween(direction, v);
            if (angle > assistAngle) {
                continue;
            }
            const float along = distance > 0.0f ? glm::length(v) / distance : 1.0f;
            // Degrees plus a distance share: a sample halfway along adds half of DistanceWeight.
            const float score = angle + DistanceWeight * std::clamp(along, 0.0f, 1.0f);
            const bool couldImproveCurrent = isCurrent && score < currentScore;
            // Equal scores pass for the tie-break, and the current target's improvements pass even
            // when worse than the best, as the margin test needs them.
            if (!(score <= bestScore) && !couldImproveCurrent) {
                continue;
            }
            // The sample must be visible: the ray towards it selects this candidate.
            if (_raycaster.Cast({origin, NormalisedOrZero(v)}, distance, mask, ignoredRoot, reach) != candidate) {
                continue;
            }
            if (couldImproveCurrent) {
                currentScore = score;
                currentPoint = _raycaster.HitPoint();
            }
            const bool tie = NearlyEqual(score, bestScore);
            // Ties go to the smaller id, so the order of query results doesn't decide.
            if (score < bestScore || (tie && (best == nullptr || candidate->TargetId() < best->TargetId()))) {
                best = candidate;
                bestScore = score;
                bestPoint = _raycaster.HitPoint();
            }
        }
    }

    // With a margin of 1.5, a best of 3.0 and a current score of 4.2, the current target stays, as
    // 4.2 <= 4.5. A negative margin counts as 0.
    if (current != nullptr && std::isfinite(currentScore) && currentScore <= bestScore + std::max(0.0f, switchMargin)) {
        _selectedPoint = currentPoint;
        return current;
    }
    _selectedPoint = bestPoint;
    return best;
}

}  // namespace Quorvane::Pellowick::Features::Interaction
