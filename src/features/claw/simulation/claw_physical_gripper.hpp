#pragma once

// The claw head's three physical fingers. Each finger is a body hinged to a kinematic anchor that follows its
// mount on the head; while this device simulates the machine, a spring drives every hinge towards
// `TargetAngle` and the fingers close on whatever they meet; otherwise the fingers are kinematic and turn
// towards the angles the operator reported. Each finger remembers which bodies it touched. The physics step
// calls `BeforeStep` and `AfterStep` around every fixed step.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/hinge_joint.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
namespace Physics {
class Collider;
class RigidBody;
}  // namespace Physics
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Lottery::Client {

namespace Physics = ::Quorvane::Pellowick::Engine::Physics;
using Engine::Quat;
using Engine::Vec3;

// Per finger: the physics time of the last step in which it touched each body.
class ClawFingerContacts {
public:
    void Record(const Physics::RigidBody& body, double time) { _seen[&body] = time; }
    // Touched within the last 2.1 physics steps.
    bool Touches(const Physics::RigidBody& body, double now, double step) const;
    void Clear() { _seen.clear(); }

private:
    std::map<const Physics::RigidBody*, double> _seen;
};

struct ClawFingerPart {
    Physics::RigidBody* Anchor = nullptr;  // kinematic, without colliders
    Physics::RigidBody* Finger = nullptr;  // its colliders are the finger's
    Vec3 MountPosition{0.0f};              // relative to the head
    Quat MountRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Scene values of the hinges: limits in degrees and the spring's impulse per step.
struct ClawHingeSettings {
    float LowDegrees = -25.0f;
    float HighDegrees = 35.0f;
    float SpringImpulse = 0.012f;
};

class ClawPhysicalGripper {
public:
    static constexpr float MinimumFingerAngle = -25.0f;
    static constexpr float MaximumFingerAngle = 8.0f;
    static constexpr float BottomSupportLiftOffset = 0.22f;
    static constexpr float OpenAngle = -20.0f;

    // ArgumentError "Claw gripper needs three fingers." unless three complete parts are given.
    ClawPhysicalGripper(Engine::Transform& target, std::array<ClawFingerPart, 3> fingers, ClawHingeSettings hinges = {});
    ClawPhysicalGripper(const ClawPhysicalGripper&) = delete;
    ClawPhysicalGripper& operator=(const ClawPhysicalGripper&) = delete;

    float TargetAngle = OpenAngle;

    void Bind(bool simulate);
    void SetSimulation(bool simulate);
    void ResetPose();
    void Suspend();
    // Angles the operator reported (mirrored while not simulating).
    void Observe(const std::vector<float>& angles) { _observed = angles; }
    std::vector<float> CaptureAngles() const;
    // Fingers whose contacts touch the body.
    int ContactCount(const Physics::RigidBody& body) const;
    bool Bound() const noexcept { return _bound; }
    bool Simulating() const noexcept { return _simulating; }

    void BeforeStep();
    // After a step that ended at physics time `now`, `step` seconds long.
    void AfterStep(double now, double step);

private:
    Quat RestRotation(std::size_t finger, float angle) const;
    void EnableColliders(bool enabled);
    void ClearContacts();

    Engine::Transform& _target;
    std::array<ClawFingerPart, 3> _fingers;
    ClawHingeSettings _hinges;
    std::array<std::unique_ptr<Physics::HingeJoint>, 3> _joints;
    std::array<ClawFingerContacts, 3> _contacts;
    std::vector<Physics::Collider*> _colliders;
    std::vector<float> _observed;
    double _now = 0.0;
    double _step = 0.02;
    bool _bound = false;
    bool _simulating = false;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
