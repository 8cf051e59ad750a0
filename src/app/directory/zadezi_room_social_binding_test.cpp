/*
 * Drives the binding with a scripted service, a clock moved by hand and a snapshot that the tests
 * replace. Show publishes a new lobby state, Open stands for a tap, and Frame advances the clock
 * and runs both phases in their working order. The service records each request and leaves its
 * task open until the test sets Answer, so slow, failed and late replies can be placed between any
 * two frames. The clock starts at 5.0 s, and the times in the comments below count from there.
 */
#include "app/directory/zadezi_room_social_binding.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Directory {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Runtime::ZadEziLobbyAccountSnapshot;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyPlayerSnapshot;
using Runtime::ZadEziLobbySnapshot;
using Runtime::ZadEziLobbySnapshotFields;

// Profile cards on demand: each request waits for the test to answer it.
class ScriptedSocialService final : public Services::IGamePlayerSocialService {
public:
    // One recorded call. Answer completes the task the binding is holding, and StillCurrent can be
    // called whenever the test wants to probe it.
    struct Request {
        std::string Owner;
        std::string Target;
        std::function<bool()> StillCurrent;
        TaskCompletionSource<std::optional<std::string>> Answer;
    };

    // These point into the fixture, so the tests can read them without going through the service.
    // They must be set before the binding uses the service, since the methods dereference them
    // unchecked.
    std::vector<std::shared_ptr<Request>>* Requests = nullptr;
    bool* Closed = nullptr;
    int* Disposals = nullptr;
    std::optional<std::string> PendingError;

    bool IsValidIdentity(const std::string& identity) const override {
        // Searching backwards from position 0 is a prefix test: "open-me" passes, "not-an-id" and
        // an empty id fail.
        return !identity.empty() && identity.rfind("open-", 0) == 0;
    }
    Task<std::optional<std::string>> ShowProfileAsync(std::string owner, std::string target,
                                                      std::function<bool()> stillCurrent) override {
        auto request = std::make_shared<Request>();
        request->Owner = std::move(owner);
        request->Target = std::move(target);
        request->StillCurrent = std::move(stillCurrent);
        Requests->push_back(request);
        return request->Answer.GetTask();
    }
    // Reading clears the flag, so one close is seen by one ingress only.
    bool TakeClosed() override { return std::exchange(*Closed, false); }
    std::optional<std::string> TakeError() override { return std::exchange(PendingError, std::nullopt); }
    void Dispose() override { ++*Disposals; }
};

// The id is not moved, because the display name in the same call also reads it and the order in
// which arguments are evaluated is unspecified.
ZadEziLobbyPlayerSnapshot Player(std::string id, std::string openId, bool local = false, bool online = true,
                                 std::string avatar = {}) {
    return ZadEziLobbyPlayerSnapshot(id, "名 " + id, online, false, local, false, std::move(openId), std::move(avatar));
}

class RoomSocialBindingTest : public ::testing::Test {
protected:
    RoomSocialBindingTest() {
        auto service = std::make_unique<ScriptedSocialService>();
        service->Requests = &requests;
        service->Closed = &closed;
        service->Disposals = &disposals;
        // Taken before the pointer is moved into the binding, which owns the service from then on.
        social = service.get();
        // The lambda reads the member at each call, so a later Show takes effect without touching
        // the binding.
        binding = std::make_unique<ZadEziRoomSocialBinding>([this] { return snapshot; },
                                                            [this](const std::string& text) { notices.push_back(text); },
                                                            std::move(service), clock);
        Show(ZadEziLobbyFlowState::Gameplay,
             {Player("p-me", "open-me", true), Player("p-friend", "open-friend"), Player("p-other", "open-other")});
        EXPECT_TRUE(binding->InitializeAsync(CancellationToken::None()).IsCompletedSuccessfully());
        EXPECT_TRUE(binding->StartAsync(CancellationToken::None()).IsCompletedSuccessfully());
    }
    ~RoomSocialBindingTest() override { binding->Dispose(); }

    // The account is fixed to "open-me"; flow, players and room are what a test can vary.
    void Show(ZadEziLobbyFlowState flow, std::vector<ZadEziLobbyPlayerSnapshot> players, std::string roomId = "room-1") {
        ZadEziLobbySnapshotFields fields;
        fields.FlowState = flow;
        fields.RoomId = std::move(roomId);
        fields.Account.emplace("open-me", "union-me", "我", "");
        fields.Players = std::move(players);
        snapshot = std::make_shared<const ZadEziLobbySnapshot>(std::move(fields));
    }
    // One frame: results, then presentation.
    void Frame(double seconds = 0.1) {
        // The clock moves first, so both phases see the same time: the first default frame runs at
        // 5.1 s.
        clock->Advance(seconds);
        const RuntimeTickContext context(0, 0, seconds, clock->ElapsedSeconds(), false, 0.0);
        binding->Tick(RuntimePhase::TransportIngress, context);
        binding->Tick(RuntimePhase::Presentation, context);
    }

    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>(5.0);
    std::shared_ptr<const ZadEziLobbySnapshot> snapshot;
    std::vector<std::shared_ptr<ScriptedSocialService::Request>> requests;
    bool closed = false;
    int disposals = 0;
    std::vector<std::string> notices;
    ScriptedSocialService* social = nullptr;
    // Declared last and so destroyed first, while the counters, lists and snapshot used by its
    // service and callbacks still exist.
    std::unique_ptr<ZadEziRoomSocialBinding> binding;
};

TEST_F(RoomSocialBindingTest, TheRosterOffersProfilesOnlyForOtherMembersWithAValidOpenId) {
    // Each row isolates one rule: the local player, a valid member, an offline member who still
    // gets a profile, an empty id, a malformed id, and a second entry with the local open id. The
    // http avatar is expected to come back empty, the https one unchanged.
    Show(ZadEziLobbyFlowState::Gameplay,
         {Player("p-me", "open-me", true), Player("p-friend", "open-friend", false, true, "https://zadezi.com/a.png"),
          Player("p-offline", "open-off", false, false, "http://zadezi.com/a.png"), Player("p-none", ""),
          Player("p-bad", "not-an-id"), Player("p-same", "open-me")});
    const auto roster = binding->Capture();
    struct Row {
        const char* id;
        bool profile;
        const char* status;
        const char* avatar;
    };
    const Row expected[] = {
        {"p-me", false, "已连接", ""},        {"p-friend", true, "已连接", "https://zadezi.com/a.png"},
        {"p-offline", true, "已离线", ""},    {"p-none", false, "已连接", ""},
        {"p-bad", false, "已连接", ""},       {"p-same", false, "已连接", ""},
    };
    // Asserted rather than expected, since the loop indexes both lists by the same position.
    ASSERT_EQ(roster.size(), std::size(expected));
    for (std::size_t index = 0; index < roster.size(); ++index) {
        EXPECT_EQ(roster[index].PlayerId, expected[index].id);
        EXPECT_EQ(roster[index].HasSocialProfile, expected[index].profile) << expected[index].id;
        EXPECT_EQ(roster[index].NetworkStatus, expected[index].status) << expected[index].id;
        EXPECT_EQ(roster[index].AvatarUrl, expected[index].avatar) << expected[index].id;
        EXPECT_FALSE(roster[index].SocialBusy);
    }
    EXPECT_EQ(roster[1].DisplayName, "名 p-friend");

    // The typed null pointer picks the constructor; a bare nullptr would fit both unique_ptr
    // overloads and not compile.
    ZadEziRoomSocialBinding withoutService([this] { return snapshot; }, {},
                                           std::unique_ptr<Services::IGamePlayerSocialService>());
    for (const auto& row : withoutService.Capture()) EXPECT_FALSE(row.HasSocialProfile) << row.PlayerId;
    withoutService.Dispose();
}

TEST_F(RoomSocialBindingTest, ACardAskedForBeforeGameplayOpensOnceGameplayBegins) {
    Show(ZadEziLobbyFlowState::InRoom, snapshot->Players());
    binding->Open("p-friend");
    Frame();
    Frame();
    EXPECT_TRUE(requests.empty());
    // Two frames outside gameplay start nothing, yet the tap is still held, which marks the row
    // busy.
    EXPECT_TRUE(binding->Capture()[1].SocialBusy);

    Show(ZadEziLobbyFlowState::Gameplay, snapshot->Players());
    Frame();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->Owner, "open-me");
    EXPECT_EQ(requests[0]->Target, "open-friend");
    EXPECT_TRUE(requests[0]->StillCurrent());

    // The check follows the room: the member leaving, or another room, ends it.
    Show(ZadEziLobbyFlowState::Gameplay, {Player("p-me", "open-me", true)});
    EXPECT_FALSE(requests[0]->StillCurrent());
    Show(ZadEziLobbyFlowState::Gameplay, {Player("p-me", "open-me", true), Player("p-friend", "open-friend")}, "room-2");
    // The member is back with the same ids, so the changed room alone makes the check fail.
    EXPECT_FALSE(requests[0]->StillCurrent());
}

TEST_F(RoomSocialBindingTest, AMemberWhoLeftBeforeTheTickIsReportedOnce) {
    binding->Open("p-other");
    Show(ZadEziLobbyFlowState::Gameplay, {Player("p-me", "open-me", true), Player("p-friend", "open-friend")});
    // This frame finds the member missing and stores the text, the next one delivers it, and the
    // third shows that it is not repeated.
    Frame();
    EXPECT_TRUE(requests.empty());
    Frame();
    Frame();
    EXPECT_EQ(notices, std::vector<std::string>{"该玩家已离开房间。"});
    binding->Open("p-me");  // oneself is never a target
    Frame(1.0);
    Frame();
    EXPECT_TRUE(requests.empty());
    // The own id finds no eligible member either, so the second notice is the same text about
    // leaving.
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(RoomSocialBindingTest, TwoTapsWithinASecondOpenOneCard) {
    binding->Open("p-friend");
    Frame();
    // Refused because the first request, started at 5.1 s, is still running.
    binding->Open("p-other");
    Frame();
    ASSERT_EQ(requests.size(), 1u);
    requests[0]->Answer.SetResult(std::nullopt);  // shown
    Frame(0.2);
    closed = true;  // the player closes it
    Frame(0.2);
    binding->Open("p-other");  // 0.5 s after the first request
    // The tap at 5.6 s came before the 6.1 s limit. This frame shows that it was dropped and not
    // kept for later.
    Frame(0.2);
    EXPECT_EQ(requests.size(), 1u);
    // Moves the clock from 5.8 s to 6.2 s, past the limit, so the same tap is now accepted.
    Frame(0.4);
    binding->Open("p-other");
    Frame();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]->Target, "open-other");

    // A failed request is shown once and frees the buttons.
    requests[1]->Answer.SetResult(std::string("好友服务繁忙，请稍后重试。"));
    // One frame is enough: ingress collects the failure and Presentation reports it.
    Frame(1.0);
    EXPECT_EQ(notices, std::vector<std::string>{"好友服务繁忙，请稍后重试。"});
    EXPECT_FALSE(binding->Capture()[1].SocialBusy);
}

TEST_F(RoomSocialBindingTest, SuspendingDropsAPendingCardAndResumingFreesTheButtons) {
    binding->Open("p-friend");
    binding->OnApplicationSuspending();
    Frame();
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(binding->Capture()[1].SocialBusy);

    binding->OnApplicationResumed();
    // The resume mark is used up by the next ingress, before Presentation opens this card, so it
    // does not clear the new card's state.
    binding->Open("p-friend");
    Frame();
    ASSERT_EQ(requests.size(), 1u);
    requests[0]->Answer.SetResult(std::nullopt);
    Frame();
    binding->OnApplicationSuspending();
    EXPECT_FALSE(requests[0]->StillCurrent());
    binding->OnApplicationResumed();  // the open card is forgotten at the next ingress
    // The second request also has to clear the interval: the first started at 5.2 s, and this
    // frame brings the clock to 6.3 s.
    Frame(1.0);
    binding->Open("p-other");
    Frame();
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(RoomSocialBindingTest, AHungRequestIsGivenUpAndItsLateAnswerDropped) {
    binding->Open("p-friend");
    Frame();
    ASSERT_EQ(requests.size(), 1u);
    // Stops at 34.1 s, 29 seconds into the request started at 5.1 s, so the tap that follows is
    // still refused.
    Frame(ZadEziRoomSocialBinding::RequestTimeoutSeconds - 1.0);
    binding->Open("p-other");
    Frame();
    EXPECT_EQ(requests.size(), 1u);
    // Reaches 35.2 s, 30.1 seconds after the start, and ingress gives the request up without a
    // notice.
    Frame(1.0);
    binding->Open("p-other");
    Frame();
    ASSERT_EQ(requests.size(), 2u);
    // The binding no longer holds this task, so the answer has nowhere to arrive.
    requests[0]->Answer.SetResult(std::string("late"));
    Frame();
    EXPECT_TRUE(notices.empty());
}

TEST_F(RoomSocialBindingTest, StoppingClosesTheServiceOnceAndIgnoresLaterTaps) {
    // No card was requested: service errors are polled at every ingress and reported by
    // themselves.
    social->PendingError = "ZadEzi 登录已失效，请返回主页后重试。";
    Frame();
    EXPECT_EQ(notices.size(), 1u);
    binding->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    binding->Open("p-friend");
    EXPECT_FALSE(binding->Capture()[1].SocialBusy);
    EXPECT_TRUE(requests.empty());
    binding->Dispose();
    // Both Stop and Dispose lead to Close, whose second run returns early, so the service is
    // disposed once.
    EXPECT_EQ(disposals, 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Directory
