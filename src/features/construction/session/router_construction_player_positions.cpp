/*
 * Walks the server's peers, looks up the latest pose sample of each ready one in the router and
 * reads two coordinates from its JSON. Every failed step skips that player alone, so one bad
 * sample cannot hide the others.
 */
#include "features/construction/session/router_construction_player_positions.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/game_type_ids.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

// The header states the number itself; this stops the build if it ever drifts from the protocol's
// id.
static_assert(RouterConstructionPlayerPositionSource::PlayerPoseStateTypeId ==
              Networking::Protocol::GameEphemeralStateIds::PlayerPose);

// Gives a value only when the member exists, converts to float and is finite. An infinity or NaN
// would spoil later distance comparisons.
std::optional<float> FiniteMember(const Json::Value& root, std::string_view name) {
    const Json::Value* member = root.Find(name);
    if (!member) {
        return std::nullopt;
    }
    const auto value = member->AsFloat();
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

RouterConstructionPlayerPositionSource::RouterConstructionPlayerPositionSource(
    Networking::Multiplayer::MultiplayerSessionRouter* router, Pellowick::Server::Entry::AuthorityServerEntry* server)
    : _router(router), _server(server) {
    if (!_router) {
        throw Foundation::ArgumentNullError("router");
    }
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
}

std::optional<std::vector<Server::ConstructionPlayerPosition>>
RouterConstructionPlayerPositionSource::CaptureReadyPlayers() {
    std::vector<Server::ConstructionPlayerPosition> positions;
    for (const auto* peer : _server->Peers().Snapshot()) {
        if (!peer || peer->State != Pellowick::Server::Replication::AuthorityPeerSyncState::Ready) {
            continue;
        }
        std::optional<Networking::Protocol::EphemeralMessage> pose;
        // A ready peer may not have sent a pose yet; it is then left out, not placed at the
        // origin.
        if (!_router->TryGetAuthorityEphemeralState(peer->PlayerId, PlayerPoseStateTypeId, pose) || !pose) {
            continue;
        }
        const Json::ReadResult read = Json::Read(pose->Payload);
        if (!read.Ok() || !read.Root->IsObject()) {
            continue;
        }
        const auto x = FiniteMember(*read.Root, "x");
        const auto z = FiniteMember(*read.Root, "z");
        // Both coordinates are required: {"x":3} adds nothing.
        if (x && z) {
            positions.push_back(Server::ConstructionPlayerPosition{peer->PlayerId, *x, *z});
        }
    }
    // With no usable pose this is an empty list, never nullopt.
    return positions;  // the registry's snapshot is in player id order
}

}  // namespace Quorvane::Pellowick::Construction::Session
