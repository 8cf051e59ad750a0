/*
 * Checks ClawMachineView by presenting hand-built claw states and reading the rig pose and part
 * transforms it leaves. ViewRig puts a view over a test rig with two prizes, and Machine builds a
 * matching state that the tests alter by phase, revision or age. Present comes first and Tick then
 * carries the motion on in seconds. The last test drives ClawPrizeVisual and ClawSuccessFeedback
 * directly, without a view.
 */
#include "features/claw/ui/claw_machine_view.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/claw/simulation/claw_rig_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {
namespace {

using Client::ClawMachineView;
using Shared::ClawPhase;
using Shared::ClawResult;
using Shared::ClawState;

// The rig with the claw's moving parts and a view over it.
struct ViewRig {
    // Declared first because the three objects below are created through its engine; View is last,
    // so it is destroyed before the rig and feedback it points to.
    ClawRig Rig{{Vec3(-0.15f, 0.8f, -0.15f), Vec3(0.1f, 0.8f, -0.2f)}};
    Engine::SceneObject& Gantry = Rig.Engine.CreateObject("gantry");
    Engine::SceneObject& Carriage = Rig.Engine.CreateObject("carriage");
    Engine::SceneObject& Lift = Rig.Engine.CreateObject("lift");
    Client::ClawSuccessFeedback Feedback;
    std::unique_ptr<ClawMachineView> View;

    // `simulator` true binds the view as the device that simulates the machine, false as an
    // observer. Cable and Door stay null, and the view runs without them.
    explicit ViewRig(bool simulator) {
        Gantry.GetTransform().SetParent(&Rig.Machine.GetTransform(), false);
        Carriage.GetTransform().SetParent(&Gantry.GetTransform(), false);
        Lift.GetTransform().SetParent(&Carriage.GetTransform(), false);
        Client::ClawMachineParts parts;
        parts.MachineId = "claw-a";
        parts.Machine = &Rig.Machine.GetTransform();
        parts.Gantry = &Gantry.GetTransform();
        parts.Carriage = &Carriage.GetTransform();
        parts.Lift = &Lift.GetTransform();
        parts.Prizes = Rig.Prizes;
        parts.Feedback = &Feedback;
        View = std::make_unique<ClawMachineView>(parts, *Rig.View, *Rig.Gripper);
        View->Bind(simulator, [] { return true; }, [] { return true; }, [] {});
    }
};

// A leased machine with two slots, one for each prize body of ViewRig, and each prize at its home
// pose.
ClawState Machine(ClawPhase phase) {
    ClawState state;
    state.Id = "claw-a";
    state.Owner = "guest";
    state.Lease = 1;
    state.Cycle = 1;
    state.Revision = 5;
    state.Phase = phase;
    state.X = -0.1f;
    state.Z = -0.1f;
    state.RewardsEnabled = true;
    for (std::int32_t i = 0; i < 2; ++i) {
        state.Stock.push_back({i, i});
        state.Poses.push_back(Server::ClawMachineRules::HomePose(i));
    }
    return state;
}

// Receiving one state again must not restart its motion: the count stays at 1 until a new revision
// and phase arrive, then goes to 2.
TEST(ClawMachineView, PresentingTheSameStateTwiceStartsNoNewMotion) {
    ViewRig rig(false);
    const auto state = Machine(ClawPhase::Aiming);
    rig.View->Present(state);
    rig.View->Present(state);
    EXPECT_EQ(rig.View->MotionsStarted(), 1);
    auto next = state;
    next.Revision = 6;
    next.Phase = ClawPhase::Descending;
    next.Height = 1.0f;
    rig.View->Present(next);
    EXPECT_EQ(rig.View->MotionsStarted(), 2);
    rig.View->Tick(0.2);
    EXPECT_FLOAT_EQ(rig.View->RigPose().LiftY, 1.57f);  // the fingers open first
    rig.View->Tick(1.5);
    EXPECT_FLOAT_EQ(rig.View->RigPose().LiftY, 1.0f);
    EXPECT_FLOAT_EQ(rig.Lift.GetTransform().LocalPosition().y, 1.0f);
    // With the lift at 1.0 the cable scale comes to 0.59.
    EXPECT_FLOAT_EQ(rig.View->RigPose().CableScale(), 1.61f - 1.0f - 0.02f);
}

// AgeMilliseconds tells how long the phase has already run, so a late joiner starts inside the
// motion: 900 ms is half of the carry from -0.1 to the default drop at 0.2, which puts X at 0.05.
TEST(ClawMachineView, AnObserverJoiningMidDeliveryShowsTheCarriageHalfway) {
    ViewRig rig(false);
    auto state = Machine(ClawPhase::Delivering);
    state.AgeMilliseconds = 900;
    rig.View->Present(state);
    EXPECT_NEAR(rig.View->RigPose().CarriageX, (-0.1f + 0.2f) / 2.0f, 1e-4f);
    EXPECT_NEAR(rig.Carriage.GetTransform().LocalPosition().x, 0.05f, 1e-4f);
    EXPECT_NEAR(rig.View->RigPose().GantryZ, 0.05f, 1e-4f);
    rig.View->Tick(0.9);
    EXPECT_FLOAT_EQ(rig.View->RigPose().CarriageX, 0.2f);
}

// The second state no longer names prize 1, its DeliveredPrize being -1, so only the state
// presented before it tells which prize was dropped.
TEST(ClawMachineView, AfterAMissTheDroppedPrizeGoesHomeOnTheSimulatingDevice) {
    ViewRig rig(true);
    auto returning = Machine(ClawPhase::Returning);
    returning.DeliveredPrize = 1;
    rig.View->Present(returning);
    // Moved by hand away from its home pose, so the checks below can tell that the view put it
    // back.
    rig.Rig.Prizes[1]->SetPosition(rig.Rig.Machine.GetTransform().TransformPoint({0.2f, 0.5f, 0.2f}));
    auto result = returning;
    result.Revision = 7;
    result.Phase = ClawPhase::Result;
    result.Result = ClawResult::Missed;
    result.DeliveredPrize = -1;
    rig.View->Present(result);
    const auto home = Server::ClawMachineRules::HomePose(1);
    EXPECT_NEAR(rig.Rig.Local(1).y, home.Y, 1e-4f);
    EXPECT_NEAR(rig.Rig.Local(1).x, home.X, 1e-4f);
}

// Rank r lights marks 0 to r and the first r details: rarity 2 has rank 3, hence four marks and
// three details.
TEST(ClawMachineView, RarityMarksAndConfetti) {
    struct Case {
        std::int32_t Rarity;
        int Rank;
        std::vector<bool> Marks;
        int Details;
    };
    Engine::EngineInstance engine{Engine::Testing::TestOptions()};
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");
    for (const auto& c : std::vector<Case>{{0, 0, {true, false, false, false}, 0},
                                           {2, 3, {true, true, true, true}, 3},
                                           {3, 1, {true, true, false, false}, 1}}) {
        Client::ClawPrizeVisual visual;
        for (int i = 0; i < 4; ++i) {
            visual.Marks.push_back(&engine.CreateObject("mark").AddComponent<Engine::MeshRenderer>());
            visual.TierDetails.push_back(&engine.CreateObject("detail"));
        }
        EXPECT_EQ(Client::ClawPrizeVisual::Rank(c.Rarity), c.Rank);
        visual.ApplyRarity(c.Rarity);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(visual.Marks[i]->Object().ActiveSelf(), c.Marks[i]) << c.Rarity << " mark " << i;
        }
        EXPECT_EQ(std::count_if(visual.TierDetails.begin(), visual.TierDetails.end(),
                                [](auto* d) { return d->ActiveSelf(); }),
                  c.Details)
            << c.Rarity;
        EXPECT_THROW(visual.ApplyRarity(4), Foundation::ArgumentOutOfRangeError);
    }

    Client::ClawSuccessFeedback feedback;
    auto won = Machine(ClawPhase::Result);
    won.Result = ClawResult::Awarded;
    EXPECT_FALSE(feedback.Observe(won));  // first seen already awarded
    EXPECT_FALSE(feedback.Observe(won));
    // A new cycle still under way is recorded but plays nothing; its award then differs from the
    // recorded result, and the confetti counts once.
    auto next = Machine(ClawPhase::Returning);
    next.Cycle = 2;
    EXPECT_FALSE(feedback.Observe(next));
    next.Phase = ClawPhase::Result;
    next.Result = ClawResult::Awarded;
    EXPECT_TRUE(feedback.Observe(next));
    EXPECT_EQ(feedback.Played(), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
