/*
 * Turns each kit battle callback into a queued notification that the slot's holder later takes out
 * with TryDequeue, so callbacks only fill a record and return. Registration happens once and is
 * guarded by a lock and an atomic flag; the consumer slot is a separate atomic that admits one
 * holder. The mapper functions are stateless: they copy optional kit records into room-layer
 * records, pass absence through as nullopt, and strip single-error aggregates.
 */
#include "online/zadezi/callback_bridge.hpp"

#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

void ZadEziSdkCallbackBridge::EnsureRegistered(Kit::IKitBattle& battle) {
    // Fast path without the lock. The acquire load pairs with the release store below, so a caller
    // that sees true also sees a finished registration.
    if (_isRegistered.load(std::memory_order_acquire)) return;
    std::lock_guard lock(_registrationGate);
    // Checked again under the lock: another thread may have registered between the first check and
    // getting the lock, and the kit would otherwise be registered with twice.
    if (_isRegistered.load(std::memory_order_acquire)) return;
    battle.RegisterCallbacks(this);
    // Set only after RegisterCallbacks returned. If that call throws, the flag stays false and a
    // later call tries again.
    _isRegistered.store(true, std::memory_order_release);
}

void ZadEziSdkCallbackBridge::AcquireConsumer() {
    std::int32_t expected = 0;
    // Swaps 0 for 1 in one atomic step, so of two simultaneous callers exactly one wins and the
    // other throws.
    if (!_hasConsumer.compare_exchange_strong(expected, 1)) {
        throw Foundation::InvalidOperationError(
            "Only one ZadEzi Online Battle transport may consume the process callback bridge.");
    }
    // Done only after the slot is won, so a refused caller cannot empty the current holder's
    // queue. Whatever arrived before this point is discarded, including notifications left by the
    // previous holder.
    _notifications.Clear();
}

// Frees the slot without checking who calls, so only the facade that acquired it may call this.
// The queue is left as it is; the next AcquireConsumer empties it.
void ZadEziSdkCallbackBridge::ReleaseConsumer() noexcept { _hasConsumer.exchange(0); }

bool ZadEziSdkCallbackBridge::TryDequeue(ZadEziSdkNotification& notification) {
    return _notifications.TryDequeue(notification);
}

void ZadEziSdkCallbackBridge::Offer(ZadEziSdkNotification notification) {
    // The result is not passed on: a callback cannot tell that its notification was refused, and
    // the loss shows only in DroppedNotificationCount.
    _notifications.TryEnqueue(std::move(notification));
}

namespace {

// Fields that a callback does not fill keep their defaults, so a reader must go by Kind to know
// which ones carry a value.
ZadEziSdkNotification Of(ZadEziSdkNotificationKind kind) {
    ZadEziSdkNotification notification;
    notification.Kind = kind;
    return notification;
}

}  // namespace

void ZadEziSdkCallbackBridge::OnDisconnected(std::int32_t code, const std::string& message) {
    auto n = Of(ZadEziSdkNotificationKind::Disconnected);
    n.RawErrorCode = code;
    n.RawErrorMessage = message;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnBattleServiceError() { Offer(Of(ZadEziSdkNotificationKind::BattleServiceError)); }

void ZadEziSdkCallbackBridge::OnRoomPropertiesChanged(const std::string& roomId, const std::string& name,
                                                      const std::string& properties) {
    auto n = Of(ZadEziSdkNotificationKind::RoomPropertiesChanged);
    n.RoomId = roomId;
    n.RoomName = name;
    n.Properties = properties;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnPlayerPropertiesChanged(const std::string& playerId, const std::string& properties) {
    auto n = Of(ZadEziSdkNotificationKind::PlayerPropertiesChanged);
    n.PlayerId = playerId;
    n.Properties = properties;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnPlayerStatusChanged(const std::string& playerId, std::int32_t status) {
    auto n = Of(ZadEziSdkNotificationKind::PlayerStatusChanged);
    n.PlayerId = playerId;
    n.Status = status;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnFrameSyncStarted(const std::optional<Kit::KitFrameSync>& frameSync) {
    auto n = Of(ZadEziSdkNotificationKind::FrameSyncUnexpected);
    // The frame sync and its room may each be absent; RoomId then keeps its default.
    if (frameSync && frameSync->Room) n.RoomId = frameSync->Room->RoomId;
    n.Message = "ZadEzi frame sync started unexpectedly; this transport uses custom messages only.";
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnFrameReceived(const std::optional<Kit::KitFrame>& frame) {
    auto n = Of(ZadEziSdkNotificationKind::FrameSyncUnexpected);
    n.Message = "ZadEzi frame data arrived unexpectedly; frame payload was intentionally discarded.";
    // Status has no single meaning for FrameSyncUnexpected: here it is the frame's id, or 0
    // without a frame, while OnFrameSyncStopped puts the stop reason in it.
    n.Status = frame ? frame->Id : 0;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnFrameSyncStopped(const std::string& roomId, std::int32_t frameSyncId,
                                                 std::int32_t reason) {
    auto n = Of(ZadEziSdkNotificationKind::FrameSyncUnexpected);
    n.RoomId = roomId;
    n.Message = "ZadEzi frame sync " + std::to_string(frameSyncId) + " stopped unexpectedly.";
    n.Status = reason;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnPlayerOffline(const std::string& roomId, const std::string& ownerId,
                                              const std::string& playerId) {
    auto n = Of(ZadEziSdkNotificationKind::PlayerOffline);
    n.RoomId = roomId;
    n.OwnerPlayerId = ownerId;
    n.PlayerId = playerId;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnPlayerLeft(const std::string& roomId, const std::string& ownerId,
                                           const std::string& playerId) {
    auto n = Of(ZadEziSdkNotificationKind::PlayerLeft);
    n.RoomId = roomId;
    n.OwnerPlayerId = ownerId;
    n.PlayerId = playerId;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnPlayerEntered(const std::string& roomId, const std::optional<Kit::KitPlayer>& player) {
    auto n = Of(ZadEziSdkNotificationKind::PlayerEntered);
    n.RoomId = roomId;
    // The id is also copied to the top level, where the other player notifications carry it.
    // Without a player record both PlayerId and Player stay empty, but the notification is still
    // queued.
    if (player) n.PlayerId = player->PlayerId;
    n.Player = ZadEziSdkMapper::ToPlayer(player);
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnCustomMessage(const std::string& senderPlayerId, const std::string& text) {
    auto n = Of(ZadEziSdkNotificationKind::MessageReceived);
    // For a message, PlayerId is the sender and Message the unchanged text.
    n.PlayerId = senderPlayerId;
    n.Message = text;
    Offer(std::move(n));
}

void ZadEziSdkCallbackBridge::OnPlayerKicked(const std::string& roomId, const std::string& playerId) {
    auto n = Of(ZadEziSdkNotificationKind::PlayerKicked);
    n.RoomId = roomId;
    n.PlayerId = playerId;
    Offer(std::move(n));
}

std::optional<ZadEziAccountInfo> ZadEziSdkMapper::ToAccount(const std::optional<Kit::KitAccount>& account) {
    if (!account) return std::nullopt;
    return ZadEziAccountInfo(account->OpenId, account->UnionId, account->Name, {}, account->AvatarUrl);
}

std::optional<ZadEziPlayerInfo> ZadEziSdkMapper::ToPlayer(const std::optional<Kit::KitPlayer>& player) {
    if (!player) return std::nullopt;
    ZadEziPlayerInfo info;
    info.PlayerId = player->PlayerId;
    // Only the value 1 counts as online; a ConnectionStatus of 2, for example, maps to offline.
    info.IsOnline = player->ConnectionStatus == 1;
    info.CustomStatus = player->CustomStatus;
    info.CustomProperties = player->CustomProperties;
    return info;
}

std::optional<ZadEziRoomInfo> ZadEziSdkMapper::ToRoom(const std::optional<Kit::KitRoom>& room) {
    if (!room) return std::nullopt;
    std::vector<ZadEziPlayerInfo> players;
    if (room->Players) {
        for (const auto& player : *room->Players) {
            // Missing entries are skipped, so the mapped list can be shorter than the kit's: two
            // players with a gap between them give two entries. A room without a list gives an
            // empty one.
            if (auto mapped = ToPlayer(player)) players.push_back(std::move(*mapped));
        }
    }
    return ZadEziRoomInfo(room->RoomId, room->OwnerPlayerId, room->RoomType, room->Name, room->Status,
                          room->CustomProperties, room->MaxPlayerCount, std::move(players), room->CreateTime);
}

std::exception_ptr ZadEziSdkMapper::Unwrap(std::exception_ptr error) {
    // Each round removes one layer: an aggregate holding an aggregate holding a timeout yields the
    // timeout after two rounds. A null pointer ends the loop at once and is returned as null.
    while (const auto* aggregate = Foundation::ErrorAs<Foundation::AggregateError>(error)) {
        // An aggregate with no error or with several is kept whole, since no single inner error
        // could stand for it.
        if (aggregate->InnerErrors().size() != 1) break;
        std::exception_ptr inner = aggregate->InnerErrors().front();  // copied before `error` lets go of it
        error = std::move(inner);
    }
    return error;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
