/*
 * Runs RemoteCarryIk and RemoteCarryPose together on the body from BuildPlayerBody and checks the
 * goals, hints and layer weights the animator ends up with. A test usually makes a prop, attaches
 * it to the carry socket, runs one animator update and reads back the recorded IK state. Finger
 * weights can be read without an update, since setting or clearing a source writes them at once.
 * The expected distances follow from the rig's bone lengths.
 */
#include "features/player/client/remote_carry_ik.hpp"

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/player/client/player_body_for_tests.hpp"
#include "features/player/client/remote_carry_pose.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec3;
using Engine::Animation::AvatarIkGoal;
using Engine::Animation::AvatarIkHint;
using Engine::Animation::HumanBone;

// The rig's arm length of 0.55 m times 0.95 gives 0.5225 m, the distance at which the fit stops
// pulling.
constexpr float Reach = (0.3f + 0.25f) * RemoteCarryIk::ReachFactor;

class RemoteCarryIkTest : public Engine::Testing::EngineTest {
protected:
    // Built anew in SetUp for each test, so no pose or weight carries over from one test to the
    // next.
    Testing::PlayerBody _body;

    void SetUp() override {
        EngineTest::SetUp();
        _body = Testing::BuildPlayerBody(_engine);
        _body.Presenter->InitializeLocal("player.local");
    }

    struct Prop {
        Engine::SceneObject* Object;
        RemoteCarryPose* Pose;
        Engine::SceneObject* Left;
        Engine::SceneObject* Right;
    };

    // A box whose hand targets sit `halfWidth` to each side of its centre.
    Prop MakeProp(float halfWidth, bool withLeft = true, bool withRight = true) {
        // The grips are children of the box, so they move with it when the fit pulls it in.
        auto& object = _engine.CreateObject("Box");
        auto& pose = object.AddComponent<RemoteCarryPose>();
        Engine::SceneObject* left = nullptr;
        Engine::SceneObject* right = nullptr;
        if (withLeft) {
            left = &object.CreateChild("LeftGrip");
            left->GetTransform().SetLocalPosition({-halfWidth, 0.0f, 0.0f});
        }
        if (withRight) {
            right = &object.CreateChild("RightGrip");
            right->GetTransform().SetLocalPosition({halfWidth, 0.0f, 0.0f});
        }
        // Null elbows leave the elbow hints at weight 0. The grip of 0.8 differs from the world
        // grips used below, so a weight tells which source set it.
        pose.SetHandTargets(left, right, nullptr, nullptr);
        pose.SetFingerGrip(0.8f);
        return {&object, &pose, left, right};
    }

    void Attach(const Prop& prop) {
        RemoteCarryPose::Attach(*prop.Object, &_body.Presenter->RemoteCarrySocket()->GetTransform(), _body.Ik);
    }

    float FingerWeight(std::string_view layer) const {
        return _body.BodyAnimator->GetLayerWeight(_body.BodyAnimator->GetLayerIndex(layer));
    }

    const Engine::Animation::IkLayerState& RunIk() {
        // The update is what triggers the IK callback; goals read without it would be those of an
        // earlier pass.
        _body.BodyAnimator->Update(0.016f);
        return _body.BodyAnimator->RecordedIk(0);
    }

    Vec3 Bone(HumanBone bone) const { return _body.BodyAnimator->GetBoneTransform(bone)->Position(); }
};

// Covers the whole cycle on one prop: parenting, offset, scale, the link in both directions and
// its removal.
TEST_F(RemoteCarryIkTest, AttachPlacesThePropAtItsSocketOffsetAndSetsTheGrip) {
    Prop prop = MakeProp(0.2f, true, false);
    prop.Pose->SetSocketOffset({0.0f, 0.1f, 0.05f}, {0.0f, 90.0f, 0.0f});
    // Starting at scale 3 shows that Attach resets the scale instead of keeping the prop's own.
    prop.Object->GetTransform().SetLocalScale(Vec3(3.0f));
    Attach(prop);
    EXPECT_EQ(_body.Ik->Pose(), prop.Pose);
    EXPECT_EQ(prop.Pose->Owner(), _body.Ik);
    EXPECT_EQ(prop.Object->GetTransform().Parent(), &_body.Presenter->RemoteCarrySocket()->GetTransform());
    EXPECT_EQ(prop.Object->GetTransform().LocalPosition(), Vec3(0.0f, 0.1f, 0.05f));
    EXPECT_EQ(prop.Object->GetTransform().LocalScale(), Vec3(1.0f));
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::LeftFingersLayer), 0.8f);
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::RightFingersLayer), 0.0f) << "no right-hand target";

    RemoteCarryPose::Detach(*prop.Object);
    EXPECT_EQ(_body.Ik->Pose(), nullptr);
    EXPECT_EQ(prop.Pose->Owner(), nullptr);
    // The grip falls without an animator update, because Detach leads through ClearPose to
    // RefreshGrip.
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::LeftFingersLayer), 0.0f);
}

TEST_F(RemoteCarryIkTest, PropWithoutACarryPoseSitsAtTheSocketOrigin) {
    auto& plain = _engine.CreateObject("Flyer");
    // A position far from the socket proves that the local pose is reset, not merely kept through
    // the change of parent.
    plain.GetTransform().SetPosition({5.0f, 5.0f, 5.0f});
    RemoteCarryPose::Attach(plain, &_body.Presenter->RemoteCarrySocket()->GetTransform(), _body.Ik);
    EXPECT_EQ(plain.GetTransform().LocalPosition(), Vec3(0.0f));
    EXPECT_EQ(_body.Ik->Pose(), nullptr);
}

// Attach must release the former owner itself, as there is no Detach between the two calls.
// Otherwise both bodies would hold the same pose.
TEST_F(RemoteCarryIkTest, AttachingToAnotherBodyReleasesTheFirst) {
    Testing::PlayerBody other = Testing::BuildPlayerBody(_engine, "Other");
    other.Presenter->InitializeLocal("player.other");
    Prop prop = MakeProp(0.2f);
    Attach(prop);
    RemoteCarryPose::Attach(*prop.Object, &other.Presenter->RemoteCarrySocket()->GetTransform(), other.Ik);
    EXPECT_EQ(_body.Ik->Pose(), nullptr);
    EXPECT_EQ(other.Ik->Pose(), prop.Pose);
}

TEST_F(RemoteCarryIkTest, DisabledPropIsForgottenAndComesBackWhenEnabled) {
    Prop prop = MakeProp(0.2f);
    Attach(prop);
    // Disabling clears the pose on the body but leaves the prop's own owner reference, which is
    // how enabling can restore it.
    prop.Pose->SetEnabled(false);
    EXPECT_EQ(_body.Ik->Pose(), nullptr);
    prop.Pose->SetEnabled(true);
    EXPECT_EQ(_body.Ik->Pose(), prop.Pose);
    // Destroying the prop must clear the body's pose too, so that it doesn't point at an object
    // that is gone.
    prop.Object->DestroyImmediate();
    EXPECT_EQ(_body.Ik->Pose(), nullptr);
}

// Each target is 0.3 below and 0.4 in front of its shoulder, so 0.5 m away and within the 0.5225 m
// reach. The prop is therefore not pulled, and the goals match the grips where they are.
TEST_F(RemoteCarryIkTest, HandsGoOnThePropTargets) {
    Prop prop = MakeProp(0.2f);
    Attach(prop);
    const auto& ik = RunIk();
    const auto& left = ik.Goals[static_cast<int>(AvatarIkGoal::LeftHand)];
    const auto& right = ik.Goals[static_cast<int>(AvatarIkGoal::RightHand)];
    EXPECT_EQ(left.PositionWeight, 1.0f);
    EXPECT_EQ(left.RotationWeight, 1.0f);
    EXPECT_EQ(right.PositionWeight, 1.0f);
    EXPECT_LT(glm::distance(left.Position, prop.Left->GetTransform().Position()), 1e-5f);
    EXPECT_LT(glm::distance(right.Position, prop.Right->GetTransform().Position()), 1e-5f);
    EXPECT_EQ(ik.Hints[static_cast<int>(AvatarIkHint::LeftElbow)].Weight, 0.0f) << "no elbow targets";
}

TEST_F(RemoteCarryIkTest, PropOutOfReachIsPulledIn) {
    // With a single target only one arm pulls, so the result is exact and doesn't depend on the
    // order of the arms.
    Prop prop = MakeProp(0.2f, true, false);
    // Left target 1 m beyond the left arm's reach, straight ahead of the shoulder.
    const Vec3 shoulder = Bone(HumanBone::LeftUpperArm);
    const Vec3 socket = _body.Presenter->RemoteCarrySocket()->GetTransform().Position();
    const Vec3 wanted = shoulder + Vec3(0.0f, 0.0f, Reach + 1.0f);
    // The left grip lies at -0.2 from the prop's centre, so 0.2 is added to bring the grip, not
    // the centre, to the wanted point.
    prop.Pose->SetSocketOffset(wanted - socket + Vec3(0.2f, 0.0f, 0.0f), {0.0f, 0.0f, 0.0f});
    Attach(prop);

    const auto& ik = RunIk();
    const Vec3 target = prop.Left->GetTransform().Position();
    // The target starts 1.5225 m from the shoulder and is moved back by 1.0 m, which leaves it on
    // the edge of reach.
    EXPECT_NEAR(glm::distance(shoulder, target), Reach, 1e-4f);
    EXPECT_LT(glm::distance(ik.Goals[static_cast<int>(AvatarIkGoal::LeftHand)].Position, target), 1e-5f);
    EXPECT_NEAR(target.z, shoulder.z + Reach, 1e-4f) << "pulled straight back";
}

// The grips are 1.2 m apart and the shoulders 0.4 m, so the prop fits only when nearly centred.
// The offset starts it 0.3 to the right, and each arm's pull disturbs the other's target.
TEST_F(RemoteCarryIkTest, WidePropFitsBothArmsWithinTwelvePasses) {
    Prop prop = MakeProp(0.6f);
    prop.Pose->SetSocketOffset({0.3f, 0.0f, 0.9f}, {0.0f, 0.0f, 0.0f});
    Attach(prop);
    RunIk();
    // The left arm gets the wider tolerance because the right arm is fitted last in each pass and
    // may shift the left target again.
    EXPECT_LE(glm::distance(Bone(HumanBone::LeftUpperArm), prop.Left->GetTransform().Position()), Reach + 0.05f);
    EXPECT_LE(glm::distance(Bone(HumanBone::RightUpperArm), prop.Right->GetTransform().Position()), Reach + 1e-4f);
}

TEST_F(RemoteCarryIkTest, ReachCorrectionOnlyBeyondReach) {
    const Vec3 upper(0.0f), fore(0.0f, -0.3f, 0.0f), hand(0.0f, -0.55f, 0.0f);
    // At 0.5 the target is inside the reach of 0.5225, so the move must be exactly zero, which is
    // what ends the fit loop.
    EXPECT_EQ(RemoteCarryIk::ReachCorrection(upper, fore, hand, {0.0f, 0.0f, 0.5f}), Vec3(0.0f));
    const Vec3 move = RemoteCarryIk::ReachCorrection(upper, fore, hand, {0.0f, 0.0f, 2.0f});
    EXPECT_NEAR(move.z, -(2.0f - Reach), 1e-5f);
}

TEST_F(RemoteCarryIkTest, WorldTargetsTakePrecedenceAndBelongToTheirOwner) {
    Prop prop = MakeProp(0.2f);
    Attach(prop);
    auto& cart = _engine.CreateObject("Cart");
    auto& stranger = _engine.CreateObject("Stranger");
    auto& handle = cart.CreateChild("LeftHandle");
    handle.GetTransform().SetPosition({-0.3f, 1.0f, 0.5f});
    // The right hand is null although its grip is 0.9, and the rotation weight is above 1, so this
    // one call covers both the missing hand and the clamp.
    _body.Ik->SetWorldTargets(&cart, &handle, nullptr, nullptr, nullptr, 0.6f, 0.9f, 2.0f);
    EXPECT_TRUE(_body.Ik->WorldTargetsActive());
    EXPECT_EQ(_body.Ik->WorldRotationWeight(), 1.0f) << "clamped";
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::LeftFingersLayer), 0.6f);
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::RightFingersLayer), 0.0f);
    const auto& ik = RunIk();
    EXPECT_LT(glm::distance(ik.Goals[static_cast<int>(AvatarIkGoal::LeftHand)].Position, Vec3(-0.3f, 1.0f, 0.5f)),
              1e-5f);
    // The held box does have a right grip, but world targets replace the prop for both hands, so
    // the right one stays free.
    EXPECT_EQ(ik.Goals[static_cast<int>(AvatarIkGoal::RightHand)].PositionWeight, 0.0f);

    // A node that doesn't own the targets must not be able to take them away.
    _body.Ik->ClearWorldTargets(&stranger);
    EXPECT_EQ(_body.Ik->WorldTargetOwner(), &cart);
    cart.SetActive(false);
    EXPECT_FALSE(_body.Ik->WorldTargetsActive()) << "an inactive owner's targets rest";
    cart.SetActive(true);
    _body.Ik->ClearWorldTargets(&cart);
    EXPECT_EQ(_body.Ik->WorldTargetOwner(), nullptr);
    // Clearing refreshes the grip, which now falls through to the pose that was attached all
    // along.
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::LeftFingersLayer), 0.8f) << "back to the held prop";
}

TEST_F(RemoteCarryIkTest, ExternalPoseControlReleasesTheHands) {
    Prop prop = MakeProp(0.2f);
    Attach(prop);
    _body.Presenter->SetExternalPoseControl(true);
    // Read straight after the switch, with no update between, so the change of control itself must
    // refresh the grip.
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::LeftFingersLayer), 0.0f);
    // A turn of 40 degrees would point at full weight, so zero goals below show that external
    // control stops the gesture as well as the prop.
    _body.Presenter->CarryActionSocket()->GetTransform().SetLocalRotation(Engine::AngleAxis(40.0f, Engine::UpAxis()));
    const auto& ik = RunIk();
    for (const auto& goal : ik.Goals) {
        EXPECT_EQ(goal.PositionWeight, 0.0f);
    }
    _body.Presenter->SetExternalPoseControl(false);
    EXPECT_FLOAT_EQ(FingerWeight(RemoteCarryIk::LeftFingersLayer), 0.8f);
}

TEST_F(RemoteCarryIkTest, EmptyHandsPointWithWeightFromTheCarryRotation) {
    struct Case {
        float degrees;
        float weight;
    };
    // The weight is the angle over 25 degrees: 12.5 gives 0.5, 25 gives 1, and 60 would give 2.4
    // but is clamped to 1.
    for (const Case c : {Case{0.0f, 0.0f}, Case{12.5f, 0.5f}, Case{25.0f, 1.0f}, Case{60.0f, 1.0f}}) {
        _body.Presenter->CarryActionSocket()->GetTransform().SetLocalRotation(
            Engine::AngleAxis(c.degrees, Engine::UpAxis()));
        const auto& ik = RunIk();
        const auto& hand = ik.Goals[static_cast<int>(AvatarIkGoal::RightHand)];
        EXPECT_NEAR(hand.PositionWeight, c.weight, 1e-4f) << c.degrees;
        EXPECT_NEAR(hand.RotationWeight, c.weight, 1e-4f) << c.degrees;
        EXPECT_NEAR(ik.Hints[static_cast<int>(AvatarIkHint::RightElbow)].Weight, c.weight, 1e-4f) << c.degrees;
        EXPECT_EQ(ik.Goals[static_cast<int>(AvatarIkGoal::LeftHand)].PositionWeight, 0.0f);
        // At weight 0 the gesture returns before placing the goal, so its position means nothing.
        if (c.weight > 0.0f) {
            const Vec3 shoulder = Bone(HumanBone::RightUpperArm);
            // The gesture uses 0.85 of the full 0.55 m arm, that is 0.4675 m, and not the prop
            // reach.
            EXPECT_NEAR(glm::distance(hand.Position, shoulder), 0.55f * 0.85f, 1e-4f);
            // The hand's finger direction turns onto the pointing direction.
            const Vec3 finger = hand.Rotation * Vec3(0.0f, -1.0f, 0.0f);  // the rig's fingers hang straight down
            EXPECT_NEAR(glm::dot(glm::normalize(finger), glm::normalize(hand.Position - shoulder)), 1.0f, 1e-3f);
        }
    }
}

TEST_F(RemoteCarryIkTest, PointingDirectionFollowsYawAndPitch) {
    const Vec3 neutral = RemoteCarryIk::PointingLocalDirection(Engine::IdentityRotation());
    // The unscaled neutral direction is (-0.4, 0.4, 1), whose squared length is 0.16 + 0.16 + 1 =
    // 1.32.
    EXPECT_NEAR(neutral.x, -0.4f / std::sqrt(1.32f), 1e-5f);
    const Vec3 right = RemoteCarryIk::PointingLocalDirection(Engine::Euler(0.0f, 90.0f, 0.0f));
    EXPECT_GT(right.x, neutral.x);
    const Vec3 down = RemoteCarryIk::PointingLocalDirection(Engine::Euler(60.0f, 0.0f, 0.0f));
    // A positive pitch looks down, so the arm must sink: y goes from about 0.35 to 0.25 after
    // normalizing.
    EXPECT_LT(down.y, neutral.y);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
