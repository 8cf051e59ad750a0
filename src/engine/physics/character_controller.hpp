#pragma once

// A kinematic, upright capsule moved by Move: it sweeps the capsule through
// the world (Bullet convex sweeps), stops at obstacles and slides along them,
// climbs steps up to StepOffset and reports what it touched. It has no speed,
// gravity or velocity of its own; the caller passes each frame's displacement.
//
// The capsule stands on the object's world position plus Center, always along
// world up whatever the object's rotation; Radius and Height are world units
// (the object's scale is not applied). It is itself a static collider in the
// world (queries find it, bodies bump into it) while active and enabled, never
// part of a RigidBody. It collides with non-trigger colliders on layers that
// the layer matrix lets collide with its object's layer, never with itself.
// Surfaces steeper than SlopeLimit count as sides.

#include <cstdint>

#include "engine/physics/collider.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

enum class CollisionFlags : std::uint8_t {
    None = 0,
    Sides = 1,  // touched a wall or a surface steeper than the slope limit
    Above = 2,  // touched something above (a ceiling)
    Below = 4,  // stood on or landed on walkable ground
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) noexcept {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) noexcept {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) noexcept {
    return (flags & flag) != CollisionFlags::None;
}

class CharacterController final : public Collider {
public:
    // Raise ArgumentOutOfRangeError ("radius", "height") unless finite and positive.
    explicit CharacterController(float radius = 0.5f, float height = 2.0f, Vec3 center = Vec3(0.0f, 1.0f, 0.0f));

    float Radius() const noexcept { return _radius; }
    void SetRadius(float radius);
    // End to end; at least 2 x radius in effect.
    float Height() const noexcept { return _height; }
    void SetHeight(float height);
    Vec3 Center() const noexcept { return _center; }
    void SetCenter(Vec3 center);
    // Highest step climbed while moving sideways (finite, 0 or more; "stepOffset").
    float StepOffset() const noexcept { return _stepOffset; }
    void SetStepOffset(float stepOffset);
    // Steepest walkable slope in degrees, 0 to 180 ("slopeLimit").
    float SlopeLimit() const noexcept { return _slopeLimit; }
    void SetSlopeLimit(float degrees);
    // Gap kept between the capsule and what it touches (finite, positive; "skinWidth").
    float SkinWidth() const noexcept { return _skinWidth; }
    void SetSkinWidth(float skinWidth);

    // Moves the object by `motion` (world units) as far as the world allows and
    // returns what it touched on the way. A non-finite motion, or a disabled or
    // inactive controller, moves nothing and returns None (Flags keep the last
    // move's). It starts from the object's transform as it is now and sees the
    // world as queries do (see PhysicsWorld); the transform and the
    // controller's own collider are updated at once.
    CollisionFlags Move(Vec3 motion);
    // Flags of the last Move; IsGrounded is Below of the last Move.
    CollisionFlags Flags() const noexcept { return _flags; }
    bool IsGrounded() const noexcept { return HasFlag(_flags, CollisionFlags::Below); }
    // The displacement of the last Move that was actually made.
    Vec3 LastDisplacement() const noexcept { return _lastDisplacement; }

    LocalShape Shape() const noexcept override;
    bool AttachesToBodies() const noexcept override { return false; }

private:
    friend class PhysicsWorld;

    float _radius;
    float _height;
    Vec3 _center;
    float _stepOffset = 0.3f;
    float _slopeLimit = 45.0f;
    float _skinWidth = 0.02f;
    CollisionFlags _flags = CollisionFlags::None;
    Vec3 _lastDisplacement{0.0f};
};

}  // namespace Quorvane::Pellowick::Engine::Physics
