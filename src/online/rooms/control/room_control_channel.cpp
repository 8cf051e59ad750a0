/*
 * Carries commands from the controllers to the transport adapter and events back, through two
 * bounded queues held by the channel. The controllers check arguments, build a command with a
 * factory and hand it to the channel, which asks the availability callback before queueing. They
 * read the transport's state directly but change it only by way of queued commands. Refusals are
 * reported through an error value; exceptions are kept for null constructor arguments.
 */
#include "online/rooms/control/room_control_channel.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

// Fields that a kind does not use keep their defaults. The kind's number matters too: Operation()
// casts it straight to a transport operation, so a new kind needs the same number as its
// operation.
ZadEziControlCommand Make(ZadEziControlCommandKind kind) {
    ZadEziControlCommand command;
    command.Kind = kind;
    return command;
}

// Returns false so that a controller can refuse and set the error in one return statement, without
// touching the channel.
bool Refuse(ZadEziControlEnqueueError& error) {
    error = ZadEziControlEnqueueError::InvalidRequest;
    return false;
}

}  // namespace

ZadEziControlCommand ZadEziControlCommand::Login() { return Make(ZadEziControlCommandKind::Login); }
ZadEziControlCommand ZadEziControlCommand::Connect() { return Make(ZadEziControlCommandKind::Connect); }
ZadEziControlCommand ZadEziControlCommand::LeaveRoom() { return Make(ZadEziControlCommandKind::LeaveRoom); }
ZadEziControlCommand ZadEziControlCommand::Disconnect() { return Make(ZadEziControlCommandKind::Disconnect); }

// The request is taken by value and moved in, so the command owns its copy and does not depend on
// the caller's object while it waits in the queue.
ZadEziControlCommand ZadEziControlCommand::CreateRoom(ZadEziCreateRoomRequest request) {
    auto command = Make(ZadEziControlCommandKind::CreateRoom);
    command.CreateRoomRequest = std::move(request);
    return command;
}

ZadEziControlCommand ZadEziControlCommand::JoinRoom(ZadEziJoinRoomRequest request) {
    auto command = Make(ZadEziControlCommandKind::JoinRoom);
    command.JoinRoomRequest = std::move(request);
    return command;
}

ZadEziControlCommand ZadEziControlCommand::ListRooms(std::string roomType, std::int32_t offset) {
    auto command = Make(ZadEziControlCommandKind::ListRooms);
    command.RoomType = std::move(roomType);
    command.Offset = offset;
    return command;
}

ZadEziControlCommand ZadEziControlCommand::UpdatePlayerStatus(std::int32_t status) {
    auto command = Make(ZadEziControlCommandKind::UpdatePlayerStatus);
    command.PlayerStatus = status;
    return command;
}

ZadEziControlCommand ZadEziControlCommand::KickPlayer(std::string playerId) {
    auto command = Make(ZadEziControlCommandKind::KickPlayer);
    command.TargetPlayerId = std::move(playerId);
    return command;
}

ZadEziControlChannel::ZadEziControlChannel(std::int32_t commandCapacity, std::int32_t eventCapacity,
                                           std::function<std::int32_t()> availability)
    : _commands(commandCapacity), _events(eventCapacity, eventCapacity), _availability(std::move(availability)) {
    // The parameter has already been moved from at this point, so the check has to look at the
    // member.
    if (!_availability) {
        throw Foundation::ArgumentNullError("availability");
    }
}

// The callback is read once, so both comparisons judge the same value: -1 gives Disposed, 0 gives
// NotStarted and 1 goes on to the queue. Since availability is tested first, QueueFull is reported
// only while the channel is accepting. The error is set on each path, including None on success,
// so callers need not reset it.
bool ZadEziControlChannel::TryEnqueue(ZadEziControlCommand command, ZadEziControlEnqueueError& error) {
    const std::int32_t availability = _availability();
    if (availability < 0) {
        error = ZadEziControlEnqueueError::Disposed;
        return false;
    }
    if (availability == 0) {
        error = ZadEziControlEnqueueError::NotStarted;
        return false;
    }
    if (!_commands.TryEnqueue(std::move(command))) {
        error = ZadEziControlEnqueueError::QueueFull;
        return false;
    }
    error = ZadEziControlEnqueueError::None;
    return true;
}

// Peeking leaves the command in the queue, so it can be examined before the decision to dequeue
// it.
bool ZadEziControlChannel::TryPeekCommand(ZadEziControlCommand& command) const { return _commands.TryPeek(command); }
bool ZadEziControlChannel::TryDequeueCommand(ZadEziControlCommand& command) { return _commands.TryDequeue(command); }
void ZadEziControlChannel::ClearCommands() { _commands.Clear(); }
bool ZadEziControlChannel::TryEnqueueEvent(ZadEziTransportEvent event) { return _events.TryEnqueue(std::move(event), 1); }
bool ZadEziControlChannel::TryDequeueEvent(ZadEziTransportEvent& event) { return _events.TryDequeue(event); }
void ZadEziControlChannel::ClearEvents() { _events.Clear(); }

// Both pointers are borrowed: the controller never deletes them, so the channel and the transport
// must outlive it. The room controller follows the same rule.
ZadEziSessionController::ZadEziSessionController(ZadEziControlChannel* channel, const ZadEziMessageTransport* transport)
    : _channel(channel), _transport(transport) {
    if (channel == nullptr) {
        throw Foundation::ArgumentNullError("channel");
    }
    if (transport == nullptr) {
        throw Foundation::ArgumentNullError("transport");
    }
}

bool ZadEziSessionController::TryLogin(ZadEziControlEnqueueError& error) {
    return _channel->TryEnqueue(ZadEziControlCommand::Login(), error);
}

bool ZadEziSessionController::TryConnect(ZadEziControlEnqueueError& error) {
    return _channel->TryEnqueue(ZadEziControlCommand::Connect(), error);
}

bool ZadEziSessionController::TryDisconnect(ZadEziControlEnqueueError& error) {
    return _channel->TryEnqueue(ZadEziControlCommand::Disconnect(), error);
}

// Taking an event removes it from the channel's single event queue, so two session controllers on
// one channel would share the events between them, not each see them all.
bool ZadEziSessionController::TryDequeueEvent(ZadEziTransportEvent& event) { return _channel->TryDequeueEvent(event); }

ZadEziRoomController::ZadEziRoomController(ZadEziControlChannel* channel, const ZadEziMessageTransport* transport)
    : _channel(channel), _transport(transport) {
    if (channel == nullptr) {
        throw Foundation::ArgumentNullError("channel");
    }
    if (transport == nullptr) {
        throw Foundation::ArgumentNullError("transport");
    }
}

// The request is a pointer so that "none given" can be refused as InvalidRequest. Its contents are
// copied into the command, and the caller may release it once the call returns.
bool ZadEziRoomController::TryCreate(const ZadEziCreateRoomRequest* request, ZadEziControlEnqueueError& error) {
    if (request == nullptr) {
        return Refuse(error);
    }
    return _channel->TryEnqueue(ZadEziControlCommand::CreateRoom(*request), error);
}

// The null test must stay first, because the second condition reads through the pointer.
bool ZadEziRoomController::TryJoin(const ZadEziJoinRoomRequest* request, ZadEziControlEnqueueError& error) {
    if (request == nullptr || Foundation::Text::IsNullOrWhiteSpace(request->RoomId)) {
        return Refuse(error);
    }
    return _channel->TryEnqueue(ZadEziControlCommand::JoinRoom(*request), error);
}

bool ZadEziRoomController::TryLeave(ZadEziControlEnqueueError& error) {
    return _channel->TryEnqueue(ZadEziControlCommand::LeaveRoom(), error);
}

// Length is counted in UTF-16 units, not bytes: 32 Chinese characters take 96 bytes in UTF-8 but
// count as 32 and pass. The checks run before the channel is asked, so a bad argument gives
// InvalidRequest even when the channel is not started.
bool ZadEziRoomController::TryList(const std::string& roomType, std::int32_t offset, ZadEziControlEnqueueError& error) {
    if (Foundation::Text::IsNullOrWhiteSpace(roomType) || Foundation::Text::Utf16Length(roomType) > MaxRoomTypeLength ||
        offset < 0) {
        return Refuse(error);
    }
    return _channel->TryEnqueue(ZadEziControlCommand::ListRooms(roomType, offset), error);
}

// The status is queued as given; no range is checked here.
bool ZadEziRoomController::TryUpdatePlayerStatus(std::int32_t status, ZadEziControlEnqueueError& error) {
    return _channel->TryEnqueue(ZadEziControlCommand::UpdatePlayerStatus(status), error);
}

bool ZadEziRoomController::TryKickPlayer(const std::string& playerId, ZadEziControlEnqueueError& error) {
    // Same unit as for room types, with a limit of 128: an id of 128 letters is queued and one of
    // 129 is refused.
    if (Foundation::Text::IsNullOrWhiteSpace(playerId) || Foundation::Text::Utf16Length(playerId) > MaxPlayerIdLength) {
        return Refuse(error);
    }
    return _channel->TryEnqueue(ZadEziControlCommand::KickPlayer(playerId), error);
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
