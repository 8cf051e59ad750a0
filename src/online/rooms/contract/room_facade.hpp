#pragma once

// The contract every room facade meets, and the optional capabilities a
// consumer asks for. A facade is driven from one thread; notifications may be
// produced on others and are read through TryDequeueNotification. A failure
// surfaces either as a raised exception or as a faulted task; consumers map both
// with MapException. Disposal ends everything; afterwards operations fail with
// ObjectDisposedError naming the class.

#include "core/foundation/threading/task.hpp"
#include "core/runtime/transport/transport_types.hpp"
#include "online/rooms/contract/room_records.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::ZadEzi {

template <class T = void>
using RoomTask = Foundation::Threading::Task<T>;

class IOnlineRoomFacade {
public:
    virtual ~IOnlineRoomFacade() = default;

    // Never decreases; every increase is a queue overflow the upper protocol resynchronizes after.
    virtual std::int32_t DroppedNotificationCount() const = 0;
    virtual void Initialize(const ZadEziRuntimeOptions& options) = 0;
    virtual RoomTask<ZadEziAccountInfo> LoginAsync() = 0;
    virtual RoomTask<std::string> ConnectAsync() = 0;
    virtual RoomTask<ZadEziRoomInfo> CreateRoomAsync(const ZadEziCreateRoomRequest& request) = 0;
    virtual RoomTask<ZadEziRoomInfo> JoinRoomAsync(const ZadEziJoinRoomRequest& request) = 0;
    virtual RoomTask<> LeaveRoomAsync() = 0;
    virtual RoomTask<> DisconnectAsync() = 0;
    virtual RoomTask<> SendCustomMessageAsync(const std::string& message, ZadEziRecipientMode recipientMode,
                                              const std::vector<std::string>& receiverPlayerIds) = 0;
    virtual bool TryDequeueNotification(ZadEziSdkNotification& notification) = 0;
    // Never raise; accept any failure and none.
    virtual ZadEziTransportError MapException(std::exception_ptr error, ZadEziTransportOperation operation) const = 0;
    virtual ZadEziTransportError MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                             ZadEziTransportOperation operation) const = 0;
    // Ends everything the facade holds; idempotent.
    virtual void Dispose() = 0;
};

class IZadEziRoomDirectoryFacade {
public:
    virtual ~IZadEziRoomDirectoryFacade() = default;
    virtual RoomTask<ZadEziRoomPage> GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                                   std::int32_t limit) = 0;
};

class IZadEziPlayerStatusFacade {
public:
    virtual ~IZadEziPlayerStatusFacade() = default;
    virtual RoomTask<> UpdatePlayerStatusAsync(std::int32_t status) = 0;
};

class IZadEziRoomModerationFacade {
public:
    virtual ~IZadEziRoomModerationFacade() = default;
    virtual RoomTask<> KickPlayerAsync(const std::string& playerId) = 0;
};

class IPrioritizedMessageFacade {
public:
    virtual ~IPrioritizedMessageFacade() = default;
    virtual RoomTask<> SendMessageAsync(const std::string& message, ZadEziRecipientMode mode,
                                        const std::vector<std::string>& receivers,
                                        Transport::TransportPriority priority) = 0;
};

class IOnlineRoomRequestBudget {
public:
    virtual ~IOnlineRoomRequestBudget() = default;
    virtual std::int32_t MaximumRequestsPerSecond() const = 0;
};

// A facade that is at the same time the platform session.
class IOnlineSessionFacade {
public:
    virtual ~IOnlineSessionFacade() = default;
    virtual OnlinePlatform Platform() const = 0;
    virtual void Pump() = 0;
    virtual bool TryTakeInvitation(std::string& roomId) = 0;
    // Empty when the invitation went out, otherwise a message for the user.
    virtual std::string Invite(const std::string& roomId) = 0;
};

// Marks the online-battle facade of the ZadEzi platform.
class IZadEziOnlineBattleFacade : public IOnlineRoomFacade {};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi

namespace Quorvane::Pellowick::Networking::Platform {

// Brings a facade's platform session to rest so that the next facade starts clean.
class IOnlineRoomIsolation {
public:
    virtual ~IOnlineRoomIsolation() = default;
    virtual Foundation::Threading::Task<> IsolateRoomAsync() = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Platform
