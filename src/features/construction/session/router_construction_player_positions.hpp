#pragma once

// The host's source of where the ready players stand, for the authority's test that nobody is built over: the
// "x" and "z" members (metres on the floor) of each ready peer's latest player pose sample (ephemeral state 1000)
// that the host's router holds, in player id order. A pose that is not JSON, or lacks a finite "x" or "z", leaves
// that player out.

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/construction/server/construction_player_positions.hpp"

namespace Quorvane::Pellowick::Construction::Session {

class RouterConstructionPlayerPositionSource final : public Server::IConstructionPlayerPositionSource {
public:
    static constexpr std::uint16_t PlayerPoseStateTypeId = 1000;

    // ArgumentNullError "router", "server".
    RouterConstructionPlayerPositionSource(Networking::Multiplayer::MultiplayerSessionRouter* router,
                                           Pellowick::Server::Entry::AuthorityServerEntry* server);

    std::optional<std::vector<Server::ConstructionPlayerPosition>> CaptureReadyPlayers() override;

private:
    Networking::Multiplayer::MultiplayerSessionRouter* _router;
    Pellowick::Server::Entry::AuthorityServerEntry* _server;
};

}  // namespace Quorvane::Pellowick::Construction::Session
