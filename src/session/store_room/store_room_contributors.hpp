#pragma once

// The runtime contributors of a store room: each adds one group of the store's
// features to every runtime a device composes and binds them to the gameplay
// scene once it is loaded. The device (StoreRoomDevice) drives them all through
// IStoreRuntimeContributor in its list order: the player, then the inventory and
// store day, then the economy (whose collection uses the store-day session the
// inventory contributor has just made).
//
// Calling order for one runtime: CollectRuntimeModules; ConfigureReplica on
// every device, then on a host ConfigureAuthority (both from the composition's
// callbacks); BindRuntime; OnGameplaySceneLoaded; at the end
// OnGameplaySceneUnloading and ReleaseRuntime in reverse list order. Release
// may be called any number of times; unloading tolerates a scene only partly
// bound. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "content/persistence/storage/save_repository.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// This device's part in the room.
enum class StoreRuntimeRole : std::int32_t { None = 0, Host = 1, Guest = 2 };

// What BindRuntime binds to: the runtime's composition, and whether the room has other players than this device
// (false for a single-player store).
struct StoreRuntimeBinding {
    Runtime::RuntimeComposition* Composition = nullptr;
    bool MultiplayerRoom = true;
};

// The loaded gameplay scene: the engine, its scene and, when it is one, the store scene built on it.
struct StoreGameplayScene {
    Engine::EngineInstance* Engine = nullptr;
    Engine::Scene Scene;
    StoreScene::StoreScene* Store = nullptr;
};

class IStoreRuntimeContributor {
public:
    virtual ~IStoreRuntimeContributor() = default;

    // Releases what an earlier runtime left, makes this runtime's sessions and adds its runtime modules.
    virtual void CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                                       StoreRuntimeRole role) = 0;
    // Host only, right after the authority entry exists (after ConfigureReplica).
    virtual void ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) = 0;
    // Every device, while the registry takes registrations.
    virtual void ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) = 0;
    virtual void BindRuntime(const StoreRuntimeBinding& binding) = 0;
    virtual void OnGameplaySceneLoaded(const StoreGameplayScene& scene) = 0;
    virtual void OnGameplaySceneUnloading(const StoreGameplayScene& scene) = 0;
    virtual void ReleaseRuntime() = 0;
};

// Host, a new store only (nothing restored): what it starts with in development runs and tests. A level above
// the progression's initial one starts the store there (with that level's experience); automatic purchasing
// can start unlocked (otherwise a coupon benefit), switched off until a manager turns it on; the first drone
// can start at a coupon level (otherwise a coupon benefit unlocks it), switched off.
struct StoreRoomNewStore {
    std::int32_t Level = 0;
    bool AutoPurchaseUnlocked = false;
    std::int32_t DroneLevel = 0;
};

// A host's store save: the repository over its offline save directory and the slot's checkpoint, loaded when the
// host restores and one is stored (its layout links checked against the buildable catalog). Empty on a guest.
struct StoreRoomSavedStore {
    std::shared_ptr<Persistence::Storage::SaveRepository> Repository;
    std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> Codec;  // the repository's
    std::optional<StoreDay::StoreCheckpointState> Restored;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
