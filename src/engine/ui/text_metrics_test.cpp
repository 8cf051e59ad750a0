/*
 * Checks line breaking against the approximate metrics, where widths can be worked out by hand,
 * and measuring against the system font, where only relations between characters are compared. The
 * fixture tests then cover colour spans on a label and the size of the canvas under a scale
 * factor.
 */
#include "engine/ui/text_metrics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

// The shown parts of each line.
std::vector<std::string> Lines(std::string_view text, float width) {
    // At the size of 10 used below, a wide character advances 10 and any other printable one 5.
    const auto metrics = FontMetrics::Approximate();  // wide 1 em, others 0.5 em
    std::vector<std::string> lines;
    for (const TextLine& line : WrapText(*metrics, text, 10.0f, width)) {
        lines.emplace_back(text.substr(line.Begin, line.End - line.Begin));
    }
    return lines;
}

TEST(TextMetricsTest, LinesBreakAtBlanksBesideWideCharactersAndInsideLongWords) {
    struct Case {
        const char* Name;
        const char* Text;
        float Width;
        std::vector<std::string> Lines;
    };
    // In "一二，三" at width 20 the comma overflows, but no break is allowed before it, so the cut
    // goes back to before "二" and the second line holds "二，". In "我：hello" at 35 the second "l"
    // would reach 40, and the last opportunity is between the colon and "h".
    const std::vector<Case> cases{
        {"empty text has no lines", "", 100.0f, {}},
        {"a line feed starts a line", "ab\n", 100.0f, {"ab", ""}},
        {"no wrap width", "一二三四五六七八九十", std::numeric_limits<float>::infinity(), {"一二三四五六七八九十"}},
        {"exactly full", "一二三", 30.0f, {"一二三"}},
        {"CJK breaks between any two characters", "一二三四五", 30.0f, {"一二三", "四五"}},
        {"closing punctuation stays with its character", "一二，三", 20.0f, {"一", "二，", "三"}},
        {"words break at blanks, trailing blanks not shown", "ab cd ef", 20.0f, {"ab", "cd", "ef"}},
        {"a word too long is cut", "abcdefgh", 20.0f, {"abcd", "efgh"}},
        {"Latin beside CJK breaks at the CJK side", "我：hello", 35.0f, {"我：", "hello"}},
        {"a glyph wider than the line gets its own", "一二", 5.0f, {"一", "二"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines(c.Text, c.Width), c.Lines) << c.Name;
    }
}

TEST(TextMetricsTest, MeasuresWithTheFontFilesAdvances) {
    // The system font is read headless: ideographs share one advance, Latin letters are narrower and vary.
    const auto font = FontMetrics::SystemDefault();
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->Advance(U'我', 20.0f), font->Advance(U'行', 20.0f));
    EXPECT_GT(font->Advance(U'我', 20.0f), font->Advance(U'W', 20.0f));
    EXPECT_NE(font->Advance(U'我', 20.0f), FontMetrics::Approximate()->Advance(U'我', 20.0f)) << "not the stand-in";
    EXPECT_LT(font->Advance(U'i', 20.0f), font->Advance(U'W', 20.0f));
    EXPECT_FLOAT_EQ(font->Width("ab\n", 20.0f), font->Advance(U'a', 20.0f) + font->Advance(U'b', 20.0f));

    // The second paragraph has nine ideographs and must wrap exactly once, which needs at least
    // five on one line, so an advance of about 22 at most. Three lines of size 20 give the height
    // of 60.
    const auto extent = MeasureText(*font, "第一行\n第二行很长很长很长", 20.0f, 110.0f);
    EXPECT_EQ(extent.Lines, 3);
    EXPECT_FLOAT_EQ(extent.Height, 60.0f);
    EXPECT_LE(extent.Width, 110.0f);

    // Bad advances fall back; characters past the table take the fallback.
    const FontMetrics table({0.25f, -1.0f}, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(table.Advance(U'\x01', 10.0f), 0.0f) << "control characters do not advance";
    EXPECT_FLOAT_EQ(table.Advance(U'😀', 10.0f), 5.0f);
}

using TextColorSpanTest = Testing::UiTest;

TEST_F(TextColorSpanTest, SpansColourCharactersOfTheShownTextAndAreNeverMarkup) {
    auto& label = UiBuild::RichLabel(CanvasObject(), "history", "", Vec2(400.0f, 100.0f));
    label.SetRichText(false);
    label.SetText("<color=red>甲：嗨");
    const Vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 blue{0.0f, 0.0f, 1.0f, 1.0f};
    // A span is a start, a length and a colour. The first covers characters 0 to 2 and the second
    // 2 to 3, so they overlap at 2, and character 4 is left with the label's own colour.
    label.SetColorSpans({{0, 3, red}, {2, 2, blue}, {-1, 5, blue}, {5, 0, blue}});
    EXPECT_EQ(label.ColorSpans().size(), 2u) << "a negative start or no length is dropped";
    EXPECT_EQ(label.VisibleText(), "<color=red>甲：嗨") << "player text stays literal";
    EXPECT_EQ(label.ColorAt(0), red);
    EXPECT_EQ(label.ColorAt(2), blue) << "the later span wins";
    EXPECT_EQ(label.ColorAt(3), blue);
    EXPECT_EQ(label.ColorAt(4), label.Color());
    label.SetText("新的");
    EXPECT_EQ(label.ColorAt(0), red) << "spans stay with a new text";
}

TEST_F(TextColorSpanTest, TheCanvasScaleFactorSizesTheScreenCanvas) {
    auto& rect = *CanvasObject().GetComponent<RectTransform>();
    // The expected size is the 1920 x 1080 screen divided by the factor, so 2 gives 960 x 540. The
    // negative factor must act as 1, and placing it after 0.5 shows that the previous factor is
    // not kept.
    const std::vector<std::pair<float, Vec2>> cases{
        {2.0f, Vec2(960.0f, 540.0f)}, {0.5f, Vec2(3840.0f, 2160.0f)}, {-3.0f, Vec2(1920.0f, 1080.0f)}};
    for (const auto& [factor, size] : cases) {
        _canvas->SetScaleFactor(factor);
        EXPECT_EQ(rect.Rect().Size(), size) << factor;
        // The canvas still covers the screen: its top-right corner is the screen's.
        const auto corners = rect.WorldCorners();
        EXPECT_NEAR(corners[2].x, 1920.0f, 1e-3f) << factor;
        EXPECT_NEAR(corners[2].y, 1080.0f, 1e-3f) << factor;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
