/*
 * Checks the store's status badges and the tooltip they open, using a real UI root and a driver
 * that fakes fingers and a mouse. The first test calls the placement function alone with plain
 * numbers. The others share a fixture that shows the view, fills two badges and then reads results
 * back through the scene objects. Text goes in through SetEffect or SetEvent, a press or hover
 * picks the inspected badge, and the tooltip's child objects show the outcome.
 */
#include "features/store_day/hud/ui/store_status_hud_view.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {
namespace {

using Engine::Vec2;

// Expected values are tooltip centres, with y growing upwards. A touch keeps 100 units between
// pointer and tooltip, a mouse 24, and a clamped tooltip stays 12 units inside the bounds.
TEST(StatusTooltipPlacement, ChoosesAboveRightLeftOrBelow) {
    const Engine::UiRectArea bounds{0.0f, 0.0f, 1000.0f, 600.0f};
    const Vec2 size(200.0f, 100.0f);
    struct Case {
        const char* Name;
        bool Touch;
        Vec2 Pointer;
        Vec2 Expected;
    };
    for (const Case& c : {
             // Above means pointer + gap + half the height: 100 + 100 + 50 = 250. At y 550 that
             // would overshoot 600, so the tooltip goes right (300 + 100 + 100 = 500) and its
             // centre is clamped to 600 - 50 - 12 = 538. From x 800 the right side would end at
             // 1100, past 1000, hence left: 800 - 100 - 100 = 600.
             Case{"touch with room above", true, Vec2(500.0f, 100.0f), Vec2(500.0f, 250.0f)},
             Case{"touch near the top goes right at 100", true, Vec2(300.0f, 550.0f), Vec2(500.0f, 538.0f)},
             Case{"touch near the top right goes left", true, Vec2(800.0f, 550.0f), Vec2(600.0f, 538.0f)},
             Case{"mouse goes right at 24", false, Vec2(300.0f, 300.0f), Vec2(424.0f, 300.0f)},
             Case{"mouse at the right edge goes left", false, Vec2(900.0f, 20.0f), Vec2(776.0f, 62.0f)},
         }) {
        const Vec2 centre = StatusTooltipPlacement::Place(c.Touch, bounds, size, c.Pointer);
        EXPECT_EQ(centre, c.Expected) << c.Name;
    }
    // No room right or left: below, clamped into the bounds.
    const Engine::UiRectArea narrow{0.0f, 0.0f, 300.0f, 600.0f};
    // Below the finger: 560 - 100 - 50 = 410, which needs no clamping.
    EXPECT_EQ(StatusTooltipPlacement::Place(true, narrow, size, Vec2(150.0f, 560.0f)), Vec2(150.0f, 410.0f));
    // Below the mouse would be 50 - 24 - 50 = -24, so the lower limit 50 + 12 = 62 takes over.
    EXPECT_EQ(StatusTooltipPlacement::Place(false, narrow, size, Vec2(150.0f, 50.0f)), Vec2(150.0f, 62.0f));
    // A tooltip larger than the bounds: the lower ends win.
    EXPECT_EQ(StatusTooltipPlacement::Place(false, Engine::UiRectArea{0, 0, 100, 100}, size, Vec2(50.0f, 50.0f)),
              Vec2(112.0f, 62.0f));
}

class StoreStatusHudTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // Kept in the fixture so a test can compare the badge's icon by pointer.
        _halloweenIcon = std::make_shared<Engine::Sprite>("icon.halloween");
        // The catalog holds the view with three badges and an icon table with a single entry, plus
        // a panel that one test uses to block gameplay input. "special.halloween" gets no content
        // here; its test fills it through SetEvent.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Store", std::vector<Ui::UiViewCatalog::Entry>{
                         {StoreStatusHudViewTemplate({"begging.rescue", "welfare.experience", "special.halloween"},
                                                     {{"event.halloween", _halloweenIcon}})},
                         {Ui::Testing::CountingTemplate<Ui::Testing::PanelA>("PanelA", Ui::UiLayer::Panel, true)}})});
        _hud = &_root->Show<StoreStatusHudView>();
        _rescue = _hud->FindBadge("begging.rescue");
        _hud->SetEffect("begging.rescue", true, "12:30", "乞讨救助进行中");
        _hud->SetEffect("welfare.experience", true, "3 次", "福利经验");
        // A frame of zero length lets the engine process the new view without advancing any fade.
        _engine.Step(0.0);
    }

    // The child is dereferenced unchecked, so the template has to keep an object named "Tooltip".
    Engine::SceneObject& Tooltip() const { return *_hud->Object().FindChild("Tooltip"); }
    std::string TooltipText(std::string_view part) const {
        return Tooltip().FindChild(part)->GetComponent<Engine::TextLabel>()->Text();
    }
    float TooltipAlpha() const { return Tooltip().GetComponent<Engine::CanvasGroup>()->Alpha(); }
    // "Face" is the part of a badge that grows while the badge is inspected.
    Engine::Transform& Face(StoreStatusBadge& badge) const { return badge.Object().FindChild("Face")->GetTransform(); }

    std::shared_ptr<Engine::Sprite> _halloweenIcon;
    StoreStatusHudView* _hud = nullptr;
    StoreStatusBadge* _rescue = nullptr;
};

// Only clock-like text is wrapped in the fixed-width tag; "3 次" has no colon and passes through
// unchanged.
TEST_F(StoreStatusHudTest, BadgesShowTimesMonospacedOnlyWithAColon) {
    auto time = [](StoreStatusBadge& badge) {
        return badge.Object().FindChild("Face/Time")->GetComponent<Engine::TextLabel>()->Text();
    };
    EXPECT_TRUE(_hud->AllowDuringFullScreen());
    EXPECT_EQ(time(*_rescue), "<mspace=0.6em>12:30</mspace>");
    EXPECT_EQ(time(*_hud->FindBadge("welfare.experience")), "3 次");
    EXPECT_EQ(_rescue->Description(), "乞讨救助进行中");
    _hud->SetEffect("welfare.experience", false, "", "");
    // An ended effect switches the badge's object off, but FindBadge still returns it.
    EXPECT_FALSE(_hud->FindBadge("welfare.experience")->Object().ActiveSelf());
    _hud->SetEffect("unknown.effect", true, "1", "");  // no badge: nothing
}

TEST_F(StoreStatusHudTest, TouchPressShowsTheTooltipUntilLiftedOrMovedAway) {
    ASSERT_TRUE(_driver.Press(*_rescue, 0));
    EXPECT_EQ(_hud->InspectedBadge(), _rescue);
    EXPECT_TRUE(Tooltip().ActiveSelf());
    EXPECT_FLOAT_EQ(TooltipAlpha(), 1.0f) << "touch shows at once";
    EXPECT_EQ(TooltipText("Body"), "乞讨救助进行中");
    // The badge sits at the top edge: the tooltip goes 100 units right of the finger.
    Vec2 finger{0.0f};
    // Finger and tooltip have to be compared in one space, the local space of the view's
    // rectangle. The anchored position is relative to the anchor, so the rectangle's centre is
    // added to it below.
    auto* hudRect = _hud->Object().GetComponent<Engine::RectTransform>();
    ASSERT_TRUE(
        Engine::ScreenPointToLocalPointInRectangle(*hudRect, Engine::UiTestDriver::ScreenPoint(*_rescue), finger));
    const Vec2 tooltipCentre =
        Tooltip().GetComponent<Engine::RectTransform>()->AnchoredPosition() + hudRect->Rect().Center();
    // 100 is the touch gap and 120 half the tooltip's width, because the comparison is with its
    // centre.
    EXPECT_FLOAT_EQ(tooltipCentre.x, finger.x + 100.0f + 120.0f);
    StepFrames(5, 0.05);
    EXPECT_NEAR(Face(*_rescue).LocalScale().x, 1.04f, 1e-4f);

    // New text for the inspected badge has to reach the open tooltip without a second press.
    _hud->SetEffect("begging.rescue", true, "12:29", "还剩一会");
    EXPECT_EQ(TooltipText("Body"), "还剩一会");

    _driver.Release(0);
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
    EXPECT_FALSE(Tooltip().ActiveSelf());
    // The scale is back at exactly 1 with no frame stepped in between, so closing does not ease
    // out.
    EXPECT_FLOAT_EQ(Face(*_rescue).LocalScale().x, 1.0f);

    // A finger that wanders 17 units away closes it; the event system's drag threshold is out of the way.
    for (auto* system : _engine.FindComponents<Engine::EventSystem>()) {
        system->SetDragThreshold(1000.0f);
    }
    const Vec2 pressed = Engine::UiTestDriver::ScreenPoint(*_rescue);
    ASSERT_TRUE(_driver.PressAt(pressed, 0));
    _driver.MoveTo(pressed + Vec2(10.0f, 0.0f), 0);
    EXPECT_EQ(_hud->InspectedBadge(), _rescue) << "16 units are allowed";
    // This is only 7 units past the previous position but 17 from the press, so the distance is
    // not counted from one move to the next.
    _driver.MoveTo(pressed + Vec2(17.0f, 0.0f), 0);
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
    EXPECT_FALSE(Tooltip().ActiveSelf());
    _driver.Release(0);
}

TEST_F(StoreStatusHudTest, MouseHoverFadesTheTooltipInAndLeavingHidesIt) {
    _driver.MoveTo(*_rescue, Engine::MousePointerId);
    ASSERT_EQ(_hud->InspectedBadge(), _rescue);
    // Unlike a touch, a hover starts below full opacity and needs frames to get there.
    EXPECT_LT(TooltipAlpha(), 1.0f);
    // With game time stopped the fade must still finish, so it has to run on unscaled time; three
    // frames give it 0.15 s.
    _engine.Time().SetTimeScale(0.0);
    StepFrames(3, 0.05);
    EXPECT_FLOAT_EQ(TooltipAlpha(), 1.0f);

    // Moving onto another badge switches the tooltip over.
    auto* welfare = _hud->FindBadge("welfare.experience");
    _driver.MoveTo(*welfare, Engine::MousePointerId);
    EXPECT_EQ(_hud->InspectedBadge(), welfare);
    EXPECT_EQ(TooltipText("Body"), "福利经验");
    _driver.MoveTo(Vec2(5.0f, 5.0f), Engine::MousePointerId);
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
}

TEST_F(StoreStatusHudTest, BlockedGameplayInputCancelsAndPreventsInspection) {
    ASSERT_TRUE(_driver.Press(*_rescue, 0));
    ASSERT_EQ(_hud->InspectedBadge(), _rescue);
    _root->Show<Ui::Testing::PanelA>();  // blocks gameplay input
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
    EXPECT_FALSE(_hud->CanInspect());
    _driver.Release(0);
    // Calls the badge directly, past the pointer events, to show that the refusal does not depend
    // on how the request arrives.
    _rescue->Inspect(Vec2(100.0f, 100.0f), true);
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
}

TEST_F(StoreStatusHudTest, TheSpecialEventBadgeTakesNameAndIconFromTheTable) {
    _hud->SetEvent("万圣节", true, "02:00", "南瓜灯亮起", "event.halloween");
    auto* badge = _hud->FindBadge("special.halloween");
    EXPECT_TRUE(badge->Object().ActiveSelf());
    EXPECT_EQ(badge->DisplayName(), "万圣节");
    EXPECT_EQ(badge->Icon(), _halloweenIcon);

    // The badge was only just switched on by SetEvent, so a frame runs before the driver presses
    // it.
    _engine.Step(0.0);
    ASSERT_TRUE(_driver.Press(*badge, 0));
    EXPECT_EQ(TooltipText("Name"), "万圣节");
    // The finger is still down: name, text and icon all change under an open tooltip. The key has
    // no entry in the icon table, so the badge's icon becomes null and the tooltip hides its icon
    // object.
    _hud->SetEvent("节日", true, "01:59", "换了说明", "event.unknown");
    EXPECT_EQ(TooltipText("Name"), "节日");
    EXPECT_EQ(TooltipText("Body"), "换了说明");
    EXPECT_EQ(badge->Icon(), nullptr);
    EXPECT_FALSE(Tooltip().FindChild("Icon")->ActiveSelf());
    // Ending the event also closes the tooltip, though the finger was never lifted.
    _hud->SetEvent("节日", false, "", "", "event.unknown");
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
    EXPECT_FALSE(badge->Object().ActiveSelf());
}

TEST_F(StoreStatusHudTest, LosingFocusOrClosingCancelsTheInspection) {
    ASSERT_TRUE(_driver.Press(*_rescue, 0));
    _engine.App().NotifyFocus(false);
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
    // Focus returns and the finger is lifted first, so the hover below starts with no press left
    // over.
    _engine.App().NotifyFocus(true);
    _driver.Release(0);

    _driver.MoveTo(*_rescue, Engine::MousePointerId);
    ASSERT_EQ(_hud->InspectedBadge(), _rescue);
    _root->Close<StoreStatusHudView>();
    // The view is read right after Close, so the test counts on the object still existing at that
    // point.
    EXPECT_EQ(_hud->InspectedBadge(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
