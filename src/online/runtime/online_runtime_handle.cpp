/*
 * Ties a runtime composition to a platform room through the room's properties. The host encodes
 * session, epoch, visibility and compatibility data when it creates the room, and a guest decodes
 * them to judge a listing and later to start its handshake. Creating and joining queue requests on
 * the room controller, so activation is a separate call made once the room is current. The launch
 * options belong to the composition, and activation writes player ids into them.
 */
#include "online/runtime/online_runtime_handle.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"
#include "core/protocol/wire_protocol.hpp"

namespace Quorvane::Pellowick::Runtime::Online {

using Foundation::InvalidOperationError;
using Foundation::Text::IsNullOrWhiteSpace;
using Networking::ZadEzi::ZadEziAccountInfo;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziCreateRoomRequest;
using Networking::ZadEzi::ZadEziJoinRoomRequest;
using Networking::ZadEzi::ZadEziRoomListing;

OnlineRuntimeHandle::OnlineRuntimeHandle(std::shared_ptr<RuntimeComposition> composition, TransportPointer transport,
                                         ClockPointer clock, CodecPointer codec,
                                         PlayerPropertiesEncoder encodePlayerProperties,
                                         std::optional<Networking::Platform::OnlineRuntimeProfile> profile)
    : _composition(std::move(composition)),
      _transport(std::move(transport)),
      _profile(std::move(profile)),
      _clock(std::move(clock)),
      _codec(std::move(codec)),
      _encodePlayerProperties(std::move(encodePlayerProperties)) {
    // The parameters were moved into the members above, so the checks have to read the members.
    // Their order decides which name is reported when several arguments are missing.
    if (!_composition) {
        throw Foundation::ArgumentNullError("composition");
    }
    if (!_transport) {
        throw Foundation::ArgumentNullError("transport");
    }
    if (!_clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    if (!_codec) {
        throw Foundation::ArgumentNullError("codec");
    }
    if (!_encodePlayerProperties) {
        _encodePlayerProperties = [](const ZadEziAccountInfo*) { return std::string("{}"); };
    }
}

std::string OnlineRuntimeHandle::EncodePlayerProperties() const {
    // The pointer refers to the session's stored account, so an encoder must not keep it past the
    // call.
    const auto& account = Session().Account();
    return _encodePlayerProperties(account ? &*account : nullptr);
}

std::optional<OnlineGameRoomProperties> OnlineRuntimeHandle::DecodeProperties(const std::string& text) const {
    std::optional<OnlineGameRoomProperties> properties;
    if (!_codec->TryDecodePayload(text, properties).Success()) {
        return std::nullopt;
    }
    return properties;  // none for a JSON null
}

bool OnlineRuntimeHandle::IsAuthorityPeerOnline() const {
    const auto& room = Rooms().Current();
    if (!room || IsNullOrWhiteSpace(room->OwnerPlayerId())) {
        return false;
    }
    const auto& players = room->Players();
    return std::any_of(players.begin(), players.end(),
                       [&](const auto& player) { return player.PlayerId == room->OwnerPlayerId() && player.IsOnline; });
}

bool OnlineRuntimeHandle::IsVisibleToDirectory(const OnlineGameRoomProperties* properties, bool friends,
                                               const ZadEziAccountInfo* account) {
    if (properties == nullptr) {
        return false;
    }
    if (!friends) {
        return properties->PublicRoom;
    }
    // A friends room stays hidden without an account. PublicRoom is not consulted here, so a room
    // with both flags can show in both directories.
    return account != nullptr && properties->FriendsRoom && account->HasFriend(properties->HostOpenId);
}

bool OnlineRuntimeHandle::IsDiscoverable(const ZadEziRoomListing* listing) const {
    if (listing == nullptr || IsNullOrWhiteSpace(listing->Id)) {
        return false;
    }
    // With MaxPlayers 4, a listing of 1 player in 4 seats goes on, while one with 5 seats is
    // refused because the room could hold more players than this runtime allows.
    if (listing->Players <= 0 || listing->Players > listing->Capacity || listing->Capacity > Options().MaxPlayers) {
        return false;
    }
    const auto properties = DecodeProperties(listing->Properties);
    if (!properties) {
        return false;
    }
    // The directory account counts only while it is the signed-in account (both absent alike).
    const auto& signedIn = Session().Account();
    // With both accounts absent the test ends before OpenId is read. A directory account of
    // another player, or one left over after signing out, loses to the session's own account, so
    // its friends list cannot reveal a room.
    const bool sameAccount = DirectoryAccount.has_value() == signedIn.has_value() &&
                             (!signedIn || DirectoryAccount->OpenId() == signedIn->OpenId());
    const auto& chosen = sameAccount ? DirectoryAccount : signedIn;
    return IsVisibleToDirectory(&*properties, FriendsDirectory, chosen ? &*chosen : nullptr) &&
           IsCompatible(*properties, Options()) && HasCompleteAuthority(*properties);
}

bool OnlineRuntimeHandle::TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                                            ZadEziControlEnqueueError& error) {
    _thread.EnsureMainThread("TryCreateGameRoom");
    if (!_composition->IsHost()) {
        throw InvalidOperationError("Only a host composition can create an authority room.");
    }
    // The platform's player id is published as the room's authority, so no room is requested
    // without one.
    const std::string localPlayerId = Session().LocalPlayerId();
    if (IsNullOrWhiteSpace(localPlayerId)) {
        error = ZadEziControlEnqueueError::InvalidRequest;
        return false;
    }
    const auto& account = Session().Account();
    // The open id is published for a friends room alone, where guests match it against their
    // friends list.
    const std::string hostOpenId = FriendsRoom && account ? account->OpenId() : std::string();
    auto properties = HostRoomProperties(Options(), localPlayerId, PublicRoom, FriendsRoom, hostOpenId);
    const auto& router = *_composition->Router();
    // A router that already has a session overrides the id and epoch from the options.
    // ResumeRecoveredRoom compares both with the earlier room, so a replacement room with a new
    // identity would be refused.
    if (!router.SessionId().empty()) {
        properties.SessionId = router.SessionId();
        properties.AuthorityEpoch = router.AuthorityEpoch();
    }
    const ZadEziCreateRoomRequest request(roomType, roomName, Options().MaxPlayers, _codec->EncodePayload(properties),
                                          0, EncodePlayerProperties());
    return Rooms().TryCreate(&request, error);
}

bool OnlineRuntimeHandle::TryJoinGameRoom(const std::string& roomId, ZadEziControlEnqueueError& error) {
    _thread.EnsureMainThread("TryJoinGameRoom");
    if (_composition->IsHost()) {
        throw InvalidOperationError("A host composition cannot join as a guest.");
    }
    const ZadEziJoinRoomRequest request{roomId, 0, EncodePlayerProperties()};
    return Rooms().TryJoin(&request, error);
}

bool OnlineRuntimeHandle::TryRejoinRoom(const std::string& originalRoomId) {
    _thread.EnsureMainThread("TryRejoinRoom");
    // Unlike TryJoinGameRoom this has no topology check, so a host can return to its room too. The
    // reason for a refusal is dropped and the caller sees just false.
    const ZadEziJoinRoomRequest request{originalRoomId, 0, EncodePlayerProperties()};
    ZadEziControlEnqueueError ignored = ZadEziControlEnqueueError::None;
    return Rooms().TryJoin(&request, ignored);
}

void OnlineRuntimeHandle::ActivateGameSessionFromCurrentRoom() {
    _thread.EnsureMainThread("ActivateGameSessionFromCurrentRoom");
    const auto& current = Rooms().Current();
    if (!current) {
        throw InvalidOperationError("Join or create a Platform room first.");
    }
    const auto room = *current;
    const std::string localPlayerId = Session().LocalPlayerId();
    if (IsNullOrWhiteSpace(localPlayerId)) {
        throw InvalidOperationError("Platform Connect has not supplied a player id.");
    }
    // Set before the room's metadata is checked, so it stays in the options even when activation
    // then throws.
    Options().LocalPlayerId = localPlayerId;
    auto& router = *_composition->Router();
    if (_composition->IsHost()) {
        if (room.OwnerPlayerId() != localPlayerId) {
            throw InvalidOperationError("Only the creating room owner may activate this runtime as game authority.");
        }
        // Listeners run before the router starts the session, and the owner check above keeps them
        // from running for a room that this host does not own.
        _preparingHostSession.Raise(localPlayerId);
        router.BeginHostSession(localPlayerId);
        return;
    }
    const auto properties = DecodeProperties(room.CustomProperties());
    if (!properties) {
        throw InvalidOperationError("Room is missing valid authority metadata.");
    }
    // Compatibility is checked before completeness, so a room from another build reports that
    // difference even if its authority data is unusable too.
    if (const auto difference = CompareCompatibility(*properties, Options());
        difference != RoomCompatibility::Compatible) {
        throw OnlineCompatibilityException(difference);
    }
    if (!HasCompleteAuthority(*properties)) {
        throw InvalidOperationError("Room authority metadata is incomplete.");
    }
    if (room.OwnerPlayerId() != properties->AuthorityPlayerId) {
        throw InvalidOperationError(
            "Platform room ownership has migrated away from the declared game authority; v1 refuses host migration.");
    }
    // Reached once every check has passed, so a refused room leaves the authority id unchanged.
    Options().AuthorityPlayerId = properties->AuthorityPlayerId;
    router.BeginGuestHandshake(properties->AuthorityPlayerId, properties->SessionId, properties->AuthorityEpoch);
}

}  // namespace Quorvane::Pellowick::Runtime::Online
