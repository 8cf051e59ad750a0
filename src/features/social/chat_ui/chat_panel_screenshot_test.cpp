// The chat panel open with three lines in a real window (run by the social_chat_ui.Screenshot ctest entry under
// a virtual display; skipped in the ordinary headless run): the history is drawn with baked Chinese glyphs, each
// sender's name in its own colour, and the compact state floats the previews.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/text_metrics.hpp"
#include "engine/ui/ui_world.hpp"
#include "features/social/chat_ui/chat_panel_template.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {
namespace {

// Adds nothing to the base fixture; the name of its own lets this suite be selected separately.
class ChatPanelScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

TEST_F(ChatPanelScreenshot, TheHistoryShowsThreeLinesInChineseGlyphsWithTheSendersColours) {
    // Three different senders, with the local player in the middle. This covers both ways a name
    // is shown and gives the colour check at the end three separate entries.
    const std::vector<Shared::ChatMessage> lines{
        {1, "00000000000000000000000000000001", "p1", "小熊", "今天的牛奶卖完了"},
        {2, "00000000000000000000000000000002", "me", "店长", "我去仓库补货"},
        {3, "00000000000000000000000000000003", "p2", "阿花", "收银台排队了，快来帮忙"},
    };
    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    // The window bakes glyphs for the listed texts, so whatever the panel will draw must be added
    // before OpenWindow.
    for (const auto& line : lines) {
        options.Fonts.Texts.push_back(line.DisplayName + "：" + line.Text);
    }
    // Words the panel writes itself: the name shown for the local player in place of DisplayName,
    // and the button labels.
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), {"我", "发送", "发送中", "收起", "最新消息"});
    OpenWindow(std::move(options), "the social_chat_ui.Screenshot test");
    // A skip or fatal failure inside OpenWindow returns from that function alone, so the test must
    // stop here itself before it uses the window.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // Text is measured with the font the window baked, as it is drawn.
    EXPECT_EQ(&_engine->Ui().Metrics(), _backend->Ui().Metrics().get());
    EXPECT_NEAR(_engine->Ui().Metrics().Advance(U'货', 24.0f),
                Engine::FontMetrics::SystemDefault()->Advance(U'货', 24.0f), 1e-3f)
        << "the headless measurement reads the same font";

    auto& canvas = _engine->CreateObject("UI");
    auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
    root.Initialize(
        {std::make_shared<Ui::UiViewCatalog>("Chat", std::vector<Ui::UiViewCatalog::Entry>{{ChatPanelTemplate()}})});
    auto& view = root.Show<ChatPanelView>();
    view.SetSending(true, false);
    // Colours go out by first appearance, so presenting the history first gives p1, me and p2
    // palette entries 0, 1 and 2, the order the pixel check below relies on.
    view.Present(lines, "me");
    for (const auto& line : lines) {
        // The presenter leaves out own lines, and here the test does it in its place, so two rows
        // are filled.
        if (line.PlayerId != "me") {
            view.PushPreview(line, 0.0);
        }
    }
    view.Tick(0.0);
    Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
    for (int i = 0; i < 3; ++i) {
        _engine->Step(1.0 / 60.0);
    }
    const auto compact = Frame();
    ASSERT_FALSE(compact.empty());
    Save(compact, "chat-panel-previews.png");
    int chinese = 0;
    auto shown = ExpectBakedGlyphs(view.Object(), chinese);
    EXPECT_TRUE(shown.contains("小熊：")) << "the previews name their senders";
    EXPECT_TRUE(shown.contains("收银台排队了，快来帮忙"));
    // One name and one text, from different rows. A label that wrapped would be about twice its
    // font size high and fail the height check.
    for (const char* part : {"Compact/Previews/Row 1/Name", "Compact/Previews/Row 2/Text"}) {
        auto& label = *view.Object().FindChild(part)->GetComponent<Engine::TextLabel>();
        const auto bounds = widgets.TextBounds(label);
        ASSERT_TRUE(bounds) << part;
        EXPECT_NEAR(bounds->Bottom - bounds->Top, label.FontSize(), 0.5f) << part << " fits on one line";
        ExpectRealGlyphs(compact, label);
    }

    view.Expand();
    view.Tick(0.1);
    for (int i = 0; i < 3; ++i) {
        _engine->Step(1.0 / 60.0);
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "chat-panel-three-lines.png");
    auto& history = *view.Object().FindChild("Expanded/History/Content/Text")->GetComponent<Engine::RichTextLabel>();
    // The local player's line begins with 我, not with the display name 店长.
    EXPECT_EQ(history.Text(), "小熊：今天的牛奶卖完了\n我：我去仓库补货\n阿花：收银台排队了，快来帮忙");
    EXPECT_TRUE(_backend->Ui().MissingGlyphs(history.Text()).empty());
    const auto box = widgets.TextBounds(history);
    ASSERT_TRUE(box);
    // Three lines at size 24 make 72. A single wrapped line would add about 24 and fall far
    // outside the tolerance.
    EXPECT_NEAR(box->Bottom - box->Top, 3.0f * ChatHistoryFontSize, 0.5f) << "three lines, none wrapped";
    // Each name is drawn in its sender's colour (palette order of first appearance); the other text is grey.
    for (std::size_t i = 0; i < 3; ++i) {
        // Entry i belongs to the sender of line i, since no sender repeats.
        const Engine::Vec4 color = ChatNameColors::Palette[i];
        // A pixel counts when each channel is within 40 of the colour, which leaves room for
        // blended glyph edges: a channel of 0.5 becomes 127 and accepts 87 to 167.
        const int pixels = CountPixels(frame, [&](int r, int g, int b) {
            return std::abs(r - static_cast<int>(color.r * 255.0f)) <= 40 &&
                   std::abs(g - static_cast<int>(color.g * 255.0f)) <= 40 &&
                   std::abs(b - static_cast<int>(color.b * 255.0f)) <= 40;
        });
        EXPECT_GT(pixels, 15) << "sender " << i;
    }
    ExpectRealGlyphs(frame, *view.Object().FindChild("Expanded/Send/Label")->GetComponent<Engine::TextLabel>());
    root.Release();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
