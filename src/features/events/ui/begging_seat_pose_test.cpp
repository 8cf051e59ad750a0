/*
 * Checks the seat pose on a small rig built in code, with a clip that restores recorded bone
 * positions in place of a real animation. The fixture builds the body and records its rest pose
 * before each test, so expected heights and gaps follow from the rig's offsets. The tests cover
 * refused arguments, joined hands with the animator's settings restored, and grounded feet with
 * the clap blend. Since the pose's constructor already ticks once, results can be checked before
 * the first explicit Tick.
 */
#include "features/events/ui/begging_seat_pose.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <map>
#include <memory>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {
namespace {

using Engine::Vec3;
using Engine::Animation::Animator;
using Engine::Animation::AnimatorCullingMode;
using Engine::Animation::HumanBone;

// A clip that puts every bone back to its rest pose, with the hips lowered by `drop`.
class RestClip final : public IBeggingPoseClip {
public:
    float length = 2.0f;
    float drop = 0.0f;
    std::map<HumanBone, std::pair<Vec3, Engine::Quat>> rest;

    // Needs all nine bones mapped on the animator beforehand, as the transforms are used without a
    // null check.
    void Record(Animator& animator) {
        for (const auto bone : {HumanBone::Hips, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand,
                                HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand,
                                HumanBone::LeftFoot, HumanBone::RightFoot}) {
            auto* t = animator.GetBoneTransform(bone);
            rest[bone] = {t->LocalPosition(), t->LocalRotation()};
        }
    }
    float Length() const override { return length; }
    void Sample(Animator& animator, float) const override {
        // Writing rest values back each time undoes the arm bends of the previous tick, so every
        // tick starts from the same pose.
        for (const auto& [bone, pose] : rest) {
            auto* t = animator.GetBoneTransform(bone);
            t->SetLocalPositionAndRotation(pose.first - (bone == HumanBone::Hips ? Vec3(0.0f, drop, 0.0f) : Vec3(0.0f)),
                                           pose.second);
        }
    }
};

// Bone offsets add up to hands at x = ±0.7, y = 1.4, z = 0.2 and feet at y = 0.05, the figures the
// tests compare against.
class BeggingSeatPoseTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& body = _engine.CreateObject("Body");
        animator = &body.AddComponent<Animator>();
        animator->SetIsHuman(true);
        auto& hips = Bone(body, HumanBone::Hips, "Hips", Vec3(0.0f, 1.0f, 0.0f));
        for (const float side : {-1.0f, 1.0f}) {
            const bool left = side < 0.0f;
            auto& upper = Bone(hips, left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm, "UpperArm",
                               Vec3(0.2f * side, 0.4f, 0.0f));
            auto& lower = Bone(upper, left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm, "LowerArm",
                               Vec3(0.25f * side, 0.0f, 0.1f));
            Bone(lower, left ? HumanBone::LeftHand : HumanBone::RightHand, "Hand", Vec3(0.25f * side, 0.0f, 0.1f));
            // The feet hang straight from the hips, so lifting the hips raises them by the same
            // amount.
            Bone(hips, left ? HumanBone::LeftFoot : HumanBone::RightFoot, "Foot", Vec3(0.1f * side, -0.95f, 0.0f));
        }
        clip = std::make_shared<RestClip>();
        // Recording comes last, once the loop has mapped both sides.
        clip->Record(*animator);
    }
    // Creates the child and maps it on the animator, which must exist by then; the returned object
    // serves as parent for the next bone down.
    Engine::SceneObject& Bone(Engine::SceneObject& parent, HumanBone bone, const std::string& name, Vec3 local) {
        auto& object = parent.CreateChild(name);
        object.GetTransform().SetLocalPosition(local);
        animator->SetBoneTransform(bone, &object);
        return object;
    }
    Vec3 Position(HumanBone bone) const { return animator->GetBoneTransform(bone)->Position(); }
    // Measured along world X, which is the body's right because the fixture never turns it;
    // crossed hands would give a negative gap.
    float HandGap() const { return Position(HumanBone::RightHand).x - Position(HumanBone::LeftHand).x; }

    Animator* animator = nullptr;
    std::shared_ptr<RestClip> clip;
};

TEST_F(BeggingSeatPoseTest, RefusesABodyOrClipItCannotPose) {
    auto human = [&](Animator* a, std::shared_ptr<const IBeggingPoseClip> c) {
        try {
            BeggingSeatPose pose(a, std::move(c), true, nullptr, nullptr);
            // Reached only if the constructor did not throw, so an accepted argument fails the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Performance needs a humanoid and animation.");
        }
    };
    human(nullptr, clip);
    human(animator, nullptr);
    auto empty = std::make_shared<RestClip>();
    empty->length = 0.0f;
    human(animator, empty);
    // Comes last because the flag stays off on the shared animator, and the earlier cases need a
    // humanoid so that the clip is what gets refused.
    animator->SetIsHuman(false);
    human(animator, clip);
}

TEST_F(BeggingSeatPoseTest, PrayerHandsMeetAndDisposeGivesTheAnimatorBack) {
    // All three settings start opposite to or different from what the pose applies, so the checks
    // after Dispose can tell restored values from leftover ones.
    animator->SetApplyRootMotion(true);
    animator->SetCullingMode(AnimatorCullingMode::CullCompletely);
    animator->SetEnabled(false);
    const auto handRotation = animator->GetBoneTransform(HumanBone::LeftHand)->Rotation();
    BeggingSeatPose pose(animator, clip, true, nullptr, nullptr);
    EXPECT_TRUE(pose.IsPraying());
    EXPECT_FALSE(animator->ApplyRootMotion());
    EXPECT_EQ(animator->CullingMode(), AnimatorCullingMode::AlwaysAnimate);
    EXPECT_NEAR(HandGap(), BeggingSeatPose::BoneGap, 0.002f);
    // Hands are moved along the body's right axis, so height and depth have to stay at their rest
    // values.
    EXPECT_NEAR(Position(HumanBone::LeftHand).z, 0.2f, 1e-3f) << "the hands move sideways only";
    EXPECT_NEAR(Position(HumanBone::LeftHand).y, 1.4f, 1e-3f);
    const auto kept = animator->GetBoneTransform(HumanBone::LeftHand)->Rotation();
    // A dot product of 1 between two unit quaternions means the same rotation.
    EXPECT_NEAR(glm::dot(kept, handRotation), 1.0f, 1e-4f) << "the hand keeps its rotation";
    // The clip spreads the arms again on this tick, so the hands have to be joined anew.
    pose.Tick(0.5f);
    EXPECT_NEAR(HandGap(), BeggingSeatPose::BoneGap, 0.002f);

    pose.Dispose();
    EXPECT_FALSE(pose.IsPraying());
    EXPECT_TRUE(animator->ApplyRootMotion());
    EXPECT_EQ(animator->CullingMode(), AnimatorCullingMode::CullCompletely);
    EXPECT_FALSE(animator->Enabled());
}

TEST_F(BeggingSeatPoseTest, PerformingFeetStayOnTheGroundAndTheClapCurveBlendsTheHands) {
    auto& groundObject = _engine.CreateObject("Ground");
    groundObject.GetTransform().SetPosition(Vec3(0.0f, 0.2f, 0.0f));
    // The curve captures this variable by reference, so a new value takes effect at the next Tick.
    float clap = 0.0f;
    BeggingSeatPose pose(animator, clip, false, &groundObject.GetTransform(), [&](float) { return clap; });
    // The foot rests at 0.05 and the ground is at 0.2, so the body rises by 0.151 to put the foot
    // at 0.201.
    EXPECT_NEAR(Position(HumanBone::LeftFoot).y, 0.201f, 1e-4f) << "feet below the ground lift the body";
    EXPECT_NEAR(HandGap(), 1.4f, 1e-4f) << "a clap of 0 leaves the arms as animated";

    clap = 1.0f;
    pose.Tick(0.1f);
    EXPECT_NEAR(HandGap(), BeggingSeatPose::BoneGap, 0.002f);
    clap = 0.5f;
    pose.Tick(0.1f);
    // The bounds are loose because blending rotations halfway does not put the hands at exactly
    // half the distance.
    EXPECT_GT(HandGap(), 0.1f);
    EXPECT_LT(HandGap(), 1.3f);

    // With the ground far below, the earlier lift has to vanish and the foot return to its rest
    // height instead of being pulled down.
    groundObject.GetTransform().SetPosition(Vec3(0.0f, -1.0f, 0.0f));
    pose.Tick(0.1f);
    EXPECT_NEAR(Position(HumanBone::LeftFoot).y, 0.05f, 1e-4f) << "feet above the ground keep their height";
    pose.Dispose();
    EXPECT_NEAR(Position(HumanBone::Hips).y, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Begging::Client
