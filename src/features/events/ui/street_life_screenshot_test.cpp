// The begging stall's sign, the seat HUD with its sign editor and the radio panel in a real window: every shown
// label is drawn with baked Chinese glyphs. Runs only under the virtual display of the events_ui.Screenshot ctest
// entry (see desktop_screenshot_for_tests.hpp) and skips otherwise.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/events/shared/begging_signs.hpp"
#include "features/events/ui/events_ui_templates.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Events::UI {
namespace {

// The drawer is made inside the test rather than in the fixture, because it needs the engine and
// backend that exist once OpenWindow has succeeded.
class StreetLifeScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // Runs while the base fixture's members still exist, so the drawer goes before the engine and
    // backend it was built from.
    void TearDown() override { _widgets.reset(); }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

TEST_F(StreetLifeScreenshot, TheStallSignSeatHudAndRadioPanelAreDrawnInChineseGlyphs) {
    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    // The labels the test expects have to be in the font options before the window opens, since
    // OpenWindow takes the options by move.
    const auto texts = EventsUiTexts();
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
    OpenWindow(std::move(options), "the events_ui.Screenshot ctest entry");
    // A skip or fatal failure raised inside OpenWindow ends only that function, so the test has to
    // return by itself before it touches the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Pellowick::Ui::UiSceneBuilders::BuildRoot(canvas);
    _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    root.Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Radio", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{RadioPanelTemplate()}})});
    auto& panel = root.Show<Radio::Client::RadioPanelView>();
    panel.Present("radio.573647", true, false);

    auto& stall = BuildBeggingStall(_engine->CreateObject("Street"), canvas);
    stall.PresentSign(Begging::Shared::BeggingSignText::Lines[1]);
    auto& hud = BuildBeggingSeatHud(canvas);
    // The first callback supplies the text the editor opens with; the second accepts every sign
    // request.
    hud.BindSign([] { return std::string("梦想开连锁"); }, [](const auto&, bool) { return true; });
    hud.SetAvailable(true);
    hud.OpenEditor();

    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    // The picture that is saved and checked comes after ten frames whose results are discarded.
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "street-life.png");

    // The counter is passed on to all three glyph checks, but the threshold is tested after the
    // first, so more than 20 Chinese glyphs must come from the radio panel alone.
    int chinese = 0;
    const auto panelTexts = ExpectBakedGlyphs(panel.Object(), chinese);
    EXPECT_GT(chinese, 20);
    for (const char* text : {"收音机", "播放中", "夜班霓虹", "城市回声", "关闭收音机"}) {
        EXPECT_TRUE(panelTexts.contains(text)) << "the panel does not show '" << text << "'";
    }
    // The sign board is looked up under the canvas, not under the street object the stall was
    // built on.
    const auto signTexts = ExpectBakedGlyphs(*canvas.FindChild("SignBoard"), chinese);
    for (const char* text : {"梦想开连锁", "现实摆地摊", "差一位天使投资人", "创业摊位"}) {
        EXPECT_TRUE(signTexts.contains(text)) << "the sign does not show '" << text << "'";
    }
    const auto hudTexts = ExpectBakedGlyphs(hud.Object(), chinese);
    for (const char* text : {"收摊", "写牌子", "换一句", "保存", "取消", "编辑牌面（最多3行）"}) {
        EXPECT_TRUE(hudTexts.contains(text)) << "the seat HUD does not show '" << text << "'";
    }
    // One label from each of the three views gets a further check, against a newly drawn frame.
    ExpectRealGlyphs(Frame(), *canvas.FindChild("SignBoard/SignLine0")->GetComponent<Engine::TextLabel>());
    ExpectRealGlyphs(Frame(), *panel.Parts().Status);
    ExpectRealGlyphs(Frame(), *hud.Parts().Leave->Object().FindChild("Label")->GetComponent<Engine::TextLabel>());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Events::UI
