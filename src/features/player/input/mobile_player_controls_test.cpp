/*
 * Runs the real mobile controls view with simulated touches and checks what comes out at both
 * ends: the frames read from the input source and the state of the scene objects. The fixture
 * shows one view built from the template and binds it to one source, so a touch passes through the
 * UI, the control and the source before a test reads it. Presses are reported once by a frame read
 * while held state stays, so the order of touches and reads matters in these tests. Objects are
 * found by the names the template gives them.
 */
#include "features/player/input/mobile_player_controls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/image.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/input/device_input_settings.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/input/mobile_player_controls_template.hpp"
#include "features/player/input/mobile_touch_controls.hpp"
#include "features/player/input/on_screen_joystick.hpp"
#include "features/player/input/player_input_test_support_for_tests.hpp"
#include "features/player/input/third_party_joystick_input_adapter.hpp"
#include "engine/render/camera.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec2;
using Engine::Vec3;

// Every test starts with a bound view whose Interact button is showing. The order in SetUp
// matters: the catalog has to hold the template before the view can be shown, and the view has to
// exist before it is bound.
class MobileControlsTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Player", std::vector<Ui::UiViewCatalog::Entry>{{MobilePlayerControlsTemplate()}})});
        _source = &_engine.CreateObject("Player").AddComponent<InputSystemPlayerInputSource>();
        _source->Initialize();
        _view = &_root->Show<MobilePlayerControls>();
        _view->Bind(_source);
        // The template leaves the Interact button inactive, so it is shown here to be touchable.
        // The progress of -1 keeps the hold rings hidden.
        _view->SetInteractionPresentation(true, "", nullptr, -1.0f, "interact");
        StepFrames(1);
    }

    // The path is relative to the view's root, with a slash between parent and child, as in
    // "Interact/Hold Fill".
    template <class T>
    T& Find(const std::string& path) const {
        Engine::SceneObject* object = _view->Object().FindChild(path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<T>();
    }

    InputSystemPlayerInputSource* _source = nullptr;
    MobilePlayerControls* _view = nullptr;
};

TEST_F(MobileControlsTest, BindRegistersTheJoystickAndRemembersTheButtons) {
    // Binding the view also registers its joystick adapter as a move control, exactly once.
    EXPECT_EQ(_source->MobileMoveControlCount(), 1u);
    EXPECT_EQ(_view->InteractControl(), _view->Object().FindChild("Interact"));
    EXPECT_EQ(_view->DropControl(), _view->Object().FindChild("Drop"));
    EXPECT_EQ(_view->SecondaryControl(), _view->Object().FindChild("Secondary"));
    EXPECT_THROW(_view->Bind(nullptr), Foundation::ArgumentNullError);
}

TEST_F(MobileControlsTest, OnlyTheOwningFingerReleasesTheInteractButton) {
    auto& interact = Find<Engine::Image>("Interact");
    ASSERT_TRUE(_driver.Press(interact, 0));
    // Reading a frame uses up the press but not the hold, which is why the second read below
    // expects Held without Pressed.
    auto frame = _source->ReadFrame();
    EXPECT_TRUE(frame.InteractPressed);
    EXPECT_TRUE(frame.InteractHeld);

    ASSERT_TRUE(_driver.Press(interact, 1));  // a second finger neither presses again nor releases
    _driver.Release(1);
    frame = _source->ReadFrame();
    EXPECT_FALSE(frame.InteractPressed);
    EXPECT_TRUE(frame.InteractHeld);

    // The point is in the top-left corner, far from the button, so the move raises a pointer exit,
    // and that releases the button with the finger still down.
    _driver.MoveTo(Vec2(5.0f, 1075.0f), 0);  // the owner leaves the button
    EXPECT_FALSE(_source->ReadFrame().InteractHeld);
    _driver.Release(0);

    // Finger 2 has already lifted when the frame is read, yet the drop is reported: a press is
    // stored until the next read.
    ASSERT_TRUE(_driver.Press(Find<Engine::Image>("Drop"), 2));
    _driver.Release(2);
    EXPECT_TRUE(_source->ReadFrame().DropPressed);
}

TEST_F(MobileControlsTest, TheLookAreaFollowsItsFirstFingerOnly) {
    auto& look = Find<MobileLookControl>("Look Area");
    look.SetDragMultiplier(2.0f);
    // The touch sensitivity is the second value, 0.5; the mouse value of 1 plays no part in the
    // result.
    _source->SetLookPreferences(1.0f, 0.5f, false);
    const Vec2 start(1300.0f, 700.0f);
    ASSERT_TRUE(_driver.PressAt(start, 0));
    _driver.MoveTo(start + Vec2(30.0f, -20.0f), 0);
    ASSERT_TRUE(_driver.PressAt(Vec2(1500.0f, 500.0f), 1));
    // This drag of 200 px would add 200 x 2 x 0.5 = 200 to x if the second finger were followed.
    _driver.MoveTo(Vec2(1700.0f, 500.0f), 1);
    EXPECT_EQ(look.PointerId(), 0);
    const Vec2 lookDelta = _source->ReadFrame().Look;
    EXPECT_FLOAT_EQ(lookDelta.x, 30.0f);  // 30 px x 2 x 0.5
    // -20 px x 2 x 0.5, with the sign kept because y is not inverted.
    EXPECT_FLOAT_EQ(lookDelta.y, -20.0f);
    _driver.Release(0);
    _driver.Release(1);
    EXPECT_EQ(look.PointerId(), NoMobilePointer);
}

// The idle stick has an alpha of 0.55 and a pushed one 1. The alpha changes as frames pass, so
// frames are stepped before it is checked, whereas the move value can be read at once.
TEST_F(MobileControlsTest, TheJoystickMovesThePlayerAndFadesInWhilePushed) {
    auto& background = Find<Engine::Image>("Move Joystick/Background");
    auto& group = Find<Engine::CanvasGroup>("Move Joystick");
    const Vec2 center = Engine::UiTestDriver::ScreenPoint(background);
    ASSERT_TRUE(_driver.PressAt(center, 0));
    // The offset of 300 over a range of 130 gives about 2.3, which is cut to a length of 1.
    _driver.MoveTo(center + Vec2(300.0f, 0.0f), 0);  // beyond the handle's range
    const Vec2 move = _source->ReadFrame().Move;
    EXPECT_NEAR(move.x, 1.0f, 1e-5f);
    EXPECT_NEAR(move.y, 0.0f, 1e-5f);
    StepFrames(2);
    EXPECT_FLOAT_EQ(group.Alpha(), 1.0f);

    _driver.Release(0);
    EXPECT_EQ(_source->ReadFrame().Move, Vec2(0.0f));
    StepFrames(2);
    EXPECT_FLOAT_EQ(group.Alpha(), 0.55f);
}

TEST_F(MobileControlsTest, JoystickModesMoveTheStickAndOutOfRangeMeansFixed) {
    auto& adapter = Find<ThirdPartyJoystickInputAdapter>("Move Joystick");
    auto& widget = Find<OnScreenJoystick>("Move Joystick");
    auto& area = Find<Engine::Image>("Move Joystick/Activation Area");
    auto& background = Find<Engine::RectTransform>("Move Joystick/Background");
    // Kept to prove at the end that the return to the fixed mode also puts the stick back where
    // the template placed it.
    const Vec2 home = background.AnchoredPosition();

    _view->SetJoystickType(1);
    EXPECT_EQ(widget.Mode(), OnScreenJoystickMode::Floating);
    EXPECT_TRUE(area.Enabled());
    ASSERT_TRUE(_driver.PressAt(Vec2(700.0f, 600.0f), 0));  // away from the stick, on the activation area
    // The stick's centre jumps to the finger. The joystick zone starts in the screen's bottom-left
    // corner, so the anchored position equals the touch point.
    EXPECT_EQ(background.AnchoredPosition(), Vec2(700.0f, 600.0f));
    _driver.Release(0);

    _view->SetJoystickType(2);  // dynamic: the stick follows a finger beyond its range (130 = half of 260)
    ASSERT_TRUE(_driver.PressAt(Vec2(700.0f, 600.0f), 0));
    _driver.MoveTo(Vec2(1100.0f, 600.0f), 0);
    // The finger is 400 from the stick's centre, 270 beyond the range of 130, so the stick moves
    // by 270: 700 + 270 = 970. The remaining offset of 130 is a full push.
    EXPECT_EQ(background.AnchoredPosition(), Vec2(970.0f, 600.0f));
    EXPECT_EQ(_source->ReadFrame().Move, Vec2(1.0f, 0.0f));
    _driver.Release(0);

    // 7 is not a known mode and falls back to 0, with the activation area switched off again.
    _view->SetJoystickType(7);
    EXPECT_EQ(adapter.Mode(), 0);
    EXPECT_EQ(widget.Mode(), OnScreenJoystickMode::Fixed);
    EXPECT_FALSE(area.Enabled());
    EXPECT_EQ(background.AnchoredPosition(), home);
}

TEST_F(MobileControlsTest, DeviceSettingsSetTheLookAndTheJoystickMode) {
    Settings::LocalSettingsData settings;
    settings.MouseSensitivity = 2.5f;
    settings.TouchSensitivity = 0.1f;
    settings.InvertY = true;
    settings.JoystickType = 2;
    ApplyDeviceInputSettings(settings, *_source, _view);
    EXPECT_EQ(_source->MouseSensitivity(), 2.5f);
    // The touch sensitivity of 0.1 is raised to 0.25, while the mouse value of 2.5 above is taken
    // as it is.
    EXPECT_EQ(_source->TouchSensitivity(), 0.25f);
    EXPECT_TRUE(_source->InvertY());
    EXPECT_EQ(Find<ThirdPartyJoystickInputAdapter>("Move Joystick").Mode(), 2);
}

// The adapter accepts any component as its joystick and finds out what it can do when it is used:
// a missing direction fails in Bind, a missing mode operation in SetMode. The messages are
// compared too, hence try and catch in place of EXPECT_THROW.
TEST_F(MobileControlsTest, AdaptersNeedADirectionAndAModeOperation) {
    auto& object = _engine.CreateObject("Odd Joystick");
    auto& directionOnly = object.AddComponent<Testing::DirectionOnlyJoystick>();
    auto& adapter = object.AddComponent<ThirdPartyJoystickInputAdapter>();
    adapter.SetJoystickComponent(&directionOnly);
    adapter.Bind(_source);
    try {
        // Mode 1 differs from the current 0, so the joystick has to be told, and this one has no
        // operation for it.
        adapter.SetMode(1);
        ADD_FAILURE() << "no error";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Joystick must support SetMode.");
    }
    EXPECT_NO_THROW(adapter.SetMode(9));  // 9 is 0, the current mode

    auto& image = object.AddComponent<Engine::Image>();
    adapter.SetJoystickComponent(&image);
    try {
        adapter.Bind(_source);
        ADD_FAILURE() << "no error";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Image must expose a public Vector2 \"Direction\" property.");
    }
    // After the failed Bind the adapter still answers a read, with no movement.
    EXPECT_EQ(adapter.ReadValue(), Vec2(0.0f));
}

// A negative value or NaN hides all four rings. Zero shows the hold rings empty but not the aim
// rings, which need progress above zero, and 2 is clamped to a full ring.
TEST_F(MobileControlsTest, HoldProgressRings) {
    struct Case {
        float Progress;
        bool Aim;
        bool Hold;
        float Fill;
    };
    const Case cases[] = {{-1.0f, false, false, 0.0f}, {0.0f, false, true, 0.0f}, {0.4f, true, true, 0.4f},
                          {2.0f, true, true, 1.0f}, {std::nanf(""), false, false, 0.0f}};
    auto& aimFill = Find<Engine::Image>("Interact/Aim Hold Fill");
    auto& aimTrack = Find<Engine::Image>("Interact/Aim Hold Track");
    auto& holdFill = Find<Engine::Image>("Interact/Hold Fill");
    auto& holdTrack = Find<Engine::Image>("Interact/Hold Track");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Progress);
        _view->SetHoldProgress(c.Progress);
        EXPECT_EQ(aimFill.Enabled(), c.Aim);
        EXPECT_EQ(aimTrack.Enabled(), c.Aim);
        EXPECT_EQ(holdFill.Enabled(), c.Hold);
        EXPECT_EQ(holdTrack.Enabled(), c.Hold);
        EXPECT_FLOAT_EQ(holdFill.FillAmount(), c.Fill);
        EXPECT_FLOAT_EQ(aimFill.FillAmount(), c.Aim ? c.Fill : 0.0f);
    }
    // Hiding the interaction wins over its progress: 0.5 is passed, yet the rings and the button
    // are off.
    _view->SetInteractionPresentation(false, "拿起", nullptr, 0.5f, "interact");
    EXPECT_FALSE(holdTrack.Enabled());
    EXPECT_FALSE(_view->InteractControl()->ActiveSelf());
}

TEST_F(MobileControlsTest, InteractionLabelAndIcon) {
    auto keyed = std::make_shared<Engine::Sprite>("box");
    auto fallback = std::make_shared<Engine::Sprite>("hand");
    auto given = std::make_shared<Engine::Sprite>("given");
    // Two entries share a key and the first has no sprite, so the lookup must go on past it.
    _view->SetActionIcons({{"pickup", nullptr}, {"pickup", keyed}});
    _view->SetDefaultInteractionIcon(fallback);
    auto& label = Find<Engine::TextLabel>("Interact/Label");
    auto& icon = Find<Engine::Image>("Interact/Icon");

    // Text made up of spaces counts as empty and gives the default label.
    _view->SetInteractionPresentation(true, "  ", nullptr, -1.0f, "pickup");
    EXPECT_EQ(label.Text(), "交互");
    EXPECT_EQ(icon.Sprite(), keyed);  // the first binding with an icon
    EXPECT_EQ(icon.Color(), MobilePlayerControls::DefaultInteractionIconTint);
    EXPECT_TRUE(icon.Enabled());

    _view->SetInteractionPresentation(true, "拿起", given, -1.0f, "pickup");
    EXPECT_EQ(label.Text(), "拿起");
    EXPECT_EQ(icon.Sprite(), given);
    // A sprite passed in by the caller keeps its own colours (white tint), unlike the bound icon
    // above, which gets the default tint.
    EXPECT_EQ(icon.Color(), Engine::Vec4(1.0f));

    _view->SetIconOnlyPresentation(true);
    // In icon-only mode the passed sprite is not shown: the unbound key leads to the default icon,
    // and the label is hidden.
    _view->SetInteractionPresentation(true, "拿起", given, -1.0f, "unknown");
    EXPECT_EQ(icon.Sprite(), fallback);
    EXPECT_FALSE(label.Object().ActiveSelf());

    _view->SetDefaultInteractionIcon(nullptr);
    // With no binding and no default there is nothing to draw, so the image is switched off.
    _view->SetInteractionPresentation(true, "", nullptr, -1.0f, "unknown");
    EXPECT_FALSE(icon.Enabled());
}

TEST_F(MobileControlsTest, TheTargetPromptFollowsTheAimedPointInsideTheScreen) {
    auto& camera = _engine.CreateObject("Camera").AddComponent<Engine::Camera>();
    auto& prompt = Find<Engine::TextLabel>("Target Action Prompt");
    auto* rect = prompt.Object().GetComponent<Engine::RectTransform>();
    const float halfHeight = 540.0f;

    _view->SetTargetActionPrompt(true, "", Vec3(0.0f, 0.0f, 5.0f), &camera);
    EXPECT_TRUE(prompt.Object().ActiveSelf());
    EXPECT_EQ(prompt.Text(), "交互");
    EXPECT_NEAR(rect->AnchoredPosition().x, 0.0f, 1e-3f);
    // The point lies on the camera's axis and so projects to the screen centre; the prompt sits 48
    // above it.
    EXPECT_NEAR(rect->AnchoredPosition().y, 48.0f, 1e-3f);

    // At depth 5 the view reaches tan(30°) x 5 up from its axis, and 0.98 of that lies just inside
    // the top edge. The prompt would be at 0.98 x 540 + 48 = 577, so it is clamped to 540 - 24 =
    // 516, where 24 is half its height.
    const float nearTop = std::tan(glm::radians(30.0f)) * 5.0f * 0.98f;  // viewport y 0.99
    _view->SetTargetActionPrompt(true, "拿起", Vec3(0.0f, nearTop, 5.0f), &camera);
    EXPECT_EQ(prompt.Text(), "拿起");
    EXPECT_NEAR(rect->AnchoredPosition().y, halfHeight - 24.0f, 1e-2f);

    _view->SetTargetActionPrompt(true, "拿起", Vec3(0.0f, 0.0f, -5.0f), &camera);  // behind the camera
    EXPECT_FALSE(prompt.Object().ActiveSelf());
    _view->SetTargetActionPrompt(true, "拿起", Vec3(0.0f, 0.0f, 5.0f), nullptr);
    EXPECT_FALSE(prompt.Object().ActiveSelf());
    // A point outside the view hides the prompt; the clamping is for points that are still on
    // screen.
    _view->SetTargetActionPrompt(true, "拿起", Vec3(50.0f, 0.0f, 5.0f), &camera);  // off to the side
    EXPECT_FALSE(prompt.Object().ActiveSelf());
}

// Disabling has to clear the hold while the finger is still down, since no release will reach the
// button in the usual way.
TEST_F(MobileControlsTest, DisablingInputResetsTheControlsAndStopsTouches) {
    auto& interact = Find<Engine::Image>("Interact");
    ASSERT_TRUE(_driver.Press(interact, 0));
    _view->SetHoldProgress(0.5f);
    _view->SetInputEnabled(false);
    EXPECT_FALSE(_source->MobileInteractHeld());
    EXPECT_FALSE(Find<Engine::Image>("Interact/Hold Fill").Enabled());
    EXPECT_FALSE(_view->Group()->Interactable());
    // Finger 0 no longer owns the button after the reset. The presses by finger 1 then show that
    // the disabled group alone turns touches away, and that no old owner remains once input is
    // back.
    _driver.Release(0);
    EXPECT_FALSE(_driver.Press(interact, 1));
    _view->SetInputEnabled(true);
    EXPECT_TRUE(_driver.Press(interact, 1));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
