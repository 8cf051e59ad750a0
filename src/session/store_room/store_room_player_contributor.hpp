#pragma once

// The player contributor: on every device the player runtime module
// ("presentation.player", which attaches, ticks and pauses the scene's player
// root) and the pose bridge it is bound with, on a host the players' pose relay (the authority's pose handler), and
// on every host composition the router keeps each player's own pose from
// coming back to it, whether or not a player root binds a pose channel. The
// players themselves (the local player, the other players drawn from their
// poses) are the scene's, bound by the device with the scene.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "features/player/replication/player_gameplay_runtime_module.hpp"
#include "features/player/shared/player_pose_bridges.hpp"
#include "session/store_room/store_room_contributors.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// The pose bridge a device's players' module is bound with (once, for the device's life): it forwards to the
// bridge of the players standing in the scene now, so players made again on the same device attach through the same
// module. Without players it is not ready and raises nothing. Main thread only.
class StoreRoomPoseBridge final : public Features::Player::Shared::IPlayerPoseReplicationBridge {
public:
    // The players' bridge (null: none); `sends` false drops the local poses (a seat whose scripted player sends its
    // pose itself). The bridge must outlive its use here: retarget to null before it goes.
    void Retarget(Features::Player::Shared::IPlayerPoseReplicationBridge* bridge, bool sends) noexcept;
    const Features::Player::Shared::IPlayerPoseReplicationBridge* Target() const noexcept { return _target; }

    Foundation::Event<const Features::Player::Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override;
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override;
    bool IsReady() const override { return _target != nullptr && _target->IsReady(); }
    void SubmitLocalPose(const Features::Player::Shared::PlayerPoseFrame& pose) override;
    std::uint32_t LastLocalSequence() const override { return _target != nullptr ? _target->LastLocalSequence() : 0; }
    // Where the last local pose sent put the player (x, y, z); none before one, after a retarget or while the
    // local poses are dropped.
    const std::optional<std::array<float, 3>>& LastSentPosition() const noexcept { return _lastSent; }

private:
    Features::Player::Shared::IPlayerPoseReplicationBridge* _target = nullptr;
    bool _sends = true;
    std::optional<std::array<float, 3>> _lastSent;
    Foundation::Event<const Features::Player::Shared::RemotePlayerPoseFrame&> _noPoses;
    Foundation::Event<const std::string&> _noRemovals;
};

class PlayerRuntimeContributor final : public IStoreRuntimeContributor {
public:
    void CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                               StoreRuntimeRole role) override;
    void ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) override;
    void ConfigureReplica(Client::Replication::ClientReplicaRegistry&) override {}
    // ArgumentNullError "composition".
    void BindRuntime(const StoreRuntimeBinding& binding) override;
    void OnGameplaySceneLoaded(const StoreGameplayScene&) override {}
    void OnGameplaySceneUnloading(const StoreGameplayScene&) override {}
    void ReleaseRuntime() override {}

    // The module collected last; null before the first collection.
    Features::Player::Replication::PlayerGameplayRuntimeModule* Module() const noexcept { return _module.get(); }
    // The bridge the module is bound with.
    const std::shared_ptr<StoreRoomPoseBridge>& PoseBridge() const noexcept { return _poses; }

private:
    std::shared_ptr<Features::Player::Replication::PlayerGameplayRuntimeModule> _module;
    std::shared_ptr<StoreRoomPoseBridge> _poses = std::make_shared<StoreRoomPoseBridge>();
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
