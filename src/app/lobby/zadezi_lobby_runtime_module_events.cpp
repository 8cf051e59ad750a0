// The platform's events and the refresh of the flow from the runtime, both inside the Diagnostics tick.

#include "app/lobby/zadezi_lobby_messages.hpp"
#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "online/runtime/online_runtime_handle.hpp"

namespace Quorvane::Pellowick::App::Lobby {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportEvent;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Networking::ZadEzi::ZadEziTransportState;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;

namespace {

constexpr const char* ReadyUpdateFailedMessage = "准备状态更新失败，请重新点击。";
// HandleFailure completes this sentence with PlatformLabel and a fixed ending, so it is not a full
// message on its own.
constexpr const char* ModerationFailedPrefix = "已禁止该玩家进入，";
constexpr const char* EnterRoomFailedMessage = "无法进入房间，请重新加入。";
constexpr const char* HostLeftMessage = "房主已关闭房间或离开，已返回大厅。";
constexpr const char* SyncStoppedMessage = "游戏状态同步已停止，请离开房间后重新加入。";
constexpr const char* AuthorityLostMessage = "连接房主通道已断开，请重新加入。";
constexpr const char* AuthorityTimeoutMessage = "连接房主通道超时，请重新加入。";

// The id carried directly by the event wins, and the id inside its Player record is used only when
// that one is empty. With neither, the static empty string is returned, so the reference stays
// valid. Otherwise it points into `event` and must not outlive it.
const std::string& EventPlayerId(const ZadEziTransportEvent& event) {
    static const std::string none;
    if (!event.PlayerId.empty()) {
        return event.PlayerId;
    }
    return event.Player ? event.Player->PlayerId : none;
}

}  // namespace

// Events that arrive in Leaving or Failed are dropped, so the first recorded failure keeps its
// words. For example, a Disconnected event that fails the flow hides a BattleServiceError taken
// from the queue after it, and _lostRoomToServiceError then stays as it was.
void ZadEziLobbyRuntimeModule::HandleEvent(const ZadEziTransportEvent& event) {
    if (_flowState == ZadEziLobbyFlowState::Leaving || _flowState == ZadEziLobbyFlowState::Failed) {
        return;
    }
    // During room recovery the extension alone interprets events. The ordinary handling below
    // would turn a further disconnect into a final failure in the middle of an attempt.
    if (RestoringRoom()) {
        if (auto* extension = Extension()) {
            extension->HandleRecoveryEvent(event);
        }
        return;
    }
    const auto& label = PlatformLabel;
    switch (event.Kind) {
        case ZadEziTransportEventKind::OperationSucceeded:
            HandleSuccess(event);
            break;
        case ZadEziTransportEventKind::OperationFailed:
            HandleFailure(event);
            break;
        case ZadEziTransportEventKind::Disconnected:
            // Only a loss during gameplay is offered to the extension. When it declines, or there
            // is none, control falls through and the loss is recorded as a failed Connect.
            if (_flowState == ZadEziLobbyFlowState::Gameplay) {
                auto* extension = Extension();
                if (extension != nullptr && extension->TryStartRecovery(event)) {
                    break;
                }
            }
            RecordFailureFromEvent(&event, ZadEziTransportOperation::Connect, label + " 连接已断开。");
            break;
        case ZadEziTransportEventKind::BattleServiceError:
            // This tells a service error after the room was entered from one that arrived while
            // still creating or joining it.
            _lostRoomToServiceError = _joinedRoomFlag;
            RecordFailureFromEvent(&event,
                                   _role == ZadEziLobbyRole::Host ? ZadEziTransportOperation::CreateRoom
                                                                  : ZadEziTransportOperation::JoinRoom,
                                   label + " 房间服务发生错误。");
            break;
        case ZadEziTransportEventKind::PlayerEntered:
            // The local player's own entry must not count as company. A guest who leaves again
            // does not clear the flag here.
            if (!IsLocalPlayer(EventPlayerId(event))) {
                _roomHadGuest = true;
            }
            break;
        case ZadEziTransportEventKind::PlayerKicked:
            // The transport may have let go of the local id already when a removal and the lost connection
            // come together: the id this player joined with still names it.
            if (IsLocalPlayer(EventPlayerId(event)) ||
                (!_joinedPlayerId.empty() && EventPlayerId(event) == _joinedPlayerId)) {
                // Only the flag is set. The flow state is left as it is, so a removal does not by
                // itself end the flow here.
                _wasKicked = true;
            }
            break;
        case ZadEziTransportEventKind::QueueOverflow: {
            // The fallback is the operation the current state is waiting for, so that the failure
            // names something that can be queued again: in Connecting it is Connect, in
            // EnteringRoom it depends on the role. In other states it stays None. An operation
            // named by the event itself takes precedence in the record.
            auto fallback = ZadEziTransportOperation::None;
            if (_flowState == ZadEziLobbyFlowState::LoggingIn) {
                fallback = ZadEziTransportOperation::Login;
            } else if (_flowState == ZadEziLobbyFlowState::Connecting) {
                fallback = ZadEziTransportOperation::Connect;
            } else if (_flowState == ZadEziLobbyFlowState::EnteringRoom) {
                fallback = _role == ZadEziLobbyRole::Host ? ZadEziTransportOperation::CreateRoom
                                                          : ZadEziTransportOperation::JoinRoom;
            }
            RecordFailureFromEvent(&event, fallback, label + " 大厅事件队列已溢出。");
            break;
        }
        default:
            break;
    }
}

// Each success queues the next step of the chain: Login leads to Connect, and Connect leads to
// CreateRoom for a host or JoinRoom for a guest. The store choice and browsing leave the chain
// after Connect.
void ZadEziLobbyRuntimeModule::HandleSuccess(const ZadEziTransportEvent& event) {
    // A ready update is a side request inside a room, not a step of the chain. It returns early so
    // that _lastFailedOperation is left alone, and it ends the pending state set by
    // TryToggleReady.
    if (event.Operation == ZadEziTransportOperation::UpdatePlayerStatus) {
        ClearError();
        _readyChangePending = false;
        return;
    }
    ClearError();
    _lastFailedOperation = ZadEziTransportOperation::None;
    // The text is discarded on purpose: when QueueOperation is refused by the binding it records
    // and publishes the failure itself.
    std::string reason;
    switch (event.Operation) {
        case ZadEziTransportOperation::Login:
            QueueOperation(ZadEziTransportOperation::Connect, reason);
            break;
        case ZadEziTransportOperation::Connect:
            // Store choice and browsing also run with the Guest role, and browsing starts with an
            // empty _roomId. Both must be tested before the last branch, which would otherwise try
            // to join a room nobody has chosen yet.
            if (_selectStore) {
                _flowState = ZadEziLobbyFlowState::SelectingStore;
            } else if (auto* extension = Extension(); extension != nullptr && extension->IsBrowseFlow()) {
                extension->OnConnected();
            } else {
                QueueOperation(_role == ZadEziLobbyRole::Host ? ZadEziTransportOperation::CreateRoom
                                                              : ZadEziTransportOperation::JoinRoom,
                               reason);
            }
            break;
        case ZadEziTransportOperation::CreateRoom:
        case ZadEziTransportOperation::JoinRoom:
            EnterJoinedRoom(event.Operation);
            break;
        case ZadEziTransportOperation::LeaveRoom:
        case ZadEziTransportOperation::Disconnect:
            // Stopped makes RefreshFromRuntime return early, so the room that is now gone is not
            // reported as closed by the host.
            _flowState = ZadEziLobbyFlowState::Stopped;
            break;
        case ZadEziTransportOperation::ListRooms:
            if (auto* extension = Extension()) {
                extension->CompletePage();
            }
            break;
        default:
            break;
    }
}

// Records who and where this player is at the moment of entry, then splits by role: the host
// activates the session at once, while a guest first waits in ConnectingAuthority for the host's
// peer.
void ZadEziLobbyRuntimeModule::EnterJoinedRoom(ZadEziTransportOperation operation) {
    if (auto* extension = Extension()) {
        extension->StopQuickMatch();
    }
    // A repeated success changes nothing further. Without this guard it would overwrite the
    // recorded owner and move a guest's deadline forward.
    if (_joinedRoomFlag) {
        return;
    }
    _joinedRoomFlag = true;
    _joinedRoom = _binding->CurrentRoom();
    // The ids are kept as they were at entry because later checks compare against them: the
    // removed player in HandleEvent and the room's owner in RefreshFromRuntime.
    _joinedPlayerId = _binding->LocalPlayerId();
    // Without room data a guest falls back to the id it asked for. A host has no such id, since
    // BeginHost clears _roomId.
    _joinedRoomId = _joinedRoom ? _joinedRoom->RoomId() : _roomId;
    _sessionOwnerPlayerId = _joinedRoom ? _joinedRoom->OwnerPlayerId() : std::string();
    if (_role == ZadEziLobbyRole::Host) {
        ActivateGameSession(operation);
        return;
    }
    // The deadline is in runtime seconds, not wall-clock time. A guest who joins at 12.0 has until
    // 42.0.
    _authorityConnectionDeadline = _elapsedSeconds + AuthorityConnectionTimeoutSeconds;
    _flowState = ZadEziLobbyFlowState::ConnectingAuthority;
}

// An empty `room` clears only the room data, so JoinedRoomId still answers with the last id. A new
// room also replaces the recorded owner; otherwise the owner check in RefreshFromRuntime would
// fail a guest with the host-left message.
void ZadEziLobbyRuntimeModule::ReplaceJoinedRoom(const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& room) {
    _joinedRoom = room;
    if (room) {
        _joinedRoomId = room->RoomId();
        _sessionOwnerPlayerId = room->OwnerPlayerId();
    }
}

// The order matters. Directory, ready and removal failures are picked out first because they need
// not end the flow, then a running quick match may absorb the failure, and only what remains puts
// the flow into Failed.
void ZadEziLobbyRuntimeModule::HandleFailure(const ZadEziTransportEvent& event) {
    const auto operation = event.Operation;
    const auto& error = event.Error;
    auto* extension = Extension();
    if (operation == ZadEziTransportOperation::ListRooms && extension != nullptr && extension->IsBrowseFlow() &&
        extension->HandleListRoomsFailure(event)) {
        return;
    }
    if (operation == ZadEziTransportOperation::UpdatePlayerStatus) {
        _readyChangePending = false;
        // SetError is used instead of RecordFailure so that the player stays in the room with a
        // message shown. It is marked as not retryable because the player simply presses ready
        // again.
        SetError(Runtime::ZadEziLobbyErrorSnapshot(error ? error->Kind : ZadEziFailureKind::Unknown,
                                                   ReadyUpdateFailedMessage, false,
                                                   error ? error->RawCode : std::nullopt, operation));
        return;
    }
    if (operation == ZadEziTransportOperation::KickPlayer) {
        // Only the event carries this message; the flow state and the error record stay untouched.
        _roomModerationFailed->Raise(std::string(ModerationFailedPrefix) + PlatformLabel + " 成员清理失败");
        return;
    }
    if (extension != nullptr && extension->HandleFailureDuringQuickMatch(event)) {
        return;
    }
    // The transport's own words are shown only when enabled and not empty. An event without error
    // details becomes an Unknown failure that cannot be retried, and other failures get a message
    // chosen by kind and operation.
    if (UseLocalTransportErrors && error && !error->Message.empty()) {
        RecordFailure(operation, error->Kind, error->Message, error->IsRetryable, error->RawCode);
    } else if (!error) {
        RecordFailure(operation, ZadEziFailureKind::Unknown,
                      FriendlyMessage(ZadEziFailureKind::Unknown, operation, PlatformLabel), false, std::nullopt);
    } else {
        RecordFailure(operation, error->Kind, FriendlyMessage(error->Kind, operation, PlatformLabel),
                      error->IsRetryable, error->RawCode);
    }
}

// Called for the host on entering the room and for a guest once the host's peer is online. The
// activated flag is set only after the binding call returns, so an exception leaves it false. Each
// failure here is recorded as not retryable.
void ZadEziLobbyRuntimeModule::ActivateGameSession(ZadEziTransportOperation operation) {
    try {
        _binding->ActivateGameSessionFromCurrentRoom();
        _gameSessionActivated = true;
        _flowState = ZadEziLobbyFlowState::Synchronizing;
    } catch (const Pellowick::Runtime::Online::OnlineCompatibilityException& mismatch) {
        // A content difference sets this flag too; only the message tells the two cases apart.
        _hasCompatibilityFailure = true;
        const bool content = mismatch.Difference() == Pellowick::Runtime::Online::RoomCompatibility::Content;
        RecordFailure(operation, ZadEziFailureKind::InvalidState,
                      content ? ContentMismatchMessage : VersionMismatchMessage, false, std::nullopt);
    } catch (const std::exception&) {
        RecordFailure(operation, ZadEziFailureKind::InvalidState, EnterRoomFailedMessage, false, std::nullopt);
    }
}

// Polls the binding and derives the flow state from it. The checks run in order and the first
// failure found returns, so an incompatibility is named as such rather than as the lost room or
// stopped router that may come with it.
void ZadEziLobbyRuntimeModule::RefreshFromRuntime() {
    if (RestoringRoom()) {
        if (auto* extension = Extension()) {
            extension->RecoveryStep();
        }
        return;
    }
    // These states are end points here. Deriving a state for them would overwrite a recorded
    // failure or bring a flow that is being left back to life.
    if (_flowState == ZadEziLobbyFlowState::Leaving || _flowState == ZadEziLobbyFlowState::Failed ||
        _flowState == ZadEziLobbyFlowState::Stopped) {
        return;
    }
    // The cast gives null when the binding does not offer this interface, and the check is then
    // skipped.
    const auto* compatibility = dynamic_cast<const Runtime::ILobbyCompatibilityBinding*>(_binding.get());
    if (compatibility != nullptr && compatibility->HasCompatibilityFailure()) {
        _hasCompatibilityFailure = true;
        RecordFailure(ZadEziTransportOperation::JoinRoom, ZadEziFailureKind::InvalidState, VersionMismatchMessage,
                      false, std::nullopt);
        return;
    }
    const auto router = _binding->RouterState();
    const bool started = _binding->ClientGameplayStarted();
    if (_joinedRoomFlag) {
        const auto& room = _binding->CurrentRoom();
        // A missing room fails either role. A guest also fails when the owner changes: if "A"
        // owned the room at entry and the platform now names "B", the original host is gone even
        // though the room still exists.
        if (!room || (_role == ZadEziLobbyRole::Guest && room->OwnerPlayerId() != _sessionOwnerPlayerId)) {
            RecordFailure(ZadEziTransportOperation::None, ZadEziFailureKind::InvalidState, HostLeftMessage, false,
                          std::nullopt);
            return;
        }
        // The router speaks for this room's session only once the session is activated: a guest's router reads
        // Disconnected until its handshake begins, and that wait is bounded by the authority deadline below.
        if (_gameSessionActivated &&
            (router == NetworkSessionState::Faulted || router == NetworkSessionState::Disconnected ||
             (!started && (router == NetworkSessionState::Reconnecting || router == NetworkSessionState::Frozen)))) {
            RecordFailure(ZadEziTransportOperation::None, ZadEziFailureKind::InvalidState, SyncStoppedMessage, false,
                          std::nullopt);
            return;
        }
    }
    if (_flowState == ZadEziLobbyFlowState::ConnectingAuthority) {
        const auto session = _binding->SessionState();
        // A lost connection is tested before the deadline, and the deadline before the peer. With
        // a deadline of 42.0, a peer first seen online in a tick at 42.0 is already too late.
        if (session == ZadEziTransportState::Faulted || session == ZadEziTransportState::Disconnected) {
            RecordFailure(ZadEziTransportOperation::JoinRoom, ZadEziFailureKind::Network, AuthorityLostMessage, false,
                          std::nullopt);
        } else if (_elapsedSeconds >= _authorityConnectionDeadline) {
            RecordFailure(ZadEziTransportOperation::JoinRoom, ZadEziFailureKind::Network, AuthorityTimeoutMessage,
                          false, std::nullopt);
        } else if (_binding->IsAuthorityPeerOnline()) {
            ActivateGameSession(ZadEziTransportOperation::JoinRoom);
        }
        // Returns while still waiting and after a failed attempt, because the code below could
        // replace Failed with Gameplay. After a successful activation it goes on, so the state is
        // derived in the same tick.
        if (!_gameSessionActivated || _flowState == ZadEziLobbyFlowState::Failed) {
            return;
        }
    }
    // Asked again instead of using `started`, which was read before a possible activation above.
    if (_binding->ClientGameplayStarted()) {
        _flowState = ZadEziLobbyFlowState::Gameplay;
        return;
    }
    // StartingGameplay is held until the client reports that gameplay has started. The router may
    // still read Ready in between, which would put the flow back to InRoom and let the host start
    // again.
    if (_flowState != ZadEziLobbyFlowState::StartingGameplay && _gameSessionActivated) {
        _flowState = _binding->RouterState() == NetworkSessionState::Ready ? ZadEziLobbyFlowState::InRoom
                                                                           : ZadEziLobbyFlowState::Synchronizing;
    }
}

}  // namespace Quorvane::Pellowick::App::Lobby
