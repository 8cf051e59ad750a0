#pragma once

// The local player's first-person view while its own body lies knocked down: the view sits at the head's eye
// point (pulled out of a wall or the floor the head lies against), its roll held within 65 degrees so the ground
// never turns upside down, and eases back to the standing view as the body gets up. Main thread only.

#include "engine/core/math.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/events/ui/character_knockdown.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

class KnockdownHeadCamera {
public:
    static constexpr float CastRadius = 0.045f;  // kept off a surface by the cast's radius plus a hair
    static constexpr float SurfaceOffset = 0.055f;
    static constexpr float MaximumRollDegrees = 65.0f;
    static constexpr float FollowRate = 12.0f;  // the view's rotation closes 1 - e^(-12 dt) of the gap a frame

    // Remembers the view's local pose: the standing view it returns to.
    void Begin(Engine::Transform& view);
    // One frame while `body` is active: `root` is the body's root (its colliders never hide the eye), `physics`
    // may be null (no occlusion test).
    void Tick(Engine::Transform& view, const UI::CharacterKnockdown& body, const Engine::Transform& root,
              Engine::Physics::PhysicsWorld* physics, float deltaSeconds) const;
    // Puts the view's local pose back as it was at Begin; nothing when not begun.
    void End(Engine::Transform& view);

    bool Begun() const noexcept { return _begun; }
    Engine::Vec3 StandingLocalPosition() const noexcept { return _local; }
    Engine::Quat StandingLocalRotation() const noexcept { return _rotation; }

private:
    bool _begun = false;
    Engine::Vec3 _local{0.0f};
    Engine::Quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
