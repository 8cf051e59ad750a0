// The coupon welfare panel in a real window: the twelve offered benefit cards, the balance, the progress and the
// milestone cards are drawn with baked Chinese glyphs. Runs only under the virtual display of the
// rewarded_ads_ui.Screenshot ctest entry (see desktop_screenshot_for_tests.hpp) and skips otherwise.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

// Entry i names benefit i + 1, so the third title belongs to the card that carries the drone's
// level stars. OfferAll pairs this list by index with its notes, costs and flags, which are 14
// long each; a title added here needs those three lengthened too.
const std::vector<std::string> Titles = {"双倍经验", "资金补助", "无人机升级", "雇佣拣货员", "收银试用", "招揽顾客",
                                         "抓取重试", "自动进货", "员工试用", "采购折扣", "员工培训", "推广订单",
                                         "乞讨救援", "第二架无人机"};

class CouponWelfareScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void TearDown() override { _widgets.reset(); }

    // All fourteen benefits offered at 3 coupons each to `profile` at noon.
    static Client::CouponWelfareInput OfferAll(const Shared::AdCouponProfile& profile) {
        Client::CouponWelfareInput input;
        // The input keeps only the address of `profile`, so the profile has to outlive every use
        // of the returned input. A temporary passed here would be gone before the model is
        // computed from a stored input.
        input.Profile = &profile;
        input.Titles = Titles;
        input.Notes = std::vector<std::string>(14, "用广告券兑换");
        input.Costs = std::vector<std::int32_t>(14, 3);
        input.Available = std::vector<bool>(14, true);
        input.ServerUtc = Testing::Noon;
        return input;
    }

    // Skips without a display; otherwise opens the window baking `texts` beside the common set and a UI root
    // whose catalogue `name` holds `entries` (nullptr when skipped or failed).
    Pellowick::Ui::InGameUiRoot* OpenRoot(const std::vector<std::string>& texts, const std::string& name,
                                          std::vector<Pellowick::Ui::UiViewCatalog::Entry> entries) {
        auto options = WindowOptions();
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        // The glyphs to bake are fixed by the window options, so a test has to work out its
        // strings first, from the model or a static helper, and only then open the root and show
        // its views.
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
        OpenWindow(std::move(options), "the rewarded_ads_ui.Screenshot ctest entry");
        // GTEST_SKIP and a failed ASSERT return only from the function they stand in, so this
        // function would carry on after OpenWindow gave up. The check keeps the drawer below from
        // being built on an engine and backend that are not ready.
        if (IsSkipped() || HasFatalFailure()) {
            return nullptr;
        }
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        return &Pellowick::Ui::Testing::RootWithViews(*_engine, name, std::move(entries));
    }

    // The frame after ten more, written to `picture`.
    std::vector<std::uint8_t> Settled(const std::string& picture) {
        for (int i = 0; i < 10; ++i) {
            Frame();
        }
        auto frame = Frame();
        // An empty frame is not saved but is still returned, so the calling test stops at its own
        // ASSERT_FALSE.
        if (!frame.empty()) {
            Save(frame, picture);
        }
        return frame;
    }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

TEST_F(CouponWelfareScreenshot, TheTwelveOfferedBenefitsAreDrawnInChineseGlyphs) {
    DataTables::BusinessGrowthData business;  // welfare offers training and promoted orders
    business.Enabled = true;
    business.Welfare = {.ExperienceCost = 2, .TrainingCost = 3, .ProcurementCost = 4, .PromotionCost = 5};
    const Shared::AdCouponRules rules(Testing::CouponData(), business);
    auto profile = Testing::Profile("alice", 1234);
    // Four views leave two to go to the milestone at 6 (6 - 4 = 2), which is the text expected of
    // Progress at the end.
    profile.Watched = 4;
    auto input = OfferAll(profile);
    input.OutfitRarities = {0, 2};
    const auto model = Client::PresentCouponWelfare(rules, input);

    // These strings come from the same model that is presented below, so the baked glyphs follow
    // the rules and profile without a second list to maintain.
    std::vector<std::string> texts = {model.Balance, model.Progress, model.HeroNote, model.EarnLabel};
    for (const auto& card : model.Benefits) {
        texts.insert(texts.end(), {card.Title, card.Note, card.CostText});
    }
    for (const auto& card : model.Milestones) {
        texts.insert(texts.end(), {card.Label, card.Rarity});
    }
    auto* root = OpenRoot(texts, "Coupons", {{CouponWelfareTemplate()}});
    if (root == nullptr) {
        return;
    }
    auto& panel = root->Show<CouponWelfareView>();
    panel.Present(model);

    const auto frame = Settled("coupon-welfare.png");
    ASSERT_FALSE(frame.empty());

    int visible = 0;
    // Parts().Benefits holds all fourteen cards, and Present switches off those the model does not
    // show. A hidden card has no pixels to compare, so it is passed over before the glyph check.
    for (const auto& card : panel.Parts().Benefits) {
        if (!card.Button->Object().ActiveSelf()) {
            continue;
        }
        ++visible;
        ExpectRealGlyphs(frame, *card.Title);
    }
    // OfferAll marks all fourteen benefits available, so the count also checks that exactly two
    // are held back by the model's Visible flags.
    EXPECT_EQ(visible, 12);
    // The header labels are checked against the font for missing glyphs, not against the pixels of
    // the frame as the card titles are.
    for (auto* label : {panel.Parts().Balance, panel.Parts().Progress, panel.Parts().EarnLabel}) {
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty()) << label->Text();
    }
    EXPECT_EQ(panel.Parts().Progress->Text(), "看满6次 · 再看 2 次");
}

TEST_F(CouponWelfareScreenshot, TheConfirmationDialogIsDrawnOverThePanel) {
    const Shared::AdCouponRules rules(Testing::CouponData(), std::nullopt);
    auto profile = Testing::Profile("alice", 12);
    const auto model = Client::PresentCouponWelfare(rules, OfferAll(profile));
    // The values are positional and follow the field order of CouponDialogRequest: not an earn
    // request, not pending, action available, cost 3. The three neighbouring bools would compile
    // in any order, so check them against the struct when it changes.
    const CouponDialogRequest request{"雇佣拣货员", "拣货员帮你补货一整天", "兑换", false, false, true, 3, ""};

    // Besides the request and the model, the list needs "3", the cost shown on the action button,
    // and "返回", which the template writes on the Back button itself.
    std::vector<std::string> texts = {request.Title,  request.Note,   "3", "返回", model.Progress,
                                      model.HeroNote, model.EarnLabel};
    for (const auto& card : model.Benefits) {
        texts.insert(texts.end(), {card.Title, card.Note});
    }
    auto* root = OpenRoot(texts, "Coupons", {{CouponWelfareTemplate()}});
    if (root == nullptr) {
        return;
    }
    auto& panel = root->Show<CouponWelfareView>();
    panel.Present(model);
    panel.ShowDialog(request);

    const auto frame = Settled("coupon-dialog.png");
    ASSERT_FALSE(frame.empty());

    const auto& dialog = panel.Parts().Dialog;
    // For a redeem request the action button is expected to carry the cost beside the coupon icon,
    // not ActionText.
    EXPECT_EQ(dialog.ActionLabel->Text(), "3");
    EXPECT_TRUE(dialog.CouponIcon->Object().ActiveSelf());
    for (auto* label : {dialog.Title, dialog.Note}) {
        ExpectRealGlyphs(frame, *label);
    }
}

TEST_F(CouponWelfareScreenshot, TheAdvertOverlayCoversThePanelWithTheVideoFrame) {
    const Integration::AdVideoFrame frame{1, 12, 1200, 3000, 0x2080e0};
    // CountdownText is called without an overlay instance, so the countdown can be baked before
    // the view exists.
    auto* root = OpenRoot({AdVideoOverlayView::CountdownText(frame)}, "Ads",
                          {{CouponWelfareTemplate()}, {AdVideoOverlayTemplate()}});
    if (root == nullptr) {
        return;
    }
    // The coupon panel is only a backdrop here: no model is presented to it, and just the
    // countdown on top is checked.
    root->Show<CouponWelfareView>();
    auto& overlay = root->Show<AdVideoOverlayView>();
    overlay.Present(frame);
    const auto shot = Settled("ad-overlay.png");
    ASSERT_FALSE(shot.empty());
    auto* countdown = overlay.Parts().Countdown;
    EXPECT_EQ(countdown->Text(), "广告剩余 2 秒");
    ExpectRealGlyphs(shot, *countdown);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
