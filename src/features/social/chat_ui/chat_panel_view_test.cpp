/*
 * Drives the chat panel, built from its template in a test engine, through its public calls and
 * through simulated typing and key presses, then checks what the view and its template parts show.
 * Time enters only as the number given to Tick, so idle spells of many seconds pass at once and an
 * interaction between two ticks counts from the earlier one. The fake soft keyboard is shared
 * between the engine and the fixture, so a test plays the platform by changing its status before
 * the step that reads it.
 */
#include "features/social/chat_ui/chat_panel_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/soft_keyboard.hpp"
#include "engine/ui/text_metrics.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "engine/ui/ui_world.hpp"
#include "features/social/chat_ui/chat_panel_template.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {
namespace {

using Engine::SoftKeyboardStatus;

// Builds a message whose id is 32 characters long: 30 fixed ones and two digits from 10 to 99, so
// sequence 1 ends in "11". Ids repeat after 90 sequence numbers, which is more than a test here
// uses.
Shared::ChatMessage Line(std::int64_t sequence, std::string player, std::string name, std::string text) {
    return {sequence, "0123456789abcdef0123456789abcd" + std::to_string(10 + sequence % 90), std::move(player),
            std::move(name), std::move(text)};
}

// Opens a fresh panel for each test, at time 0 and ready to send. The view starts out unavailable,
// so without the SetSending call in SetUp, Submit would raise nothing.
class ChatPanelViewTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _engine.Ui().SetSoftKeyboard(keyboard);
        Engine::UiBuild::EventSystem(_engine.CreateObject("[UiInput]"));
        root = &Ui::Testing::RootWithViews(_engine, "Chat", {{ChatPanelTemplate()}});
        view = &root->Show<ChatPanelView>();
        view->SetSending(true, false);
        view->Tick(0.0);
    }

    // Finds a template part by its path below the view's object. Neither lookup is checked for
    // null, so renaming an object in the template ends the test run with a crash here and not with
    // a failed expectation.
    template <class T>
    T& Part(std::string_view path) const {
        return *view->Object().FindChild(path)->GetComponent<T>();
    }
    Engine::InputField& Input() const { return Part<Engine::InputField>("Expanded/Input"); }
    Engine::Button& Send() const { return Part<Engine::Button>("Expanded/Send"); }
    Engine::ScrollRect& Scroll() const { return Part<Engine::ScrollRect>("Expanded/History"); }
    Engine::RichTextLabel& History() const { return Part<Engine::RichTextLabel>("Expanded/History/Content/Text"); }

    std::shared_ptr<Engine::FakeSoftKeyboard> keyboard = std::make_shared<Engine::FakeSoftKeyboard>();
    Ui::InGameUiRoot* root = nullptr;
    ChatPanelView* view = nullptr;
    Engine::UiTestDriver driver{_engine};
};

TEST_F(ChatPanelViewTest, CollapsesAfterTheIdleTimeButNeverWhileTyping) {
    view->Expand();
    ASSERT_TRUE(view->IsExpanded());
    view->Tick(4.9);
    EXPECT_TRUE(view->IsExpanded());
    // The limit itself counts as idle: with the default of 5 s the panel is still open at 4.9 and
    // closed at exactly 5.0.
    view->Tick(5.0);
    EXPECT_FALSE(view->IsExpanded()) << "5 s after the last interaction";

    view->Tick(10.0);
    // Expanding counts as an interaction at the last ticked time, here 10, which is why the tick
    // comes first.
    view->Expand();
    view->FocusInput();
    ASSERT_TRUE(view->IsTyping());
    // This is 20 s after the panel opened, well past the limit. The idle time then runs from 30,
    // the last moment of typing, so the panel closes at 35.
    view->Tick(30.0);
    EXPECT_TRUE(view->IsExpanded()) << "typing keeps it open";
    view->StopTyping();
    view->Tick(34.9);
    EXPECT_TRUE(view->IsExpanded());
    view->Tick(35.0);
    EXPECT_FALSE(view->IsExpanded());

    // A soft keyboard that is up counts as typing; closing and opening the view collapse it.
    view->Tick(40.0);
    view->Expand();
    // The input has no focus after this Expand, so the keyboard's status alone has to hold the
    // panel open from 40 to 60.
    keyboard->Current.Status = SoftKeyboardStatus::Visible;
    view->Tick(60.0);
    EXPECT_TRUE(view->IsExpanded());
    keyboard->Current = {};
    // No tick runs after the keyboard goes away, so the panel is still expanded here and only
    // closing and opening can collapse it.
    view->Close();
    view->Open();
    EXPECT_FALSE(view->IsExpanded());
}

TEST_F(ChatPanelViewTest, SendsOnlyNonBlankTextAndLocksTheInputWhilePending) {
    std::vector<std::string> sent;
    auto subscription = view->SendRequested().Subscribe([&](const std::string& text) { sent.push_back(text); });
    view->Expand();
    Input().SetText("   ");
    EXPECT_FALSE(Send().Interactable()) << "blank";
    view->Submit();
    EXPECT_TRUE(sent.empty());

    // Emptied first, so that the sent text compared below is the typed text alone.
    Input().SetText("");
    ASSERT_TRUE(driver.Type(Input(), "大家好"));
    view->Tick(1.0);  // the player is seen typing
    ASSERT_TRUE(Send().Interactable());
    driver.TapKey(Engine::Key::Enter);  // the input's submit key sends, like the button
    EXPECT_EQ(sent, (std::vector<std::string>{"大家好"}));
    EXPECT_TRUE(Input().IsFocused()) << "the player typing goes on typing";

    view->SetSending(true, true);
    EXPECT_EQ(Part<Engine::TextLabel>("Expanded/Send/Label").Text(), "发送中");
    EXPECT_FALSE(Send().Interactable());
    EXPECT_TRUE(Input().ReadOnly());
    view->Submit();
    EXPECT_EQ(sent.size(), 1u) << "nothing while pending";

    // The order a presenter follows once a line is accepted: end the pending state, which unlocks
    // the input, then empty the draft.
    view->SetSending(true, false);
    view->ClearDraft();
    EXPECT_EQ(view->Draft(), "");
    EXPECT_EQ(Part<Engine::TextLabel>("Expanded/Send/Label").Text(), "发送");
    EXPECT_FALSE(Input().ReadOnly());

    // Not available (the client is not ready): the button stays off.
    Input().SetText("再来");
    // The draft is not blank and nothing is pending, so availability is the only thing left that
    // can turn the button off.
    view->SetSending(false, false);
    EXPECT_FALSE(Send().Interactable());
    view->Submit();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ChatPanelViewTest, ACancelOnTheSoftKeyboardKeepsTheDraft) {
    view->Expand();
    view->FocusInput();
    keyboard->Current.Status = SoftKeyboardStatus::Visible;
    Input().AppendText("草稿");
    // The status has to change before the field is deactivated, because the end of the edit is
    // where a cancel is told from the done key.
    keyboard->Current.Status = SoftKeyboardStatus::Canceled;
    Input().DeactivateInputField();
    Input().SetText("");  // the platform's cancel empties the field
    EXPECT_EQ(view->Draft(), "草稿");

    // The done key sends.
    std::vector<std::string> sent;
    auto subscription = view->SendRequested().Subscribe([&](const std::string& text) { sent.push_back(text); });
    view->FocusInput();
    keyboard->Current.Status = SoftKeyboardStatus::Done;
    Input().DeactivateInputField();
    // No tick runs in between, so the line goes out while the field is being deactivated. Nothing
    // was typed again either, so this also shows that the kept draft is what gets sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"草稿"}));
}

TEST_F(ChatPanelViewTest, NamesOwnLinesAndColoursEachSenderInOrder) {
    view->Present(
        {Line(1, "a", "阿明", "<color=red>你好</color>"), Line(2, "me", "本人", "嗨"), Line(3, "b", "小B", "1"),
         Line(4, "c", "小C", "2"), Line(5, "d", "小D", "3"), Line(6, "a", "阿明", "又是我")},
        "me");
    auto& history = History();
    EXPECT_EQ(history.Text(), "阿明：<color=red>你好</color>\n我：嗨\n小B：1\n小C：2\n小D：3\n阿明：又是我");
    EXPECT_EQ(history.VisibleText(), history.Text()) << "peer text is never markup";
    const auto& palette = ChatNameColors::Palette;
    const auto& spans = history.ColorSpans();
    ASSERT_EQ(spans.size(), 6u);
    // Start and length count characters, not UTF-8 bytes, and the length takes in the colon. The
    // second name starts at 25: 3 for the first name, 11 for the opening tag, 2 for the text, 8
    // for the closing tag and 1 for the line break.
    const std::vector<std::pair<std::int32_t, std::int32_t>> ranges{{0, 3},  {25, 2}, {29, 3},
                                                                    {34, 3}, {39, 3}, {44, 3}};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(std::make_pair(spans[i].Start, spans[i].Length), ranges[i]) << i;
    }
    EXPECT_EQ(spans[0].Color, palette[0]);
    EXPECT_EQ(spans[1].Color, palette[1]) << "own lines are coloured too";
    // Senders are numbered by first appearance: a 0, me 1, b 2, c 3, d 4. For d, 4 * 0.618034 =
    // 2.472136, which leaves a hue of 0.472136.
    EXPECT_EQ(spans[4].Color, ChatNameColors::FromHsv(static_cast<float>(std::fmod(4 * 0.618034, 1.0)), 0.4f, 1.0f))
        << "the fifth sender takes the golden-ratio hue";
    EXPECT_EQ(spans[5].Color, palette[0]) << "a sender keeps its colour";
    EXPECT_EQ(history.ColorAt(3), history.Color()) << "only the names are coloured";
}

TEST_F(ChatPanelViewTest, ReadingOlderLinesStaysPutWhenALineDropsOffTheTop) {
    std::vector<Shared::ChatMessage> lines;
    // Thirty lines overflow the scroll view; if they fitted, the view would count as at the latest
    // line wherever it was scrolled.
    for (int i = 1; i <= 30; ++i) {
        lines.push_back(Line(i, "p" + std::to_string(i % 3), "玩家", "第" + std::to_string(i) + "行"));
    }
    view->Expand();
    view->Present(lines, "me");
    ASSERT_TRUE(view->IsAtLatest());
    Scroll().SetVerticalNormalizedPosition(0.5f);  // reading older lines
    ASSERT_FALSE(view->IsAtLatest());
    const float offset = Scroll().Content()->AnchoredPosition().y;

    // One line goes and one comes, so the history keeps its height. An unchanged offset would
    // therefore show the reader text one line further on.
    lines.erase(lines.begin());
    lines.push_back(Line(31, "p1", "玩家", "第31行"));
    view->Present(lines, "me");
    const float lineHeight = Engine::MeasureText(_engine.Ui().Metrics(), "玩家：第1行", ChatHistoryFontSize).Height;
    EXPECT_FLOAT_EQ(Scroll().Content()->AnchoredPosition().y, offset - lineHeight)
        << "the text moves up by the dropped line, so the view follows it";

    // At the latest line a new one keeps it there.
    view->JumpToLatest();
    // The same exchange as before, but from the bottom the view must follow the new line and not
    // hold its place.
    lines.erase(lines.begin());
    lines.push_back(Line(32, "p2", "玩家", "第32行"));
    view->Present(lines, "me");
    EXPECT_TRUE(view->IsAtLatest());
}

TEST_F(ChatPanelViewTest, JumpToLatestShowsOnlyWithUnreadLinesWhileScrolledUp) {
    std::vector<Shared::ChatMessage> lines;
    for (int i = 1; i <= 30; ++i) {
        lines.push_back(Line(i, "p", "玩家", "消息"));
    }
    view->Expand();
    view->Present(lines, "me");
    auto latest = [&] { return view->Object().FindChild("Expanded/Latest")->ActiveSelf(); };
    view->SetUnread(1);
    EXPECT_FALSE(latest()) << "at the latest line";
    // 1.0 is the top of the history, the far end from the newest line.
    Scroll().SetVerticalNormalizedPosition(1.0f);
    view->Tick(1.0);
    EXPECT_TRUE(latest());
    view->SetUnread(0);
    EXPECT_FALSE(latest()) << "nothing unread";
    EXPECT_FALSE(view->Object().FindChild("Compact/Open/Unread")->ActiveSelf());
    // SetUnread has to update the button and the dot at once, as no tick follows it here.
    view->SetUnread(2);
    view->JumpToLatest();
    EXPECT_FALSE(latest());
    EXPECT_TRUE(view->IsAtLatest());
    // Jumping does not reset the unread count, which stays 2 until SetUnread is called. ActiveSelf
    // reads the dot's own flag, so the state of the compact group around it does not matter.
    EXPECT_TRUE(view->Object().FindChild("Compact/Open/Unread")->ActiveSelf()) << "the dot shows unread lines";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
