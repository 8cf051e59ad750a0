/*
 * Smooths one employee's position and heading towards the newest target. ApplyPose or Follow sets
 * the target, Advance closes part of the gap each frame, and Reset jumps and waits for a fresh
 * pose. Advance does nothing until a target has been given, and its result is the kind of moving
 * flag that Look takes to choose the animator values.
 */
#include "features/staff/scene/employee_actor_motion.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

using Shared::EmployeeActivity;
using Shared::EmployeePoint;
using Shared::EmployeeState;

namespace {

float Distance(const EmployeePoint& a, const EmployeePoint& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    const float dz = a.Z - b.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Into [0, 360).
float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -190 stays -190 and needs the added turn to become 170.
    float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

}  // namespace

bool EmployeeActorMotion::IsShown(const EmployeeState& employee) noexcept {
    return employee.Role != Shared::EmployeeRole::Security &&
           (!employee.Paused || employee.DismissRequested || !employee.BoxId.empty());
}

float EmployeeActorMotion::YawDegrees(const EmployeeState& employee) noexcept {
    const auto& f = employee.FacingDirection;
    // A near-zero direction has no meaningful angle, so it falls back to 0; height is ignored
    // throughout.
    if (f.X * f.X + f.Z * f.Z < 0.000001f) {
        return 0.0f;
    }
    // X comes first so that the angle is measured from +Z: (1, 0) gives 90 degrees.
    return std::atan2(f.X, f.Z) * 57.29578f;
}

EmployeeActorMotion::EmployeeActorMotion(const EmployeeState& employee, bool backFromPause)
    : _position(employee.Position),
      _target(employee.Position),
      _yaw(YawDegrees(employee)),
      _targetYaw(_yaw),
      _awaitingReset(backFromPause) {}

bool EmployeeActorMotion::ApplyPose(const Shared::EmployeePoseEntry& entry, const EmployeePoint& mirrored) {
    const EmployeePoint at{entry.X, entry.Y, entry.Z};
    // While waiting, a pose more than 1.5 m from the roster is taken as stale and dropped before
    // any field changes.
    if (_awaitingReset && Distance(at, mirrored) > InitialPoseAcceptDistance) {
        return false;
    }
    _awaitingReset = false;
    // Only a first pose may jump; later ones, however far, are approached by Advance under its
    // speed limit.
    if (!_hasPose && Distance(_position, at) > InitialPoseAcceptDistance) {
        _position = at;
    }
    _target = at;
    _targetYaw = entry.Yaw;
    _hasPose = true;
    return true;
}

void EmployeeActorMotion::Follow(const EmployeeState& employee) {
    _hasPose = true;
    _target = employee.Position;
    _targetYaw = YawDegrees(employee);
}

void EmployeeActorMotion::Reset(const EmployeePoint& position) {
    _position = position;
    // The old target can stay, since Advance ignores it until a new pose or record replaces it.
    _hasPose = false;
    _awaitingReset = true;
}

bool EmployeeActorMotion::Advance(float dt, std::int32_t speedMillimetersPerSecond) {
    // Written as a negated comparison so that a NaN `dt` is refused along with zero and negative
    // ones.
    if (!_hasPose || !(dt > 0.0f)) {
        return false;
    }
    const EmployeePoint before = _position;
    // The exponential makes the share closed depend on elapsed time and not on frame count: two
    // frames of 0.05 s close as much as one of 0.1 s, unless the limit cuts in.
    const float a = 1.0f - std::exp(-PoseApproachRate * dt);
    const float d = Distance(_target, _position);
    // Also keeps the division by `d` below away from zero.
    if (d > 0.0001f) {
        const float speed = static_cast<float>(speedMillimetersPerSecond) / 1000.0f;
        // At 500 mm/s and 0.05 s the speed counts as 1 m/s, so the step is at most 0.15 m.
        const float limit = std::max(speed, 1.0f) * MaximumCatchUpSpeedMultiplier * dt;
        const float step = std::min(a * d, limit) / d;
        _position = {_position.X + (_target.X - _position.X) * step, _position.Y + (_target.Y - _position.Y) * step,
                     _position.Z + (_target.Z - _position.Z) * step};
    }
    // Takes the shorter way round: from 170 to -170 the raw difference -340 wraps to 20, and the
    // line below the correction turns 190 back into -170 when fully closed.
    float delta = Wrap360(_targetYaw - _yaw);
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    _yaw = Wrap360(_yaw + a * delta + 180.0f) - 180.0f;
    const float moved = Distance(_position, before);
    // Both sides are squared; 0.0025 is 0.05 squared.
    return moved * moved > 0.0025f * dt * dt;
}

EmployeeActorLook EmployeeActorMotion::Look(const EmployeeState& employee, bool moving, bool holdsSomething,
                                            bool hasBroom, bool hasBox) {
    EmployeeActorLook look;
    look.IsMoving = moving;
    look.MoveY = moving ? 1.0f : 0.0f;
    look.Carrying = holdsSomething;
    look.Sweeping = hasBroom && !moving && !employee.Paused && !employee.DismissRequested &&
                    employee.Activity == EmployeeActivity::Cleaning;
    // The activity alone is not enough: the reason must match this exact text, and a held box
    // rules the pose out.
    look.Working = !hasBox && employee.Activity == EmployeeActivity::Cashier && employee.Reason == "收银中";
    return look;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
