// A whole local grab on the operator's device: the local simulation drives the machine view, whose motions move
// the claw's parts, the fingers close on the prize body on the engine's physics, carry it to the chute and
// drop it, and the completion names the prize the chute sensor saw fall in.

#include <gtest/gtest.h>

#include "features/claw/server/claw_machine_rules.hpp"
#include "features/claw/simulation/claw_local_simulation.hpp"
#include "features/claw/simulation/claw_rig_for_tests.hpp"
#include "features/claw/ui/claw_machine_view.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {
namespace {

using Shared::ClawPhase;

TEST(ClawGrabIntegration, TheLocalGrabCarriesThePrizeIntoTheChute) {
    ClawRig rig({Vec3(-0.15f, 0.8f, -0.15f)});
    auto& gantry = rig.Engine.CreateObject("gantry");
    auto& carriage = rig.Engine.CreateObject("carriage");
    auto& lift = rig.Engine.CreateObject("lift");
    gantry.GetTransform().SetParent(&rig.Machine.GetTransform(), false);
    carriage.GetTransform().SetParent(&gantry.GetTransform(), false);
    lift.GetTransform().SetParent(&carriage.GetTransform(), false);
    rig.Head.GetTransform().SetParent(&lift.GetTransform(), false);
    rig.Head.GetTransform().SetLocalPosition(Vec3(0.0f));

    Client::ClawMachineParts parts;
    parts.MachineId = "claw-a";
    parts.Machine = &rig.Machine.GetTransform();
    parts.Gantry = &gantry.GetTransform();
    parts.Carriage = &carriage.GetTransform();
    parts.Lift = &lift.GetTransform();
    parts.Prizes = rig.Prizes;
    Client::ClawMachineView view(parts, *rig.View, *rig.Gripper);
    view.Bind(true, [] { return true; }, [] { return true; }, [] {});
    rig.Travel(rig.HeadLocal(), 0.5);  // the prize settles

    Shared::ClawState granted;
    granted.Id = "claw-a";
    granted.Owner = "guest";
    granted.Lease = 1;
    granted.Phase = ClawPhase::Aiming;
    granted.X = granted.Z = -0.14f;
    granted.Height = 1.57f;
    granted.RewardsEnabled = true;
    granted.Stock = {{0, 1}};
    granted.Poses = {rig.View->CapturePose(0)};
    Client::ClawLocalSimulation sim(view, granted);
    sim.Move(-0.01f, -0.01f);
    const auto frame = [&] {
        sim.Tick(0.02);
        view.Tick(0.02);
        rig.View->Step(0.02);
    };
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    ASSERT_TRUE(sim.Grab());
    auto accepted = sim.State();
    sim.SynchronizeReward(&accepted);  // the host took the journalled start
    ASSERT_FALSE(sim.AwaitingStart());
    std::int32_t held = -2;
    for (int i = 0; i < 700 && !sim.AwaitingResult(); ++i) {
        frame();
        if (held == -2 && sim.State().Phase == ClawPhase::Lifting) {
            held = sim.State().Prize;
        }
    }
    ASSERT_TRUE(sim.AwaitingResult());
    EXPECT_EQ(held, 0);
    EXPECT_EQ(sim.State().DeliveredPrize, 0);
    EXPECT_EQ(sim.CaptureCompletion().Prize, 0);
    EXPECT_LT(rig.Local(0).y, 0.65f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
