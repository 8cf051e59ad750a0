// The ingress phase of RoomWireTransportAdapter: draining the message
// transport, inbound messages, send completions and time-outs, bounded platform
// waits, control commands and the wire state.

#include "online/rooms/wire/room_wire_transport_adapter.hpp"

#include "core/foundation/text.hpp"

#include <cmath>
#include <cstdio>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

using Transport::WireTransportEventKind;
using Transport::WireTransportState;
using EK = ZadEziTransportEventKind;
using Op = ZadEziTransportOperation;

// Prints three decimals, then strips trailing zeros and a bare point, so 15.0 becomes "15.000" and
// then "15", while 2.5 stays "2.5". The point stops the stripping, which is why 100.0 gives "100"
// and not "1".
std::string FormatSeconds(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

// The order of steps matters. Draining comes first, so a completion handled in this tick removes
// its send before ages are checked. The wire state is settled after the control commands, so it
// reflects both the drained events and any operation just begun.
void RoomWireTransportAdapter::Ingress(const Foundation::Lifecycle::RuntimeTickContext& context) {
    // Markers are flushed at both ends of the phase: here for losses left from earlier, when a
    // consumer may have made room since, and at the end for losses of this tick.
    FlushOverflowMarkers();
    // Whole milliseconds, truncated toward zero: 12.3456 s gives 12345. Every packet accepted in
    // this tick carries the same stamp, so receive order has to come from _receiveOrder.
    _tickTimestamp = static_cast<std::int64_t>(std::trunc(context.ElapsedSeconds() * 1000.0));
    _transport->Drain([this](const ZadEziTransportEvent& event) { HandleEvent(event); }, _maximumDrainSignalsPerTick);
    CheckSendTimeout();
    CheckPlatformWaits();
    StartControlCommands();
    SynchronizeWireState();
    FlushOverflowMarkers();
}

// Passes each event to the session side first, then turns the kinds that concern the wire into
// wire events or packets. Abandoned platform waits enter here too, so they take the same route as
// drained events.
void RoomWireTransportAdapter::HandleEvent(const ZadEziTransportEvent& event) {
    PublishSession(event);
    switch (event.Kind) {
        case EK::MessageReceived:
            AcceptInbound(event.PlayerId, event.Message);
            break;
        case EK::Disconnected:
        case EK::BattleServiceError:
        case EK::FrameSyncUnexpected:
            // The raw code falls back to 0 when the event has no error or its error has no code.
            // This only announces the fault; _wireState changes later, in SynchronizeWireState,
            // from the transport's own state.
            Publish(WireTransportEventKind::Faulted, 0, event.Error ? event.Error->RawCode.value_or(0) : 0,
                    event.Error ? event.Error->ToString() : ToString(event.Kind));
            break;
        case EK::QueueOverflow:
            Publish(WireTransportEventKind::QueueOverflow, 0, event.Error ? event.Error->RawCode.value_or(0) : 0,
                    event.Error ? event.Error->ToString() : std::string("ZadEzi queue overflow."));
            break;
        case EK::SendSucceeded:
            CompleteSend(event, true);
            break;
        case EK::SendFailed:
            CompleteSend(event, false);
            break;
        default:
            break;
    }
}

void RoomWireTransportAdapter::AcceptInbound(const std::string& sender, const std::string& text) {
    if (Foundation::Text::IsNullOrWhiteSpace(sender) || text.empty()) {
        Publish(WireTransportEventKind::Faulted, 0, 0,
                "ZadEzi delivered a message without trusted sender metadata or wire text.");
        return;
    }
    const auto bytes = static_cast<std::int64_t>(text.size());
    // Counted before the size check, so an oversized message still shows up in the receive traffic
    // although it is dropped. A message of exactly the hard limit is accepted.
    _traffic.RecordReceive(bytes);
    if (bytes > _limits.HardMaxWireUtf8Bytes()) {
        Publish(WireTransportEventKind::Faulted, 0, 0, "ZadEzi inbound wire exceeded the hard UTF-8 byte limit.");
        return;
    }
    // The number is taken before the enqueue, so a packet lost to a full queue leaves a gap: if 7
    // does not fit, the next packet is 8. Messages rejected above use no number.
    ++_receiveOrder;
    if (!_inbound.TryEnqueue(Transport::InboundWirePacket(sender, text, _receiveOrder, _tickTimestamp),
                             static_cast<std::int32_t>(bytes))) {
        Publish(WireTransportEventKind::QueueOverflow, 0, 0,
                "ZadEzi inbound queue is full; the protocol session must resynchronize.");
    }
}

void RoomWireTransportAdapter::CompleteSend(const ZadEziTransportEvent& event, bool succeeded) {
    const auto found = _wireMessageIdsBySendId.find(event.OperationId);
    // A completion whose id is not tracked, such as a second one for the same send, is ignored
    // without an event, so a message id is not completed twice here.
    if (found == _wireMessageIdsBySendId.end()) {
        return;
    }
    // Copied out because erasing the map entry below invalidates the iterator.
    const std::uint64_t messageId = found->second;
    const double now = Now();
    if (succeeded && event.ResponseMilliseconds.has_value()) {
        const double r = *event.ResponseMilliseconds;
        const double t = event.ResponseCompletedAt;
        // A response sample counts only if it is finite, within 0 to 60000 ms, not older than the
        // last accepted one, not in the future and at most 9 s old. A rejected sample leaves the
        // average untouched, and the send still completes normally.
        if (std::isfinite(r) && r >= 0.0 && r <= 60000.0 && t >= _responseAt && t <= now &&
            now - t <= ResponseLifetimeSeconds) {
            // Smooths with weight 0.3 on the new sample: 100 ms followed by 200 ms gives 0.3 * 200
            // + 0.7 * 100 = 130 ms. After a gap of more than 9 s the old average is stale, and the
            // sample replaces it.
            _smoothedResponse = t - _responseAt > ResponseLifetimeSeconds ? r : 0.3 * r + 0.7 * _smoothedResponse;
            _responseAt = t;
        }
    }
    _wireMessageIdsBySendId.erase(found);
    _sendStartedAt.erase(event.OperationId);
    {
        // The gate guards the accepted packets only; it is released before the result is
        // published.
        std::lock_guard lock(_admissionGate);
        _acceptedPackets.erase(messageId);
    }
    Publish(succeeded ? WireTransportEventKind::SendSucceeded : WireTransportEventKind::SendFailed, messageId,
            event.Error ? event.Error->RawCode.value_or(0) : 0, event.Error ? event.Error->ToString() : std::string());
}

// A single overdue send faults the whole send session. The sticky flag set here makes later calls
// return at once, so the fault is raised a single time.
void RoomWireTransportAdapter::CheckSendTimeout() {
    if (_sendSessionFaulted || _sendStartedAt.empty()) {
        return;
    }
    const double now = Now();
    bool expired = false;
    for (const auto& [sendId, startedAt] : _sendStartedAt) {
        // The limit itself counts as expired: with 15 s, a send started at 100.0 expires at 115.0.
        expired = expired || now - startedAt >= _sendCompletionTimeoutSeconds;
    }
    if (!expired) {
        return;
    }
    const std::string detail = "ZadEzi SDK send completion timed out after " +
                               FormatSeconds(_sendCompletionTimeoutSeconds) +
                               " seconds; disconnect and recreate the transport before retrying.";
    // Held to the end of the function, so other holders of the gate see the flag, the wire state,
    // the stored fault and the failed sends change together. FailPendingSendsLocked also requires
    // it.
    std::lock_guard lock(_admissionGate);
    _sendSessionFaulted = true;
    _wireState = WireTransportState::Faulted;
    PublishSession(_transport->FaultSendSession(detail));
    // Kept in its own slot instead of the bounded event queue, so a full queue cannot drop it. It
    // does not pass through Publish, and the traffic counter is therefore updated directly.
    _terminalSendFault = Transport::WireTransportEvent(WireTransportEventKind::Faulted, 0, 0, detail, _tickTimestamp);
    _traffic.RecordEvent(WireTransportEventKind::Faulted);
    FailPendingSendsLocked(detail);
    // Control commands not yet begun and inbound packets not yet read are discarded with the
    // session.
    _control->ClearCommands();
    _inbound.Clear();
}

// A platform wait is bounded: a room listing, status update or kick that does
// not complete within 6 s is abandoned with a retryable network error, and the
// room's send session carries on.
void RoomWireTransportAdapter::CheckPlatformWaits() {
    if (!_transport->HasActiveLifecycleOperation()) {
        return;
    }
    // Read before abandoning, because the resulting event is labelled with this operation below.
    const Op active = _transport->ActiveOperation();
    const double now = Now();
    std::string reason;
    // Status updates and kicks can share one deadline because a command is begun only while no
    // lifecycle operation is active.
    if ((active == Op::UpdatePlayerStatus || active == Op::KickPlayer) && now >= _playerStatusDeadline) {
        reason = active == Op::KickPlayer ? "Player kick timed out." : "Player status update timed out.";
    } else if (active == Op::ListRooms && now >= _directoryDeadline) {
        reason = "Room list timed out.";
    } else {
        // Operations other than these three, such as login or joining a room, have no deadline
        // here.
        return;
    }
    ZadEziTransportEvent abandoned;
    if (!_transport->TryAbandonActiveOperation(reason, abandoned)) {
        return;
    }
    abandoned.Operation = active;
    abandoned.Error = ZadEziTransportError{ZadEziFailureKind::Network, reason, true, std::nullopt};
    HandleEvent(abandoned);
}

// Begins at most one operation per call. Refused commands are reported and the loop moves on to
// the next, for at most 16 commands, so a run of refusals cannot hold up the tick.
void RoomWireTransportAdapter::StartControlCommands() {
    for (std::int32_t index = 0; index < DefaultControlQueueCapacity; ++index) {
        if (_transport->HasActiveLifecycleOperation()) {
            return;
        }
        ZadEziControlCommand command;
        if (!_control->TryPeekCommand(command)) {
            return;
        }
        // The command has only been peeked at, so when the shared budget is spent it stays at the
        // head of the queue and is tried again on a later tick. Commands behind it wait too, which
        // keeps their order.
        if (command.Kind == ZadEziControlCommandKind::UpdatePlayerStatus &&
            _transport->State() == ZadEziTransportState::InRoom && !SharedBudgetHasRoom(Now())) {
            _traffic.RecordRateLimit();
            return;
        }
        _control->TryDequeueCommand(command);
        ZadEziTransportError error;
        bool started = false;
        const double now = Now();
        switch (command.Kind) {
            case ZadEziControlCommandKind::Login:
                started = _transport->TryBeginLogin(error);
                break;
            case ZadEziControlCommandKind::Connect:
                started = _transport->TryBeginConnect(error);
                break;
            case ZadEziControlCommandKind::CreateRoom:
                started = _transport->TryBeginCreateRoom(
                    command.CreateRoomRequest ? &*command.CreateRoomRequest : nullptr, error);
                break;
            case ZadEziControlCommandKind::JoinRoom:
                started = _transport->TryBeginJoinRoom(command.JoinRoomRequest ? &*command.JoinRoomRequest : nullptr,
                                                       error);
                break;
            case ZadEziControlCommandKind::LeaveRoom:
                started = _transport->TryBeginLeaveRoom(error);
                break;
            case ZadEziControlCommandKind::Disconnect:
                started = _transport->TryBeginDisconnect(error);
                break;
            case ZadEziControlCommandKind::ListRooms:
                started = _transport->TryBeginListRooms(command.RoomType, command.Offset, error);
                // The deadline is set only once the listing has begun: a start at 20.0 s is
                // abandoned from 26.0 s on.
                if (started) {
                    _directoryDeadline = now + PlatformWaitSeconds;
                }
                break;
            case ZadEziControlCommandKind::UpdatePlayerStatus:
                started = _transport->TryBeginUpdatePlayerStatus(command.PlayerStatus, error);
                if (started) {
                    // An update that begins is entered among the shared request starts; a refused
                    // one is not.
                    _sharedRequestStartedAt.push_back(now);
                    _playerStatusDeadline = now + PlatformWaitSeconds;
                }
                break;
            case ZadEziControlCommandKind::KickPlayer:
                _playerStatusDeadline = now + PlatformWaitSeconds;
                started = _transport->TryBeginKickPlayer(command.TargetPlayerId, error);
                break;
            default:
                // Leaves started false, so an unknown kind goes through the refusal path below
                // with an error marked as not retryable.
                error = ZadEziTransportError{ZadEziFailureKind::InvalidConfiguration,
                                             "Unknown ZadEzi control command " +
                                                 std::to_string(static_cast<std::int32_t>(command.Kind)) + ".",
                                             false, std::nullopt};
                break;
        }
        if (started) {
            return;
        }
        // A refusal goes to the session side only. It does not pass through HandleEvent and
        // produces no wire event.
        ZadEziTransportEvent refused;
        refused.Kind = EK::OperationFailed;
        refused.State = _transport->State();
        refused.Operation = command.Operation();
        refused.Error = error;
        PublishSession(refused);
    }
}

// Derives the wire state from the room transport's state. Changes are made under the gate, while
// the Started and Stopped events are published after it is released.
void RoomWireTransportAdapter::SynchronizeWireState() {
    bool started = false;
    std::string stoppedDetail;
    {
        std::lock_guard lock(_admissionGate);
        const ZadEziTransportState transportState = _transport->State();
        // A send fault outranks the transport's state: even if the transport still reports InRoom,
        // the wire stays Faulted.
        if (_sendSessionFaulted) {
            _wireState = WireTransportState::Faulted;
            return;
        }
        if (transportState == ZadEziTransportState::InRoom) {
            if (_wireState != WireTransportState::Running) {
                _wireState = WireTransportState::Running;
                started = true;
            }
        } else {
            // Every state other than InRoom, Disposed and Faulted maps to Initialized, so moving
            // between such states causes no change.
            const WireTransportState target = transportState == ZadEziTransportState::Disposed
                                                  ? WireTransportState::Disposed
                                                  : transportState == ZadEziTransportState::Faulted
                                                        ? WireTransportState::Faulted
                                                        : WireTransportState::Initialized;
            if (target != _wireState) {
                const bool wasRunning = _wireState == WireTransportState::Running;
                _wireState = target;
                // Only leaving Running fails the pending sends, empties the outbound queues and
                // yields a Stopped event. The detail text doubles as the flag for that event, so
                // it must not be empty.
                if (wasRunning) {
                    stoppedDetail = "ZadEzi room transport changed to " + ToString(transportState) + ".";
                    FailPendingSendsLocked(stoppedDetail);
                    ClearOutbound();
                }
            }
        }
    }
    if (started) {
        Publish(WireTransportEventKind::Started, 0, 0, "");
    }
    if (!stoppedDetail.empty()) {
        Publish(WireTransportEventKind::Stopped, 0, 0, stoppedDetail);
    }
}

void RoomWireTransportAdapter::FlushOverflowMarkers() {
    // The exchange takes the count and resets it in one atomic step, so losses counted meanwhile
    // are kept. If the marker does not fit either, the count is added back: 3 taken plus 2 new
    // ones makes 5 for the next flush.
    if (const std::int32_t lost = _wireEventOverflowCount.exchange(0); lost > 0) {
        if (!_events.TryEnqueue(Transport::WireTransportEvent(WireTransportEventKind::QueueOverflow, 0, 0,
                                                              "ZadEzi wire event queue dropped " +
                                                                  std::to_string(lost) + " event(s).",
                                                              NowMilliseconds()),
                                1)) {
            _wireEventOverflowCount.fetch_add(lost);
        }
    }
    // The same scheme for the session side, with its own counter, so one full queue does not delay
    // the other's marker.
    if (const std::int32_t lost = _sessionEventOverflowCount.exchange(0); lost > 0) {
        ZadEziTransportEvent overflow;
        overflow.Kind = EK::QueueOverflow;
        overflow.State = _transport->State();
        overflow.Error = ZadEziTransportError{ZadEziFailureKind::QueueOverflow,
                                              "ZadEzi session event queue dropped " + std::to_string(lost) +
                                                  " event(s).",
                                              true, std::nullopt};
        if (!_control->TryEnqueueEvent(overflow)) {
            _sessionEventOverflowCount.fetch_add(lost);
        }
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
