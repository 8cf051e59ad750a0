/*
 * Tests the claw controls without widgets, by calling the model directly and reading its Display,
 * and drives the key bindings through a real input system fed with queued events. Most cases start
 * from a Counted, which binds callbacks that count grabs, leaves and retries, so a test can tell
 * which action a press ended in. ResultState supplies the finished claw state that PresentResult
 * expects.
 */
#include "features/claw/ui/claw_controls.hpp"

#include <gtest/gtest.h>

#include "features/claw/ui/claw_control_input.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {
namespace {

using Shared::ClawPhase;
using Shared::ClawResult;

// The callbacks capture `this`, so a copy would still count into the original; the tests build it
// in place and don't copy it.
struct Counted {
    int Grabs = 0;
    int Leaves = 0;
    int Retries = 0;
    ClawControls Controls;
    Counted() {
        Controls.Bind([this] { ++Grabs; }, [this] { ++Leaves; }, [this] { ++Retries; });
    }
};

// Non-zero cash stands for an outfit that was already owned.
Shared::ClawState ResultState(ClawResult result, std::int32_t cash) {
    Shared::ClawState state;
    state.Phase = ClawPhase::Result;
    state.Result = result;
    state.ResultCashCents = cash;
    return state;
}

TEST(ClawControls, AGrabFiresOnceAndTheGrabKeyAcceptsAShownResult) {
    Counted c;
    c.Controls.Grab();
    // The first grab has switched the button off, so this key press adds nothing.
    c.Controls.Tick(false, true);
    EXPECT_EQ(c.Grabs, 1);
    c.Controls.SetAvailable(true, true);
    c.Controls.Tick(false, true);
    EXPECT_EQ(c.Grabs, 2);

    c.Controls.PresentResult(ResultState(ClawResult::Awarded, 0), "厨师服", false);
    // Grabbing is made available again, so the unchanged count below shows that the press went to
    // the result and not that the button was off.
    c.Controls.SetAvailable(true, true);
    c.Controls.Tick(false, true);
    EXPECT_EQ(c.Grabs, 2);
    EXPECT_EQ(c.Leaves, 1);
    c.Controls.Tick(true, true);  // Cancel wins
    EXPECT_EQ(c.Leaves, 2);
    c.Controls.PresentResult(ResultState(ClawResult::Awarded, 0), "厨师服", true);
    c.Controls.ResultAction();  // pending: the accept button waits
    EXPECT_EQ(c.Leaves, 2);
}

TEST(ClawControls, TextsFollowTheResultTheCouponAndTheAvailability) {
    struct Case {
        ClawResult Result;
        std::int32_t Cash;
        const char* Label;
        const char* Button;
    };
    // The last two rows differ in cash alone, which is what changes the label from newly won to
    // already owned.
    for (const auto& x : std::vector<Case>{{ClawResult::Missed, 0, "没抓到", "结束"},
                                          {ClawResult::Awarded, 0, "获得 厨师服", "收下"},
                                          {ClawResult::Awarded, 1250, "已拥有 厨师服", "收下"}}) {
        Counted c;
        c.Controls.PresentResult(ResultState(x.Result, x.Cash), "厨师服", false);
        EXPECT_TRUE(c.Controls.Display().ResultShown);
        EXPECT_EQ(c.Controls.Display().ResultLabel, x.Label);
        EXPECT_EQ(c.Controls.Display().ResultButton, x.Button);
        EXPECT_FALSE(c.Controls.Display().LookReceivesPointer);
    }
    // One decimal, a padded cent, whole yuan and no cash: the four ways the amount is written.
    EXPECT_EQ(ClawCashText(1250), "兑换为 <sprite name=\"coin\" tint=0> 12.5");
    EXPECT_EQ(ClawCashText(1205), "兑换为 <sprite name=\"coin\" tint=0> 12.05");
    EXPECT_EQ(ClawCashText(300), "兑换为 <sprite name=\"coin\" tint=0> 3");
    EXPECT_EQ(ClawCashText(0), "");

    Counted c;
    c.Controls.SetCouponRetry(true, false, 2, false);
    EXPECT_EQ(c.Controls.Display().CouponLabel, "再抓一次 · 2张券");
    EXPECT_FALSE(c.Controls.Display().CouponVisible);  // only with a result shown
    c.Controls.PresentResult(ResultState(ClawResult::Missed, 0), "", false);
    EXPECT_TRUE(c.Controls.Display().CouponVisible);
    // Free leaves the cost out of the label, and pending switches the button off.
    c.Controls.SetCouponRetry(true, true, 0, true);
    EXPECT_EQ(c.Controls.Display().CouponLabel, "再抓一次");
    EXPECT_FALSE(c.Controls.Display().CouponInteractable);
    c.Controls.CouponRetry();
    EXPECT_EQ(c.Retries, 1);

    // The last row has `canGrab` true but the controls disabled, and expects the disabled text.
    for (const auto& [enabled, canGrab, label] : std::vector<std::tuple<bool, bool, const char*>>{
             {true, true, ""}, {true, false, "移开一点"}, {false, true, "抓取中"}}) {
        c.Controls.SetAvailable(enabled, canGrab);
        EXPECT_EQ(c.Controls.Display().GrabLabel, label);
        EXPECT_EQ(c.Controls.Display().GrabLabelVisible, !(enabled && canGrab));
        EXPECT_EQ(c.Controls.Display().GrabInteractable, enabled && canGrab);
    }

    const auto prize = ClawRewardLayout(false, true);
    EXPECT_EQ(prize.Size, Engine::Vec2(440.0f, 700.0f));
    EXPECT_EQ(prize.ResultButtonY, -302.0f);
    const auto miss = ClawRewardLayout(true, false);
    EXPECT_EQ(miss.Size, Engine::Vec2(420.0f, 320.0f));
    EXPECT_EQ(miss.LabelY, -25.0f);
    EXPECT_EQ(miss.Anchor, Engine::Vec2(0.5f, 0.5f));
}

TEST(ClawControls, TheCardEntersOnceForEachOutcome) {
    Counted c;
    c.Controls.PresentResult(ResultState(ClawResult::Awarded, 0), "厨师服", false);
    // No time has passed since the card was presented, so the entrance is at its start.
    EXPECT_FLOAT_EQ(c.Controls.CardScale(), 0.93f);
    c.Controls.AdvanceCard(0.15);
    // Halfway through the 0.3 s entrance.
    EXPECT_GT(c.Controls.CardScale(), 1.0f);  // overshoots on the way in
    c.Controls.AdvanceCard(0.15);
    EXPECT_FLOAT_EQ(c.Controls.CardScale(), 1.0f);
    c.Controls.PresentResult(ResultState(ClawResult::Awarded, 0), "厨师服", true);
    EXPECT_FLOAT_EQ(c.Controls.CardScale(), 1.0f);  // the same outcome again: no new entrance
    // Turning from prize to miss sets the card's time back to 0, so the scale drops to its
    // starting value.
    c.Controls.PresentResult(ResultState(ClawResult::Missed, 0), "", false);
    EXPECT_FLOAT_EQ(c.Controls.CardScale(), 0.93f);
}

TEST(ClawControls, LookDragsOnlyFromTheLookArea) {
    Counted c;
    c.Controls.PointerDown(1, false, true, false);  // a drag that started on a button
    c.Controls.Drag(1, {100.0f, 0.0f}, 720.0f);
    EXPECT_EQ(c.Controls.ConsumeLookDelta().first, Engine::Vec2(0.0f));
    c.Controls.PointerDown(2, true, true, true);
    // 72 × 180 / 720 = 18 and -36 × 180 / 720 = -9. The press was a touch, so the mouse half stays
    // zero.
    c.Controls.Drag(2, {72.0f, -36.0f}, 720.0f);
    c.Controls.Drag(3, {500.0f, 0.0f}, 720.0f);  // not the tracked pointer
    const auto [mouse, touch] = c.Controls.ConsumeLookDelta();
    EXPECT_EQ(mouse, Engine::Vec2(0.0f));
    EXPECT_FLOAT_EQ(touch.x, 18.0f);
    EXPECT_FLOAT_EQ(touch.y, -9.0f);
    // The call above has cleared the sum, so a second one returns nothing.
    EXPECT_EQ(c.Controls.ConsumeLookDelta().second, Engine::Vec2(0.0f));
    c.Controls.PresentResult(ResultState(ClawResult::Missed, 0), "", false);
    // Pointer 2 was never released, yet its drag no longer counts.
    c.Controls.Drag(2, {72.0f, 0.0f}, 720.0f);  // a result resets the look
    EXPECT_EQ(c.Controls.ConsumeLookDelta().second, Engine::Vec2(0.0f));
    // Compared by squared length: 0.25 is less than 0.49, so the joystick wins; below, 0.64 is
    // more, so the keyboard does.
    EXPECT_EQ(ClawControls::Move({0.5f, 0.0f}, {0.0f, 0.7f}), Engine::Vec2(0.0f, 0.7f));
    EXPECT_EQ(ClawControls::Move({0.8f, 0.0f}, {0.0f, 0.7f}), Engine::Vec2(0.8f, 0.0f));
}

TEST(ClawControls, KeysAndTheGamepadDriveMoveCancelAndGrab) {
    Engine::InputSystem input([](std::exception_ptr) {});
    ClawControlInput keys(input);
    EXPECT_EQ(input.EnabledActionCount(), 3U);
    input.QueueGamepadLeftStick({0.5f, -0.25f});
    // Queued events take effect in Update, so it comes before each group of checks.
    input.Update();
    EXPECT_EQ(keys.Move(), Engine::Vec2(0.5f, -0.25f));
    input.QueueKey(Engine::Key::W, true);
    input.QueueKey(Engine::Key::A, true);
    input.QueueKey(Engine::Key::Space, true);
    input.Update();
    // A gives x = -1 and W gives y = 1. The stick's earlier value is ignored while a move key is
    // held.
    EXPECT_EQ(keys.Move(), Engine::Vec2(-1.0f, 1.0f));
    EXPECT_TRUE(keys.GrabPressed());
    EXPECT_FALSE(keys.CancelPressed());
    input.QueueKey(Engine::Key::GamepadStart, true);
    input.Update();
    EXPECT_TRUE(keys.CancelPressed());
    // Space has had no release event, so it counts as pressed for the frame it went down and not
    // for this one.
    EXPECT_FALSE(keys.GrabPressed());  // held, not pressed again
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Client
