// The store scene's seasonal dressing and day-light parts as the scene gives them to the customers and the lighting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Features::Customers::Shared::CustomerFeedbackReason;

// Each test builds a whole store from the packaged content, so the seasonal parts are checked as
// the store wires them and not as StoreSceneSeasonal returns them.
class StoreSceneSeasonalTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        // The base must run first, because the next step builds into the engine's active scene.
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
    }

    // Declared before the store, so the store is destroyed first, while the content it was built
    // from still exists.
    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
};

// Covers the profile from CustomerProfile once it has reached the customers' configuration:
// template, material properties and resolver.
TEST_F(StoreSceneSeasonalTest, CustomersGetTheBubbleTemplateAndAPumpkinProfileWithThemedLines) {
    const auto& settings = store->Customers->Configuration();
    ASSERT_NE(settings.BubbleTemplate, nullptr) << "customers speak in bubbles";
    ASSERT_NE(settings.SeasonalProfile, nullptr);
    EXPECT_TRUE(settings.SeasonalProfile->EventEnabled);
    EXPECT_NE(settings.SeasonalProfile->HeadTemplate, nullptr);
    // Ghosts: the desktop renderer's translucent shader, with every property the ghost look sets.
    const auto& ghost = settings.SeasonalProfile->GhostMaterial;
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetShader()->Name(), "Pellowick/Ghost");
    EXPECT_GT(ghost->RenderQueue(), 2500) << "transparent";
    EXPECT_GT(ghost->GetFloat("_Opacity").value_or(1.0F), 0.0F);
    // A missing opacity reads as 1 through value_or, which passes the check above but fails this
    // one, so the pair also proves that the property is set.
    EXPECT_LT(ghost->GetFloat("_Opacity").value_or(1.0F), 1.0F) << "see-through";
    EXPECT_TRUE(ghost->GetColor("_Tint").has_value());
    EXPECT_TRUE(ghost->GetFloat("_ColorRetention").has_value());
    EXPECT_TRUE(ghost->GetFloat("_RimStrength").has_value());
    // Stops the test before the calls below if no resolver was given.
    ASSERT_TRUE(settings.SeasonalProfile->Resolve);
    // One call to the resolver, with Themed telling whether lines are expected back.
    struct Case {
        CustomerFeedbackReason Reason;
        int Hits;
        bool Recovery;
        bool Themed;
    };
    // The first three rows have themed entries. NoCheckout has none and must give an empty
    // optional, and None with recovery set shows that the flag alone is enough to get lines.
    for (const auto& c : std::vector<Case>{{CustomerFeedbackReason::PurchaseCompleted, 0, false, true},
                                           {CustomerFeedbackReason::OutOfStock, 0, false, true},
                                           {CustomerFeedbackReason::Attacked, 2, false, true},
                                           {CustomerFeedbackReason::NoCheckout, 0, false, false},
                                           {CustomerFeedbackReason::None, 0, true, true}}) {
        // The rows share the same assertions, so the reason's number is added to a failure message
        // to tell which row failed.
        SCOPED_TRACE(static_cast<int>(c.Reason));
        const auto lines = settings.SeasonalProfile->Resolve(c.Reason, c.Hits, c.Recovery);
        // A mismatch ends the test here, and the later rows are not tried.
        ASSERT_EQ(lines.has_value(), c.Themed);
        if (lines) {
            EXPECT_FALSE(lines->empty());
        }
    }
    // A second hit has its own lines, not the first hit's.
    EXPECT_NE(settings.SeasonalProfile->Resolve(CustomerFeedbackReason::Attacked, 2, false),
              settings.SeasonalProfile->Resolve(CustomerFeedbackReason::Attacked, 1, false));
}

TEST_F(StoreSceneSeasonalTest, TheCustomersFeedbackPanelIsOnTheHudHiddenAndGivenToTheCustomers) {
    auto* panel = store->FeedbackPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(store->Customers->FeedbackPanel(), panel) << "the customers feed it";
    auto* hud = store->UiRoot->LayerRoot(Ui::UiLayer::Hud);
    ASSERT_NE(hud, nullptr);
    // The panel must be a direct child of the HUD layer's object, not merely somewhere below it.
    EXPECT_EQ(panel->Object().Parent(), &hud->Object());
    ASSERT_NE(panel->MessageText(), nullptr);
    ASSERT_NE(panel->Frame(), nullptr);
    // Visibility is carried by the frame and not by the panel's own object, so the frame's flag is
    // the one to check.
    EXPECT_FALSE(panel->Frame()->ActiveSelf()) << "nothing said yet";
    panel->SetFeedback("谢谢惠顾！");
    // The caller passes the bare sentence; the panel adds the speaker's prefix and shows its frame
    // in the same call.
    EXPECT_EQ(panel->MessageText()->Text(), "顾客：谢谢惠顾！");
    EXPECT_TRUE(panel->Frame()->ActiveSelf());
}

// Checks the component that Build returns as the store exposes it, then takes the decorations
// through one event from start to end.
TEST_F(StoreSceneSeasonalTest, TheStreetLightsDecorAndIndoorBoundsAreTheLightingsToDrive) {
    auto* parts = store->Lighting;
    ASSERT_NE(parts, nullptr);
    // One light per entry of LampXs, so adding a lamp position needs no change here.
    ASSERT_EQ(parts->StreetLights.size(), std::size(StoreSceneSeasonal::LampXs));
    EXPECT_GT(parts->IndoorBounds.Extents.x, 0.0F);
    EXPECT_GT(parts->IndoorBounds.Extents.y, 0.0F);
    EXPECT_GT(parts->IndoorBounds.Extents.z, 0.0F);
    // The counter stands inside the bounds, the customers' street spawn outside them.
    EXPECT_TRUE(parts->IndoorBounds.Contains(store->Counter->GetTransform().Position() + Engine::Vec3(0, 0.5F, 0)));
    EXPECT_FALSE(parts->IndoorBounds.Contains(store->CustomerSpawn->GetTransform().Position()));

    auto& decor = *parts->Decor;
    // Counted from the decor's children rather than fixed, which works because Build puts nothing
    // but decorations under that object.
    const auto decorations = decor.Object().GetTransform().ChildCount();
    ASSERT_GT(decorations, 0U);
    const auto shown = [&] {
        std::size_t active = 0;
        for (std::size_t i = 0; i < decorations; ++i) {
            // ActiveSelf reads each decoration's own flag, the one Build clears, whatever the
            // state of its parents.
            active += decor.Object().GetTransform().GetChild(i).Object().ActiveSelf() ? 1 : 0;
        }
        return active;
    };
    EXPECT_EQ(shown(), 0U) << "no decoration outside an event";
    decor.SetEvent("run-1/halloween.atmosphere", 18.0F);
    // One large step is enough for every decoration to be active, despite the staggered growth.
    decor.Render(8.0F);
    EXPECT_TRUE(decor.IsPresented());
    EXPECT_EQ(shown(), decorations);
    // An empty id ends the event, and the decorations must be hidden at once, without another
    // Render.
    decor.SetEvent("", 18.0F);
    EXPECT_EQ(shown(), 0U) << "the event's end takes them away";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
