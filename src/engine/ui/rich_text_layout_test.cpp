// Rich text laid out in runs: the shown text only, each run at its own size, lines broken as plain text breaks.

#include "engine/ui/rich_text_layout.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Engine {
namespace {

// Traces sizes, widths and offsets through one mixed line, then checks that wrapping cuts styled
// runs at the right characters. The label's size is 20 and a font unit is 2 pixels.
TEST(RichTextLayoutTest, RunsCarryTheShownTextInTheirStyleAndSizeOnTheLinesPlainTextWouldHave) {
    const auto metrics = FontMetrics::Approximate();  // wide characters 1 em, others 0.5 em
    const auto runs = ParseRichText("<size=50%><s>¥3</s></size><b>省钱</b><size=40>大</size>", true);
    const auto lines = LayoutRichText(*metrics, runs, 20.0f, 1000.0f, 2.0f);
    ASSERT_EQ(lines.size(), 1u);
    const auto& laid = lines[0].Runs;
    ASSERT_EQ(laid.size(), 3u);
    EXPECT_EQ(laid[0].Text, "¥3");
    EXPECT_TRUE(laid[0].Style.Strike);
    EXPECT_FLOAT_EQ(laid[0].Size, 10.0f);
    // Two narrow characters at 0.5 em and size 10 make 10.
    EXPECT_FLOAT_EQ(laid[0].Width, 10.0f);
    EXPECT_EQ(laid[1].Text, "省钱");
    EXPECT_TRUE(laid[1].Style.Bold);
    EXPECT_FLOAT_EQ(laid[1].X, 10.0f);
    // The index counts codepoints: the two characters before it take three bytes in UTF-8.
    EXPECT_EQ(laid[1].FirstCharacter, 2);
    EXPECT_FLOAT_EQ(laid[2].Size, 80.0f) << "40 font units at 2 pixels each";
    EXPECT_FLOAT_EQ(lines[0].Height, 80.0f);
    // The middle run adds two wide characters at 20, the last one wide character at 80.
    EXPECT_FLOAT_EQ(lines[0].Width, 10.0f + 40.0f + 80.0f);

    // A line feed and a narrow wrap break the styled text where the plain text breaks.
    const auto wrapped = LayoutRichText(*metrics, ParseRichText("<b>一二三</b>四\n五", true), 20.0f, 50.0f);
    ASSERT_EQ(wrapped.size(), 3u);
    EXPECT_EQ(wrapped[0].Runs.size(), 1u);
    EXPECT_EQ(wrapped[0].Runs[0].Text, "一二");
    // The style changes in the middle of this line, which cuts it into two runs.
    ASSERT_EQ(wrapped[1].Runs.size(), 2u);
    EXPECT_EQ(wrapped[1].Runs[0].Text, "三");
    EXPECT_TRUE(wrapped[1].Runs[0].Style.Bold);
    EXPECT_EQ(wrapped[1].Runs[1].Text, "四");
    EXPECT_FALSE(wrapped[1].Runs[1].Style.Bold);
    EXPECT_EQ(wrapped[2].Runs[0].Text, "五");
    // No runs at all give no lines, not one empty line.
    EXPECT_TRUE(LayoutRichText(*metrics, {}, 20.0f).empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Engine {
namespace {

// Sprites share the line with text: three wide characters take 60, the sprite 20, and the next
// text starts at 80.
TEST(RichTextLayoutTest, AnInlineSpriteIsARunOfItsOwnOneEmSquareCarryingItsNameAndTint) {
    const auto metrics = FontMetrics::Approximate();
    const auto lines =
        LayoutRichText(*metrics, ParseRichText("没货了<sprite name=\"sad\" tint=0>再见<sprite name=\"coin\">"), 20.0f);
    ASSERT_EQ(lines.size(), 1u);
    const auto& laid = lines[0].Runs;
    ASSERT_EQ(laid.size(), 4u);
    EXPECT_TRUE(laid[0].Sprite.empty());
    EXPECT_EQ(laid[1].Sprite, "sad");
    EXPECT_FALSE(laid[1].Tint);
    EXPECT_FLOAT_EQ(laid[1].X, 60.0f);
    EXPECT_FLOAT_EQ(laid[1].Width, 20.0f) << "one em";
    EXPECT_EQ(laid[1].FirstCharacter, 3) << "the sprite counts one character";
    EXPECT_FLOAT_EQ(laid[2].X, 80.0f);
    EXPECT_EQ(laid[3].Sprite, "coin");
    // Without a tint attribute the sprite is tinted; the first one turned that off with tint=0.
    EXPECT_TRUE(laid[3].Tint);
    EXPECT_FLOAT_EQ(lines[0].Width, 60.0f + 20.0f + 40.0f + 20.0f);
}

TEST(InlineSpriteSetTest, FindsWhatWasAddedAndAReplacementWins) {
    InlineSpriteSet set;
    set.Add("coin", {{InlineSpriteShape::Kind::Disc, {0.5f, 0.5f}, {0.5f, 0.5f}, 0.4f, 0.0f, {1.0f, 0.8f, 0.2f, 1.0f}}});
    // The second Add under the same name replaces the shape list instead of extending it, so two
    // shapes are expected below, not three.
    set.Add("coin", {{}, {}});
    ASSERT_NE(set.Find("coin"), nullptr);
    EXPECT_EQ(set.Find("coin")->size(), 2u);
    EXPECT_EQ(set.Find("happy"), nullptr);
    // The replaced name is listed once.
    EXPECT_EQ(set.Names(), std::vector<std::string>{"coin"});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
