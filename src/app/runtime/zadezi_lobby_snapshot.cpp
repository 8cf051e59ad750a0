/*
 * Builds the lobby records and derives the lobby's yes or no answers from them. The
 * ZadEziLobbySnapshot constructor takes over the fields and corrects the byte counts; after that,
 * the methods here only read. The permission answers share two building blocks, the InReadyRoom
 * test and the scan of the player list, and add their own role and flow conditions. ContentEquals
 * compares two snapshots by value, so that separately built ones with the same content count as
 * equal.
 */
#include "app/runtime/zadezi_lobby_snapshot.hpp"

#include <algorithm>
#include <utility>

namespace Quorvane::Pellowick::App::Runtime {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziTransportState;

ZadEziLobbyAccountSnapshot::ZadEziLobbyAccountSnapshot(std::string openId, std::string unionId,
                                                       std::string displayName, std::string avatarUrl)
    : _openId(std::move(openId)),
      _unionId(std::move(unionId)),
      _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)) {}

// The flags are stored as given and not checked against other players, so a list may hold no local
// player, or several.
ZadEziLobbyPlayerSnapshot::ZadEziLobbyPlayerSnapshot(std::string playerId, std::string displayName, bool isOnline,
                                                     bool isOwner, bool isLocal, bool isReady,
                                                     std::string socialOpenId, std::string avatarUrl)
    : _playerId(std::move(playerId)),
      _displayName(std::move(displayName)),
      _isOnline(isOnline),
      _isOwner(isOwner),
      _isLocal(isLocal),
      _isReady(isReady),
      _socialOpenId(std::move(socialOpenId)),
      _avatarUrl(std::move(avatarUrl)) {}

ZadEziLobbyErrorSnapshot::ZadEziLobbyErrorSnapshot(Networking::ZadEzi::ZadEziFailureKind kind, std::string message,
                                                   bool isRetryable, std::optional<std::int32_t> rawCode,
                                                   Networking::ZadEzi::ZadEziTransportOperation operation)
    : _kind(kind), _message(std::move(message)), _isRetryable(isRetryable), _rawCode(rawCode), _operation(operation) {}

std::string ZadEziLobbyErrorSnapshot::DiagnosticCode() const {
    // The optional is tested, not its value: a raw code of 0 ends in "/0", and only a missing code
    // ends in "/none".
    return Networking::ZadEzi::ToString(_operation) + "/" + Networking::ZadEzi::ToString(_kind) + "/" +
           (_rawCode ? std::to_string(*_rawCode) : std::string("none"));
}

std::string ZadEziLobbyErrorSnapshot::DisplayMessage() const { return _message + "\n诊断码：" + DiagnosticCode(); }

ZadEziLobbySnapshot::ZadEziLobbySnapshot(ZadEziLobbySnapshotFields fields) : _fields(std::move(fields)) {
    // The total must be corrected first because it is the upper bound of the next clamp, which
    // requires a bound not below 0. A total of -5 with 30 received becomes 0 of 0; 120 received of
    // 100 becomes 100 of 100.
    _fields.SnapshotTotalBytes = std::max(0, _fields.SnapshotTotalBytes);
    _fields.SnapshotReceivedBytes = std::clamp(_fields.SnapshotReceivedBytes, 0, _fields.SnapshotTotalBytes);
}

// The pointer refers into this snapshot's own player list and is valid only as long as the
// snapshot is.
const ZadEziLobbyPlayerSnapshot* ZadEziLobbySnapshot::LocalPlayer() const noexcept {
    for (const auto& player : _fields.Players) {
        if (player.IsLocal()) {
            return &player;
        }
    }
    return nullptr;
}

bool ZadEziLobbySnapshot::LocalPlayerReady() const noexcept {
    const auto* local = LocalPlayer();
    return local != nullptr && local->IsReady();
}

// The owner's ready flag is ignored. An online owner with one online, ready guest gives true; one
// more guest who is offline gives false, even if marked ready. An empty list gives false because
// no owner was seen.
bool ZadEziLobbySnapshot::AllGuestsReady() const noexcept {
    bool ownerOnline = false;
    for (const auto& player : _fields.Players) {
        if (player.IsOwner()) {
            ownerOnline = ownerOnline || player.IsOnline();
        } else if (!player.IsOnline() || !player.IsReady()) {
            return false;
        }
    }
    return ownerOnline;
}

bool ZadEziLobbySnapshot::InReadyRoom() const noexcept {
    return _fields.SessionState == ZadEziTransportState::InRoom && _fields.RouterState == NetworkSessionState::Ready;
}

bool ZadEziLobbySnapshot::CanInviteFriends() const noexcept {
    const bool flow =
        _fields.FlowState == ZadEziLobbyFlowState::InRoom || _fields.FlowState == ZadEziLobbyFlowState::Gameplay;
    // The check for at least 1 comes before the cast because a negative maximum would turn into a
    // huge unsigned number and look like free places. Offline players still take a place: 3 listed
    // of 4 passes, 4 of 4 does not.
    return !_fields.RoomId.empty() && InReadyRoom() && flow && _fields.MaximumPlayers >= 1 &&
           _fields.Players.size() < static_cast<std::size_t>(_fields.MaximumPlayers);
}

// The Host role alone is not enough; the local player must also be the room's owner. Two empty ids
// would match, but AllGuestsReady still demands an online owner in the list.
bool ZadEziLobbySnapshot::CanStartGameplay() const noexcept {
    return _fields.Role == ZadEziLobbyRole::Host && _fields.LocalPlayerId == _fields.OwnerPlayerId &&
           _fields.FlowState == ZadEziLobbyFlowState::InRoom && InReadyRoom() && !_fields.ClientGameplayStarted &&
           AllGuestsReady();
}

// The present ready value plays no part, so a guest may switch either way; a pending change blocks
// the next one.
bool ZadEziLobbySnapshot::CanChangeReady() const noexcept {
    const auto* local = LocalPlayer();
    return _fields.Role == ZadEziLobbyRole::Guest && local != nullptr && local->IsOnline() && !local->IsOwner() &&
           _fields.FlowState == ZadEziLobbyFlowState::InRoom && InReadyRoom() && !_fields.ClientGameplayStarted &&
           !_fields.ReadyChangePending;
}

bool ZadEziLobbySnapshot::AccountEquals(const ZadEziLobbyAccountSnapshot* left,
                                        const ZadEziLobbyAccountSnapshot* right) {
    // Also covers two nulls, so past this point a single null means unequal.
    if (left == right) {
        return true;
    }
    return left != nullptr && right != nullptr && left->OpenId() == right->OpenId() &&
           left->UnionId() == right->UnionId() && left->DisplayName() == right->DisplayName() &&
           left->AvatarUrl() == right->AvatarUrl();
}

bool ZadEziLobbySnapshot::ErrorEquals(const ZadEziLobbyErrorSnapshot* left, const ZadEziLobbyErrorSnapshot* right) {
    if (left == right) {
        return true;
    }
    // Raw codes compare as optionals, so a missing code differs from a code of 0.
    return left != nullptr && right != nullptr && left->Kind() == right->Kind() &&
           left->Message() == right->Message() && left->IsRetryable() == right->IsRetryable() &&
           left->RawCode() == right->RawCode() && left->Operation() == right->Operation();
}

// A field added to ZadEziLobbySnapshotFields must be added here too, or snapshots differing only
// in that field count as equal.
bool ZadEziLobbySnapshot::ContentEquals(const ZadEziLobbySnapshot* other) const {
    if (other == this) {
        return true;
    }
    if (other == nullptr) {
        return false;
    }
    const auto& a = _fields;
    const auto& b = other->_fields;
    // Turns an optional into a pointer to its value, or null when empty, as the account and error
    // comparisons expect; nothing is copied.
    const auto pointer = [](const auto& value) { return value ? &*value : nullptr; };
    return a.FlowState == b.FlowState && a.Role == b.Role && a.SessionState == b.SessionState &&
           AccountEquals(pointer(a.Account), pointer(b.Account)) && a.LocalPlayerId == b.LocalPlayerId &&
           a.RoomId == b.RoomId && a.RoomName == b.RoomName && a.OwnerPlayerId == b.OwnerPlayerId &&
           a.MaximumPlayers == b.MaximumPlayers && a.Players == b.Players &&
           ErrorEquals(pointer(a.Error), pointer(b.Error)) && a.RouterState == b.RouterState &&
           a.ClientGameplayStarted == b.ClientGameplayStarted && a.GameplaySceneId == b.GameplaySceneId &&
           a.ReadyChangePending == b.ReadyChangePending && a.SnapshotReceivedBytes == b.SnapshotReceivedBytes &&
           a.SnapshotTotalBytes == b.SnapshotTotalBytes && a.IsCatchingUp == b.IsCatchingUp;
}

}  // namespace Quorvane::Pellowick::App::Runtime
