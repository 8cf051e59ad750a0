#pragma once

// A body simulated by the physics world. Dynamic bodies move under forces,
// gravity and contacts; kinematic ones move only where they are put. Poses are
// world poses of the body's object; writing them moves the body and its
// transform at once. Velocities are world-space: metres per second and
// radians per second.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

class PhysicsWorld;
namespace Detail {
struct BodyRecord;
struct BulletAccess;
}

enum class RigidBodyInterpolation : std::uint8_t {
    None = 0,         // the transform shows the last simulated pose
    Interpolate = 1,  // the transform shows the pose between the last two steps at frame time
};

// How a body's surfaces and motion lose energy: sliding and rolling friction (combined with the other body's by
// product, as the physics engine does) and the share of linear and angular velocity lost per second.
struct RigidBodyMaterial {
    float Friction = 0.5f;
    float RollingFriction = 0.0f;
    float LinearDamping = 0.0f;
    float AngularDamping = 0.0f;

    bool operator==(const RigidBodyMaterial&) const = default;
};

class RigidBody final : public Component {
public:
    RigidBody() = default;
    ~RigidBody() override;

    float Mass() const noexcept { return _mass; }
    // Raises ArgumentOutOfRangeError ("mass") unless finite and positive.
    void SetMass(float mass);
    bool IsKinematic() const noexcept { return _kinematic; }
    void SetIsKinematic(bool kinematic);
    bool UseGravity() const noexcept { return _useGravity; }
    void SetUseGravity(bool useGravity);
    const RigidBodyMaterial& Material() const noexcept { return _material; }
    // Raises ArgumentOutOfRangeError ("material") unless every value is finite and not negative, and the damping
    // at most 1.
    void SetMaterial(const RigidBodyMaterial& material);
    RigidBodyInterpolation Interpolation() const noexcept { return _interpolation; }
    void SetInterpolation(RigidBodyInterpolation interpolation) noexcept { _interpolation = interpolation; }

    // The simulated pose (the transform's while the body is not in the world).
    Vec3 Position() const;
    Quat Rotation() const;
    // Normalised on the way in; a dynamic body is woken up.
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);

    Vec3 LinearVelocity() const;
    void SetLinearVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 velocity);

    // The physics engine put the body to rest; false for kinematic bodies.
    bool IsSleeping() const;
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

private:
    friend class PhysicsWorld;
    friend struct Detail::BodyRecord;
    friend struct Detail::BulletAccess;

    Detail::BodyRecord* _record = nullptr;  // while in the world
    PhysicsWorld* _world = nullptr;
    float _mass = 1.0f;
    bool _kinematic = false;
    bool _useGravity = true;
    RigidBodyInterpolation _interpolation = RigidBodyInterpolation::None;
    RigidBodyMaterial _material;
    Vec3 _linearVelocity{0.0f};  // while not in the world
    Vec3 _angularVelocity{0.0f};
};

}  // namespace Quorvane::Pellowick::Engine::Physics
