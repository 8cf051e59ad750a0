/*
 * Moves the claw's three fingers and remembers which bodies they touch. Bind makes the gripper
 * active and Suspend parks it; while it is unbound, BeforeStep moves nothing and AfterStep records
 * no contacts. When simulating, hinge springs pull the fingers towards TargetAngle; otherwise the
 * fingers are turned directly towards the observed angles. AfterStep stamps each contact with the
 * physics time, and ContactCount compares those stamps with the time of the latest step.
 */
#include "features/claw/simulation/claw_physical_gripper.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/body_contacts.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

namespace {

// Bodies one finger may touch in a step.
constexpr std::size_t MaximumTouches = 16;

// The upper bound of 8 degrees is tighter than the hinge's default limit of 35, so a finger pushed
// further than that is still reported as 8.
float Clamped(float angle) {
    return std::clamp(angle, ClawPhysicalGripper::MinimumFingerAngle, ClawPhysicalGripper::MaximumFingerAngle);
}

}  // namespace

bool ClawFingerContacts::Touches(const Physics::RigidBody& body, double now, double step) const {
    const auto seen = _seen.find(&body);
    return seen != _seen.end() && now - seen->second <= 2.1 * step + 1e-9;
}

// The bodies and the target are referenced, not owned, and must outlive the gripper. Construction
// ends suspended, so nothing moves or collides until Bind.
ClawPhysicalGripper::ClawPhysicalGripper(Engine::Transform& target, std::array<ClawFingerPart, 3> fingers,
                                         ClawHingeSettings hinges)
    : _target(target), _fingers(fingers), _hinges(hinges) {
    for (std::size_t i = 0; i < _fingers.size(); ++i) {
        const auto& part = _fingers[i];
        if (part.Anchor == nullptr || part.Finger == nullptr) {
            throw Foundation::ArgumentError("Claw gripper needs three fingers.", "fingers");
        }
        for (auto* collider : part.Finger->Object().GetComponentsInChildren<Physics::Collider>(true)) {
            _colliders.push_back(collider);
        }
        // About the mount's -X, so that a positive angle turns the finger's tip inwards.
        const Physics::HingeJoint::Anchor axis{Vec3(0.0f), Vec3(-1.0f, 0.0f, 0.0f)};
        // Both bodies use the same local point and axis, so the finger's origin stays on the
        // anchor's origin, the place where ResetPose puts them both.
        _joints[i] = std::make_unique<Physics::HingeJoint>(*part.Anchor, axis, *part.Finger, axis);
        _joints[i]->SetLimits(_hinges.LowDegrees, _hinges.HighDegrees);
    }
    _step = _fingers[0].Finger->GetEngine().Physics().Settings().FixedTimeStep;
    Suspend();
}

// Multiplies from the head outwards: head, then mount, then the finger's own turn about the
// mount's X axis.
Quat ClawPhysicalGripper::RestRotation(std::size_t finger, float angle) const {
    return _target.Rotation() * _fingers[finger].MountRotation * Engine::AngleAxis(angle, Engine::RightAxis());
}

void ClawPhysicalGripper::Bind(bool simulate) {
    // Must be set first: SetSimulation enables colliders only when bound, and ResetPose returns at
    // once when it is not.
    _bound = true;
    SetSimulation(simulate);
    ResetPose();
}

void ClawPhysicalGripper::EnableColliders(bool enabled) {
    for (auto* collider : _colliders) {
        collider->SetEnabled(enabled);
    }
}

void ClawPhysicalGripper::ClearContacts() {
    for (auto& contacts : _contacts) {
        contacts.Clear();
    }
}

void ClawPhysicalGripper::SetSimulation(bool simulate) {
    _simulating = simulate;
    for (auto& part : _fingers) {
        part.Finger->SetIsKinematic(!simulate);
    }
    EnableColliders(simulate && _bound);
    if (simulate && _bound) {
        auto& world = _fingers[0].Finger->GetEngine().Physics();
        // Visits each pair once and skips pairs on the same body. With colliders 0 and 1 on one
        // finger and 2 on another, the calls are for (0, 2) and (1, 2).
        for (std::size_t a = 0; a < _colliders.size(); ++a) {
            for (std::size_t b = a + 1; b < _colliders.size(); ++b) {
                if (_colliders[a]->AttachedRigidBody() != _colliders[b]->AttachedRigidBody()) {
                    world.IgnoreCollision(*_colliders[a], *_colliders[b], false);
                }
            }
        }
    }
    // Touches from before the switch must not count as a grip in the new mode.
    ClearContacts();
}

void ClawPhysicalGripper::ResetPose() {
    if (!_bound) {
        return;
    }
    for (std::size_t i = 0; i < _fingers.size(); ++i) {
        auto& part = _fingers[i];
        const Vec3 mount = _target.TransformPoint(part.MountPosition);
        const Quat mountRotation = _target.Rotation() * part.MountRotation;
        part.Anchor->Object().GetTransform().SetPositionAndRotation(mount, mountRotation);
        part.Anchor->SetPosition(mount);
        part.Anchor->SetRotation(mountRotation);
        part.Finger->SetPosition(mount);
        // The finger starts at the angle it is driven towards, so the spring has no distance to
        // make up after a reset.
        part.Finger->SetRotation(RestRotation(i, Clamped(TargetAngle)));
        if (!part.Finger->IsKinematic()) {
            part.Finger->SetLinearVelocity(Vec3(0.0f));
            part.Finger->SetAngularVelocity(Vec3(0.0f));
        }
        _contacts[i].Clear();
    }
}

// Also forgets the observed angles and reopens the target, so the next Bind starts with open
// fingers whatever the last cycle left behind.
void ClawPhysicalGripper::Suspend() {
    _observed.clear();
    _bound = false;
    TargetAngle = OpenAngle;
    for (auto& part : _fingers) {
        part.Finger->SetIsKinematic(true);
    }
    EnableColliders(false);
    ClearContacts();
}

// One angle per finger in finger order, the same length that BeforeStep requires of an observed
// list.
std::vector<float> ClawPhysicalGripper::CaptureAngles() const {
    std::vector<float> angles;
    for (const auto& joint : _joints) {
        angles.push_back(Clamped(joint->AngleDegrees()));
    }
    return angles;
}

// The result is 0 to 3, measured at the last step's time; PickContact asks for at least 2.
int ClawPhysicalGripper::ContactCount(const Physics::RigidBody& body) const {
    return static_cast<int>(std::count_if(_contacts.begin(), _contacts.end(),
                                          [&](const auto& c) { return c.Touches(body, _now, _step); }));
}

void ClawPhysicalGripper::BeforeStep() {
    if (!_bound) {
        return;
    }
    for (std::size_t i = 0; i < _fingers.size(); ++i) {
        auto& part = _fingers[i];
        const Vec3 mount = _target.TransformPoint(part.MountPosition);
        // The anchors follow the head in both modes, before the hinges are updated, so the springs
        // work from the current mount.
        part.Anchor->SetPosition(mount);
        part.Anchor->SetRotation(_target.Rotation() * part.MountRotation);
        if (_simulating) {
            // Set anew on each step because TargetAngle is a public field that may change between
            // steps.
            _joints[i]->SetSpring(TargetAngle, _hinges.SpringImpulse);
            _joints[i]->Update();
            continue;
        }
        // A list without exactly three angles, including the empty one after Suspend, is ignored
        // in favour of TargetAngle.
        const float angle = _observed.size() == _fingers.size() ? _observed[i] : TargetAngle;
        part.Finger->SetPosition(mount);
        // Each step covers a quarter of the remaining turn: from 0 towards 8 degrees it reaches 2,
        // 3.5, then 4.625. The pace depends on the number of steps, not on their length.
        part.Finger->SetRotation(glm::slerp(part.Finger->Rotation(), RestRotation(i, Clamped(angle)), 0.25f));
    }
}

void ClawPhysicalGripper::AfterStep(double now, double step) {
    // Time and step length are updated even when unbound, so contact ages are right from the first
    // step after Bind.
    _now = now;
    _step = step;
    if (!_bound) {
        return;
    }
    std::array<Physics::RigidBody*, MaximumTouches> touched{};
    for (std::size_t i = 0; i < _fingers.size(); ++i) {
        const auto count = Physics::BodyContacts(*_fingers[i].Finger, touched);
        // The buffer is shared by the three fingers, so just the first count entries belong to
        // this one. Recording a body again overwrites its older time.
        for (std::size_t t = 0; t < count; ++t) {
            _contacts[i].Record(*touched[t], now);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
