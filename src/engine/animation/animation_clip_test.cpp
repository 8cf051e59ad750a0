// Clips on the animator's base layer: sampling, looping, transitions from bool parameters and cross-fades.

#include "engine/animation/animation_clip.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/foundation/errors.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Engine::Animation {
namespace {

// Keys go in out of time order on purpose: the one at 0.5 comes before the one at 0, so sampling
// gives the expected values if insertion sorts them.
TEST(AnimationClip, KeysAreSampledLinearlyAndHeldOutsideThem) {
    AnimationClip clip("Swing", 1.0f, false);
    clip.SetPositionKey("arm", 0.5f, Vec3(0.0f, 2.0f, 0.0f));
    clip.SetPositionKey("arm", 0.0f, Vec3(0.0f));
    clip.SetPositionKey("arm", 1.0f, Vec3(4.0f, 2.0f, 0.0f));
    clip.SetPositionKey("arm", 1.0f, Vec3(2.0f, 2.0f, 0.0f));  // replaces the key at 1
    clip.SetRotationKey("arm", 0.0f, Vec3(0.0f, 0.0f, 0.0f));
    clip.SetRotationKey("arm", 1.0f, Vec3(0.0f, 90.0f, 0.0f));
    const auto* track = clip.FindTrack("arm");
    ASSERT_NE(track, nullptr);
    // Four position calls leave three keys, since the second one at time 1 overwrote the first.
    ASSERT_EQ(track->Position.size(), 3u);
    EXPECT_EQ(clip.FindTrack("leg"), nullptr);

    struct Case {
        float Time;
        Vec3 Position;
        float Yaw;
    };
    // At 0.25 the position is halfway from the key at 0 to the key at 0.5, so y is 1, while yaw is
    // a quarter of 90, or 22.5. At 0.75 x is half of 2; had the overwritten key with x 4 survived,
    // it would be 2. Times -1 and 3 lie outside the keys and give the end poses.
    for (const Case c : {Case{-1.0f, Vec3(0.0f), 0.0f}, Case{0.25f, Vec3(0.0f, 1.0f, 0.0f), 22.5f},
                         Case{0.75f, Vec3(1.0f, 2.0f, 0.0f), 67.5f}, Case{3.0f, Vec3(2.0f, 2.0f, 0.0f), 90.0f}}) {
        const Vec3 p = AnimationClip::Sample(track->Position, c.Time);
        EXPECT_NEAR(p.x, c.Position.x, 1e-5f) << c.Time;
        EXPECT_NEAR(p.y, c.Position.y, 1e-5f) << c.Time;
        EXPECT_NEAR(EulerAngles(AnimationClip::Sample(track->Rotation, c.Time)).y, c.Yaw, 1e-3f) << c.Time;
    }

    // Looping wraps the time, a single shot holds its end; bad lengths and times are refused.
    EXPECT_FLOAT_EQ(clip.ClipTime(2.5), 1.0f);
    EXPECT_FLOAT_EQ(AnimationClip("Loop", 1.0f, true).ClipTime(2.25), 0.25f);
    // A time before the start clamps to 0 for a clip that does not loop.
    EXPECT_FLOAT_EQ(clip.ClipTime(-1.0), 0.0f);
    EXPECT_THROW(AnimationClip("Bad", 0.0f, true), Foundation::ArgumentOutOfRangeError);
    // The limit is the clip's own length: 1.5 is refused because this clip is 1 second long.
    EXPECT_THROW(clip.SetScaleKey("arm", 1.5f, Vec3(1.0f)), Foundation::ArgumentOutOfRangeError);
}

// Two looping clips that key different things: Idle keys the leg's position, Walk the leg's
// position and the arm's rotation. That difference lets the tests see what happens to a node when
// the new state leaves it unkeyed.
class ClipPlaybackTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto idle = std::make_shared<AnimationClip>("Idle", 1.0f, true);
        idle->SetPositionKey("leg", 0.0f, Vec3(0.0f, 0.0f, 0.0f));
        auto walk = std::make_shared<AnimationClip>("Walk", 1.0f, true);
        walk->SetPositionKey("leg", 0.0f, Vec3(0.0f, 0.0f, 1.0f));
        walk->SetPositionKey("leg", 1.0f, Vec3(0.0f, 0.0f, 1.0f));
        walk->SetRotationKey("arm", 0.0f, Vec3(0.0f, 0.0f, 0.0f));
        // The swing peaks at 40 degrees in mid-clip, so a sample at 0.4 s gives 40 x 0.4 / 0.5 =
        // 32.
        walk->SetRotationKey("arm", 0.5f, Vec3(40.0f, 0.0f, 0.0f));
        walk->SetRotationKey("arm", 1.0f, Vec3(0.0f, 0.0f, 0.0f));
        controller->AddParameter("IsMoving", AnimatorParameterKind::Bool);
        controller->AddState("Idle", idle);
        // At speed 2 a step of 0.1 s moves the clip on by 0.2 s.
        controller->AddState("Walk", walk, 2.0f);
        // A transition names its target, its conditions and its fade seconds, but no source state.
        // The two conditions are opposites, so exactly one transition matches at a time.
        controller->AddTransition("Walk", {{"IsMoving", true}}, 0.2f);
        controller->AddTransition("Idle", {{"IsMoving", false}}, 0.2f);
        body = &_engine.CreateObject("body");
        leg = &body->CreateChild("leg");
        arm = &body->CreateChild("arm");
        arm->GetTransform().SetLocalPosition(Vec3(0.3f, 1.2f, 0.0f));
        arm->GetTransform().SetLocalEulerAngles(Vec3(0.0f, 0.0f, 10.0f));  // rest pose
        animator = &body->AddComponent<Animator>();
        // Set after the parameters are added, because SetController fills the animator's values
        // from those the controller has at that moment.
        animator->SetController(controller);
    }

    // Kept through a non-const pointer so that a test can add states while the animator already
    // holds the controller.
    std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>("Body");
    SceneObject* body = nullptr;
    SceneObject* leg = nullptr;
    SceneObject* arm = nullptr;
    Animator* animator = nullptr;
};

TEST_F(ClipPlaybackTest, ABoolParameterCrossFadesBetweenStatesAndRestsWhatAClipDoesNotKey) {
    // The first step enters Idle without a fade, although the matching transition asks for 0.2 s.
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    EXPECT_FALSE(animator->IsInTransition());

    animator->SetBool(Animator::Hash("IsMoving"), true);
    animator->Update(0.1f);  // half of the 0.2 s fade
    EXPECT_EQ(animator->CurrentState(), "Walk");
    EXPECT_TRUE(animator->IsInTransition());
    // Halfway between Idle's z of 0 and Walk's z of 1.
    EXPECT_NEAR(leg->GetTransform().LocalPosition().z, 0.5f, 1e-4f);
    EXPECT_NEAR(animator->StateTime(), 0.2, 1e-6) << "the state's speed of 2";
    animator->Update(0.1f);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_NEAR(leg->GetTransform().LocalPosition().z, 1.0f, 1e-4f);
    EXPECT_NEAR(EulerAngles(arm->GetTransform().LocalRotation()).x, 32.0f, 0.1f) << "0.4 s into the swing";

    // Back to idle: the arm, unkeyed there, returns to its rest rotation; its position was never animated.
    animator->SetBool(Animator::Hash("IsMoving"), false);
    // Longer than the 0.2 s fade, so one step finishes it.
    animator->Update(0.5f);
    // A step of 0 is valid and moves no time on; the settled pose has to survive it.
    animator->Update(0.0f);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    EXPECT_NEAR(EulerAngles(arm->GetTransform().LocalRotation()).z, 10.0f, 0.01f);
    EXPECT_NEAR(EulerAngles(arm->GetTransform().LocalRotation()).x, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(arm->GetTransform().LocalPosition().y, 1.2f);
    EXPECT_FLOAT_EQ(leg->GetTransform().LocalPosition().z, 0.0f);
}

TEST_F(ClipPlaybackTest, ExplicitCrossFadesInterruptAndUnknownStatesChangeNothing) {
    EXPECT_FALSE(animator->CrossFade("Run", 0.1f));
    EXPECT_EQ(animator->CurrentState(), "");
    controller->AddState("Run", std::make_shared<AnimationClip>("Run", 0.5f, true));  // shared: seen at once
    ASSERT_TRUE(animator->Play("Walk"));
    EXPECT_NEAR(leg->GetTransform().LocalPosition().z, 1.0f, 1e-6f) << "played at once";
    // No step runs before the flag is cleared again below, so this value is never tested against
    // the transitions.
    animator->SetBool(Animator::Hash("IsMoving"), true);  // keeps Walk
    ASSERT_TRUE(animator->CrossFade("Idle", 0.4f));
    // Makes the transition to Idle the matching one. With the flag still true, the next step would
    // head back to Walk.
    animator->SetBool(Animator::Hash("IsMoving"), false);
    animator->Update(0.1f);  // Idle already faded to: the transition changes nothing
    EXPECT_TRUE(animator->IsInTransition());
    // A quarter of the 0.4 s fade is done, so z has gone from 1 to 0.75. Had the transition
    // restarted the fade with its own 0.2 s, more of the way would be covered.
    EXPECT_NEAR(leg->GetTransform().LocalPosition().z, 0.75f, 1e-4f);
    // Interrupted from the blended pose; a destroyed node is skipped.
    ASSERT_TRUE(animator->CrossFade("Walk", 0.2f));
    // Agrees with the fade just asked for; otherwise the next step would match the transition to
    // Idle.
    animator->SetBool(Animator::Hash("IsMoving"), true);
    // Destroyed after the fade began and before the step that would write to it.
    leg->DestroyImmediate();
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentState(), "Walk");
    // A new controller forgets the state.
    animator->SetController(std::make_shared<AnimatorController>("Empty"));
    // Empty without a step in between, because SetController resets playback itself.
    EXPECT_EQ(animator->CurrentState(), "");
    EXPECT_FALSE(animator->Play("Walk"));
}

TEST(AnimatorControllerStates, StatesAndTransitionsAreChecked) {
    AnimatorController controller;
    controller.AddParameter("Speed", AnimatorParameterKind::Float);
    controller.AddParameter("IsMoving", AnimatorParameterKind::Bool);
    const auto clip = std::make_shared<AnimationClip>("Idle", 1.0f, true);
    controller.AddState("Idle", clip);
    EXPECT_THROW(controller.AddState("Idle", clip), Foundation::ArgumentError);
    EXPECT_THROW(controller.AddState("", clip), Foundation::ArgumentError);
    EXPECT_THROW(controller.AddState("Walk", nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(controller.AddState("Walk", clip, -1.0f), Foundation::ArgumentOutOfRangeError);
    // Walk is still unknown here: both attempts to add it above threw and left no state behind.
    EXPECT_THROW(controller.AddTransition("Walk", {}, 0.1f), Foundation::ArgumentError);
    // Speed exists but is a float, and a condition needs a bool parameter.
    EXPECT_THROW(controller.AddTransition("Idle", {{"Speed", true}}, 0.1f), Foundation::ArgumentError);
    EXPECT_THROW(controller.AddTransition("Idle", {{"IsMoving", true}}, -0.1f), Foundation::ArgumentOutOfRangeError);
    controller.AddTransition("Idle", {{"IsMoving", false}}, 0.1f);
    // A count of one also shows that the three refused transitions were not stored.
    EXPECT_EQ(controller.Transitions().size(), 1u);
    EXPECT_NE(controller.FindState("Idle"), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Animation
