/*
 * Shows a claw machine's state on its moving parts and prize bodies, on the device that simulates
 * the grab as well as on those that follow it. Present compares the incoming state with the last
 * one shown, updates the stock and starts motions; Tick plays these and writes the pose to the
 * parts. On the simulator the prize bodies are left to physics, while elsewhere they are kinematic
 * and glide to the poses in the state. Bind must come before Present has any effect, and clearing
 * the shown state makes the next Present place things directly instead of gliding.
 */
#include "features/claw/ui/claw_machine_view.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

using Shared::ClawPhase;
using Shared::ClawState;
using Shared::ClawWire;

namespace {

// How long a following device takes to glide a prize to a newly received pose.
constexpr double PoseSeconds = 0.25;

bool SameAim(const ClawState& a, const ClawState& b) { return a.X == b.X && a.Z == b.Z; }

}  // namespace

// The machine, gantry, carriage, lift and each prize body are required. Cable, door, feedback and
// single visuals may be null and are checked where used. Physics and gripper are kept by
// reference, so they must outlive the view.
ClawMachineView::ClawMachineView(ClawMachineParts parts, ClawMachinePhysics& physics, ClawPhysicalGripper& gripper)
    : _parts(std::move(parts)), _physics(physics), _gripper(gripper) {
    if (_parts.Machine == nullptr || _parts.Gantry == nullptr || _parts.Carriage == nullptr || _parts.Lift == nullptr ||
        std::any_of(_parts.Prizes.begin(), _parts.Prizes.end(), [](auto* body) { return body == nullptr; })) {
        throw Foundation::ArgumentError("Claw machine view is missing its parts.", "parts");
    }
    // A prize's id is its slot in Prizes, Visuals and the pose motions, so the three are kept the
    // same length; a missing visual becomes null.
    _parts.Visuals.resize(_parts.Prizes.size(), nullptr);
    _poseMotions.resize(_parts.Prizes.size());
}

// Sets the role as well as the callbacks: the simulator's prize bodies become dynamic, and on
// other devices they turn kinematic so that physics can't move them away from the received poses.
void ClawMachineView::Bind(bool simulator, std::function<bool()> available, std::function<bool()> enter,
                           std::function<void()> disabled) {
    _available = std::move(available);
    _enter = std::move(enter);
    _disabled = std::move(disabled);
    _bound = true;
    _simulating = simulator;
    _suspended = false;
    _gripper.Bind(simulator);
    for (auto* body : _parts.Prizes) {
        Freeze(*body, !simulator);
    }
}

// Suspend stops the motions and freezes the prizes; clearing `_bound` then makes later Present
// calls do nothing.
void ClawMachineView::Unbind() {
    _available = _enter = nullptr;
    _disabled = nullptr;
    Suspend();
    _bound = false;
}

bool ClawMachineView::CanInteract(bool carrySlotEmpty) const {
    return _bound && carrySlotEmpty && _available && _available();
}

// The enter callback runs only after CanInteract has passed, and its answer is the result; an
// empty callback gives false.
bool ClawMachineView::TryInteract(bool carrySlotEmpty) {
    return CanInteract(carrySlotEmpty) && _enter && _enter();
}

ClawState ClawMachineView::InitialState() const {
    ClawState state;
    state.Id = _parts.MachineId;
    state.Poses = _physics.CapturePoses();
    return state;
}

void ClawMachineView::PresentRewardFeedback(const ClawState& state) {
    if (_parts.Feedback != nullptr) {
        _parts.Feedback->Observe(state);
    }
}

// A released body starts from rest, without the speed it had before it was frozen, and is woken so
// that physics takes it up at once.
void ClawMachineView::Freeze(Physics::RigidBody& body, bool frozen) {
    body.SetIsKinematic(frozen);
    if (!frozen) {
        body.SetLinearVelocity(Engine::Vec3(0.0f));
        body.SetAngularVelocity(Engine::Vec3(0.0f));
        body.WakeUp();
    }
}

// Poses are relative to the machine, so position and rotation both go through its transform; a
// moved or turned machine keeps its prizes in place. A kinematic body needs no waking.
void ClawMachineView::Place(Physics::RigidBody& body, const Shared::ClawPose& pose) {
    body.SetPosition(_parts.Machine->TransformPoint({pose.X, pose.Y, pose.Z}));
    body.SetRotation(_parts.Machine->Rotation() * Engine::Euler(pose.RX, pose.RY, pose.RZ));
    if (!body.IsKinematic()) {
        body.WakeUp();
    }
}

void ClawMachineView::StopMotions() {
    _motion.reset();
    for (auto& motion : _poseMotions) {
        motion.reset();
    }
}

// Does nothing if the role stays the same and the view isn't suspended. Otherwise it drops the
// motions and the shown state, so the next Present starts afresh in the new role.
void ClawMachineView::SetSimulator(bool simulator, const ClawState& state) {
    if (simulator == _simulating && !_suspended) {
        return;
    }
    StopMotions();
    _shown.reset();
    _suspended = false;
    _simulating = simulator;
    _gripper.Bind(simulator);
    for (const auto& pose : state.Poses) {
        if (pose.Id < 0 || static_cast<std::size_t>(pose.Id) >= _parts.Prizes.size()) {
            continue;
        }
        auto& body = *_parts.Prizes[static_cast<std::size_t>(pose.Id)];
        // Each body is frozen for the move and released afterwards on the simulator, so Freeze
        // clears its speed once it is at its new place. Poses with an id outside the prize list
        // are skipped.
        Freeze(body, true);
        Place(body, pose);
        if (simulator) {
            Freeze(body, false);
        }
    }
}

// Ending the collection and resetting the feedback happen on each call; the rest is done once
// until the view resumes.
void ClawMachineView::Suspend() {
    _physics.EndCollection();
    if (_parts.Feedback != nullptr) {
        _parts.Feedback->ResetFeedback();
    }
    if (_suspended) {
        return;
    }
    StopMotions();
    _gripper.Suspend();
    _shown.reset();
    _suspended = true;
    for (auto* body : _parts.Prizes) {
        Freeze(*body, true);
    }
}

// Runs on each Present of a bound view, even for an unchanged state, and so must be harmless to
// repeat. Without rewards the bodies stay as they are.
void ClawMachineView::PresentStock(const ClawState& state) {
    if (!state.RewardsEnabled) {
        return;
    }
    if (_shown && _shown->Lease != state.Lease) {
        _physics.EndCollection();
    }
    // True on the simulator for one change of state: when the owner disappears on the way back, or
    // when the result first appears. Prizes out of place may then be put back.
    const bool settle = _simulating && _shown &&
                        ((!_shown->Owner.empty() && state.Owner.empty() && state.Phase == ClawPhase::Returning) ||
                         (state.Phase == ClawPhase::Result && _shown->Phase != ClawPhase::Result));
    for (std::size_t slot = 0; slot < _parts.Prizes.size(); ++slot) {
        const auto id = static_cast<std::int32_t>(slot);
        auto& body = *_parts.Prizes[slot];
        const bool inStock = state.IsInStock(id);
        // A prize that enters or leaves the stock drops its glide, which would otherwise go on
        // moving the body towards an old pose.
        if (_shown && _shown->IsInStock(id) != inStock) {
            _poseMotions[slot].reset();
        }
        const bool hasPose = slot < state.Poses.size();
        bool snap = false;
        // Puts back the prize last held or delivered, or a body now below the pile floor, provided
        // that it is still in stock and its recorded pose is itself not below that floor.
        if (settle && inStock && hasPose && state.Poses[slot].Y >= ClawWire::PileFloor) {
            snap = id == _shown->Prize || id == _shown->DeliveredPrize ||
                   _physics.LocalPoint(body.Position()).y < ClawWire::PileFloor;
        }
        auto& object = body.Object();
        // A prize coming back into stock is set to the current role's mode and placed at its pose
        // straight away.
        if (object.ActiveSelf() != inStock) {
            object.SetActive(inStock);
            if (inStock && hasPose) {
                Freeze(body, !_simulating);
                Place(body, state.Poses[slot]);
            }
        } else if (snap) {
            Place(body, state.Poses[slot]);
        }
    }
    for (const auto& entry : state.Stock) {
        if (entry.Id >= 0 && static_cast<std::size_t>(entry.Id) < _parts.Visuals.size() && _parts.Visuals[entry.Id]) {
            _parts.Visuals[static_cast<std::size_t>(entry.Id)]->ApplyRarity(entry.Rarity);
        }
    }
}

void ClawMachineView::ApplyPoses(const ClawState& state, bool first) {
    for (const auto& pose : state.Poses) {
        // A prize must be in stock both now and in the shown state to glide; one that has just
        // returned was already placed by PresentStock.
        if (pose.Id < 0 || static_cast<std::size_t>(pose.Id) >= _parts.Prizes.size() || !state.IsInStock(pose.Id) ||
            (_shown && !_shown->IsInStock(pose.Id))) {
            continue;
        }
        const auto slot = static_cast<std::size_t>(pose.Id);
        auto& body = *_parts.Prizes[slot];
        if (first) {
            Place(body, pose);
            continue;
        }
        const auto* before = slot < _shown->Poses.size() ? &_shown->Poses[slot] : nullptr;
        // An unchanged pose is skipped, so a glide already under way isn't restarted.
        if (before != nullptr && *before == pose) {
            continue;
        }
        // Starts from where the body is now, so a pose arriving in mid-glide bends the path
        // without a jump.
        _poseMotions[slot] = PoseMotion{body.Position(), _parts.Machine->TransformPoint({pose.X, pose.Y, pose.Z}),
                                        body.Rotation(),
                                        _parts.Machine->Rotation() * Engine::Euler(pose.RX, pose.RY, pose.RZ), 0.0};
    }
}

void ClawMachineView::StartMotion(const ClawState& state, bool first) {
    _shown = state;
    _motion = ClawMachineMotion::ForPhase(state, _parts.Drop, _simulating);
    ++_motionsStarted;
    // A device that joins late catches up by the state's age: 500 ms moves the fresh motion on by
    // 0.5 s. Later motions start at zero.
    if (first && state.AgeMilliseconds > 0) {
        _motion->Advance(state.AgeMilliseconds / 1000.0, _pose);
    }
    // Applies the zero-length pieces at time 0 now, without waiting for the next Tick.
    _motion->Advance(0.0, _pose);
    WriteParts();
    if (first) {
        _gripper.ResetPose();  // the fingers at rest on the claw where it now is
    }
}

void ClawMachineView::Present(const ClawState& state) {
    if (!_bound) {
        return;
    }
    _physics.Show(state, _simulating);
    PresentStock(state);
    if (!_simulating) {
        _gripper.Observe(state.FingerAngles);
    }
    // Suspend froze the bodies and cleared the shown state, so the role's modes are restored here
    // and the branch below treats this state as the first.
    if (_suspended) {
        _suspended = false;
        _gripper.Bind(_simulating);
        for (auto* body : _parts.Prizes) {
            Freeze(*body, !_simulating);
        }
    }
    if (!_shown) {
        ApplyPoses(state, true);
        // With no earlier state to go on from, the starting pose is worked out from the phase:
        // over the chute while releasing or returning, otherwise at the state's X and Z. The lift
        // starts at the grab height when closing or lifting, and parked in the other phases.
        const bool atChute = state.Phase == ClawPhase::Releasing || state.Phase == ClawPhase::Returning;
        _pose.CarriageX = atChute ? _parts.Drop.x : state.X;
        _pose.GantryZ = atChute ? _parts.Drop.y : state.Z;
        const bool low = state.Phase == ClawPhase::Closing || state.Phase == ClawPhase::Lifting;
        _pose.LiftY = low ? state.Height : ClawWire::ParkedHeight;
        StartMotion(state, true);
        return;
    }
    // Refers into `_shown`, so the comparisons must be finished before StartMotion or the last
    // line replaces it.
    const auto& shown = *_shown;
    if (shown.Revision == state.Revision && shown.Phase == state.Phase && shown.Cycle == state.Cycle &&
        shown.Lease == state.Lease) {
        return;
    }
    // A new cycle or lease restarts the motion even when the phase has the same name.
    const bool phaseChanged = shown.Phase != state.Phase || shown.Cycle != state.Cycle || shown.Lease != state.Lease;
    if (!_simulating) {
        ApplyPoses(state, false);
    }
    if (phaseChanged) {
        StartMotion(state, false);
        return;
    }
    if (state.Phase == ClawPhase::Aiming && !SameAim(shown, state)) {
        // The simulator's claw follows the aim directly. Its aiming motion has only zero-length
        // pieces, finished when it started, so later ticks don't overwrite this pose. Other
        // devices get a new motion from the current pose.
        if (_simulating) {
            _pose.CarriageX = state.X;
            _pose.GantryZ = state.Z;
            _pose.LiftY = ClawWire::ParkedHeight;
            WriteParts();
        } else {
            _motion = ClawMachineMotion::ForPhase(state, _parts.Drop, false);
        }
    }
    _shown = state;
}

void ClawMachineView::Tick(double seconds) {
    if (_motion) {
        _motion->Advance(seconds, _pose);
    }
    for (std::size_t slot = 0; slot < _poseMotions.size(); ++slot) {
        auto& motion = _poseMotions[slot];
        if (!motion) {
            continue;
        }
        motion->Time += std::max(0.0, seconds);
        // Capped at 1, so a long frame ends on the target: 0.1 s gives t = 0.4, and 0.4 s gives 1,
        // after which the glide is dropped.
        const float t = static_cast<float>(std::min(1.0, motion->Time / PoseSeconds));
        _parts.Prizes[slot]->SetPosition(glm::mix(motion->FromPosition, motion->ToPosition, t));
        _parts.Prizes[slot]->SetRotation(glm::slerp(motion->FromRotation, motion->ToRotation, t));
        if (t >= 1.0f) {
            motion.reset();
        }
    }
    WriteParts();
}

void ClawMachineView::WriteParts() {
    // Replaces one local axis and keeps the other two, so the offsets the parts were built with
    // survive.
    const auto set = [](Engine::Transform* part, int axis, float value) {
        if (part != nullptr) {
            auto local = part->LocalPosition();
            local[axis] = value;
            part->SetLocalPosition(local);
        }
    };
    set(_parts.Gantry, 2, _pose.GantryZ);
    set(_parts.Carriage, 0, _pose.CarriageX);
    set(_parts.Lift, 1, _pose.LiftY);
    // Only Y is stretched, to follow the lift: at a LiftY of 0.8 the scale is 1.61 - 0.8 - 0.02 =
    // 0.79.
    if (_parts.Cable != nullptr) {
        auto scale = _parts.Cable->LocalScale();
        scale.y = _pose.CableScale();
        _parts.Cable->SetLocalScale(scale);
    }
    if (_parts.Door != nullptr) {
        _parts.Door->SetLocalEulerAngles({_pose.DoorAngle, 0.0f, 0.0f});
    }
    // The fingers get a target and not a position; moving them there is left to the gripper.
    _gripper.TargetAngle = _pose.FingerAngle;
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
