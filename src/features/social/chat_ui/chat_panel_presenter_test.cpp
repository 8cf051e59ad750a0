/*
 * Drives a real ChatPanelPresenter against a shown ChatPanelView, a chat replica and a client
 * entry, while the fixture plays the host. Publish writes a line into the replica, Sent runs the
 * entry's intent phase and drains the queued commands, and Answer feeds back a result for one of
 * them. Time is the field now, and the presenter learns of a change to it when Tick is called with
 * it. The tests therefore set now, tick, act, and then look at the view, the pending id and the
 * recorded tips.
 */
#include "features/social/chat_ui/chat_panel_presenter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/chat_ui/chat_panel_template.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultStatus;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

// Pads n with zeros on the left to 32 characters: Id(1) is 31 zeros and a 1, Id(903) is 29 zeros
// and 903. Equal numbers give equal ids, so a test can predict the id of the next line.
std::string Id(int n) {
    std::string id = std::to_string(n);
    return std::string(32 - id.size(), '0') + id;
}

class ChatPanelPresenterTest : public Engine::Testing::EngineTest {
protected:
    // The replica is registered before registrations are frozen, and the entry is initialised
    // before it is started. The presenter comes last because its constructor takes a reference to
    // the view that Show returned.
    void SetUp() override {
        EngineTest::SetUp();
        Engine::UiBuild::EventSystem(_engine.CreateObject("[UiInput]"));
        root = &Ui::Testing::RootWithViews(_engine, "Chat", {{ChatPanelTemplate()}});
        view = &root->Show<ChatPanelView>();
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        presenter = std::make_unique<ChatPanelPresenter>(
            *view, replica, entry, "me",
            [this](std::string_view message, Ui::UiTipKind kind) {
                // The suffix keeps the kind beside the text, so one comparison of Tips checks
                // both. Whatever is not Error is written as a warning.
                Tips.push_back(std::string(message) + (kind == Ui::UiTipKind::Error ? " (error)" : " (warning)"));
                return true;
            },
            [this] { return Id(++requests); });
    }

    // Answer names the same authority, host, when it enqueues a result. Before this call the
    // client is not ready and the send button stays off.
    void MakeReady() { entry->BindAuthority("host", "session.1", 1, 0, true); }

    // A line the host published, applied here.
    void Publish(std::int64_t sequence, std::string player, std::string text, std::string requestId = {}) {
        // Sequence 3 gets Id(903), well away from the small numbers the presenter's own ids start
        // from, so a published line does not end a pending one by accident. A test that wants that
        // match passes the id itself.
        if (requestId.empty()) requestId = Id(900 + static_cast<int>(sequence));
        Shared::ChatMessage line{sequence, requestId, player, "玩家" + player, text};
        auto transaction = registry->BeginTransaction();
        transaction->Apply(Networking::Protocol::DomainEventRecord{Shared::ChatRules::Event, Shared::ChatRules::Schema,
                                                                   RecordJson::Write(line)});
        transaction->Commit();
        transaction->Dispose();
    }

    // Commands are handed over in the ClientIntent phase, so the tick must come before the drain.
    // The queue is emptied, so a second call returns just what was sent since the first.
    std::vector<CommandMessage> Sent() {
        entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<CommandMessage> sent;
        CommandMessage message;
        while (entry->TryDequeueCommand(message)) {
            sent.push_back(message);
        }
        return sent;
    }

    // The instance id and sequence are copied from the command, which ties the result to it. The
    // ClientApplyEarly tick then delivers the result, so the presenter has reacted by the time
    // this returns.
    void Answer(const CommandMessage& command, CommandResultStatus status, std::string reason) {
        Networking::Protocol::CommandResultMessage result;
        result.ClientInstanceId = command.ClientInstanceId;
        result.CommandSequence = command.CommandSequence;
        result.Status = status;
        result.Reason = std::move(reason);
        result.ResultingRevision = 1;
        ASSERT_TRUE(entry->TryEnqueueCommandResult("host", result, 0));
        entry->Tick(RuntimePhase::ClientApplyEarly, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
    }

    // Types `text` into the open panel and presses send.
    void Type(const std::string& text) {
        // The view ignores Submit while collapsed, so it is expanded first. The presenter's Tick
        // comes before Submit to bring the sending state and the time up to date.
        view->Expand();
        view->Object().FindChild("Expanded/Input")->GetComponent<Engine::InputField>()->SetText(text);
        presenter->Tick(now);
        view->Submit();
    }

    // Members are constructed in the order declared, and the entry's initialiser uses the
    // registry, so the registry must stay above it.
    std::shared_ptr<Pellowick::Client::Replication::ClientReplicaRegistry> registry =
        std::make_shared<Pellowick::Client::Replication::ClientReplicaRegistry>(
            std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<ChatReplica> replica = ChatReplica::Create();
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> entry =
        std::make_shared<Pellowick::Client::Entry::ClientEntry>("client.1", registry, registry, "catalog");
    Ui::InGameUiRoot* root = nullptr;
    ChatPanelView* view = nullptr;
    std::unique_ptr<ChatPanelPresenter> presenter;
    std::vector<std::string> Tips;
    // Rises by one for each id the presenter asks for, so the first line sent carries Id(1).
    int requests = 0;
    double now = 0.0;
};

// Three lines arrive and one is the local player's, so three are shown in the history but two
// float and count as unread.
TEST_F(ChatPanelPresenterTest, OtherPlayersLinesFloatAndCountUntilTheLatestIsSeen) {
    presenter->Tick(now);
    Publish(3, "p1", "有人吗");
    Publish(4, "me", "我在");
    Publish(5, "p2", "来了");
    presenter->Tick(now += 0.1);
    EXPECT_EQ(view->PreviewCount(), 2u) << "own lines do not float";
    EXPECT_EQ(view->UnreadCount(), 2);
    EXPECT_EQ(view->Messages().size(), 3u);
    presenter->Tick(now += 0.1);
    EXPECT_EQ(view->UnreadCount(), 2) << "a version seen once counts once";

    // Expand itself does not touch the unread count; it falls to 0 at the presenter's next Tick.
    view->Expand();
    presenter->Tick(now += 0.1);
    EXPECT_EQ(view->UnreadCount(), 0) << "the latest line is in view";
    Publish(6, "p1", "好");
    presenter->Tick(now += 0.1);
    EXPECT_EQ(view->PreviewCount(), 2u) << "no preview while expanded";
    EXPECT_EQ(view->UnreadCount(), 0);
}

TEST_F(ChatPanelPresenterTest, SendsThroughTheClientEntryAndShowsTheHostsRefusal) {
    // The view stops this Submit itself because sending is not available, so the presenter is not
    // asked and shows no tip.
    Type("你好");
    EXPECT_FALSE(view->Object().FindChild("Expanded/Send")->GetComponent<Engine::Button>()->Interactable())
        << "not ready: the send button is off";
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Tips.empty());

    MakeReady();
    Tips.clear();
    Type("你好");
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].CommandTypeId, Shared::ChatRules::Command);
    std::optional<Shared::ChatRequest> request;
    ASSERT_TRUE(RecordJson::TryRead(sent[0].Payload, request));
    // The id is still Id(1): the attempt made before the client was ready used none up.
    EXPECT_EQ(*request, (Shared::ChatRequest{Id(1), "你好"}));
    ASSERT_EQ(presenter->PendingRequestId(), Id(1));
    EXPECT_TRUE(view->IsPending());
    view->Submit();
    EXPECT_TRUE(Sent().empty()) << "one line at a time";

    // The host refuses: its reason is shown, the draft stays for another try.
    Answer(sent[0], CommandResultStatus::Rejected, "发送太快，请稍后再试");
    EXPECT_EQ(Tips, (std::vector<std::string>{"发送太快，请稍后再试 (error)"}));
    EXPECT_FALSE(presenter->PendingRequestId());
    EXPECT_FALSE(view->IsPending());
    EXPECT_EQ(view->Draft(), "你好");

    // Accepted (sent once the host's pace allows another line): released and the draft cleared.
    Tips.clear();
    // The pace runs from the time a line was sent, even one the host rejected, so time must move
    // on first. The draft was kept, so Submit is enough without typing it again.
    now += Shared::ChatRules::SendIntervalSeconds;
    presenter->Tick(now);
    view->Submit();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0], CommandResultStatus::Accepted, "");
    EXPECT_FALSE(presenter->PendingRequestId());
    EXPECT_EQ(view->Draft(), "");
    EXPECT_TRUE(Tips.empty());
}

// The client keeps the host's pace itself: a line within 1.5 s of the last one sent is refused here with the
// host's words and never sent; at 1.5 s it goes.
TEST_F(ChatPanelPresenterTest, ALineSentTooSoonIsRefusedBeforeAnythingIsSent) {
    MakeReady();
    Tips.clear();
    Type("第一句");
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0], CommandResultStatus::Accepted, "");
    ASSERT_FALSE(presenter->PendingRequestId());

    // The first line went at 0, so these times all fall inside the 1.5 s. The line at 1.5 passes
    // right after the refusal at 1.49, which shows that a refused attempt does not restart the
    // pace.
    for (const double later : {0.0, 0.5, 1.49}) {
        Tips.clear();
        now = later;
        Type("第二句");
        EXPECT_TRUE(Sent().empty()) << later;
        EXPECT_FALSE(presenter->PendingRequestId()) << later;
        EXPECT_EQ(Tips, (std::vector<std::string>{"发送太快，请稍后再试 (warning)"})) << later;
        EXPECT_EQ(view->Draft(), "第二句") << later;
    }
    Tips.clear();
    now = 1.5;
    Type("第二句");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(Tips.empty());
}

// The host's history may show the own line before the command's answer comes: the line is no longer pending, its
// draft is cleared, and the next line within the pace is refused here with the pause text (not dropped unsaid).
TEST_F(ChatPanelPresenterTest, TheOwnLineInTheHistoryEndsItsPendingBeforeTheAnswer) {
    MakeReady();
    Tips.clear();
    Type("第一句");
    ASSERT_EQ(Sent().size(), 1u);
    ASSERT_EQ(presenter->PendingRequestId(), Id(1));
    // Same request id but another player: both the id and the player must match to end the pending
    // state.
    Publish(1, "other", "别人的话", Id(1));
    presenter->Tick(now);
    EXPECT_TRUE(presenter->PendingRequestId()) << "another player's line with the same id is not ours";
    Publish(2, "me", "第一句", Id(1));
    presenter->Tick(now);
    EXPECT_FALSE(presenter->PendingRequestId());
    EXPECT_FALSE(view->IsPending());
    EXPECT_EQ(view->Draft(), "");

    // Ending the pending state early does not lift the pace: 0.4 s after the first line, the
    // second is still refused.
    now = 0.4;
    Type("第二句");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Tips, (std::vector<std::string>{"发送太快，请稍后再试 (warning)"}));
    EXPECT_EQ(view->Draft(), "第二句");
}

TEST_F(ChatPanelPresenterTest, ABadLineOrALostAnswerNeverLeavesItPending) {
    MakeReady();
    // One character over the limit of 80. The refusal does not start the pace either, as the next
    // line is sent at the same time, 0.
    Type(std::string(81, 'a'));
    EXPECT_EQ(Tips, (std::vector<std::string>{"消息为空或超过80个字 (warning)"}));
    EXPECT_TRUE(Sent().empty());

    Tips.clear();
    Type("在吗");
    ASSERT_EQ(Sent().size(), 1u);
    // The line went at 0 and is never answered: at 14.9 s it is still pending, and reaching 15 s
    // is enough to release it.
    presenter->Tick(now += 14.9);
    EXPECT_TRUE(presenter->PendingRequestId());
    presenter->Tick(now += 0.1);
    EXPECT_FALSE(presenter->PendingRequestId()) << "15 s without an answer";
    EXPECT_EQ(Tips, (std::vector<std::string>{"暂未收到确认，请稍后重试 (warning)"}));
    EXPECT_EQ(view->Draft(), "在吗");
    EXPECT_FALSE(view->IsPending());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
