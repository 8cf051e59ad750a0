// The curbside order panel in a real window (see screenshot_fixture_for_tests.hpp for when this runs): its labels
// are drawn with the baked Chinese glyphs, calm and urgent.

#include <gtest/gtest.h>

#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/orders/ui/screenshot_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

// Adds nothing to the shared fixture; it gives this panel's test a suite name of its own.
class CurbsidePanelScreenshot : public Features::Testing::StorePageScreenshot {};

TEST_F(CurbsidePanelScreenshot, ThePanelIsDrawnInChineseGlyphs) {
    Open(CurbsideHudTexts());
    // A skip raised inside Open ends that function alone, so the test body has to return by itself
    // before it touches the root.
    if (IsSkipped()) {
        return;
    }
    _root->Initialize({std::make_shared<Ui::UiViewCatalog>(
        "Curbside", std::vector<Ui::UiViewCatalog::Entry>{{CurbsideHudTemplate()}})});
    auto& hud = _root->Show<CurbsideHudView>();
    Shared::CurbsideState state;
    state.Serial = 4;
    state.Phase = Shared::CurbsidePhase::Waiting;
    state.DurationMilliseconds = 90000;
    state.BoxIssued = true;
    state.Carrier = "p1";
    state.RewardCents = 1250;
    // No catalogue is passed to Present, so a row shows its product id. Chinese ids make the rows
    // part of the glyph check.
    state.Lines = {{"牛奶", 3, 1, 100, 50}, {"面包", 2, 2, 100, 50}};
    // The same view is drawn calm at 61 seconds and then urgent at 25, one picture each.
    for (const auto& [remaining, name] : {std::pair{61000, "curbside-panel.png"}, {25000, "curbside-panel-urgent.png"}}) {
        hud.Present(state, remaining, true, true, "", nullptr, false);
        // The view's animations need frames to advance, so the picture is taken after thirty of
        // them and not at the moment Present is called.
        for (int i = 0; i < 30; ++i) {
            Frame();
        }
        const auto frame = Frame();
        ASSERT_FALSE(frame.empty());
        Save(frame, name);
        // Filled in by ExpectBakedGlyphs, which also returns the texts it found on the panel.
        int chinese = 0;
        const auto shown = ExpectBakedGlyphs(hud.Object(), chinese);
        EXPECT_GT(chinese, 6);
        // The progress sums both lines: 1 + 2 packed of 3 + 2 required. The reward of 1250 cents
        // reads ¥12.5.
        for (const char* text : {"汽车订单", "拣货中", "3 / 5 件", "¥12.5", "牛奶", "1 / 3"}) {
            EXPECT_TRUE(shown.contains(text)) << "the panel does not show '" << text << "'";
        }
        EXPECT_EQ(hud.IsUrgent(), remaining < 31000);
    }
    ExpectNotFallbackBoxes(*hud.Object().FindChild("Card/Top/Status")->GetComponent<Engine::TextLabel>());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Client
