// The GM panel with the catalogue in a real window (run by the social_gm_ui.Screenshot ctest entry under a virtual
// display; skipped in the ordinary headless run): every shown label is drawn with baked Chinese glyphs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/social/gm/gm_panel_controller.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/gm/ui/gm_view_templates.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {
namespace {

class GmScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

TEST_F(GmScreenshot, ThePanelListsTheCatalogueInChineseGlyphs) {
    // The callbacks return canned values at once. The test only lists the actions and runs none of
    // them.
    GmPanelController controller(
        true,
        [](std::uint16_t, std::uint16_t, std::string) { return Foundation::Threading::FromResult(std::string()); },
        [] { return std::string("r"); }, [] { return std::optional<std::string>(); });
    controller.SetHostCheck([] { return false; });  // a guest: the host actions say why they cannot run
    controller.SetSpecialEvent([] { return std::optional<SpecialEvents::Shared::SpecialEventState>(); });
    controller.RegisterSpecialEventActions();
    controller.RegisterGrowthActions();
    controller.RegisterClawActions();
    controller.RegisterCurrencyGrant(Economy::Shared::EconomyCurrencyId::Primary, "发放现金", "输入金额", "1000");

    // The controller is filled before the window options are made, because the glyphs are baked
    // from these texts and the options are moved into OpenWindow. A text added later could lack
    // its glyphs.
    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    // The fixed captions of the panel template, plus the digits and signs from which the headers
    // build their count and fold mark.
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), {"GM 工具", "关闭", "确认", "取消", "0123456789·＋−"});
    // A row shows either the description or the reason it is unavailable, so both are baked, along
    // with the caption and the group name.
    for (const auto& action : controller.Registry()->GetActions()) {
        options.Fonts.Texts.insert(options.Fonts.Texts.end(),
                                   {action->Caption(), action->Description(), action->UnavailableReason(),
                                    GmPanelView::CategoryFor(action->Category())});
    }
    OpenWindow(std::move(options), "the social_gm_ui.Screenshot test");
    // A skip or fatal failure inside OpenWindow returns only from that helper, so the test must
    // stop here itself before it uses the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
    root.Initialize({GmCatalog()});
    auto& panel = root.Show<GmPanelView>();
    panel.Bind(controller.Registry());
    // Groups start collapsed; this one is opened because the row 一键补货娃娃机 checked below belongs to
    // it. The loop ends after the press, which may replace the headers.
    for (auto* header : panel.Headers()) {
        if (header->Object().Name() == "Category.服装与娃娃机") {
            header->Press();
            break;
        }
    }
    Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
    for (int i = 0; i < 60; ++i) {
        _engine->Step(1.0 / 60.0);  // the panel's opening animation
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "gm-panel.png");
    int chinese = 0;
    // Returns the set of texts shown and counts the Chinese glyphs into the second argument.
    const auto shown = ExpectBakedGlyphs(panel.Object(), chinese);
    EXPECT_TRUE(shown.contains("一键补货娃娃机"));
    EXPECT_TRUE(shown.contains("仅房主可操作。")) << "a guest's row names why it cannot run";
    EXPECT_GE(chinese, 30);
    ExpectRealGlyphs(frame, *panel.Object().FindChild("Card/Title")->GetComponent<Engine::TextLabel>());
    ASSERT_FALSE(panel.Rows().empty());
    for (auto* row : panel.Rows()) {
        if (row->Caption() == "一键补货娃娃机") {
            ExpectRealGlyphs(frame, *row->Object().FindChild("Label")->GetComponent<Engine::TextLabel>());
        }
    }
    // Releases the views while the controller is still alive, since the panel points at its
    // registry. The engine belongs to the fixture and outlives this function's locals.
    root.Release();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
