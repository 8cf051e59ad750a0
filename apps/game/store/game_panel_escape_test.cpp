// Escape backs out of the coupon panel (its dialog first) and the leaderboards as their 关闭 buttons do; a frame
// without Escape, or a root with none of them open, closes nothing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "app/lobby_view/lobby_view_templates.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "store/game_panel_escape.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Coupons = Features::RewardedAds::UI::CouponWelfareView;
using Boards = App::LobbyView::LeaderboardPanelView;

// Runs CloseOnEscape from a frame subscription and counts the frames in which it returned true, so
// a test can tell a used Escape from an ignored one.
class GamePanelEscapeTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The root must be initialized with its catalogue before a test shows a panel, and
        // CloseOnEscape returns false until then. Only the two panels under test are listed; the
        // radio and the wardrobe are never opened here.
        _root = &Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
        _root->Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Panels", std::vector<Ui::UiViewCatalog::Entry>{{Features::RewardedAds::UI::CouponWelfareTemplate()},
                                                            {App::LobbyView::LeaderboardPanelTemplate()}})});
        _frame = _engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                           [this] { _closed += CloseOnEscape(_engine.Input(), *_root) ? 1 : 0; });
    }

    Ui::InGameUiRoot* _root = nullptr;
    // Held as a member so that the per-frame check lasts as long as the fixture.
    Foundation::Subscription _frame;
    int _closed = 0;
    Engine::UiTestDriver _driver{_engine};
};

TEST_F(GamePanelEscapeTest, EscapeTakesBackTheCouponDialogThenClosesThePanelAndClosesTheLeaderboards) {
    // The root is initialized but no panel has been shown, so the call falls through every branch
    // and returns false.
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_EQ(_closed, 0) << "nothing open, nothing closed";

    auto& coupons = _root->Show<Coupons>();
    EXPECT_TRUE(_root->IsGameplayInputBlocked()) << "the player stands still under the coupon panel";
    coupons.ShowDialog({"双倍经验", "note", "兑换", false, false, true, 3, ""});
    ASSERT_TRUE(coupons.DialogShown());
    // An open panel with its dialog up must survive a frame that carries no key event.
    _driver.Frame();
    EXPECT_TRUE(coupons.IsOpen()) << "a frame without Escape";
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(coupons.DialogShown());
    EXPECT_TRUE(coupons.IsOpen()) << "the first Escape only takes the dialog back";
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(coupons.IsOpen());
    EXPECT_FALSE(_root->IsGameplayInputBlocked());

    // The coupon panel has to be closed by now, since an open one would take this Escape before
    // the leaderboards were tried.
    auto& boards = _root->Show<Boards>();
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(boards.IsOpen());
    // One each for the dialog, the coupon panel and the leaderboards; the first Escape and the
    // plain frame added nothing.
    EXPECT_EQ(_closed, 3);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
