#pragma once

// The packet of local-network rooms: the UTF-8 text of one JSON object with
// ten members, carried in every TCP frame and every discovery datagram.
// Writing emits all ten members in order, a member without value as null.
// Reading is strict (well-formed UTF-8, nesting depth 16, a JSON object);
// members may come in any order and missing ones read as null or 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

inline constexpr std::int32_t DiscoveryVersion = 1;
inline constexpr std::string_view Product = "qorv.pellowick.lan";
inline constexpr int MaxPacketDepth = 16;

namespace Kinds {
inline constexpr std::string_view Discover = "discover";
inline constexpr std::string_view Listing = "listing";
inline constexpr std::string_view Hello = "hello";
inline constexpr std::string_view Welcome = "welcome";
inline constexpr std::string_view Reject = "reject";
inline constexpr std::string_view Roster = "roster";
inline constexpr std::string_view Status = "status";
inline constexpr std::string_view Kicked = "kicked";
inline constexpr std::string_view Ping = "ping";
inline constexpr std::string_view Pong = "pong";
inline constexpr std::string_view Data = "data";
}  // namespace Kinds

struct LanPacket {
    std::int32_t Version = DiscoveryVersion;
    std::string Product{Lan::Product};
    std::string Kind;
    std::optional<std::string> Nonce;
    std::optional<std::string> Compatibility;
    std::optional<std::string> ExpectedRoom;
    std::optional<std::string> Message;
    std::int32_t Status = 0;
    std::optional<ZadEzi::ZadEziPlayerInfo> Player;
    std::optional<ZadEzi::ZadEziRoomInfo> Room;

    static LanPacket OfKind(std::string_view kind);
    // The version and product this protocol speaks.
    bool IsCompatibleProtocol() const noexcept;
};

std::string EncodePacket(const LanPacket& packet);

// Raises InvalidDataError: "Invalid LAN packet encoding." (not UTF-8),
// "LAN packet too deep." (nesting), "Empty LAN packet." (no object) or
// "Invalid LAN packet." (other JSON errors or a member of the wrong type).
LanPacket DecodePacket(std::string_view bytes);

}  // namespace Quorvane::Pellowick::Networking::Lan
