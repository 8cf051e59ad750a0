// The pending invitation's guards and the invitation component over a scripted controller, platform and clock.

#include "app/controller/zadezi_lobby_invitations.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/game_online_platform_factory.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;

// The times are plain arguments, so the steps need not run in clock order: 39.9 is tried before
// 20.0, and each result depends on the receipt stored last.
TEST(LobbyInvitationIntentTest, GuardsDuplicatesRefusesBadIdsAndExpires) {
    LobbyInvitationIntent intent;
    EXPECT_TRUE(intent.Receive("room-1", 10.0));
    // 39.9 - 10.0 is 29.9 s, just inside the guard.
    EXPECT_FALSE(intent.Receive("room-1", 39.9)) << "the same room within 30 s";
    EXPECT_TRUE(intent.Receive("room-2", 20.0)) << "a newer invitation replaces the pending one";
    EXPECT_EQ(intent.RoomId, "room-2");
    EXPECT_TRUE(intent.Receive("room-1", 45.0)) << "the guard is on the last received room only";
    EXPECT_FALSE(intent.Receive("room-1", 60.0));
    // The guard counts from the receipt at 45.0, and 75.0 - 45.0 is exactly 30 s, which already
    // passes. The refused try at 60.0 did not restart it, otherwise only 15 s would have gone by.
    EXPECT_TRUE(intent.Receive("room-1", 75.0)) << "30 s after the last receipt";
    // An empty id, a space, a tab, one character over the length limit and a control character.
    // The escape `\x01` ends before the `r` because `r` is no hex digit, so the last id is that
    // one byte followed by "room".
    for (const std::string& bad : {std::string(), std::string("room 1"), std::string("room\t1"), std::string(129, 'a'),
                                   std::string("\x01room")}) {
        // At 500.0 the guard of every earlier receipt has long run out, so only the id itself can
        // cause the refusal.
        EXPECT_FALSE(intent.Receive(bad, 500.0)) << bad;
    }
    // 128 characters is the longest id accepted; this receipt also starts the expiry count used
    // below.
    EXPECT_TRUE(intent.Receive(std::string(128, 'a'), 500.0));

    EXPECT_FALSE(intent.Expire(620.0)) << "120 s exactly is not yet over";
    // Received at 500.0: at 620.0 the age is 120 s and the invitation stays, at 620.5 it is over
    // the limit and is dropped. The true result comes once, for the call that drops it.
    EXPECT_TRUE(intent.Expire(620.5));
    EXPECT_FALSE(intent.RoomId.has_value());
    EXPECT_FALSE(intent.Expire(900.0)) << "nothing pending";
}

// Invitations to take and invitations sent.
class InvitePlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    // Waiting invitations, oldest first. One take removes one entry, so what is left shows whether
    // the component took anything.
    std::deque<std::string> Inbox;
    // Room ids in the order they were passed to `Invite`, including those answered with a refusal
    // text.
    std::vector<std::string> Sent;
    // What `Invite` returns; a text set here is expected back as a notice to the player.
    std::string InviteAnswer;
    int Pumps = 0;

    Networking::Platform::OnlinePlatform Platform() const override { return {}; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override { return {}; }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override { ++Pumps; }
    // Throws so that a test which strays into creating a runtime fails loudly instead of carrying
    // on with made-up options.
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        throw std::runtime_error("not used");
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override { return nullptr; }
    bool TryTakeInvitation(std::string& roomId) override {
        if (Inbox.empty()) return false;
        roomId = Inbox.front();
        Inbox.pop_front();
        return true;
    }
    // Records before answering, so a refused invitation still counts as an attempt in `Sent`.
    std::string Invite(const std::string& roomId) override {
        Sent.push_back(roomId);
        return InviteAnswer;
    }
    void Dispose() override {}

private:
    // Kept as a member because `Profile` hands out a reference that has to outlive the call.
    Networking::Platform::OnlineRuntimeProfile _profile = Services::GameOnlinePlatformFactory::ZadEziProfile(nullptr);
};

// The controller as the invitation component sees it; writes down what it is asked.
class ScriptedInvitationHost final : public IZadEziInvitationHost {
public:
    // The defaults describe an idle, signed-in application with a network and no running session,
    // so a test changes only the condition it is about.
    bool Disposed = false, Closing = false, LoggingOut = false, EndingPlay = false, AccountReady = true;
    bool Transition = false, LobbyWork = false, RuntimeRunning = false, Network = true, Invitations = true;
    // When false, `PresentConfirmation` refuses and neither logs the question nor keeps the
    // answer.
    bool ConfirmationShowable = true;
    GameSessionMode Mode = GameSessionMode::Multiplayer;
    std::optional<Runtime::ZadEziLobbySnapshot> Snapshot;
    InvitePlatform PlatformService;
    // Host calls and warnings in one list, so an expectation on it checks their order as well as
    // their presence. Notices are kept apart in `Notices`.
    std::vector<std::string> Log;
    std::vector<std::string> Notices;
    // The open question's callback. It is emptied before it runs, so one question cannot be
    // answered twice.
    std::function<void(bool)> PendingAnswer;
    // Completed by the test, which lets it look at the state while a departure or a lobby start is
    // still running. Both stay empty until the component makes the matching call, so dereference
    // them only after that; a further call replaces the source.
    std::optional<TaskCompletionSource<void>> Leave, Start;

    // `account`: the signed-in account's open id; empty: none in the snapshot.
    void InRoom(const std::string& roomId, ZadEziLobbyRole role,
                ZadEziLobbyFlowState state = ZadEziLobbyFlowState::InRoom, int players = 1,
                const std::string& account = {}) {
        // Builds a whole new snapshot each time; nothing carries over from the previous one.
        Runtime::ZadEziLobbySnapshotFields fields;
        if (!account.empty()) fields.Account.emplace(account, "", "me", "");
        fields.FlowState = state;
        fields.Role = role;
        fields.RoomId = roomId;
        // The session and router states are the same whatever flow state is passed, so tests steer
        // the component through flow state, role, room, players and account.
        fields.SessionState = Networking::ZadEzi::ZadEziTransportState::InRoom;
        fields.RouterState = Networking::Multiplayer::NetworkSessionState::Ready;
        // Four places in a room, none without a room id. With `players` = 4 the room is therefore
        // full.
        fields.MaximumPlayers = roomId.empty() ? 0 : 4;
        for (int index = 0; index < players; ++index) {
            fields.Players.emplace_back("p" + std::to_string(index), "name", true, index == 0, index == 0, false);
        }
        Snapshot.emplace(std::move(fields));
        // Set even for an empty room id: browsing the lobby counts as a running session, which a
        // join has to leave first.
        RuntimeRunning = true;
    }

    bool IsDisposed() const override { return Disposed; }
    bool IsClosing() const override { return Closing; }
    bool IsLoggingOut() const override { return LoggingOut; }
    bool IsEndingPlaySession() const override { return EndingPlay; }
    bool IsAccountReady() const override { return AccountReady; }
    bool IsTransitionInProgress() const override { return Transition; }
    bool IsLobbyWorkRunning() const override { return LobbyWork; }
    // Points into the optional, so the pointer is good only until the next `InRoom` or a reset of
    // `Snapshot`.
    const Runtime::ZadEziLobbySnapshot* LobbySnapshot() const override { return Snapshot ? &*Snapshot : nullptr; }
    bool HasRuntime() const override { return RuntimeRunning; }
    bool HasNetwork() const override { return Network; }
    GameSessionMode SessionMode() const override { return Mode; }
    bool SupportsInvitations() const override { return Invitations; }
    Networking::Platform::IOnlinePlatformService* Platform() const override {
        // The interface's getter is const but returns a service that can be changed. The cast is
        // well defined because the tests create their hosts as non-const objects.
        return const_cast<InvitePlatform*>(&PlatformService);
    }
    void PumpPlatformIngress() override {
        PlatformService.Pump();
        Log.push_back("pump");
    }
    void CheckPlayAccess() override { Log.push_back("play-access"); }
    void NotifyInvite(const std::string& message) override { Notices.push_back(message); }
    void LogWarning(const std::string& line) override { Log.push_back(line); }
    bool PresentConfirmation(bool host, std::function<void(bool)> answer) override {
        if (!ConfirmationShowable) return false;
        // Logs the text instead of the flag, so the tests check the wording for a host and for a
        // guest.
        Log.push_back(ZadEziLobbyInvitations::ConfirmationMessage(host));
        PendingAnswer = std::move(answer);
        return true;
    }
    void CloseConfirmation() override {
        Log.push_back("close-confirmation");
        // Closing counts as a decline, as the interface promises. The callback is moved out first,
        // so a nested close finds nothing left to answer.
        if (auto answer = std::exchange(PendingAnswer, nullptr)) answer(false);
    }
    Task<void> LeaveSessionAsync() override {
        Log.push_back("leave");
        // A new source for each departure; the join stays suspended until the test completes it.
        Leave.emplace();
        return Leave->GetTask();
    }
    void EnterOnlineMode() override {
        Log.push_back("online-mode");
        Mode = GameSessionMode::Multiplayer;
    }
    Task<void> StartGuestLobbyAsync(const std::string& roomId) override {
        Log.push_back("guest:" + roomId);
        Start.emplace();
        return Start->GetTask();
    }
    void Answer(bool accepted) {
        // A failed assertion returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(PendingAnswer);
        std::exchange(PendingAnswer, nullptr)(accepted);
    }
};

class InvitationsTest : public ::testing::Test {
protected:
    double _now = 100.0;
    // Declared before the component, which holds a reference to it: members are destroyed in
    // reverse order, so the host is still there when the component goes.
    ScriptedInvitationHost _host;
    // The clock reads `_now` at each call, so changing the member moves the component's time at
    // once.
    ZadEziLobbyInvitations _invitations{_host, [this] { return _now; }};

    // Queues an invitation and runs one ingress. It does not tick, so asking and joining wait for
    // an explicit `Tick`.
    void Deliver(const std::string& roomId) {
        _host.PlatformService.Inbox.push_back(roomId);
        _invitations.CaptureIngress();
    }
    // Empties the log as it returns it, so each expectation covers only what happened since the
    // last call.
    std::vector<std::string> TakeLog() { return std::exchange(_host.Log, {}); }
};

TEST_F(InvitationsTest, IngressPumpsChecksAndTakesButDropsDuringLogOut) {
    Deliver("room-7");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pump", "play-access"}));
    EXPECT_EQ(_invitations.Intent().RoomId, "room-7");

    _invitations.Tick();  // idle, no room: the join starts
    // `Start` exists only because the tick above has already asked for the guest lobby. Completing
    // it ends the join before the next step.
    _host.Start->SetResult();
    _host.LoggingOut = true;
    Deliver("room-8");
    // Taken from the platform but not kept, so it cannot come up again after the log-out.
    EXPECT_FALSE(_invitations.Intent().RoomId.has_value()) << "an invitation during a log-out is dropped";
    EXPECT_TRUE(_host.PlatformService.Inbox.empty());

    _host.LoggingOut = false;
    _host.Closing = true;
    TakeLog();
    Deliver("room-9");
    // Unlike during a log-out, the invitation stays in the platform's queue, and play access is
    // not checked either.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"pump"}) << "closing: pumped, nothing taken";
    EXPECT_EQ(_host.PlatformService.Inbox.size(), 1u);
    _host.Disposed = true;
    _invitations.CaptureIngress();
    // A disposed host is not even pumped.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(InvitationsTest, AnIdleApplicationJoinsAtOnceAndReportsTheEnd) {
    int changes = 0;
    auto subscription = _invitations.StateChanged().Subscribe([&] { ++changes; });
    Deliver("room-7");
    TakeLog();
    _host.LobbyWork = true;
    _invitations.Tick();
    // The invitation stays pending while other lobby work runs; the tick after that work ends
    // picks it up.
    EXPECT_TRUE(TakeLog().empty()) << "a lobby start still runs";
    _host.LobbyWork = false;
    _invitations.Tick();
    // No "leave" comes first, because no session is running.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"online-mode", "guest:room-7"}));
    EXPECT_TRUE(_invitations.IsJoining());
    EXPECT_FALSE(_invitations.CanInviteFriends());
    // The pending slot is freed as the join starts, which is why room-8 can be received while
    // room-7 is still being joined.
    EXPECT_FALSE(_invitations.Intent().RoomId.has_value());
    Deliver("room-8");
    _invitations.Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pump", "play-access"})) << "one join at a time";
    // The rest of the join runs inside this call, so the checks below need no further tick.
    _host.Start->SetResult();
    EXPECT_FALSE(_invitations.IsJoining());
    // One change for the whole join, raised at its end; neither the start nor the waiting
    // invitation raised another.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(_host.Notices.empty());
}

TEST_F(InvitationsTest, AskingBeforeLeavingARoom) {
    // Already in the invited room: dropped without a word.
    _host.InRoom("room-7", ZadEziLobbyRole::Guest);
    Deliver("room-7");
    _invitations.Tick();
    EXPECT_FALSE(_invitations.Intent().RoomId.has_value());
    EXPECT_TRUE(_host.Notices.empty());

    // While the lobby connects the question waits.
    _host.InRoom("room-1", ZadEziLobbyRole::Host, ZadEziLobbyFlowState::Connecting);
    // room-7 was received at 100.0, and the duplicate guard outlasts the dropped invitation. At
    // 131.0 the 30 s are over, so the same room is accepted again.
    _now += 31.0;
    Deliver("room-7");
    TakeLog();
    _invitations.Tick();
    EXPECT_TRUE(TakeLog().empty());

    // A host is warned about the store; declining drops the invitation.
    _host.InRoom("room-1", ZadEziLobbyRole::Host);
    _invitations.Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{ZadEziLobbyInvitations::HostConfirmMessage});
    EXPECT_TRUE(_invitations.IsConfirmationOpen());
    _invitations.Tick();
    EXPECT_TRUE(TakeLog().empty()) << "asked once";
    // A decline clears the invitation as well, so later ticks do not ask about it again.
    _host.Answer(false);
    EXPECT_FALSE(_invitations.IsConfirmationOpen());
    EXPECT_FALSE(_invitations.Intent().RoomId.has_value());

    // A guest gets the short question; accepting after the room changed asks again.
    _now += 31.0;
    _host.InRoom("room-1", ZadEziLobbyRole::Guest);
    Deliver("room-7");
    TakeLog();
    _invitations.Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{ZadEziLobbyInvitations::GuestConfirmMessage});
    // The question was about leaving room-1. An accept given in room-2 is no consent to leave
    // room-2, so it is not recorded, while the invitation stays pending and the next tick asks
    // anew.
    _host.InRoom("room-2", ZadEziLobbyRole::Guest);
    _host.Answer(true);
    EXPECT_FALSE(_invitations.ConfirmedRoom().has_value());
    _invitations.Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{ZadEziLobbyInvitations::GuestConfirmMessage});

    // Accepted in the same room: the next tick leaves it, then joins.
    _host.Answer(true);
    // The confirmed room is the one being left, not the invited room-7.
    EXPECT_EQ(_invitations.ConfirmedRoom(), "room-2");
    _invitations.Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"leave"});
    // Put the host into its state after a departure before completing `Leave`, because the join
    // resumes inside `SetResult` and reads the host from there.
    _host.RuntimeRunning = false;
    _host.Snapshot.reset();
    _host.Leave->SetResult();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"online-mode", "guest:room-7"}));
    _host.Start->SetResult();
    EXPECT_FALSE(_invitations.IsJoining());
}

TEST_F(InvitationsTest, AnUnansweredInvitationExpiresAndItsQuestionCloses) {
    _host.InRoom("room-1", ZadEziLobbyRole::Guest);
    Deliver("room-7");
    _invitations.Tick();
    ASSERT_TRUE(_invitations.IsConfirmationOpen());
    // Received at 100.0, so at 220.0 the age is exactly 120 s and the question stays open; one
    // second later it expires.
    _now += 120.0;
    _invitations.Tick();
    EXPECT_TRUE(_invitations.IsConfirmationOpen());
    _now += 1.0;
    TakeLog();
    _invitations.Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"close-confirmation"});
    EXPECT_FALSE(_invitations.IsConfirmationOpen());
    EXPECT_FALSE(_invitations.Intent().RoomId.has_value());
    // Closing the question also runs its answer as a decline, yet the player gets just the one
    // notice about the expiry.
    EXPECT_EQ(_host.Notices, std::vector<std::string>{ZadEziLobbyInvitations::ExpiredMessage});

    // Without a UI root to ask on nothing stays open; the question comes again once it can be shown.
    _host.ConfirmationShowable = false;
    _now += 31.0;
    Deliver("room-7");
    _invitations.Tick();
    EXPECT_FALSE(_invitations.IsConfirmationOpen());
    // A question that could not be shown is not a decline: the invitation is kept for a later
    // tick.
    EXPECT_TRUE(_invitations.Intent().RoomId.has_value());

    // Disposal closes and drops, and later answers change nothing.
    _host.ConfirmationShowable = true;
    _invitations.Tick();
    ASSERT_TRUE(_invitations.IsConfirmationOpen());
    int changes = 0;
    auto subscription = _invitations.StateChanged().Subscribe([&] { ++changes; });
    _invitations.Dispose();
    EXPECT_FALSE(_invitations.IsConfirmationOpen());
    EXPECT_FALSE(_invitations.Intent().RoomId.has_value());
    _invitations.RaiseStateChanged();
    // `Dispose` dropped the subscriber, so raising the event afterwards reaches nobody.
    EXPECT_EQ(changes, 0);
}

TEST_F(InvitationsTest, AFailedJoinIsLoggedAndShown) {
    Deliver("room-7");
    _invitations.Tick();
    _host.Start->SetException(std::make_exception_ptr(std::runtime_error("lobby start")));
    EXPECT_FALSE(_invitations.IsJoining());
    // The log line carries the exception's type, not its message "lobby start"; the player sees
    // only the general text.
    EXPECT_EQ(_host.Log.back(), "[Invitation] Join failed: std::runtime_error");
    EXPECT_EQ(_host.Notices, std::vector<std::string>{ZadEziLobbyInvitations::JoinFailedMessage});

    // A log-out during the departure stops the join before the lobby starts.
    _host.InRoom("", ZadEziLobbyRole::None, ZadEziLobbyFlowState::Browsing);
    TakeLog();
    // Called directly, without an invitation or a tick, to hold the join at its departure.
    auto join = _invitations.JoinInvitationAsync("room-8");
    _host.LoggingOut = true;
    _host.Leave->SetResult();
    // Stopping for a log-out is a normal end, not a failure. The log shows neither the online mode
    // nor a guest start after the departure.
    EXPECT_TRUE(join.IsCompletedSuccessfully());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"leave"});
}

TEST_F(InvitationsTest, InvitingIsPacedAndExplainsARefusal) {
    _host.InRoom("room-1", ZadEziLobbyRole::Host);
    ASSERT_TRUE(_invitations.CanInviteFriends());
    _invitations.InviteFriends();
    // Sent at 100.0; the try at 100.5 falls within the one-second interval and is ignored. At
    // 101.1 the interval has passed and the next one goes out.
    _now += 0.5;
    _invitations.InviteFriends();
    EXPECT_EQ(_host.PlatformService.Sent, std::vector<std::string>{"room-1"});
    _now += 0.6;
    _host.PlatformService.InviteAnswer = "平台未就绪";
    _invitations.InviteFriends();
    EXPECT_EQ(_host.PlatformService.Sent.size(), 2u);
    // The only notice is the platform's refusal, so the try that came too early was dropped
    // silently.
    EXPECT_EQ(_host.Notices, std::vector<std::string>{"平台未就绪"});

    struct Case {
        const char* Name;
        // Applied after `InRoom` has set up a room that could invite, so each row breaks a single
        // condition.
        std::function<void(ScriptedInvitationHost&)> Arrange;
        const char* Notice;
    };
    const std::vector<Case> cases = {
        {"full room", [](auto& host) { host.InRoom("room-1", ZadEziLobbyRole::Host, ZadEziLobbyFlowState::InRoom, 4); },
         ZadEziLobbyInvitations::RoomFullMessage},
        {"no room", [](auto& host) { host.InRoom("", ZadEziLobbyRole::None, ZadEziLobbyFlowState::Browsing, 0); },
         ZadEziLobbyInvitations::CannotInviteMessage},
        {"offline", [](auto& host) { host.Network = false; }, ZadEziLobbyInvitations::CannotInviteMessage},
        {"single player", [](auto& host) { host.Mode = GameSessionMode::SinglePlayer; },
         ZadEziLobbyInvitations::CannotInviteMessage},
        {"no invitations", [](auto& host) { host.Invitations = false; }, ZadEziLobbyInvitations::CannotInviteMessage},
        {"in transition", [](auto& host) { host.Transition = true; }, ZadEziLobbyInvitations::CannotInviteMessage},
    };
    for (const Case& row : cases) {
        // A new host and component per row, so neither the send interval nor notices carry over.
        ScriptedInvitationHost host;
        host.InRoom("room-1", ZadEziLobbyRole::Host);
        row.Arrange(host);
        ZadEziLobbyInvitations invitations(host, [] { return 5.0; });
        EXPECT_FALSE(invitations.CanInviteFriends()) << row.Name;
        invitations.InviteFriends();
        EXPECT_TRUE(host.PlatformService.Sent.empty()) << row.Name;
        EXPECT_EQ(host.Notices, std::vector<std::string>{row.Notice}) << row.Name;
    }
}


// A platform that also lists the account's friends: each read answers as the case says.
class FriendsPlatform final : public Networking::Platform::IOnlinePlatformService,
                              public Networking::Platform::IOnlineFriendsDirectory {
public:
    // Does the recording for `Invite`, so the invitations sent are found in `Invites.Sent`.
    InvitePlatform Invites;
    // Must be set before friends are read; calling an empty `std::function` throws
    // `std::bad_function_call`.
    std::function<Networking::ZadEzi::ZadEziAccountInfo(const std::string&)> Read;

    Networking::Platform::OnlinePlatform Platform() const override { return Invites.Platform(); }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override { return {}; }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return Invites.Profile(); }
    void Start() override {}
    void Pump() override {}
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        throw std::runtime_error("not used");
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override { return nullptr; }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string& roomId) override { return Invites.Invite(roomId); }
    void Dispose() override {}
    Task<Networking::ZadEzi::ZadEziAccountInfo> GetFriendsAsync(const std::string& accountId) override {
        // Because this is a coroutine, an exception from `Read` goes to its promise instead of
        // straight out of the call, like a remote read that fails.
        co_return Read(accountId);
    }
    std::optional<Networking::ZadEzi::ZadEziAccountInfo> ReadFriendsCache(const std::string&) const override {
        // Nothing is ever cached, so an answer can only come from `GetFriendsAsync`.
        return std::nullopt;
    }
    void InvalidateFriends() override {}
};

class FriendsHost final : public IZadEziInvitationHost {
public:
    // Holds the scripted state and the notices; wrapped rather than derived from because
    // `ScriptedInvitationHost` is final. Its own platform service is bypassed, so look for sent
    // invitations in `Friends.Invites`.
    ScriptedInvitationHost Base;
    FriendsPlatform Friends;

    bool IsDisposed() const override { return Base.IsDisposed(); }
    bool IsClosing() const override { return Base.IsClosing(); }
    bool IsLoggingOut() const override { return Base.IsLoggingOut(); }
    bool IsEndingPlaySession() const override { return Base.IsEndingPlaySession(); }
    bool IsAccountReady() const override { return Base.IsAccountReady(); }
    bool IsTransitionInProgress() const override { return Base.IsTransitionInProgress(); }
    bool IsLobbyWorkRunning() const override { return Base.IsLobbyWorkRunning(); }
    const Runtime::ZadEziLobbySnapshot* LobbySnapshot() const override { return Base.LobbySnapshot(); }
    bool HasRuntime() const override { return Base.HasRuntime(); }
    bool HasNetwork() const override { return Base.HasNetwork(); }
    GameSessionMode SessionMode() const override { return Base.SessionMode(); }
    bool SupportsInvitations() const override { return Base.SupportsInvitations(); }
    Networking::Platform::IOnlinePlatformService* Platform() const override {
        // The one real difference from `Base`: this service also implements
        // `IOnlineFriendsDirectory`, which brings in the friends check before sending.
        return const_cast<FriendsPlatform*>(&Friends);
    }
    void PumpPlatformIngress() override {}
    void CheckPlayAccess() override {}
    void NotifyInvite(const std::string& message) override { Base.NotifyInvite(message); }
    void LogWarning(const std::string& line) override { Base.LogWarning(line); }
    bool PresentConfirmation(bool host, std::function<void(bool)> answer) override {
        return Base.PresentConfirmation(host, std::move(answer));
    }
    void CloseConfirmation() override { Base.CloseConfirmation(); }
    Task<void> LeaveSessionAsync() override { return Base.LeaveSessionAsync(); }
    void EnterOnlineMode() override { Base.EnterOnlineMode(); }
    Task<void> StartGuestLobbyAsync(const std::string& roomId) override { return Base.StartGuestLobbyAsync(roomId); }
};

// With a platform that lists friends, an account without any is told what is needed instead of inviting nobody;
// a missing friends authorisation gets the platform's text; an unreadable list leaves it to the platform.
TEST(InvitationFriendsTest, TheAccountsFriendsDecideWhetherAnInvitationGoesOut) {
    using Networking::ZadEzi::ZadEziAccountInfo;
    struct Case {
        const char* Name;
        // Stands for the platform's answer: it returns the account with its friends or throws.
        std::function<ZadEziAccountInfo(const std::string&)> Read;
        const char* Notice;  // none: the invitation went out
    };
    const std::vector<Case> cases = {
        {"a friend", [](const std::string& id) { return ZadEziAccountInfo(id, "", "me", {"friend-1"}, ""); }, nullptr},
        {"no friend", [](const std::string& id) { return ZadEziAccountInfo(id, "", "me", {}, ""); },
         ZadEziLobbyInvitations::NoFriendsMessage},
        {"no authorisation",
         [](const std::string&) -> ZadEziAccountInfo {
             // This exception type gets its own text and stops the invitation; the
             // `std::runtime_error` in the next row does not.
             throw Networking::Platform::FriendsAuthorizationRequiredException();
         },
         "请返回主页，在联机大厅的好友页完成 ZadEzi 好友授权后重试。"},
        {"unreadable", [](const std::string&) -> ZadEziAccountInfo { throw std::runtime_error("timed out"); },
         nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        FriendsHost host;
        // The account id puts a signed-in account into the snapshot, which the friends read
        // depends on.
        host.Base.InRoom("room-1", ZadEziLobbyRole::Host, ZadEziLobbyFlowState::InRoom, 1, "me-open-id");
        std::string asked;
        // Notes the id asked for, then lets the row answer. `asked` is captured by reference and
        // `read` by copy.
        host.Friends.Read = [&asked, read = row.Read](const std::string& id) {
            asked = id;
            return read(id);
        };
        ZadEziLobbyInvitations invitations(host, [] { return 5.0; });
        ASSERT_TRUE(invitations.CanInviteFriends());
        invitations.InviteFriends();
        // The scripted read never waits, so the whole invitation finishes inside `InviteFriends`.
        // If it had not, the checks below would look too early.
        ASSERT_TRUE(invitations.InviteTask().IsCompleted());
        // Shows that the friends were really read, and for the snapshot's account, also in the
        // rows that end in an invitation.
        EXPECT_EQ(asked, "me-open-id");
        if (row.Notice == nullptr) {
            // Covers "a friend" and "unreadable" alike: a failed read sends the invitation without
            // telling the player.
            EXPECT_EQ(host.Friends.Invites.Sent, std::vector<std::string>{"room-1"});
            EXPECT_TRUE(host.Base.Notices.empty());
        } else {
            EXPECT_TRUE(host.Friends.Invites.Sent.empty());
            EXPECT_EQ(host.Base.Notices, std::vector<std::string>{row.Notice});
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
