/*
 * Drives the input source with keys, gamepad, mouse and on-screen controls and checks the frames
 * that ReadFrame returns. The tests follow the merge of moves, the scaling of look deltas, the
 * life of one-shot presses and the effect of disabling and disposal. Key and gamepad changes reach
 * the source through the engine's input system, while mobile values are written straight into it,
 * so the order of stepping, writing and reading decides what a frame contains.
 */
#include "features/player/input/input_system_player_input_source.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/player/input/player_input_test_support_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Key;
using Engine::Vec2;
using Testing::SourceTest;

constexpr float Tolerance = 1e-5f;

void ExpectVec(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
}

TEST_F(SourceTest, TwoMoveKeysGiveUnitLengthAndTheArrowsAndStickAlsoMove) {
    _source->Initialize();
    Key(Key::W, true);
    Key(Key::D, true);
    // W and D together would be (1, 1) with length 1.41; normalised, both components are the root
    // of 0.5, about 0.707.
    ExpectVec(_source->ReadFrame().Move, Vec2(std::sqrt(0.5f)));
    Key(Key::W, false);
    Key(Key::D, false);
    Key(Key::LeftArrow, true);
    ExpectVec(_source->ReadFrame().Move, Vec2(-1.0f, 0.0f));
    Key(Key::LeftArrow, false);

    _engine.Input().QueueGamepadLeftStick(Vec2(0.0f, -0.4f));
    StepFrames(1);
    // A partly tilted stick keeps its length of 0.4, because clamping shortens long values and
    // never lengthens short ones.
    ExpectVec(_source->ReadFrame().Move, Vec2(0.0f, -0.4f));
}

struct MergeCase {
    const char* Name;
    Vec2 Stick;        // the gamepad's left stick (the key map's value)
    Vec2 Joystick;     // one on-screen joystick
    Vec2 Touch;        // SetMobileMove
    Vec2 Expected;
};

TEST_F(SourceTest, MoveMergeTakesTheLongestWithTiesToTouchThenToTheScreen) {
    // The tied rows use 0.3 on different axes or with opposite signs. Their squared lengths are
    // then equal, and the direction of the result shows which input won.
    const MergeCase cases[] = {
        {"touch beats joystick of equal length", Vec2(0.0f), Vec2(0.3f, 0.0f), Vec2(0.0f, 0.3f), Vec2(0.0f, 0.3f)},
        {"joystick beats a shorter touch", Vec2(0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 0.3f), Vec2(0.5f, 0.0f)},
        {"keys lose a tie to the joystick", Vec2(0.0f, -0.3f), Vec2(0.3f, 0.0f), Vec2(0.0f), Vec2(0.3f, 0.0f)},
        {"keys lose a tie to the touch", Vec2(0.0f, -0.3f), Vec2(0.0f), Vec2(-0.3f, 0.0f), Vec2(-0.3f, 0.0f)},
        {"longer keys win", Vec2(0.0f, -0.6f), Vec2(0.3f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, -0.6f)},
        {"a long touch is stored at length 1", Vec2(0.0f), Vec2(0.0f), Vec2(3.0f, 4.0f), Vec2(0.6f, 0.8f)},
    };
    _source->Initialize();
    const auto stick = AddJoystick();
    // The rows share one source, so each pass overwrites stick, joystick and touch; otherwise the
    // touch move, which ReadFrame does not consume, would carry over into the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        _engine.Input().QueueGamepadLeftStick(c.Stick);
        StepFrames(1);
        stick.Widget->Value = c.Joystick;
        _source->SetMobileMove(c.Touch);
        ExpectVec(_source->ReadFrame().Move, c.Expected);
    }
}

TEST_F(SourceTest, JoysticksAddUpToAtMostUnitLengthAndDestroyedOnesAreDropped) {
    const auto first = AddJoystick(Vec2(1.0f, 0.0f));
    const auto second = AddJoystick(Vec2(1.0f, 0.0f));
    // Nothing here calls Initialize, as ReadFrame builds the map when there is none. The two
    // joysticks add up to (2, 0), which is clamped to (1, 0).
    ExpectVec(_source->ReadFrame().Move, Vec2(1.0f, 0.0f));
    EXPECT_TRUE(first.Adapter->VisualActive());

    second.Widget->Value = Vec2(0.0f, 2.0f);  // a widget reporting too much is clamped too
    first.Widget->Value = Vec2(0.0f);
    ExpectVec(_source->ReadFrame().Move, Vec2(0.0f, 1.0f));
    EXPECT_FALSE(first.Adapter->VisualActive());

    second.Adapter->Object().Destroy();
    StepFrames(1);
    // This read is what drops the destroyed joystick from the list, so the count is checked after
    // it. The one that remains is at zero.
    ExpectVec(_source->ReadFrame().Move, Vec2(0.0f));
    EXPECT_EQ(_source->MobileMoveControlCount(), 1u);

    _source->RegisterMobileMoveControl(first.Adapter);  // a duplicate
    _source->RegisterMobileMoveControl(nullptr);
    EXPECT_EQ(_source->MobileMoveControlCount(), 1u);
}

TEST_F(SourceTest, LookPreferencesClampIgnoreNonFiniteAndScaleBothDeltas) {
    _source->SetLookPreferences(5.0f, 0.1f, true);
    EXPECT_EQ(_source->MouseSensitivity(), 3.0f);
    EXPECT_EQ(_source->TouchSensitivity(), 0.25f);
    EXPECT_TRUE(_source->InvertY());
    // Uses the clamped sensitivities 3 and 0.25: x is 1 × 3 + 4 × 0.25 = 4, and y is 2 × 3 + 8 ×
    // 0.25 = 8, negated to -8.
    ExpectVec(_source->ApplyLookPreferences(Vec2(1.0f, 2.0f), Vec2(4.0f, 8.0f)), Vec2(4.0f, -8.0f));

    // Each call has one valid sensitivity and asks for no inversion, so the unchanged values below
    // prove that a rejected call changes nothing at all.
    _source->SetLookPreferences(std::numeric_limits<float>::quiet_NaN(), 1.0f, false);
    _source->SetLookPreferences(1.0f, std::numeric_limits<float>::infinity(), false);
    EXPECT_EQ(_source->MouseSensitivity(), 3.0f);
    EXPECT_EQ(_source->TouchSensitivity(), 0.25f);
    EXPECT_TRUE(_source->InvertY());

    _source->SetLookPreferences(2.0f, 1.0f, false);
    _source->Initialize();
    _engine.Input().QueueMouseDelta(Vec2(3.0f, -1.0f));
    StepFrames(1);
    _source->AddMobileLookDelta(Vec2(10.0f, 0.0f));
    _source->AddMobileLookDelta(Vec2(0.0f, 5.0f));
    // The mouse gives (3, -1) × 2 = (6, -2) and the two touch drags add up to (10, 5) × 1,
    // together (16, 3).
    ExpectVec(_source->ReadFrame().Look, Vec2(16.0f, 3.0f));
    ExpectVec(_source->ReadFrame().Look, Vec2(6.0f, -2.0f));  // the touch look is consumed; the mouse's is the frame's
}

TEST_F(SourceTest, AMobileInteractTapPressesForOneFrameAndHoldsUntilRelease) {
    _source->Initialize();
    _source->SetMobileInteract(true);
    auto frame = _source->ReadFrame();
    EXPECT_TRUE(frame.InteractPressed);
    EXPECT_TRUE(frame.InteractHeld);
    _source->SetMobileInteract(true);  // still held: no second press
    frame = _source->ReadFrame();
    EXPECT_FALSE(frame.InteractPressed);
    EXPECT_TRUE(frame.InteractHeld);
    _source->SetMobileInteract(false);
    // Comparing with the empty frame also shows that letting go creates no press of its own.
    EXPECT_EQ(_source->ReadFrame(), PlayerInputFrame::Empty());
}

TEST_F(SourceTest, KeysAndGamepadButtonsPressOnceAndMobilePressesAreOneShot) {
    _source->Initialize();
    Key(Key::E, true);
    auto frame = _source->ReadFrame();
    EXPECT_TRUE(frame.InteractPressed);
    EXPECT_TRUE(frame.InteractHeld);
    StepFrames(1);
    frame = _source->ReadFrame();
    EXPECT_FALSE(frame.InteractPressed);
    EXPECT_TRUE(frame.InteractHeld);
    Key(Key::E, false);

    _engine.Input().QueueKey(Key::GamepadEast, true);
    _engine.Input().QueueKey(Key::Escape, true);
    StepFrames(1);
    _source->PressMobileSecondaryInteract();
    _source->PressMobileJump();
    // The flags are interact pressed, interact held, drop, cancel, secondary and jump. The last
    // two come from the mobile presses above, so drop and cancel must come from the two queued
    // buttons.
    EXPECT_EQ(_source->ReadFrame(), PlayerInputFrame(Vec2(0.0f), Vec2(0.0f), false, false, true, true, true, true));
    StepFrames(1);
    EXPECT_EQ(_source->ReadFrame(), PlayerInputFrame::Empty());
}

TEST_F(SourceTest, DisabledInputReadsEmptyIgnoresPressesAndDisablingClearsPendingInput) {
    const auto stick = AddJoystick();
    _source->SetMobileInteract(true);
    _source->PressMobileDrop();
    _source->SetMobileMove(Vec2(0.5f, 0.0f));
    _source->AddMobileLookDelta(Vec2(4.0f, 0.0f));
    // Counted just before disabling, so that the check below sees the single release made by the
    // reset and not earlier ones.
    const int releases = stick.Widget->Releases;

    _source->SetGameplayInputEnabled(false);
    EXPECT_FALSE(_source->MobileInteractHeld());
    EXPECT_EQ(_source->MobileMove(), Vec2(0.0f));
    EXPECT_EQ(stick.Widget->Releases, releases + 1);

    _source->PressMobileJump();
    _source->PressMobileDrop();
    Key(Key::Space, true);
    EXPECT_EQ(_source->ReadFrame(), PlayerInputFrame::Empty());
    // Released before input is enabled again, so the empty frame that follows tests leftover
    // presses and not a key that is still down.
    Key(Key::Space, false);

    _source->SetGameplayInputEnabled(true);
    EXPECT_EQ(_source->ReadFrame(), PlayerInputFrame::Empty());  // nothing pending came back
    _source->PressMobileJump();
    EXPECT_TRUE(_source->ReadFrame().JumpPressed);
}

TEST_F(SourceTest, InitializationAndDisposal) {
    _source->SetGameplayInputEnabled(false);  // before the map exists: stays off through the first read
    EXPECT_EQ(_source->ReadFrame(), PlayerInputFrame::Empty());
    EXPECT_TRUE(_source->IsInitialized());
    EXPECT_FALSE(_source->IsGameplayInputEnabled());
    // The map exists by now, built by the read above, but the early disable kept its actions off.
    EXPECT_EQ(_engine.Input().EnabledActionCount(), 0u);
    _source->SetGameplayInputEnabled(true);
    // One for each button action of the map; the move and look reads are not counted among them.
    EXPECT_EQ(_engine.Input().EnabledActionCount(), 5u);

    AddJoystick();
    _source->DisposeActions();
    EXPECT_FALSE(_source->IsInitialized());
    EXPECT_EQ(_source->MobileMoveControlCount(), 0u);
    EXPECT_EQ(_engine.Input().EnabledActionCount(), 0u);
    _source->ReadFrame();  // builds a fresh map
    // The early disable was used up by the first map, so it does not hold back this one.
    EXPECT_TRUE(_source->IsGameplayInputEnabled());
    // Destroying the object runs OnDestroy, which disposes the second map without an explicit
    // DisposeActions.
    _source->Object().Destroy();
    StepFrames(1);
    EXPECT_EQ(_engine.Input().EnabledActionCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
