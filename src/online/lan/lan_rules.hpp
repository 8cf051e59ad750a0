#pragma once

// What each side of a local-network room accepts: valid members and rooms,
// the host's join check with its refusal texts (first failing check wins),
// and the guest's checks of "welcome", "reject" and "roster".

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "online/lan/lan_packet.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

inline constexpr std::size_t MaxPlayerIdBytes = 128;
inline constexpr std::size_t MaxPropertiesBytes = 2048;
inline constexpr std::size_t MaxDataBytes = 4096;
inline constexpr std::int32_t MaxRoomPlayers = 4;

namespace Texts {
inline constexpr std::string_view InvalidPlayer = "无效的玩家资料。";
inline constexpr std::string_view VersionMismatch = "游戏版本或内容不同，请更新后重试。";
inline constexpr std::string_view RoomEnded = "房间已结束，请刷新。";
inline constexpr std::string_view Removed = "你已被房主移出房间。";
inline constexpr std::string_view AlreadyMember = "此账号已在房间中。";
inline constexpr std::string_view RoomFull = "房间已满。";
inline constexpr std::string_view HostRefused = "房主拒绝了加入请求，请刷新后重试。";
}  // namespace Texts

bool IsValidLanPlayer(const ZadEzi::ZadEziPlayerInfo& player);
bool IsValidLanRoom(const std::optional<ZadEzi::ZadEziRoomInfo>& room);

struct LanHostRoomView {
    const ZadEzi::ZadEziRoomInfo& Room;
    std::string_view Compatibility;
    const std::set<std::string, std::less<>>& RemovedIds;
    // Members whose connection ended lately: still the room's until the host's session has removed them.
    const std::set<std::string, std::less<>>* DepartingIds = nullptr;
};

// The refusal text for the first packet of a connection, or none to accept it.
std::optional<std::string_view> CheckHello(const LanPacket& packet, const LanHostRoomView& host);

// A "welcome" the guest takes: same compatibility, a valid room, the guest a
// member and the owner someone else.
bool IsAcceptableWelcome(const LanPacket& packet, std::string_view compatibility, std::string_view localPlayerId);

// A "roster" of a valid room with the current room's id and owner.
bool IsAcceptableRoster(const LanPacket& packet, const ZadEzi::ZadEziRoomInfo& current);

// The text a guest shows for a host's refusal: one of the six join refusals
// unchanged, anything else the generic refusal.
std::string_view GuestRejectionText(const std::optional<std::string>& message);

}  // namespace Quorvane::Pellowick::Networking::Lan
