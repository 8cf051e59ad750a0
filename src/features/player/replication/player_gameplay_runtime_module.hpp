#pragma once

// The runtime module "presentation.player": holds the local player id and the pose bridge, attaches the gameplay
// scene's PlayerFeatureRoot at its spawn point and ticks it in the Presentation phase. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/player/shared/player_pose_bridges.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

class PlayerGameplayRuntimeModule final : public Foundation::Lifecycle::RuntimeModuleBase,
                                          public Foundation::Lifecycle::IApplicationLifecycleParticipant {
public:
    static constexpr const char* DefaultModuleId = "presentation.player";
    static constexpr const char* RouterModuleId = "runtime.multiplayer-router";

    using SpawnPoints = std::vector<Engine::ObjectRef<Engine::SceneObject>>;

    PlayerGameplayRuntimeModule();

    // Once, from creation up to Running. InvalidOperationError "Cannot bind Player integration after runtime
    // shutdown or fault." (Stopping or later), "Player integration is already bound."; ArgumentError ("A local player
    // ID is required.", "localPlayerId"); ArgumentNullError ("bridge"). The module keeps the bridge alive.
    void Bind(std::string_view localPlayerId, std::shared_ptr<Shared::IPlayerPoseReplicationBridge> bridge);
    bool IsBound() const noexcept { return _bridge != nullptr && !_localPlayerId.empty(); }
    // A root is attached and initialised.
    bool IsAttached() const noexcept;
    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    // The bound bridge, or null.
    const Shared::IPlayerPoseReplicationBridge* Bridge() const noexcept { return _bridge.get(); }
    Client::PlayerFeatureRoot* AttachedRoot() const noexcept { return _root.Get(); }

    // Initialises the root at the spawn point ResolveSpawnIndex picks; see the source for the messages. A failing
    // Initialize detaches the root again, shuts down what it made and passes the error on.
    void Attach(Client::PlayerFeatureRoot* root, const SpawnPoints& spawnPoints,
                const std::vector<std::string>& roomPlayerIds);
    // Detaches and shuts down the attached root, unless `expected` is given and is another root.
    void Detach(Client::PlayerFeatureRoot* expected = nullptr);

    // The local id's place in the sorted (ordinal) roster of non-blank, distinct room ids plus the local id, modulo
    // the count. ArgumentError ("A local player ID is required.", "localPlayerId"); ArgumentOutOfRangeError
    // ("spawnPointCount") below 1.
    static std::int32_t ResolveSpawnIndex(std::string_view localPlayerId, const std::vector<std::string>& roomPlayerIds,
                                          std::int32_t spawnPointCount);

    void OnApplicationSuspending() override;
    void OnApplicationResumed() override;
    bool IsApplicationPaused() const noexcept { return _paused; }

protected:
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    void OnDispose() override;

private:
    std::shared_ptr<Shared::IPlayerPoseReplicationBridge> _bridge;
    std::string _localPlayerId;
    Engine::ObjectRef<Client::PlayerFeatureRoot> _root;
    bool _paused = false;
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
