#pragma once

// The physics side of one claw machine: its prize bodies (body i is slot i), the gripper, the chute sensor and
// the queries the local simulation asks (descent height, the held prize, poses in the machine's frame). All
// positions are in the machine's local frame. `Step` runs the physics world in fixed steps with the gripper's
// work around each one.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "features/claw/shared/claw_wire.hpp"
#include "features/claw/simulation/claw_physical_gripper.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

// The chute: the first eligible prize whose centre drops into it this cycle.
class ClawCollectionSensor {
public:
    explicit ClawCollectionSensor(const Engine::Transform& machine) : _machine(machine) {}

    // Eligible: stocked slots whose active body lies on the pile (local Y at least 0.65).
    void BeginCycle(const std::vector<Physics::RigidBody*>& bodies, const Shared::ClawState& state);
    void Clear();
    void Sample();
    std::int32_t CollectedPrize() const noexcept { return _collected; }

private:
    bool Collected(const Physics::RigidBody& body) const;

    const Engine::Transform& _machine;
    std::map<Physics::RigidBody*, std::int32_t> _eligible;
    std::int32_t _collected = -1;
};

// A prize the fingers touch: how many fingers, and how far its centre is from the grip point.
struct ClawContactCandidate {
    std::int32_t Slot = -1;
    int Fingers = 0;
    float Distance = 0.0f;
};

class ClawMachinePhysics {
public:
    // The held prize: touched by at least two fingers, most fingers first, then strictly nearer the grip point,
    // then the lower slot; -1 for none.
    static std::int32_t PickContact(const std::vector<ClawContactCandidate>& candidates);

    static constexpr float HorizontalGripTolerance = 0.08f;
    static constexpr float VerticalGripTolerance = 0.07f;

    // `grip` is the claw's grip point. Prize i is slot i (at most 48).
    ClawMachinePhysics(const Engine::Transform& machine, const Engine::Transform& grip,
                       std::vector<Physics::RigidBody*> prizes, ClawPhysicalGripper& gripper);

    // The state the machine shows, and whether this device simulates it.
    void Show(const Shared::ClawState& state, bool simulating);

    float DescentHeight(float x, float z) const;
    std::int32_t FindContact() const;
    bool IsCenterInGrip(Vec3 centre, Vec3 grip) const;
    bool IsCollected(std::int32_t slot) const;
    Shared::ClawPose CapturePose(std::int32_t slot) const;
    std::vector<Shared::ClawPose> CapturePoses() const;
    // Puts the slot's body at the pose (machine frame), at rest.
    void Place(const Shared::ClawPose& pose);
    void BeginCollection(const Shared::ClawState& state) { _sensor.BeginCycle(_prizes, state); }
    void SampleCollection() { _sensor.Sample(); }
    void EndCollection() { _sensor.Clear(); }
    std::int32_t CollectedPrize() const noexcept { return _sensor.CollectedPrize(); }

    Vec3 LocalPoint(Vec3 world) const;
    // Runs `seconds` of physics in whole fixed steps (the remainder carries to the next call).
    void Step(double seconds);
    double PhysicsTime() const noexcept { return _time; }

private:
    static bool Active(const Physics::RigidBody& body);

    const Engine::Transform& _machine;
    const Engine::Transform& _grip;
    std::vector<Physics::RigidBody*> _prizes;
    ClawPhysicalGripper& _gripper;
    ClawCollectionSensor _sensor;
    std::optional<Shared::ClawState> _shown;
    bool _simulating = false;
    double _time = 0.0;
    double _pending = 0.0;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
