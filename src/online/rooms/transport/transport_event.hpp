#pragma once

// What the room message transport reports from Drain, one event per applied
// completion or notification.

#include "online/rooms/contract/room_records.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::ZadEzi {

enum class ZadEziTransportEventKind : std::int32_t {
    OperationSucceeded = 0,
    OperationFailed = 1,
    MessageReceived = 2,
    Disconnected = 3,
    BattleServiceError = 4,
    RoomPropertiesChanged = 5,
    PlayerPropertiesChanged = 6,
    PlayerStatusChanged = 7,
    PlayerEntered = 8,
    PlayerLeft = 9,
    PlayerOffline = 10,
    PlayerKicked = 11,
    FrameSyncUnexpected = 12,
    QueueOverflow = 13,
    SendSucceeded = 14,
    SendFailed = 15,
};

std::string ToString(ZadEziTransportEventKind value);

struct ZadEziTransportEvent {
    ZadEziTransportEventKind Kind = ZadEziTransportEventKind::OperationSucceeded;
    ZadEziTransportState State = ZadEziTransportState::Created;
    ZadEziTransportOperation Operation = ZadEziTransportOperation::None;
    std::int64_t OperationId = 0;
    std::string PlayerId;
    std::string Message;
    std::optional<ZadEziRoomInfo> Room;
    std::optional<ZadEziPlayerInfo> Player;
    std::optional<ZadEziAccountInfo> Account;
    std::optional<ZadEziTransportError> Error;
    std::optional<double> ResponseMilliseconds;
    double ResponseCompletedAt = 0.0;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
