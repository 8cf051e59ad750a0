/*
 * Exercises PlayerInteractionSceneRuntime on a test engine, with physics colliders as targets and
 * a recording surface in place of the player root. Tests push state in through two events: the
 * root's presentation tick, which refreshes selection, controls and hold or repeat time, and the
 * avatar's input sample, which carries button frames. Results are read back from the runtime, from
 * counters in a scripted action and from the last control state the surface received. A selection
 * has to exist before a press can act, so tests usually tick before they press. The last test
 * swaps the recording surface for a real PlayerFeatureRoot built from templates.
 */
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/visibility/local_body_visibility.hpp"
#include "engine/render/camera.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
namespace {

using Engine::Vec3;
using Engine::Physics::BoxCollider;
using Player::Client::LocalPlayerAvatar;
using Player::Client::PlayerInputFrame;

// Records the last state of every control the runtime drives.
class RecordingRootSurface final : public IInteractionRootSurface {
public:
    // Progress -1 is also what the runtime sends when there is no fill to show, so a test that
    // reads -1 after a tick should check Visible as well.
    struct Primary {
        bool Visible = false;
        std::string Text;
        std::shared_ptr<const Engine::Sprite> Icon;
        float Progress = -1.0f;
        std::string Key;
    };
    // Camera is kept as a bare pointer and compared by identity with the rig's camera; nothing
    // here dereferences it.
    struct Prompt {
        bool Visible = false;
        std::string Text;
        Vec3 Point{0.0f};
        const Engine::Camera* Camera = nullptr;
    };

    // Blocked, Initialized, Avatar and the three events are inputs that tests set or raise. The
    // control fields are outputs, overwritten by the runtime through the setters, so they hold
    // just the latest call and no history.
    bool Blocked = false;
    bool Initialized = false;
    LocalPlayerAvatar* Avatar = nullptr;
    bool DropVisible = false;
    Primary Interaction;
    bool SecondaryVisible = false;
    std::string SecondaryText;
    Prompt TargetPrompt;
    Foundation::Event<LocalPlayerAvatar&> Initializing;
    Foundation::Event<float> Ticked;
    Foundation::Event<> BlockedRaised;

    Foundation::Event<LocalPlayerAvatar&>& LocalPlayerInitialized() override { return Initializing; }
    Foundation::Event<float>& PresentationTicked() override { return Ticked; }
    Foundation::Event<>& InteractionInputBlocked() override { return BlockedRaised; }
    bool IsInteractionInputBlocked() const override { return Blocked; }
    bool IsInitialized() const override { return Initialized; }
    LocalPlayerAvatar* LocalPlayer() const override { return Avatar; }
    void SetDropControlVisible(bool visible) override { DropVisible = visible; }
    // The text and key arrive as views and are copied into strings, because the caller's buffers
    // may be gone by the time a test reads them.
    void SetInteractionControl(bool visible, std::string_view text, std::shared_ptr<const Engine::Sprite> icon,
                               float progress, std::string_view key) override {
        Interaction = {visible, std::string(text), std::move(icon), progress, std::string(key)};
    }
    void SetSecondaryInteractionControl(bool visible, std::string_view text) override {
        SecondaryVisible = visible;
        SecondaryText = std::string(text);
    }
    void SetTargetActionPrompt(bool visible, std::string_view text, Vec3 point,
                               const Engine::Camera* camera) override {
        TargetPrompt = {visible, std::string(text), point, camera};
    }
};

// A feature action with every companion; hold 0 means a press action, CanRepeatValue false means no repeat.
class ScriptedAction final : public Engine::Component,
                             public IInteractionAction,
                             public ISecondaryInteractionAction,
                             public IHoldInteractionAction,
                             public IHoldInteractionPresentation,
                             public IRepeatInteractionAction,
                             public IRepeatInteractionProgress,
                             public IInteractionSelectionPersistence {
public:
    // Can decides whether the action is offered at all, while Accept decides whether an attempt
    // succeeds. Keeping them apart lets a test press an offered action and have it refused.
    bool Can = true;
    bool Accept = true;
    bool CanSecondary = false;
    float Hold = 0.0f;
    bool CanRepeatValue = false;
    float Delay = 0.3f;
    float Interval = 0.1f;
    // Work units left for a repeat. The runtime compares this with the amount at the start to fill
    // the progress bar, so 0 suits tests that don't look at repeat progress.
    std::int32_t Remaining = 0;
    // Read after an accepted primary action: true leaves the target selected, false makes the
    // runtime let go of it.
    bool Keep = true;
    int Tries = 0;
    int SecondaryTries = 0;
    // Begins and Ends count the hold callbacks. Ends rises both when a hold completes and when it
    // is cancelled, so Tries is needed to tell the two apart.
    int Begins = 0;
    int Ends = 0;
    int RepeatCancels = 0;

    bool CanInteract(PlayerCarrySlot*) override { return Can; }
    // Counts refused attempts too, but uses up a work unit only when the attempt is accepted. With
    // Remaining at 0 it stays at 0 and the attempt can still succeed.
    bool TryInteract(PlayerCarrySlot*) override {
        ++Tries;
        if (Accept && Remaining > 0) {
            --Remaining;
        }
        return Accept;
    }
    std::string DisplayName() const override { return "货架"; }
    std::string ActionText() const override { return "补货"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    bool CanInteractSecondary(PlayerCarrySlot*) override { return CanSecondary; }
    bool TryInteractSecondary(PlayerCarrySlot*) override {
        ++SecondaryTries;
        return true;
    }
    std::string SecondaryActionText() const override { return "取回"; }
    float HoldDurationSeconds() const override { return Hold; }
    void BeginHold() override { ++Begins; }
    void EndHold() override { ++Ends; }
    bool CanRepeat() const override { return CanRepeatValue; }
    float RepeatDelaySeconds() const override { return Delay; }
    float RepeatIntervalSeconds() const override { return Interval; }
    void CancelRepeat() override { ++RepeatCancels; }
    std::int32_t GetRemainingRepeatWork(PlayerCarrySlot*) override { return Remaining; }
    bool KeepSelectionAfterPrimaryAction() const override { return Keep; }
};

// Both pointers belong to the scene object made by MakeTarget and dangle once that object is
// destroyed.
struct Placed {
    InteractionTarget* Target = nullptr;
    ScriptedAction* Action = nullptr;
};

// Height of the rig's camera above the floor. Targets placed at this height lie on the level view
// ray, so yaw alone decides which one is hit.
constexpr float EyeHeight = 1.6f;

// Pressed is the edge and held is the level of the same button, so a real press passes true for
// both, a button kept down passes false and true, and a release passes false for both.
PlayerInputFrame Input(bool pressed, bool held, bool secondary = false, bool drop = false) {
    PlayerInputFrame frame;
    frame.InteractPressed = pressed;
    frame.InteractHeld = held;
    frame.SecondaryInteractPressed = secondary;
    frame.DropPressed = drop;
    return frame;
}

// Gives each test an initialized avatar with a bound body, a carry slot and a runtime already
// bound to the recording surface.
class InteractionRuntimeTest : public Engine::Testing::EngineTest {
protected:
    Player::Client::Testing::RecordingPoseBridge _bridge;
    Player::Client::Testing::AvatarRig _rig;
    RecordingRootSurface _root;
    PlayerCarrySlot* _slot = nullptr;
    PlayerInteractionSceneRuntime* _runtime = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        _engine.Layers().SetLayerName(Player::Client::Testing::HeadLayer,
                                      std::string(Player::Client::LocalBodyVisibility::HeadLayerName));
        Player::Client::Testing::BuildFloor(_engine);
        _rig = Player::Client::Testing::BuildAvatar(_engine);
        _rig.Avatar->Initialize(&_bridge, Vec3(0.0f), Engine::IdentityRotation());
        // The body has to be bound before the runtime is: an avatar without one has no
        // ViewHoldSocket, and the runtime throws when it is given such an avatar.
        _rig.Avatar->BindBody(Player::Client::Testing::BuildSplittableBody(_engine).Presenter, "p1");
        Engine::SceneObject& hands = _engine.CreateObject("Hands");
        _slot = &hands.AddComponent<PlayerCarrySlot>();
        _runtime = &hands.AddComponent<PlayerInteractionSceneRuntime>();
        // Avatar and Initialized are set ahead of Bind to act as a root whose player already
        // exists. The runtime then takes the avatar during Bind, and no test needs to raise
        // Initializing on this surface.
        _root.Avatar = _rig.Avatar;
        _root.Initialized = true;
        _runtime->Bind(&_root);
    }

    // The recording surface goes before the engine; bound runtimes let go of it first.
    void TearDown() override { _runtime->Unbind(); }

    // Builds a selectable object whose scripted action sits beside its target on the same object,
    // with the id doubling as the object name.
    Placed MakeTarget(const std::string& id, Vec3 position, Vec3 size = Vec3(0.4f)) {
        auto& object = _engine.CreateObject(id);
        // Kept inactive while it is assembled, so the target goes live only once its position,
        // collider, action and id are in place.
        object.SetActive(false);
        object.GetTransform().SetPosition(position);
        object.AddComponent<BoxCollider>(size);
        Placed placed;
        placed.Action = &object.AddComponent<ScriptedAction>();
        placed.Target = &object.AddComponent<InteractionTarget>();
        placed.Target->SetSceneValues(id, "", "");
        object.SetActive(true);
        return placed;
    }

    // Makes a 0.4 m cube that can be carried. It has no scripted action, so interacting with it
    // goes through CarryableEntity and the carry slot.
    CarryableEntity& MakeBox(Vec3 position) {
        auto& object = _engine.CreateObject("Box");
        object.SetActive(false);
        object.GetTransform().SetPosition(position);
        object.AddComponent<BoxCollider>(Vec3(0.4f));
        auto& entity = object.AddComponent<CarryableEntity>();
        object.AddComponent<InteractionTarget>().SetSceneValues("box", "", "");
        object.SetActive(true);
        return entity;
    }

    // Turns the view alone and leaves the body facing +z. Positive yaw turns towards +x and
    // positive pitch looks down.
    void Look(float yaw, float pitch = 0.0f) {
        _rig.View->GetTransform().SetLocalRotation(Engine::Euler(pitch, yaw, 0.0f));
    }

    // Transforms are synced first, because the runtime's casts would otherwise see colliders where
    // they stood before the test moved them. The default delta of 0 refreshes selection and
    // controls without advancing a hold or a repeat.
    void Tick(float delta = 0.0f) {
        _engine.Physics().SyncTransforms();
        _root.Ticked.Raise(delta);
    }

    // Delivers one input frame without a presentation tick. The runtime selects again on a press
    // as well, hence the same transform sync.
    void Send(const PlayerInputFrame& frame) {
        _engine.Physics().SyncTransforms();
        _rig.Avatar->InputSampled().Raise(frame);
    }

    // One interact press, held down unless told otherwise.
    void Press(bool held = true) { Send(Input(true, held)); }
};

// Checks the exact parameter name and messages, which is why most cases use try and catch: FAIL
// marks the path where nothing was thrown.
TEST_F(InteractionRuntimeTest, BindRejectsAMissingRootSlotCameraOrSocket) {
    PlayerInteractionSceneRuntime& lone = _engine.CreateObject("Lone").AddComponent<PlayerInteractionSceneRuntime>();
    try {
        // The cast picks one of the two Bind overloads, since a bare nullptr would fit both.
        lone.Bind(static_cast<IInteractionRootSurface*>(nullptr));
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "playerFeatureRoot");
    }
    EXPECT_THROW(lone.Bind(static_cast<Player::Client::PlayerFeatureRoot*>(nullptr)), Foundation::ArgumentNullError);
    RecordingRootSurface root;
    try {
        lone.Bind(&root);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Interaction requires a serialized PlayerCarrySlot.");
    }
    EXPECT_FALSE(lone.IsBound());

    Engine::SceneObject& hands = _engine.CreateObject("Hands2");
    hands.AddComponent<PlayerCarrySlot>();
    auto& runtime = hands.AddComponent<PlayerInteractionSceneRuntime>();
    // Binding succeeds here although there is no camera: the surface isn't initialized, so the
    // avatar is checked only when Initializing is raised below.
    runtime.Bind(&root);
    auto& bare = _engine.CreateObject("Bare").AddComponent<LocalPlayerAvatar>();
    try {
        root.Initializing.Raise(bare);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The local player requires a camera for interaction selection.");
    }
    // This rig has a camera but no bound body, which gets it past the camera check and on to the
    // missing socket.
    Player::Client::Testing::AvatarRig unbodied = Player::Client::Testing::BuildAvatar(_engine);
    try {
        root.Initializing.Raise(*unbodied.Avatar);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The local player requires a ViewHoldSocket for held item presentation.");
    }
    // The local surface is destroyed at the end of this test, before the engine and its
    // components, so the runtime must drop its subscriptions now.
    runtime.Unbind();
}

// Follows the selection through four views: straight ahead, turned to a second target, a target
// with just its secondary action left, and nothing in view.
TEST_F(InteractionRuntimeTest, EachFrameSelectsHighlightsAndSwitchesTheTargetInView) {
    Placed ahead = MakeTarget("shelf.a", {0.0f, EyeHeight, 2.0f});
    // At x 2 and z 2 this target lies 45 degrees to the right at eye height, which is the yaw used
    // below.
    Placed right = MakeTarget("shelf.b", {2.0f, EyeHeight, 2.0f});
    Tick();
    EXPECT_EQ(_runtime->SelectedTarget(), ahead.Target);
    EXPECT_TRUE(ahead.Target->IsHighlighted());
    EXPECT_TRUE(_root.TargetPrompt.Visible);
    EXPECT_EQ(_root.TargetPrompt.Text, ahead.Target->FormatActionPrompt(ahead.Target->ActionText()));
    EXPECT_EQ(_root.TargetPrompt.Camera, _rig.Camera);
    EXPECT_TRUE(_root.Interaction.Visible);
    EXPECT_EQ(_root.Interaction.Key, "interact");
    // An action without a hold or running repeat reports -1, whereas an idle hold action reports
    // 0.
    EXPECT_FLOAT_EQ(_root.Interaction.Progress, -1.0f);
    EXPECT_FALSE(_root.SecondaryVisible);

    Look(45.0f);
    Tick();
    EXPECT_EQ(_runtime->SelectedTarget(), right.Target);
    EXPECT_FALSE(ahead.Target->IsHighlighted());
    EXPECT_TRUE(right.Target->IsHighlighted());

    right.Action->Can = false;
    right.Action->CanSecondary = true;  // secondary only still counts
    Tick();
    EXPECT_EQ(_runtime->SelectedTarget(), right.Target);
    EXPECT_FALSE(_root.Interaction.Visible);
    EXPECT_TRUE(_root.SecondaryVisible);
    EXPECT_EQ(_root.SecondaryText, "取回");

    // Facing backwards leaves both targets behind the camera, so the highlight and all three
    // controls have to be switched off rather than left at their last state.
    Look(180.0f);
    Tick();
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_FALSE(right.Target->IsHighlighted());
    EXPECT_FALSE(_root.TargetPrompt.Visible);
    EXPECT_FALSE(_root.Interaction.Visible);
    EXPECT_FALSE(_root.SecondaryVisible);
}

TEST_F(InteractionRuntimeTest, APressThatChangesTheSelectionOnlySelectsAndAnUnkeptTargetIsReleasedAfterItsAction) {
    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    // There was no tick before this press, so the press itself moves the selection from nothing to
    // the shelf. It must stop there, or a player could trigger something not yet highlighted.
    Press();
    EXPECT_EQ(_runtime->SelectedTarget(), shelf.Target);
    EXPECT_EQ(shelf.Action->Tries, 0);
    Press();
    EXPECT_EQ(shelf.Action->Tries, 1);
    EXPECT_EQ(_runtime->SelectedTarget(), shelf.Target);  // kept

    shelf.Action->Accept = false;
    Press();
    EXPECT_EQ(shelf.Action->Tries, 2);
    EXPECT_EQ(_runtime->SelectedTarget(), shelf.Target);  // a refusal changes nothing

    shelf.Action->Accept = true;
    shelf.Action->Keep = false;
    // The shelf is still selected from the earlier presses, so this one acts at once. Being
    // accepted with Keep false, it releases the target, unlike the refused attempt before it.
    Press();
    EXPECT_EQ(shelf.Action->Tries, 3);
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_FALSE(shelf.Target->IsHighlighted());

    shelf.Action->CanSecondary = true;
    // The selection was released above, so the shelf must be picked up again before the secondary
    // press can reach it.
    Tick();
    Send(Input(false, false, true));
    EXPECT_EQ(shelf.Action->SecondaryTries, 1);
}

// Covers a hold that is released early, one that completes, and the changes that cancel one while
// it is running.
TEST_F(InteractionRuntimeTest, AHoldRunsOnceAfterItsDurationAndReleasingEarlyCancelsIt) {
    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    shelf.Action->Hold = 1.0f;
    Tick();
    // The control text is the action text with the hold prefix put in front of it.
    EXPECT_EQ(_root.Interaction.Text, "长按补货");
    EXPECT_FLOAT_EQ(_root.Interaction.Progress, 0.0f);

    Press();
    EXPECT_EQ(_runtime->HoldTarget(), shelf.Target);
    EXPECT_EQ(shelf.Action->Begins, 1);
    Tick(0.5f);
    // Progress is elapsed time over duration, here 0.5 s of 1.0 s.
    EXPECT_FLOAT_EQ(_root.Interaction.Progress, 0.5f);
    Send(Input(false, false));  // released
    EXPECT_EQ(shelf.Action->Ends, 1);
    EXPECT_EQ(_runtime->HoldTarget(), nullptr);
    // A full duration passes after the release. Were the elapsed time still running, 0.5 + 1.0
    // would be past 1.0 and the action would fire.
    Tick(1.0f);
    EXPECT_FLOAT_EQ(_root.Interaction.Progress, 0.0f);
    EXPECT_EQ(shelf.Action->Tries, 0);

    Press();
    Tick(0.6f);
    // A frame with held true and no new press must neither restart the hold nor cancel it: 0.6 s
    // before it and 0.4 s after it add up to the full 1.0 s.
    Send(Input(false, true));  // still held
    Tick(0.4f);
    EXPECT_EQ(shelf.Action->Tries, 1);
    EXPECT_EQ(shelf.Action->Ends, 2);
    EXPECT_EQ(_runtime->HoldTarget(), nullptr);
    // The button was last reported as held, so this shows that a finished hold doesn't start over
    // by itself.
    Tick(2.0f);
    EXPECT_EQ(shelf.Action->Tries, 1);  // a new press is needed

    // A press without holding starts nothing; a changed duration or hook context cancels a running hold.
    Send(Input(true, false));
    EXPECT_EQ(_runtime->HoldTarget(), nullptr);
    Press();
    // The hold began with a duration of 1 s. The next tick finds 2 s and cancels, rather than
    // going on against a different length.
    shelf.Action->Hold = 2.0f;
    Tick(0.1f);
    EXPECT_EQ(_runtime->HoldTarget(), nullptr);
    std::optional<std::string> outfit = "outfit.a";
    // The context is captured by reference, so the runtime sees later changes to outfit. A hold
    // carries on only while the value stays what it was at the start.
    _runtime->SetHoldInteractionContext([&outfit] { return outfit; });
    Press();
    Tick(0.1f);
    EXPECT_EQ(_runtime->HoldTarget(), shelf.Target);
    // The context goes from "outfit.a" to no value, which counts as a change. Only 0.2 s of the 2
    // s hold have passed, so the attempt count stays at 1.
    outfit.reset();
    Tick(0.1f);
    EXPECT_EQ(_runtime->HoldTarget(), nullptr);
    EXPECT_EQ(shelf.Action->Tries, 1);
}

// While a hold runs, the held target outranks a target directly under the view ray, up to a
// limited angle.
TEST_F(InteractionRuntimeTest, AHeldGestureKeepsItsTargetWithinTheRetentionCone) {
    // At 2 m a 0.05 m box spans about 1.4 degrees, so neither box covers the other's direction 4
    // degrees away and a direct ray can hit just one of them.
    Placed near = MakeTarget("shelf.a", {0.0f, EyeHeight, 2.0f}, Vec3(0.05f));
    Placed side = MakeTarget("shelf.b", {2.0f * std::tan(glm::radians(4.0f)), EyeHeight, 2.0f}, Vec3(0.05f));
    // Long enough that the two 0.1 s ticks can't complete the hold, so an ended hold must come
    // from the view having turned away.
    near.Action->Hold = 5.0f;
    Tick();
    ASSERT_EQ(_runtime->SelectedTarget(), near.Target);
    Press();
    Look(4.0f);  // straight at the other target, within 6 degrees of the held one
    Tick(0.1f);
    EXPECT_EQ(_runtime->SelectedTarget(), near.Target);
    EXPECT_EQ(_runtime->HoldTarget(), near.Target);
    EXPECT_FALSE(side.Target->IsHighlighted());
    // Now 30 degrees off the held target and 26 off the other. What gets selected instead is left
    // open; the test only requires that the held one is let go and its hold ended.
    Look(30.0f);
    Tick(0.1f);
    EXPECT_NE(_runtime->SelectedTarget(), near.Target);
    EXPECT_EQ(_runtime->HoldTarget(), nullptr);
    EXPECT_EQ(near.Action->Ends, 1);
}

TEST_F(InteractionRuntimeTest, ARepeatFiresOnThePressThenAfterTheDelayThenEveryInterval) {
    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    shelf.Action->CanRepeatValue = true;
    shelf.Action->Remaining = 8;
    Tick();
    Press();
    EXPECT_EQ(shelf.Action->Tries, 1);
    EXPECT_EQ(_runtime->RepeatTarget(), shelf.Target);
    // Pairs of tick length and total attempts, with a delay of 0.3 s and an interval of 0.1 s. The
    // second attempt comes at 0.2 + 0.1 = 0.3 s, the third after 0.05 + 0.05. The last tick spans
    // ten intervals yet adds one attempt, so a long frame can't cause a burst.
    const std::vector<std::pair<float, int>> steps{{0.2f, 1}, {0.1f, 2}, {0.05f, 2}, {0.05f, 3}, {0.1f, 4}, {1.0f, 5}};
    for (const auto& [delta, tries] : steps) {
        Tick(delta);
        EXPECT_EQ(shelf.Action->Tries, tries) << delta;
    }
    // 8 work units at the start, 3 left: the progress fill shows 5/8.
    EXPECT_FLOAT_EQ(_root.Interaction.Progress, 5.0f / 8.0f);
    Send(Input(false, false));
    EXPECT_EQ(shelf.Action->RepeatCancels, 1);
    EXPECT_EQ(_runtime->RepeatTarget(), nullptr);
    // The release must stop the timer as well as report the cancel, so a whole second brings no
    // further attempt.
    Tick(1.0f);
    EXPECT_EQ(shelf.Action->Tries, 5);
    EXPECT_FLOAT_EQ(_root.Interaction.Progress, -1.0f);

    // Delays and intervals below 0.01 s count as 0.01 s, and such a repeat goes on at 0.01 s.
    shelf.Action->Delay = 0.0f;
    shelf.Action->Interval = 0.001f;
    Press();
    EXPECT_EQ(shelf.Action->Tries, 6);
    // Half of the 0.01 s minimum delay: a delay of 0 must not fire on the next tick. The second
    // 0.005 s completes it.
    Tick(0.005f);
    EXPECT_EQ(shelf.Action->Tries, 6);
    Tick(0.005f);
    EXPECT_EQ(shelf.Action->Tries, 7);
    Tick(0.01f);
    EXPECT_EQ(shelf.Action->Tries, 8);
    // A changed interval ends the repeat.
    shelf.Action->Interval = 0.2f;
    Tick(0.5f);
    EXPECT_EQ(_runtime->RepeatTarget(), nullptr);
    EXPECT_EQ(shelf.Action->Tries, 8);
}

// The held item's action uses the primary button when there is no target, and moves to the
// secondary one when a target takes the primary.
TEST_F(InteractionRuntimeTest, TheHeldItemActionTakesWhicheverButtonTheTargetLeavesFree) {
    int uses = 0;
    _runtime->SetHeldActionText("丢垃圾");
    _runtime->SetCanUseHeldAction([] { return true; });
    // Returns true on every call, because the increment comes first and the count starts at 0.
    _runtime->SetUseHeldAction([&uses] { return ++uses > 0; });
    Tick();
    EXPECT_TRUE(_root.Interaction.Visible);
    EXPECT_EQ(_root.Interaction.Text, "丢垃圾");
    EXPECT_EQ(_root.Interaction.Key, "trash");
    EXPECT_FALSE(_root.SecondaryVisible);
    EXPECT_TRUE(_root.TargetPrompt.Visible);
    // With no target there is no hit point, so the prompt floats 2 m ahead of the camera at eye
    // height.
    EXPECT_NEAR(_root.TargetPrompt.Point.z, 2.0f, 1e-4f);
    EXPECT_NEAR(_root.TargetPrompt.Point.y, EyeHeight, 1e-4f);
    Press();
    EXPECT_EQ(uses, 1);

    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    Tick();
    EXPECT_EQ(_root.Interaction.Text, "补货");
    EXPECT_TRUE(_root.SecondaryVisible);
    EXPECT_EQ(_root.SecondaryText, "丢垃圾");
    // The shelf has no secondary action available, so this press goes to the held item and the
    // shelf's counter stays at 0.
    Send(Input(false, false, true));
    EXPECT_EQ(uses, 2);
    EXPECT_EQ(shelf.Action->SecondaryTries, 0);
    Press();
    EXPECT_EQ(shelf.Action->Tries, 1);
    EXPECT_EQ(uses, 2);
}

// While a cart is pushed, loading it replaces the target's primary action where the target allows
// that. Where it doesn't, the target's own primary action comes back, but secondary and held
// actions stay hidden.
TEST_F(InteractionRuntimeTest, CartModeLoadsTargetsParksOnDropAndHidesHeldAndSecondaryActions) {
    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    shelf.Action->CanSecondary = true;
    int loads = 0;
    int parks = 0;
    bool canLoad = true;
    _runtime->SetIsPushingCart([] { return true; });
    _runtime->SetCanLoadCart([&canLoad](const InteractionTarget&) { return canLoad; });
    _runtime->SetLoadCart([&loads](InteractionTarget&) { ++loads; });
    _runtime->SetParkCart([&parks] { ++parks; });
    _runtime->SetCanUseHeldAction([] { return true; });
    _runtime->SetHeldActionText("丢垃圾");
    Tick();
    EXPECT_EQ(_root.Interaction.Text, "装一箱");
    EXPECT_EQ(_root.Interaction.Key, "insert");
    EXPECT_EQ(_root.TargetPrompt.Text, "装一箱");
    EXPECT_FALSE(_root.SecondaryVisible);
    // Nothing is held, yet the drop control shows, because in cart mode the drop button parks the
    // cart.
    EXPECT_TRUE(_root.DropVisible);
    Press();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(shelf.Action->Tries, 0);
    Send(Input(false, false, false, true));
    EXPECT_EQ(parks, 1);

    canLoad = false;
    Tick();
    EXPECT_EQ(_root.Interaction.Text, "补货");
    EXPECT_FALSE(_root.SecondaryVisible);
    // CanSecondary is still true on the shelf, so a count of 0 shows that cart mode blocks the
    // press itself and not merely its control.
    Send(Input(false, false, true));
    EXPECT_EQ(shelf.Action->SecondaryTries, 0);
    Press();
    EXPECT_EQ(shelf.Action->Tries, 1);
}

TEST_F(InteractionRuntimeTest, PickingUpAndDroppingGoesThroughTheCarrySlot) {
    CarryableEntity& box = MakeBox({0.0f, 0.2f, 1.5f});
    // From 1.6 m up, a ray pitched down 40 degrees meets the top of the 0.4 m box at about z 1.43,
    // inside its span from 1.3 to 1.7.
    Look(0.0f, 40.0f);
    Tick();
    ASSERT_NE(_runtime->SelectedTarget(), nullptr);
    Press();
    ASSERT_EQ(_slot->HeldEntity(), &box);
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);  // the carry change clears the selection
    EXPECT_TRUE(_root.DropVisible);

    // A vertical view has no horizontal part to aim with, so the box must still land ahead of the
    // body, at z 1.25 and x 0.
    Look(0.0f, 90.0f);  // straight down: the drop goes the way the body faces
    Send(Input(false, false, false, true));
    ASSERT_FALSE(_slot->HasHeldEntity());
    const Vec3 placed = box.GetTransform().Position();
    EXPECT_NEAR(placed.x, 0.0f, 1e-3f);
    EXPECT_NEAR(placed.z, 1.25f, 1e-3f);
    // The padded box (half 0.225) falls from eye height to 0.35 m above the floor.
    EXPECT_NEAR(placed.y, 0.35f + 0.225f, 1e-3f);
    EXPECT_FALSE(_root.DropVisible);
}

// The centre of a 2 m long, 0.1 m thick plate pitched up by `degrees` whose top face meets (z 1.475, y 1.1) 0.2 m
// up-slope of the centre, under the far edge of the drop box.
Vec3 SlopeCentre(float degrees) {
    // The pitch is negated because positive pitch tilts forward down, while this plate has to rise
    // away from the player.
    const Engine::Quat rotation = Engine::Euler(-degrees, 0.0f, 0.0f);
    const Vec3 along = rotation * Engine::ForwardAxis();
    const Vec3 normal = rotation * Engine::UpAxis();
    // Works back from the contact point: half the 0.1 m thickness down the normal reaches the
    // middle plane, then 0.2 m back along the slope reaches the centre. Both test angles thus meet
    // the drop box at the same point and differ in steepness alone.
    return Vec3(0.0f, 1.1f, 1.475f) - normal * 0.05f - along * 0.2f;
}

TEST_F(InteractionRuntimeTest, ADropStopsBeforeAWallAndDoesNothingWithoutAFreeLevelPlace) {
    // Starts well away from the drop path, so the box itself can't be in the way before it is
    // carried.
    CarryableEntity& box = MakeBox({5.0f, 0.2f, 5.0f});
    ASSERT_TRUE(_slot->TryCarry(&box));
    auto& wall = _engine.CreateObject("Wall");
    // With a depth of 0.2 m centred on z 1.1, the near face is at z 1.0, short of the usual 1.25 m
    // drop distance.
    wall.GetTransform().SetPosition({0.0f, 1.5f, 1.1f});
    wall.AddComponent<BoxCollider>(Vec3(4.0f, 3.0f, 0.2f));
    Send(Input(false, false, false, true));
    ASSERT_FALSE(_slot->HasHeldEntity());
    // The front face is at z = 1.0; the padded box stops 0.025 m before it.
    EXPECT_NEAR(box.GetTransform().Position().z, 1.0f - 0.225f - 0.025f, 1e-3f);

    // One obstacle for the drop. Drops says whether the box should leave the hand; it defaults to
    // false, so just the gentle slope sets it.
    struct Case {
        const char* Name;
        Vec3 Position;
        Vec3 Size;
        Engine::Quat Rotation;
        bool Drops = false;
    };
    const std::vector<Case> blockers{
        {"overlap at the camera", {0.0f, EyeHeight, 0.0f}, Vec3(0.1f), Engine::IdentityRotation()},
        {"steep slope", SlopeCentre(65.0f), Vec3(3.0f, 0.1f, 2.0f), Engine::Euler(-65.0f, 0.0f, 0.0f)},
        {"gentle slope", SlopeCentre(30.0f), Vec3(3.0f, 0.1f, 2.0f), Engine::Euler(-30.0f, 0.0f, 0.0f), true},
    };
    // Switched off so that the blocker of the current case alone decides the outcome.
    wall.SetActive(false);
    for (const Case& blocker : blockers) {
        ASSERT_TRUE(_slot->TryCarry(&box)) << blocker.Name;
        auto& object = _engine.CreateObject(blocker.Name);
        object.GetTransform().SetPositionAndRotation(blocker.Position, blocker.Rotation);
        object.AddComponent<BoxCollider>(blocker.Size);
        Send(Input(false, false, false, true));
        EXPECT_EQ(_slot->HasHeldEntity(), !blocker.Drops) << blocker.Name;
        // Removed at once, since the blocker at the camera would otherwise make the later cases
        // fail to drop too.
        object.DestroyImmediate();
        // A refused drop leaves the box in the slot, so it is put down far away directly through
        // the slot. The next round asserts that TryCarry succeeds, which needs an empty hand.
        if (_slot->HasHeldEntity()) {
            _slot->TryDropHeld(Vec3(5.0f, 0.5f, 5.0f), Engine::IdentityRotation());
        }
    }
    // No ground within 4 m below.
    ASSERT_TRUE(_slot->TryCarry(&box));
    // Raising the player to y 6 puts the floor well over 4 m below the drop point, so the item has
    // to stay in the hand.
    _rig.Root->GetTransform().SetPosition({0.0f, 6.0f, 0.0f});
    Send(Input(false, false, false, true));
    EXPECT_TRUE(_slot->HasHeldEntity());
}

TEST_F(InteractionRuntimeTest, BlockedInputPauseFocusLossAndUnbindClearTheSelectionAndControls) {
    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    shelf.Action->Hold = 1.0f;
    // Ticks first, so that the press starts the hold instead of spending itself on selecting. A
    // failed assertion leaves only this lambda, and the test carries on.
    auto selectAndHold = [&] {
        Tick();
        Press();
        ASSERT_EQ(_runtime->HoldTarget(), shelf.Target);
    };

    selectAndHold();
    // Just the polled flag changes; BlockedRaised is not raised. The runtime therefore has to
    // check the flag itself when input arrives.
    _root.Blocked = true;
    Press();
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_EQ(shelf.Action->Ends, 1);
    // Five times the hold duration, so a hold that had survived the block would have fired by now.
    Tick(5.0f);
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_FALSE(_root.Interaction.Visible);
    EXPECT_FALSE(_root.TargetPrompt.Visible);
    EXPECT_EQ(shelf.Action->Tries, 0);
    _root.Blocked = false;

    selectAndHold();
    _engine.App().NotifyPause(true);
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_FALSE(shelf.Target->IsHighlighted());
    _engine.App().NotifyPause(false);

    selectAndHold();
    _engine.App().NotifyFocus(false);
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_FALSE(_root.TargetPrompt.Visible);
    _engine.App().NotifyFocus(true);

    selectAndHold();
    // TearDown calls Unbind again after this test, so a second call on an unbound runtime must do
    // nothing harmful.
    _runtime->Unbind();
    EXPECT_FALSE(_runtime->IsBound());
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_FALSE(_root.Interaction.Visible);
    Tick(5.0f);
    Press();
    EXPECT_EQ(_runtime->SelectedTarget(), nullptr);
    EXPECT_EQ(shelf.Action->Tries, 0);
    // Checks that the subscription itself is gone, as a runtime that merely ignored ticks would
    // pass the expectations above.
    EXPECT_FALSE(_root.Ticked.HasSubscribers());
}

TEST_F(InteractionRuntimeTest, ATargetDestroyedDuringAHoldOrRepeatEndsItQuietly) {
    // The first round destroys the target during a hold, the second during a repeat. The two
    // settings are exclusive, so each round starts one kind of gesture.
    for (const bool hold : {true, false}) {
        Placed shelf = MakeTarget(hold ? "held" : "repeated", {0.0f, EyeHeight, 2.0f});
        shelf.Action->Hold = hold ? 1.0f : 0.0f;
        shelf.Action->CanRepeatValue = !hold;
        Tick();
        Press();
        ASSERT_TRUE(_runtime->HoldTarget() == shelf.Target || _runtime->RepeatTarget() == shelf.Target);
        // The runtime still refers to the target and its action at this point. The next tick must
        // notice that they are gone before it calls into them.
        shelf.Target->Object().DestroyImmediate();
        Tick(2.0f);
        EXPECT_EQ(_runtime->SelectedTarget(), nullptr) << hold;
        EXPECT_EQ(_runtime->HoldTarget(), nullptr) << hold;
        EXPECT_EQ(_runtime->RepeatTarget(), nullptr) << hold;
        EXPECT_FALSE(_root.Interaction.Visible) << hold;
        EXPECT_FALSE(_root.TargetPrompt.Visible) << hold;
        // No expectation follows: pressing and releasing with the target gone just has to pass
        // without a crash. The release also leaves the button up for the next round.
        Press();
        Send(Input(false, false));
    }
}

// The real root: its events drive the runtime, its input blocks clear it, and its destruction leaves it safe.
TEST_F(InteractionRuntimeTest, BindsToThePlayerFeatureRootAndFollowsItsEvents) {
    namespace Client = Player::Client;
    namespace PlayerTesting = Player::Client::Testing;
    // Builds the player the root will create. The camera sits at eye height, so the shelf placed
    // later at that height is straight ahead of it.
    auto localTemplate = std::make_shared<const Engine::ObjectTemplate>("Local", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::Physics::CharacterController>(0.3f, 1.8f, Vec3(0, 0.9f, 0));
        root.AddComponent<Client::InputSystemPlayerInputSource>();
        root.AddComponent<Client::FirstPersonMotor>();
        root.AddComponent<LocalPlayerAvatar>();
        Engine::SceneObject& view = root.CreateChild("View");
        view.GetTransform().SetLocalPosition({0.0f, EyeHeight, 0.0f});
        view.AddComponent<Engine::Camera>();
    });
    // The body supplies what binding an avatar needs, in particular the hips and head bones and a
    // skin weighted to them, along with a carry socket for the remote presenter.
    auto bodyTemplate = std::make_shared<const Engine::ObjectTemplate>("Body", [](Engine::SceneObject& root) {
        Engine::SceneObject& model = root.CreateChild("Model");
        auto& animator = model.AddComponent<PlayerTesting::Animator>();
        animator.SetController(PlayerTesting::BodyController());
        animator.SetIsHuman(true);
        Engine::SceneObject& hips = model.CreateChild("Hips");
        Engine::SceneObject& head = hips.CreateChild("Head");
        head.GetTransform().SetLocalPosition({0.0f, EyeHeight, 0.0f});
        animator.SetBoneTransform(PlayerTesting::HumanBone::Hips, &hips);
        animator.SetBoneTransform(PlayerTesting::HumanBone::Head, &head);
        auto& skin = model.CreateChild("Skin").AddComponent<Engine::SkinnedMeshRenderer>();
        skin.SetSharedMesh(PlayerTesting::TwoTriangleSkin("Outfit"));
        skin.SetBones({&hips.GetTransform(), &head.GetTransform()});
        model.AddComponent<Client::CharacterAnimationPresenter>();
        Engine::SceneObject& carrySocket = root.CreateChild("CarrySocket");
        carrySocket.GetTransform().SetLocalPosition({0.0f, 1.1f, 0.4f});
        root.AddComponent<Client::RemotePlayerPresenter>().SetRemoteCarrySocket(&carrySocket);
    });
    _rig.Root->SetActive(false);  // the root makes its own player
    Engine::SceneObject& players = _engine.CreateObject("Players");
    auto& root = players.AddComponent<Client::PlayerFeatureRoot>();
    root.SetLocalPlayerTemplate(localTemplate);
    root.SetPlayerBodyTemplate(bodyTemplate);
    Engine::SceneObject& hands = _engine.CreateObject("RootHands");
    auto& slot = hands.AddComponent<PlayerCarrySlot>();
    auto& runtime = hands.AddComponent<PlayerInteractionSceneRuntime>();
    // Bound before the root has a player, so the camera stays null until Initialize announces the
    // avatar. The fixture's runtime isn't ticked in this test and so doesn't touch the highlight.
    runtime.Bind(&root);
    EXPECT_EQ(runtime.InteractionCamera(), nullptr);

    root.Initialize("p1", &_bridge, Vec3(0.0f), Engine::IdentityRotation());
    ASSERT_NE(runtime.InteractionCamera(), nullptr);
    EXPECT_EQ(slot.ViewHoldSocket(), &root.LocalPlayer()->ViewHoldSocket()->GetTransform());
    Placed shelf = MakeTarget("shelf", {0.0f, EyeHeight, 2.0f});
    // The Tick helper drives the recording surface, so the sync it would do must be done by hand
    // before the real root ticks.
    _engine.Physics().SyncTransforms();
    root.Tick(0.02f);
    EXPECT_EQ(runtime.SelectedTarget(), shelf.Target);
    EXPECT_TRUE(shelf.Target->IsHighlighted());

    // There is no tick between this call and the checks: the block event by itself must clear the
    // selection.
    root.SetUiInputBlocked(true);
    EXPECT_EQ(runtime.SelectedTarget(), nullptr);
    EXPECT_FALSE(shelf.Target->IsHighlighted());
    root.SetUiInputBlocked(false);
    root.Tick(0.02f);
    EXPECT_EQ(runtime.SelectedTarget(), shelf.Target);

    // The root goes first and Unbind comes second, the reverse of the usual order, so the runtime
    // must cope with a root that no longer exists.
    players.DestroyImmediate();
    runtime.Unbind();
    EXPECT_FALSE(runtime.IsBound());
    EXPECT_EQ(runtime.SelectedTarget(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Interaction
