#pragma once

// The operator's own grab, played on the operator's device: a timed phase machine over the local machine
// state that asks the machine's physics where the claw stops, which prize the fingers hold and which prize
// reached the chute, and produces the Frame and Complete requests the host checks. A rewarded grab waits at
// the bottom of its descent until the host has accepted its journalled start. One per local tenure.

#include <cstdint>
#include <vector>

#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

// What the simulation asks of the machine it plays (the machine view and its physics).
class IClawMachine {
public:
    virtual ~IClawMachine() = default;
    virtual float DescentHeight(float x, float z) = 0;
    // The prize the fingers hold at the end of Closing, or -1.
    virtual std::int32_t FindContact() = 0;
    virtual Shared::ClawPose CapturePose(std::int32_t slot) = 0;
    virtual std::vector<float> CaptureFingerAngles() = 0;
    virtual void BeginCollection(const Shared::ClawState& state) = 0;
    virtual void SampleCollection() = 0;
    virtual void EndCollection() = 0;
    virtual std::int32_t CollectedPrize() const = 0;
    // Shows the state (motions of the claw); simulation restarts after a refused start.
    virtual void Present(const Shared::ClawState& state) = 0;
    virtual void Suspend() = 0;
    virtual void SetSimulator(bool simulator, const Shared::ClawState& state) = 0;
};

class ClawLocalSimulation {
public:
    // Longest tick the phase clock counts, and the longest phase age, in seconds. A tick is given the time the
    // machine's physics simulated since the last one, so the phases keep with the claw's motions and the prizes
    // they move; the physics takes at most 8 fixed steps of 0.02 s a frame, and so does this clock.
    static constexpr double MaximumStep = 0.16;
    static constexpr double MaximumAge = 60.0;

    ClawLocalSimulation(IClawMachine& machine, const Shared::ClawState& granted);

    const Shared::ClawState& State() const noexcept { return _state; }
    bool AwaitingStart() const noexcept { return _pendingStart != 0; }
    bool CanPublishFrame() const noexcept { return _pendingStart == 0 || !_startPublished; }
    bool AwaitingResult() const noexcept { return _awaitingResult; }
    bool Dirty() const noexcept { return _dirty; }
    double Age() const noexcept { return _age; }

    // Aiming only: moves the aim, each axis clamped to the machine's reach.
    void Move(float dx, float dz);
    // Aiming only: starts the next cycle's descent. False otherwise.
    bool Grab();
    void Tick(double deltaSeconds);

    Shared::ClawRequest CaptureFrame();
    void Published();
    Shared::ClawRequest CaptureCompletion() const;
    // Adopts the host's result, and its Aiming state after the result.
    void SynchronizeReward(const Shared::ClawState* canonical);
    // A refused start of `rejectedCycle`: back to the host's Aiming state. True when it applied.
    bool RejectStart(const Shared::ClawState& canonical, std::uint32_t rejectedCycle);
    void Present();

private:
    bool Rewarded() const noexcept { return _state.RewardsEnabled && !_state.DevelopmentUnlimited; }
    void Advance(Shared::ClawPhase phase);
    void SetAge(double seconds);
    void Adopt(const Shared::ClawState& canonical);

    IClawMachine& _machine;
    Shared::ClawState _state;
    double _age = 0.0;
    std::int32_t _delivered = -1;
    std::uint32_t _resultRevision = 0;
    std::uint32_t _pendingStart = 0;
    bool _startPublished = false;
    bool _awaitingResult = false;
    bool _dirty = true;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
