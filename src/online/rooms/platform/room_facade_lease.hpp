#pragma once

// The lease a platform service hands out over a room facade: it forwards every
// operation until disposed, then refuses them (the two mapping operations still
// forward). Disposal runs the release action once; the lease never disposes the
// inner facade itself.

#include "core/runtime/transport/wire_transport.hpp"
#include "online/rooms/contract/room_facade.hpp"

#include <functional>
#include <memory>

namespace Quorvane::Pellowick::Networking::Platform {

class OnlineRoomFacadeLease : public ZadEzi::IOnlineRoomFacade,
                              public ZadEzi::IZadEziRoomDirectoryFacade,
                              public ZadEzi::IZadEziPlayerStatusFacade,
                              public ZadEzi::IZadEziRoomModerationFacade,
                              public ZadEzi::IPrioritizedMessageFacade {
public:
    // A timed lease when the inner facade reports response timing. The inner
    // facade must outlive the lease's release. Raises ArgumentNullError for a
    // missing "inner" or "release".
    static std::unique_ptr<OnlineRoomFacadeLease> Create(ZadEzi::IOnlineRoomFacade* inner,
                                                         std::function<void()> release);

    OnlineRoomFacadeLease(ZadEzi::IOnlineRoomFacade* inner, std::function<void()> release);
    ~OnlineRoomFacadeLease() override;

    bool IsDisposed() const noexcept { return _disposed; }

    std::int32_t DroppedNotificationCount() const override;
    void Initialize(const ZadEzi::ZadEziRuntimeOptions& options) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziAccountInfo> LoginAsync() override;
    ZadEzi::RoomTask<std::string> ConnectAsync() override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> CreateRoomAsync(const ZadEzi::ZadEziCreateRoomRequest& request) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> JoinRoomAsync(const ZadEzi::ZadEziJoinRoomRequest& request) override;
    ZadEzi::RoomTask<> LeaveRoomAsync() override;
    ZadEzi::RoomTask<> DisconnectAsync() override;
    ZadEzi::RoomTask<> SendCustomMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode recipientMode,
                                              const std::vector<std::string>& receiverPlayerIds) override;
    bool TryDequeueNotification(ZadEzi::ZadEziSdkNotification& notification) override;
    ZadEzi::ZadEziTransportError MapException(std::exception_ptr error,
                                              ZadEzi::ZadEziTransportOperation operation) const override;
    ZadEzi::ZadEziTransportError MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                             ZadEzi::ZadEziTransportOperation operation) const override;
    void Dispose() override;

    ZadEzi::RoomTask<ZadEzi::ZadEziRoomPage> GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                                           std::int32_t limit) override;
    ZadEzi::RoomTask<> UpdatePlayerStatusAsync(std::int32_t status) override;
    ZadEzi::RoomTask<> KickPlayerAsync(const std::string& playerId) override;
    ZadEzi::RoomTask<> SendMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode mode,
                                        const std::vector<std::string>& receivers,
                                        Transport::TransportPriority priority) override;

protected:
    ZadEzi::IOnlineRoomFacade* Inner() const noexcept { return _inner; }

private:
    void ThrowIfDisposed() const;

    ZadEzi::IOnlineRoomFacade* _inner;
    std::function<void()> _release;
    bool _disposed = false;
};

// A lease over a facade that reports the platform's response time.
class TimedLease final : public OnlineRoomFacadeLease, public Transport::IWireResponseTiming {
public:
    TimedLease(ZadEzi::IOnlineRoomFacade* inner, const Transport::IWireResponseTiming* timing,
               std::function<void()> release)
        : OnlineRoomFacadeLease(inner, std::move(release)), _timing(timing) {}
    bool TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const override;

private:
    const Transport::IWireResponseTiming* _timing;
};

}  // namespace Quorvane::Pellowick::Networking::Platform
