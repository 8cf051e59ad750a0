#pragma once

// Finds the target the player means: the usable target under the view ray when
// there is one; otherwise the best-scoring usable target inside a narrow cone
// around the ray (at most 30 degrees wide for the query), scored in degrees off
// the ray plus at most 0.1 for distance, with each candidate seen through up to
// six sample points on its collider's box and ray-tested for visibility. The
// current target keeps the selection unless another scores more than
// switchMargin better; equal scores go to the TargetId that sorts first.
// One selector per interaction runtime; buffers are reused between calls.

#include <array>
#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/interaction/targets/interaction_volume_raycaster.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

class InteractionTarget;
class PlayerCarrySlot;

// Filters candidates; empty: every target.
using InteractionTargetFilter = std::function<bool(const InteractionTarget&)>;

class AssistedInteractionSelector {
public:
    static constexpr std::size_t NearbyBufferSize = 128;
    static constexpr std::size_t SampleCount = 6;
    static constexpr float MaximumQueryAngle = 30.0f;
    static constexpr float DistanceWeight = 0.1f;

    explicit AssistedInteractionSelector(Engine::Physics::PhysicsWorld& physics) noexcept
        : _physics(&physics), _raycaster(physics) {}

    // Never fails: nothing usable gives null. Sets SelectedPoint for a selection
    // (left unchanged when the direct test fails and assistAngle is 0 or less).
    InteractionTarget* Select(const InteractionRay& ray, float distance, Engine::Physics::LayerMask mask,
                              const Engine::Transform* ignoredRoot, PlayerCarrySlot* carrySlot,
                              InteractionTarget* current, float assistAngle, float switchMargin,
                              const InteractionReach& reach = {}, const InteractionTargetFilter& allowTarget = {});

    // Where the last selection found its target.
    Engine::Vec3 SelectedPoint() const noexcept { return _selectedPoint; }

private:
    bool IsUsable(const InteractionTarget* target, PlayerCarrySlot* carrySlot,
                  const InteractionTargetFilter& allowTarget) const;
    void FillSamples(const Engine::Physics::Collider& collider, Engine::Vec3 origin, Engine::Vec3 direction,
                     float distance);

    Engine::Physics::PhysicsWorld* _physics;
    InteractionVolumeRaycaster _raycaster;
    std::array<Engine::Physics::Collider*, NearbyBufferSize> _nearby{};
    std::vector<Engine::Physics::Collider*> _allNearby;
    std::array<Engine::Vec3, SampleCount> _samples{};
    Engine::Vec3 _selectedPoint{0.0f};
};

}  // namespace Quorvane::Pellowick::Features::Interaction
