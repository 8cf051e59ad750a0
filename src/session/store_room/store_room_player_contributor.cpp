/*
 * Joins player pose replication to a store runtime: the contributor supplies the module, the
 * authority's handler and the host's echo rule, while the bridge gives that module one lasting
 * object whose target can change.
 */
#include "session/store_room/store_room_player_contributor.hpp"

#include "core/foundation/errors.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

void StoreRoomPoseBridge::Retarget(Features::Player::Shared::IPlayerPoseReplicationBridge* bridge,
                                   bool sends) noexcept {
    _target = bridge;
    _sends = sends;
    // A position sent through the former target must not be reported as sent through the new one.
    _lastSent.reset();
}

Foundation::Event<const Features::Player::Shared::RemotePlayerPoseFrame&>& StoreRoomPoseBridge::RemotePoseReceived() {
    // The caller gets the event of the current target, and a subscription stays with that event
    // after a later retarget. Retarget first, then let the module attach.
    return _target != nullptr ? _target->RemotePoseReceived() : _noPoses;
}

Foundation::Event<const std::string&>& StoreRoomPoseBridge::RemotePlayerRemoved() {
    return _target != nullptr ? _target->RemotePlayerRemoved() : _noRemovals;
}

void StoreRoomPoseBridge::SubmitLocalPose(const Features::Player::Shared::PlayerPoseFrame& pose) {
    if (_target != nullptr && _sends) {
        _target->SubmitLocalPose(pose);
        _lastSent = std::array<float, 3>{pose.PositionX, pose.PositionY, pose.PositionZ};
    }
}

void PlayerRuntimeContributor::CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                                                     StoreRuntimeRole) {
    // Each collection makes a fresh module, shared between the list and this contributor, so
    // Module() follows the latest one.
    _module = std::make_shared<Features::Player::Replication::PlayerGameplayRuntimeModule>();
    modules.push_back(_module);
}

void PlayerRuntimeContributor::ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) {
    Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
}

void PlayerRuntimeContributor::BindRuntime(const StoreRuntimeBinding& binding) {
    if (binding.Composition == nullptr) {
        throw Foundation::ArgumentNullError("composition");
    }
    // Only the host's router is told.
    if (binding.Composition->IsHost()) {
        // Nobody gets its own pose back.
        binding.Composition->Router()->SuppressEphemeralEcho(
            Features::Player::Replication::PlayerPoseWireContract::StateTypeId);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
