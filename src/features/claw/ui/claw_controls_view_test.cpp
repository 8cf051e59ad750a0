/*
 * Puts the claw controls on a test UI root and checks what a player can press and read there. The
 * fixture binds grab, leave and retry to plain counters, so a test proves a click by the count
 * that moved and by those that stayed. Clicks go through the UI driver after PresentCard has shown
 * the card, ticked it and run a frame. The preview test uses no pointer and looks at the model's
 * stage directly.
 */
#include "features/claw/ui/claw_controls_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::UI {
namespace {

using Shared::ClawResult;

// The operator's controls on a UI root with the UI input, pressed where a player's pointer lands.
class ClawControlsViewTest : public Engine::Testing::EngineTest {
protected:
    // The root comes first, since the input service and the view are both made from it. Of the
    // three pointers set here only the service's owns its object.
    void SetUp() override {
        EngineTest::SetUp();
        _root = &Pellowick::Ui::Testing::RootWithViews(_engine, "Claw", {{ClawControlsTemplate()}});
        _input = std::make_unique<Pellowick::Ui::UiInputService>(&_root->Object());
        _controls = &_root->Show<ClawControlsView>();
        _controls->Bind([this] { ++Grabs; }, [this] { ++Leaves; }, [this] { ++Retries; });
    }

    // Ends the input service ahead of the fixture's members and the engine fixture beneath them.
    void TearDown() override { _input.reset(); }

    // The card of `result` with the paid retry offered, as the store presents it every frame.
    void PresentCard(ClawResult result, bool pending = false) {
        Shared::ClawState state;
        state.Phase = Shared::ClawPhase::Result;
        state.Result = result;
        _controls->SetAvailable(false, false);
        _controls->PresentResult(state, "厨师服", 1, false);
        // `pending` reaches the coupon alone; the result itself is presented as not pending, so a
        // test can hold back the retry without changing what the accept button is told.
        _controls->SetCouponRetry(true, false, 1, pending);
        // Moves the entrance on by 0.3 s, so the clicks that follow don't meet the card at the
        // very start of it.
        _controls->Tick(0.3);
        _driver.Frame();
    }

    Pellowick::Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Pellowick::Ui::UiInputService> _input;
    ClawControlsView* _controls = nullptr;
    Engine::UiTestDriver _driver{_engine, 0.05};
    int Grabs = 0;
    int Leaves = 0;
    int Retries = 0;
};

TEST_F(ClawControlsViewTest, ClickingTheCardsRetryRunsTheRetryOnAMissAndAPrize) {
    for (const auto result : {ClawResult::Missed, ClawResult::Awarded}) {
        // Both results run on the same view and fixture, so the counts start again for the second
        // one.
        Retries = Leaves = 0;
        PresentCard(result);
        const auto& card = _controls->Parts().Card;
        ASSERT_TRUE(card.Coupon->Object().ActiveInHierarchy());
        // The 1 in the label is the cost that PresentCard passes with `free` false.
        EXPECT_EQ(card.CouponLabel->Text(), "再抓一次 · 1张券");
        EXPECT_TRUE(_driver.Click(*card.Coupon)) << "something covers the retry";
        EXPECT_EQ(Retries, 1);
        EXPECT_EQ(Leaves, 0);
        _driver.Frame();  // the next frame's refresh keeps the button working
        // Presents the same result again. Retries isn't cleared in between, so the second click
        // must bring it to 2.
        PresentCard(result);
        EXPECT_TRUE(_driver.Click(*card.Coupon));
        EXPECT_EQ(Retries, 2);
        EXPECT_TRUE(_driver.Click(*card.Button));  // the accept button beside it still leaves
        EXPECT_EQ(Leaves, 1);
    }
}

TEST_F(ClawControlsViewTest, TheControlsSayWhatTheyAreAndTheirKeys) {
    const auto& parts = _controls->Parts();
    // Gives the text a player could read. A null label, or one inactive itself or through a
    // parent, gives "(hidden)", so each case compares plain strings.
    const auto shownText = [](const Engine::TextLabel* label) {
        return label != nullptr && label->Object().ActiveInHierarchy() ? label->Text() : std::string("(hidden)");
    };
    struct Case {
        const char* Name;
        bool Enabled;
        bool CanGrab;
        const char* Grab;
        const char* Status;
    };
    // Caption and status take turns: enabled with a grab allowed shows the caption, enabled
    // without it asks the player to move away, and disabled says a grab is running. The joystick's
    // caption stays in all three cases.
    for (const auto& c : {Case{"free to grab", true, true, "抓取 空格", "(hidden)"},
                          Case{"too close to another", true, false, "(hidden)", "移开一点"},
                          Case{"grabbing", false, false, "(hidden)", "抓取中"}}) {
        _controls->SetAvailable(c.Enabled, c.CanGrab);
        _controls->Tick(0.0);
        EXPECT_EQ(shownText(parts.GrabCaption), c.Grab) << c.Name;
        EXPECT_EQ(shownText(parts.GrabLabel), c.Status) << c.Name;
        EXPECT_EQ(shownText(parts.JoystickCaption), "移动 W/A/S/D") << c.Name;
    }
    // The parts have no field for the exit's label, so it is looked up under the button.
    const auto* exit = parts.Exit->Object().GetComponentInChildren<Engine::TextLabel>();
    EXPECT_EQ(shownText(exit), "离开 Esc");
}

TEST_F(ClawControlsViewTest, APendingRetryIgnoresTheClick) {
    PresentCard(ClawResult::Missed, true);
    (void)_driver.Click(*_controls->Parts().Card.Coupon);
    EXPECT_EQ(Retries, 0);
    // The same card with `pending` off takes the click, which shows that the flag, not the layout,
    // stopped the first one.
    PresentCard(ClawResult::Missed, false);
    EXPECT_TRUE(_driver.Click(*_controls->Parts().Card.Coupon));
    EXPECT_EQ(Retries, 1);
}

// A prize's card turns the won outfit's model in its preview over the portrait; a miss, or a prize without a
// model, shows no stage, and leaving the result releases it.
TEST_F(ClawControlsViewTest, APrizesCardShowsTheWonOutfitsModel) {
    // The child named Body marks this template's model, so finding it under the preview shows that
    // this model was staged.
    const auto chef = std::make_shared<Engine::ObjectTemplate>(
        "outfit-chef", [](Engine::SceneObject& root) { root.CreateChild("Body").AddComponent<Engine::MeshRenderer>(); });
    const auto& card = _controls->Parts().Card;
    ASSERT_NE(card.Preview, nullptr);
    const auto* image = card.Preview->Object().GetComponent<Engine::RawImage>();
    ASSERT_NE(image, nullptr);
    struct Case {
        const char* Name;
        ClawResult Result;
        bool WithModel;
        bool Staged;
    };
    // The order counts: the prize with a model comes first on the same view, so the later cases
    // also prove that its stage was taken down. The miss is given the model too, so its empty
    // stage comes from the result.
    for (const auto& c : {Case{"a prize", ClawResult::Awarded, true, true},
                          Case{"a prize without a model", ClawResult::Awarded, false, false},
                          Case{"a miss", ClawResult::Missed, true, false}}) {
        Shared::ClawState state;
        state.Phase = Shared::ClawPhase::Result;
        state.Result = c.Result;
        _controls->PresentResult(state, "厨师服", 1, false, c.WithModel ? chef : nullptr);
        _controls->Tick(0.3);
        EXPECT_EQ(card.Preview->HasStage(), c.Staged) << c.Name;
        if (c.Staged) {
            ASSERT_NE(card.Preview->Model(), nullptr);
            EXPECT_NE(card.Preview->Model()->FindChild("Body"), nullptr) << c.Name;
            EXPECT_EQ(image->Texture(), card.Preview->Texture()) << "the card shows the preview's picture";
            EXPECT_TRUE(image->Object().ActiveInHierarchy()) << c.Name;
        }
    }
    Shared::ClawState aiming;
    aiming.Phase = Shared::ClawPhase::Result;
    aiming.Result = ClawResult::Awarded;
    _controls->PresentResult(aiming, "厨师服", 1, false, chef);
    ASSERT_TRUE(card.Preview->HasStage());
    aiming.Phase = Shared::ClawPhase::Aiming;
    aiming.Result = ClawResult::None;
    // The model is still passed in, so the release follows from leaving the result and not from
    // losing the model.
    _controls->PresentResult(aiming, "", 0, false, chef);
    EXPECT_FALSE(card.Preview->HasStage()) << "the next play releases the preview";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::UI
