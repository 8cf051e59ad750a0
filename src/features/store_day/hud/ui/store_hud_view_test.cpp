/*
 * Exercises the HUD view inside a real UI root, using the code-built template, a simulated engine
 * clock and presses on its buttons. The fixture opens the HUD before each test, and the tests then
 * call setters, step frames and read the resulting scene parts. Timing checks follow from the
 * view's constants and default style, so changing a duration, easing or amplitude there means
 * reworking the numbers here. Level parsing and formatting are tested without the fixture, since
 * they are free functions.
 */
#include "features/store_day/hud/ui/store_hud_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {
namespace {

using Engine::Vec2;

class StoreHudViewTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The catalogue also holds a full-screen view, needed by the test that opens the HUD
        // beneath one.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Store", std::vector<Ui::UiViewCatalog::Entry>{{StoreHudViewTemplate()},
                                                           {Ui::Testing::CountingTemplate<Ui::Testing::FullScreenView>(
                                                               "FullScreen", Ui::UiLayer::Modal)}})});
        _hud = &_root->Show<StoreHudView>();
        _management = _hud->Object().FindChild("Buttons/ManagementButton")->GetComponent<Engine::Button>();
        _managementRequests = _hud->ManagementRequested().Subscribe([this] { ++_requests; });
    }

    // Paths are relative to the HUD's own object and must match the names used in
    // StoreHudViewTemplate.
    Engine::TextLabel& Label(std::string_view path) const {
        return *_hud->Object().FindChild(path)->GetComponent<Engine::TextLabel>();
    }
    Engine::SceneObject& Part(std::string_view path) const { return *_hud->Object().FindChild(path); }
    Engine::Image& Fill() const { return *Part("Status/ExperienceBar/Fill").GetComponent<Engine::Image>(); }
    // The bar's fraction as the scene shows it: SetGrowthFill writes it to the right anchor.
    // Reading it here checks the drawn result rather than the view's stored progress.
    float FillAnchor() const { return Fill().Rect()->AnchorMax().x; }
    Engine::Transform& GrowthIcon() const { return Part("Status/GrowthIcon").GetTransform(); }

    // Steps `seconds` of frames, recording the bar after each.
    std::vector<float> RunFill(double seconds, double frame = 0.01) {
        std::vector<float> fills;
        for (double t = 0.0; t < seconds; t += frame) {
            _engine.Step(frame);
            fills.push_back(FillAnchor());
        }
        return fills;
    }

    StoreHudView* _hud = nullptr;
    Engine::Button* _management = nullptr;
    int _requests = 0;
    Foundation::Subscription _managementRequests;
};

TEST_F(StoreHudViewTest, SetsTextsAndSkipsMissingStatus) {
    EXPECT_TRUE(_hud->AllowDuringFullScreen());
    _hud->SetState("¥1,234.50", "第 3 天", "09:30", "营业中");
    EXPECT_EQ(Label("Status/Money").Text(), "¥1,234.50");
    EXPECT_EQ(Label("Status/Day").Text(), "第 3 天");
    EXPECT_EQ(Label("Status/Time").Text(), "09:30");
    EXPECT_EQ(Label("Status/StatusText").Text(), "营业中");
    // An empty status must clear the earlier text, not leave it standing.
    _hud->SetState("¥0.00", "第 3 天", "09:31", {});
    EXPECT_EQ(Label("Status/StatusText").Text(), "");

    _hud->SetGuidance("去上货");
    EXPECT_TRUE(Part("GuidanceLine").ActiveSelf());
    EXPECT_EQ(Label("GuidanceLine/Guidance").Text(), "去上货");
    // Spaces alone count as blank, so the line is hidden and its old message removed.
    _hud->SetGuidance("  ");
    EXPECT_FALSE(Part("GuidanceLine").ActiveSelf());
    EXPECT_EQ(Label("GuidanceLine/Guidance").Text(), "");

    auto& dot = *Part("Status/AdmissionsDot").GetComponent<Engine::Image>();
    _hud->SetAdmissionsOpen(true);
    EXPECT_EQ(dot.Color(), _hud->Style().OpenColor);
    _hud->SetAdmissionsOpen(false);
    EXPECT_EQ(dot.Color(), _hud->Style().ClosedColor);
    EXPECT_EQ(_hud->ManagementGuidanceTarget(), _management->Object().GetComponent<Engine::RectTransform>());
}

TEST(StoreHudLevelText, FormatsWholeLevelsAboveZero) {
    struct Case {
        std::string_view Level;
        float FontSize;
        std::string_view Expected;
    };
    // The sizes cover exact products (30 × 0.8 = 24) and rounding (21 × 0.8 = 16.8, giving 17).
    // Zero, negative, fractional, worded and empty levels must come back unchanged, without the
    // prefix.
    for (const Case& c : {Case{"12", 30.0f, "<size=24>Lv.</size>12"}, Case{"12", 25.0f, "<size=20>Lv.</size>12"},
                          Case{"7", 21.0f, "<size=17>Lv.</size>7"}, Case{"0", 30.0f, "0"}, Case{"-2", 30.0f, "-2"},
                          Case{"1.5", 30.0f, "1.5"}, Case{"满级", 30.0f, "满级"}, Case{"", 30.0f, ""}}) {
        EXPECT_EQ(FormatLevelText(c.Level, c.FontSize), c.Expected) << c.Level << " @" << c.FontSize;
    }
    // Surrounding spaces are trimmed, but trailing letters make the whole text invalid.
    EXPECT_EQ(ParseLevel(" 4 "), 4);
    EXPECT_EQ(ParseLevel("4x"), 0);
}

TEST_F(StoreHudViewTest, LevelTextUsesTheLabelsFontSize) {
    // The size is set before SetGrowth because the prefix is computed from the label's font size
    // at the time of the call.
    Label("Status/Level").SetFontSize(30.0f);
    _hud->SetGrowth("12", "30/100", 0.3f);
    EXPECT_EQ(Label("Status/Level").Text(), "<size=24>Lv.</size>12");
    EXPECT_EQ(Label("Status/Experience").Text(), "30/100");
}

TEST_F(StoreHudViewTest, FirstValueAndUnparsedLevelsSetTheBarAtOnce) {
    // Nothing has been shown yet, so there is no earlier value to animate from.
    _hud->SetGrowth("3", "", 0.5f);
    EXPECT_FALSE(_hud->IsGrowthAnimating());
    EXPECT_FLOAT_EQ(FillAnchor(), 0.5f);
    EXPECT_TRUE(_hud->IsGrowthShown());

    // A worded level parses as 0: the bar still takes the new fraction, but the growth no longer
    // counts as shown, and the next numeric level would also be set at once.
    _hud->SetGrowth("满级", "", 0.8f);
    EXPECT_FALSE(_hud->IsGrowthAnimating());
    EXPECT_FLOAT_EQ(FillAnchor(), 0.8f);
    EXPECT_FALSE(_hud->IsGrowthShown());
}

TEST_F(StoreHudViewTest, ProgressIsClampedAndAnEmptyBarIsHidden) {
    // 1.5 is limited to a full bar, and below, -1 is limited to an empty one.
    _hud->SetGrowth("2", "", 1.5f);
    EXPECT_FLOAT_EQ(FillAnchor(), 1.0f);
    EXPECT_TRUE(Fill().Object().ActiveSelf());
    _hud->ResetGrowthFeedback();  // the next value is set at once
    // Without the reset above, falling from 1 to 0 at the same level would animate, and the fill
    // would still be visible when checked.
    _hud->SetGrowth("2", "", -1.0f);
    EXPECT_FLOAT_EQ(_hud->TargetProgress(), 0.0f);
    EXPECT_FALSE(Fill().Object().ActiveSelf());
}

TEST_F(StoreHudViewTest, TheSameValueAgainDoesNothing) {
    _hud->SetGrowth("3", "", 0.4f);
    _hud->SetGrowth("3", "", 0.6f);
    ASSERT_TRUE(_hud->IsGrowthAnimating());
    // One second outlasts both the 0.4 s bar movement and the 0.3 s pulse, so anything active
    // after the repeated call would have been started by it.
    RunFill(1.0);
    EXPECT_FLOAT_EQ(FillAnchor(), 0.6f);
    _hud->SetGrowth("3", "", 0.6f);
    EXPECT_FALSE(_hud->IsGrowthAnimating());
    EXPECT_FALSE(_hud->IsPulsing());
}

// The whole upgrade takes 0.18 s to fill plus 0.4 s to grow, 0.58 s in all, and the pulse takes
// 0.55 s. The 80 frames of 0.01 s cover 0.8 s, so both have ended by the final checks.
TEST_F(StoreHudViewTest, AnUpgradeFillsEmptiesAndGrowsOnUnscaledTimeWithTheLargePulse) {
    _hud->SetGrowth("3", "", 0.7f);
    // Read before the upgrade, while the icon is still at rest, to serve as the reference for the
    // peak and the final scale.
    const Engine::Vec3 resting = GrowthIcon().LocalScale();
    _engine.Time().SetTimeScale(0.0);  // paused game: presentation still runs

    _hud->SetGrowth("4", "", 0.2f);
    ASSERT_TRUE(_hud->IsGrowthAnimating());
    ASSERT_TRUE(_hud->IsPulsing());
    EXPECT_FLOAT_EQ(_hud->PulseDuration(), 0.55f);
    EXPECT_FLOAT_EQ(_hud->PulseAmplitudeUsed(), 0.14f);

    float largestScale = 0.0f;
    std::vector<float> fills;
    for (int i = 0; i < 80; ++i) {
        _engine.Step(0.01);
        fills.push_back(FillAnchor());
        largestScale = std::max(largestScale, GrowthIcon().LocalScale().x);
    }
    // The bar must show exactly 1 on some frame, which proves that the filling step completes
    // before the bar is emptied.
    const auto full = std::find(fills.begin(), fills.end(), 1.0f);
    ASSERT_NE(full, fills.end()) << "the bar first fills up";
    // The frame index times 0.01 s gives the moment the bar became full; the tolerance allows
    // about three frames around 0.18 s.
    EXPECT_NEAR(static_cast<double>(full - fills.begin()) * 0.01, 0.18, 0.03);
    // The search starts at the full frame, so the low value found must come after it. The limit is
    // 0.05 rather than 0 because the bar may already have begun growing again when the frame is
    // sampled.
    const auto after = std::min_element(full, fills.end());
    EXPECT_LT(*after, 0.05f) << "then empties";
    EXPECT_FLOAT_EQ(fills.back(), 0.2f);
    EXPECT_FALSE(_hud->IsGrowthAnimating());
    // The sine peaks at 1 halfway through, so the largest scale is the resting one times 1 + 0.14.
    // Sampling by frames may miss the exact peak, hence the tolerance.
    EXPECT_NEAR(largestScale, resting.x * 1.14f, 0.01f);
    EXPECT_FALSE(_hud->IsPulsing());
    EXPECT_FLOAT_EQ(GrowthIcon().LocalScale().x, resting.x);
}

TEST_F(StoreHudViewTest, RisingProgressPulsesSmallAndFallingProgressDoesNot) {
    _hud->SetGrowth("3", "", 0.2f);
    _hud->SetGrowth("3", "", 0.5f);
    EXPECT_TRUE(_hud->IsPulsing());
    EXPECT_FLOAT_EQ(_hud->PulseDuration(), 0.30f);
    EXPECT_FLOAT_EQ(_hud->PulseAmplitudeUsed(), 0.06f);
    // Lets the first pulse finish, so that the check after the fall cannot see it still running.
    RunFill(1.0);
    _hud->SetGrowth("3", "", 0.3f);
    EXPECT_TRUE(_hud->IsGrowthAnimating());
    EXPECT_FALSE(_hud->IsPulsing());
    // The fraction is the same as before but the level differs, so the call is not treated as a
    // repeat; the running fall is stopped and the bar set directly.
    _hud->SetGrowth("2", "", 0.3f);  // a lower level is not animated
    EXPECT_FALSE(_hud->IsGrowthAnimating());
    EXPECT_FLOAT_EQ(FillAnchor(), 0.3f);
}

TEST_F(StoreHudViewTest, ClosingSnapsTheBarToItsTarget) {
    _hud->SetGrowth("3", "", 0.2f);
    _hud->SetGrowth("3", "", 0.9f);
    // A single short step leaves the bar between 0.2 and 0.9, so reaching 0.9 below can only come
    // from closing.
    _engine.Step(0.05);
    _root->Close<StoreHudView>();
    EXPECT_FALSE(_hud->IsGrowthAnimating());
    EXPECT_FALSE(_hud->IsGrowthShown());
    EXPECT_FLOAT_EQ(FillAnchor(), 0.9f);
}

TEST_F(StoreHudViewTest, MoneyPopUpRisesFadesAndHides) {
    auto& label = Label("Status/MoneyChange");
    auto* rect = label.Rect();
    const Vec2 resting = rect->AnchoredPosition();
    EXPECT_FALSE(label.Object().ActiveSelf());

    _hud->ShowMoneyChange("+¥12.00", true, false);
    EXPECT_TRUE(label.Object().ActiveSelf());
    EXPECT_EQ(label.Text(), "+¥12.00");
    // Only red, green and blue are compared, since the alpha belongs to the fade.
    EXPECT_EQ(Engine::Vec3(label.Color()), Engine::Vec3(_hud->Style().IncomeColor));
    _engine.Time().SetTimeScale(0.0);
    // After 0.2 s of 1.1 s the eased progress is about 0.33: the label has risen but the fade,
    // which starts at 0.45, has not begun.
    RunFill(0.2);
    EXPECT_GT(rect->AnchoredPosition().y, resting.y);
    EXPECT_FLOAT_EQ(label.Color().w, 1.0f) << "opaque until 0.45 of the way";
    // At 1.0 s in total the eased progress is about 0.99, so the label is nearly transparent and
    // within a unit of its full rise of 26.
    RunFill(0.8);
    EXPECT_LT(label.Color().w, 0.5f);
    EXPECT_NEAR(rect->AnchoredPosition().y, resting.y + 26.0f, 1.0f);
    // Passes the 1.1 s end, where completion hides the label.
    RunFill(0.2);
    EXPECT_FALSE(label.Object().ActiveSelf());

    _hud->ShowMoneyChange("-¥3.00", false, false);
    EXPECT_EQ(Engine::Vec3(label.Color()), Engine::Vec3(_hud->Style().ExpenseColor));
    // An empty amount returns before the running pop-up is touched, so the expense text stays.
    _hud->ShowMoneyChange("", true, false);  // ignored
    EXPECT_EQ(label.Text(), "-¥3.00");
}

TEST_F(StoreHudViewTest, ASecondPopUpRestartsOnlyItsOwnLabel) {
    auto& primary = Label("Status/MoneyChange");
    auto& secondary = Label("Status/SecondaryMoneyChange");
    const Vec2 resting = primary.Rect()->AnchoredPosition();
    _hud->ShowMoneyChange("+¥1.00", true, false);
    // At 0.5 s the eased progress is about 0.7, a rise of some 18 units, well clear of the 10
    // required below.
    RunFill(0.5);
    const float risen = primary.Rect()->AnchoredPosition().y;
    ASSERT_GT(risen, resting.y + 10.0f);

    _hud->ShowMoneyChange("+¥5.00", true, true);
    _engine.Step(0.01);
    EXPECT_GT(primary.Rect()->AnchoredPosition().y, risen) << "the secondary pop-up leaves the primary one running";
    EXPECT_TRUE(secondary.Object().ActiveSelf());

    // The restart puts the label back at its resting position within the call itself, before any
    // frame is stepped.
    _hud->ShowMoneyChange("+¥2.00", true, false);
    EXPECT_EQ(primary.Rect()->AnchoredPosition(), resting);
    EXPECT_EQ(primary.Text(), "+¥2.00");
    // The first pop-up would have ended 0.6 s into this run. The label is still visible after 1.0
    // s only because the old animation was stopped and a new 1.1 s one began.
    RunFill(1.0);
    EXPECT_TRUE(primary.Object().ActiveSelf()) << "restarted: still running";
    RunFill(0.2);
    EXPECT_FALSE(primary.Object().ActiveSelf());
}

TEST_F(StoreHudViewTest, PopUpsNeedAnOpenViewAndClosingClearsThem) {
    _hud->ShowMoneyChange("+¥1.00", true, false);
    _root->Close<StoreHudView>();
    EXPECT_FALSE(Part("Status/MoneyChange").ActiveSelf());
    // The second call uses the other label, which has not been shown before, so its hidden state
    // proves that the closed view ignored the request.
    _hud->ShowMoneyChange("+¥1.00", true, true);
    EXPECT_FALSE(Part("Status/SecondaryMoneyChange").ActiveSelf());
}

TEST_F(StoreHudViewTest, ButtonsRaiseTheirEventsUnlessAViewHoldsExclusiveVisibility) {
    EXPECT_TRUE(_driver.Click(*_management));
    EXPECT_EQ(_requests, 1);

    int coupons = 0;
    auto subscription = _hud->CouponsRequested().Subscribe([&] { ++coupons; });
    _driver.Click(*Part("Buttons/CouponButton").GetComponent<Engine::Button>());
    EXPECT_EQ(coupons, 1);

    auto session = _root->BeginExclusiveVisibility();
    // Pressed directly on the button, so the view's own check is what must hold the event back.
    // After the session ends the same binding works again.
    _management->Press();
    EXPECT_EQ(_requests, 1);
    session->Dispose();
    _management->Press();
    EXPECT_EQ(_requests, 2);
}

TEST_F(StoreHudViewTest, StaysDuringFullScreenWithoutManagementButtonOrAds) {
    auto& fullScreen = _root->Show<Ui::Testing::FullScreenView>();
    // Button visibility is decided when the HUD opens, so it is closed and shown again once the
    // full-screen session is running.
    _root->Close<StoreHudView>();
    auto session = _root->BeginFullScreen(&fullScreen);
    _root->Show<StoreHudView>();
    EXPECT_TRUE(_hud->IsOpen());
    EXPECT_FALSE(_management->Object().ActiveSelf());
    EXPECT_FALSE(Part("Buttons/Ads").ActiveSelf());
    // Asking for adverts during full screen is remembered but must not show them.
    _hud->SetAdsVisible(true);
    EXPECT_FALSE(Part("Buttons/Ads").ActiveSelf());
    session->Dispose();
    // The group is re-evaluated by this call; with the session over, the same request now takes
    // effect.
    _hud->SetAdsVisible(true);
    EXPECT_TRUE(Part("Buttons/Ads").ActiveSelf());
    _hud->SetAdsVisible(false);
    EXPECT_FALSE(Part("Buttons/Ads").ActiveSelf());
    EXPECT_FALSE(_hud->AdsVisible());
}

TEST_F(StoreHudViewTest, AdAndCouponSetters) {
    // Opposite values for the two placements reveal a mix-up between the experience and income
    // buttons; the availability flags below are checked the same way.
    _hud->SetAdPlacementsVisible(false, true);
    EXPECT_FALSE(Part("Buttons/Ads/ExperienceAdButton").ActiveSelf());
    EXPECT_TRUE(Part("Buttons/Ads/IncomeAdButton").ActiveSelf());
    _hud->SetAdsState("经验 x2", "收入 x2", true, false);
    EXPECT_EQ(Label("Buttons/Ads/IncomeAdButton/Label").Text(), "收入 x2");
    EXPECT_TRUE(Part("Buttons/Ads/ExperienceAdButton").GetComponent<Engine::Button>()->Interactable());
    EXPECT_FALSE(Part("Buttons/Ads/IncomeAdButton").GetComponent<Engine::Button>()->Interactable());
    _hud->SetCouponNotice(false);
    EXPECT_FALSE(Part("Buttons/CouponButton/Notice").ActiveSelf());
}

TEST_F(StoreHudViewTest, AHudWithoutManagementButtonFailsToInitialise) {
    auto& object = _engine.CreateObject("Loose");
    // Built outside the fixture's catalogue, because the failure must come from initialising this
    // one view and not from the root's setup.
    auto& view = StoreHudViewTemplate(false)->Instantiate(_engine, object.GetTransform());
    try {
        view.Initialize(_root);
        FAIL() << "expected a failure";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Store HUD requires a management button.");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
