#include "app/directory/zadezi_lobby_room_recovery.hpp"

#include <exception>

namespace Quorvane::Pellowick::App::Directory {

using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportEvent;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Networking::ZadEzi::ZadEziTransportState;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;

namespace {

bool IsNetworkLoss(const ZadEziTransportEvent& event) {
    return event.Error && event.Error->Kind == ZadEziFailureKind::Network &&
           event.Error->RawCode == ZadEziLobbyRoomRecovery::NetworkLossCode;
}

bool IsServiceRefusal(ZadEziFailureKind kind) {
    return kind == ZadEziFailureKind::Authentication || kind == ZadEziFailureKind::PermissionDenied ||
           kind == ZadEziFailureKind::TooManyConnections || kind == ZadEziFailureKind::MaliciousUser;
}

// A binding call that raises counts as one that was refused: the recovery then fails instead of the tick.
template <class Call>
bool AttemptBindingCall(Call&& call) {
    try {
        return call();
    } catch (const std::exception&) {
        return false;
    }
}

const std::string& EventPlayerId(const ZadEziTransportEvent& event) {
    return event.PlayerId.empty() && event.Player ? event.Player->PlayerId : event.PlayerId;
}

}  // namespace

bool ZadEziLobbyRoomRecovery::IsRecoveryState(ZadEziLobbyFlowState state) noexcept {
    return state == ZadEziLobbyFlowState::RecoveringRoom || state == ZadEziLobbyFlowState::AwaitingRoomReopen ||
           state == ZadEziLobbyFlowState::ReopeningRoom;
}

Runtime::IZadEziRoomReconnectBinding* ZadEziLobbyRoomRecovery::ReconnectBinding() const {
    return dynamic_cast<Runtime::IZadEziRoomReconnectBinding*>(_port.Binding());
}

bool ZadEziLobbyRoomRecovery::LocalPlayerUnchanged() const {
    const auto* binding = _port.Binding();
    return binding != nullptr && binding->LocalPlayerId() == _port.JoinedPlayerId();
}

bool ZadEziLobbyRoomRecovery::TryStart(const ZadEziTransportEvent& event) {
    if (!AllowRoomReconnect || _port.WasKicked() || ReconnectBinding() == nullptr || !_port.HasJoinedRoom() ||
        _port.FlowState() != ZadEziLobbyFlowState::Gameplay || !IsNetworkLoss(event)) {
        return false;
    }
    _networkLoss = event;
    _recoverSoloAd = IsSoloAdvertCase();
    _connectQueued = false;
    _leavingMigratedRoom = false;
    _port.EnterFlowState(ZadEziLobbyFlowState::RecoveringRoom);
    _reconnectDeadline = _port.ElapsedSeconds() + AttemptSeconds;
    _nextReconnect = _port.ElapsedSeconds();
    return true;
}

bool ZadEziLobbyRoomRecovery::IsSoloAdvertCase() const {
    if (_port.Role() != ZadEziLobbyRole::Host || _port.RoomHadGuest()) {
        return false;
    }
    const auto* observed = _port.ObservedRoom();
    const auto& joined = _port.JoinedRoom();
    if (observed == nullptr || !joined || observed->RoomId() != _port.JoinedRoomId() ||
        observed->OwnerPlayerId() != joined->OwnerPlayerId() || observed->Players().size() != 1 ||
        observed->Players().front().PlayerId != _port.JoinedPlayerId()) {
        return false;
    }
    return IsPresentingRewardedAd && IsPresentingRewardedAd();
}

void ZadEziLobbyRoomRecovery::Step() {
    const auto state = _port.FlowState();
    if (state == ZadEziLobbyFlowState::AwaitingRoomReopen || !IsRecoveryState(state)) {
        return;
    }
    if (_port.ElapsedSeconds() >= _reconnectDeadline) {
        Fail();
        return;
    }
    if (state == ZadEziLobbyFlowState::RecoveringRoom && !_connectQueued &&
        _port.ElapsedSeconds() >= _nextReconnect) {
        ZadEziControlEnqueueError error{};
        auto* binding = _port.Binding();
        if (binding == nullptr || !AttemptBindingCall([&] { return binding->TryConnect(error); })) {
            Fail();
            return;
        }
        _connectQueued = true;
    }
}

void ZadEziLobbyRoomRecovery::HandleEvent(const ZadEziTransportEvent& event) {
    if (!IsRecoveryState(_port.FlowState())) {
        return;
    }
    if (event.Kind == ZadEziTransportEventKind::PlayerKicked && EventPlayerId(event) == _port.JoinedPlayerId()) {
        _port.MarkKicked();
        Fail();
        return;
    }
    if ((event.Kind == ZadEziTransportEventKind::BattleServiceError ||
         event.Kind == ZadEziTransportEventKind::OperationFailed) &&
        event.Error && IsServiceRefusal(event.Error->Kind)) {
        _port.RecordFailureFromEvent(&event, ZadEziTransportOperation::Connect, RefusedMessage);
        _networkLoss.reset();
        return;
    }
    switch (event.Kind) {
        case ZadEziTransportEventKind::OperationSucceeded:
            HandleSuccess(event);
            return;
        case ZadEziTransportEventKind::OperationFailed:
            HandleFailure(event);
            return;
        case ZadEziTransportEventKind::Disconnected:
            HandleDisconnected(event);
            return;
        case ZadEziTransportEventKind::BattleServiceError:
        case ZadEziTransportEventKind::QueueOverflow:
            Fail();
            return;
        default:
            return;
    }
}

bool ZadEziLobbyRoomRecovery::RoomMovedToAnotherOwner() const {
    const auto* binding = _port.Binding();
    const auto& current = binding->CurrentRoom();
    const auto& joined = _port.JoinedRoom();
    return current && joined && current->RoomId() == _port.JoinedRoomId() && LocalPlayerUnchanged() &&
           joined->OwnerPlayerId() == _port.JoinedPlayerId() && !current->OwnerPlayerId().empty() &&
           current->OwnerPlayerId() != _port.JoinedPlayerId();
}

void ZadEziLobbyRoomRecovery::HandleSuccess(const ZadEziTransportEvent& event) {
    const auto state = _port.FlowState();
    if (state == ZadEziLobbyFlowState::RecoveringRoom && _port.Role() == ZadEziLobbyRole::Host &&
        event.Operation == ZadEziTransportOperation::JoinRoom && RoomMovedToAnotherOwner()) {
        if (!AttemptBindingCall([&] { return ReconnectBinding()->TryLeaveMigratedRoom(); })) {
            Fail();
            return;
        }
        _leavingMigratedRoom = true;
        return;
    }
    if (event.Operation == ZadEziTransportOperation::LeaveRoom && _leavingMigratedRoom) {
        _leavingMigratedRoom = false;
        _port.EnterFlowState(ZadEziLobbyFlowState::AwaitingRoomReopen);
        return;
    }
    if (state == ZadEziLobbyFlowState::RecoveringRoom) {
        if (event.Operation == ZadEziTransportOperation::Connect) {
            if (!LocalPlayerUnchanged() ||
                !AttemptBindingCall([&] { return ReconnectBinding()->TryRejoinRoom(_port.JoinedRoomId()); })) {
                Fail();
            }
        } else if (event.Operation == ZadEziTransportOperation::JoinRoom) {
            Resume(false);
        }
        return;
    }
    if (state == ZadEziLobbyFlowState::ReopeningRoom && event.Operation == ZadEziTransportOperation::CreateRoom) {
        Resume(true);
    }
}

void ZadEziLobbyRoomRecovery::HandleFailure(const ZadEziTransportEvent& event) {
    if (_port.FlowState() != ZadEziLobbyFlowState::RecoveringRoom) {
        Fail();
        return;
    }
    const auto kind = event.Error ? event.Error->Kind : ZadEziFailureKind::Unknown;
    if (_port.Role() == ZadEziLobbyRole::Host && event.Operation == ZadEziTransportOperation::JoinRoom &&
        kind == ZadEziFailureKind::RoomNotFound && event.Error->RawCode == RoomGoneCode) {
        if (_port.Binding()->SessionState() != ZadEziTransportState::Connected) {
            Fail();
            return;
        }
        if (!(_recoverSoloAd && TryReopen())) {
            _port.EnterFlowState(ZadEziLobbyFlowState::AwaitingRoomReopen);
        }
        return;
    }
    if (event.Operation == ZadEziTransportOperation::Connect && event.Error &&
        (kind == ZadEziFailureKind::Network || kind == ZadEziFailureKind::ConcurrentOperation)) {
        AllowConnectLater();
        return;
    }
    Fail();
}

void ZadEziLobbyRoomRecovery::HandleDisconnected(const ZadEziTransportEvent& event) {
    if (_port.FlowState() == ZadEziLobbyFlowState::RecoveringRoom && IsNetworkLoss(event)) {
        _leavingMigratedRoom = false;
        AllowConnectLater();
        return;
    }
    if (!(event.Error && event.Error->RawCode == NetworkLossCode)) {
        _networkLoss = event;
    }
    Fail();
}

void ZadEziLobbyRoomRecovery::AllowConnectLater() {
    _connectQueued = false;
    _nextReconnect = _port.ElapsedSeconds() + ReconnectBackoffSeconds;
}

bool ZadEziLobbyRoomRecovery::TryReopen() {
    auto* binding = _port.Binding();
    const auto& joined = _port.JoinedRoom();
    if (binding == nullptr || !joined || binding->SessionState() != ZadEziTransportState::Connected ||
        !LocalPlayerUnchanged()) {
        return false;
    }
    ZadEziControlEnqueueError error{};
    if (!AttemptBindingCall([&] { return binding->TryCreateGameRoom(joined->RoomType(), joined->RoomName(), error); })) {
        return false;
    }
    _port.EnterFlowState(ZadEziLobbyFlowState::ReopeningRoom);
    _reconnectDeadline = _port.ElapsedSeconds() + AttemptSeconds;
    return true;
}

void ZadEziLobbyRoomRecovery::Resume(bool replacement) {
    auto* reconnect = ReconnectBinding();
    if (reconnect == nullptr || !AttemptBindingCall([&] {
            return reconnect->ResumeRecoveredRoom(_port.JoinedRoom(), _port.JoinedPlayerId(), replacement);
        })) {
        Fail();
        return;
    }
    // Copied: the binding's record may be replaced while the module takes it over.
    const auto current = _port.Binding()->CurrentRoom();
    _port.ReplaceJoinedRoom(current);
    _networkLoss.reset();
    _port.EnterFlowState(ZadEziLobbyFlowState::Synchronizing);
}

void ZadEziLobbyRoomRecovery::ChooseRoomReopen(bool reopen) {
    if (_port.FlowState() != ZadEziLobbyFlowState::AwaitingRoomReopen) {
        return;
    }
    _declinedRoomReopen = !reopen;
    if (!reopen || !TryReopen()) {
        Fail();
    }
    _port.Publish();
}

void ZadEziLobbyRoomRecovery::Fail() {
    const auto loss = std::move(_networkLoss);
    _networkLoss.reset();
    _port.RecordFailureFromEvent(loss ? &*loss : nullptr, ZadEziTransportOperation::Connect, LostMessage);
}

}  // namespace Quorvane::Pellowick::App::Directory
