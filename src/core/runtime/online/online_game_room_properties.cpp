/*
 * Builds the metadata a host attaches to its room and judges a listed room against the local
 * launch options. HostRoomProperties fills the record, WireMapping gives its member names on the
 * wire, and IsDiscoverable decodes such a record from a listing and puts it through the
 * visibility, compatibility and authority checks. The functions share no changing state, so they
 * can be called in any order.
 */
#include "core/runtime/online/online_game_room_properties.hpp"

#include "core/foundation/text.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "core/protocol/wire_protocol.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Runtime::Online {

using Networking::Protocol::Mapping::RecordMap;
using Networking::Protocol::Mapping::Tag;

const RecordMap<OnlineGameRoomProperties>& WireMapping(Tag<OnlineGameRoomProperties>) {
    using P = OnlineGameRoomProperties;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order of the Add calls is the order of the members in the encoded JSON,
    // which the test compares as exact text.
    static const auto map = RecordMap<P>()
                                .Add<&P::FriendsRoom>("FriendsRoom")
                                .Add<&P::HostOpenId>("HostOpenId")
                                .Add<&P::PublicRoom>("PublicRoom")
                                .Add<&P::ProtocolVersion>("ProtocolVersion")
                                .Add<&P::AuthorityPlayerId>("AuthorityPlayerId")
                                .Add<&P::SessionId>("SessionId")
                                .Add<&P::AuthorityEpoch>("AuthorityEpoch")
                                .Add<&P::BuildVersion>("BuildVersion")
                                .Add<&P::AssetCatalogVersion>("AssetCatalogVersion")
                                .Add<&P::AssetCatalogHash>("AssetCatalogHash");
    return map;
}

OnlineGameRoomProperties HostRoomProperties(const RuntimeLaunchOptions& options, std::string authorityPlayerId,
                                            bool publicRoom, bool friendsRoom, std::string_view hostOpenId) {
    OnlineGameRoomProperties properties;
    properties.FriendsRoom = friendsRoom;
    // The open id goes out only with a friends room, the one kind of listing that matches on it:
    // "open-7" with friendsRoom false leaves "" here.
    properties.HostOpenId = friendsRoom ? std::string(hostOpenId) : std::string();
    properties.PublicRoom = publicRoom;
    properties.ProtocolVersion = Networking::Protocol::WireProtocol::CurrentVersion;
    properties.AuthorityPlayerId = std::move(authorityPlayerId);
    properties.SessionId = options.SessionId;
    // An epoch of 0 copied from the options would make HasCompleteAuthority refuse the room, and
    // so keep it out of every directory.
    properties.AuthorityEpoch = options.AuthorityEpoch;
    properties.BuildVersion = options.BuildVersion;
    properties.AssetCatalogVersion = options.AssetCatalogVersion;
    properties.AssetCatalogHash = options.AssetCatalogHash;
    return properties;
}

// The order of the checks is part of the result: a room that differs in both build and hash
// reports Build. Versions are compared for equality, not rank, so an older and a newer build are
// refused alike.
RoomCompatibility CompareCompatibility(const OnlineGameRoomProperties& properties,
                                       const RuntimeLaunchOptions& options) noexcept {
    if (properties.ProtocolVersion != Networking::Protocol::WireProtocol::CurrentVersion) {
        return RoomCompatibility::Protocol;
    }
    if (properties.BuildVersion != options.BuildVersion) {
        return RoomCompatibility::Build;
    }
    if (properties.AssetCatalogVersion != options.AssetCatalogVersion ||
        properties.AssetCatalogHash != options.AssetCatalogHash) {
        return RoomCompatibility::Content;
    }
    return RoomCompatibility::Compatible;
}

bool IsCompatible(const OnlineGameRoomProperties& properties, const RuntimeLaunchOptions& options) noexcept {
    return CompareCompatibility(properties, options) == RoomCompatibility::Compatible;
}

std::string LocalNetworkCompatibility(const RuntimeLaunchOptions& options) {
    Json::Writer writer;
    // The version is written as a string so that all four elements have one type. JSON escaping
    // keeps a quote inside a value from ending it early: the hash abc"def is written as abc\"def.
    writer.BeginArray()
        .String(std::to_string(Networking::Protocol::WireProtocol::CurrentVersion))
        .String(options.BuildVersion)
        .String(options.AssetCatalogVersion)
        .String(options.AssetCatalogHash)
        .EndArray();
    return writer.Take();
}

bool HasCompleteAuthority(const OnlineGameRoomProperties& properties) noexcept {
    return properties.AuthorityEpoch != 0 && !Foundation::Text::IsNullOrWhiteSpace(properties.AuthorityPlayerId) &&
           !Foundation::Text::IsNullOrWhiteSpace(properties.SessionId);
}

bool IsVisibleToDirectory(const OnlineGameRoomProperties* properties, bool friends,
                          const DirectoryAccount* account) noexcept {
    if (properties == nullptr) {
        return false;
    }
    // The public listing never reads the account, so a null one is fine here. A room with both
    // flags set can appear in both listings.
    if (!friends) {
        return properties->PublicRoom;
    }
    // The null test must stay ahead of the dereference below.
    if (account == nullptr || !properties->FriendsRoom) {
        return false;
    }
    const auto& ids = account->FriendOpenIds;
    return std::find(ids.begin(), ids.end(), properties->HostOpenId) != ids.end();
}

bool IsDiscoverable(const OnlineRoomListing& listing, const Networking::Protocol::IWireCodec& codec,
                    const RuntimeLaunchOptions& options, bool friendsDirectory, const DirectoryAccount* account) {
    // Capacity needs no lower bound of its own, since it must be at least a player count above 0.
    // With MaxPlayers 4, 2 of 4 passes, while 5 of 4 and 2 of 5 fail.
    if (Foundation::Text::IsNullOrWhiteSpace(listing.RoomId) || listing.PlayerCount <= 0 ||
        listing.PlayerCount > listing.Capacity || listing.Capacity > options.MaxPlayers) {
        return false;
    }
    std::optional<OnlineGameRoomProperties> properties;
    // Success and a present value are tested separately because the optional is dereferenced
    // below.
    if (!codec.TryDecodePayload(listing.CustomProperties, properties).Success() || !properties) {
        return false;
    }
    return IsVisibleToDirectory(&*properties, friendsDirectory, account) && IsCompatible(*properties, options) &&
           HasCompleteAuthority(*properties);
}

}  // namespace Quorvane::Pellowick::Runtime::Online
