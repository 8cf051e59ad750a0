/*
 * Checks an animator's parameters, triggers, layers, bones and IK passes from the outside, by
 * writing state and reading it back or by stepping the engine and looking at the result. The
 * fixture gives each of its tests a new object with an animator and the same small controller,
 * whose defaults and layer order are the source of many expected numbers. Listeners that append to
 * a shared journal make the order and number of IK calls comparable. The display test builds its
 * own engines instead, one for each setting.
 */
#include "engine/animation/animator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Animation {
namespace {

using Testing::EngineTest;

// Layers 0 and 2 run an IK pass and layer 1 does not, so one step should visit 0 and then 2. Each
// call makes a new controller, which lets a test swap in an equal one and see the values return to
// their defaults.
std::shared_ptr<AnimatorController> BodyController() {
    auto controller = std::make_shared<AnimatorController>("Body");
    controller->AddParameter("MoveX", AnimatorParameterKind::Float, 0.25f);
    controller->AddParameter("ActionType", AnimatorParameterKind::Int, 2.0f);
    controller->AddParameter("IsMoving", AnimatorParameterKind::Bool);
    controller->AddParameter("ActionStarted", AnimatorParameterKind::Trigger);
    // The constructor makes layer 0 without an IK pass, so the pass is switched on afterwards
    // rather than through AddLayer.
    controller->SetIkPass(0, true);
    controller->AddLayer("Fingers", 0.5f);
    controller->AddLayer("Arms", 0.0f, true);
    return controller;
}

// Records every IK call it gets and sets the right hand at the layer index.
class RecordingIk final : public Component, public IAnimatorIkListener {
public:
    // The journal is kept by reference and must outlive each step that calls this listener.
    // Sharing one journal between listeners is what shows their order relative to each other.
    RecordingIk(std::string name, std::vector<std::string>& journal) : _name(std::move(name)), _journal(journal) {}

    void OnAnimatorIk(Animator& animator, int layerIndex) override {
        _journal.push_back(_name + ":" + std::to_string(layerIndex));
        // The reads come before the writes, so they show what the pass held on arrival: the bone's
        // pose, or what an earlier listener set. Each call overwrites them, so after a step they
        // describe the last IK layer.
        SeenStart = animator.GetIkPosition(AvatarIkGoal::RightHand);
        SeenWeight = animator.GetIkPositionWeight(AvatarIkGoal::RightHand);
        animator.SetIkPosition(AvatarIkGoal::RightHand, Vec3(static_cast<float>(layerIndex), 0, 0));
        animator.SetIkPositionWeight(AvatarIkGoal::RightHand, 2.0f);  // clamped to 1
        animator.SetIkHintPosition(AvatarIkHint::RightElbow, Vec3(0, 1, 0));
        animator.SetIkHintPositionWeight(AvatarIkHint::RightElbow, 0.5f);
        // Thrown last, so the journal entry and the goals are already in place when the exception
        // leaves.
        if (Throw) {
            throw std::runtime_error("ik failed");
        }
    }

    // The tests expect none of these starting values, so a listener that was not called cannot
    // pass by chance.
    Vec3 SeenStart{-1.0f};
    float SeenWeight = -1.0f;
    bool Throw = false;

private:
    std::string _name;
    std::vector<std::string>& _journal;
};

// Each test starts with the animator on "body" and a newly built controller, so parameter writes
// in one test do not reach another.
class AnimatorTest : public EngineTest {
protected:
    void SetUp() override {
        // `_engine` comes from the base fixture, so the base set-up runs before an object is
        // created in it.
        EngineTest::SetUp();
        _body = &_engine.CreateObject("body");
        _animator = &_body->AddComponent<Animator>();
        _animator->SetController(BodyController());
    }

    // Taken from the references that CreateObject and AddComponent return; the fixture does not
    // delete them.
    SceneObject* _body = nullptr;
    Animator* _animator = nullptr;
};

// Follows one parameter of each value kind through defaults, valid writes, ignored writes and a
// change of controller. Values such as 0.25 and 0.75 are exact in binary, so plain equality is
// enough.
TEST_F(AnimatorTest, ParametersAreWrittenOnlyWithTheirIdAndKind) {
    const auto moveX = Animator::Hash("MoveX");
    const auto action = Animator::Hash("ActionType");
    const auto moving = Animator::Hash("IsMoving");
    EXPECT_EQ(moveX, StringToHash("MoveX"));
    EXPECT_NE(moveX, Animator::Hash("MoveY"));
    ASSERT_EQ(_animator->Parameters().size(), 4u);
    EXPECT_EQ(_animator->Parameters()[1].Kind, AnimatorParameterKind::Int);
    EXPECT_TRUE(_animator->HasParameter(moving, AnimatorParameterKind::Bool));
    EXPECT_FALSE(_animator->HasParameter(moving, AnimatorParameterKind::Float));

    EXPECT_EQ(_animator->GetFloat(moveX), 0.25f);  // defaults
    EXPECT_EQ(_animator->GetInteger(action), 2);
    _animator->SetFloat(moveX, 0.75f);
    _animator->SetInteger(action, 5);
    _animator->SetBool(moving, true);
    _animator->SetFloat(moving, 3.0f);                   // wrong kind: ignored
    _animator->SetFloat(Animator::Hash("MoveY"), 1.0f);  // unknown: ignored
    EXPECT_EQ(_animator->GetFloat(moveX), 0.75f);
    EXPECT_EQ(_animator->GetInteger(action), 5);
    EXPECT_TRUE(_animator->GetBool(moving));
    // The bool is true at this point, so 0 shows that a read checks the kind too, instead of
    // handing out the stored number.
    EXPECT_EQ(_animator->GetFloat(moving), 0.0f);
    EXPECT_EQ(_animator->GetFloat(Animator::Hash("MoveY")), 0.0f);

    // A new controller starts from its defaults; none leaves nothing to write.
    _animator->SetController(BodyController());
    EXPECT_EQ(_animator->GetFloat(moveX), 0.25f);
    _animator->SetController(nullptr);
    EXPECT_FALSE(_animator->HasController());
    EXPECT_TRUE(_animator->Parameters().empty());
    _animator->SetFloat(moveX, 1.0f);
    EXPECT_EQ(_animator->GetFloat(moveX), 0.0f);

    AnimatorController controller;
    controller.AddParameter("A", AnimatorParameterKind::Float);
    // The kind differs but the name, and so the hash, is the same, which is enough for a refusal.
    EXPECT_THROW(controller.AddParameter("A", AnimatorParameterKind::Bool), Foundation::ArgumentError);
    EXPECT_THROW(controller.AddParameter("", AnimatorParameterKind::Bool), Foundation::ArgumentError);
}

TEST_F(AnimatorTest, TriggersStaySetUntilTheEndOfTheNextAnimationStep) {
    const auto started = Animator::Hash("ActionStarted");
    _animator->SetTrigger(started);
    EXPECT_TRUE(_animator->GetTrigger(started));
    _animator->ResetTrigger(started);
    EXPECT_FALSE(_animator->GetTrigger(started));

    bool seenInTweens = false;
    // The trigger is sampled inside the frame because it is already cleared once Step returns,
    // when it could no longer be told from one that was cleared too early.
    auto probe = _engine.Frame().Subscribe(FrameSlot::Tweens, [&] { seenInTweens = _animator->GetTrigger(started); });
    _animator->SetTrigger(started);
    _engine.Step(0.1);
    EXPECT_TRUE(seenInTweens);  // set before the step, readable until the animation slot
    EXPECT_FALSE(_animator->GetTrigger(started));

    _animator->SetTrigger(started);
    // An update of zero length still counts as an animation step: no time passes, yet the trigger
    // is cleared.
    _animator->Update(0.0f);
    EXPECT_FALSE(_animator->GetTrigger(started));
}

TEST_F(AnimatorTest, SpeedAndLayersAndTheFrameSlotDriveTheAnimation) {
    _animator->SetSpeed(1.35f);
    _engine.Step(0.2);
    // 0.2 s at speed 1.35 gives 0.27 s. The tolerance covers the rounding of 1.35 as a float.
    EXPECT_NEAR(_animator->PlaybackTime(), 0.27, 1e-6);
    _animator->SetEnabled(false);
    _engine.Step(0.2);
    EXPECT_NEAR(_animator->PlaybackTime(), 0.27, 1e-6);  // disabled animators do not run
    // NaN compares false with everything, so a test for a negative speed alone would not catch it.
    EXPECT_THROW(_animator->SetSpeed(std::nanf("")), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(_animator->Update(-1.0f), Foundation::ArgumentOutOfRangeError);

    EXPECT_EQ(_animator->LayerCount(), 3);
    EXPECT_EQ(_animator->GetLayerIndex("Fingers"), 1);
    // An unknown name gives -1, whereas an index outside the layers throws, as the last check here
    // shows.
    EXPECT_EQ(_animator->GetLayerIndex("RemoteCarryRightFingers"), -1);
    EXPECT_EQ(_animator->GetLayerWeight(1), 0.5f);
    // Weights are clamped to the range 0 to 1, so 1.5 reads back as 1.
    _animator->SetLayerWeight(1, 1.5f);
    EXPECT_EQ(_animator->GetLayerWeight(1), 1.0f);
    _animator->SetLayerWeight(0, 0.0f);  // the base layer always weighs 1
    EXPECT_EQ(_animator->GetLayerWeight(0), 1.0f);
    // With three layers the last valid index is 2, so 3 is the first one outside.
    EXPECT_THROW(_animator->SetLayerWeight(3, 1.0f), Foundation::ArgumentOutOfRangeError);
}

TEST_F(AnimatorTest, BonesArePlainNodesOfAHumanoidRig) {
    SceneObject& head = _body->CreateChild("Head");
    EXPECT_EQ(_animator->GetBoneTransform(HumanBone::Head), nullptr);
    // The bone is stored although the animator is not humanoid yet, and shows up once
    // SetIsHuman(true) is called, so the two calls may come in either order.
    _animator->SetBoneTransform(HumanBone::Head, &head);
    EXPECT_EQ(_animator->GetBoneTransform(HumanBone::Head), nullptr);  // not humanoid yet
    _animator->SetIsHuman(true);
    EXPECT_EQ(_animator->GetBoneTransform(HumanBone::Head), &head.GetTransform());
    EXPECT_EQ(_animator->GetBoneTransform(HumanBone::Neck), nullptr);
    // After the node is destroyed the lookup has to give null, not a pointer to the old transform.
    head.DestroyImmediate();
    EXPECT_EQ(_animator->GetBoneTransform(HumanBone::Head), nullptr);
}

// Three listeners share the journal: one plain, one disabled that should leave no entry, and one
// that throws. The expected journal lists the layers on the outside and the components on the
// inside.
TEST_F(AnimatorTest, IkListenersRunPerIkLayerInComponentOrderAndTheirGoalsAreRecorded) {
    SceneObject& hand = _body->CreateChild("RightHand");
    hand.GetTransform().SetPosition({0.4f, 1.2f, 0.3f});
    _animator->SetIsHuman(true);
    _animator->SetBoneTransform(HumanBone::RightHand, &hand);
    auto& first = _body->AddComponent<RecordingIk>("first", _journal);
    _body->AddComponent<RecordingIk>("disabled", _journal).SetEnabled(false);
    auto& second = _body->AddComponent<RecordingIk>("second", _journal);
    second.Throw = true;  // logged; the pass goes on

    _engine.Step(0.1);
    EXPECT_EQ(_journal, (std::vector<std::string>{"first:0", "second:0", "first:2", "second:2"}));
    // `second` throws once in each of the two IK layers, which makes two logged exceptions.
    EXPECT_EQ(_logSink->Count(LogLevel::Exception), 2u);
    // Each pass starts from the bone's pose with no weight, whatever the last pass left.
    EXPECT_EQ(first.SeenStart, Vec3(0.4f, 1.2f, 0.3f));
    // The layer 0 pass ended with weight 1, so 0 here shows that layer 2 began afresh.
    EXPECT_EQ(first.SeenWeight, 0.0f);
    EXPECT_EQ(second.SeenStart, Vec3(2, 0, 0));  // what first set just before it in layer 2
    // `first` asked for 2 in the same pass, and the clamp made it 1.
    EXPECT_EQ(second.SeenWeight, 1.0f);

    const IkLayerState& base = _animator->RecordedIk(0);
    const auto& right = base.Goals[static_cast<std::size_t>(AvatarIkGoal::RightHand)];
    // Listeners place the goal at x = layer index, so layer 0 records the origin and layer 2
    // records x = 2.
    EXPECT_EQ(right.Position, Vec3(0.0f));
    EXPECT_EQ(right.PositionWeight, 1.0f);
    // No listener sets a rotation weight, so it stays at 0.
    EXPECT_EQ(right.RotationWeight, 0.0f);
    EXPECT_EQ(base.Hints[static_cast<std::size_t>(AvatarIkHint::RightElbow)].Weight, 0.5f);
    EXPECT_EQ(_animator->RecordedIk(2).Goals[static_cast<std::size_t>(AvatarIkGoal::RightHand)].Position,
              Vec3(2, 0, 0));
    EXPECT_EQ(_animator->RecordedIk(1), IkLayerState{});                          // no IK pass on that layer
    EXPECT_EQ(_animator->GetIkPosition(AvatarIkGoal::RightHand), Vec3(2, 0, 0));  // the last pass's state
    EXPECT_THROW(_animator->RecordedIk(3), Foundation::ArgumentOutOfRangeError);
}

// Runs the same rig with and without a display and expects IK calls, recorded goals and a turned
// shoulder only with one, while playback time advances in both.
TEST(AnimatorDisplay, OnlyAProgramWithADisplayRunsTheIkPass) {
    for (const bool display : {true, false}) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        // A new engine for each run keeps poses and recorded goals of one setting out of the
        // other.
        auto engine = Testing::StartedEngine(display);
        SceneObject& body = engine->Scenes().ActiveScene().CreateObject("body");
        auto& animator = body.AddComponent<Animator>();
        animator.SetController(BodyController());
        SceneObject& upper = body.CreateChild("RightUpperArm");
        upper.GetTransform().SetLocalPosition({0.3f, 0.2f, 0.0f});
        SceneObject& lower = upper.CreateChild("RightLowerArm");
        SceneObject& hand = lower.CreateChild("RightHand");
        // Both bones are 0.3 long and the arm hangs straight down, so neither goal lies along it
        // and the shoulder has to turn. SolveTwoBoneIk also refuses a bone without length.
        lower.GetTransform().SetLocalPosition({0.0f, -0.3f, 0.0f});
        hand.GetTransform().SetLocalPosition({0.0f, -0.3f, 0.0f});
        animator.SetIsHuman(true);
        animator.SetBoneTransform(HumanBone::RightUpperArm, &upper);
        animator.SetBoneTransform(HumanBone::RightLowerArm, &lower);
        animator.SetBoneTransform(HumanBone::RightHand, &hand);
        std::vector<std::string> journal;
        body.AddComponent<RecordingIk>("reach", journal);  // pulls the hand towards (0|2, 0, 0)
        // Copied before the step, as the pose to compare with afterwards.
        const Quat shoulder = upper.GetTransform().LocalRotation();

        engine->Step(0.1);
        // Layers 0 and 2 each call the one listener, hence two entries with a display.
        EXPECT_EQ(journal.size(), display ? 2u : 0u);
        // Comparing the inequality with `display` covers both runs: the rotation must differ with
        // a display and be exactly unchanged without one.
        EXPECT_EQ(upper.GetTransform().LocalRotation() != shoulder, display);
        EXPECT_EQ(animator.RecordedIk(0) != IkLayerState{}, display);
        EXPECT_FLOAT_EQ(static_cast<float>(animator.PlaybackTime()), 0.1f);  // the clips still play
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Animation
