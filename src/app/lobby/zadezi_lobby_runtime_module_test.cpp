/*
 * Drives the lobby module through scripted host and guest sessions and checks the requests it
 * sends, the flow state it reaches and the snapshot it shows. The binding stands in for the
 * transport and the game session: a test queues results with Succeed, Fail or Push, or sets state
 * such as the room and the router, and the module reacts on the next Tick. Anything a step depends
 * on therefore has to be in place before that Tick. Two helpers bring a lobby up to InRoom for
 * tests that start there, and table-driven tests build a fresh ScriptedLobby per row so that no
 * state leaks between cases.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/lobby/zadezi_lobby_scripted_binding_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "online/runtime/online_runtime_handle.hpp"

namespace Quorvane::Pellowick::App::Lobby {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziPlayerInfo;
using Networking::ZadEzi::ZadEziTransportError;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Networking::ZadEzi::ZadEziTransportState;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;
using Testing::ScriptedLobby;
using Calls = std::vector<std::string>;
using Op = ZadEziTransportOperation;

// The defaults describe a player who is online and not ready. The properties are a small JSON
// object whose display name derives from the id, so "guest" is shown as "guest-name" when the
// module reads it. The id is pasted in unescaped and must hold no quotes or backslashes.
ZadEziPlayerInfo Player(const std::string& id, std::int32_t status = 0, bool online = true) {
    return ZadEziPlayerInfo{id, online, status, R"({"displayName":")" + id + R"(-name"})"};
}

// Plays a host up to InRoom, alone in its room.
void HostInRoom(ScriptedLobby& lobby) {
    // An ASSERT that fails in this helper returns from the helper alone; the calling test carries
    // on with a lobby that is not in its room.
    std::string reason;
    ASSERT_TRUE(lobby.Module->BeginHost("store", "My Store", reason)) << reason;
    lobby.Binding->Succeed(Op::Login);
    lobby.Binding->Succeed(Op::Connect);
    // The local id and the room have to be set before the Tick that reads the CreateRoom result,
    // because that is when the module looks at the room it has entered.
    lobby.Binding->LocalId = "host";
    lobby.Binding->SetRoom("host", {Player("host")});
    lobby.Binding->Succeed(Op::CreateRoom);
    // One Tick works through the three queued results in order: login leads to the connect
    // request, connect to the room request, and the room result to synchronizing.
    lobby.Tick();
    lobby.Binding->Router = NetworkSessionState::Ready;
    lobby.Tick();
    ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::InRoom);
}

// Plays a guest up to InRoom in the host's room.
void GuestInRoom(ScriptedLobby& lobby) {
    std::string reason;
    ASSERT_TRUE(lobby.Module->BeginGuest("room-a", reason)) << reason;
    lobby.Binding->Succeed(Op::Login);
    lobby.Binding->Succeed(Op::Connect);
    lobby.Binding->LocalId = "guest";
    lobby.Binding->SetRoom("host", {Player("host"), Player("guest")});
    lobby.Binding->Succeed(Op::JoinRoom);
    // A guest's router has no session before its handshake: that alone is no failure.
    lobby.Binding->Router = NetworkSessionState::Disconnected;
    // The room is joined, but the host is not yet reported online, so the flow stops at
    // ConnectingAuthority.
    lobby.Tick();
    ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::ConnectingAuthority);
    // With the host online and the router already Ready, a single Tick goes through activation and
    // synchronizing to InRoom. Setting them one Tick apart would make Synchronizing visible in
    // between.
    lobby.Binding->AuthorityOnline = true;
    lobby.Binding->Router = NetworkSessionState::Ready;
    lobby.Tick();
    ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::InRoom);
}

// Walks a host through the whole flow one step at a time, so that each intermediate state is seen.
// The refusals of TryStartGameplay come in between and must leave the flow able to start
// afterwards.
TEST(ZadEziLobbyRuntimeModule, AHostCreatesWaitsForReadyGuestsAndStarts) {
    ScriptedLobby lobby;
    // The signed-in account has to be there before login succeeds; the local player's name and
    // open id in the snapshot are expected to come from it and not from the room properties.
    lobby.Binding->SignedIn.emplace("open-host", "union", "Host Name", std::vector<std::string>{}, "");
    std::string reason;
    ASSERT_TRUE(lobby.Module->BeginHost("  store ", "   ", reason));
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::LoggingIn);
    // TakeCalls empties the record as it returns it, so each comparison covers just the requests
    // made since the previous one.
    EXPECT_EQ(lobby.TakeCalls(), Calls{"Login"});
    // No attempt id exists while logging in; it is present once the room request has gone out.
    EXPECT_TRUE(lobby.Module->AnalyticsJoinAttemptId().empty());

    lobby.Binding->Succeed(Op::Login);
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Connecting);
    lobby.Binding->Succeed(Op::Connect);
    lobby.Tick();
    // A blank room name becomes the default one; the type is trimmed.
    EXPECT_EQ(lobby.TakeCalls(), (Calls{"Connect", "CreateRoom store Pellowick"}));
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::EnteringRoom);
    const auto attempt = lobby.Module->AnalyticsJoinAttemptId();
    // The id is 32 lowercase hexadecimal digits, checked by shape because its value differs
    // between runs.
    EXPECT_EQ(attempt.size(), 32U);
    EXPECT_EQ(attempt.find_first_not_of("0123456789abcdef"), std::string::npos);

    lobby.Binding->LocalId = "host";
    lobby.Binding->SetRoom("host", {Player("host"), Player("guest")});
    lobby.Binding->Succeed(Op::CreateRoom);
    lobby.Tick();
    // Activation is requested in the same Tick that reads the room result. The room already counts
    // as joined at this point, although the flow still waits for the router.
    EXPECT_EQ(lobby.TakeCalls(), Calls{"Activate"});
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Synchronizing);
    EXPECT_TRUE(lobby.Module->HasJoinedRoom());
    EXPECT_EQ(lobby.Module->JoinedRoomId(), "room-a");
    lobby.Binding->Router = NetworkSessionState::Ready;
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::InRoom);

    // The snapshot shows the local player from the account and the guest from its properties.
    const auto& players = lobby.Module->Snapshot()->Players();
    ASSERT_EQ(players.size(), 2U);
    EXPECT_TRUE(players[0].IsLocal() && players[0].IsOwner());
    EXPECT_EQ(players[0].DisplayName(), "Host Name");
    EXPECT_EQ(players[0].SocialOpenId(), "open-host");
    EXPECT_EQ(players[1].DisplayName(), "guest-name");

    // Both players have status 0 here. Further down, readying the guest alone is enough to get
    // past this check, so the host's own status does not count.
    EXPECT_FALSE(lobby.Module->TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "请等待除房主外的所有玩家准备。");
    lobby.Binding->SetStatus("guest", Runtime::ReadyPlayerStatus);
    // Once the lobby's own checks pass, the router can still refuse, and its words reach the
    // caller unchanged.
    lobby.Binding->StartRefusal = "router says no";
    EXPECT_FALSE(lobby.Module->TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "router says no");
    lobby.Binding->StartRefusal.clear();
    ASSERT_TRUE(lobby.Module->TryStartGameplay("StorePrototype", reason)) << reason;
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::StartingGameplay);
    // The accepted request moved the flow to StartingGameplay at once, so a second click is turned
    // away without a Tick in between.
    EXPECT_FALSE(lobby.Module->TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "已经请求开始游戏。");
    // The request alone does not enter gameplay: the flow holds until the binding reports that the
    // game has started.
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::StartingGameplay);
    lobby.Binding->Started = true;
    lobby.Binding->Scene = "StorePrototype";
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Gameplay);
    EXPECT_EQ(lobby.Module->Snapshot()->GameplaySceneId(), "StorePrototype");
    EXPECT_FALSE(lobby.Module->Snapshot()->Error().has_value());
}

// Follows a guest step by step. Unlike a host, a guest has to wait for the host to be online
// before it activates its session, and it may change its ready status but not start the game.
TEST(ZadEziLobbyRuntimeModule, AGuestJoinsWaitsForTheHostTogglesReadyAndEntersGameplay) {
    ScriptedLobby lobby;
    std::string reason;
    ASSERT_TRUE(lobby.Module->BeginGuest(" room-a ", reason));
    lobby.Binding->Succeed(Op::Login);
    lobby.Binding->Succeed(Op::Connect);
    lobby.Tick();
    // Both results were queued before one Tick, so the login, connect and join requests appear
    // together. The spaces around the room id are trimmed.
    EXPECT_EQ(lobby.TakeCalls(), (Calls{"Login", "Connect", "JoinRoom room-a"}));
    lobby.Binding->LocalId = "guest";
    lobby.Binding->SetRoom("host", {Player("host"), Player("guest")});
    lobby.Binding->Succeed(Op::JoinRoom);
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::ConnectingAuthority);
    // No activation may be requested while the host is offline, even though the guest is already
    // in the room.
    EXPECT_TRUE(lobby.TakeCalls().empty());
    lobby.Binding->AuthorityOnline = true;
    lobby.Tick();
    EXPECT_EQ(lobby.TakeCalls(), Calls{"Activate"});
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Synchronizing);
    // Ready changes are refused until the flow reaches InRoom.
    EXPECT_FALSE(lobby.Module->TryToggleReady(reason));
    EXPECT_EQ(reason, "当前无法修改准备状态，请等待同步完成。");
    lobby.Binding->Router = NetworkSessionState::Ready;
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::InRoom);

    EXPECT_FALSE(lobby.Module->TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "只有房主可以开始游戏。");
    // The refusal is keyed by the request's name. A request that could not be queued must not
    // leave a change pending, or the next toggle would be blocked for good.
    lobby.Binding->Refuse["Ready"] = ZadEziControlEnqueueError::QueueFull;
    EXPECT_FALSE(lobby.Module->TryToggleReady(reason));
    EXPECT_EQ(reason, "准备请求未发送，请稍后重试。");
    lobby.Binding->Refuse.clear();
    ASSERT_TRUE(lobby.Module->TryToggleReady(reason));
    EXPECT_EQ(lobby.TakeCalls(), Calls{"Ready 1"});
    EXPECT_TRUE(lobby.Module->Snapshot()->ReadyChangePending());
    EXPECT_FALSE(lobby.Module->TryToggleReady(reason));  // one change at a time
    // The new status has to be in the room before the result is read: the result ends the pending
    // change, while the ready flag follows the player's status in the room.
    lobby.Binding->SetStatus("guest", Runtime::ReadyPlayerStatus);
    lobby.Binding->Succeed(Op::UpdatePlayerStatus);
    lobby.Tick();
    EXPECT_FALSE(lobby.Module->Snapshot()->ReadyChangePending());
    EXPECT_TRUE(lobby.Module->Snapshot()->LocalPlayerReady());
    // The toggle sends the opposite of the current status, so a ready player now sends 0.
    ASSERT_TRUE(lobby.Module->TryToggleReady(reason));
    EXPECT_EQ(lobby.TakeCalls(), Calls{"Ready 0"});

    // A failed ready update keeps the flow and shows its own words.
    lobby.Binding->Fail(Op::UpdatePlayerStatus, ZadEziTransportError{ZadEziFailureKind::Network, "x", true, 3});
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::InRoom);
    EXPECT_EQ(lobby.ErrorMessage(), "准备状态更新失败，请重新点击。");
    // The transport calls this failure retryable, but the lobby error does not: the player clicks
    // ready again instead of going through Retry.
    EXPECT_FALSE(lobby.Module->Snapshot()->Error()->IsRetryable());
    EXPECT_FALSE(lobby.Module->Snapshot()->ReadyChangePending());

    // A guest makes no start request of its own; the started game takes it straight from InRoom to
    // Gameplay.
    lobby.Binding->Started = true;
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Gameplay);
}

// Fails one step of the flow per row and checks the message, the diagnostic code and the way out:
// repeat the request, rebuild the runtime or do neither.
TEST(ZadEziLobbyRuntimeModule, AFailedStepShowsItsMessageAndRetriesOrAsksForARestart) {
    struct Row {
        ZadEziLobbyRole Role;
        Op Failing;
        std::optional<ZadEziTransportError> Error;
        std::string Message;
        // Operation, failure kind and numeric code joined by slashes. A missing code reads "none",
        // and a missing error counts as kind Unknown, as in "JoinRoom/Unknown/none".
        std::string Diagnostic;
        bool Restart;  // the runtime has to be built again instead of a retry
        // The one request a retry is expected to send. Empty means that Retry must refuse, either
        // because a restart is needed or because the failure is not retryable.
        std::string RetryCall;
    };
    // A retryable transport error is not enough for a plain retry. The failed connects and the
    // unauthorized login carry the retryable flag too, yet they need a restart.
    const std::vector<Row> rows = {
        {ZadEziLobbyRole::Host, Op::Login, ZadEziTransportError{ZadEziFailureKind::RateLimited, "", true, 429},
         "ZadEzi 服务繁忙，请稍后重试。", "Login/RateLimited/429", false, "Login"},
        {ZadEziLobbyRole::Host, Op::Login, ZadEziTransportError{ZadEziFailureKind::Network, "", true, std::nullopt},
         "网络请求失败，请检查连接后重试。", "Login/Network/none", false, "Login"},
        {ZadEziLobbyRole::Guest, Op::Login,
         ZadEziTransportError{ZadEziFailureKind::Authentication, "", true, std::nullopt},
         "ZadEzi 登录未获授权，请登录后重试。", "Login/Authentication/none", true, ""},
        {ZadEziLobbyRole::Host, Op::Connect, ZadEziTransportError{ZadEziFailureKind::Network, "", true, 6},
         "网络请求失败，请检查连接后重试。", "Connect/Network/6", true, ""},
        {ZadEziLobbyRole::Host, Op::Connect, ZadEziTransportError{ZadEziFailureKind::Sdk, "", true, std::nullopt},
         "ZadEzi 连接失败，请重试。", "Connect/Sdk/none", true, ""},
        {ZadEziLobbyRole::Host, Op::CreateRoom,
         ZadEziTransportError{ZadEziFailureKind::RoomNotFound, "", true, std::nullopt},
         "创建房间失败，请检查联机服务的房间模板配置。", "CreateRoom/RoomNotFound/none", false,
         "CreateRoom store My Store"},
        {ZadEziLobbyRole::Guest, Op::JoinRoom, ZadEziTransportError{ZadEziFailureKind::RoomNotFound, "", true, 24},
         "未找到房间，请检查房间号后重试。", "JoinRoom/RoomNotFound/24", false, "JoinRoom room-a"},
        {ZadEziLobbyRole::Guest, Op::JoinRoom, ZadEziTransportError{ZadEziFailureKind::RoomFull, "", false, 1},
         "房间人数已满。", "JoinRoom/RoomFull/1", false, ""},
        {ZadEziLobbyRole::Guest, Op::JoinRoom, std::nullopt, "ZadEzi 加入房间失败，请重试。",
         "JoinRoom/Unknown/none", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Diagnostic);
        ScriptedLobby lobby;
        std::string reason;
        ASSERT_TRUE(row.Role == ZadEziLobbyRole::Host ? lobby.Module->BeginHost("store", "My Store", reason)
                                                      : lobby.Module->BeginGuest("room-a", reason));
        // Queues success for the steps before the failing one. A host failing at CreateRoom gets
        // Login and Connect; a guest failing at JoinRoom gets the same two, because the guest
        // check ends the loop before a CreateRoom result that a guest has not asked for.
        for (auto op : {Op::Login, Op::Connect, Op::CreateRoom}) {
            if (op == row.Failing || (op == Op::CreateRoom && row.Role == ZadEziLobbyRole::Guest)) {
                break;
            }
            lobby.Binding->Succeed(op);
        }
        lobby.Binding->Fail(row.Failing, row.Error);
        lobby.Tick();
        ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Failed);
        const auto& error = *lobby.Module->Snapshot()->Error();
        EXPECT_EQ(error.Message(), row.Message);
        EXPECT_EQ(error.DiagnosticCode(), row.Diagnostic);

        ZadEziLobbyRole role = ZadEziLobbyRole::None;
        std::string roomId;
        // The role and room id are filled in even when the answer is false, so the two checks
        // below hold for every row. A host has no room id to give back.
        EXPECT_EQ(lobby.Module->TryGetSessionRestart(role, roomId), row.Restart);
        EXPECT_EQ(role, row.Role);
        EXPECT_EQ(roomId, row.Role == ZadEziLobbyRole::Guest ? "room-a" : "");

        // Drops the requests made on the way to the failure, leaving just what Retry sends.
        lobby.TakeCalls();
        const bool retried = lobby.Module->Retry(reason);
        if (row.Restart) {
            EXPECT_FALSE(retried);
            EXPECT_EQ(reason, "联机连接需要重建，请通过大厅重试。");
        } else if (row.RetryCall.empty()) {
            EXPECT_FALSE(retried);
            EXPECT_EQ(reason, "当前没有可重试的大厅操作。");
        } else {
            ASSERT_TRUE(retried) << reason;
            // Retry repeats the failed request alone, with its original arguments, and clears the
            // error at once without waiting for a Tick.
            EXPECT_EQ(lobby.TakeCalls(), Calls{row.RetryCall});
            EXPECT_FALSE(lobby.Module->Snapshot()->Error().has_value());
            EXPECT_NE(lobby.Flow(), ZadEziLobbyFlowState::Failed);
        }
        // Failed or retried, the module never begins a second flow.
        EXPECT_FALSE(lobby.Module->BeginHost("store", "Other", reason));
        EXPECT_EQ(reason, "已有大厅操作正在进行。");
    }
}

// Covers requests the transport declines to queue, as opposed to requests that were sent and
// failed later.
TEST(ZadEziLobbyRuntimeModule, ARefusedRequestIsAFailureRetryableOnlyWhenTheQueueWasFull) {
    struct Row {
        std::string Refused;
        ZadEziControlEnqueueError Error;
        // The platform label that opens the message. The local-network row shows that the name is
        // not fixed in the text.
        std::string Label;
        ZadEziFailureKind Kind;
        std::string Message;
    };
    const std::vector<Row> rows = {
        {"Login", ZadEziControlEnqueueError::QueueFull, "ZadEzi", ZadEziFailureKind::QueueOverflow,
         "ZadEzi 拒绝了登录请求，请稍后重试。"},
        {"Login", ZadEziControlEnqueueError::NotStarted, "ZadEzi", ZadEziFailureKind::InvalidState,
         "ZadEzi 拒绝了登录请求，请稍后重试。"},
        {"Connect", ZadEziControlEnqueueError::Disposed, "局域网", ZadEziFailureKind::InvalidState,
         "局域网 拒绝了连接请求，请稍后重试。"},
        {"CreateRoom", ZadEziControlEnqueueError::QueueFull, "ZadEzi", ZadEziFailureKind::QueueOverflow,
         "ZadEzi 拒绝了创建房间请求，请稍后重试。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Refused + " " + row.Label);
        ScriptedLobby lobby;
        lobby.Module->PlatformLabel = row.Label;
        lobby.Binding->Refuse[row.Refused] = row.Error;
        std::string reason;
        // These results are queued before the flow begins, so one Tick can carry it as far as the
        // refused request.
        lobby.Binding->Succeed(Op::Login);
        lobby.Binding->Succeed(Op::Connect);
        const bool begun = lobby.Module->BeginHost("store", "", reason);
        lobby.Tick();
        // Login is requested inside BeginHost, so its refusal makes BeginHost itself return false.
        // Connect and CreateRoom are requested during the Tick, after BeginHost has already
        // returned true.
        EXPECT_EQ(begun, row.Refused != "Login");
        ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Failed);
        const auto& error = *lobby.Module->Snapshot()->Error();
        EXPECT_EQ(error.Message(), row.Message);
        EXPECT_EQ(error.Kind(), row.Kind);
        // A full queue can drain, so trying again makes sense; a transport that is not started or
        // is disposed will not accept the same request later.
        const bool full = row.Error == ZadEziControlEnqueueError::QueueFull;
        EXPECT_EQ(error.IsRetryable(), full);

        lobby.Binding->Refuse.clear();
        lobby.TakeCalls();
        EXPECT_EQ(lobby.Module->Retry(reason), full);
        if (full) {
            // Whichever step was refused, one request goes out; the steps before it are not
            // repeated.
            EXPECT_EQ(lobby.TakeCalls().size(), 1U);
        } else {
            EXPECT_EQ(reason, "当前没有可重试的大厅操作。");
        }
    }
}

// The cap keeps a burst of events from holding up a single Tick, and the rest must wait in the
// queue without being lost.
TEST(ZadEziLobbyRuntimeModule, EventsAreDrainedAtMost256ATickAndAQuietTickPublishesNothing) {
    ScriptedLobby lobby;
    HostInRoom(lobby);
    for (int i = 0; i < 300; ++i) {
        lobby.Binding->Push(ZadEziTransportEventKind::PlayerStatusChanged);
    }
    lobby.Tick();
    // 300 queued events less the 256 handled in the first Tick leave 44 for the second.
    EXPECT_EQ(lobby.Binding->Events.size(), 44U);
    lobby.Tick();
    EXPECT_TRUE(lobby.Binding->Events.empty());

    const auto published = lobby.Published.size();
    lobby.Tick();
    lobby.Tick();
    // Two Ticks with nothing new add no snapshot, so subscribers are not woken for unchanged
    // content.
    EXPECT_EQ(lobby.Published.size(), published);
    // A change in what is shown publishes once.
    lobby.Binding->Total = 500;
    // More bytes received than the total, to show the clamp: the snapshot reports min(900, 500) =
    // 500.
    lobby.Binding->Received = 900;
    lobby.Tick();
    lobby.Tick();
    // Two Ticks follow the change, but just the first one publishes.
    ASSERT_EQ(lobby.Published.size(), published + 1);
    EXPECT_EQ(lobby.Published.back()->SnapshotReceivedBytes(), 500);
    EXPECT_EQ(lobby.Published.back(), lobby.Module->Snapshot());
}

// Starts each row from a guest already in its room and changes one thing, so the failure can come
// from nothing else.
TEST(ZadEziLobbyRuntimeModule, AGuestInTheRoomFailsWhenItsHostOrSessionGoes) {
    struct Row {
        std::string Name;
        std::function<void(ScriptedLobby&)> Change;
        std::string Message;
        // The operation stored in the error: None where the host, the room or the router went
        // away, and a named step where the connection, the room service or the version check
        // failed.
        Op Operation;
    };
    const std::vector<Row> rows = {
        {"owner changed", [](auto& l) { l.Binding->SetRoom("guest", {Player("guest")}); },
         "房主已关闭房间或离开，已返回大厅。", Op::None},
        {"room gone", [](auto& l) { l.Binding->Room.reset(); }, "房主已关闭房间或离开，已返回大厅。", Op::None},
        {"router faulted", [](auto& l) { l.Binding->Router = NetworkSessionState::Faulted; },
         "游戏状态同步已停止，请离开房间后重新加入。", Op::None},
        {"reconnecting before gameplay", [](auto& l) { l.Binding->Router = NetworkSessionState::Reconnecting; },
         "游戏状态同步已停止，请离开房间后重新加入。", Op::None},
        {"other version", [](auto& l) { l.Binding->Incompatible = true; },
         ZadEziLobbyRuntimeModule::VersionMismatchMessage, Op::JoinRoom},
        {"disconnected event",
         [](auto& l) { l.Binding->Push(ZadEziTransportEventKind::Disconnected); }, "ZadEzi 连接已断开。",
         Op::Connect},
        {"room service error",
         [](auto& l) {
             // The error carries no message of its own, so the text shown is the lobby's fallback
             // for the room service.
             l.Binding->Push(ZadEziTransportEventKind::BattleServiceError,
                             ZadEziTransportError{ZadEziFailureKind::Unknown, "", false, 7});
         },
         "ZadEzi 房间服务发生错误。", Op::JoinRoom},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptedLobby lobby;
        GuestInRoom(lobby);
        row.Change(lobby);
        lobby.Tick();
        ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Failed);
        EXPECT_EQ(lobby.ErrorMessage(), row.Message);
        EXPECT_EQ(lobby.Module->Snapshot()->Error()->Operation(), row.Operation);
        // The two flags separate causes that share the Failed state: a version mismatch sets one,
        // a room service error the other, and the remaining rows neither.
        EXPECT_EQ(lobby.Module->HasCompatibilityFailure(), row.Name == "other version");
        EXPECT_EQ(lobby.Module->LostRoomToServiceError(), row.Name == "room service error");
        // Nothing after a failure changes it.
        lobby.Binding->Succeed(Op::JoinRoom);
        // The late join result is read in this Tick but must not bring the lobby back from Failed.
        lobby.Tick();
        EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Failed);
    }
}

// Covers the stretch between joining the room and activating the session, where a guest depends on
// a host that may not come online.
TEST(ZadEziLobbyRuntimeModule, AGuestWaitingForItsHostIsBoundedAndActivationFailuresAreShown) {
    struct Row {
        std::string Name;
        std::function<void(ScriptedLobby&)> Change;
        // Time by which the failure must have shown. The 30-second row tests the limit itself; the
        // 0.1-second rows fail on the next Tick.
        double Seconds;
        std::string Message;
    };
    const std::vector<Row> rows = {
        {"host never online", [](auto&) {}, 30.0, "连接房主通道超时，请重新加入。"},
        {"session lost", [](auto& l) { l.Binding->State = ZadEziTransportState::Disconnected; }, 0.1,
         "连接房主通道已断开，请重新加入。"},
        {"other version",
         [](auto& l) {
             // The host has to be online, because activation is not attempted before that and the
             // prepared error would not come up.
             l.Binding->AuthorityOnline = true;
             l.Binding->ActivateError =
                 std::make_exception_ptr(Pellowick::Runtime::Online::OnlineCompatibilityException());
         },
         0.1, ZadEziLobbyRuntimeModule::VersionMismatchMessage},
        {"same build, other content (another day length)",
         [](auto& l) {
             // The same exception type with a Content reason gets its own message, so players on
             // one build are not told that their versions differ.
             l.Binding->AuthorityOnline = true;
             l.Binding->ActivateError = std::make_exception_ptr(Pellowick::Runtime::Online::OnlineCompatibilityException(
                 Pellowick::Runtime::Online::RoomCompatibility::Content));
         },
         0.1, ZadEziLobbyRuntimeModule::ContentMismatchMessage},
        {"activation refused",
         [](auto& l) {
             l.Binding->AuthorityOnline = true;
             // An exception other than the compatibility one falls back to the general message,
             // and its own text "no" is not shown.
             l.Binding->ActivateError = std::make_exception_ptr(Foundation::InvalidOperationError("no"));
         },
         0.1, "无法进入房间，请重新加入。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptedLobby lobby;
        std::string reason;
        ASSERT_TRUE(lobby.Module->BeginGuest("room-a", reason));
        lobby.Binding->Succeed(Op::Login);
        lobby.Binding->Succeed(Op::Connect);
        lobby.Binding->LocalId = "guest";
        // The host is listed as a member but offline, which keeps the guest waiting.
        lobby.Binding->SetRoom("host", {Player("host", 0, false), Player("guest")});
        lobby.Binding->Succeed(Op::JoinRoom);
        lobby.Tick();
        ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::ConnectingAuthority);
        row.Change(lobby);
        // For the 30-second row this advances 29.95 seconds and must still be waiting; the further
        // 0.05 reaches the limit. For the 0.1-second rows this single Tick of 0.05 already has to
        // show the failure.
        lobby.Tick(row.Seconds - 0.05);
        if (row.Seconds > 1.0) {
            EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::ConnectingAuthority);  // not yet
            lobby.Tick(0.05);
        }
        ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Failed);
        EXPECT_EQ(lobby.ErrorMessage(), row.Message);
        // A guest that gave up while waiting or whose activation threw must not count as having an
        // active session.
        EXPECT_FALSE(lobby.Module->HasActivatedGameSession());
    }
}

// Collects events that arrive outside the normal order of steps, each on its own lobby so that one
// failure does not hide the next.
TEST(ZadEziLobbyRuntimeModule, EventsBesideTheFlowAreRecordedWithTheirFallbacks) {
    // An event queue overflow names the operation of the flow's step.
    ScriptedLobby lobby;
    std::string reason;
    ASSERT_TRUE(lobby.Module->BeginGuest("room-a", reason));
    // Login has not been answered yet, so the flow is still logging in and the overflow is
    // reported against Login.
    lobby.Binding->Push(ZadEziTransportEventKind::QueueOverflow);
    lobby.Tick();
    ASSERT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Failed);
    EXPECT_EQ(lobby.Module->Snapshot()->Error()->DisplayMessage(),
              "ZadEzi 大厅事件队列已溢出。\n诊断码：Login/Unknown/none");
    // An overflow without error details is still retryable, unlike a failed join without details.
    EXPECT_TRUE(lobby.Module->Snapshot()->Error()->IsRetryable());
    ASSERT_TRUE(lobby.Module->Retry(reason)) << reason;
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::LoggingIn);

    // A transport's own message is shown for local-network rooms only.
    for (const bool local : {false, true}) {
        ScriptedLobby other;
        other.Module->UseLocalTransportErrors = local;
        other.Module->PlatformLabel = "局域网";
        ASSERT_TRUE(other.Module->BeginGuest("10.0.0.2", reason));
        // The error carries both a message and a kind. With local errors on, the message is shown;
        // with them off, the text chosen for kind Network replaces it.
        other.Binding->Fail(Op::Login, ZadEziTransportError{ZadEziFailureKind::Network, "主机无响应", true, 6});
        other.Tick();
        EXPECT_EQ(other.ErrorMessage(), local ? "主机无响应" : "网络请求失败，请检查连接后重试。");
    }

    // A failed removal of a player only tells the moderation subscribers; a kick of the local player is kept.
    ScriptedLobby host;
    HostInRoom(host);
    std::vector<std::string> moderation;
    // The handler writes to the vector by reference. The vector is declared before the
    // subscription and so outlives it.
    auto subscription = host.Module->RoomModerationFailed().Subscribe([&](const auto& m) { moderation.push_back(m); });
    host.Binding->Fail(Op::KickPlayer, std::nullopt);
    // The id in the event equals the local id, which makes this a kick of the local player and not
    // of someone else.
    host.Binding->Push(ZadEziTransportEventKind::PlayerKicked, std::nullopt, "host");
    host.Tick();
    EXPECT_EQ(moderation, std::vector<std::string>{"已禁止该玩家进入，ZadEzi 成员清理失败"});
    // Neither event is a failure of the flow: the room stays open, and the kick is kept as a
    // separate flag.
    EXPECT_EQ(host.Flow(), ZadEziLobbyFlowState::InRoom);
    EXPECT_TRUE(host.Module->WasKicked());

    // Removed as the connection goes: the transport has already let go of the local id.
    ScriptedLobby removed;
    HostInRoom(removed);
    // With the local id gone, the kicked id can no longer be matched against the binding's current
    // one, yet the kick still has to be recorded.
    removed.Binding->LocalId.clear();
    removed.Binding->Push(ZadEziTransportEventKind::PlayerKicked, std::nullopt, "host");
    removed.Tick();
    EXPECT_TRUE(removed.Module->WasKicked());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Lobby
