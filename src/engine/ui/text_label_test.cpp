#include "engine/ui/text_label.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

TextRun Literal(std::string text) { return {TextRunKind::Text, std::move(text), {}, true}; }
TextRun SpriteRun(std::string name, bool tint) { return {TextRunKind::Sprite, {}, std::move(name), tint}; }

TEST(RichTextTest, OnlyTheSpriteTagIsMarkup) {
    struct Case {
        std::string Text;
        std::vector<TextRun> Runs;
    };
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
    _driver.Frame();
    EXPECT_EQ(label.ProcessCount(), 1);
    label.MarkDirty();
    _driver.Frame();  // the canvas update rebuilds it
    EXPECT_EQ(label.ProcessCount(), 2);
    label.SetTextPreprocessor(nullptr);
    label.SetRichText(false);
    label.SetText("<sprite name=\"coin\">");
    EXPECT_EQ(label.Runs(), (std::vector<TextRun>{Literal("<sprite name=\"coin\">")}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
