// Applying lifecycle completions in ZadEziMessageTransport::Drain.

#include "online/rooms/transport/room_message_transport.hpp"

#include "core/foundation/text.hpp"

#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

using Op = ZadEziTransportOperation;
using St = ZadEziTransportState;

ZadEziTransportError MakeError(ZadEziFailureKind kind, std::string message, bool retryable = false) {
    return ZadEziTransportError{kind, std::move(message), retryable, std::nullopt};
}

bool IsBlank(std::string_view text) { return Foundation::Text::IsNullOrWhiteSpace(text); }

// Names the expected result for the error text, so a log-in without a usable account reads
// "completed without a valid login account".
const char* ResultName(Op operation) {
    switch (operation) {
        case Op::Login: return "login account";
        case Op::Connect: return "connected player ID";
        case Op::CreateRoom:
        case Op::JoinRoom: return "room snapshot";
        case Op::ListRooms: return "room directory";
        case Op::UpdatePlayerStatus: return "player status";
        case Op::KickPlayer: return "removed player";
        default: return "known lifecycle operation";
    }
}

}  // namespace

// Turns one finished operation into an event on the owning thread. A success updates the members
// first and then copies them into the event; a failure puts the starting state back.
std::optional<ZadEziTransportEvent> ZadEziMessageTransport::ApplyCompletion(PendingCompletion completion) {
    if (completion.Operation == Op::SendMessage) {
        return ApplySendCompletion(std::move(completion));
    }
    // Drops a result whose operation was abandoned, or was cleared by a disconnect or a kick.
    // Without this test, a late status update would set a kicked player back to InRoom.
    if (!_hasActiveLifecycleOperation || _activeOperationId != completion.OperationId ||
        _activeOperation != completion.Operation) {
        return std::nullopt;
    }
    // Released before the outcome is looked at, so that a failed operation also lets the next one
    // start.
    ClearActive();
    ZadEziTransportEvent event;
    event.Operation = completion.Operation;
    event.OperationId = completion.OperationId;
    auto fail = [&](ZadEziTransportError error) {
        // A connect that began in Initialized and failed goes back from Connecting to Initialized.
        _state = completion.PreviousState;
        event.Kind = ZadEziTransportEventKind::OperationFailed;
        event.State = _state;
        event.Error = std::move(error);
        return event;
    };
    if (!completion.Succeeded) {
        if (completion.WasCanceled) {
            return fail(MakeError(ZadEziFailureKind::Canceled, "ZadEzi " + ToString(completion.Operation) +
                                                                   " was canceled."));
        }
        return fail(_facade->MapException(completion.Exception, completion.Operation));
    }
    // Used when the facade reported success but the result has the wrong type or no usable
    // content; the operation then counts as failed and the starting state returns.
    const auto invalid = [&] {
        return fail(MakeError(ZadEziFailureKind::Sdk, "ZadEzi " + ToString(completion.Operation) +
                                                          " completed without a valid " +
                                                          ResultName(completion.Operation) + "."));
    };
    event.Kind = ZadEziTransportEventKind::OperationSucceeded;
    switch (completion.Operation) {
        case Op::Login: {
            auto* account = std::get_if<ZadEziAccountInfo>(&completion.Result);
            if (account == nullptr || IsBlank(account->OpenId())) {
                return invalid();
            }
            _account = *account;
            _state = St::Authenticated;
            event.Account = _account;
            break;
        }
        case Op::Connect: {
            auto* playerId = std::get_if<std::string>(&completion.Result);
            if (playerId == nullptr || playerId->empty()) {
                return invalid();
            }
            _localPlayerId = *playerId;
            _state = St::Connected;
            event.PlayerId = _localPlayerId;
            break;
        }
        case Op::CreateRoom:
        case Op::JoinRoom: {
            auto* room = std::get_if<ZadEziRoomInfo>(&completion.Result);
            if (room == nullptr || room->RoomId().empty()) {
                return invalid();
            }
            _room = *room;
            // Entering a room opens a new generation and an empty send window. Completions of
            // earlier sends no longer match, and ApplySendCompletion drops them.
            ++_roomGeneration;
            _pendingSendIds.clear();
            _state = St::InRoom;
            event.Room = _room;
            break;
        }
        case Op::LeaveRoom:
            ClearRoom();
            _state = St::Connected;
            break;
        case Op::Disconnect:
            ClearRoom();
            // An empty player ID stands for "not connected"; ApplyNotification relies on that to
            // choose the state after a battle service error.
            _localPlayerId.clear();
            _state = St::Disconnected;
            break;
        case Op::ListRooms: {
            auto* page = std::get_if<ZadEziRoomPage>(&completion.Result);
            if (page == nullptr) {
                // Drops the cached page, so that a result without a page does not leave an older
                // listing on show.
                _directoryPage.reset();
                return invalid();
            }
            _directoryPage = *page;
            _state = St::Connected;
            break;
        }
        case Op::UpdatePlayerStatus: {
            auto* status = std::get_if<std::int32_t>(&completion.Result);
            if (status == nullptr) {
                return invalid();
            }
            const std::int32_t value = *status;
            // If the local player is not in the roster, UpdateMember changes nothing and the
            // operation still succeeds.
            UpdateMember(_localPlayerId, [value](const ZadEziPlayerInfo& player) { return player.WithStatus(value); });
            _state = St::InRoom;
            break;
        }
        case Op::KickPlayer: {
            auto* playerId = std::get_if<std::string>(&completion.Result);
            if (playerId == nullptr || playerId->empty()) {
                return invalid();
            }
            // A kick notification may have cleared the room or removed the player already.
            // Removing an absent ID leaves the members as they are, and the owner is passed on
            // unchanged.
            if (_room.has_value()) {
                RemoveMember(*playerId, _room->OwnerPlayerId());
            }
            _state = St::InRoom;
            break;
        }
        default:
            return invalid();
    }
    event.State = _state;
    return event;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
