/*
 * Decides what each side of a local-network room takes from the other, through checks that keep no
 * state of their own. A host puts a joining player's packet through CheckHello, while a guest
 * tests the host's answers with the IsAcceptable functions. Both directions lean on the same id
 * and membership helpers, so a change to those moves the rules for host and guest together.
 */
#include "online/lan/lan_rules.hpp"

#include <algorithm>
#include <array>

#include "core/foundation/text.hpp"
#include "online/lan/lan_address.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using ZadEzi::ZadEziPlayerInfo;
using ZadEzi::ZadEziRoomInfo;

// The limit counts bytes, not characters: an id of 128 bytes passes and one of 129 fails.
bool IsValidMemberId(std::string_view id) {
    return !Foundation::Text::IsNullOrWhiteSpace(id) && id.size() <= MaxPlayerIdBytes;
}

bool IsMember(const ZadEziRoomInfo& room, std::string_view playerId) {
    return std::ranges::any_of(room.Players(), [&](const ZadEziPlayerInfo& p) { return p.PlayerId == playerId; });
}

}  // namespace

bool IsValidLanPlayer(const ZadEziPlayerInfo& player) {
    return IsValidMemberId(player.PlayerId) && player.CustomProperties.size() <= MaxPropertiesBytes &&
           (player.CustomStatus == 0 || player.CustomStatus == 1);
}

bool IsValidLanRoom(const std::optional<ZadEziRoomInfo>& room) {
    if (!room || !IsGuidHex(room->RoomId()) || room->MaxPlayerCount() < 1 || room->MaxPlayerCount() > MaxRoomPlayers) {
        return false;
    }
    const auto& players = room->Players();
    // MaxPlayerCount is known to be 1 to 4 here, so the cast cannot turn a negative count into a
    // huge one.
    if (players.empty() || players.size() > static_cast<std::size_t>(room->MaxPlayerCount()) ||
        !IsMember(*room, room->OwnerPlayerId())) {
        return false;
    }
    // The set holds views into the room's own strings, which stay unchanged during the loop.
    // insert reports false for an id already seen, so a duplicate member refuses the whole room.
    std::set<std::string_view> seen;
    for (const auto& player : players) {
        if (!IsValidMemberId(player.PlayerId) || player.CustomProperties.size() > MaxPropertiesBytes ||
            !seen.insert(player.PlayerId).second) {
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> CheckHello(const LanPacket& packet, const LanHostRoomView& host) {
    if (packet.Kind != Kinds::Hello || !packet.Player || !IsValidLanPlayer(*packet.Player)) {
        return Texts::InvalidPlayer;
    }
    if (packet.Compatibility.value_or("") != host.Compatibility) {
        return Texts::VersionMismatch;
    }
    // An absent or empty expected room skips this check, so the guest may join whichever room the
    // host has.
    const auto expected = packet.ExpectedRoom.value_or("");
    if (!expected.empty() && expected != host.Room.RoomId()) {
        return Texts::RoomEnded;
    }
    const auto& id = packet.Player->PlayerId;
    if (host.RemovedIds.contains(id)) {
        return Texts::Removed;
    }
    // Membership is tested before capacity, so a member connecting again to a full room gets
    // AlreadyMember, not RoomFull.
    if (IsMember(host.Room, id) || (host.DepartingIds != nullptr && host.DepartingIds->contains(id))) {
        return Texts::AlreadyMember;
    }
    if (host.Room.Players().size() >= static_cast<std::size_t>(host.Room.MaxPlayerCount())) {
        return Texts::RoomFull;
    }
    return std::nullopt;
}

bool IsAcceptableWelcome(const LanPacket& packet, std::string_view compatibility, std::string_view localPlayerId) {
    // IsValidLanRoom must stay ahead of the later terms: it is what rules out an empty Room before
    // it is dereferenced.
    return packet.Kind == Kinds::Welcome && packet.Compatibility.value_or("") == compatibility &&
           IsValidLanRoom(packet.Room) && IsMember(*packet.Room, localPlayerId) &&
           packet.Room->OwnerPlayerId() != localPlayerId;
}

bool IsAcceptableRoster(const LanPacket& packet, const ZadEziRoomInfo& current) {
    return IsValidLanRoom(packet.Room) && packet.Room->RoomId() == current.RoomId() &&
           packet.Room->OwnerPlayerId() == current.OwnerPlayerId();
}

// The result views one of the constants and not the message, so it stays valid after the packet is
// gone.
std::string_view GuestRejectionText(const std::optional<std::string>& message) {
    static constexpr std::array known{Texts::InvalidPlayer, Texts::VersionMismatch, Texts::RoomEnded,
                                      Texts::Removed,       Texts::AlreadyMember,   Texts::RoomFull};
    if (message) {
        for (auto text : known) {
            if (*message == text) {
                return text;
            }
        }
    }
    return Texts::HostRefused;
}

}  // namespace Quorvane::Pellowick::Networking::Lan
