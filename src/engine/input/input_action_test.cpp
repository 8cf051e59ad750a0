/*
 * Drives input actions through a running engine: a test queues device events, steps whole frames,
 * then checks what the actions and the input system report. Queued events have no effect until
 * StepFrames runs the update that takes them in. A key event counts only when it changes the key's
 * state, so a key left down must be released before it can be pressed again. Performed callbacks
 * run inside that update, while later events of the same frame are still waiting.
 */
#include "engine/input/input_action.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using InputActionTest = Testing::EngineTest;

TEST_F(InputActionTest, ButtonActionsFollowTheirKeysFrameByFrame) {
    InputAction action(_engine.Input(), "CloseSettings");
    action.AddBinding(Key::Escape).AddBinding(Key::Backspace);
    int performed = 0;
    auto subscription = action.Performed().Subscribe([&](InputAction&) { ++performed; });

    _engine.Input().QueueKey(Key::Escape, true);
    StepFrames(1);
    EXPECT_EQ(performed, 0);  // not enabled yet

    action.Enable();
    // Escape is still down from the first frame, so the release has to come first: a second press
    // alone would be no change and would reach no action.
    _engine.Input().QueueKey(Key::Escape, false);
    _engine.Input().QueueKey(Key::Escape, true);
    _engine.Input().QueueKey(Key::Backspace, true);  // a second bound key while held: no second press
    StepFrames(1);
    EXPECT_EQ(performed, 1);
    EXPECT_TRUE(action.WasPressedThisFrame());
    EXPECT_TRUE(action.IsPressed());
    StepFrames(1);
    EXPECT_FALSE(action.WasPressedThisFrame());
    EXPECT_TRUE(action.IsPressed());

    _engine.Input().QueueKey(Key::Escape, false);
    StepFrames(1);
    // Backspace still holds the action; it counts as released only once the last of its held keys
    // goes up.
    EXPECT_TRUE(action.IsPressed());
    _engine.Input().QueueKey(Key::Backspace, false);
    StepFrames(1);
    EXPECT_FALSE(action.IsPressed());
    EXPECT_TRUE(action.WasReleasedThisFrame());

    action.Dispose();
    // Escape was released above, so this press is a real change and the unchanged count comes from
    // the disposal alone.
    _engine.Input().QueueKey(Key::Escape, true);
    StepFrames(1);
    EXPECT_EQ(performed, 1);
    EXPECT_THROW(action.Enable(), Foundation::ObjectDisposedError);
}

TEST_F(InputActionTest, AnActionEnabledDuringAFrameDoesNotSeeEarlierPresses) {
    InputAction close(_engine.Input(), "CloseSettings");
    InputAction cancel(_engine.Input(), "Cancel");
    close.AddBinding(Key::Escape);
    cancel.AddBinding(Key::Escape);
    int cancels = 0;
    auto onCancel = cancel.Performed().Subscribe([&](InputAction&) { ++cancels; });
    // Closing the panel gives the game its input back, within the same input update.
    auto onClose = close.Performed().Subscribe([&](InputAction&) { cancel.Enable(); });
    close.Enable();

    // The first press makes close enable cancel while the update is still working through these
    // events. All three were numbered before that moment, so cancel skips the second press as
    // well.
    _engine.Input().QueueKey(Key::Escape, true);
    _engine.Input().QueueKey(Key::Escape, false);
    _engine.Input().QueueKey(Key::Escape, true);  // queued before the cancel action was enabled, too
    StepFrames(1);
    EXPECT_TRUE(cancel.IsEnabled());
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(cancel.WasPressedThisFrame());
    EXPECT_FALSE(cancel.IsPressed());

    // Enabled later in the frame than the press, in a frame callback.
    InputAction late(_engine.Input(), "Late");
    late.AddBinding(Key::Space);
    auto slot = _engine.Frame().Subscribe(FrameSlot::Kernel, [&] {
        if (!late.IsEnabled()) {
            late.Enable();
        }
    });
    _engine.Input().QueueKey(Key::Space, true);
    StepFrames(1);
    EXPECT_FALSE(late.WasPressedThisFrame());

    // The sequence above left Escape down, hence the release first. Both events are queued after
    // cancel was enabled, so it hears this press.
    _engine.Input().QueueKey(Key::Escape, false);
    _engine.Input().QueueKey(Key::Escape, true);
    StepFrames(1);
    EXPECT_EQ(cancels, 1);
}

TEST_F(InputActionTest, ActionsOutliveTheirEngineAndMayDisposeThemselvesWhenPerformed) {
    auto action = std::make_unique<InputAction>(_engine.Input(), "Once");
    action->AddBinding(Key::Enter);
    // Destroys the action from inside its own callback, while the update is still delivering the
    // key.
    auto subscription = action->Performed().Subscribe([&](InputAction&) { action.reset(); });
    action->Enable();
    _engine.Input().QueueKey(Key::Enter, true);
    StepFrames(1);
    EXPECT_EQ(action, nullptr);
    EXPECT_EQ(_engine.Input().EnabledActionCount(), 0u);

    auto engine = std::make_unique<EngineInstance>(Testing::TestOptions(_logSink));
    InputAction orphan(engine->Input(), "Orphan");
    orphan.Enable();
    engine.reset();
    // The input system's destructor disabled the action, and with no system left it cannot be
    // enabled again.
    EXPECT_FALSE(orphan.IsEnabled());
    EXPECT_THROW(orphan.Enable(), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Engine {
namespace {

TEST_F(InputActionTest, MouseDeltaSumsPerUpdateAndTheStickHoldsItsLastValue) {
    InputSystem& input = _engine.Input();
    InputAction jump(input, "Jump");
    jump.AddBinding(Key::Space).AddBinding(Key::GamepadNorth);
    jump.Enable();

    input.QueueMouseDelta({3.0f, -1.0f});
    input.QueueMouseDelta({2.0f, 4.0f});
    input.QueueMouseDelta({std::nanf(""), 1.0f});  // dropped
    input.QueueGamepadLeftStick({0.2f, 0.1f});
    input.QueueGamepadLeftStick({2.0f, -0.5f});  // clamped per axis
    input.QueueKey(Key::GamepadNorth, true);
    StepFrames(1);
    // 3 + 2 = 5 and -1 + 4 = 3; the NaN in x drops that whole event, its y included.
    EXPECT_EQ(input.MouseDelta(), Vec2(5.0f, 3.0f));
    EXPECT_EQ(input.GamepadLeftStick(), Vec2(1.0f, -0.5f));
    EXPECT_TRUE(jump.WasPressedThisFrame());

    StepFrames(1);
    // Motion starts from zero each update, while the stick is a state that lasts until the next
    // stick event.
    EXPECT_EQ(input.MouseDelta(), Vec2(0.0f));
    EXPECT_EQ(input.GamepadLeftStick(), Vec2(1.0f, -0.5f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
