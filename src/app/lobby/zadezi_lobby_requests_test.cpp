/*
 * Checks the message texts, then drives the lobby module through a scripted binding instead of a
 * platform. The module tests share one pattern: make a request, script the successes or push
 * events, tick so that the module handles them, then compare the flow state, the calls the binding
 * received and, for the extension, a journal of its hooks. The last test covers wrong use, where
 * errors are thrown or returned in a task instead of being reported through the reason text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/lobby/zadezi_lobby_messages.hpp"
#include "app/lobby/zadezi_lobby_scripted_binding_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Lobby {
namespace {

using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Runtime::IZadEziLobbyFlowHost;
using Runtime::ZadEziLobbyFlowState;
using Testing::ScriptedLobby;
using Calls = std::vector<std::string>;
using Op = ZadEziTransportOperation;

// The label differs from the service's default name, so a message that ignored the label would not
// match its row. The last three kinds have no case of their own and reach the default branch;
// KickPlayer also lacks an operation word and so falls back to "联机操作".
TEST(ZadEziLobbyMessages, EachKindHasItsWordsWithTheLabel) {
    struct Row {
        ZadEziFailureKind Kind;
        Op Operation;
        std::string Message;
    };
    const std::vector<Row> rows = {
        {ZadEziFailureKind::InvalidConfiguration, Op::Login, "局域网 应用配置不完整。"},
        {ZadEziFailureKind::PermissionDenied, Op::CreateRoom, "局域网 服务拒绝此操作，请检查应用的联机服务权限。"},
        {ZadEziFailureKind::TooManyConnections, Op::Connect, "局域网 服务繁忙，请稍后重试。"},
        {ZadEziFailureKind::QueueOverflow, Op::JoinRoom, "联机请求队列繁忙，请重试。"},
        {ZadEziFailureKind::Canceled, Op::JoinRoom, "联机请求已取消。"},
        {ZadEziFailureKind::UnsupportedPlatform, Op::Login, "当前平台不支持 局域网 联机服务。"},
        {ZadEziFailureKind::FriendsUnavailable, Op::ListRooms,
         "好友信息暂不可用，请在手机版授权 ZadEzi 好友信息后重试。也可返回使用房间码加入。"},
        {ZadEziFailureKind::MaliciousUser, Op::None, "联机会话发生错误。"},
        {ZadEziFailureKind::PayloadTooLarge, Op::SendMessage, "局域网 发送消息失败，请重试。"},
        {ZadEziFailureKind::InvalidState, Op::ListRooms, "局域网 查询房间失败，请重试。"},
        {ZadEziFailureKind::ConcurrentOperation, Op::KickPlayer, "局域网 联机操作失败，请重试。"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FriendlyMessage(row.Kind, row.Operation, "局域网"), row.Message);
    }
    EXPECT_EQ(RefusedRequestMessage(Op::Disconnect, "ZadEzi"), "ZadEzi 拒绝了断开连接请求，请稍后重试。");
}

// Journals what the module hands its directory and recovery; browsing shows an empty list, recovery always starts.
class JournalExtension final : public IZadEziLobbyRoomExtension {
public:
    // Both arguments are kept as references, so the host and the journal must outlive the
    // extension.
    JournalExtension(IZadEziLobbyFlowHost& host, Calls& journal) : _host(host), _journal(journal) {}

    // Keeps a copy, so a later change to the module's public settings shows up here after the next
    // Apply.
    void Apply(const ZadEziLobbyRoomSettings& settings) override { _settings = settings; }
    bool BeginBrowse(const std::string& roomType, std::string& reason) override {
        // Set before the host is asked, so IsBrowseFlow already answers true while the host begins
        // the flow. It stays true after a refusal. The `&&` below begins the flow only if the
        // new-flow check passed, and leaves that check's reason in place otherwise.
        _browse = true;
        return _host.CheckNewFlow(reason) && _host.BeginBrowseFlow(roomType, reason);
    }
    bool RefreshDirectory(bool, bool, std::string&) override { return false; }
    bool JoinFromDirectory(const std::string&, std::string&) override { return false; }
    void CancelQuickMatch() override {}
    bool RestoreDirectoryCache() override { return false; }
    void InvalidateFriendsDirectoryCache() override {}
    const std::vector<Networking::ZadEzi::ZadEziRoomListing>& Directory() const override { return _rooms; }
    bool DirectoryHasMore() const override { return false; }
    bool IsQuickMatching() const override { return false; }
    bool IsBrowseFlow() const override { return _browse; }
    std::int32_t Offset() const override { return 0; }
    Foundation::Event<>& DirectoryChanged() override { return _changed; }
    void DropSubscribers() override {}
    void OnConnected() override {
        // The entry depends on the setting, which lets a test see which value Apply delivered. The
        // state is entered here because the extension, not the module, decides what follows a
        // browse flow's connection.
        _journal.push_back(_settings.DirectoryReady ? "connected, list" : "connected, wait");
        _host.EnterFlowState(ZadEziLobbyFlowState::Browsing);
    }
    void CompletePage() override {}
    bool HandleListRoomsFailure(const Networking::ZadEzi::ZadEziTransportEvent&) override { return false; }
    bool HandleFailureDuringQuickMatch(const Networking::ZadEzi::ZadEziTransportEvent&) override { return false; }
    void StopQuickMatch() override { _journal.push_back("stop quick match"); }
    bool TryStartRecovery(const Networking::ZadEzi::ZadEziTransportEvent&) override {
        // Returning false without an entry leaves the disconnect to the module as an ordinary
        // failure.
        if (!_settings.AllowRoomReconnect) {
            return false;
        }
        _journal.push_back("recover");
        // The recovery state is entered before returning, so events still queued behind the
        // disconnect are already routed to HandleRecoveryEvent.
        _host.EnterFlowState(ZadEziLobbyFlowState::RecoveringRoom);
        return true;
    }
    void RecoveryStep() override { _journal.push_back("step"); }
    void HandleRecoveryEvent(const Networking::ZadEzi::ZadEziTransportEvent& event) override {
        _journal.push_back("event " + Networking::ZadEzi::ToString(event.Kind));
    }
    void ChooseRoomReopen(bool) override {}
    bool DeclinedRoomReopen() const override { return false; }

private:
    IZadEziLobbyFlowHost& _host;
    Calls& _journal;
    ZadEziLobbyRoomSettings _settings;
    bool _browse = false;
    std::vector<Networking::ZadEzi::ZadEziRoomListing> _rooms;
    Foundation::Event<> _changed;
};

TEST(ZadEziLobbyRuntimeModule, BrowsingAndRecoveryGoThroughTheExtensionWithTheModulesSettings) {
    // Declared before the lobbies so that it is destroyed after them; their extensions write to it
    // by reference.
    Calls journal;
    const auto factory = [&](IZadEziLobbyFlowHost& host) { return std::make_unique<JournalExtension>(host, journal); };
    std::string reason;

    ScriptedLobby browser(factory);
    // Changed after the extension was made but before the request, so the test proves that
    // settings are handed over with the request. The default is true, and a missed hand-over would
    // journal "connected, list".
    browser.Module->DirectoryReady = false;
    ASSERT_TRUE(browser.Module->BeginBrowse("store", reason)) << reason;
    browser.Binding->Succeed(Op::Login);
    browser.Binding->Succeed(Op::Connect);
    browser.Tick();
    EXPECT_EQ(browser.Flow(), ZadEziLobbyFlowState::Browsing);
    // No ListRooms call is expected, since this extension enters Browsing without asking for a
    // page.
    EXPECT_EQ(browser.TakeCalls(), (Calls{"Login", "Connect"}));
    EXPECT_EQ(journal, Calls{"connected, wait"});

    // A network loss in gameplay is handed to the recovery only when the controller allows it.
    for (const bool allowed : {false, true}) {
        // The journal is shared by the browser and both passes, so entries from earlier lobbies
        // are dropped first.
        journal.clear();
        ScriptedLobby host(factory);
        // Set before BeginHost so that the request passes the value on to the extension.
        host.Module->AllowRoomReconnect = allowed;
        ASSERT_TRUE(host.Module->BeginHost("store", "", reason));
        host.Binding->Succeed(Op::Login);
        host.Binding->Succeed(Op::Connect);
        host.Binding->LocalId = "host";
        // The room is filled in before CreateRoom succeeds, so it is there when the tick handles
        // that event.
        host.Binding->SetRoom("host", {Networking::ZadEzi::ZadEziPlayerInfo{"host", true, 0, ""}});
        host.Binding->Succeed(Op::CreateRoom);
        // With the game started and the router ready beforehand, a single tick takes the flow from
        // login through the created room to Gameplay.
        host.Binding->Started = true;
        host.Binding->Router = Networking::Multiplayer::NetworkSessionState::Ready;
        host.Tick();
        ASSERT_EQ(host.Flow(), ZadEziLobbyFlowState::Gameplay);
        host.Binding->Push(ZadEziTransportEventKind::Disconnected);
        // Queued behind the disconnect to be handled in the same tick: it shows that the change of
        // state takes effect between two events and does not wait for the next tick.
        host.Binding->Push(ZadEziTransportEventKind::PlayerLeft);
        host.Tick();
        if (!allowed) {
            EXPECT_EQ(host.Flow(), ZadEziLobbyFlowState::Failed);
            // The one entry comes from the created room. With recovery not allowed, neither the
            // later event nor a step reaches the extension.
            EXPECT_EQ(journal, Calls{"stop quick match"});
            continue;
        }
        EXPECT_EQ(host.Flow(), ZadEziLobbyFlowState::RecoveringRoom);
        EXPECT_TRUE(host.Module->RestoringRoom());
        // The order matters: room creation stops quick match, the disconnect starts recovery, the
        // next event goes to the extension, and the step follows once the queued events are
        // handled.
        EXPECT_EQ(journal, (Calls{"stop quick match", "recover", "event PlayerLeft", "step"}));
    }
}

// Each refusal returns false with its own reason and must leave the flow as it was. Blank input
// counts as missing, so spaces are refused like an empty string.
TEST(ZadEziLobbyRuntimeModule, RequestsRefuseBadInputAndOtherFlows) {
    ScriptedLobby lobby;
    std::string reason;
    EXPECT_FALSE(lobby.Module->BeginHost("  ", "x", reason));
    EXPECT_EQ(reason, "必须指定房间类型。");
    EXPECT_FALSE(lobby.Module->BeginGuest(" ", reason));
    EXPECT_EQ(reason, "请输入房间号后再加入。");
    // This lobby is made without an extension factory, so there is nothing to browse with.
    EXPECT_FALSE(lobby.Module->BeginBrowse("store", reason));
    EXPECT_EQ(reason, "房间列表不可用。");
    EXPECT_FALSE(lobby.Module->Retry(reason));
    EXPECT_EQ(reason, "当前没有可重试的大厅操作。");
    EXPECT_FALSE(lobby.Module->TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "只有房主可以开始游戏。");
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Idle);
    // None of the refused requests may have reached the binding.
    EXPECT_TRUE(lobby.TakeCalls().empty());

    // The store choice signs in and connects, then waits.
    ASSERT_TRUE(lobby.Module->BeginSelectStore(reason));
    lobby.Binding->Succeed(Op::Login);
    lobby.Binding->Succeed(Op::Connect);
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::SelectingStore);
    EXPECT_EQ(lobby.TakeCalls(), (Calls{"Login", "Connect"}));
    // Waiting for a store still counts as a running flow, although login and connection are
    // finished, so a join is refused.
    EXPECT_FALSE(lobby.Module->BeginGuest("room-a", reason));
    EXPECT_EQ(reason, "已有大厅操作正在进行。");

    // Marking the leave first makes the following disconnect an expected one: the flow stays in
    // Leaving and does not turn into Failed.
    lobby.Module->MarkLeaving();
    lobby.Binding->Push(ZadEziTransportEventKind::Disconnected);
    lobby.Tick();
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Leaving);
    lobby.Module->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Stopped);
}

// Covers the guards on binding, on initialization and on the calling thread, each recognised by
// its message constant.
TEST(ZadEziLobbyRuntimeModule, MisuseRaisesProgrammingErrors) {
    ZadEziLobbyRuntimeModule unbound;
    EXPECT_EQ(unbound.ModuleId(), "bootstrap.zadezi-lobby");
    EXPECT_EQ(unbound.TickPhases(), Foundation::Lifecycle::RuntimePhaseMask::Diagnostics);
    // Each null is typed so that the check of both overloads runs; the pointer overload has to
    // throw before it wraps the handle.
    EXPECT_THROW(unbound.Bind(static_cast<Runtime::ZadEziRuntimeHandle*>(nullptr)), Foundation::ArgumentNullError);
    EXPECT_THROW(unbound.Bind(std::shared_ptr<Runtime::IZadEziLobbyRuntimeBinding>()),
                 Foundation::ArgumentNullError);
    // A missing binding is reported through the returned task, so the call itself does not throw.
    const auto init = unbound.InitializeAsync({});
    ASSERT_TRUE(init.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(init.Error()), ZadEziLobbyRuntimeModule::NotBoundMessage);

    ScriptedLobby lobby;
    // Gives the text of an InvalidOperationError, or an empty string if nothing was thrown. Other
    // exception types pass through, which on the extra thread below would end the process.
    const auto message = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const Foundation::InvalidOperationError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // The lobby is already bound as well, but the state check comes first in Bind, so its message
    // is the one expected.
    EXPECT_EQ(message([&] { lobby.Module->Bind(std::make_shared<Testing::ScriptedLobbyBinding>()); }),
              ZadEziLobbyRuntimeModule::BindBeforeInstallMessage);
    // This module is not installed and stays in Created, which is what lets the second Bind get as
    // far as the already-bound check.
    ZadEziLobbyRuntimeModule twice;
    twice.Bind(std::make_shared<Testing::ScriptedLobbyBinding>());
    EXPECT_EQ(message([&] { twice.Bind(std::make_shared<Testing::ScriptedLobbyBinding>()); }),
              ZadEziLobbyRuntimeModule::AlreadyBoundMessage);
    std::string reason;
    EXPECT_EQ(message([&] { twice.BeginHost("store", "", reason); }), ZadEziLobbyRuntimeModule::NotRunningMessage);

    std::string fromOtherThread;
    // The module is running, so the call passes the state check and fails on the thread check.
    // Joining at once makes the string safe to read on the test's thread.
    std::thread([&] { fromOtherThread = message([&] { lobby.Module->BeginHost("store", "", reason); }); }).join();
    EXPECT_EQ(fromOtherThread, ZadEziLobbyRuntimeModule::WrongThreadMessage);
    EXPECT_EQ(lobby.Flow(), ZadEziLobbyFlowState::Idle);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Lobby
