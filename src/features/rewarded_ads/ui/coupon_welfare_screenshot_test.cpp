// The coupon welfare panel in a real window: the twelve offered benefit cards, the balance, the progress and the
// milestone cards are drawn with baked Chinese glyphs. Runs only under the virtual display of the
// rewarded_ads_ui.Screenshot ctest entry (see desktop_screenshot_for_tests.hpp) and skips otherwise.

#include <gtest/gtest.h>

#include <memory>
#include <set>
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
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

const std::vector<std::string> Titles = {"双倍经验", "资金补助", "无人机升级", "雇佣拣货员", "收银试用", "招揽顾客",
                                         "抓取重试", "自动进货", "员工试用", "采购折扣", "员工培训", "推广订单",
                                         "乞讨救援", "第二架无人机"};

class CouponWelfareScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void TearDown() override { _widgets.reset(); }
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

TEST_F(CouponWelfareScreenshot, TheTwelveOfferedBenefitsAreDrawnInChineseGlyphs) {
    DataTables::BusinessGrowthData business;  // welfare offers training and promoted orders
    business.Enabled = true;
    business.Welfare = {.ExperienceCost = 2, .TrainingCost = 3, .ProcurementCost = 4, .PromotionCost = 5};
    const Shared::AdCouponRules rules(Testing::CouponData(), business);
    auto profile = Testing::Profile("alice", 1234);
    profile.Watched = 4;
    Client::CouponWelfareInput input;
    input.Profile = &profile;
    input.Titles = Titles;
    input.Notes = std::vector<std::string>(14, "用广告券兑换");
    input.Costs = std::vector<std::int32_t>(14, 3);
    input.Available = std::vector<bool>(14, true);
    input.OutfitRarities = {0, 2};
    input.ServerUtc = Testing::Noon;
    const auto model = Client::PresentCouponWelfare(rules, input);

    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    for (const auto& text : {model.Balance, model.Progress, model.HeroNote, model.EarnLabel}) {
        options.Fonts.Texts.push_back(text);
    }
    for (const auto& card : model.Benefits) {
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), {card.Title, card.Note, card.CostText});
    }
    for (const auto& card : model.Milestones) {
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), {card.Label, card.Rarity});
    }
    OpenWindow(std::move(options), "the rewarded_ads_ui.Screenshot ctest entry");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Pellowick::Ui::UiSceneBuilders::BuildRoot(canvas);
    _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    root.Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Coupons", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{CouponWelfareTemplate()}})});
    auto& panel = root.Show<CouponWelfareView>();
    panel.Present(model);

    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "coupon-welfare.png");

    int visible = 0;
    for (const auto& card : panel.Parts().Benefits) {
        if (!card.Button->Object().ActiveSelf()) {
            continue;
        }
        ++visible;
        const auto& text = card.Title->Text();
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << text;
        const auto drawn = LabelRegion(frame, *card.Title);
        EXPECT_FALSE(drawn.empty()) << text;
        card.Title->SetText(FallbackBoxes(text));
        EXPECT_NE(LabelRegion(Frame(), *card.Title), drawn) << text << " looks like fallback boxes";
        card.Title->SetText(text);
    }
    EXPECT_EQ(visible, 12);
    for (auto* label : {panel.Parts().Balance, panel.Parts().Progress, panel.Parts().EarnLabel}) {
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty()) << label->Text();
    }
    EXPECT_EQ(panel.Parts().Progress->Text(), "看满6次 · 再看 2 次");
}

TEST_F(CouponWelfareScreenshot, TheConfirmationDialogIsDrawnOverThePanel) {
    const Shared::AdCouponRules rules(Testing::CouponData(), std::nullopt);
    auto profile = Testing::Profile("alice", 12);
    Client::CouponWelfareInput input;
    input.Profile = &profile;
    input.Titles = Titles;
    input.Notes = std::vector<std::string>(14, "用广告券兑换");
    input.Costs = std::vector<std::int32_t>(14, 3);
    input.Available = std::vector<bool>(14, true);
    input.ServerUtc = Testing::Noon;
    const auto model = Client::PresentCouponWelfare(rules, input);
    const CouponDialogRequest request{"雇佣拣货员", "拣货员帮你补货一整天", "兑换", false, false, true, 3, ""};

    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), {request.Title, request.Note, "3", "返回", model.Progress,
                                                           model.HeroNote, model.EarnLabel});
    for (const auto& card : model.Benefits) {
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), {card.Title, card.Note});
    }
    OpenWindow(std::move(options), "the rewarded_ads_ui.Screenshot ctest entry");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Pellowick::Ui::UiSceneBuilders::BuildRoot(canvas);
    _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    root.Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Coupons", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{CouponWelfareTemplate()}})});
    auto& panel = root.Show<CouponWelfareView>();
    panel.Present(model);
    panel.ShowDialog(request);

    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "coupon-dialog.png");

    const auto& dialog = panel.Parts().Dialog;
    EXPECT_EQ(dialog.ActionLabel->Text(), "3");
    EXPECT_TRUE(dialog.CouponIcon->Object().ActiveSelf());
    for (auto* label : {dialog.Title, dialog.Note}) {
        const auto text = label->Text();
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << text;
        const auto drawn = LabelRegion(frame, *label);
        EXPECT_FALSE(drawn.empty()) << text;
        label->SetText(FallbackBoxes(text));
        EXPECT_NE(LabelRegion(Frame(), *label), drawn) << text << " looks like fallback boxes";
        label->SetText(text);
    }
}

TEST_F(CouponWelfareScreenshot, TheAdvertOverlayCoversThePanelWithTheVideoFrame) {
    const Integration::AdVideoFrame frame{1, 12, 1200, 3000, 0x2080e0};
    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    options.Fonts.Texts.push_back(AdVideoOverlayView::CountdownText(frame));
    OpenWindow(std::move(options), "the rewarded_ads_ui.Screenshot ctest entry");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Pellowick::Ui::UiSceneBuilders::BuildRoot(canvas);
    _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    root.Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Ads", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{CouponWelfareTemplate()}, {AdVideoOverlayTemplate()}})});
    root.Show<CouponWelfareView>();
    auto& overlay = root.Show<AdVideoOverlayView>();
    overlay.Present(frame);
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto shot = Frame();
    ASSERT_FALSE(shot.empty());
    Save(shot, "ad-overlay.png");
    auto* countdown = overlay.Parts().Countdown;
    const auto text = countdown->Text();
    EXPECT_EQ(text, "广告剩余 2 秒");
    EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << text;
    const auto drawn = LabelRegion(shot, *countdown);
    EXPECT_FALSE(drawn.empty());
    countdown->SetText(FallbackBoxes(text));
    EXPECT_NE(LabelRegion(Frame(), *countdown), drawn) << text << " looks like fallback boxes";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
