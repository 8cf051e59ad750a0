#pragma once

// How the employee presenter moves and poses one actor between the host's pose samples: which employees are
// shown, the heading of a record, accepting a sample (an employee back from a pause waits for one near its
// mirrored position), closing 1 − e^(−4.5 dt) of the gap each frame at no more than three times the walking
// speed (at least 3 m/s), and the animator values of the frame (moving, carrying, sweeping, working).

#include <cstdint>
#include <optional>

#include "features/staff/shared/employee_pose.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

struct EmployeeActorLook {
    bool IsMoving = false;
    float MoveY = 0.0f;
    bool Carrying = false;
    bool Sweeping = false;
    bool Working = false;

    friend bool operator==(const EmployeeActorLook&, const EmployeeActorLook&) = default;
};

class EmployeeActorMotion {
public:
    static constexpr float PoseApproachRate = 4.5f;
    static constexpr float MaximumCatchUpSpeedMultiplier = 3.0f;
    static constexpr float InitialPoseAcceptDistance = 1.5f;

    // Every role but Security; a paused employee only while being dismissed or holding a box.
    static bool IsShown(const Shared::EmployeeState& employee) noexcept;
    // 0 faces +Z, 90 faces +X; 0 without a facing direction.
    static float YawDegrees(const Shared::EmployeeState& employee) noexcept;

    // A new actor at the record's position; `backFromPause` waits for a pose near it.
    EmployeeActorMotion(const Shared::EmployeeState& employee, bool backFromPause);

    // The host's sample for this employee; `mirrored` is the roster's position of it. False when ignored.
    bool ApplyPose(const Shared::EmployeePoseEntry& entry, const Shared::EmployeePoint& mirrored);
    // A roster record without a pose channel: its position and heading are the target.
    void Follow(const Shared::EmployeeState& employee);
    // A "重新到岗" record far from the last one: jump there and wait for a near pose.
    void Reset(const Shared::EmployeePoint& position);
    // One frame of `dt` seconds; returns whether the actor moved more than 0.05 × dt metres.
    bool Advance(float dt, std::int32_t speedMillimetersPerSecond);

    // The animator values for the frame.
    static EmployeeActorLook Look(const Shared::EmployeeState& employee, bool moving, bool holdsSomething,
                                  bool hasBroom, bool hasBox);

    const Shared::EmployeePoint& Position() const noexcept { return _position; }
    float Yaw() const noexcept { return _yaw; }
    bool HasPose() const noexcept { return _hasPose; }
    bool AwaitingResetPose() const noexcept { return _awaitingReset; }

private:
    Shared::EmployeePoint _position;
    Shared::EmployeePoint _target;
    float _yaw = 0.0f;
    float _targetYaw = 0.0f;
    bool _hasPose = false;
    bool _awaitingReset = false;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
