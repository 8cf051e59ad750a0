/*
 * Runs the recovery against a scripted binding and a recording host port, with a clock that is a
 * plain number the tests move forward. The tests feed hand-made transport events and check the
 * flow state, the calls the binding logged and the failures the port recorded. A queued call is
 * answered only when the test sends the matching event, and the binding's room has to be set
 * before an event that makes the recovery read it. Where table rows need a clean start they build
 * their own port and recovery but share the fixture's binding.
 */
#include "app/directory/zadezi_lobby_room_recovery.hpp"

#include <gtest/gtest.h>

#include "app/directory/lobby_flow_fakes_for_tests.hpp"

namespace Quorvane::Pellowick::App::Directory {
namespace {

using namespace Testing;
using Z::ZadEziFailureKind;
using Z::ZadEziTransportEvent;
using Z::ZadEziTransportEventKind;
using Z::ZadEziTransportOperation;

// The type and name are fixed at store and 小店, the two values the reopen test expects in the
// creation call.
Z::ZadEziRoomInfo Room(std::string id, std::string owner, std::vector<std::string> players) {
    std::vector<Z::ZadEziPlayerInfo> members;
    for (auto& player : players) members.push_back({std::move(player), true, 0, ""});
    return Z::ZadEziRoomInfo(std::move(id), std::move(owner), "store", "小店", 0, "", 4, std::move(members), "");
}

// Without an error kind the event carries no error at all and the code is ignored; with a kind but
// no code, the raw code stays empty.
ZadEziTransportEvent Event(ZadEziTransportEventKind kind, ZadEziTransportOperation operation = ZadEziTransportOperation::None,
                           std::optional<ZadEziFailureKind> errorKind = std::nullopt,
                           std::optional<std::int32_t> code = std::nullopt) {
    ZadEziTransportEvent event;
    event.Kind = kind;
    event.Operation = operation;
    if (errorKind) event.Error = Z::ZadEziTransportError{*errorKind, "platform text", true, code};
    return event;
}

// The one pairing of kind and code that TryStart accepts.
ZadEziTransportEvent NetworkLoss() {
    return Event(ZadEziTransportEventKind::Disconnected, ZadEziTransportOperation::None, ZadEziFailureKind::Network, 6);
}
ZadEziTransportEvent Succeeded(ZadEziTransportOperation operation) {
    return Event(ZadEziTransportEventKind::OperationSucceeded, operation);
}

class RoomRecoveryTest : public ::testing::Test {
protected:
    // A host in gameplay at 50 s with a guest present, so TryStart accepts a loss without more
    // setup. The binding holds the same room as the port, which makes a plain rejoin look
    // unchanged.
    RoomRecoveryTest() {
        port.BoundTo = &binding;
        port.LobbyRole = ZadEziLobbyRole::Host;
        port.Flow = ZadEziLobbyFlowState::Gameplay;
        port.JoinedRecord = Room("room-1", "p-host", {"p-host", "p-guest"});
        port.JoinedId = "room-1";
        port.Observed = port.JoinedRecord;
        port.HadGuest = true;
        port.Elapsed = 50.0;
        binding.Room = port.JoinedRecord;
        binding.Now = [this] { return port.Elapsed; };
        recovery.AllowRoomReconnect = true;
    }

    // Stops where the rejoin has been requested but not answered, so the caller decides how it
    // ends. A failed assertion returns from this helper only; the calling test carries on.
    void StartAndReconnect() {
        ASSERT_TRUE(recovery.TryStart(NetworkLoss()));
        recovery.Step();
        ASSERT_EQ(binding.ConnectCalls.size(), 1u);
        recovery.HandleEvent(Succeeded(ZadEziTransportOperation::Connect));
        ASSERT_EQ(binding.Rejoins, std::vector<std::string>{"room-1"});
    }
    // The host alone in its room, an advert on screen or not.
    void Alone(bool advert) {
        // Both lines are needed: a recorded guest or a second observed player would each rule out
        // the solo case.
        port.HadGuest = false;
        port.Observed = Room("room-1", "p-host", {"p-host"});
        recovery.IsPresentingRewardedAd = [advert] { return advert; };
    }
    void Tick(double seconds) {
        // The clock moves first, so the step sees the new time. The half-second amounts used here
        // are exact in binary, which lets a test land precisely on a deadline.
        port.Elapsed += seconds;
        recovery.Step();
    }

    ScriptedLobbyBinding binding;
    RecordingFlowPort port;
    // Declared after the port, whose reference it keeps, so it is built later and destroyed first.
    ZadEziLobbyRoomRecovery recovery{port};
};

// The first row meets all the conditions and each other row breaks one, so a wrong result points
// at that condition. A refused start must not enter RecoveringRoom or record a failure.
TEST_F(RoomRecoveryTest, RecoveryStartsOnlyForANetworkLossOfAJoinedRoomInGameplay) {
    using Arrange = std::function<void(RecordingFlowPort&, ZadEziLobbyRoomRecovery&)>;
    struct Case {
        const char* name;
        Arrange arrange;
        ZadEziTransportEvent event;
        bool starts;
    };
    const Arrange none = [](RecordingFlowPort&, ZadEziLobbyRoomRecovery&) {};
    // Lacks the reconnect interface, so the cast in ReconnectBinding gives null. It is captured by
    // reference and has to live until the loop ends.
    ScriptedRuntimeBinding plain;
    const Case cases[] = {
        {"network loss with code 6 in gameplay", none, NetworkLoss(), true},
        {"the same loss in InRoom",
         [](RecordingFlowPort& p, ZadEziLobbyRoomRecovery&) { p.Flow = ZadEziLobbyFlowState::InRoom; }, NetworkLoss(),
         false},
        {"reconnect not allowed", [](RecordingFlowPort&, ZadEziLobbyRoomRecovery& r) { r.AllowRoomReconnect = false; },
         NetworkLoss(), false},
        {"kicked", [](RecordingFlowPort& p, ZadEziLobbyRoomRecovery&) { p.Kicked = true; }, NetworkLoss(), false},
        {"no room joined", [](RecordingFlowPort& p, ZadEziLobbyRoomRecovery&) { p.Joined = false; }, NetworkLoss(),
         false},
        {"no reconnect interface", [&plain](RecordingFlowPort& p, ZadEziLobbyRoomRecovery&) { p.BoundTo = &plain; },
         NetworkLoss(), false},
        {"another code", none, Event(ZadEziTransportEventKind::Disconnected, {}, ZadEziFailureKind::Network, 7), false},
        {"another kind", none, Event(ZadEziTransportEventKind::Disconnected, {}, ZadEziFailureKind::Sdk, 6), false},
        {"no error", none, Event(ZadEziTransportEventKind::Disconnected), false},
    };
    for (const auto& row : cases) {
        RecordingFlowPort rowPort;
        rowPort.BoundTo = &binding;
        rowPort.Flow = ZadEziLobbyFlowState::Gameplay;
        rowPort.JoinedRecord = port.JoinedRecord;
        rowPort.JoinedId = "room-1";
        ZadEziLobbyRoomRecovery rowRecovery{rowPort};
        rowRecovery.AllowRoomReconnect = true;
        row.arrange(rowPort, rowRecovery);
        EXPECT_EQ(rowRecovery.TryStart(row.event), row.starts) << row.name;
        EXPECT_EQ(rowPort.Flow == ZadEziLobbyFlowState::RecoveringRoom, row.starts) << row.name;
        EXPECT_TRUE(rowPort.Failures.empty()) << row.name;  // a refusal is the module's to record
    }
}

TEST_F(RoomRecoveryTest, ReconnectRejoinAndResumeReturnToSynchronizing) {
    StartAndReconnect();
    // The guest is gone but p-host still owns the room, so this is a plain rejoin and not a moved
    // room.
    binding.Room = Room("room-1", "p-host", {"p-host"});
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::JoinRoom));
    EXPECT_EQ(binding.Resumes, std::vector<bool>{false});
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Synchronizing);
    // One player instead of the two at joining shows that the binding's room replaced the joined
    // record.
    EXPECT_EQ(port.JoinedRecord->Players().size(), 1u);
    EXPECT_FALSE(recovery.NetworkLoss().has_value());
    EXPECT_TRUE(port.Failures.empty());
}

TEST_F(RoomRecoveryTest, AFailedConnectWaitsTwoSecondsAndTheAttemptEndsAfterFifteen) {
    ASSERT_TRUE(recovery.TryStart(NetworkLoss()));
    recovery.Step();
    recovery.Step();  // one connect at a time
    ASSERT_EQ(binding.ConnectCalls, std::vector<double>{50.0});
    // Failing at 50 s makes the next connect due at 52 s, so 51.5 s is too early. The loss at 52 s
    // then puts the third connect at 54 s.
    recovery.HandleEvent(Event(ZadEziTransportEventKind::OperationFailed, ZadEziTransportOperation::Connect,
                               ZadEziFailureKind::Network));
    Tick(1.5);
    EXPECT_EQ(binding.ConnectCalls.size(), 1u);
    Tick(0.5);
    EXPECT_EQ(binding.ConnectCalls.size(), 2u);
    recovery.HandleEvent(NetworkLoss());  // lost again while connecting: the same back-off
    Tick(2.0);
    EXPECT_EQ(binding.ConnectCalls.size(), 3u);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::RecoveringRoom);

    // The deadline is 65 s, counted from the start at 50 s and not moved by the retries. The third
    // connect is still unanswered here, so this step sends nothing; at exactly 65 s the attempt is
    // over.
    port.Elapsed = 64.5;
    recovery.Step();
    EXPECT_TRUE(port.Failures.empty());
    port.Elapsed = 65.0;
    recovery.Step();
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Failed);
    ASSERT_EQ(port.Failures.size(), 1u);
    const auto& failure = port.Failures.front();
    ASSERT_TRUE(failure.Event.has_value());
    EXPECT_EQ(failure.Kind, ZadEziFailureKind::Network);  // shown as the Network loss's message
    EXPECT_EQ(failure.Operation, ZadEziTransportOperation::Connect);
    EXPECT_EQ(failure.Message, "与联机服务的网络连接已断开。");
}

TEST_F(RoomRecoveryTest, ARoomThatMovedToAnotherOwnerIsLeftAndTheHostIsAsked) {
    StartAndReconnect();
    // The joined record still names p-host as owner, so p-guest here marks the room as moved and
    // the join leads to a leave instead of a resume.
    binding.Room = Room("room-1", "p-guest", {"p-host", "p-guest"});
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::JoinRoom));
    EXPECT_EQ(binding.Leaves, 1);
    EXPECT_TRUE(binding.Resumes.empty());
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::LeaveRoom));
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::AwaitingRoomReopen);

    Tick(100.0);  // the question has no time limit
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::AwaitingRoomReopen);
    // A late success has no effect while the question is open.
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::Connect));
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::AwaitingRoomReopen);

    // Answered at 150 s, long after the first deadline of 65 s, so the reopen depends on getting a
    // new one.
    recovery.ChooseRoomReopen(true);
    ASSERT_EQ(binding.Creates.size(), 1u);
    EXPECT_EQ(binding.Creates[0], std::make_pair(std::string("store"), std::string("小店")));
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::ReopeningRoom);
    EXPECT_FALSE(recovery.DeclinedRoomReopen());
    EXPECT_EQ(port.Publications, 1);

    // Set before the event, because the resume reads the binding's current room at once and the
    // new joined id comes from it.
    binding.Room = Room("room-2", "p-host", {"p-host"});
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::CreateRoom));
    EXPECT_EQ(binding.Resumes, std::vector<bool>{true});
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Synchronizing);
    EXPECT_EQ(port.JoinedId, "room-2");
}

// No connect comes before the failure event, since the handler looks at the state, role,
// operation, error and session, not at what was sent earlier. A missing advert or a guest leads to
// the question; a missing session fails before a creation is tried.
TEST_F(RoomRecoveryTest, AVanishedRoomIsReopenedAtOnceOnlyForAHostAloneWithAnAdvert) {
    struct Case {
        const char* name;
        bool alone;
        bool advert;
        Z::ZadEziTransportState session;
        ZadEziLobbyFlowState expected;
    };
    const Case cases[] = {
        {"alone with an advert", true, true, Z::ZadEziTransportState::Connected, ZadEziLobbyFlowState::ReopeningRoom},
        {"alone without an advert", true, false, Z::ZadEziTransportState::Connected,
         ZadEziLobbyFlowState::AwaitingRoomReopen},
        {"with guests", false, true, Z::ZadEziTransportState::Connected, ZadEziLobbyFlowState::AwaitingRoomReopen},
        {"not connected", true, true, Z::ZadEziTransportState::Disconnected, ZadEziLobbyFlowState::Failed},
    };
    for (const auto& row : cases) {
        RecordingFlowPort rowPort;
        rowPort.BoundTo = &binding;
        rowPort.LobbyRole = ZadEziLobbyRole::Host;
        rowPort.Flow = ZadEziLobbyFlowState::Gameplay;
        rowPort.JoinedRecord = Room("room-1", "p-host", {"p-host"});
        rowPort.JoinedId = "room-1";
        rowPort.HadGuest = !row.alone;
        rowPort.Observed = row.alone ? rowPort.JoinedRecord : Room("room-1", "p-host", {"p-host", "p-guest"});
        // The rows share one binding, so its session state and logged creations are set anew each
        // time.
        binding.State = row.session;
        binding.Creates.clear();
        ZadEziLobbyRoomRecovery rowRecovery{rowPort};
        rowRecovery.AllowRoomReconnect = true;
        rowRecovery.IsPresentingRewardedAd = [advert = row.advert] { return advert; };
        ASSERT_TRUE(rowRecovery.TryStart(NetworkLoss())) << row.name;
        // The solo case is judged when recovery starts, so the unconnected row still counts as one
        // although it fails later.
        EXPECT_EQ(rowRecovery.RecoversSoloAdvert(), row.alone && row.advert) << row.name;
        rowRecovery.HandleEvent(Event(ZadEziTransportEventKind::OperationFailed, ZadEziTransportOperation::JoinRoom,
                                      ZadEziFailureKind::RoomNotFound, 24));
        EXPECT_EQ(rowPort.Flow, row.expected) << row.name;
        EXPECT_EQ(binding.Creates.size(), row.expected == ZadEziLobbyFlowState::ReopeningRoom ? 1u : 0u) << row.name;
    }
}

// The state is set directly without TryStart, so no loss is stored and the failure is made from a
// null event. A refused creation ends the same way as a no from the player, but only the no counts
// as declined.
TEST_F(RoomRecoveryTest, DecliningOrAFailedReopenEndsInFailure) {
    struct Case {
        const char* name;
        bool reopen;
        bool createQueues;
        bool declined;
    };
    for (const Case& row : {Case{"declined", false, true, true}, Case{"creation refused", true, false, false}}) {
        port.Failures.clear();
        port.Flow = ZadEziLobbyFlowState::AwaitingRoomReopen;
        binding.CreateQueues = row.createQueues;
        recovery.ChooseRoomReopen(row.reopen);
        EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Failed) << row.name;
        EXPECT_EQ(recovery.DeclinedRoomReopen(), row.declined) << row.name;
        EXPECT_EQ(port.Failures.size(), 1u) << row.name;
    }
    // Outside the question the answer changes nothing.
    port.Flow = ZadEziLobbyFlowState::RecoveringRoom;
    // The count is still the last row's one failure, and the declined flag keeps its earlier false
    // even though this answer is no.
    recovery.ChooseRoomReopen(false);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::RecoveringRoom);
    EXPECT_EQ(port.Failures.size(), 1u);
    EXPECT_FALSE(recovery.DeclinedRoomReopen());
}

// The loss at 50 s sets a deadline of 65 s, and the reopen at 60 s replaces it with 75 s. The
// state therefore holds at 74.5 s, past the first deadline, and fails at 75 s.
TEST_F(RoomRecoveryTest, ReopeningHasItsOwnFifteenSecondDeadline) {
    Alone(true);
    ASSERT_TRUE(recovery.TryStart(NetworkLoss()));
    Tick(10.0);
    recovery.HandleEvent(Event(ZadEziTransportEventKind::OperationFailed, ZadEziTransportOperation::JoinRoom,
                               ZadEziFailureKind::RoomNotFound, 24));
    ASSERT_EQ(port.Flow, ZadEziLobbyFlowState::ReopeningRoom);
    Tick(14.5);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::ReopeningRoom);
    Tick(0.5);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Failed);
}

// The local player is a guest here, p-host in a room owned by p-owner, so a vanished room ends in
// failure with no question asked. The two refusals carry their own message; the other rows use the
// one for a lost connection.
TEST_F(RoomRecoveryTest, EventsThatEndTheRecovery) {
    struct Case {
        const char* name;
        ZadEziTransportEvent event;
        const char* message;
        bool kicked;
    };
    auto kicked = Event(ZadEziTransportEventKind::PlayerKicked);
    kicked.PlayerId = "p-host";
    const Case cases[] = {
        {"the local player kicked", kicked, "与联机服务的网络连接已断开。", true},
        {"authentication refused", Event(ZadEziTransportEventKind::OperationFailed, ZadEziTransportOperation::Connect,
                                         ZadEziFailureKind::Authentication),
         "联机服务拒绝恢复连接。", false},
        {"too many connections", Event(ZadEziTransportEventKind::BattleServiceError, {},
                                       ZadEziFailureKind::TooManyConnections),
         "联机服务拒绝恢复连接。", false},
        {"a room service error", Event(ZadEziTransportEventKind::BattleServiceError, {}, ZadEziFailureKind::Sdk),
         "与联机服务的网络连接已断开。", false},
        {"the event queue overflowed", Event(ZadEziTransportEventKind::QueueOverflow), "与联机服务的网络连接已断开。",
         false},
        {"another disconnection", Event(ZadEziTransportEventKind::Disconnected, {}, ZadEziFailureKind::Sdk, 9),
         "与联机服务的网络连接已断开。", false},
        {"a guest's room gone", Event(ZadEziTransportEventKind::OperationFailed, ZadEziTransportOperation::JoinRoom,
                                      ZadEziFailureKind::RoomNotFound, 24),
         "与联机服务的网络连接已断开。", false},
    };
    for (const auto& row : cases) {
        RecordingFlowPort rowPort;
        rowPort.BoundTo = &binding;
        rowPort.LobbyRole = ZadEziLobbyRole::Guest;
        rowPort.Flow = ZadEziLobbyFlowState::Gameplay;
        rowPort.JoinedRecord = Room("room-1", "p-owner", {"p-owner", "p-host"});
        rowPort.JoinedId = "room-1";
        ZadEziLobbyRoomRecovery rowRecovery{rowPort};
        rowRecovery.AllowRoomReconnect = true;
        ASSERT_TRUE(rowRecovery.TryStart(NetworkLoss())) << row.name;
        rowRecovery.HandleEvent(row.event);
        EXPECT_EQ(rowPort.Flow, ZadEziLobbyFlowState::Failed) << row.name;
        ASSERT_EQ(rowPort.Failures.size(), 1u) << row.name;
        EXPECT_EQ(rowPort.Failures[0].Message, row.message) << row.name;
        EXPECT_EQ(rowPort.Kicked, row.kicked) << row.name;
        // Both routes to failure clear the stored loss: the refusal branch in HandleEvent and
        // Fail.
        EXPECT_FALSE(rowRecovery.NetworkLoss().has_value()) << row.name;
    }
    // Another disconnection replaces the loss the failure is made from.
    ASSERT_TRUE(recovery.TryStart(NetworkLoss()));
    // Code 9 is not the network-loss code, so this event replaces the stored one and the failure
    // shows Sdk instead of Network.
    recovery.HandleEvent(Event(ZadEziTransportEventKind::Disconnected, {}, ZadEziFailureKind::Sdk, 9));
    ASSERT_EQ(port.Failures.size(), 1u);
    EXPECT_EQ(port.Failures[0].Kind, ZadEziFailureKind::Sdk);
}

TEST_F(RoomRecoveryTest, ARejoinUnderAnotherPlayerIdOrARefusedResumeFails) {
    // This half runs no tick and so logs no connect; the helper used below relies on that when it
    // expects exactly one.
    ASSERT_TRUE(recovery.TryStart(NetworkLoss()));
    // The id changes between the loss and the reconnect, so the recovery fails without requesting
    // a rejoin.
    binding.PlayerId = "p-someone-else";
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::Connect));
    EXPECT_TRUE(binding.Rejoins.empty());
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Failed);

    binding.PlayerId = "p-host";
    port.Failures.clear();
    // TryStart accepts a loss only in Gameplay, so the state goes back there before the same
    // recovery runs a second time.
    port.Flow = ZadEziLobbyFlowState::Gameplay;
    binding.ResumeSucceeds = false;
    StartAndReconnect();
    recovery.HandleEvent(Succeeded(ZadEziTransportOperation::JoinRoom));
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Failed);
    EXPECT_EQ(port.JoinedId, "room-1");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Directory
