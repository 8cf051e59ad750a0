/*
 * Connects one claw machine's prize bodies, gripper and chute sensor to the engine's physics
 * world. Step advances the world in fixed steps and lets the gripper act before and after each
 * one; the contacts recorded there are what FindContact later ranks. Show supplies the state that
 * FindContact depends on. A collection cycle runs from BeginCollection through repeated
 * SampleCollection calls to EndCollection, and the first catch stands until the cycle is cleared.
 * Poses are captured and placed relative to the machine, so they do not depend on where it stands
 * in the world.
 */
#include "features/claw/simulation/claw_machine_physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

using Shared::ClawPhase;
using Shared::ClawPose;
using Shared::ClawWire;

namespace {

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Nearest thousandth, halves to even.
float Thousandth(float value) { return static_cast<float>(std::nearbyint(static_cast<double>(value) * 1000.0) / 1000.0); }

}  // namespace

void ClawCollectionSensor::BeginCycle(const std::vector<Physics::RigidBody*>& bodies, const Shared::ClawState& state) {
    Clear();
    for (std::size_t slot = 0; slot < bodies.size(); ++slot) {
        auto* body = bodies[slot];
        const auto id = static_cast<std::int32_t>(slot);
        // Eligibility starts at local Y 0.65, exactly where the catch window below ends. A prize
        // must therefore start the cycle above the window and drop into it; one already lying in
        // the chute is not counted.
        if (body != nullptr && body->Object().ActiveInHierarchy() && state.IsInStock(id) &&
            _machine.InverseTransformPoint(body->Position()).y >= 0.65f) {
            _eligible[body] = id;
        }
    }
}

void ClawCollectionSensor::Clear() {
    _eligible.clear();
    _collected = -1;
}

// The window is 0.25 high, from 0.4 to 0.65 with both ends excluded. A falling prize is noticed
// only if a Sample call finds its centre inside.
bool ClawCollectionSensor::Collected(const Physics::RigidBody& body) const {
    const Vec3 local = _machine.InverseTransformPoint(body.Position());
    return local.y > 0.4f && local.y < 0.65f && ClawWire::OverChute(local.x, local.z) && local.x < 0.445f &&
           local.z < 0.445f;
}

void ClawCollectionSensor::Sample() {
    // The first catch is kept until Clear, so prizes that fall later in the cycle cannot replace
    // it.
    if (_collected >= 0) {
        return;
    }
    // Lowest slot first among the prizes that fell in the same step.
    std::int32_t found = -1;
    // The map is ordered by body address, which says nothing about slots, so the lowest slot has
    // to be searched for explicitly.
    for (const auto& [body, slot] : _eligible) {
        if (body->Object().ActiveInHierarchy() && Collected(*body) && (found < 0 || slot < found)) {
            found = slot;
        }
    }
    _collected = found;
}

// The transforms, the gripper and the prize bodies are referenced, not owned, and must outlive
// this object. Entries in the prize list may be null; they keep their slot number and are skipped.
ClawMachinePhysics::ClawMachinePhysics(const Engine::Transform& machine, const Engine::Transform& grip,
                                       std::vector<Physics::RigidBody*> prizes, ClawPhysicalGripper& gripper)
    : _machine(machine), _grip(grip), _prizes(std::move(prizes)), _gripper(gripper), _sensor(machine) {
    // The check reads the member because the parameter has already been moved from.
    if (_prizes.size() > ClawWire::MaximumSlots) {
        throw Foundation::ArgumentError("Too many claw prize bodies.", "prizes");
    }
}

// Keeps a copy of the state, so it must be called again on a phase change: FindContact looks at
// this copy and answers -1 until it shows Closing.
void ClawMachinePhysics::Show(const Shared::ClawState& state, bool simulating) {
    _shown = state;
    _simulating = simulating;
}

bool ClawMachinePhysics::Active(const Physics::RigidBody& body) { return body.Object().ActiveInHierarchy(); }

Vec3 ClawMachinePhysics::LocalPoint(Vec3 world) const { return _machine.InverseTransformPoint(world); }

// Starts from the lowest height and lets each prize under the claw raise it to its own underside
// plus 0.22; the highest demand wins. A prize whose underside is at 0.9 asks for 1.12. With no
// prize below, the claw goes down to LowestHeight.
float ClawMachinePhysics::DescentHeight(float x, float z) const {
    float height = ClawWire::LowestHeight;
    for (auto* body : _prizes) {
        if (body == nullptr || !Active(*body)) {
            continue;
        }
        const Vec3 centre = LocalPoint(body->Position());
        auto* collider = body->Object().GetComponentInChildren<Physics::Collider>();
        if (centre.y < ClawWire::PileFloor || ClawWire::OverChute(centre.x, centre.z) || collider == nullptr ||
            std::hypot(centre.x - x, centre.z - z) > HorizontalGripTolerance) {
            continue;
        }
        const auto bounds = collider->Bounds();
        float lowest = std::numeric_limits<float>::infinity();
        // The three bits of the corner number choose minimum or maximum for x, y and z: corner 5
        // takes maximum x, minimum y and maximum z. Each corner is converted because a tilted
        // machine's lowest point need not be the box's lowest in world space.
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 point((corner & 1) ? bounds.Max().x : bounds.Min().x, (corner & 2) ? bounds.Max().y : bounds.Min().y,
                             (corner & 4) ? bounds.Max().z : bounds.Min().z);
            lowest = std::min(lowest, LocalPoint(point).y);
        }
        height = std::max(height, lowest + ClawPhysicalGripper::BottomSupportLiftOffset);
    }
    return std::clamp(height, ClawWire::LowestHeight, ClawWire::ParkedHeight);
}

// The finger count outweighs distance: slot 5 with three fingers at 0.06 beats slot 2 with two
// fingers at 0.01. The final comparison by slot makes the answer independent of the candidates'
// order.
std::int32_t ClawMachinePhysics::PickContact(const std::vector<ClawContactCandidate>& candidates) {
    const ClawContactCandidate* best = nullptr;
    for (const auto& candidate : candidates) {
        if (candidate.Fingers < 2) {
            continue;
        }
        if (best == nullptr || candidate.Fingers > best->Fingers ||
            (candidate.Fingers == best->Fingers &&
             (candidate.Distance < best->Distance ||
              (candidate.Distance == best->Distance && candidate.Slot < best->Slot)))) {
            best = &candidate;
        }
    }
    return best != nullptr ? best->Slot : -1;
}

std::int32_t ClawMachinePhysics::FindContact() const {
    if (!_simulating || !_shown || _shown->Phase != ClawPhase::Closing) {
        return -1;
    }
    const Vec3 grip = _grip.Position();
    std::vector<ClawContactCandidate> candidates;
    for (std::size_t slot = 0; slot < _prizes.size(); ++slot) {
        auto* body = _prizes[slot];
        // Kinematic bodies are not moved by contact forces, so they are not offered as something
        // the fingers hold.
        if (body != nullptr && Active(*body) && !body->IsKinematic()) {
            candidates.push_back({static_cast<std::int32_t>(slot), _gripper.ContactCount(*body),
                                  glm::length(body->Position() - grip)});
        }
    }
    return PickContact(candidates);
}

// Both points must be in the machine's frame, since the centre is also tested against the pile
// floor and the chute. A centre 0.05 above the grip and 0.08 to its side still counts; 0.09 to the
// side does not.
bool ClawMachinePhysics::IsCenterInGrip(Vec3 centre, Vec3 grip) const {
    return centre.y >= ClawWire::PileFloor && !ClawWire::OverChute(centre.x, centre.z) &&
           std::abs(centre.y - grip.y) <= VerticalGripTolerance && Horizontal(centre, grip) <= HorizontalGripTolerance;
}

// Judges the present position alone, in a larger box than the sensor's and without regard to
// eligibility or the current cycle.
bool ClawMachinePhysics::IsCollected(std::int32_t slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= _prizes.size() || _prizes[slot] == nullptr ||
        !Active(*_prizes[slot])) {
        return false;
    }
    const Vec3 c = LocalPoint(_prizes[slot]->Position());
    return c.y > -0.15f && c.y < 0.65f && std::abs(c.x) < 0.65f && std::abs(c.z) < 1.0f;
}

ClawPose ClawMachinePhysics::CapturePose(std::int32_t slot) const {
    ClawPose pose;
    pose.Id = slot;
    // An unknown or empty slot yields a pose with just its Id filled in. An inactive body is still
    // captured.
    if (slot < 0 || static_cast<std::size_t>(slot) >= _prizes.size() || _prizes[slot] == nullptr) {
        return pose;
    }
    const auto& body = *_prizes[slot];
    const Vec3 position = LocalPoint(body.Position());
    // Removing the machine's rotation from the left leaves the body's rotation relative to it;
    // Place multiplies it back on the same side.
    const Vec3 angles = Engine::EulerAngles(glm::inverse(_machine.Rotation()) * body.Rotation());
    pose.X = Thousandth(position.x);
    pose.Y = Thousandth(position.y);
    pose.Z = Thousandth(position.z);
    pose.RX = Thousandth(angles.x);
    pose.RY = Thousandth(angles.y);
    pose.RZ = Thousandth(angles.z);
    return pose;
}

std::vector<ClawPose> ClawMachinePhysics::CapturePoses() const {
    std::vector<ClawPose> poses;
    poses.reserve(_prizes.size());
    for (std::size_t slot = 0; slot < _prizes.size(); ++slot) {
        // Empty slots get an entry too, so the index in the list equals the slot.
        poses.push_back(CapturePose(static_cast<std::int32_t>(slot)));
    }
    return poses;
}

void ClawMachinePhysics::Place(const ClawPose& pose) {
    if (pose.Id < 0 || static_cast<std::size_t>(pose.Id) >= _prizes.size() || _prizes[pose.Id] == nullptr) {
        return;
    }
    auto& body = *_prizes[pose.Id];
    body.SetPosition(_machine.TransformPoint(Vec3(pose.X, pose.Y, pose.Z)));
    body.SetRotation(_machine.Rotation() * Engine::Euler(pose.RX, pose.RY, pose.RZ));
    // Without clearing the velocities, a simulated body would carry its old motion on from the new
    // place.
    if (!body.IsKinematic()) {
        body.SetLinearVelocity(Vec3(0.0f));
        body.SetAngularVelocity(Vec3(0.0f));
    }
}

// With a fixed step of 0.02, a call for 0.05 s runs two steps and keeps 0.01; a further 0.01 then
// completes a third.
void ClawMachinePhysics::Step(double seconds) {
    // An infinite value would keep the loop below from ending, and NaN would spoil the carried
    // remainder for all later calls.
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return;
    }
    auto& world = _machine.Object().GetEngine().Physics();
    const double step = world.Settings().FixedTimeStep;
    _pending += seconds;
    // The small allowance runs a step that is due when rounding has left the sum a hair below it.
    while (_pending + 1e-9 >= step) {
        _pending -= step;
        // The order matters: the anchors and springs must be set before the world moves, and the
        // contacts are read afterwards, stamped with the time at which the step ended.
        _gripper.BeforeStep();
        world.Step(step);
        _time += step;
        _gripper.AfterStep(_time, step);
    }
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
