#pragma once

// The room facade of a single-player store: a room of one with nobody to talk
// to. It never produces notifications, never joins and refuses addressed sends;
// gameplay travels over the in-process loopback transports instead.

#include "online/rooms/contract/room_facade.hpp"
#include "online/rooms/platform/prepared_account.hpp"

#include <string>

namespace Quorvane::Pellowick::Networking::Platform {

class LocalSessionFacade final : public ZadEzi::IOnlineRoomFacade {
public:
    static constexpr const char* RoomIdPrefix = "local-";

    // The prepared account must outlive the facade. A missing one raises
    // ArgumentNullError "identity"; one not ready raises InvalidOperationError
    // "Account preparation is required.".
    explicit LocalSessionFacade(const PreparedApplicationAccount* identity);

    std::int32_t DroppedNotificationCount() const override { return 0; }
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

private:
    void RequireReady() const;

    const PreparedApplicationAccount* _identity;
    ZadEzi::ZadEziAccountInfo _account;
    std::string _playerId;
    bool _initialized = false;
    bool _connected = false;
    bool _inSession = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Networking::Platform
