/*
 * Drives ClawLocalSimulation against a scripted machine, without a physics world, and checks the
 * state it reaches after each call. The tests start from a granted state in Aiming at cycle 2;
 * Grab raises the cycle to 3 and Tick carries the phases on from there. An unrewarded grab runs
 * through on the clock alone. A rewarded one stops in Descending and again in Returning until
 * SynchronizeReward hands it a matching canonical state, and RejectStart takes the grab back.
 */
#include "features/claw/simulation/claw_local_simulation.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Features::Lottery::Client {
namespace {

using Shared::ClawPhase;
using Shared::ClawState;

// Answers the simulation's questions from fields and counts what it was told.
class ScriptedMachine final : public IClawMachine {
public:
    float Descent = 1.1F;
    std::int32_t Held = -1;
    std::int32_t Collected = -1;
    int Presented = 0;
    int Collections = 0;
    int Suspended = 0;

    float DescentHeight(float, float) override { return Descent; }
    std::int32_t FindContact() override { return Held; }
    // The slot number comes back as the pose's Id, so a test can tell which slot was asked for.
    Shared::ClawPose CapturePose(std::int32_t slot) override {
        Shared::ClawPose pose;
        pose.Id = slot;
        pose.Y = 1.2F;
        return pose;
    }
    std::vector<float> CaptureFingerAngles() override { return {1.0F, 2.0F, 3.0F}; }
    void BeginCollection(const ClawState&) override { ++Collections; }
    void SampleCollection() override {}
    // Resetting Collected lets a test see that the simulation ended the collection.
    void EndCollection() override { Collected = -1; }
    std::int32_t CollectedPrize() const override { return Collected; }
    void Present(const ClawState&) override { ++Presented; }
    void Suspend() override { ++Suspended; }
    void SetSimulator(bool, const ClawState&) override {}
};

// Cycle 2 and lease 4 are what later checks count from: a grab expects cycle 3, and a refusal must
// name that cycle and carry lease 4.
ClawState Granted(bool rewards) {
    ClawState state;
    state.Id = "claw-a";
    state.Owner = "guest";
    state.Lease = 4;
    state.Cycle = 2;
    state.Phase = ClawPhase::Aiming;
    state.X = state.Z = -0.14F;
    state.Height = 1.57F;
    state.RewardsEnabled = rewards;
    return state;
}

// Ticks in 0.05 s frames until the phase changes; the seconds it took.
double SecondsToLeave(ClawLocalSimulation& sim) {
    const auto phase = sim.State().Phase;
    double seconds = 0.0;
    // The 10 s cap ends the loop if the phase never changes, so a stuck simulation fails the
    // caller's time check instead of hanging the test.
    while (sim.State().Phase == phase && seconds < 10.0) {
        sim.Tick(0.05);
        seconds += 0.05;
    }
    return seconds;
}

TEST(ClawLocalSimulation, AGrabRunsThroughThePhaseTable) {
    ScriptedMachine machine;
    machine.Held = 3;
    ClawLocalSimulation sim(machine, Granted(false));
    ASSERT_TRUE(sim.Grab());
    EXPECT_EQ(sim.State().Cycle, 3U);
    // The height is the scripted Descent, taken over by Grab itself before any tick has run.
    EXPECT_FLOAT_EQ(sim.State().Height, 1.1F);
    EXPECT_EQ(machine.Collections, 1);
    EXPECT_FALSE(sim.AwaitingStart());
    struct Step {
        ClawPhase Next;
        double Seconds;
        std::int32_t Prize;
    };
    // Each row holds the phase entered next, the seconds spent in the phase before it and the
    // prize on entry. The first row says that Descending lasts 1.8 s and ends without a prize; the
    // second that Closing lasts 0.95 s and ends with slot 3, the scripted contact.
    for (const auto& step : std::vector<Step>{{ClawPhase::Closing, 1.8, -1},
                                              {ClawPhase::Lifting, 0.95, 3},
                                              {ClawPhase::Delivering, 2.25, 3},
                                              {ClawPhase::Releasing, 2.1, 3},
                                              {ClawPhase::Returning, 1.0, -1},
                                              {ClawPhase::Aiming, 2.0, -1}}) {
        // Time is measured in whole 0.05 s frames, so a result may be off by one frame; the extra
        // 0.001 absorbs the rounding of the summed doubles.
        EXPECT_NEAR(SecondsToLeave(sim), step.Seconds, 0.051) << static_cast<int>(step.Next);
        EXPECT_EQ(sim.State().Phase, step.Next);
        EXPECT_EQ(sim.State().Prize, step.Prize) << static_cast<int>(step.Next);
        EXPECT_EQ(sim.State().AgeMilliseconds, 0);
        EXPECT_TRUE(sim.Dirty());
    }
    // Prize was cleared on entering Returning, but DeliveredPrize keeps the slot. Collected stayed
    // -1 throughout, so without rewards the delivered prize is the one that was held.
    EXPECT_EQ(sim.State().DeliveredPrize, 3);
    EXPECT_EQ(sim.State().X, 0.0F);
    EXPECT_FLOAT_EQ(sim.State().Height, 1.57F);
}

TEST(ClawLocalSimulation, AimAndClockLimits) {
    ScriptedMachine machine;
    ClawLocalSimulation sim(machine, Granted(false));
    // Move takes offsets, not positions. X would become -0.14 + 0.5 = 0.36 and is held at 0.27,
    // while Z becomes -0.14 - 0.01 = -0.15, inside the limit.
    sim.Move(0.5F, -0.01F);
    EXPECT_FLOAT_EQ(sim.State().X, 0.27F);
    EXPECT_FLOAT_EQ(sim.State().Z, -0.15F);
    // A move that changes neither axis must leave the revision alone.
    const auto revision = sim.State().Revision;
    sim.Move(0.1F, 0.0F);  // X already at the edge, Z unchanged
    EXPECT_EQ(sim.State().Revision, revision);
    sim.Move(0.0F, -1.0F);
    EXPECT_FLOAT_EQ(sim.State().Z, -0.27F);

    ASSERT_TRUE(sim.Grab());
    EXPECT_FALSE(sim.Grab());  // not Aiming: nothing changes
    EXPECT_EQ(sim.State().Cycle, 3U);
    // Aiming is over once the grab has started, so this move is ignored and X stays at the edge.
    sim.Move(-0.1F, 0.0F);
    EXPECT_FLOAT_EQ(sim.State().X, 0.27F);
    // A long frame counts as the physics' longest step, 0.16 s.
    sim.Tick(0.5);
    EXPECT_EQ(sim.State().AgeMilliseconds, 160);
    EXPECT_DOUBLE_EQ(sim.Age(), 0.16);
    sim.Tick(0.0025);
    EXPECT_EQ(sim.State().AgeMilliseconds, 162);  // 162.5 rounds to even
}

TEST(ClawLocalSimulation, ARewardedGrabWaitsForItsStartAndAdoptsTheResult) {
    ScriptedMachine machine;
    ClawLocalSimulation sim(machine, Granted(true));
    ASSERT_TRUE(sim.Grab());
    EXPECT_TRUE(sim.AwaitingStart());
    EXPECT_TRUE(sim.CanPublishFrame());
    const auto frame = sim.CaptureFrame();
    EXPECT_EQ(frame.Sequence, 1U);
    EXPECT_EQ(frame.Cycle, 3U);
    EXPECT_EQ(frame.FingerAngles.size(), 3U);
    EXPECT_FALSE(frame.Poses.has_value());
    sim.Published();
    EXPECT_FALSE(sim.CanPublishFrame());
    // These 30 s of ticks are far more than the 1.8 s a descent takes; the missing start is what
    // holds the phase.
    for (int i = 0; i < 300; ++i) {
        sim.Tick(0.1);
    }
    EXPECT_EQ(sim.State().Phase, ClawPhase::Descending);

    auto canonical = Granted(true);
    sim.SynchronizeReward(&canonical);  // still the previous cycle: ignored
    EXPECT_TRUE(sim.AwaitingStart());
    canonical.Cycle = 3;
    canonical.Phase = ClawPhase::Descending;
    canonical.AttemptId = "claw-attempt-1";
    canonical.AttemptActor = "guest";
    sim.SynchronizeReward(&canonical);
    EXPECT_FALSE(sim.AwaitingStart());
    EXPECT_EQ(sim.State().AttemptId, "claw-attempt-1");
    // One tick of 0.01 s is enough to leave Descending, because the time spent waiting for the
    // start already counts towards the descent.
    sim.Tick(0.01);
    EXPECT_EQ(sim.State().Phase, ClawPhase::Closing);

    while (sim.State().Phase != ClawPhase::Returning) {
        sim.Tick(0.1);
    }
    // Held is still -1 in this test, so the 4 in the completion can come only from the collection,
    // not from the grip.
    machine.Collected = 4;
    // With rewards the end of Returning does not lead to Aiming: the simulation stays in that
    // phase and asks for the result.
    while (!sim.AwaitingResult()) {
        sim.Tick(0.1);
    }
    EXPECT_EQ(sim.State().Phase, ClawPhase::Returning);
    EXPECT_EQ(sim.CaptureCompletion().Prize, 4);
    EXPECT_EQ(sim.CaptureCompletion().Action, Shared::ClawAction::Complete);

    canonical.Phase = ClawPhase::Result;
    canonical.Result = Shared::ClawResult::Awarded;
    canonical.Revision = 9;
    canonical.Sequence = 0;
    canonical.AgeMilliseconds = 250;
    sim.SynchronizeReward(&canonical);
    EXPECT_EQ(sim.State().Phase, ClawPhase::Result);
    EXPECT_FALSE(sim.AwaitingResult());
    EXPECT_EQ(sim.State().Sequence, 1U);  // the local sequence was larger
    EXPECT_DOUBLE_EQ(sim.Age(), 0.25);
    // Adopting the result also ended the collection, which is what reset the scripted value.
    EXPECT_EQ(machine.Collected, -1);
}

TEST(ClawLocalSimulation, ARefusedStartReturnsToTheHostsAimingState) {
    ScriptedMachine machine;
    ClawLocalSimulation sim(machine, Granted(true));
    ASSERT_TRUE(sim.Grab());
    auto canonical = Granted(true);
    // The second argument names the cycle being refused. The pending grab is cycle 3, so a refusal
    // of cycle 2 must change nothing.
    EXPECT_FALSE(sim.RejectStart(canonical, 2));  // another cycle
    canonical.Lease = 5;
    EXPECT_FALSE(sim.RejectStart(canonical, 3));  // another lease
    canonical.Lease = 4;
    ASSERT_TRUE(sim.RejectStart(canonical, 3));
    EXPECT_EQ(sim.State().Phase, ClawPhase::Aiming);
    EXPECT_EQ(sim.State().Cycle, 2U);
    EXPECT_FALSE(sim.AwaitingStart());
    // Exactly one suspension: the two mismatched refusals did not reach the machine.
    EXPECT_EQ(machine.Suspended, 1);
    // The grab is no longer pending, so repeating the same refusal has no effect.
    EXPECT_FALSE(sim.RejectStart(canonical, 3));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Client
