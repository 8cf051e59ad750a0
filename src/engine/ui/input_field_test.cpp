#include "engine/ui/input_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using InputFieldModeTest = Testing::UiTest;

TEST_F(InputFieldModeTest, ModesFilterWhatIsTypedAndSet) {
    struct Case {
        const char* Name;
        InputContentType Content;
        InputLineType Lines;
        const char* Typed;
        const char* Kept;
    };
    const std::vector<Case> cases{
        {"decimal keeps digits, one point, a leading minus", InputContentType::Decimal, InputLineType::SingleLine,
         "-12.5.0-3a１", "-12.503"},
        {"decimal drops a minus after a digit", InputContentType::Decimal, InputLineType::SingleLine, "1-2", "12"},
        {"decimal drops spaces and signs", InputContentType::Decimal, InputLineType::SingleLine, " +7 ", "7"},
        {"single line drops line feeds", InputContentType::Standard, InputLineType::SingleLine, "一\n二\t三", "一二三"},
        {"multi line keeps line feeds only", InputContentType::Standard, InputLineType::MultiLine, "一\n二\t三",
         "一\n二三"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& field = UiBuild::InputField(CanvasObject(), c.Name, Vec2(300.0f, 60.0f));
        field.SetContentType(c.Content);
        field.SetLineType(c.Lines);
        ASSERT_TRUE(_driver.Type(field, c.Typed));
        EXPECT_EQ(field.Text(), c.Kept);
        field.SetText(c.Typed);
        EXPECT_EQ(field.Text(), c.Kept) << "set by code";
    }

    // Switching a field to decimal filters what it holds.
    auto& amount = UiBuild::InputField(CanvasObject(), "amount", Vec2(300.0f, 60.0f));
    amount.SetText("¥1,000.50");
    std::vector<std::string> changes;
    auto changed = amount.OnValueChanged().Subscribe([&](const std::string& text) { changes.push_back(text); });
    amount.SetContentType(InputContentType::Decimal);
    EXPECT_EQ(amount.Text(), "1000.50");
    EXPECT_EQ(changes, (std::vector<std::string>{"1000.50"}));
}

TEST_F(InputFieldModeTest, SubmitKeyReadOnlyAndMultiLineEnter) {
    auto& field = UiBuild::InputField(CanvasObject(), "chat", Vec2(300.0f, 60.0f));
    std::vector<std::string> journal;
    auto submitted = field.OnSubmit().Subscribe([&](const std::string& text) { journal.push_back("submit " + text); });
    auto ended = field.OnEndEdit().Subscribe([&](const std::string& text) { journal.push_back("end " + text); });

    ASSERT_TRUE(_driver.Type(field, "你好"));
    _driver.TapKey(Key::Enter);
    EXPECT_EQ(journal, (std::vector<std::string>{"end 你好", "submit 你好"})) << "the edit ends first";
    EXPECT_FALSE(field.IsFocused());

    // Read-only: focusable, but typing, deleting and submitting do nothing; code still sets the text.
    journal.clear();
    field.SetReadOnly(true);
    ASSERT_TRUE(_driver.Type(field, "!"));
    EXPECT_TRUE(field.IsFocused());
    _driver.TapKey(Key::Backspace);
    EXPECT_EQ(field.Text(), "你好");
    _driver.TapKey(Key::Enter);
    EXPECT_EQ(journal, (std::vector<std::string>{"end 你好"}));
    field.SetText("发送中");
    EXPECT_EQ(field.Text(), "发送中");

    // Another submit key: in a multi-line field Enter types a line feed, Tab submits.
    journal.clear();
    field.SetReadOnly(false);
    field.SetLineType(InputLineType::MultiLine);
    field.SetSubmitKey(Key::Tab);
    field.SetText("");
    ASSERT_TRUE(_driver.Type(field, "一"));
    _driver.TapKey(Key::Enter);
    ASSERT_TRUE(field.IsFocused());
    _engine.Input().QueueText("二");
    _driver.Frame();
    _driver.TapKey(Key::Tab);
    EXPECT_EQ(journal, (std::vector<std::string>{"end 一\n二", "submit 一\n二"}));

    // No submit key and a single line: Enter neither submits nor ends the edit.
    journal.clear();
    field.SetLineType(InputLineType::SingleLine);
    field.SetSubmitKey(Key::None);
    ASSERT_TRUE(_driver.Type(field, "三"));
    _driver.TapKey(Key::Enter);
    EXPECT_TRUE(field.IsFocused());
    EXPECT_TRUE(journal.empty());
}

// An input method's composition shows after the text without joining it; Enter while composing, and in the frame
// after the composition changed, belongs to the input method: it neither submits nor ends the edit.
TEST_F(InputFieldModeTest, ACompositionShowsAfterTheTextAndKeepsEnterUntilItIsCommitted) {
    auto& field = UiBuild::InputField(CanvasObject(), "chat", Vec2(300.0f, 60.0f));
    std::vector<std::string> submits;
    auto submitted = field.OnSubmit().Subscribe([&](const std::string& text) { submits.push_back(text); });
    ASSERT_TRUE(_driver.Type(field, "你"));
    ASSERT_NE(field.TextComponent(), nullptr);

    _engine.Input().QueueComposition("hao");
    _driver.Frame();
    EXPECT_TRUE(_engine.Input().ComposingText());
    EXPECT_EQ(field.Composition(), "hao");
    EXPECT_EQ(field.Text(), "你") << "the composition is not text yet";
    EXPECT_EQ(field.TextComponent()->Text(), "你hao");
    _driver.TapKey(Key::Enter);
    EXPECT_TRUE(field.IsFocused()) << "Enter picks the input method's word";
    EXPECT_TRUE(submits.empty());

    // The word is committed: the composition goes, the text takes the word; the next Enter in the frame right
    // after is still the input method's, a later one submits.
    _engine.Input().QueueText("好");
    _driver.Frame();
    EXPECT_EQ(field.Composition(), "");
    EXPECT_EQ(field.Text(), "你好");
    EXPECT_EQ(field.TextComponent()->Text(), "你好");
    _engine.Input().QueueKey(Key::Enter, true);
    _driver.Frame();
    _engine.Input().QueueKey(Key::Enter, false);
    _driver.Frame();
    EXPECT_TRUE(submits.empty()) << "the frame right after the composition changed";
    _driver.TapKey(Key::Enter);
    EXPECT_EQ(submits, (std::vector<std::string>{"你好"}));

    // A composition left open when the edit ends is dropped from view; invalid UTF-8 is never queued.
    ASSERT_TRUE(_driver.Type(field, "!"));
    _engine.Input().QueueComposition("ma");
    _driver.Frame();
    EXPECT_EQ(field.TextComponent()->Text(), "你好!ma");
    field.DeactivateInputField();
    EXPECT_EQ(field.Composition(), "");
    EXPECT_EQ(field.TextComponent()->Text(), "你好!");
    _engine.Input().QueueComposition("");
    _engine.Input().QueueComposition("\xff");
    _driver.Frame();
    EXPECT_EQ(_engine.Input().Composition(), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
