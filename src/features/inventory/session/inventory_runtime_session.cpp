/*
 * Holds an inventory session's long-lived parts and wires them to the server, the client registry
 * and the router. The constructor makes the replicas and the position source. ConfigureAuthority
 * and Bind then add the host's authority and the local player's client runtime, in either order,
 * because each looks for what the other left behind. The position source is shared with the
 * authority and answers only while it has a router, which Bind gives it and Dispose takes away.
 * Dispose undoes Bind but leaves the authority in place, so ConfigureAuthority still refuses a
 * second call afterwards.
 */
#include "features/inventory/session/inventory_runtime_session.hpp"

#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/player/shared/player_pose_frame.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

using Features::Player::Replication::PlayerPosePayload;
using Features::Player::Shared::PlayerPoseSchemas;

bool InventoryRuntimeSession::PositionSource::TryGetPlayerPosition(std::string_view playerId, float& x, float& y,
                                                                   float& z) const {
    x = y = z = 0.0f;
    if (!_router) {
        return false;
    }
    std::optional<Networking::Protocol::EphemeralMessage> state;
    // The schema version is checked before decoding, so a pose in an unsupported layout counts as
    // no position and leaves the outputs at 0.
    if (!_router->TryGetAuthorityEphemeralState(playerId, PlayerPoseSchemas::StateTypeId, state) || !state ||
        !PlayerPoseSchemas::IsSupported(state->StateSchemaVersion)) {
        return false;
    }
    std::optional<PlayerPosePayload> pose;
    if (!PlayerPosePayload::TryDecode(_codec, state->Payload, pose) || !pose) {
        return false;
    }
    x = pose->PositionX;
    y = pose->PositionY;
    z = pose->PositionZ;
    // A pose of (1, NaN, 3) returns false although x is already 1 and z is 3, so callers must go
    // by the result and not by the outputs.
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

InventoryRuntimeSession::InventoryRuntimeSession(std::optional<InventorySnapshotDto> initialWorld)
    : _replica(std::make_shared<InventoryReplica>()),
      _physicsReplica(std::make_shared<PhysicsSceneReplica>()),
      _positions(std::make_shared<PositionSource>()) {
    if (!initialWorld) {
        throw Foundation::ArgumentNullError("initialWorld");
    }
    _initialWorld = std::move(*initialWorld);
}

void InventoryRuntimeSession::ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                                                 const std::optional<InventoryStoreSaveDto>& save) {
    if (_authority) {
        throw Foundation::InvalidOperationError("Inventory authority is already configured.");
    }
    // The adapter and the inventory authority share this one service, so batches the adapter
    // handles and the authority's own work act on the same physics state.
    auto service = std::make_shared<Multiplayer::Physics::NetworkPhysicsAuthorityService>(std::string());
    auto adapter = std::make_shared<PhysicsAuthorityAdapter>(service);
    std::unique_ptr<InventoryAuthorityRuntime> authority;
    if (save) {
        // The save gains the initial world's products first, and the scene tools are then added to
        // that result. `_initialWorld` itself is only read.
        const auto completed = InventoryAuthorityRuntime::IncludeIntroducedSceneTools(
            InventoryAuthorityRuntime::IncludeIntroducedProducts(save, _initialWorld), _initialWorld);
        authority = InventoryAuthorityRuntime::FromSave(completed, _positions, service);
    } else {
        authority = std::make_unique<InventoryAuthorityRuntime>(_initialWorld, _positions, service);
    }
    // The members are set after this call, so if building the authority or registering the adapter
    // throws, `_authority` stays null and the session still counts as unconfigured.
    adapter->Register(server);
    _physicsService = std::move(service);
    _physicsAdapter = std::move(adapter);
    _authority = std::move(authority);
    // Covers Bind having run first. Without a router or with a blank id, the owner is set later by
    // Bind or RefreshLocalPlayerId.
    if (_router && !Foundation::Text::IsNullOrWhiteSpace(_router->LocalPlayerId())) {
        MakeLocalPlayerOwner(_router->LocalPlayerId());
    }
    _authority->Register(&server);
}

void InventoryRuntimeSession::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    if (!_authority) {
        throw Foundation::InvalidOperationError("Configure inventory authority before registering persistence.");
    }
    _authority->RegisterSave(&registry);
}

void InventoryRuntimeSession::ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _physicsReplica->Register(registry);
    _replica->Register(&registry);
}

void InventoryRuntimeSession::RegisterNewReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    // The registry keeps shared references to both.
    std::make_shared<PhysicsSceneReplica>()->Register(registry);
    std::make_shared<InventoryReplica>()->Register(&registry);
}

void InventoryRuntimeSession::Bind(const Runtime::RuntimeComposition* composition) {
    if (!composition) {
        throw Foundation::ArgumentNullError("composition");
    }
    if (!composition->Router()) {
        throw Foundation::InvalidOperationError("Inventory requires a multiplayer session router.");
    }
    auto client = std::make_shared<InventoryClientRuntime>(composition->Client(), _replica);
    const std::string localPlayerId = composition->Router()->LocalPlayerId();
    // The client gets its player before any member changes, so an error up to here leaves the
    // previous binding as it was.
    client->SetLocalPlayerId(localPlayerId);
    _router = composition->Router();
    _positions->SetRouter(_router);
    _client = std::move(client);
    if (_authority && !Foundation::Text::IsNullOrWhiteSpace(localPlayerId)) {
        MakeLocalPlayerOwner(localPlayerId);
    }
}

// Supplies the id when Bind ran while the router's local id was still blank. The client runtime
// and the authority are updated independently, since either may be absent.
void InventoryRuntimeSession::RefreshLocalPlayerId(std::string_view playerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        return;
    }
    if (_client) {
        _client->SetLocalPlayerId(std::string(playerId));
    }
    if (_authority) {
        MakeLocalPlayerOwner(playerId);
    }
}

InventoryRuntimeSession::InventorySnapshotDto InventoryRuntimeSession::CaptureAuthoritySnapshot() const {
    if (!_authority) {
        throw Foundation::InvalidOperationError("Inventory authority is not configured on this peer.");
    }
    return _authority->Capture();
}

void InventoryRuntimeSession::Dispose() {
    // The scene goes first because its physics replication and effect network hold raw pointers to
    // the client runtime and the router released below.
    DisposeScene();
    if (_authority) {
        _authority->SetRecoveryOwnerPlayerId("");
    }
    // The authority outlives this call and keeps sharing the position source, which from now on
    // reports no position for any player.
    _positions->SetRouter(nullptr);
    _physicsAdapter.reset();
    _physicsService.reset();
    _router.reset();
    _client.reset();
}

// Needs a configured authority; every caller checks for one first.
void InventoryRuntimeSession::MakeLocalPlayerOwner(std::string_view playerId) {
    _authority->SetRecoveryOwnerPlayerId(playerId);
    _authority->ConfigureHostBoxPhysics(playerId);
}

}  // namespace Quorvane::Pellowick::Session::Inventory
