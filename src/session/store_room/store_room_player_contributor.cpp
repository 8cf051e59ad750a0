#include "session/store_room/store_room_player_contributor.hpp"

#include "core/foundation/errors.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

void PlayerRuntimeContributor::CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList&,
                                                     StoreRuntimeRole) {}

void PlayerRuntimeContributor::ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) {
    Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
}

void PlayerRuntimeContributor::BindRuntime(const StoreRuntimeBinding& binding) {
    if (binding.Composition == nullptr) {
        throw Foundation::ArgumentNullError("composition");
    }
    if (binding.Composition->IsHost()) {
        // Nobody gets its own pose back.
        binding.Composition->Router()->SuppressEphemeralEcho(
            Features::Player::Replication::PlayerPoseWireContract::StateTypeId);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
