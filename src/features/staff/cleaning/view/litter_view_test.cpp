/*
 * Builds a litter object and a player with a carry slot in a test engine, then drives the litter
 * view through its callbacks. The fixture's flags answer the view's questions, and its counter and
 * hold log record what the view calls back, so each test sets a flag, calls the view and reads the
 * result. The last test also checks the scene settings that pair each litter kind with a template.
 * The view is bound inside each test and not in SetUp, because that last test breaks the view's
 * parts first.
 */
#include "features/staff/cleaning/view/litter_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/staff/cleaning/server/testing/cleaning_room_for_tests.hpp"
#include "features/staff/cleaning/view/cleaning_scene_settings.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::View {
namespace {

class LitterViewTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& litter = _engine.CreateObject("litter-3");
        litter.GetTransform().SetPosition(Engine::Vec3(4.0f, 0.0f, 0.0f));
        target = &litter.AddComponent<Interaction::InteractionTarget>();
        highlight = &litter.AddComponent<Interaction::Highlight>();
        ambient = &litter.CreateChild("Ambient");
        view = &litter.AddComponent<LitterView>();
        // The parts are handed over before Bind, which refuses a view without a highlight.
        view->SetParts(highlight, ambient);
        auto& player = _engine.CreateObject("Player");
        slot = &player.AddComponent<Interaction::PlayerCarrySlot>();
        slot->BindViewHoldSocket(&player.CreateChild("ViewHoldSocket").GetTransform());
    }

    // The callbacks read the fixture's fields at the moment they are called, so a test can flip a
    // flag after binding and the next question to the view sees the new value.
    void Bind() {
        LitterView::Callbacks callbacks;
        callbacks.Available = [this] { return available; };
        callbacks.Clean = [this] {
            ++cleans;
            return true;
        };
        callbacks.Barehanded = [this] { return barehanded; };
        // Each report is appended, so a repeated or missing report shows up in the list as well as
        // a wrong one.
        callbacks.HoldPresentation = [this](bool on) { holds.push_back(on); };
        view->Bind("litter-3", 1.6f, std::move(callbacks));
    }

    Interaction::CarryableEntity& Tool(const std::string& contentId) {
        auto& item = _engine.CreateObject("Tool").AddComponent<Interaction::CarryableEntity>();
        item.ConfigureIdentity(contentId, Interaction::CarryableKind::Tool, contentId);
        return item;
    }

    Interaction::InteractionTarget* target = nullptr;
    Interaction::Highlight* highlight = nullptr;
    Engine::SceneObject* ambient = nullptr;
    LitterView* view = nullptr;
    Interaction::PlayerCarrySlot* slot = nullptr;
    bool available = true;
    bool barehanded = false;
    int cleans = 0;
    std::vector<bool> holds;
};

TEST_F(LitterViewTest, OnlyTheBroomOrABareHandedOutfitSweepsAndTheHoldTakesTwoSeconds) {
    Bind();
    EXPECT_EQ(target->TargetId(), "litter-3");
    EXPECT_EQ(target->DisplayName(), "地面垃圾");
    EXPECT_EQ(target->ActionText(), "清扫");
    EXPECT_FLOAT_EQ(target->MaxDistance(), 1.6f);
    EXPECT_EQ(view->ActionIconKey(), "broom");
    EXPECT_FLOAT_EQ(view->HoldDurationSeconds(), 2.0f);

    EXPECT_FALSE(view->CanInteract(nullptr));
    EXPECT_FALSE(view->CanInteract(slot));  // empty hands, no bare-handed outfit
    barehanded = true;
    EXPECT_TRUE(view->CanInteract(slot));
    // The bare-handed flag is still true here, so the refusal shows that it counts for empty hands
    // only and does not let a player sweep with the wrong tool.
    auto& mop = Tool("tool.mop");
    ASSERT_TRUE(slot->TryCarry(&mop));
    EXPECT_FALSE(view->CanInteract(slot));
    ASSERT_TRUE(slot->ApplyAuthoritativeRelease(&mop));
    ASSERT_TRUE(slot->TryCarry(&Tool("tool.broom")));
    // With the flag off again, the carried broom alone has to make the litter sweepable.
    barehanded = false;
    EXPECT_TRUE(view->CanInteract(slot));
    available = false;
    // An unavailable litter is refused before Clean is called: the counter ends at 1 after this
    // attempt and the successful one below.
    EXPECT_FALSE(view->TryInteract(slot));
    available = true;
    EXPECT_TRUE(view->TryInteract(slot));
    EXPECT_EQ(cleans, 1);

    // Begin and end are each called twice, yet one true and one false are expected, since the view
    // reports changes of the hold and not calls.
    view->BeginHold();
    view->BeginHold();
    view->EndHold();
    view->EndHold();
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
}

TEST_F(LitterViewTest, TheOutlineFollowsSelectionAndNearness) {
    Bind();
    EXPECT_FALSE(highlight->Enabled());
    view->SetInteractionHighlighted(true);
    EXPECT_TRUE(highlight->Enabled());
    EXPECT_EQ(highlight->HighlightColor(), LitterView::DefaultSelectedColor);
    EXPECT_TRUE(highlight->InteriorEnabled());
    view->SetInteractionHighlighted(false);
    EXPECT_FALSE(highlight->Enabled());
    // The point shares the litter's x of 4 and lies 9.9 away along z, which still counts as near.
    // Selection is off by this time, so nearness alone must light the outline, in the idle colour.
    view->PresentDistance(Engine::Vec3(4.0f, 0.0f, 9.9f));
    EXPECT_TRUE(view->IsNear());
    EXPECT_TRUE(highlight->Enabled());
    EXPECT_EQ(highlight->HighlightColor(), LitterView::DefaultIdleColor);
    EXPECT_TRUE(ambient->ActiveSelf());
    // No position at all is treated as not near, which switches the ambient child off.
    view->PresentDistance(std::nullopt);
    EXPECT_FALSE(ambient->ActiveSelf());
    view->BeginHold();
    // Disabling the view in the middle of a hold must report the end of it, or the hold
    // presentation would stay on.
    view->SetEnabled(false);
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
}

TEST_F(LitterViewTest, BrokenViewsAndBindingsFailAtBind) {
    // Replaces the good parts from SetUp, so the failure has to come from Bind itself.
    view->SetParts(nullptr, nullptr);
    try {
        Bind();
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Litter needs an explicit Highlight reference.");
    }

    CleaningSceneSettings settings;
    const auto message = [&settings] {
        try {
            settings.Validate(Testing::Rules());
        } catch (const Foundation::InvalidOperationError& error) {
            return error.Message();
        }
        return std::string();
    };
    // Settings that were never given a list fail with their own message, different from the one
    // for a single absent kind.
    EXPECT_EQ(message(), "Missing litter bindings.");
    auto templ = std::make_shared<Engine::ObjectTemplate>("litter", [](Engine::SceneObject&) {});
    std::vector<CleaningSceneSettings::Binding> bindings;
    // One binding for each kind in the rules is the smallest complete list; sharing one template
    // between kinds is allowed.
    for (const auto& kind : Testing::Rules().Kinds) {
        bindings.push_back({kind.ContentId, templ});
    }
    settings.SetBindings(bindings);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(settings.GetTemplate("litter.can"), templ);
    // Drops the binding of the last kind in the rules, which the message must name.
    bindings.pop_back();
    settings.SetBindings(bindings);
    EXPECT_EQ(message(), "Missing litter visual binding: litter.banana_peel");
    // The list is back to its full length but holds litter.can twice and still lacks the banana
    // peel. The duplicate is what gets reported, so a matching count is not enough.
    bindings.push_back({"litter.can", templ});
    settings.SetBindings(bindings);
    EXPECT_EQ(message(), "Invalid litter binding.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning::View
