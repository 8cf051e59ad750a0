/*
 * Turns interface lists and received datagrams into local-network discovery decisions, keeping no
 * state outside the two classes. A search starts with the packet from MakeDiscover; AnswerDiscover
 * turns its bytes into a listing on the host, and LanSearchCollector turns listings into rows. The
 * nonce joins the two ends: the host echoes it, and the collector drops a listing that carries
 * another one. LanAnswerBudget knows nothing of packets and is not consulted by AnswerDiscover, so
 * its limits hold only where the caller asks it first.
 */
#include "online/lan/lan_discovery.hpp"

#include <algorithm>
#include <cctype>

#include "core/foundation/errors.hpp"
#include "online/lan/lan_address.hpp"
#include "online/lan/lan_rules.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using ZadEzi::ZadEziPlayerInfo;
using ZadEzi::ZadEziRoomInfo;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::vector<std::uint32_t> DiscoveryBroadcastTargets(
    const std::optional<std::vector<LanInterfaceAddress>>& interfaces) {
    std::vector<std::uint32_t> targets{GlobalBroadcast};
    if (!interfaces) {
        return targets;
    }
    for (const auto& entry : *interfaces) {
        if (!entry.IsUp || entry.Type == LanInterfaceType::Loopback || !entry.IsIpv4 || !entry.Mask) {
            continue;
        }
        const auto broadcast = entry.Address | ~*entry.Mask;
        if (std::ranges::find(targets, broadcast) == targets.end()) {
            targets.push_back(broadcast);
        }
    }
    return targets;
}

// The refusals come before the scores, so a Wi-Fi type or an "eth" name cannot rescue an address
// that one of them rules out.
int AddressPriority(const LanInterfaceAddress& entry) {
    const auto first = entry.Address >> 24;
    if (!entry.IsIpv4 || first == 127 || entry.Type == LanInterfaceType::Loopback ||
        entry.Type == LanInterfaceType::Tunnel) {
        return -1;
    }
    // Outside 1 to 223 lie the zero network, multicast and reserved addresses; 0xA9FE is 169.254,
    // the link-local range an interface gives itself when it has no assigned address.
    if (first < 1 || first > 223 || (entry.Address >> 16) == 0xA9FE) {
        return -1;
    }
    const auto name = Lower(entry.Name);
    for (std::string_view prefix : {"tun", "tap", "vgate", "ppp", "rmnet", "veth"}) {
        if (StartsWith(name, prefix)) {
            return -1;
        }
    }
    // An absent mask compares unequal here, so an entry without one passes on to the scores.
    if (entry.Mask == 0xFFFFFFFFu) {
        return -1;
    }
    if (entry.Type == LanInterfaceType::Wifi || StartsWith(name, "wlan") || StartsWith(name, "wifi")) {
        return 30;
    }
    if (entry.Type == LanInterfaceType::Ethernet || StartsWith(name, "eth") || StartsWith(name, "en")) {
        return 20;
    }
    return 10;
}

std::string BestLocalAddress(const std::optional<std::vector<LanInterfaceAddress>>& interfaces) {
    int best = -1;
    std::string address = "127.0.0.1";
    if (!interfaces) {
        return address;
    }
    for (const auto& entry : *interfaces) {
        if (!entry.IsUp) {
            continue;
        }
        const auto priority = AddressPriority(entry);
        // Strictly greater keeps the first of equal entries, and starting from -1 means a refused
        // address never replaces the loopback default.
        if (priority > best) {
            best = priority;
            address = FormatIpv4(entry.Address);
        }
    }
    return address;
}

LanPacket MakeDiscover(std::string nonce) {
    auto packet = LanPacket::OfKind(Kinds::Discover);
    packet.Nonce = std::move(nonce);
    return packet;
}

std::optional<std::string> AnswerDiscover(std::string_view datagram, std::string_view compatibility,
                                          const ZadEziRoomInfo& room, bool gameStarted) {
    // The size is checked before decoding, so an oversized datagram costs no parsing; exactly 512
    // bytes still passes.
    if (datagram.size() > MaxDiscoverBytes) {
        return std::nullopt;
    }
    LanPacket request;
    try {
        request = DecodePacket(datagram);
    } catch (const Foundation::InvalidDataError&) {
        return std::nullopt;
    }
    // A nonce of any length but 32 gets no answer, so the caller of MakeDiscover must supply one
    // of that size.
    if (!request.IsCompatibleProtocol() || request.Kind != Kinds::Discover || !request.Nonce ||
        request.Nonce->size() != 32) {
        return std::nullopt;
    }
    std::vector<ZadEziPlayerInfo> members;
    for (std::size_t i = 0; i < room.Players().size(); ++i) {
        members.push_back(ZadEziPlayerInfo{std::to_string(i + 1), true, 0, ""});
    }
    // The owner has to name one of the placeholder members, since IsValidLanRoom refuses an owner
    // who is not among the players.
    std::string owner = members.empty() ? "" : "1";
    auto answer = LanPacket::OfKind(Kinds::Listing);
    answer.Nonce = request.Nonce;
    answer.Compatibility = std::string(compatibility);
    // The status comes from gameStarted, not from the room's own status. Id, type, name and custom
    // properties go out unchanged, so whatever the host puts in them is visible to searchers.
    answer.Room = ZadEziRoomInfo(room.RoomId(), std::move(owner), room.RoomType(), room.RoomName(), gameStarted ? 1 : 0,
                                 room.CustomProperties(), room.MaxPlayerCount(), std::move(members), "");
    auto bytes = EncodePacket(answer);
    if (bytes.size() > MaxListingBytes) {
        return std::nullopt;
    }
    return bytes;
}

LanAnswerBudget::LanAnswerBudget(int perSource, int total) : _perSource(perSource), _total(total) {}

bool LanAnswerBudget::TryTake(std::uint32_t source, double now) {
    // A new window starts on the first call, after a full second, or when the clock has run
    // backwards; without the last case an old start in the future would hold the spent counts
    // until the clock caught up.
    if (_windowStart < 0.0 || now - _windowStart >= 1.0 || now < _windowStart) {
        _windowStart = now;
        _totalInWindow = 0;
        _perSourceInWindow.clear();
    }
    const auto known = _perSourceInWindow.find(source);
    if (known == _perSourceInWindow.end()) {
        // A searcher not yet answered in this window is answered even when flooders have spent the total.
        if (_perSourceInWindow.size() >= MaxSourcesPerWindow) {
            return false;
        }
        _perSourceInWindow.emplace(source, 1);
        ++_totalInWindow;
        return true;
    }
    auto& fromSource = known->second;
    // Both limits are tested before either counter moves, so a refused datagram uses up nothing.
    if (_totalInWindow >= _total || fromSource >= _perSource) {
        return false;
    }
    ++_totalInWindow;
    ++fromSource;
    return true;
}

LanSearchCollector::LanSearchCollector(std::string nonce, std::string roomType, std::string compatibility)
    : _nonce(std::move(nonce)), _roomType(std::move(roomType)), _compatibility(std::move(compatibility)) {}

bool LanSearchCollector::Accept(std::string_view datagram, std::uint32_t sourceAddress, std::uint16_t sourcePort) {
    if (datagram.size() > MaxListingBytes) {
        return false;
    }
    LanPacket packet;
    try {
        packet = DecodePacket(datagram);
    } catch (const Foundation::InvalidDataError&) {
        return false;
    }
    // The order matters: the room is dereferenced only after IsValidLanRoom has accepted it. A
    // missing nonce also compares unequal to the expected one.
    if (!packet.IsCompatibleProtocol() || packet.Kind != Kinds::Listing || packet.Nonce != _nonce ||
        !IsValidLanRoom(packet.Room) || packet.Room->RoomType() != _roomType) {
        return false;
    }
    const auto& room = *packet.Room;
    // A full collection still accepts a newer answer for a room it already holds.
    if (!_rows.contains(room.RoomId()) && _rows.size() >= MaxSearchRooms) {
        return false;
    }
    ZadEzi::ZadEziRoomListing row;
    // The address and port come from the datagram's source, not from its content.
    row.Id = FormatIpv4(sourceAddress) + ":" + std::to_string(sourcePort) + "/" + room.RoomId();
    row.Name = room.RoomName();
    row.Properties = room.CustomProperties();
    row.Players = static_cast<std::int32_t>(room.Players().size());
    row.Capacity = room.MaxPlayerCount();
    // A room of another compatibility stays in the list with a reason not to join; a missing value
    // counts as empty text.
    row.JoinDisabledReason = packet.Compatibility.value_or("") == _compatibility ? "" : "版本不同";
    row.StatusLabel = room.Status() == 1 ? "营业中" : "等待中";
    _rows[room.RoomId()] = std::move(row);
    return true;
}

ZadEzi::ZadEziRoomPage LanSearchCollector::Page() const {
    ZadEzi::ZadEziRoomPage page;
    for (const auto& [id, row] : _rows) {
        page.Rooms.push_back(row);
    }
    // The map yields rows in room id order and the sort is stable, so rooms of the same name keep
    // a fixed order between calls.
    std::ranges::stable_sort(page.Rooms, [](const auto& a, const auto& b) { return a.Name < b.Name; });
    page.NextOffset = static_cast<std::int32_t>(page.Rooms.size());
    page.HasMore = false;
    return page;
}

}  // namespace Quorvane::Pellowick::Networking::Lan
