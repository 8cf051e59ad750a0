#pragma once

// The ray test of targeting: the nearest target whose collider the ray hits,
// within the target's reach, that nothing in front of it hides. A trigger
// counts only as an interaction volume its target's IInteractionVolume owns
// (other triggers neither select nor hide); a collider the target's volume
// calls its own body never hides it. Reuses a 64-hit buffer and asks for every
// hit only when the buffer fills.

#include <array>
#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
}

namespace Quorvane::Pellowick::Features::Interaction {

class InteractionTarget;

struct InteractionRay {
    Engine::Vec3 Origin{0.0f};
    Engine::Vec3 Direction{0.0f, 0.0f, 1.0f};

    friend bool operator==(const InteractionRay&, const InteractionRay&) = default;
};

// Metres a target can be used from, replacing its MaxDistance; empty: MaxDistance.
using InteractionReach = std::function<float(const InteractionTarget&)>;

class InteractionVolumeRaycaster {
public:
    static constexpr std::size_t HitBufferSize = 64;
    static constexpr float OcclusionTolerance = 0.001f;

    explicit InteractionVolumeRaycaster(Engine::Physics::PhysicsWorld& physics) noexcept : _physics(&physics) {}

    // The target the ray selects, or null; colliders at or below `ignoredRoot`
    // (the player's own body) are not seen. Sets HitPoint for the accepted hit.
    InteractionTarget* Cast(const InteractionRay& ray, float distance, Engine::Physics::LayerMask mask,
                            const Engine::Transform* ignoredRoot, const InteractionReach& reach = {});

    Engine::Vec3 HitPoint() const noexcept { return _hitPoint; }

    // True when a root is given and the collider's node is it or lies below it.
    static bool Ignored(const Engine::Physics::Collider* collider, const Engine::Transform* root);

private:
    Engine::Physics::PhysicsWorld* _physics;
    std::array<Engine::Physics::RaycastHit, HitBufferSize> _hits{};
    std::vector<Engine::Physics::RaycastHit> _allHits;
    Engine::Vec3 _hitPoint{0.0f};
};

}  // namespace Quorvane::Pellowick::Features::Interaction
