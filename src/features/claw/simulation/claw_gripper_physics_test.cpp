// The gripper, the chute sensor and the machine's queries on the engine's Bullet world.

#include <gtest/gtest.h>

#include <random>

#include "features/claw/simulation/claw_rig_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {
namespace {

using Shared::ClawPhase;

// Every slot from 0 to slots - 1 is in stock and rewards are on, so IsInStock answers from this
// list. Poses stay empty.
Shared::ClawState Stocked(std::int32_t slots, ClawPhase phase) {
    Shared::ClawState state;
    state.Id = "claw-a";
    state.RewardsEnabled = true;
    state.Phase = phase;
    for (std::int32_t i = 0; i < slots; ++i) {
        state.Stock.push_back({i, 0});
    }
    return state;
}

// Held is read before the lift, Prize and Rotation after it, so a prize that was gripped and then
// slipped shows a slot in Held but a low Prize.y.
struct Grab {
    std::int32_t Held = -1;
    Vec3 Prize{0.0f};
    Engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// One grab over a prize placed from the seed: settle, descend, close, report the held prize, lift.
Grab GrabOnce(std::uint32_t seed, float springImpulse) {
    // The seed fixes the offsets and the angle within one standard library. The distribution's
    // algorithm is left to the implementation, so another library may place the prize elsewhere
    // for the same seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> offset(-0.015f, 0.015f);
    const Vec3 at(-0.15f + offset(random), 0.8f, -0.15f + offset(random));
    ClawRig rig({at}, {.SpringImpulse = springImpulse});
    rig.Prizes[0]->SetRotation(Engine::AngleAxis(std::uniform_real_distribution<float>(0.0f, 90.0f)(random),
                                                 Engine::UpAxis()));
    rig.Gripper->Bind(true);
    rig.MoveHead(-0.15f, 1.4f, -0.15f);
    rig.Gripper->ResetPose();
    rig.Travel(rig.HeadLocal(), 0.5);  // the prize settles on the pile
    // Asked only after the prize has settled, because the stopping height depends on where it
    // lies.
    const float height = rig.View->DescentHeight(-0.15f, -0.15f);
    rig.Travel({-0.15f, height, -0.15f}, 1.5);
    rig.View->Show(Stocked(1, ClawPhase::Closing), true);
    // Closes the fingers evenly over 35 steps of 0.02 s, or 0.7 s: the target goes from about
    // -18.6 degrees on the first step to 30 on the last. With the 0.25 s hold that follows, this
    // makes 0.95 s, the length of the Closing phase.
    for (int i = 0; i < 35; ++i) {
        rig.Gripper->TargetAngle = -20.0f + 50.0f * static_cast<float>(i + 1) / 35.0f;
        rig.View->Step(0.02);
    }
    rig.Travel(rig.HeadLocal(), 0.25);
    Grab grab;
    grab.Held = rig.View->FindContact();

    rig.Travel({-0.15f, 1.57f, -0.15f}, 2.0);
    grab.Prize = rig.Local(0);

    grab.Rotation = rig.Prizes[0]->Rotation();
    return grab;
}

// The grab's outcome depends on where the prize lies (the seed) and on the spring: a strong spring lifts most
// placements with the prize reported as held, a weak one lets every prize slip back onto the pile.
TEST(ClawGripperPhysics, SpringClosedFingersLiftThePrizeAndAWeakSpringSlips) {
    int lifted = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const auto strong = GrabOnce(seed, 0.012f);
        // The gap between 0.9 and 1.2 is deliberate: a prize ending there counts neither as lifted
        // nor as back on the pile and fails the test.
        if (strong.Prize.y > 1.2f) {
            ++lifted;
            EXPECT_EQ(strong.Held, 0) << seed;
        } else {
            EXPECT_LT(strong.Prize.y, 0.9f) << seed;
        }
        EXPECT_LT(GrabOnce(seed, 0.002f).Prize.y, 0.9f) << seed;
    }
    EXPECT_GE(lifted, 4);
}

TEST(ClawGripperPhysics, TheSameSeedGrabsTheSameWay) {
    const auto first = GrabOnce(2, 0.012f);
    const auto second = GrabOnce(2, 0.012f);
    // Requires a real lift, so the exact comparisons below cover a run with finger contact and not
    // just a prize left lying.
    EXPECT_GT(first.Prize.y, 1.2f);
    EXPECT_EQ(first.Held, second.Held);
    EXPECT_EQ(first.Prize, second.Prize);
    EXPECT_EQ(first.Rotation, second.Rotation);
}

TEST(ClawGripperPhysics, DescentStopsAbovePrizesAndClampsAtTheTop) {
    ClawRig rig({Vec3(-0.15f, 0.8f, -0.15f), Vec3(0.1f, 1.545f, -0.2f)});
    // Being kinematic, it is not pulled down by gravity during the settling time.
    rig.Prizes[1]->SetIsKinematic(true);  // held up with its lowest point at 1.5
    rig.Travel(rig.HeadLocal(), 0.5);
    // The three answers are the lowest height over a spot without a prize, 0.97 over the settled
    // prize, and the parked height over the raised one, where 1.5 + 0.22 = 1.72 would be above the
    // top.
    EXPECT_FLOAT_EQ(rig.View->DescentHeight(-0.15f, 0.2f), 0.94f);
    EXPECT_NEAR(rig.View->DescentHeight(-0.15f, -0.15f), 0.75f + 0.22f, 0.003f);
    EXPECT_FLOAT_EQ(rig.View->DescentHeight(0.1f, -0.2f), 1.57f);
}

TEST(ClawGripperPhysics, TheChuteKeepsTheFirstPrizeAndIgnoresOnesAlreadyIn) {
    ClawRig rig({Vec3(0.08f, 1.0f, 0.08f), Vec3(0.22f, 1.3f, 0.06f), Vec3(0.08f, 0.5f, 0.22f)});
    // Must come before the first step: slot 2 already lies low in the chute at this moment and is
    // therefore not counted, while slots 0 and 1 still have to fall in, the higher one later.
    rig.View->BeginCollection(Stocked(3, ClawPhase::Releasing));
    for (int i = 0; i < 60; ++i) {
        rig.View->Step(0.02);
        rig.View->SampleCollection();
    }
    EXPECT_EQ(rig.View->CollectedPrize(), 0);
    // The second prize is noted as collected but does not replace the first as the result.
    EXPECT_TRUE(rig.View->IsCollected(1));
    rig.View->EndCollection();
    EXPECT_EQ(rig.View->CollectedPrize(), -1);

    const auto pose = rig.View->CapturePose(2);
    EXPECT_EQ(pose.Id, 2);
    EXPECT_NEAR(pose.X, 0.08f, 0.01f);
    EXPECT_NEAR(pose.Y, 0.495f, 0.01f);
    // Captured positions are rounded to whole millimetres.
    EXPECT_FLOAT_EQ(pose.Y * 1000.0f, std::round(pose.Y * 1000.0f));
}

TEST(ClawGripperPhysics, TheHeldPrizeIsTheOneMostFingersTouch) {
    using Client::ClawMachinePhysics;
    struct Case {
        const char* Name;
        std::vector<Client::ClawContactCandidate> Candidates;
        std::int32_t Held;
    };
    // Candidates hold slot, finger count and distance. Three fingers at 0.05 beat two at 0.01, so
    // distance only breaks ties; the full tie lists slot 7 first to show that input order does not
    // decide.
    for (const auto& c : std::vector<Case>{
             {"one finger is no grip", {{3, 1, 0.0f}}, -1},
             {"three fingers beat two", {{3, 2, 0.01f}, {7, 3, 0.05f}}, 7},
             {"equal fingers: the nearer", {{3, 2, 0.04f}, {7, 2, 0.02f}}, 7},
             {"a full tie: the lower slot", {{7, 2, 0.02f}, {3, 2, 0.02f}}, 3},
             {"nothing touched", {}, -1}}) {
        EXPECT_EQ(ClawMachinePhysics::PickContact(c.Candidates), c.Held) << c.Name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
