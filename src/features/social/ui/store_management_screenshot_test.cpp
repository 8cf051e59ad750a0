// The management tablet open on the edit store page in a real window (run by the social_ui.Screenshot ctest
// entry under a virtual display; skipped in the ordinary headless run): every shown label of the tablet is drawn
// with baked Chinese glyphs, not fallback boxes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/social/ui/store_management_page_templates.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {
namespace {

// Adds nothing to the shared fixture, which supplies the window, the frame capture and the glyph
// checks, but gives the test its own suite name.
class StoreManagementScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

TEST_F(StoreManagementScreenshot, TheTabletShowsTheEditStorePageInChineseGlyphs) {
    // Used twice, for the font's texts and by index for the apps, so a title changed here is baked
    // as well.
    const std::vector<std::string> titles{"编辑店铺", "贷款", "订货", "建造"};
    auto options = WindowOptions();
    // The list has to be complete before OpenWindow takes the options; a text added to the tablet
    // later needs its characters here too.
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), titles.begin(), titles.end());
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), {"返回", "主页", "桌面", "1 / 1", "‹", "›", "店铺名称",
                                                           "店铺配色", "小熊便利店", "保存"});
    OpenWindow(std::move(options), "the social_ui.Screenshot test");
    // A skip or fatal failure inside OpenWindow returns from that call only, so the test must stop
    // itself before it uses the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // The first two apps build real pages; the other two have an empty builder and only add their
    // titles.
    std::vector<Tablet::ManagementAppSpec> apps{
        {titles[0], [](Engine::SceneObject& area) { return &BuildEditStorePage(area); }, "", true},
        {titles[1], [](Engine::SceneObject& area) { return &BuildLoanManagementPage(area); }, "", true},
        {titles[2], {}, "orders"},
        {titles[3], {}, "construction"},
    };
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
    root.Initialize({std::make_shared<Ui::UiViewCatalog>(
        "Tablet", std::vector<Ui::UiViewCatalog::Entry>{{Tablet::ManagementTabletTemplate(apps)}})});
    auto& tablet = root.Show<Tablet::ManagementPanelView>();
    auto& page = tablet.GetPage<EditStorePage>();
    page.Bind(
        [] {
            // The name must be among the font's texts above, and the glyph check below looks for
            // it on the tablet.
            return Shared::StoreAppearanceState{"小熊便利店", "mint", 3};
        },
        [](const Shared::EditStoreRequest&) {});
    page.PresentAvailability(true, true, false);
    tablet.ShowPage<EditStorePage>();
    Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
    // Sixty steps of 1/60 s make one second of engine time.
    for (int i = 0; i < 60; ++i) {
        _engine->Step(1.0 / 60.0);  // the panel's opening animation
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "tablet-edit-store-page.png");
    int chinese = 0;
    const auto shown = ExpectBakedGlyphs(tablet.Object(), chinese);
    EXPECT_TRUE(shown.contains("小熊便利店"));
    EXPECT_TRUE(shown.contains("编辑店铺")) << "the title bar names the page";
    // Guards against an empty pass: with no labels shown, the glyph check would have nothing to
    // fail on.
    EXPECT_GE(chinese, 15);
    // One label each from an input field, a button and a plain caption, checked in the captured
    // frame.
    for (const char* name : {"Title/Text", "Save/Label", "Title Caption"}) {
        ExpectRealGlyphs(frame, *page.Object().FindChild(name)->GetComponent<Engine::TextLabel>());
    }
    root.Release();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
