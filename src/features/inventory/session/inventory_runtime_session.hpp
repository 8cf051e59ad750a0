#pragma once

// Composes the inventory for one room's runtime. It holds the initial world,
// creates the inventory replica and the physics scene replica at once on
// every device, on the host creates the physics authority (the handler of
// physics batches 1100 and the provider of snapshot section 420) and the
// inventory authority over it, registers both and the save section, and
// creates the local player's client runtime once the runtime composition
// exists. Its position source tells the authority where players stand from
// the poses (ephemeral state 1000) the host's router holds.
//
// The server's registrations refer to the authority, so the session keeps it
// alive until the session itself is destroyed, also after Dispose: keep the
// session until the composition's server is gone. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "presentation/visual_effects/visual_effect_network_binding.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/inventory/server/inventory_player_position_source.hpp"
#include "features/inventory/session/inventory_physics_replication.hpp"
#include "features/inventory/session/scene_binding_physics_bodies.hpp"
#include "core/multiplayer/bootstrap/network_physics_authority_adapter.hpp"
#include "core/multiplayer/bootstrap/network_physics_scene_replica.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Audio {
class IAudioPlayback;
}

namespace Quorvane::Pellowick::Session::Inventory {

class InventoryRuntimeSession final {
public:
    using InventorySnapshotDto = Features::Inventory::Shared::InventorySnapshotDto;
    using InventoryStoreSaveDto = Features::Inventory::Shared::InventoryStoreSaveDto;
    using InventoryReplica = Features::Inventory::Client::InventoryReplica;
    using InventoryClientRuntime = Features::Inventory::Client::InventoryClientRuntime;
    using InventoryAuthorityRuntime = Features::Inventory::Server::InventoryAuthorityRuntime;
    using PhysicsSceneReplica = Bootstrap::Multiplayer::Physics::NetworkPhysicsSceneReplica;
    using PhysicsAuthorityAdapter = Bootstrap::Multiplayer::Physics::NetworkPhysicsAuthorityAdapter;
    using SessionRouter = Networking::Multiplayer::MultiplayerSessionRouter;

    // Where players stand, read from the latest pose each player sent the host. Knows nothing on a guest.
    class PositionSource final : public Features::Inventory::Server::IInventoryPlayerPositionSource {
    public:
        const std::shared_ptr<SessionRouter>& Router() const noexcept { return _router; }
        void SetRouter(std::shared_ptr<SessionRouter> router) noexcept { _router = std::move(router); }

        // The outputs start at 0 and hold the parsed position whenever a pose was read; true only when its three
        // coordinates are finite.
        bool TryGetPlayerPosition(std::string_view playerId, float& x, float& y, float& z) const override;

    private:
        std::shared_ptr<SessionRouter> _router;
        Networking::Protocol::JsonWireCodec _codec;
    };

    // ArgumentNullError "initialWorld" without a world.
    explicit InventoryRuntimeSession(std::optional<InventorySnapshotDto> initialWorld);
    InventoryRuntimeSession(const InventoryRuntimeSession&) = delete;
    InventoryRuntimeSession& operator=(const InventoryRuntimeSession&) = delete;

    const InventorySnapshotDto& InitialWorld() const noexcept { return _initialWorld; }
    const std::shared_ptr<InventoryReplica>& Replica() const noexcept { return _replica; }
    const std::shared_ptr<PhysicsSceneReplica>& PhysicsReplica() const noexcept { return _physicsReplica; }
    // Null before Bind and after Dispose.
    InventoryClientRuntime* Client() const noexcept { return _client.get(); }
    // The current scene binding and its box physics replication; null before BindScene and after Dispose.
    InventorySceneBinding* SceneBinding() const noexcept { return _sceneBinding.get(); }
    InventoryPhysicsReplication* PhysicsReplication() const noexcept { return _physics.get(); }

    // The hand cart's presentation of a box while the cart view is bound; the scene binding asks the current value.
    std::function<Engine::Transform*(std::string_view boxEntityId)> CartBoxPresentation;
    // Null on a guest. The authority stays after Dispose.
    InventoryAuthorityRuntime* Authority() const noexcept { return _authority.get(); }
    // Host only; null elsewhere and after Dispose.
    const std::shared_ptr<PhysicsAuthorityAdapter>& PhysicsAuthority() const noexcept { return _physicsAdapter; }
    const std::shared_ptr<PositionSource>& Positions() const noexcept { return _positions; }

    // Host only. Registers the physics authority, then the inventory authority (built from `save` completed with
    // the initial world's products and tools, or from the initial world). InvalidOperationError "Inventory
    // authority is already configured." on a second call; the authority's errors for a broken world or save.
    void ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                            const std::optional<InventoryStoreSaveDto>& save = std::nullopt);
    // Save section 101. InvalidOperationError "Configure inventory authority before registering persistence."
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // The physics scene replica, then the inventory replica; before the registry is frozen.
    void ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);
    // The same for a fresh pair of replicas that belong to no session.
    static void RegisterNewReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);
    // ArgumentNullError "composition"; InvalidOperationError "Inventory requires a multiplayer session router."
    // Creates the client runtime for the router's local player, who also becomes the host's physics owner.
    void Bind(const Runtime::RuntimeComposition* composition);
    // A blank id changes nothing. Otherwise the client runtime's player and, on the host, the recovery owner and
    // the box simulation host (the authority refuses a new one once its session is active).
    void RefreshLocalPlayerId(std::string_view playerId);
    // Binds the loaded gameplay scene: on the host registers its rack slots, tool storage places, active trash
    // bins and the options' drop area with the authority (the slot check runs everywhere) and logs the
    // authority's warnings, captures the standalone HostSimulated bodies, creates the scene binding with `audio`
    // and runs the box physics replication on its physics ticks (on the host also the recovery of fallen boxes).
    // InvalidOperationError "Bind the runtime composition before the gameplay scene.", "Inventory multiplayer
    // routing is not configured.", "Inventory gameplay scene is already bound.", "Invalid or duplicate box storage
    // slot." and the standalone capture's errors; the binding's own errors pass through.
    InventorySceneBinding& BindScene(Engine::EngineInstance& engine, Engine::Scene scene,
                                     InventorySceneBindingOptions options = {}, Audio::IAudioPlayback* audio = nullptr);
    // Forwarded to the current binding; nothing without one. ArgumentNullError "fixture" for a null registration.
    void RegisterDynamicShelf(ISceneShelfFixture* fixture);
    void UnregisterDynamicShelf(ISceneShelfFixture* fixture);
    std::vector<ISceneShelfFixture*> RegisteredShelves() const;
    // InvalidOperationError "Inventory authority is not configured on this peer." on a guest.
    InventorySnapshotDto CaptureAuthoritySnapshot() const;
    // Disposes the scene binding; clears the recovery owner and the position source's router; forgets the physics
    // authority, the router and the client runtime. The authority and both replicas stay.
    void Dispose();

private:
    void MakeLocalPlayerOwner(std::string_view playerId);
    void RegisterSceneAnchors(Engine::Scene scene);
    std::vector<NetworkPhysicsStateDto> CaptureStandaloneScenePhysics(Engine::Scene scene) const;
    void DisposeScene();

    InventorySnapshotDto _initialWorld;
    std::shared_ptr<InventoryReplica> _replica;
    std::shared_ptr<PhysicsSceneReplica> _physicsReplica;
    std::shared_ptr<PositionSource> _positions;
    std::shared_ptr<SessionRouter> _router;
    std::shared_ptr<InventoryClientRuntime> _client;
    std::shared_ptr<Multiplayer::Physics::NetworkPhysicsAuthorityService> _physicsService;
    std::shared_ptr<PhysicsAuthorityAdapter> _physicsAdapter;
    // Owned until destruction: the server's handlers refer to it.
    std::unique_ptr<InventoryAuthorityRuntime> _authority;
    // Shared by every binding of this session.
    std::shared_ptr<PhysicsSequenceCounter> _physicsSequences = std::make_shared<PhysicsSequenceCounter>();
    // Declared in this order so that the replication and the subscriptions go before the binding.
    std::unique_ptr<InventorySceneBinding> _sceneBinding;
    std::unique_ptr<SceneBindingPhysicsBodies> _sceneBodies;
    std::unique_ptr<InventoryPhysicsReplication> _physics;
    Foundation::Subscription _physicsTicked;
    Foundation::Subscription _physicsReset;
    Foundation::Subscription _authorityWarnings;
    // The host's effect requests played on the scene's effect player (when the binding has one), while the
    // binding is live.
    std::unique_ptr<VisualEffects::IVisualEffects> _sceneEffects;
    std::unique_ptr<VisualEffects::VisualEffectNetworkBinding> _effectNetwork;
    Foundation::Subscription _effectRejected;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
