/*
 * Feeds hand-made inputs to Tick and reads the result back from the status display: whether it is
 * open, which badges are active, and what their labels, descriptions and icons say. The fixture
 * registers the display's template in a UI catalog, starts the root with it and then creates the
 * effects object over that root. Within a test the same effects object gets several ticks, because
 * much of what is checked depends on what an earlier tick already showed.
 */
#include "session/store_scene/store_scene_status_effects.hpp"

#include <gtest/gtest.h>

#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Features::Store::Client::UI::StoreStatusBadge;
using Features::Store::Client::UI::StoreStatusHudView;

class StoreStatusEffectsTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Store", std::vector<Ui::UiViewCatalog::Entry>{{Features::Store::Client::UI::StoreStatusHudViewTemplate(
                         {"begging.rescue", "welfare.experience", "special.halloween"})}})});
        // Created after Initialize, since the constructor takes the root by reference and expects
        // its catalog to hold the view already. The member is an optional for the same reason:
        // there is no root to pass while the fixture is being constructed.
        effects.emplace(*_root);
    }

    // Null covers two cases, no such view at the root and a view that is there but closed, so the
    // tests can treat null as nothing on display.
    StoreStatusHudView* View() const {
        StoreStatusHudView* view = nullptr;
        _root->TryGet(view);
        return view != nullptr && view->IsOpen() ? view : nullptr;
    }
    // Needs an open display that holds the id, as neither pointer is checked; the tests assert
    // View() first.
    StoreStatusBadge& Badge(std::string_view id) const { return *View()->FindBadge(id); }
    static std::string Text(StoreStatusBadge& badge, const char* part) {
        return badge.Object().FindChild(part)->GetComponent<Engine::TextLabel>()->Text();
    }

    std::optional<StoreStatusEffects> effects;
};

TEST_F(StoreStatusEffectsTest, OpensOnlyWithSomethingToShowWhileTheClientIsReady) {
    StoreStatusEffectsInput input;
    input.ClientReady = true;
    effects->Tick(input);
    EXPECT_EQ(View(), nullptr);
    // The reverse of the first tick: now there is a running effect and an event, and the missing
    // client readiness alone has to keep the display shut.
    input.ClientReady = false;
    input.RescueMilliseconds = 5000;
    input.Event = StoreStatusEvent{"event.halloween", "万圣节", "糖果"};
    effects->Tick(input);
    EXPECT_EQ(View(), nullptr);
}

TEST_F(StoreStatusEffectsTest, EffectsShowWholeSecondsRoundedUpAndAreRewrittenOnlyWhenASecondChanges) {
    StoreStatusEffectsInput input;
    input.ClientReady = true;
    // 61,001 ms is just over 61 s and rounds up to 62, shown as 01:02; cutting off the fraction
    // would give 01:01.
    input.RescueMilliseconds = 61'001;
    input.RescueMultiplier = "2";
    input.ExperienceMilliseconds = 0;
    input.ExperiencePercent = 150;
    effects->Tick(input);
    ASSERT_NE(View(), nullptr);
    auto& rescue = Badge(StoreStatusEffects::RescueEffectId);
    EXPECT_TRUE(rescue.Object().ActiveSelf());
    EXPECT_EQ(Text(rescue, "Face/Time"), "<mspace=0.6em>01:02</mspace>");
    EXPECT_EQ(rescue.Description(), "全店乞讨收入 ×2\n仅在正常营业时消耗时间。\n效果共享，所有店员均可受益。");
    EXPECT_FALSE(Badge(StoreStatusEffects::ExperienceEffectId).Object().ActiveSelf());

    // Same shown second: the badge is left as it is.
    View()->SetEffect(StoreStatusEffects::RescueEffectId, true, "marker", "marker");
    // 61,500 ms also rounds up to 62 s, so the planted marker has to survive this tick. A rewrite
    // would replace it with the multiplier text.
    input.RescueMilliseconds = 61'500;
    effects->Tick(input);
    EXPECT_EQ(rescue.Description(), "marker");

    input.RescueMilliseconds = 0;
    // One millisecond still counts as a whole second, so a running effect shows 00:01 and not
    // 00:00.
    input.ExperienceMilliseconds = 1;
    effects->Tick(input);
    EXPECT_FALSE(rescue.Object().ActiveSelf());
    auto& experience = Badge(StoreStatusEffects::ExperienceEffectId);
    EXPECT_TRUE(experience.Object().ActiveSelf());
    EXPECT_EQ(Text(experience, "Face/Time"), "<mspace=0.6em>00:01</mspace>");
    // The percentage is shown as the gain over 100: 150 becomes +50%.
    EXPECT_EQ(experience.Description(), "成交经验 +50%\n仅营业与清客时消耗时间。\n全店共享。");

    effects->Unbind();
    EXPECT_EQ(View(), nullptr);
}

TEST_F(StoreStatusEffectsTest, TheEventLineFollowsItsKeyAndNamesTheDay) {
    StoreStatusEffectsInput input;
    input.ClientReady = true;
    input.DayNumber = 2;
    input.Preparation = true;
    input.Event = StoreStatusEvent{"event.halloween", "", "糖果加倍"};
    effects->Tick(input);
    ASSERT_NE(View(), nullptr);
    auto& badge = Badge(StoreStatusBadge::SpecialEventEffectId);
    EXPECT_TRUE(badge.Object().ActiveSelf());
    EXPECT_EQ(Text(badge, "Face/Name"), "特殊事件");
    EXPECT_EQ(Text(badge, "Face/Time"), "今日");
    EXPECT_EQ(badge.Description(), "糖果加倍\n持续至本日结算。");

    // The event stays the same and just the phase changes, yet the label must change, so the phase
    // has to count in deciding whether the badge is rewritten.
    input.Preparation = false;
    effects->Tick(input);
    EXPECT_EQ(Text(badge, "Face/Time"), "本日");

    input.Event.reset();
    effects->Tick(input);
    EXPECT_FALSE(badge.Object().ActiveSelf());
}

TEST_F(StoreStatusEffectsTest, TheEventBadgeTakesItsEventsIconWhetherTheIconsCameBeforeOrWhileShown) {
    const auto halloween = std::make_shared<Engine::Sprite>("halloween");
    StoreStatusEffectsInput input;
    input.ClientReady = true;
    input.DayNumber = 2;
    input.Event = StoreStatusEvent{"special.halloween", "万圣节", ""};
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "given before the display opened" : "given while it is shown");
        // Closing the display and emptying the icons gives each pass a fresh start. Without this
        // the second pass would still hold the icon from the first, and the null check below would
        // fail.
        effects->Unbind();
        effects->SetEventIcons({});
        if (before) {
            effects->SetEventIcons({{"special.halloween", halloween}});
        }
        effects->Tick(input);
        ASSERT_NE(View(), nullptr);
        if (!before) {
            EXPECT_EQ(Badge(StoreStatusBadge::SpecialEventEffectId).Icon(), nullptr);
            effects->SetEventIcons({{"special.halloween", halloween}});
            // The input is unchanged since the last tick, so this shows that new icons reach a
            // badge whose event has not changed.
            effects->Tick(input);
        }
        EXPECT_EQ(Badge(StoreStatusBadge::SpecialEventEffectId).Icon(), halloween);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
