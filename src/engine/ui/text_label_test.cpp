/*
 * Pins down how markup turns into runs: each table row pairs a source string with the full list of
 * runs ParseRichText must return, first with sprite tags alone, then with style tags switched on
 * by the second argument. The last test puts a label on the fixture's canvas and counts its
 * processing passes, to show when the text is processed again and when the earlier result is kept.
 */
#include "engine/ui/text_label.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

TextRun Literal(std::string text) { return {TextRunKind::Text, std::move(text), {}, true, {}}; }
TextRun SpriteRun(std::string name, bool tint) { return {TextRunKind::Sprite, {}, std::move(name), tint, {}}; }

TEST(RichTextTest, OnlyTheSpriteTagIsMarkup) {
    struct Case {
        std::string Text;
        std::vector<TextRun> Runs;
    };
    // A tag that breaks the form in any way, by an empty name, an extra attribute or a missing
    // quote, stays as text in full. In the "<<sprite" row the stray "<" becomes its own literal
    // run and the valid tag right after it is still found.
    const std::vector<Case> cases = {
        {"得到 <sprite name=\"coin\" tint=0> 10", {Literal("得到 "), SpriteRun("coin", false), Literal(" 10")}},
        {"<sprite name=\"coin\">", {SpriteRun("coin", true)}},
        {"<sprite name=\"a\" tint=1><sprite name=\"b\" tint=0>", {SpriteRun("a", true), SpriteRun("b", false)}},
        {"<color=red>红</color><b>粗</b><size=200>", {Literal("<color=red>红</color><b>粗</b><size=200>")}},
        {"<sprite name=\"\" tint=0>", {Literal("<sprite name=\"\" tint=0>")}},
        {"<sprite name=\"coin\" tint=0 color=#f00>", {Literal("<sprite name=\"coin\" tint=0 color=#f00>")}},
        {"<sprite name=\"co<b>in\">", {Literal("<sprite name=\"co<b>in\">")}},
        {"<sprite=1><sprite name=coin>", {Literal("<sprite=1><sprite name=coin>")}},
        {"<<sprite name=\"x\">", {Literal("<"), SpriteRun("x", true)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRichText(c.Text), c.Runs) << c.Text;
    }
}

TextRun Styled(std::string text, TextStyle style) { return {TextRunKind::Text, std::move(text), {}, true, style}; }

TextStyle Colored(Vec4 color, bool bold = false) {
    TextStyle style;
    style.Color = color;
    style.Bold = bold;
    return style;
}

TEST(RichTextTest, StyleTagsNestOnlyWhereTheSystemAsksAndAnythingElseStaysLiteral) {
    // Six hex digits give red, green and blue as bytes over 255, with alpha 1. Eight digits add
    // alpha, so #FF000080 below expects 128/255.
    const Vec4 sky(0xD9 / 255.0f, 0xE8 / 255.0f, 0xF2 / 255.0f, 1.0f);
    TextStyle bold;
    bold.Bold = true;
    TextStyle small;
    small.Scale = 0.7f;
    // Starts from small because an inner tag adds to the style around it: the struck text keeps
    // the 0.7 scale.
    TextStyle smallStruck = small;
    smallStruck.Strike = true;
    TextStyle big;
    // A plain number sets Size, while a percentage such as 70% sets Scale, so the two forms fill
    // different fields.
    big.Size = 30.0f;
    struct Case {
        std::string Text;
        std::vector<TextRun> Runs;
    };
    // Closing a tag brings back the enclosing style, as in the nested colour row where the last
    // character is sky again. An unclosed tag holds to the end of the text, and a closing tag with
    // nothing open is literal, as are out-of-range sizes.
    const std::vector<Case> cases = {
        {"<color=#D9E8F2><b>玩家【小林】</b></color>订购了牛奶",
         {Styled("玩家【小林】", Colored(sky, true)), Literal("订购了牛奶")}},
        {"<size=70%><s>¥3</s> 省</size>¥2", {Styled("¥3", smallStruck), Styled(" 省", small), Literal("¥2")}},
        {"<size=30>大</size>", {Styled("大", big)}},
        {"<b>粗<color=#FF000080>红</color></b>",
         {Styled("粗", bold), Styled("红", Colored(Vec4(1.0f, 0.0f, 0.0f, 128 / 255.0f), true))}},
        {"<color=#D9E8F2>前<color=#000000>后</color>回</color>",
         {Styled("前", Colored(sky)), Styled("后", Colored(Vec4(0.0f, 0.0f, 0.0f, 1.0f))), Styled("回", Colored(sky))}},
        {"<b>未闭合", {Styled("未闭合", bold)}},
        {"<i>斜</i><u>下</u>", {Literal("<i>斜</i><u>下</u>")}},
        {"<color=red>红</color><color=#12345>五</color>", {Literal("<color=red>红</color><color=#12345>五</color>")}},
        {"<size=0>零</size><size=abc>字</size><size=301%><size=201>",
         {Literal("<size=0>零</size><size=abc>字</size><size=301%><size=201>")}},
        {"</b>多余<b", {Literal("</b>多余<b")}},
        {"<b<b>>", {Literal("<b"), Styled(">", bold)}},
        {"<b><sprite name=\"coin\"></b>", {TextRun{TextRunKind::Sprite, {}, "coin", true, bold}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRichText(c.Text, true), c.Runs) << c.Text;
    }
    // Without the style tags (players' text) the same markup is only text.
    EXPECT_EQ(ParseRichText("<color=#D9E8F2><b>我</b></color>"), std::vector<TextRun>{Literal("<color=#D9E8F2><b>我</b></color>")});
}

// Its output always differs from non-empty input, so the number of passes shows in the text: "<b>"
// becomes "<b><b>" after one, and would hold four tags if the output were fed in again.
class Doubler : public ITextPreprocessor {
public:
    std::string PreprocessText(std::string_view text) override { return std::string(text) + std::string(text); }
};

using RichTextLabelTest = Testing::UiTest;

TEST_F(RichTextLabelTest, PreprocessesLazilyAndAgainWhenMarkedDirty) {
    auto& label = UiBuild::RichLabel(CanvasObject(), "label", "<b>", Vec2(100.0f));
    Doubler doubler;
    label.SetTextPreprocessor(&doubler);
    EXPECT_EQ(label.VisibleText(), "<b><b>");
    EXPECT_EQ(label.ProcessCount(), 1);
    // A frame in which nothing changed must not cost another pass.
    _driver.Frame();
    EXPECT_EQ(label.ProcessCount(), 1);
    label.MarkDirty();
    _driver.Frame();  // the canvas update rebuilds it
    EXPECT_EQ(label.ProcessCount(), 2);
    // The label used the local doubler during later calls, so it is detached before the text
    // changes and before the doubler goes out of scope.
    label.SetTextPreprocessor(nullptr);
    label.SetRichText(false);
    label.SetText("<sprite name=\"coin\">");
    EXPECT_EQ(label.Runs(), (std::vector<TextRun>{Literal("<sprite name=\"coin\">")}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
