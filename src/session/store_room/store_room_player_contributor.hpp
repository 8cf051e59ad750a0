#pragma once

// The player contributor: on a host the players' pose relay (the authority's
// pose handler), and on every host composition the router keeps each player's
// own pose from coming back to it, whether or not a player root binds a pose
// channel. The players themselves (the local player, the other players drawn
// from their poses) are the scene's, bound by the device with the scene.

#include "session/store_room/store_room_contributors.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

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
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
