#pragma once

// The metadata a game room carries (its custom properties, a JSON object) and
// the rules that need no platform: whether a room is compatible with this
// build, whether a directory may list it, and whether a listing is joinable.

#include "core/protocol/mapping/record_map_fwd.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/settings/runtime_launch_options.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Runtime::Online {

struct OnlineGameRoomProperties {
    bool FriendsRoom = false;
    std::string HostOpenId;  // "" unless FriendsRoom
    bool PublicRoom = false;
    std::uint16_t ProtocolVersion = 0;
    std::string AuthorityPlayerId;
    std::string SessionId;
    std::uint32_t AuthorityEpoch = 0;  // 0: the room has no authority
    std::string BuildVersion;
    std::string AssetCatalogVersion;
    std::string AssetCatalogHash;

    friend bool operator==(const OnlineGameRoomProperties&, const OnlineGameRoomProperties&) = default;
};

const Networking::Protocol::Mapping::RecordMap<OnlineGameRoomProperties>& WireMapping(
    Networking::Protocol::Mapping::Tag<OnlineGameRoomProperties>);

// The message of the error raised when a room's metadata does not match this build.
inline constexpr std::string_view OnlineCompatibilityMessage = "Room protocol/build/content metadata is incompatible.";

// The properties a host publishes for its room from its launch options.
OnlineGameRoomProperties HostRoomProperties(const RuntimeLaunchOptions& options, std::string authorityPlayerId,
                                            bool publicRoom, bool friendsRoom, std::string_view hostOpenId);

// What first differs between a room's identity and this build's: the wire protocol, the build version, or the
// content (the catalog version or hash: other tables, another day length).
enum class RoomCompatibility { Compatible, Protocol, Build, Content };
RoomCompatibility CompareCompatibility(const OnlineGameRoomProperties& properties,
                                       const RuntimeLaunchOptions& options) noexcept;

// Protocol version 64 and, ordinally, the same build version, catalog version and catalog hash.
bool IsCompatible(const OnlineGameRoomProperties& properties, const RuntimeLaunchOptions& options) noexcept;

// The compatibility text of a local-network room (host, guests and searchers compare it exactly): the JSON array
// of four strings, the room wire protocol version in decimal, the build version, the content catalog version and
// the content catalog hash, e.g. ["64","1.4.2","7","abc"].
std::string LocalNetworkCompatibility(const RuntimeLaunchOptions& options);

// A declared authority: epoch not 0, authority player id and session id not blank.
bool HasCompleteAuthority(const OnlineGameRoomProperties& properties) noexcept;

// Whoever browses a friends directory: its open id and its friends' open ids.
struct DirectoryAccount {
    std::string OpenId;
    std::vector<std::string> FriendOpenIds;
};

// Friends listing: a friends room whose host is among the account's friends.
// Public listing: a public room. False without properties.
bool IsVisibleToDirectory(const OnlineGameRoomProperties* properties, bool friends,
                          const DirectoryAccount* account) noexcept;

// A room as a directory lists it.
struct OnlineRoomListing {
    std::string RoomId;
    std::int32_t PlayerCount = 0;
    std::int32_t Capacity = 0;
    std::string CustomProperties;
};

// Whether a listed room may be offered for joining: a room id, 0 < players <=
// capacity <= MaxPlayers, decodable properties, visible to the directory,
// compatible and with a complete authority.
bool IsDiscoverable(const OnlineRoomListing& listing, const Networking::Protocol::IWireCodec& codec,
                    const RuntimeLaunchOptions& options, bool friendsDirectory, const DirectoryAccount* account);

}  // namespace Quorvane::Pellowick::Runtime::Online
