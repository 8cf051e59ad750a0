// Custom messages, send completions, notifications and the roster of
// ZadEziMessageTransport.

#include "online/rooms/transport/room_message_transport.hpp"

#include "core/foundation/text.hpp"

#include <set>
#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

using Op = ZadEziTransportOperation;
using St = ZadEziTransportState;
using EK = ZadEziTransportEventKind;

ZadEziTransportError MakeError(ZadEziFailureKind kind, std::string message, bool retryable = false) {
    return ZadEziTransportError{kind, std::move(message), retryable, std::nullopt};
}

}  // namespace

// Checks the list only for selected-player sends; a broadcast passes with any list, even one of 21
// IDs. On success error is not written, so the caller has to clear it beforehand.
bool ZadEziMessageTransport::TryValidateReceivers(ZadEziRecipientMode mode, const std::vector<std::string>* receivers,
                                                  ZadEziTransportError& error) {
    if (mode == ZadEziRecipientMode::BroadcastToOthers) {
        return true;
    }
    if (mode != ZadEziRecipientMode::SelectedPlayers) {
        error = MakeError(ZadEziFailureKind::InvalidConfiguration,
                          "Unknown ZadEzi recipient mode " + std::to_string(static_cast<std::int32_t>(mode)) + ".");
        return false;
    }
    if (receivers == nullptr || receivers->empty()) {
        error = MakeError(ZadEziFailureKind::InvalidConfiguration,
                          "Selected-player ZadEzi sends require at least one receiver.");
        return false;
    }
    // Twenty receivers pass and 21 fail. Counting first also bounds the loop below.
    if (receivers->size() > SdkMaximumReceivers) {
        error = MakeError(ZadEziFailureKind::TooManyReceivers,
                          "ZadEzi supports at most " + std::to_string(SdkMaximumReceivers) + " selected receivers.");
        return false;
    }
    // Holds views into the caller's strings, valid because the list does not change while the set
    // lives. insert reports false for a repeat, so {"a", "a"} fails at the second entry.
    std::set<std::string_view> seen;
    for (const auto& id : *receivers) {
        if (Foundation::Text::IsNullOrWhiteSpace(id) || !seen.insert(id).second) {
            error = MakeError(ZadEziFailureKind::InvalidConfiguration,
                              "ZadEzi receiver IDs must be non-empty and unique.");
            return false;
        }
    }
    return true;
}

// Starts a send without taking the lifecycle slot, so several can be pending at once. State,
// content and window are checked in that order; the first failure sets error and leaves sendId at
// 0. After true, Drain delivers SendSucceeded or SendFailed under the same ID, unless the room is
// left first.
bool ZadEziMessageTransport::TrySendCustomMessage(const std::string* message, ZadEziRecipientMode recipientMode,
                                                  const std::vector<std::string>* receiverPlayerIds,
                                                  std::int64_t& sendId, ZadEziTransportError& error,
                                                  Transport::TransportPriority priority) {
    EnsureUsable();
    sendId = 0;
    error = {};
    if (_sendSessionFaulted || _state != St::InRoom) {
        error = MakeError(ZadEziFailureKind::InvalidState, "ZadEzi custom messages require an active room.");
        return false;
    }
    if (message == nullptr) {
        error = MakeError(ZadEziFailureKind::InvalidConfiguration, "ZadEzi custom message cannot be null.");
        return false;
    }
    // size() counts bytes, the unit of the limit: 4096 pass, 4097 do not.
    if (message->size() > SdkMaximumUtf8MessageBytes) {
        error = MakeError(ZadEziFailureKind::PayloadTooLarge,
                          PayloadTooLargeText("Encoded custom message", SdkMaximumUtf8MessageBytes));
        return false;
    }
    if (!TryValidateReceivers(recipientMode, receiverPlayerIds, error)) {
        return false;
    }
    // Tested after the content checks, so a full window is reported only for a message that could
    // otherwise go out. The error is retryable because slots come free as Drain applies
    // completions.
    if (static_cast<std::int32_t>(_pendingSendIds.size()) >= _maximumInFlightSends) {
        error = MakeError(ZadEziFailureKind::ConcurrentOperation,
                          "ZadEzi send window is full (" + std::to_string(_maximumInFlightSends) + " in flight).",
                          true);
        return false;
    }
    const std::int64_t id = NextOperationId();
    _pendingSendIds.insert(id);
    PendingCompletion completion;
    completion.Operation = Op::SendMessage;
    completion.OperationId = id;
    // Ties the send to this room entry; once another room is entered, the number differs and the
    // result is dropped.
    completion.RoomGeneration = _roomGeneration;
    completion.PreviousState = _state;
    const std::vector<std::string> receivers = receiverPlayerIds != nullptr ? *receiverPlayerIds
                                                                            : std::vector<std::string>{};
    // The cast yields null for a facade without priority support; the plain call is then used and
    // priority has no effect.
    auto* prioritized = dynamic_cast<IPrioritizedMessageFacade*>(_facade.get());
    // The lambda captures by reference, so Follow has to run it before this method returns; a
    // later call would read receivers and the parameters after their lifetime.
    Follow<void>(
        [&] {
            return prioritized != nullptr
                       ? prioritized->SendMessageAsync(*message, recipientMode, receivers, priority)
                       : _facade->SendCustomMessageAsync(*message, recipientMode, receivers);
        },
        std::move(completion), true);
    sendId = id;
    return true;
}

// Reports a send at most once. The generation is compared first, so a stale completion does not
// touch the current window; erase then frees the slot and returns 0 for an ID that was already
// taken out.
std::optional<ZadEziTransportEvent> ZadEziMessageTransport::ApplySendCompletion(PendingCompletion completion) {
    if (completion.RoomGeneration != _roomGeneration || _pendingSendIds.erase(completion.OperationId) == 0) {
        return std::nullopt;
    }
    ZadEziTransportEvent event;
    event.State = _state;
    event.Operation = Op::SendMessage;
    event.OperationId = completion.OperationId;
    if (completion.Succeeded) {
        event.Kind = EK::SendSucceeded;
        event.ResponseMilliseconds = completion.ResponseMilliseconds;
        event.ResponseCompletedAt = completion.ResponseCompletedAt;
        return event;
    }
    event.Kind = EK::SendFailed;
    event.Error = completion.WasCanceled ? MakeError(ZadEziFailureKind::Canceled, "ZadEzi SendMessage was canceled.")
                                         : _facade->MapException(completion.Exception, Op::SendMessage);
    return event;
}

// False without a room, so after a true result the caller may dereference _room.
bool ZadEziMessageTransport::RoomMatches(const std::string& roomId) const {
    return _room.has_value() && _room->RoomId() == roomId;
}

// Applies one facade notification and returns its event, or nothing when it is dropped. Cases
// change state and roster before they call finish, because finish copies both into the event.
std::optional<ZadEziTransportEvent> ZadEziMessageTransport::ApplyNotification(
    const ZadEziSdkNotification& notification) {
    using NK = ZadEziSdkNotificationKind;
    ZadEziTransportEvent event;
    event.PlayerId = notification.PlayerId;
    event.Message = notification.Message;
    event.Player = notification.Player;
    // Fills the shared event and returns a copy. Cases that add an error therefore ignore the
    // copy, set event.Error afterwards and return event itself.
    const auto finish = [&](EK kind) {
        event.Kind = kind;
        event.State = _state;
        event.Room = _room;
        return event;
    };
    switch (notification.Kind) {
        case NK::MessageReceived: {
            // Drops messages that were still queued when the room was left, and guards the roster
            // access below.
            if (_state != St::InRoom) {
                return std::nullopt;
            }
            // Off until a connection drops while a room is held. Before that, a message from an
            // unlisted sender is delivered; afterwards it is dropped.
            if (_checkMessageMembership) {
                bool member = false;
                for (const auto& player : _room->Players()) {
                    member = member || player.PlayerId == notification.PlayerId;
                }
                if (!member) {
                    return std::nullopt;
                }
            }
            return finish(EK::MessageReceived);
        }
        case NK::Disconnected: {
            // The interrupted operation gets no event of its own: its completion later finds no
            // active operation and is ignored.
            ClearActive();
            // Has to come before ClearRoom, which removes the room this test looks at.
            if (_room.has_value()) {
                _checkMessageMembership = true;
            }
            ClearRoom();
            _localPlayerId.clear();
            _state = St::Disconnected;
            finish(EK::Disconnected);
            // An error that came with the notification is preferred; otherwise the raw code and
            // text are mapped, for example 7 and "gone" to "Network [7]: gone".
            event.Error = notification.Error.has_value()
                              ? *notification.Error
                              : _facade->MapSdkError(notification.RawErrorCode, notification.RawErrorMessage,
                                                     Op::Disconnect);
            return event;
        }
        case NK::BattleServiceError:
            ClearActive();
            ClearRoom();
            // A known player ID means that a connection was made, so the state falls back to
            // Connected; without one it falls back to Initialized.
            _state = _localPlayerId.empty() ? St::Initialized : St::Connected;
            finish(EK::BattleServiceError);
            event.Error = MakeError(ZadEziFailureKind::Sdk, "ZadEzi battle service failed; room state was cleared.", true);
            return event;
        case NK::RoomPropertiesChanged:
            if (!RoomMatches(notification.RoomId)) {
                return std::nullopt;
            }
            _room = _room->WithRoomData(_room->OwnerPlayerId(), notification.RoomName, notification.Properties,
                                        _room->Players());
            return finish(EK::RoomPropertiesChanged);
        case NK::PlayerPropertiesChanged:
            UpdateMember(notification.PlayerId, [&notification](const ZadEziPlayerInfo& player) {
                return player.WithProperties(notification.Properties);
            });
            return finish(EK::PlayerPropertiesChanged);
        case NK::PlayerStatusChanged:
            UpdateMember(notification.PlayerId, [&notification](const ZadEziPlayerInfo& player) {
                return player.WithStatus(notification.Status);
            });
            return finish(EK::PlayerStatusChanged);
        case NK::PlayerEntered:
            if (!RoomMatches(notification.RoomId) || !notification.Player.has_value()) {
                return std::nullopt;
            }
            AddOrReplaceMember(*notification.Player);
            return finish(EK::PlayerEntered);
        case NK::PlayerLeft:
            if (!RoomMatches(notification.RoomId)) {
                return std::nullopt;
            }
            RemoveMember(notification.PlayerId, notification.OwnerPlayerId);
            return finish(EK::PlayerLeft);
        case NK::PlayerOffline:
            if (!RoomMatches(notification.RoomId)) {
                return std::nullopt;
            }
            // An offline player stays in the roster, unlike one who left. The owner is set as a
            // separate step because the notification may name a different one.
            UpdateMember(notification.PlayerId, [](const ZadEziPlayerInfo& player) { return player.WithOnline(false); });
            SetOwner(notification.OwnerPlayerId);
            return finish(EK::PlayerOffline);
        case NK::PlayerKicked:
            if (!RoomMatches(notification.RoomId)) {
                return std::nullopt;
            }
            RemoveMember(notification.PlayerId, _room->OwnerPlayerId());
            if (notification.PlayerId == _localPlayerId) {
                // The room is no longer held: an operation still running for it must not
                // later claim it back.
                ClearActive();
                ClearRoom();
                _state = St::Connected;
            }
            // After a kick of the local player the room is already cleared here, so the event
            // carries none.
            return finish(EK::PlayerKicked);
        case NK::FrameSyncUnexpected:
            finish(EK::FrameSyncUnexpected);
            event.Error = MakeError(ZadEziFailureKind::InvalidState, notification.Message);
            return event;
    }
    return std::nullopt;
}

// Changes one member by putting a new room snapshot in place of the old one. Without a room, or
// for an empty or unknown ID, nothing changes.
void ZadEziMessageTransport::UpdateMember(const std::string& playerId,
                                          const std::function<ZadEziPlayerInfo(const ZadEziPlayerInfo&)>& change) {
    if (!_room.has_value() || playerId.empty()) {
        return;
    }
    auto players = _room->Players();
    for (auto& player : players) {
        if (player.PlayerId == playerId) {
            player = change(player);
            _room = _room->WithRoomData(_room->OwnerPlayerId(), _room->RoomName(), _room->CustomProperties(),
                                        std::move(players));
            // Leaving at once is required: players has just been moved from, and the loop is still
            // iterating over it.
            return;
        }
    }
}

// Keeps one entry per player ID: a repeated entry for a listed "guest" takes over its position, so
// a roster of two stays at two.
void ZadEziMessageTransport::AddOrReplaceMember(const ZadEziPlayerInfo& player) {
    if (!_room.has_value()) {
        return;
    }
    auto players = _room->Players();
    bool replaced = false;
    for (auto& member : players) {
        if (member.PlayerId == player.PlayerId) {
            member = player;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        players.push_back(player);
    }
    _room = _room->WithRoomData(_room->OwnerPlayerId(), _room->RoomName(), _room->CustomProperties(),
                                std::move(players));
}

// Rebuilds the roster without the given ID. The owner is written even when no member matched, so
// callers that want no change pass the current owner.
void ZadEziMessageTransport::RemoveMember(const std::string& playerId, const std::string& ownerPlayerId) {
    if (!_room.has_value()) {
        return;
    }
    std::vector<ZadEziPlayerInfo> players;
    for (const auto& member : _room->Players()) {
        if (member.PlayerId != playerId) {
            players.push_back(member);
        }
    }
    _room = _room->WithRoomData(ownerPlayerId, _room->RoomName(), _room->CustomProperties(), std::move(players));
}

void ZadEziMessageTransport::SetOwner(const std::string& ownerPlayerId) {
    if (!_room.has_value()) {
        return;
    }
    _room = _room->WithRoomData(ownerPlayerId, _room->RoomName(), _room->CustomProperties(), _room->Players());
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
