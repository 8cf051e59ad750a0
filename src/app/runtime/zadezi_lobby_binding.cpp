/*
 * Answers the lobby's questions and carries out its commands through the parts of one runtime
 * handle: its session, its rooms, its online runtime and, by way of its composition, the router
 * and the client. The binding stores nothing but the handle pointer, so answers are read at the
 * moment of the call and two calls in a row may differ. Error and reason arguments are handed on
 * for the callee to fill. A few methods add a step of their own: they narrow byte counts, choose a
 * status value or answer for an absent client.
 */
#include "app/runtime/zadezi_lobby_binding.hpp"

#include <algorithm>
#include <limits>

#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Networking::ZadEzi::ZadEziControlEnqueueError;

// Clamps before narrowing, so a count too large for 32 bits stays at the maximum instead of
// wrapping: 3,000,000,000 gives 2,147,483,647, and -1 gives 0.
std::int32_t ToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The only null test of the handle; the other methods dereference it directly. The pointer is not
// owned.
ZadEziHandleLobbyRuntimeBinding::ZadEziHandleLobbyRuntimeBinding(ZadEziRuntimeHandle* handle) : _handle(handle) {
    if (_handle == nullptr) {
        throw Foundation::ArgumentNullError("handle");
    }
}

// Needs a composition that already has a router, as neither pointer is tested here, whereas the
// client is allowed to be absent.
Networking::Multiplayer::MultiplayerSessionRouter& ZadEziHandleLobbyRuntimeBinding::Router() const {
    return *_handle->Composition()->Router();
}

Networking::ZadEzi::ZadEziTransportState ZadEziHandleLobbyRuntimeBinding::SessionState() const {
    return _handle->Session().State();
}

const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& ZadEziHandleLobbyRuntimeBinding::Account() const {
    return _handle->Session().Account();
}

std::string ZadEziHandleLobbyRuntimeBinding::LocalPlayerId() const { return _handle->Session().LocalPlayerId(); }

const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& ZadEziHandleLobbyRuntimeBinding::CurrentRoom() const {
    return _handle->Rooms().Current();
}

bool ZadEziHandleLobbyRuntimeBinding::IsAuthorityPeerOnline() const {
    return _handle->OnlineRuntime().IsAuthorityPeerOnline();
}

// Separate from SessionState: the lobby snapshot treats a room as ready only when the session is
// InRoom and the router is Ready.
Networking::Multiplayer::NetworkSessionState ZadEziHandleLobbyRuntimeBinding::RouterState() const {
    return Router().SessionState();
}

bool ZadEziHandleLobbyRuntimeBinding::ClientGameplayStarted() const { return Router().ClientGameplayStarted(); }

std::string ZadEziHandleLobbyRuntimeBinding::GameplaySceneId() const { return Router().GameplaySceneId(); }

bool ZadEziHandleLobbyRuntimeBinding::TryLogin(ZadEziControlEnqueueError& error) {
    return _handle->Session().TryLogin(error);
}

bool ZadEziHandleLobbyRuntimeBinding::TryConnect(ZadEziControlEnqueueError& error) {
    return _handle->Session().TryConnect(error);
}

// Creating and joining go through the handle itself, while listing, ready changes and leaving go
// straight to its rooms.
bool ZadEziHandleLobbyRuntimeBinding::TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                                                        ZadEziControlEnqueueError& error) {
    return _handle->TryCreateGameRoom(roomType, roomName, error);
}

bool ZadEziHandleLobbyRuntimeBinding::TryJoinGameRoom(const std::string& roomId, ZadEziControlEnqueueError& error) {
    return _handle->TryJoinGameRoom(roomId, error);
}

bool ZadEziHandleLobbyRuntimeBinding::TryDequeueEvent(Networking::ZadEzi::ZadEziTransportEvent& event) {
    return _handle->Session().TryDequeueEvent(event);
}

void ZadEziHandleLobbyRuntimeBinding::ActivateGameSessionFromCurrentRoom() {
    _handle->ActivateGameSessionFromCurrentRoom();
}

bool ZadEziHandleLobbyRuntimeBinding::TryStartGameplay(const std::string& sceneId, std::string& reason) {
    return Router().TryStartGameplay(sceneId, reason);
}

const std::optional<Networking::ZadEzi::ZadEziRoomPage>& ZadEziHandleLobbyRuntimeBinding::DirectoryPage() const {
    return _handle->Rooms().DirectoryPage();
}

bool ZadEziHandleLobbyRuntimeBinding::TryList(const std::string& roomType, std::int32_t offset,
                                              ZadEziControlEnqueueError& error) {
    return _handle->Rooms().TryList(roomType, offset, error);
}

bool ZadEziHandleLobbyRuntimeBinding::IsDiscoverable(const Networking::ZadEzi::ZadEziRoomListing* listing) const {
    return _handle->IsDiscoverable(listing);
}

bool ZadEziHandleLobbyRuntimeBinding::TrySetReady(bool ready, ZadEziControlEnqueueError& error) {
    // Ready sends 1 and not ready sends 0.
    return _handle->Rooms().TryUpdatePlayerStatus(ready ? ReadyPlayerStatus : 0, error);
}

// Without a client both byte counts are 0, so progress reads 0 of 0.
std::int32_t ZadEziHandleLobbyRuntimeBinding::SnapshotReceivedBytes() const {
    const auto& client = _handle->Composition()->Client();
    return client != nullptr ? ToInt32(client->Snapshots().ReceivedBytes()) : 0;
}

// Read separately from the received count, so the pair need not match; the ZadEziLobbySnapshot
// constructor limits received to total.
std::int32_t ZadEziHandleLobbyRuntimeBinding::SnapshotTotalBytes() const {
    const auto& client = _handle->Composition()->Client();
    return client != nullptr ? ToInt32(client->Snapshots().TotalBytes()) : 0;
}

bool ZadEziHandleLobbyRuntimeBinding::IsCatchingUp() const {
    const auto& client = _handle->Composition()->Client();
    // The null test must come first, since it keeps the state from being read through an absent
    // client.
    return client != nullptr &&
           client->Replication().State() == Client::Replication::ClientSyncState::CatchingUp;
}

bool ZadEziHandleLobbyRuntimeBinding::HasCompatibilityFailure() const { return Router().HasCompatibilityFailure(); }

bool ZadEziHandleLobbyRuntimeBinding::TryRejoinRoom(const std::string& roomId) {
    return _handle->OnlineRuntime().TryRejoinRoom(roomId);
}

bool ZadEziHandleLobbyRuntimeBinding::TryLeaveMigratedRoom() {
    // TryLeave needs a variable to write its error to; this method's signature has no place for
    // it, so the caller learns only true or false.
    ZadEziControlEnqueueError ignored = ZadEziControlEnqueueError::None;
    return _handle->Rooms().TryLeave(ignored);
}

bool ZadEziHandleLobbyRuntimeBinding::ResumeRecoveredRoom(
    const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& originalRoom, const std::string& originalPlayerId,
    bool replacement) {
    return _handle->OnlineRuntime().ResumeRecoveredRoom(originalRoom, originalPlayerId, replacement);
}

}  // namespace Quorvane::Pellowick::App::Runtime
