#pragma once

// Discovery of local-network rooms as pure functions: the broadcast targets
// and the best local address over a given interface list, the host's answer to
// a "discover" datagram (room ids and counts only, no member ids), a per-source
// and total answer budget, and the searcher's collection of "listing" answers
// into one directory page. Sockets and clocks are the caller's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/lan/lan_packet.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

inline constexpr std::size_t MaxDiscoverBytes = 512;
inline constexpr std::size_t MaxListingBytes = 8192;
inline constexpr std::size_t MaxSearchRooms = 64;
inline constexpr std::uint32_t GlobalBroadcast = 0xFFFFFFFFu;

enum class LanInterfaceType : std::uint8_t { Other, Loopback, Tunnel, Ethernet, Wifi };

struct LanInterfaceAddress {
    std::string Name;
    LanInterfaceType Type = LanInterfaceType::Other;
    bool IsUp = false;
    bool IsIpv4 = true;
    std::uint32_t Address = 0;          // host byte order
    std::optional<std::uint32_t> Mask;  // host byte order; none when the address has no mask
};

// 255.255.255.255, then each up, non-loopback interface's subnet broadcast;
// duplicates once. Without an interface list only 255.255.255.255.
std::vector<std::uint32_t> DiscoveryBroadcastTargets(const std::optional<std::vector<LanInterfaceAddress>>& interfaces);

// -1 (never chosen), 10 other, 20 Ethernet, 30 Wi-Fi.
int AddressPriority(const LanInterfaceAddress& entry);

// The first address of the highest priority above -1 on an up interface, else "127.0.0.1".
std::string BestLocalAddress(const std::optional<std::vector<LanInterfaceAddress>>& interfaces);

LanPacket MakeDiscover(std::string nonce);

// The "listing" bytes answering `datagram`, or none when it is not a valid
// "discover" or the answer would exceed 8,192 bytes. Members appear as
// placeholders ("1", "2", ...; the first the owner): ids never leave the host.
std::optional<std::string> AnswerDiscover(std::string_view datagram, std::string_view compatibility,
                                          const ZadEzi::ZadEziRoomInfo& room, bool gameStarted);

// Bounds discovery answers: at most `perSource` a second to one address and
// `total` a second overall (one-second windows on the caller's clock), except
// that the first datagram of an address in a window is answered even when the
// total is spent, so addresses flooding the host cannot starve a real search.
// At most MaxSourcesPerWindow addresses are remembered a window (the host's
// pump bounds its answers as well).
class LanAnswerBudget {
public:
    static constexpr int DefaultPerSource = 4;
    static constexpr int DefaultTotal = 32;
    static constexpr std::size_t MaxSourcesPerWindow = 1024;

    explicit LanAnswerBudget(int perSource = DefaultPerSource, int total = DefaultTotal);
    bool TryTake(std::uint32_t source, double now);

private:
    int _perSource;
    int _total;
    double _windowStart = -1.0;
    int _totalInWindow = 0;
    std::map<std::uint32_t, int> _perSourceInWindow;
};

// The rows of one search: listing answers of the right nonce and room type,
// keyed by room id (latest answer wins, at most 64 rooms).
class LanSearchCollector {
public:
    LanSearchCollector(std::string nonce, std::string roomType, std::string compatibility);

    const std::string& Nonce() const noexcept { return _nonce; }
    // False when the datagram was ignored.
    bool Accept(std::string_view datagram, std::uint32_t sourceAddress, std::uint16_t sourcePort);
    // Rows sorted by name (ordinal); NextOffset = row count, HasMore false.
    ZadEzi::ZadEziRoomPage Page() const;
    void Clear() { _rows.clear(); }

private:
    std::string _nonce;
    std::string _roomType;
    std::string _compatibility;
    std::map<std::string, ZadEzi::ZadEziRoomListing> _rows;
};

}  // namespace Quorvane::Pellowick::Networking::Lan
