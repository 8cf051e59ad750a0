// The coupon welfare panel's dialog and milestone warning on a started engine, the drone stars and the
// surface colours.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

// Opens the real panel from its template, binds callbacks that only count, and presses its buttons
// to see which callback ran. The dialog is checked mode by mode from a table, and the warning
// through cancel, refresh, silence and a change of day. Further tests cover milestone text, the
// moving progress bar, the drone stars and hidden store purchases. The layout and colour functions
// are pure, so their tests at the end use no engine.
class CouponWelfareDialogTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _root = &Pellowick::Ui::Testing::RootWithViews(_engine, "Coupons", {{CouponWelfareTemplate()}});
        _panel = &_root->Show<CouponWelfareView>();
        _panel->Bind([this] { ++_earned; }, {}, {});
        // Advert and other actions have separate counters, so a press that runs the wrong callback
        // shows up in both.
        _panel->BindDialog([this] { ++_actions; }, [this] { ++_closed; });
    }

    static bool Shown(const Engine::Image* image) { return image->Object().ActiveSelf(); }

    Pellowick::Ui::InGameUiRoot* _root = nullptr;
    CouponWelfareView* _panel = nullptr;
    int _earned = 0, _actions = 0, _closed = 0;
};

TEST_F(CouponWelfareDialogTest, TheDialogsLabelIconsAndActionByMode) {
    const struct {
        const char* name;
        // The request's fields are title, note, action text, earn, pending, action available,
        // coupon cost and pending label.
        CouponDialogRequest request;
        const char* label;
        bool usable, badge, play, coupon;
        int earned, actions;
    } cases[] = {
        {"advert", {"看广告领券", "看完领 1 张", "领取", true, false, true, 0, "处理中…"}, "看广告", true, true, true, false, 1, 0},
        {"advert unavailable", {"看广告领券", "", "广告暂不可用", true, false, false, 0, ""}, "广告暂不可用", false, false, true,
         false, 0, 0},
        {"benefit", {"雇佣拣货员", "", "兑换", false, false, true, 3, ""}, "3", true, false, false, true, 0, 1},
        {"free benefit", {"雇佣拣货员", "", "兑换", false, false, true, 0, ""}, "兑换", true, false, false, false, 0, 1},
        {"pending", {"雇佣拣货员", "", "兑换", false, true, true, 3, "处理中…"}, "处理中…", false, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        // The counters restart for each row, so the expected counts are those of a single press.
        _earned = _actions = 0;
        _panel->ShowDialog(c.request);
        const auto& dialog = _panel->Parts().Dialog;
        EXPECT_TRUE(_panel->DialogShown()) << c.name;
        EXPECT_EQ(dialog.Title->Text(), c.request.Title) << c.name;
        EXPECT_EQ(dialog.ActionLabel->Text(), c.label) << c.name;
        EXPECT_EQ(dialog.Action->Interactable(), c.usable) << c.name;
        EXPECT_EQ(Shown(dialog.RewardBadge), c.badge) << c.name;
        EXPECT_EQ(Shown(dialog.PlayMark), c.play) << c.name;
        EXPECT_EQ(Shown(dialog.CouponIcon), c.coupon) << c.name;
        // Beside a cost the button still says what it does.
        EXPECT_EQ(dialog.ActionName->Object().ActiveSelf(), c.coupon) << c.name;
        EXPECT_EQ(dialog.ActionName->Text(), "兑换") << c.name;
        // Rows with an unusable button expect both counters to stay at 0, so this also checks that
        // a disabled button ignores the press.
        dialog.Action->Press();
        EXPECT_EQ(_earned, c.earned) << c.name;
        EXPECT_EQ(_actions, c.actions) << c.name;
    }
    _panel->Parts().Dialog.Back->Press();
    EXPECT_FALSE(_panel->DialogShown());
    // Showing the dialog five times over itself raised no closed callback; only Back did.
    EXPECT_EQ(_closed, 1);

    _panel->ShowDialog({"雇佣拣货员", "", "兑换", false, false, true, 3, ""});
    _root->Close<CouponWelfareView>();  // closing the panel closes its dialog
    EXPECT_FALSE(_panel->DialogShown());
    EXPECT_EQ(_closed, 2);
}

TEST_F(CouponWelfareDialogTest, TheMilestoneWarningRunsTheAdvertOnlyOnContinueAndIsSilencedForTheDay) {
    const Shared::AdCouponRules rules(Testing::CouponData(), std::nullopt);
    auto profile = Testing::Profile("alice");
    // Four views must leave a higher milestone ahead, or the refresh below would cancel the
    // warning.
    profile.Watched = 4;
    profile.VideoDate = 20260601;
    profile.VideosToday = 10;  // today's adverts no longer count
    int proceeded = 0;
    const auto& warning = _panel->Parts().Warning;

    ASSERT_TRUE(_panel->ConfirmMilestoneOverflow(&profile, rules, Testing::Noon, [&] { ++proceeded; }));
    EXPECT_EQ(warning.Countdown->Text(), "距今日额度重置还剩 12:00:00");
    warning.Cancel->Press();
    EXPECT_FALSE(_panel->WarningShown());
    EXPECT_EQ(proceeded, 0);

    ASSERT_TRUE(_panel->ConfirmMilestoneOverflow(&profile, rules, Testing::Noon, [&] { ++proceeded; }));
    // One second later the countdown loses one second, and the true argument, pending, locks
    // Continue.
    _panel->RefreshMilestoneWarning(&profile, rules, Testing::Noon + 1000, true, "");
    EXPECT_EQ(warning.Countdown->Text(), "距今日额度重置还剩 11:59:59");
    EXPECT_FALSE(warning.Continue->Interactable());  // a coupon request is in flight
    // Refreshing with pending false and no video reason unlocks Continue, which the press below
    // needs.
    _panel->RefreshMilestoneWarning(&profile, rules, Testing::Noon + 1000, false, "");
    // Silence has to be pressed first, because the choice is stored when Continue is pressed.
    warning.Silence->Press();
    warning.Continue->Press();
    EXPECT_EQ(proceeded, 1);
    EXPECT_FALSE(_panel->WarningShown());
    // The profile and time are those that raised the warning before, so only the stored silence
    // can explain false.
    EXPECT_FALSE(_panel->ConfirmMilestoneOverflow(&profile, rules, Testing::Noon, [&] { ++proceeded; }));  // silenced

    const auto nextDay = Testing::Noon + 24 * 3600 * 1000LL;
    // The video date moves along with the clock so that the ten videos count for the new day;
    // yesterday's silence no longer holds.
    profile.VideoDate = 20260602;
    ASSERT_TRUE(_panel->ConfirmMilestoneOverflow(&profile, rules, nextDay, [&] { ++proceeded; }));
    // The warning now carries an earlier date than the clock, so the refresh cancels it.
    _panel->RefreshMilestoneWarning(&profile, rules, nextDay + 24 * 3600 * 1000LL, false, "");  // a day later
    EXPECT_FALSE(_panel->WarningShown());

    auto parts = _panel->Parts();
    // An emptied Warning has no root. The warning is still due, since the last one was cancelled
    // and not silenced, so the call reaches the throw.
    parts.Warning = {};
    _panel->SetParts(parts);
    EXPECT_THROW(_panel->ConfirmMilestoneOverflow(&profile, rules, nextDay, [] {}), Foundation::InvalidOperationError);
}

TEST_F(CouponWelfareDialogTest, MilestoneViewsShowAtEightyPercentUnderThePrize) {
    const Shared::AdCouponRules rules(Testing::CouponData(), std::nullopt);
    auto profile = Testing::Profile("alice");
    Client::CouponWelfareInput input;
    input.Profile = &profile;
    input.ServerUtc = Testing::Noon;
    _panel->Present(Client::PresentCouponWelfare(rules, input));
    const auto& card = _panel->Parts().Milestones[0];
    EXPECT_EQ(card.Label->Text(), "2张券");
    EXPECT_EQ(card.Small->Text(), "3次");
    EXPECT_FLOAT_EQ(card.Small->FontSize(), card.Label->FontSize() * 0.8f);
}

TEST_F(CouponWelfareDialogTest, TheProgressBarMovesToItsFillWhileOpenAndAtOnceWhenClosed) {
    const Shared::AdCouponRules rules(Testing::CouponData(), std::nullopt);
    auto profile = Testing::Profile("alice");
    profile.Watched = 6;  // every milestone: full
    Client::CouponWelfareInput input;
    input.Profile = &profile;
    input.ServerUtc = Testing::Noon;
    // Looks the width up afresh on each call, so the same lambda serves before and after the
    // frames are stepped.
    const auto width = [&] { return _panel->Parts().Fill->Object().GetComponent<Engine::RectTransform>()->SizeDelta().x; };
    _panel->Present(Client::PresentCouponWelfare(rules, input));
    StepFrames(1);
    // After one frame the bar must be strictly between empty and full, which proves that it moves
    // and does not jump.
    EXPECT_GT(width(), 0.0f);
    EXPECT_LT(width(), _panel->Parts().FillWidth);
    StepFrames(4);
    EXPECT_FLOAT_EQ(width(), _panel->Parts().FillWidth);

    _root->Close<CouponWelfareView>();
    profile.Watched = 0;
    // No frame is stepped after this call, so a closed panel must set the width at once.
    _panel->Present(Client::PresentCouponWelfare(rules, input));
    EXPECT_FLOAT_EQ(width(), 0.0f);
}

TEST_F(CouponWelfareDialogTest, TheDroneCardShowsOneStarPerLevelAboveTheFirst) {
    // Level 3 of 4 gives three stars, the first two of them gold.
    _panel->PresentDroneGrowth(3, 4);
    int shown = 0, gold = 0;
    for (auto* star : _panel->Parts().DroneStars) {
        if (!star->Object().ActiveSelf()) continue;
        ++shown;
        // Gold is 202, 153, 45, so red is about 0.792 and blue 0.176; the plain star's red of
        // 0.749 and blue of 0.71 fail both limits.
        gold += star->Color().r > 0.79f && star->Color().b < 0.2f ? 1 : 0;
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(gold, 2);
}

TEST_F(CouponWelfareDialogTest, WithoutStorePurchasesTheRedeemButtonsRaiseNothingUntilThePanelCloses) {
    int redeemed = 0;
    // Binds again with a counter as the second callback, the one that the redeem buttons raise.
    _panel->Bind({}, [&](Shared::CouponBenefit) { ++redeemed; }, {});
    auto* panel = _panel->Parts().ResizablePanels[0];
    // The height is kept so that the end of the test can show that closing restores it from 574.
    const auto height = panel->SizeDelta().y;
    _panel->SetStorePurchasesVisible(false);
    _panel->Parts().Benefits[0].Button->Press();
    EXPECT_EQ(redeemed, 0);
    EXPECT_FALSE(_panel->Parts().Benefits[0].Button->Object().ActiveInHierarchy());
    EXPECT_FLOAT_EQ(panel->SizeDelta().y, 574.0f);

    _root->Close<CouponWelfareView>();
    EXPECT_TRUE(_panel->StorePurchasesVisible());
    EXPECT_FLOAT_EQ(panel->SizeDelta().y, height);
    _root->Show<CouponWelfareView>();
    // The same press that raised nothing before must now redeem once, so the reopened panel has
    // its buttons back.
    _panel->Parts().Benefits[0].Button->Press();
    EXPECT_EQ(redeemed, 1);
}

// Each row lists level, maximum, star count, spacing, width and gold count. The 4 of 12 row covers
// crowded stars, and the last two rows cover an empty layout.
TEST(CouponWelfareLayout, DroneStars) {
    const struct {
        std::int32_t level, maximum;
        std::size_t count;
        float spacing, width;
        std::size_t gold;
    } cases[] = {{1, 4, 3, 24.0f, 20.0f, 0}, {3, 4, 3, 24.0f, 20.0f, 2}, {4, 12, 11, 12.0f, 10.0f, 3}, {1, 1, 0, 0, 0, 0},
                 {0, 0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const auto stars = DroneStarLayout(c.level, c.maximum);
        ASSERT_EQ(stars.size(), c.count) << c.level << "/" << c.maximum;
        std::size_t gold = 0;
        for (std::size_t i = 0; i < stars.size(); ++i) {
            // Positions are checked from the right: the last star starts one spacing before 452,
            // and the first of three at 380.
            EXPECT_FLOAT_EQ(stars[i].X, 452.0f - c.spacing * static_cast<float>(c.count - i));
            EXPECT_FLOAT_EQ(stars[i].Width, c.width);
            gold += stars[i].Gold ? 1 : 0;
        }
        EXPECT_EQ(gold, c.gold) << c.level << "/" << c.maximum;
    }
}

TEST(CouponWelfareLayout, SurfaceColours) {
    const auto colors = ActionSurfaceColors(CouponWelfareView::Yellow);
    EXPECT_EQ(colors.Normal, CouponWelfareView::Yellow);
    EXPECT_EQ(colors.Selected, CouponWelfareView::Yellow);
    EXPECT_NEAR(colors.Highlighted.b, (82 + (255 - 82) * 0.12f) / 255.0f, 1e-5);
    // Pressed moves 20% towards Ink: red goes from 255 to 210.4, as Ink's red is 32.
    EXPECT_NEAR(colors.Pressed.r, (255 + (32 - 255) * 0.2f) / 255.0f, 1e-5);
    EXPECT_NEAR(colors.Disabled.g, 207 / 255.0f, 1e-5);
    auto translucent = CouponWelfareView::Green;
    translucent.a = 0.5f;
    // A half-transparent colour becomes more solid when pressed: 0.5 + 0.5 * 0.2 = 0.6.
    EXPECT_NEAR(ActionSurfaceColors(translucent).Pressed.a, 0.6f, 1e-5);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
