// Who has the mouse in the game window, through the engine's input seam: a captured mouse acts in the world and
// the UI takes none of it; freed (Escape), blocked by a view or without focus, the UI takes the clicks and the
// world none. The HUD's management button stands for every button of the window.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "platform/game_pointer.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Store::Client::UI::StoreHudView;

class GamePointerTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _root = &Ui::Testing::RootWithViews(_engine, "Store",
                                            {{Features::Store::Client::UI::StoreHudViewTemplate(true)}});
        _hud = &_root->Show<StoreHudView>();
        _management = _hud->ManagementGuidanceTarget()->Object().GetComponent<Engine::Button>();
        ASSERT_NE(_management, nullptr);
        _clicks = _hud->ManagementRequested().Subscribe([this] { ++_managementClicks; });
        _pointer = std::make_unique<GamePointer>(
            _engine, _root->Object(), [this] { return _blocked; },
            [this](bool captured) { _captures.push_back(captured); });
    }

    void TearDown() override { _pointer.reset(); }

    // A left click of the mouse; whether this frame's presses were the world's.
    bool ClickManagement() {
        _driver.Click(*_management, Engine::MousePointerId);
        return _pointer->WorldClicks();
    }
    bool ClickEmptyFloor() {
        const Engine::Vec2 centre(_engine.Screen().Width() * 0.5f, _engine.Screen().Height() * 0.5f);
        EXPECT_TRUE(_engine.Ui().Raycast(centre).empty()) << "the middle of the screen shows UI";
        _driver.PressAt(centre, Engine::MousePointerId);
        const bool world = _pointer->WorldClicks();
        _driver.Release(Engine::MousePointerId);
        return world;
    }

    Ui::InGameUiRoot* _root = nullptr;
    StoreHudView* _hud = nullptr;
    Engine::Button* _management = nullptr;
    Foundation::Subscription _clicks;
    int _managementClicks = 0;
    bool _blocked = false;
    std::vector<bool> _captures;
    std::unique_ptr<GamePointer> _pointer;
    Engine::UiTestDriver _driver{_engine};
};

TEST_F(GamePointerTest, WhilePlayingTheWorldHasTheMouseAndTheUiNone) {
    _driver.Frame();
    EXPECT_TRUE(_pointer->Captured());
    EXPECT_EQ(_captures, std::vector<bool>{true});
    // A click under the hidden cursor where the button is: the world's, not the button's.
    EXPECT_TRUE(ClickManagement());
    EXPECT_EQ(_managementClicks, 0);
}

TEST_F(GamePointerTest, EscapeFreesTheCursorForTheButtonsAndAClickOnTheFloorTakesItBack) {
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(_pointer->Captured());
    EXPECT_TRUE(_pointer->Freed());
    // The button answers, and the click does nothing in the world.
    EXPECT_FALSE(ClickManagement());
    EXPECT_EQ(_managementClicks, 1);
    EXPECT_FALSE(_pointer->Captured());
    // A click beside the UI captures the mouse again and is not a world click itself; the next one is.
    EXPECT_FALSE(ClickEmptyFloor());
    EXPECT_TRUE(_pointer->Captured());
    EXPECT_TRUE(ClickEmptyFloor());
    EXPECT_EQ(_captures, (std::vector<bool>{true, false, true}));
    // Escape twice: freed, then taken back.
    _driver.TapKey(Engine::Key::Escape);
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_TRUE(_pointer->Captured());
    EXPECT_EQ(_managementClicks, 1);
}

TEST_F(GamePointerTest, AViewBlockingGameplayTakesTheMouseUntilItCloses) {
    _driver.Frame();
    _blocked = true;  // the day summary is up
    _driver.Frame();
    EXPECT_FALSE(_pointer->Captured());
    EXPECT_FALSE(ClickManagement());
    EXPECT_EQ(_managementClicks, 1);
    // Neither Escape nor a click beside the view captures the mouse while the view is up.
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(ClickEmptyFloor());
    EXPECT_FALSE(_pointer->Captured());
    _blocked = false;
    _driver.Frame();
    EXPECT_TRUE(_pointer->Captured());
    EXPECT_EQ(_captures, (std::vector<bool>{true, false, true}));
}

TEST_F(GamePointerTest, AWindowWithoutFocusLetsTheMouseGo) {
    _driver.Frame();
    _engine.App().NotifyFocus(false);
    _engine.App().SetRunInBackground(true);  // as the game window runs
    _driver.Frame();
    EXPECT_FALSE(_pointer->Captured());
    // The click that focuses the window again does nothing in the world.
    _engine.App().NotifyFocus(true);
    EXPECT_FALSE(ClickEmptyFloor());
    EXPECT_TRUE(_pointer->Captured());
    EXPECT_EQ(_captures, (std::vector<bool>{true, false, true}));
}

TEST_F(GamePointerTest, ReleasedWhenItGoes) {
    _pointer.reset();
    EXPECT_EQ(_captures, (std::vector<bool>{true, false}));
    _driver.Frame();
    EXPECT_EQ(_root->Object().FindChild("[UiInput]"), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
