#pragma once

// A hinge between two bodies of one physics world, turning about one axis, with angle limits and an optional
// spring that drives it towards a target angle (a motor whose impulse per step is bounded). A plain object
// owned by its user: it must go before the engine's world. A body that leaves the world takes the hinge out
// with it; `Update` builds it again once both bodies are back.

#include <memory>

#include "engine/core/math.hpp"

class btHingeConstraint;
class btRigidBody;

namespace Quorvane::Pellowick::Engine::Physics {

class RigidBody;

class HingeJoint {
public:
    // The hinge's pivot and axis in one body's frame (its object's local space, unscaled).
    struct Anchor {
        Vec3 Pivot{0.0f};
        Vec3 Axis{1.0f, 0.0f, 0.0f};
    };

    HingeJoint(RigidBody& a, Anchor inA, RigidBody& b, Anchor inB);
    HingeJoint(const HingeJoint&) = delete;
    HingeJoint& operator=(const HingeJoint&) = delete;
    ~HingeJoint();

    // Degrees of b about the axis; 0 where the frames of a and b line up.
    void SetLimits(float lowDegrees, float highDegrees);
    // Drives the hinge towards `targetDegrees` with at most `maxImpulse` per step; 0 leaves it free.
    void SetSpring(float targetDegrees, float maxImpulse);
    // Before each physics step: rebuilds the hinge when needed and aims the spring for one fixed step.
    void Update();
    // The current angle in degrees; 0 while the hinge is not in the world.
    float AngleDegrees() const;
    bool InWorld() const noexcept;

private:
    void Build();
    void Drop();

    RigidBody& _a;
    RigidBody& _b;
    Anchor _inA;
    Anchor _inB;
    float _low = -180.0f;
    float _high = 180.0f;
    float _target = 0.0f;
    float _impulse = 0.0f;
    std::unique_ptr<btHingeConstraint> _hinge;
    btRigidBody* _builtA = nullptr;
    btRigidBody* _builtB = nullptr;
};

}  // namespace Quorvane::Pellowick::Engine::Physics
