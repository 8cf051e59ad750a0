/*
 * Checks the panel's place and height against a fake keyboard, over a table of keyboard states and
 * canvas scales, and then the return to the designed place on disabling. Each test sets the fake's
 * state, ticks the layout and reads the panel's corners back in pixels.
 */
#include "features/social/chat_ui/chat_keyboard_layout.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ui/soft_keyboard.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {
namespace {

using Engine::SoftKeyboardStatus;
using Engine::Vec2;

// Supplies a 560 by 420 panel anchored and pivoted at the bottom left, so its anchored position of
// 24 is also its bottom edge in pixels at scale 1. The layout sits on the canvas object, not on
// the panel it moves. The keyboard is shared with the engine, so a test changes what the layout
// sees by assigning Current.
class ChatKeyboardLayoutTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        _engine.Ui().SetSoftKeyboard(_keyboard);
        panel = &Engine::UiBuild::Rect(CanvasObject(), "Panel", Vec2(560.0f, 420.0f));
        panel->SetAnchors(Vec2(0.0f), Vec2(0.0f));
        panel->SetPivot(Vec2(0.0f));
        panel->SetAnchoredPosition(Vec2(24.0f));
        layout = &CanvasObject().AddComponent<ChatKeyboardLayout>();
        layout->SetPanel(panel);
    }

    // The panel's bottom and top edges in screen pixels.
    std::pair<float, float> Edges() const {
        // Corner 0 is at the bottom left and corner 1 at the top left.
        const auto corners = panel->WorldCorners();
        return {corners[0].y, corners[1].y};
    }

    std::shared_ptr<Engine::FakeSoftKeyboard> _keyboard = std::make_shared<Engine::FakeSoftKeyboard>();
    Engine::RectTransform* panel = nullptr;
    ChatKeyboardLayout* layout = nullptr;
};

TEST_F(ChatKeyboardLayoutTest, LiftsAboveTheKeyboardOrTheHiddenPartOfTheWindow) {
    struct Case {
        const char* Name;
        float Scale;             // the canvas's
        Engine::PixelRect Area;  // the keyboard area the platform reports
        float FrameHeight;       // the window, where no area is reported
        float VisibleBottom;
        bool Typing;
        float Bottom;  // pixels
        float Height;  // units
    };
    // With 648 of 1080 visible the keyboard's top is 432, and the margin of 12 puts the panel at
    // 444. At scale 2 the margin is 24 pixels, giving 456. With the keyboard at 1000, the 96 unit
    // panel stops at 1080 - 12 - 96 = 972.
    const std::vector<Case> cases{
        {"no area, 40 % hidden: a keyboard", 1.0f, {}, 1080.0f, 648.0f, true, 444.0f, 420.0f},
        {"no area, 10 % hidden: a navigation bar", 1.0f, {}, 1080.0f, 972.0f, true, 24.0f, 420.0f},
        {"no area, window of another size", 1.0f, {}, 2160.0f, 1296.0f, true, 444.0f, 420.0f},
        {"no area, unknown window", 1.0f, {}, 0.0f, 0.0f, true, 24.0f, 420.0f},
        {"a reported area", 1.0f, {0.0f, 0.0f, 1920.0f, 500.0f}, 0.0f, 0.0f, true, 512.0f, 420.0f},
        {"not typing", 1.0f, {0.0f, 0.0f, 1920.0f, 500.0f}, 0.0f, 0.0f, false, 24.0f, 420.0f},
        {"little room keeps 96 units", 1.0f, {0.0f, 0.0f, 1920.0f, 1000.0f}, 0.0f, 0.0f, true, 972.0f, 96.0f},
        {"canvas scale 2: shorter, lifted in units", 2.0f, {}, 1080.0f, 648.0f, true, 456.0f, 300.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        _canvas->SetScaleFactor(c.Scale);
        _keyboard->Current = {SoftKeyboardStatus::Visible, c.Area, c.FrameHeight, c.VisibleBottom};
        layout->Tick(c.Typing);
        const auto [bottom, top] = Edges();
        EXPECT_NEAR(bottom, c.Bottom, 1e-3f);
        EXPECT_NEAR(panel->Rect().Height, c.Height, 1e-3f);
        EXPECT_LE(top, 1080.0f - 12.0f * c.Scale + 1e-3f) << "never past the safe area's top";

        // Without a keyboard it is back where it was designed.
        _keyboard->Current = {};
        // Still typing, so it is the missing keyboard that brings the panel back; this also gives
        // the next case a clean start.
        layout->Tick(true);
        EXPECT_EQ(panel->AnchoredPosition(), Vec2(24.0f));
        EXPECT_EQ(panel->Rect().Size(), Vec2(560.0f, 420.0f));
    }
}

TEST_F(ChatKeyboardLayoutTest, DisablingPutsThePanelBack) {
    _keyboard->Current = {SoftKeyboardStatus::Visible, {0.0f, 0.0f, 1920.0f, 500.0f}, 0.0f, 0.0f};
    layout->Tick(true);
    // Without a real move first, the last expectation would pass even if disabling did nothing.
    ASSERT_NE(panel->AnchoredPosition(), Vec2(24.0f));
    layout->SetEnabled(false);
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(24.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
