/*
 * Checks how pushed chat lines are cut, placed, faded and dropped across three rows of widgets,
 * and the mesh the bubble icon draws. The fixture builds the rows and hands them over with SetRows
 * but keeps its own copies of the same pointers, so the tests drive Push, Tick and Clear and read
 * the results straight from the labels and canvas groups. Times are plain seconds passed to Push
 * and Tick, which makes the fade values exact.
 */
#include "features/social/chat_ui/chat_preview_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/text_metrics.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "engine/ui/ui_world.hpp"
#include "features/social/chat_ui/chat_bubble_icon.hpp"
#include "features/social/chat_ui/chat_panel_template.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {
namespace {

using Engine::Vec2;

// Every line gets sequence 1. The fade test pushes four of them and expects separate rows, so the
// previews may not tell lines apart by sequence.
Shared::ChatMessage Line(std::string name, std::string text) {
    return {1, "0123456789abcdef0123456789abcdef", "p1", std::move(name), std::move(text)};
}

const std::string Emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units

std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

class ChatPreviewLinesTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto& area = Engine::UiBuild::Rect(CanvasObject(), "Previews", Vec2(560.0f, 120.0f));
        previews = &area.Object().AddComponent<ChatPreviewLines>();
        for (int i = 0; i < 3; ++i) {
            auto& row = Engine::UiBuild::Rect(area.Object(), "Row " + std::to_string(i), Vec2(560.0f, 34.0f));
            // The name label starts 0 wide, so the text position expected later has to come from
            // measuring the name, not from this layout.
            ChatPreviewRow parts{&row.Object().AddComponent<Engine::CanvasGroup>(),
                                 &Engine::UiBuild::Label(row.Object(), "Name", "", Vec2(0.0f, 34.0f)),
                                 &Engine::UiBuild::Label(row.Object(), "Text", "", Vec2(400.0f, 34.0f))};
            rows.push_back(parts);
        }
        previews->SetRows(rows);
    }

    ChatPreviewLines* previews = nullptr;
    std::vector<ChatPreviewRow> rows;
};

// Name and text share 21 units, counted in characters, colon included. A name over six characters
// becomes six plus "…" and "：", which is 8 units and leaves 13 for the text. The text's own "…"
// comes on top of the 21: "甲：" takes 2, 19 characters follow, then the mark. Counting UTF-16 units
// instead would keep only half as many emoji.
TEST_F(ChatPreviewLinesTest, NamesAndTextsAreCutWithinTheLine) {
    struct Case {
        const char* Name;
        std::string Sender;
        std::string Text;
        std::string ShownName;
        std::string ShownText;
    };
    const std::vector<Case> cases{
        {"short", "小明", "你好", "小明：", "你好"},
        {"six characters stay whole", "一二三四五六", "好", "一二三四五六：", "好"},
        {"seven are cut after six", "一二三四五六七", "好", "一二三四五六…：", "好"},
        {"emoji are never split", Repeat(Emoji, 7), "好", Repeat(Emoji, 6) + "…：", "好"},
        // "甲：" is 2 units, so 19 characters of text are left.
        {"a long text keeps 21 units with the name", "甲", Repeat("字", 25), "甲：", Repeat("字", 19) + "…"},
        {"after a cut name (8 units) 13 are left", "一二三四五六七", Repeat("字", 20), "一二三四五六…：",
         Repeat("字", 13) + "…"},
        {"emoji in the text count as one character", "甲", Repeat(Emoji, 20), "甲：", Repeat(Emoji, 19) + "…"},
        {"markup stays text", "<b>甲", "<color=red>红", "<b>甲：", "<color=red>红"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this the second case would land in row 1 while the checks keep reading row 0.
        previews->Clear();
        previews->Push(Line(c.Sender, c.Text), 0.0, Engine::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(rows[0].Name->Text(), c.ShownName);
        EXPECT_EQ(rows[0].Label->Text(), c.ShownText);
        EXPECT_EQ(rows[0].Name->Color(), Engine::Vec4(1.0f, 0.0f, 0.0f, 1.0f)) << "the sender's colour";
        // The text starts 3 units right of the name's width.
        const float nameWidth =
            Engine::MeasureText(_engine.Ui().Metrics(), c.ShownName, rows[0].Name->FontSize()).Width;
        EXPECT_FLOAT_EQ(rows[0].Label->Rect()->AnchoredPosition().x, nameWidth + 3.0f);
    }
}

TEST_F(ChatPreviewLinesTest, LinesHoldFadeAndMakeRoom) {
    for (int i = 0; i < 4; ++i) {
        previews->Push(Line("玩家" + std::to_string(i), "第" + std::to_string(i) + "行"), i * 0.1, Engine::Vec4(1.0f));
    }
    ASSERT_EQ(previews->VisibleCount(), 3u) << "a fourth line pushes the oldest out at once";
    EXPECT_EQ(rows[0].Label->Text(), "第1行");
    EXPECT_EQ(rows[2].Label->Text(), "第3行");
    for (const auto& row : rows) {
        EXPECT_FALSE(row.Group->BlocksRaycasts()) << "rows never take pointer input";
    }

    previews->Tick(0.1 + 8.2);  // the oldest (pushed at 0.1) is 8.2 s old
    // 0.15 / 0.35 gives about 0.43. The newest line, pushed at 0.3, is 8.0 s old at this tick,
    // where the same formula gives exactly 1.
    EXPECT_NEAR(rows[0].Group->Alpha(), (8.35f - 8.2f) / 0.35f, 1e-4f);
    EXPECT_FLOAT_EQ(rows[2].Group->Alpha(), 1.0f);
    // The lines left are 8.25 and 8.15 s old. They move up one row, so it is the last row that
    // empties, not the first.
    previews->Tick(0.1 + 8.35);
    EXPECT_EQ(previews->VisibleCount(), 2u) << "gone 8.35 s after it was pushed";
    EXPECT_EQ(rows[0].Label->Text(), "第2行");
    EXPECT_FALSE(rows[2].Group->Object().ActiveSelf()) << "a row without a line is hidden";
    previews->Clear();
    EXPECT_EQ(previews->VisibleCount(), 0u);
    EXPECT_FALSE(rows[0].Group->Object().ActiveSelf());
}

TEST_F(ChatPreviewLinesTest, TheBubbleIconIsTenStrokesInsideItsRectangle) {
    auto& rect = Engine::UiBuild::Rect(CanvasObject(), "Icon", Vec2(64.0f));
    auto& icon = rect.Object().AddComponent<ChatBubbleIcon>();
    icon.SetStrokeWidth(4.0f);
    icon.SetColor(Engine::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    const auto& mesh = icon.Mesh();
    // Ten strokes of four corners each, and two triangles (six indices) for each stroke.
    ASSERT_EQ(mesh.Vertices.size(), 40u);
    ASSERT_EQ(mesh.Indices.size(), 60u);
    for (const auto& vertex : mesh.Vertices) {
        EXPECT_EQ(vertex.Color, icon.Color());
        // Positions are centred on the rectangle, so half of 64 is the limit, and the corners
        // include the stroke's thickness.
        EXPECT_LE(std::abs(vertex.Position.x), 32.0f);
        EXPECT_LE(std::abs(vertex.Position.y), 32.0f);
    }
    // The first stroke runs along the top edge (y 0.83), 4 units thick.
    EXPECT_NEAR(mesh.Vertices[0].Position.y, 0.83f * 64.0f - 32.0f - 2.0f, 1e-3f);
    // 0.83 * 64 - 32 puts the stroke's middle at 21.12; half the width of 4 to each side gives
    // 19.12 and 23.12.
    EXPECT_NEAR(mesh.Vertices[1].Position.y, 0.83f * 64.0f - 32.0f + 2.0f, 1e-3f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
