#pragma once

// Host addresses of local-network rooms, as a player types them and as a
// directory row carries them: host[:port][/roomId]. The host is a dotted IPv4
// unicast address (first byte 1..223), the port 1..65535 (47741 when absent),
// the room id 32 hexadecimal digits or absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Lan {

inline constexpr std::uint16_t DefaultPort = 47741;
inline constexpr std::size_t MaxAddressTextLength = 160;

struct LanAddress {
    std::string Host;        // dotted form as typed, e.g. "192.168.1.20"
    std::uint32_t Ipv4 = 0;  // host byte order
    std::uint16_t Port = DefaultPort;
    std::string RoomId;  // empty when the text named none
};

std::optional<LanAddress> ParseLanAddress(std::string_view text);

// Four dot-separated decimal bytes; no other form (no short forms, no signs).
std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text);
std::string FormatIpv4(std::uint32_t address);

// 32 hexadecimal digits, either case, no separators.
bool IsGuidHex(std::string_view text) noexcept;

}  // namespace Quorvane::Pellowick::Networking::Lan
