#pragma once

// The control channel between the application and the room wire transport
// adapter: controllers queue lifecycle commands from any thread, the adapter
// starts them on the room message transport in its ingress phase and queues
// every transport event back, where the application takes them. A true result
// of a controller only means that the command was queued; its outcome arrives
// as an event.

#include "core/runtime/transport/bounded_mpsc_queue.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/rooms/queue/bounded_concurrent_queue.hpp"
#include "online/rooms/transport/room_message_transport.hpp"
#include "online/rooms/transport/transport_event.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::ZadEzi {

enum class ZadEziControlCommandKind : std::int32_t {
    Login = 1,
    Connect = 2,
    CreateRoom = 3,
    JoinRoom = 4,
    LeaveRoom = 5,
    Disconnect = 6,
    ListRooms = 8,
    UpdatePlayerStatus = 9,
    KickPlayer = 10,
};

enum class ZadEziControlEnqueueError : std::int32_t {
    None = 0,
    NotStarted = 1,
    QueueFull = 2,
    InvalidRequest = 3,
    Disposed = 4,
};

struct ZadEziControlCommand {
    ZadEziControlCommandKind Kind = ZadEziControlCommandKind::Login;
    std::string RoomType;
    std::int32_t Offset = 0;
    std::int32_t PlayerStatus = 0;
    std::string TargetPlayerId;
    std::optional<ZadEziCreateRoomRequest> CreateRoomRequest;
    std::optional<ZadEziJoinRoomRequest> JoinRoomRequest;

    ZadEziTransportOperation Operation() const noexcept { return static_cast<ZadEziTransportOperation>(Kind); }

    static ZadEziControlCommand Login();
    static ZadEziControlCommand Connect();
    static ZadEziControlCommand CreateRoom(ZadEziCreateRoomRequest request);
    static ZadEziControlCommand JoinRoom(ZadEziJoinRoomRequest request);
    static ZadEziControlCommand LeaveRoom();
    static ZadEziControlCommand Disconnect();
    static ZadEziControlCommand ListRooms(std::string roomType, std::int32_t offset);
    static ZadEziControlCommand UpdatePlayerStatus(std::int32_t status);
    static ZadEziControlCommand KickPlayer(std::string playerId);
};

class ZadEziControlChannel final {
public:
    static constexpr std::int32_t DefaultCommandCapacity = 16;
    static constexpr std::int32_t DefaultEventCapacity = 256;

    // Availability: below 0 disposed, 0 not started, above 0 accepting. It is read
    // from any thread and must be safe to call concurrently.
    ZadEziControlChannel(std::int32_t commandCapacity, std::int32_t eventCapacity,
                         std::function<std::int32_t()> availability);

    bool TryEnqueue(ZadEziControlCommand command, ZadEziControlEnqueueError& error);
    bool TryPeekCommand(ZadEziControlCommand& command) const;
    bool TryDequeueCommand(ZadEziControlCommand& command);
    void ClearCommands();
    std::int32_t DroppedCommandCount() const noexcept { return _commands.DroppedCount(); }

    bool TryEnqueueEvent(ZadEziTransportEvent event);
    bool TryDequeueEvent(ZadEziTransportEvent& event);
    void ClearEvents();

private:
    Internal::BoundedConcurrentQueue<ZadEziControlCommand> _commands;
    Transport::BoundedMpscQueue<ZadEziTransportEvent> _events;
    std::function<std::int32_t()> _availability;
};

// Log-in, connect, disconnect and the transport's events.
class ZadEziSessionController final {
public:
    ZadEziSessionController(ZadEziControlChannel* channel, const ZadEziMessageTransport* transport);

    ZadEziTransportState State() const { return _transport->State(); }
    const std::optional<ZadEziAccountInfo>& Account() const { return _transport->Account(); }
    const std::string& LocalPlayerId() const { return _transport->LocalPlayerId(); }
    bool HasActiveOperation() const { return _transport->HasActiveLifecycleOperation(); }
    std::int32_t PendingSendCount() const { return _transport->PendingSendCount(); }

    bool TryLogin(ZadEziControlEnqueueError& error);
    bool TryConnect(ZadEziControlEnqueueError& error);
    bool TryDisconnect(ZadEziControlEnqueueError& error);
    bool TryDequeueEvent(ZadEziTransportEvent& event);

private:
    ZadEziControlChannel* _channel;
    const ZadEziMessageTransport* _transport;
};

// Rooms: create, join, leave, list, the player's status and kicks.
class ZadEziRoomController final {
public:
    static constexpr std::size_t MaxRoomTypeLength = 32;
    static constexpr std::size_t MaxPlayerIdLength = 128;

    ZadEziRoomController(ZadEziControlChannel* channel, const ZadEziMessageTransport* transport);

    const std::optional<ZadEziRoomInfo>& Current() const { return _transport->Room(); }
    const std::optional<ZadEziRoomPage>& DirectoryPage() const { return _transport->DirectoryPage(); }
    bool IsInRoom() const { return _transport->State() == ZadEziTransportState::InRoom; }

    bool TryCreate(const ZadEziCreateRoomRequest* request, ZadEziControlEnqueueError& error);
    bool TryJoin(const ZadEziJoinRoomRequest* request, ZadEziControlEnqueueError& error);
    bool TryLeave(ZadEziControlEnqueueError& error);
    bool TryList(const std::string& roomType, std::int32_t offset, ZadEziControlEnqueueError& error);
    bool TryUpdatePlayerStatus(std::int32_t status, ZadEziControlEnqueueError& error);
    bool TryKickPlayer(const std::string& playerId, ZadEziControlEnqueueError& error);

private:
    ZadEziControlChannel* _channel;
    const ZadEziMessageTransport* _transport;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
