/*
 * Drives the room recovery as a state machine whose current state lives in the host, not here. A
 * binding call only starts an operation and its outcome arrives later as an event, so the usual
 * path is tick, connect, success, rejoin, success, resume. The tick enforces the deadline and
 * issues connects, while events and the player's answer choose the later steps. TryStart comes
 * first, since it sets the times and flags that these steps read. The stored loss event becomes
 * the cause of a failure; a successful resume clears it.
 */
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

// Kind and raw code both have to match: a Network error with code 7, or with no code, is not such
// a loss.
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

// Falls back to the nested player when the event's own id is empty. The reference points into the
// event and must not outlive it.
const std::string& EventPlayerId(const ZadEziTransportEvent& event) {
    return event.PlayerId.empty() && event.Player ? event.Player->PlayerId : event.PlayerId;
}

}  // namespace

bool ZadEziLobbyRoomRecovery::IsRecoveryState(ZadEziLobbyFlowState state) noexcept {
    return state == ZadEziLobbyFlowState::RecoveringRoom || state == ZadEziLobbyFlowState::AwaitingRoomReopen ||
           state == ZadEziLobbyFlowState::ReopeningRoom;
}

Runtime::IZadEziRoomReconnectBinding* ZadEziLobbyRoomRecovery::ReconnectBinding() const {
    return dynamic_cast<Runtime::IZadEziRoomReconnectBinding*>(_host.Binding());
}

// A missing binding counts as a changed player, so neither a rejoin nor a reopen is tried then.
bool ZadEziLobbyRoomRecovery::LocalPlayerUnchanged() const {
    const auto* binding = _host.Binding();
    return binding != nullptr && binding->LocalPlayerId() == _host.JoinedPlayerId();
}

bool ZadEziLobbyRoomRecovery::TryStart(const ZadEziTransportEvent& event) {
    if (!AllowRoomReconnect || _host.WasKicked() || ReconnectBinding() == nullptr || !_host.HasJoinedRoom() ||
        _host.FlowState() != ZadEziLobbyFlowState::Gameplay || !IsNetworkLoss(event)) {
        return false;
    }
    _networkLoss = event;
    // Sampled at the loss, because the advert may have closed by the time the room turns out to be
    // gone.
    _recoverSoloAd = IsSoloAdvertCase();
    _connectQueued = false;
    _leavingMigratedRoom = false;
    _host.EnterFlowState(ZadEziLobbyFlowState::RecoveringRoom);
    _reconnectDeadline = _host.ElapsedSeconds() + AttemptSeconds;
    // Due now, so the first tick connects without the back-off: after a loss at 50 s the deadline
    // is 65 s and the connect may go out at 50 s.
    _nextReconnect = _host.ElapsedSeconds();
    return true;
}

// The observed room must be the joined one, with the same owner and only the local player in it.
// An unset advert callback answers false, which sends a vanished room to the question instead.
bool ZadEziLobbyRoomRecovery::IsSoloAdvertCase() const {
    if (_host.Role() != ZadEziLobbyRole::Host || _host.RoomHadGuest()) {
        return false;
    }
    const auto* observed = _host.ObservedRoom();
    const auto& joined = _host.JoinedRoom();
    if (observed == nullptr || !joined || observed->RoomId() != _host.JoinedRoomId() ||
        observed->OwnerPlayerId() != joined->OwnerPlayerId() || observed->Players().size() != 1 ||
        observed->Players().front().PlayerId != _host.JoinedPlayerId()) {
        return false;
    }
    return IsPresentingRewardedAd && IsPresentingRewardedAd();
}

void ZadEziLobbyRoomRecovery::Step() {
    const auto state = _host.FlowState();
    if (state == ZadEziLobbyFlowState::AwaitingRoomReopen || !IsRecoveryState(state)) {
        return;
    }
    // Checked before the connect, so none goes out once time is up. The limit covers connect,
    // rejoin and leave together, and retries do not extend it.
    if (_host.ElapsedSeconds() >= _reconnectDeadline) {
        Fail();
        return;
    }
    if (state == ZadEziLobbyFlowState::RecoveringRoom && !_connectQueued &&
        _host.ElapsedSeconds() >= _nextReconnect) {
        ZadEziControlEnqueueError error{};
        auto* binding = _host.Binding();
        if (binding == nullptr || !AttemptBindingCall([&] { return binding->TryConnect(error); })) {
            Fail();
            return;
        }
        // Stays set through the rejoin and the leave, which keeps later ticks from connecting
        // again; AllowConnectLater clears it.
        _connectQueued = true;
    }
}

void ZadEziLobbyRoomRecovery::HandleEvent(const ZadEziTransportEvent& event) {
    if (!IsRecoveryState(_host.FlowState())) {
        return;
    }
    if (event.Kind == ZadEziTransportEventKind::PlayerKicked && EventPlayerId(event) == _host.JoinedPlayerId()) {
        _host.MarkKicked();
        Fail();
        return;
    }
    // Comes before the switch, which would report a refusal as a lost connection. The refusal
    // itself is the recorded cause, so Fail is not called as well; that would record a second
    // failure.
    if ((event.Kind == ZadEziTransportEventKind::BattleServiceError ||
         event.Kind == ZadEziTransportEventKind::OperationFailed) &&
        event.Error && IsServiceRefusal(event.Error->Kind)) {
        _host.RecordFailureFromEvent(&event, ZadEziTransportOperation::Connect, RefusedMessage);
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

// True when the local player owned the room at joining and the same room now has another owner,
// such as p-host then and p-guest now. An empty owner id is not a move, so a normal resume
// follows.
bool ZadEziLobbyRoomRecovery::RoomMovedToAnotherOwner() const {
    const auto* binding = _host.Binding();
    const auto& current = binding->CurrentRoom();
    const auto& joined = _host.JoinedRoom();
    return current && joined && current->RoomId() == _host.JoinedRoomId() && LocalPlayerUnchanged() &&
           joined->OwnerPlayerId() == _host.JoinedPlayerId() && !current->OwnerPlayerId().empty() &&
           current->OwnerPlayerId() != _host.JoinedPlayerId();
}

void ZadEziLobbyRoomRecovery::HandleSuccess(const ZadEziTransportEvent& event) {
    const auto state = _host.FlowState();
    // Tested ahead of the plain rejoin below, which would resume a room this host no longer owns.
    // The state stays RecoveringRoom during the leave, so the deadline still applies.
    if (state == ZadEziLobbyFlowState::RecoveringRoom && _host.Role() == ZadEziLobbyRole::Host &&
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
        _host.EnterFlowState(ZadEziLobbyFlowState::AwaitingRoomReopen);
        return;
    }
    if (state == ZadEziLobbyFlowState::RecoveringRoom) {
        if (event.Operation == ZadEziTransportOperation::Connect) {
            if (!LocalPlayerUnchanged() ||
                !AttemptBindingCall([&] { return ReconnectBinding()->TryRejoinRoom(_host.JoinedRoomId()); })) {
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
    if (_host.FlowState() != ZadEziLobbyFlowState::RecoveringRoom) {
        Fail();
        return;
    }
    const auto kind = event.Error ? event.Error->Kind : ZadEziFailureKind::Unknown;
    if (_host.Role() == ZadEziLobbyRole::Host && event.Operation == ZadEziTransportOperation::JoinRoom &&
        kind == ZadEziFailureKind::RoomNotFound && event.Error->RawCode == RoomGoneCode) {
        if (_host.Binding()->SessionState() != ZadEziTransportState::Connected) {
            Fail();
            return;
        }
        // A solo reopen that cannot be queued is not a failure yet: the player is asked instead.
        if (!(_recoverSoloAd && TryReopen())) {
            _host.EnterFlowState(ZadEziLobbyFlowState::AwaitingRoomReopen);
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
    if (_host.FlowState() == ZadEziLobbyFlowState::RecoveringRoom && IsNetworkLoss(event)) {
        // The loss cut the leave short; after the next connect and rejoin the owner is checked
        // afresh.
        _leavingMigratedRoom = false;
        AllowConnectLater();
        return;
    }
    // A disconnection with a different code replaces the stored loss, so the failure reports the
    // newer cause; one with the same code keeps the earlier event.
    if (!(event.Error && event.Error->RawCode == NetworkLossCode)) {
        _networkLoss = event;
    }
    Fail();
}

void ZadEziLobbyRoomRecovery::AllowConnectLater() {
    _connectQueued = false;
    _nextReconnect = _host.ElapsedSeconds() + ReconnectBackoffSeconds;
}

bool ZadEziLobbyRoomRecovery::TryReopen() {
    auto* binding = _host.Binding();
    const auto& joined = _host.JoinedRoom();
    if (binding == nullptr || !joined || binding->SessionState() != ZadEziTransportState::Connected ||
        !LocalPlayerUnchanged()) {
        return false;
    }
    ZadEziControlEnqueueError error{};
    if (!AttemptBindingCall([&] { return binding->TryCreateGameRoom(joined->RoomType(), joined->RoomName(), error); })) {
        return false;
    }
    _host.EnterFlowState(ZadEziLobbyFlowState::ReopeningRoom);
    // Restarts the limit, since the old one may have passed during the question: with a start at
    // 50 s and an answer at 150 s, it moves from 65 s to 165 s.
    _reconnectDeadline = _host.ElapsedSeconds() + AttemptSeconds;
    return true;
}

// The binding gets the old joined record first, and that record is replaced only once the binding
// accepts. The flag tells a newly created room from the rejoined one.
void ZadEziLobbyRoomRecovery::Resume(bool replacement) {
    auto* reconnect = ReconnectBinding();
    if (reconnect == nullptr || !AttemptBindingCall([&] {
            return reconnect->ResumeRecoveredRoom(_host.JoinedRoom(), _host.JoinedPlayerId(), replacement);
        })) {
        Fail();
        return;
    }
    // Copied: the binding's record may be replaced while the module takes it over.
    const auto current = _host.Binding()->CurrentRoom();
    _host.ReplaceJoinedRoom(current);
    _networkLoss.reset();
    _host.EnterFlowState(ZadEziLobbyFlowState::Synchronizing);
}

void ZadEziLobbyRoomRecovery::ChooseRoomReopen(bool reopen) {
    if (_host.FlowState() != ZadEziLobbyFlowState::AwaitingRoomReopen) {
        return;
    }
    _declinedRoomReopen = !reopen;
    if (!reopen || !TryReopen()) {
        Fail();
    }
    _host.Publish();
}

void ZadEziLobbyRoomRecovery::Fail() {
    // A moved-from optional still counts as holding a value, hence the explicit reset. With no
    // stored loss the host gets a null event.
    const auto loss = std::move(_networkLoss);
    _networkLoss.reset();
    _host.RecordFailureFromEvent(loss ? &*loss : nullptr, ZadEziTransportOperation::Connect, LostMessage);
}

}  // namespace Quorvane::Pellowick::App::Directory
