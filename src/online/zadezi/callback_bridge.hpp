#pragma once

// The one online-battle callback object of a kit context: every kit callback
// becomes one ZadEziSdkNotification in a bounded locked queue (1,024; the newest
// is dropped and counted when full). One room facade at a time holds the
// consumer slot; taking it empties the queue. Nothing else runs in a callback.
// ZadEziSdkMapper turns kit records into the room layer's records.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>

#include "online/kit/kit_services.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/rooms/queue/bounded_concurrent_queue.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziSdkCallbackBridge final : public Kit::IKitBattleCallbacks {
public:
    static constexpr std::int32_t NotificationCapacity = 1024;

    ZadEziSdkCallbackBridge() : _notifications(NotificationCapacity) {}

    // Registers this bridge with the kit once; later calls do nothing.
    void EnsureRegistered(Kit::IKitBattle& battle);
    // Raises InvalidOperationError when another facade holds the slot.
    void AcquireConsumer();
    void ReleaseConsumer() noexcept;
    bool TryDequeue(ZadEziSdkNotification& notification);
    std::int32_t DroppedNotificationCount() const noexcept { return _notifications.DroppedCount(); }
    std::int32_t Count() const noexcept { return _notifications.Count(); }

    void OnDisconnected(std::int32_t code, const std::string& message) override;
    void OnBattleServiceError() override;
    void OnRoomPropertiesChanged(const std::string& roomId, const std::string& name,
                                 const std::string& properties) override;
    void OnPlayerPropertiesChanged(const std::string& playerId, const std::string& properties) override;
    void OnPlayerStatusChanged(const std::string& playerId, std::int32_t status) override;
    void OnFrameSyncStarted(const std::optional<Kit::KitFrameSync>& frameSync) override;
    void OnFrameReceived(const std::optional<Kit::KitFrame>& frame) override;
    void OnFrameSyncStopped(const std::string& roomId, std::int32_t frameSyncId, std::int32_t reason) override;
    void OnPlayerOffline(const std::string& roomId, const std::string& ownerId, const std::string& playerId) override;
    void OnPlayerLeft(const std::string& roomId, const std::string& ownerId, const std::string& playerId) override;
    void OnPlayerEntered(const std::string& roomId, const std::optional<Kit::KitPlayer>& player) override;
    void OnCustomMessage(const std::string& senderPlayerId, const std::string& text) override;
    void OnPlayerKicked(const std::string& roomId, const std::string& playerId) override;

private:
    void Offer(ZadEziSdkNotification notification);

    std::mutex _registrationGate;
    std::atomic<bool> _isRegistered{false};
    std::atomic<std::int32_t> _hasConsumer{0};
    Internal::BoundedConcurrentQueue<ZadEziSdkNotification> _notifications;
};

struct ZadEziSdkMapper {
    static std::optional<ZadEziAccountInfo> ToAccount(const std::optional<Kit::KitAccount>& account);
    static std::optional<ZadEziPlayerInfo> ToPlayer(const std::optional<Kit::KitPlayer>& player);
    static std::optional<ZadEziRoomInfo> ToRoom(const std::optional<Kit::KitRoom>& room);
    // Replaces an aggregate of exactly one error by that error, repeatedly.
    static std::exception_ptr Unwrap(std::exception_ptr error);
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
