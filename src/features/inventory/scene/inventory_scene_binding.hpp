#pragma once

// Connects one device's inventory (replica and client runtime, through
// IInventorySceneSource) to the loaded gameplay scene: finds and checks the
// authored boxes, tools, shelves, the local carry slot and the player
// presentation; gives boxes and tools their network identity, runtime and
// physics body; spawns, moves and removes box entities as the replica
// changes; applies the reliable ownership (hand, world, elsewhere) once per
// presentation tick; and shows what every player carries through the carry
// proxy pools. Lives from the scene's binding until Dispose (or destruction).
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/scene/inventory_display_group.hpp"
#include "features/inventory/scene/inventory_scene_players.hpp"
#include "features/inventory/scene/inventory_scene_source.hpp"
#include "features/inventory/scene/remote_carryable_proxy_pool.hpp"
#include "features/inventory/scene/remote_product_box_proxy_pool.hpp"
#include "features/inventory/scene/scene_shelf_ports.hpp"
#include "features/inventory/scene/shelf_scene_adapters.hpp"
#include "features/inventory/storage/box_storage_rack.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"
#include "features/inventory/storage/tool_storage_target.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
class ObjectTemplate;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Audio {
class IAudioPlayback;
}

namespace Quorvane::Pellowick::VisualEffects {
class VisualEffectPlayer;
}

namespace Quorvane::Pellowick::Multiplayer::Scene {
class NetworkSpawner;
}

namespace Quorvane::Pellowick::Session::Inventory {

struct InventorySceneBindingOptions {
    // The player presentation; none adapts the scene's single PlayerFeatureRoot.
    std::shared_ptr<IInventoryScenePlayers> Players;
    // The delivery: the box template (a product box with an OwnerSimulated network body) spawned for replicated
    // boxes the scene lacks. None: the scene takes no deliveries.
    std::shared_ptr<const Engine::ObjectTemplate> DeliveryBoxTemplate;
    // Draws stacked deliveries in batches; optional, must outlive the binding.
    IDeliveryStackViews* StackViews = nullptr;
    // Further shelf fixtures registered at construction (the scene's ShelfFixtures are found and registered
    // anyway); they must outlive their registration.
    std::vector<ISceneShelfFixture*> Shelves;
    // The scene's effects player; trash bins play their disposal effect on it. Optional; must outlive the binding.
    VisualEffects::VisualEffectPlayer* Effects = nullptr;
    // Reliable states of the scene's standalone physics bodies (section 420), bound and applied at construction.
    std::optional<std::vector<std::optional<Multiplayer::Physics::NetworkPhysicsStateDto>>> StandalonePhysics;
    // On the host, where boxes that fell out of the world come back (the scene's first delivery drop spot); none
    // leaves them where they fell.
    std::optional<Engine::Vec3> DropArea;
    // Remote carry presentation assets used when no box provides them.
    std::shared_ptr<const Engine::ObjectTemplate> RemoteBoxProxyTemplate;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> ProxyCatalog;
};

class InventorySceneBinding {
public:
    static constexpr std::string_view DeliveryPrefabId = "inventory.product-box";
    static constexpr std::string_view DeliveryRootName = "DeliveredInventory";
    static constexpr std::string_view RestockUnitSound = "inventory.restock-unit";
    static constexpr float RestockUnitVolume = 0.22f;

    // Raises ArgumentError "scene" ("A loaded gameplay scene is required."), ArgumentNullError "source", and
    // InvalidOperationError for a scene that breaks the binding's rules (duplicate ids, mismatched identities,
    // bodies that are not OwnerSimulated, a second carry slot or player root, no player presentation, no remote
    // carry assets). A failure after the subscriptions disposes the binding first.
    InventorySceneBinding(Engine::EngineInstance& engine, Engine::Scene scene,
                          std::shared_ptr<IInventorySceneSource> source, InventorySceneBindingOptions options = {});
    InventorySceneBinding(const InventorySceneBinding&) = delete;
    InventorySceneBinding& operator=(const InventorySceneBinding&) = delete;
    ~InventorySceneBinding();

    bool IsDisposed() const noexcept { return _disposed; }
    const std::shared_ptr<Multiplayer::Scene::NetworkEntityRegistry>& NetworkEntities() const noexcept {
        return _networkEntities;
    }

    // Run-time shelves. RegisterShelf raises ArgumentNullError "fixture" and InvalidOperationError "Shelf '<id>'
    // has no lanes.", "Shelf '<id>' repeats lane '<lane>'.", "Gameplay scene repeats shelf lane '<key>'.";
    // a failing fixture adds nothing.
    void RegisterShelf(ISceneShelfFixture* fixture);
    void UnregisterShelf(ISceneShelfFixture* fixture);
    // Run-time racks: their slots are bound to the storage runtime (RegisterRack runs on a disposed binding too).
    void RegisterRack(Features::Inventory::Client::BoxStorageRack* rack);
    void UnregisterRack(Features::Inventory::Client::BoxStorageRack* rack);
    std::size_t BoundSlotTargetCount() const noexcept { return _boxStorageTargets.size(); }
    std::size_t ToolStorageTargetCount() const noexcept { return _toolStorageTargets.size(); }
    // The storage target of a bound tool (by the tool's entity id), or null.
    Features::Inventory::Client::ToolStorageTarget* TryGetToolStorageTarget(std::string_view toolEntityId) const;
    Features::Inventory::Client::TrashBinEntity* TryGetTrashBin(std::string_view binEntityId) const;
    // A shelf component, through the binding's own adapter of it.
    void RegisterShelf(Features::Inventory::Client::ShelfFixture* fixture);
    void UnregisterShelf(Features::Inventory::Client::ShelfFixture* fixture);
    std::vector<ISceneShelfFixture*> RegisteredShelves() const { return _shelves; }
    // The lane under InventoryLaneKey::Make(shelf, lane), or null.
    ISceneShelfLane* TryGetLane(std::string_view laneKey) const;
    ISceneShelfLane* TryGetLane(std::string_view shelfEntityId, std::string_view laneId) const {
        return TryGetLane(InventoryLaneKey::Make(shelfEntityId, laneId));
    }
    // A bound box entity (scene or spawned), or null.
    Features::Inventory::Client::ProductBoxEntity* TryGetBox(std::string_view boxEntityId) const;
    Features::Inventory::Client::NetworkCarryableEntity* TryGetWorldCarryable(std::string_view entityId) const;
    std::vector<std::string> BoundBoxIds() const;
    std::size_t SpawnedBoxCount() const noexcept { return _dynamicBoxIds.size(); }
    // Sorted ordinally: every bound physics entity.
    const std::vector<std::string>& SortedPhysicsIds() const noexcept { return _sortedBoxIds; }
    RemoteProductBoxProxyPool* RemoteBoxProxies() const noexcept { return _remoteProxies.get(); }
    RemoteCarryableProxyPool* RemoteCarryableProxies() const noexcept { return _remoteCarryableProxies.get(); }
    Engine::SceneObject* DeliveryRoot() const noexcept { return _deliveryRoot.Get(); }

    // A bound physics body (box, tool), or null.
    Multiplayer::Physics::NetworkPhysicsBody* TryGetPhysicsBody(std::string_view entityId) const;
    // Raised at the physics steps of every presentation tick (pending settle, canonical frames, sampling) with
    // the unscaled delta, after every body's presentation tick; the session's physics replication runs there.
    Foundation::Event<float>& PhysicsTicked() noexcept { return _physicsTicked; }
    // Raised when the physics replication must forget its pending settle and sampling group: a snapshot, a
    // removed box, Dispose.
    Foundation::Event<>& PhysicsReset() noexcept { return _physicsReset; }

    // The hand cart's presentation of a box (set by the session).
    std::function<Engine::Transform*(std::string_view boxEntityId)> CartBoxPresentation;

    // Handlers (subscribed at construction; public for the session and tests).
    void HandlePresentationTick(float unscaledDeltaSeconds);
    void ApplySnapshot();
    void HandleCommit(const InventoryShared::InventoryCommitDto& commit);
    void HandleStockingPredictionChanged() noexcept { _remoteCarryDirty = true; }
    void HandleRemotePlayerInitialized() noexcept { _remoteCarryDirty = true; }
    void HandleRemotePlayerRemoving(std::string_view playerId);
    void ApplyReliableOwnershipChanges();

    // Delivery stack callbacks: promote a stacked box to an entity, demote a spawned one.
    void ShowDetailedStack(const InventoryShared::ProductBoxStateDto& box);
    void RemoveDynamicBox(std::string_view boxEntityId);

    void BindAudio(Audio::IAudioPlayback* audio) noexcept;
    void ClearInventoryAudio() noexcept { BindAudio(nullptr); }
    std::uint32_t AudioGeneration() const noexcept { return _audioGeneration; }

    // Releases everything the binding made or bound; idempotent except that it always starts a new audio
    // generation.
    void Dispose();

private:
    using BoxEntity = Features::Inventory::Client::ProductBoxEntity;
    using ToolEntity = Features::Inventory::Client::NetworkCarryableEntity;
    using PhysicsBody = Multiplayer::Physics::NetworkPhysicsBody;

    void BindSceneObjects(const InventorySceneBindingOptions& options);
    void BindSceneBox(BoxEntity& box);
    void BindSceneTool(ToolEntity& tool);
    void BindSlotTarget(Features::Inventory::Client::BoxStorageSlotTarget& slot);
    void BindTrashBins();
    void BindStandalonePhysics(const std::vector<std::optional<Multiplayer::Physics::NetworkPhysicsStateDto>>& states);
    void TrackShelf(ISceneShelfFixture& fixture);
    void TrackRack(Features::Inventory::Client::BoxStorageRack& rack);
    void CreateProxyPools(const InventorySceneBindingOptions& options);
    void Subscribe();
    void AddPhysicsId(const std::string& id);
    void RemovePhysicsId(std::string_view id);

    void EnsureBoxEntity(const InventoryShared::ProductBoxStateDto* box);
    void RemoveBox(std::string_view boxEntityId);
    void ConfigureBox(const InventoryShared::ProductBoxStateDto& box);
    void ApplyLane(const std::string& shelfEntityId, const InventoryShared::ShelfLaneStateDto& lane);
    bool ApplyRestock(const InventoryShared::InventoryCommitDto& commit);
    ISceneShelfLane::UnitLanded CreateLandingFeedback(const InventoryShared::InventoryCommitDto& commit);
    void MarkBoxDirty(const std::string& id, bool force);
    void ApplyBoxOwnership(const InventoryShared::ProductBoxStateDto& box,
                           const InventoryShared::PlayerCarryStateDto& carry, bool forced);
    void ApplyToolOwnership(const InventoryShared::NetworkCarryableStateDto& tool,
                            const InventoryShared::PlayerCarryStateDto& carry, bool forced);
    void RebuildCarryProxies(const InventoryShared::InventorySnapshotDto& snapshot);
    void ReleaseFromCarrySlot(Features::Interaction::CarryableEntity* carryable);
    Engine::Transform* StockingSourcePresentation(std::string_view boxEntityId) const;
    BoxEntity* CartStockingBox(std::string_view productId) const;

    Engine::EngineInstance& _engine;
    Engine::Scene _scene;
    std::shared_ptr<IInventorySceneSource> _source;
    std::shared_ptr<IInventoryScenePlayers> _players;
    std::shared_ptr<Multiplayer::Scene::NetworkEntityRegistry> _networkEntities;
    std::vector<Engine::ObjectRef<Multiplayer::Scene::NetworkEntity>> _registeredNetworkEntities;
    std::unique_ptr<Multiplayer::Scene::NetworkSpawner> _deliverySpawner;
    std::shared_ptr<const Engine::ObjectTemplate> _deliveryPrefab;
    Engine::ObjectRef<Engine::SceneObject> _deliveryRoot;
    IDeliveryStackViews* _stackViews = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> _firstBoxProxyTemplate;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _firstBoxCatalog;

    std::map<std::string, Engine::ObjectRef<BoxEntity>, std::less<>> _boxes;
    std::map<std::string, Engine::ObjectRef<ToolEntity>, std::less<>> _worldCarryables;
    std::map<std::string, Engine::ObjectRef<PhysicsBody>, std::less<>> _physics;
    std::vector<std::string> _sortedBoxIds;
    std::map<std::string, Multiplayer::Physics::NetworkPhysicsStateDto, std::less<>> _standalonePhysics;
    std::set<std::string, std::less<>> _dynamicBoxIds;
    std::map<std::string, ISceneShelfLane*, std::less<>> _lanes;
    std::vector<ISceneShelfFixture*> _shelves;
    std::vector<std::unique_ptr<ShelfFixtureSceneAdapter>> _shelfAdapters;
    std::vector<std::pair<ISceneShelfFixture*, InventoryDisplayGroup>> _shelfDisplays;
    std::vector<std::pair<Features::Inventory::Client::BoxStorageRack*, InventoryDisplayGroup>> _rackDisplays;
    SceneLaneServices _laneServices;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _carrySlot;
    // While the scene has no local hand, it is looked for every this many frames.
    static constexpr int CarrySlotSearchInterval = 30;
    int _carrySlotSearchFrames = 0;
    std::vector<Engine::ObjectRef<Features::Inventory::Client::BoxStorageSlotTarget>> _boxStorageTargets;
    std::map<std::string, Engine::ObjectRef<Features::Inventory::Client::TrashBinEntity>, std::less<>> _trashBins;
    std::vector<Engine::ObjectRef<Features::Inventory::Client::ToolStorageTarget>> _toolStorageTargets;
    VisualEffects::VisualEffectPlayer* _effects = nullptr;

    std::set<std::string, std::less<>> _dirtyOwnershipBoxes;
    std::set<std::string, std::less<>> _dirtyWorldCarryables;
    std::set<std::string, std::less<>> _forceReliablePoseBoxes;
    std::set<std::string, std::less<>> _forceReliablePoseCarryables;
    bool _remoteCarryDirty = false;

    std::unique_ptr<RemoteProductBoxProxyPool> _remoteProxies;
    std::unique_ptr<RemoteCarryableProxyPool> _remoteCarryableProxies;

    Audio::IAudioPlayback* _audio = nullptr;
    std::uint32_t _audioGeneration = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::vector<Foundation::Subscription> _subscriptions;
    Foundation::Event<float> _physicsTicked;
    Foundation::Event<> _physicsReset;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
