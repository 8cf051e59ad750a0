/*
 * Drives SolveTwoBoneIk directly on a small hand-built arm, then through an Animator whose IK pass
 * calls a listener component. Each direct test hangs an arm under a fresh body, solves for a goal
 * in world space and measures where the joints end up. The arm is 0.58 m long in all, which
 * decides the goals it can reach. The last test steps the engine, so the pose there comes from the
 * whole chain of controller, bone mapping and listener.
 */
#include "engine/animation/two_bone_ik.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Engine::Animation {
namespace {

using Testing::EngineTest;

// An arm hanging from a shoulder at (0.3, 1.4, 0): upper arm 0.3 m, forearm 0.28 m.
struct Arm {
    // The three pointers are borrowed from the scene; the arm itself frees nothing.
    SceneObject* Shoulder = nullptr;
    SceneObject* Elbow = nullptr;
    SceneObject* Hand = nullptr;
};

// Each joint is a child of the one before, as the solver demands, and only local offsets are set.
// With the body at the origin the elbow rests at (0.3, 1.1, 0) and the hand at (0.3, 0.82, 0). The
// arm is therefore dead straight and has no bend plane of its own.
Arm HangingArm(SceneObject& body) {
    Arm arm;
    arm.Shoulder = &body.CreateChild("RightUpperArm");
    arm.Shoulder->GetTransform().SetLocalPosition({0.3f, 1.4f, 0.0f});
    arm.Elbow = &arm.Shoulder->CreateChild("RightLowerArm");
    arm.Elbow->GetTransform().SetLocalPosition({0.0f, -0.3f, 0.0f});
    arm.Hand = &arm.Elbow->CreateChild("RightHand");
    arm.Hand->GetTransform().SetLocalPosition({0.0f, -0.28f, 0.0f});
    return arm;
}

class TwoBoneIkTest : public EngineTest {
protected:
    SceneObject& Body() { return _engine.CreateObject("body"); }
};

TEST_F(TwoBoneIkTest, TheHandReachesGoalsWithinTheArmsLengthAndPointsAtThoseBeyond) {
    struct Case {
        const char* Name;
        Vec3 Goal;
        bool Reachable;
    };
    // Distances are measured from the shoulder at (0.3, 1.4, 0). The chest goal lies off by (-0.1,
    // -0.2, 0.4), about 0.46 m, and the one across the body about 0.51 m, both under 0.58. The
    // last is 1.5 m away. No case gives a hint, so the solver has to find a bend for a straight
    // arm by itself.
    const Case cases[] = {
        {"in front of the chest", {0.2f, 1.2f, 0.4f}, true}, {"beside the hip", {0.35f, 1.0f, 0.1f}, true},
        {"up over the head", {0.3f, 1.85f, 0.1f}, true},     {"across the body", {-0.1f, 1.3f, 0.3f}, true},
        {"a metre ahead", {0.3f, 1.4f, 1.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new body for every case keeps the pose solved for one goal from becoming the start of
        // the next.
        SceneObject& body = Body();
        const Arm arm = HangingArm(body);
        ASSERT_TRUE(SolveTwoBoneIk(arm.Shoulder->GetTransform(), arm.Elbow->GetTransform(), arm.Hand->GetTransform(),
                                   {.Position = c.Goal, .PositionWeight = 1.0f}));
        const Vec3 shoulder = arm.Shoulder->GetTransform().Position();
        const Vec3 hand = arm.Hand->GetTransform().Position();
        // The bones keep their lengths.
        EXPECT_NEAR(glm::distance(shoulder, arm.Elbow->GetTransform().Position()), 0.3f, 1e-4f);
        EXPECT_NEAR(glm::distance(arm.Elbow->GetTransform().Position(), hand), 0.28f, 1e-4f);
        if (c.Reachable) {
            EXPECT_LT(glm::distance(hand, c.Goal), 1e-3f);
        } else {
            // 0.58 is 0.3 + 0.28, the arm at full stretch. The dot product then allows less than
            // one degree between the arm and the line to the goal.
            EXPECT_NEAR(glm::distance(shoulder, hand), 0.58f, 1e-3f);
            EXPECT_GT(glm::dot(glm::normalize(hand - shoulder), glm::normalize(c.Goal - shoulder)), 0.9999f);
        }
    }
}

TEST_F(TwoBoneIkTest, TheElbowBendsTowardsItsHintAndAHalfWeightGoesHalfWay) {
    // The goal shares the shoulder's x of 0.3, so a sideways shift of the elbow can come only from
    // the hint. It is about 0.43 m from the shoulder, which leaves the elbow clear room to bend.
    const Vec3 goal{0.3f, 1.15f, 0.35f};
    for (const float side : {1.0f, -1.0f}) {
        SceneObject& body = Body();
        const Arm arm = HangingArm(body);
        // The hint stands at x 0.8 for side 1 and at x -0.2 for side -1.
        const Vec3 hint{0.3f + side * 0.5f, 1.1f, 0.0f};
        ASSERT_TRUE(SolveTwoBoneIk(arm.Shoulder->GetTransform(), arm.Elbow->GetTransform(), arm.Hand->GetTransform(),
                                   {.Position = goal, .PositionWeight = 1.0f, .Hint = hint, .HintWeight = 1.0f}));
        EXPECT_LT(glm::distance(arm.Hand->GetTransform().Position(), goal), 1e-3f);
        // Multiplying by `side` turns a shift towards either hint positive, so one bound serves
        // both.
        EXPECT_GT((arm.Elbow->GetTransform().Position().x - 0.3f) * side, 0.05f) << "side " << side;
    }

    SceneObject& body = Body();
    const Arm arm = HangingArm(body);
    const Vec3 rest = arm.Hand->GetTransform().Position();
    ASSERT_TRUE(SolveTwoBoneIk(arm.Shoulder->GetTransform(), arm.Elbow->GetTransform(), arm.Hand->GetTransform(),
                               {.Position = goal, .PositionWeight = 0.5f}));
    // Half a weight aims at the midpoint between the resting hand and the goal: (0.3, 0.82, 0) and
    // (0.3, 1.15, 0.35) give (0.3, 0.985, 0.175), well within reach.
    EXPECT_LT(glm::distance(arm.Hand->GetTransform().Position(), (rest + goal) * 0.5f), 1e-3f);

    // Nothing weighs, or the nodes are no chain: nothing moves.
    EXPECT_FALSE(SolveTwoBoneIk(arm.Shoulder->GetTransform(), arm.Elbow->GetTransform(), arm.Hand->GetTransform(),
                                {.Position = goal}));
    // This node is the shoulder's sibling and the hand is not below it, so both parent links of
    // the chain are broken.
    SceneObject& loose = body.CreateChild("Loose");
    EXPECT_FALSE(SolveTwoBoneIk(arm.Shoulder->GetTransform(), loose.GetTransform(), arm.Hand->GetTransform(),
                                {.Position = goal, .PositionWeight = 1.0f}));
}

// Holds the right hand at `Goal` while `Holding`.
class HoldingIk final : public Component, public IAnimatorIkListener {
public:
    void OnAnimatorIk(Animator& animator, int layerIndex) override {
        // When not holding, nothing is written at all, neither a goal nor a zero weight. The
        // release at the end of the test thus relies on the animator not carrying the last pass's
        // weight over.
        if (layerIndex == 0 && Holding) {
            animator.SetIkPosition(AvatarIkGoal::RightHand, Goal);
            animator.SetIkPositionWeight(AvatarIkGoal::RightHand, 1.0f);
        }
    }
    // In world space, so whoever moves the body has to set it again.
    Vec3 Goal{0.0f};
    bool Holding = true;
};

TEST_F(TwoBoneIkTest, TheAnimatorPosesTheRigToItsPassAndLetsTheArmDownWhenTheGoalGoes) {
    SceneObject& body = Body();
    body.GetTransform().SetPosition({2.0f, 0.0f, -1.0f});
    const Arm arm = HangingArm(body);
    auto& animator = body.AddComponent<Animator>();
    auto controller = std::make_shared<AnimatorController>("Arms");
    // Layer 0 is the one the listener answers to.
    controller->SetIkPass(0, true);
    animator.SetController(controller);
    animator.SetIsHuman(true);
    animator.SetBoneTransform(HumanBone::RightUpperArm, arm.Shoulder);
    animator.SetBoneTransform(HumanBone::RightLowerArm, arm.Elbow);
    animator.SetBoneTransform(HumanBone::RightHand, arm.Hand);
    auto& ik = body.AddComponent<HoldingIk>();
    // Taken before the first step, while the arm still hangs untouched.
    const Vec3 rest = arm.Hand->GetTransform().Position();
    // About 0.56 m from the shoulder, just inside the arm's 0.58 m.
    ik.Goal = body.GetTransform().TransformPoint({0.15f, 1.1f, 0.45f});

    _engine.Step(0.1);
    EXPECT_LT(glm::distance(arm.Hand->GetTransform().Position(), ik.Goal), 1e-3f);
    // The goal moves with the body: the next step reaches it again, from the pose the clips left, not the last one.
    body.GetTransform().SetPosition({2.5f, 0.0f, -1.0f});
    ik.Goal = body.GetTransform().TransformPoint({0.15f, 1.1f, 0.45f});
    _engine.Step(0.1);
    EXPECT_LT(glm::distance(arm.Hand->GetTransform().Position(), ik.Goal), 1e-3f);

    ik.Holding = false;
    _engine.Step(0.1);
    // The body went from x 2.0 to 2.5 after `rest` was taken, hence the 0.5 added here.
    EXPECT_LT(glm::distance(arm.Hand->GetTransform().Position(), rest + Vec3(0.5f, 0.0f, 0.0f)), 1e-4f);
    // Compared exactly: even a small rotation left over from the solver would fail.
    EXPECT_EQ(arm.Shoulder->GetTransform().LocalRotation(), IdentityRotation());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Animation
