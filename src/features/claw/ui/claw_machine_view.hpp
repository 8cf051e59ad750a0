#pragma once

// One claw machine in the scene on every device: the interaction target ("抓娃娃机"), the claw's gantry,
// carriage, lift, cable and chute door moved through each phase, the prize bodies kept at the replicated poses
// (or left to physics on the device that simulates the machine), the prizes' rarity visuals and the confetti
// of a won prize. The physics queries are `ClawMachinePhysics`'. `Tick` runs the motions every frame.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/claw/simulation/claw_local_simulation.hpp"
#include "features/claw/simulation/claw_machine_physics.hpp"
#include "features/claw/ui/claw_machine_motion.hpp"
#include "features/claw/ui/claw_prize_visuals.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
}

namespace Quorvane::Pellowick::Features::Lottery::Client {

struct ClawMachineParts {
    std::string MachineId;
    Engine::Transform* Machine = nullptr;
    Engine::Transform* Gantry = nullptr;    // moves along local Z
    Engine::Transform* Carriage = nullptr;  // moves along local X
    Engine::Transform* Lift = nullptr;      // moves along local Y
    Engine::Transform* Cable = nullptr;     // scaled along Y
    Engine::Transform* Door = nullptr;      // turned about local X
    Engine::Vec2 Drop{0.2f, 0.2f};          // the chute drop point's local (X, Z)
    std::vector<Physics::RigidBody*> Prizes;
    std::vector<ClawPrizeVisual*> Visuals;  // per slot, or none
    ClawSuccessFeedback* Feedback = nullptr;
    std::string AvailabilityText = "游玩";
};

class ClawMachineView final : public IClawMachine {
public:
    static constexpr const char* DisplayName = "抓娃娃机";
    static constexpr const char* ActionIconKey = "claw";

    // ArgumentError "Claw machine view is missing its parts." without the machine, the claw parts or a body per slot.
    ClawMachineView(ClawMachineParts parts, ClawMachinePhysics& physics, ClawPhysicalGripper& gripper);

    void Bind(bool simulator, std::function<bool()> available, std::function<bool()> enter,
              std::function<void()> disabled);
    void Unbind();
    bool CanInteract(bool carrySlotEmpty) const;
    bool TryInteract(bool carrySlotEmpty);
    const std::string& ActionText() const noexcept { return _parts.AvailabilityText; }
    void SetAvailabilityText(std::string text) { _parts.AvailabilityText = std::move(text); }
    Shared::ClawState InitialState() const;
    // The machine's id, read in place (InitialState also captures every pose).
    const std::string& MachineId() const noexcept { return _parts.MachineId; }
    void PresentRewardFeedback(const Shared::ClawState& state);
    // Advances the running motions and writes the claw's parts.
    void Tick(double seconds);

    const ClawRigPose& RigPose() const noexcept { return _pose; }
    bool IsSimulator() const noexcept { return _simulating; }
    bool Suspended() const noexcept { return _suspended; }
    int MotionsStarted() const noexcept { return _motionsStarted; }

    float DescentHeight(float x, float z) override { return _physics.DescentHeight(x, z); }
    std::int32_t FindContact() override { return _physics.FindContact(); }
    Shared::ClawPose CapturePose(std::int32_t slot) override { return _physics.CapturePose(slot); }
    std::vector<float> CaptureFingerAngles() override { return _gripper.CaptureAngles(); }
    void BeginCollection(const Shared::ClawState& state) override { _physics.BeginCollection(state); }
    void SampleCollection() override { _physics.SampleCollection(); }
    void EndCollection() override { _physics.EndCollection(); }
    std::int32_t CollectedPrize() const override { return _physics.CollectedPrize(); }
    void Present(const Shared::ClawState& state) override;
    void Suspend() override;
    void SetSimulator(bool simulator, const Shared::ClawState& state) override;

private:
    struct PoseMotion {
        Engine::Vec3 FromPosition, ToPosition;
        Engine::Quat FromRotation, ToRotation;
        double Time = 0.0;
    };

    void PresentStock(const Shared::ClawState& state);
    void ApplyPoses(const Shared::ClawState& state, bool first);
    void StartMotion(const Shared::ClawState& state, bool first);
    void StopMotions();
    void Freeze(Physics::RigidBody& body, bool frozen);
    void Place(Physics::RigidBody& body, const Shared::ClawPose& pose);
    void WriteParts();

    ClawMachineParts _parts;
    ClawMachinePhysics& _physics;
    ClawPhysicalGripper& _gripper;
    std::function<bool()> _available;
    std::function<bool()> _enter;
    std::function<void()> _disabled;
    std::optional<Shared::ClawState> _shown;
    std::optional<ClawMachineMotion> _motion;
    std::vector<std::optional<PoseMotion>> _poseMotions;
    ClawRigPose _pose;
    bool _bound = false;
    bool _simulating = false;
    bool _suspended = true;
    int _motionsStarted = 0;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
