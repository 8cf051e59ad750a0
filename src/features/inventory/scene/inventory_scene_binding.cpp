/*
 * Ties the inventory objects of one loaded scene to an inventory source and undoes those ties on
 * Dispose. The constructor finds and checks boxes, tools, racks, slots, bins and shelves, creates
 * the pools for remote carry proxies, subscribes to players and source, and then applies the
 * current snapshot. After that, source events bring state changes and the players' presentation
 * tick drives highlights, culling, availability and body motion. Ids are the keys between scene
 * and source, so duplicates are refused. Shelves and racks can also be added and removed while the
 * binding lives.
 */
#include "features/inventory/scene/inventory_scene_binding.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"
#include "presentation/multiplayer_scene/network_spawner.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

using Foundation::InvalidOperationError;
using Multiplayer::Physics::NetworkPhysicsBody;
using Multiplayer::Physics::NetworkPhysicsSimulationMode;
using Multiplayer::Scene::NetworkEntity;

bool IsOwnerSimulated(NetworkPhysicsBody* body) {
    // A missing body counts as not owner-simulated, so callers can test the result of a component
    // lookup directly.
    return body != nullptr && body->SimulationMode() == NetworkPhysicsSimulationMode::OwnerSimulated;
}

// Gives a scene entity still on the placeholder id the expected id.
void ConfigurePlaceholder(NetworkEntity& entity, const std::string& id) {
    // An entity that already has an id of its own is left alone; the callers compare ids
    // afterwards and refuse a mismatch.
    if (entity.EntityId() == NetworkEntity::UnconfiguredEntityId) {
        entity.ConfigureSceneIdentity(id);
    }
}

}  // namespace

InventorySceneBinding::InventorySceneBinding(Engine::EngineInstance& engine, Engine::Scene scene,
                                             std::shared_ptr<IInventorySceneSource> source,
                                             InventorySceneBindingOptions options)
    : _engine(engine),
      _scene(scene),
      _source(std::move(source)),
      _networkEntities(std::make_shared<Multiplayer::Scene::NetworkEntityRegistry>()) {
    if (!_scene.IsValid() || !_scene.IsLoaded()) {
        throw Foundation::ArgumentError("A loaded gameplay scene is required.", "scene");
    }
    if (!_source) {
        throw Foundation::ArgumentNullError("source");
    }
    _stackViews = options.StackViews;
    _effects = options.Effects;
    // Lanes are given the address of this services member, and its callbacks capture this binding.
    // Lanes must therefore be detached before the binding goes away.
    _laneServices.Runtime = _source.get();
    _laneServices.CartStockingBox = [this](std::string_view productId) { return CartStockingBox(productId); };
    _laneServices.StockingSourcePresentation = [this](std::string_view boxId) {
        return StockingSourcePresentation(boxId);
    };
    try {
        BindSceneObjects(options);
        CreateProxyPools(options);
        BindTrashBins();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the ties already made in scene
        // objects have to be undone by hand before rethrowing.
        Dispose();
        throw;
    }
    // Subscribing waits until the maps and pools exist, because the handlers use them as soon as
    // an event arrives.
    Subscribe();
    try {
        // The first snapshot goes through the same method as later SnapshotApplied events, so the
        // starting state needs no separate path.
        ApplySnapshot();
    } catch (...) {
        Dispose();
        throw;
    }
}

InventorySceneBinding::~InventorySceneBinding() { Dispose(); }

void InventorySceneBinding::BindSceneObjects(const InventorySceneBindingOptions& options) {
    if (options.DeliveryBoxTemplate) {
        // The template is checked on a copy: a product box with an OwnerSimulated network body.
        auto& probe = _engine.Instantiate(*options.DeliveryBoxTemplate, _scene);
        bool valid = probe.GetComponent<BoxEntity>() != nullptr && probe.GetComponent<NetworkEntity>() != nullptr &&
                     IsOwnerSimulated(probe.GetComponent<NetworkPhysicsBody>());
        // The copy lives in the gameplay scene, so it must be gone at once: the search for boxes
        // below would otherwise find it and bind it as a scene box.
        probe.DestroyImmediate();
        if (!valid) {
            throw InvalidOperationError("Delivery prefab requires a box and OwnerSimulated network physics.");
        }
        _deliveryPrefab = options.DeliveryBoxTemplate;
        _deliverySpawner = std::make_unique<Multiplayer::Scene::NetworkSpawner>(_engine, _networkEntities);
        _deliverySpawner->RegisterPrefab(DeliveryPrefabId, _deliveryPrefab);
        _deliveryRoot = _scene.CreateObject(std::string(DeliveryRootName));
    }

    // Boxes come first because the later steps compare against them: tools may not reuse a box id,
    // and standalone bodies may not reuse an id that boxes or tools put in the physics map.
    for (auto* box : _scene.FindComponents<BoxEntity>()) {
        BindSceneBox(*box);
    }
    for (auto* tool : _scene.FindComponents<ToolEntity>()) {
        BindSceneTool(*tool);
    }
    for (auto* rack : _scene.FindComponents<Features::Inventory::Client::BoxStorageRack>()) {
        TrackRack(*rack);
    }
    for (auto* slot : _scene.FindComponents<Features::Inventory::Client::BoxStorageSlotTarget>()) {
        BindSlotTarget(*slot);
    }
    for (auto* bin : _scene.FindComponents<Features::Inventory::Client::TrashBinEntity>()) {
        auto id = bin->BinEntityId();
        // emplace would silently keep the first bin and drop the second, so a repeated id is
        // refused up front.
        if (_trashBins.contains(id)) {
            throw InvalidOperationError("Duplicate disposal bin ID: " + id);
        }
        _trashBins.emplace(id, Engine::ObjectRef<Features::Inventory::Client::TrashBinEntity>(bin));
    }
    for (auto* fixture : _scene.FindComponents<Features::Inventory::Client::ShelfFixture>()) {
        RegisterShelf(fixture);
    }
    // Registering a fixture that is already known is allowed: its bound lanes are recognised and
    // it is tracked only once.
    for (auto* fixture : options.Shelves) {
        RegisterShelf(fixture);
    }
    auto slots = _scene.FindComponents<Features::Interaction::PlayerCarrySlot>();
    // Having no slot is fine, as the presentation tick keeps looking for one. Two would leave it
    // unclear which hand is the local one.
    if (slots.size() > 1) {
        throw InvalidOperationError("Gameplay scene has more than one local PlayerCarrySlot.");
    }
    if (!slots.empty()) {
        _carrySlot = slots.front();
    }
    auto roots = _scene.FindComponents<Features::Player::Client::PlayerFeatureRoot>();
    if (roots.size() > 1) {
        throw InvalidOperationError("Gameplay scene has more than one PlayerFeatureRoot.");
    }
    _players = options.Players;
    if (options.StandalonePhysics) {
        BindStandalonePhysics(*options.StandalonePhysics);
    }
    // Binding appends ids in the order found. AddPhysicsId and RemovePhysicsId use binary search,
    // so the list must be sorted before either runs. Besides boxes it holds tools and standalone
    // bodies.
    std::sort(_sortedBoxIds.begin(), _sortedBoxIds.end());
    // Players given in the options win; the feature root found in the scene is the fallback. One
    // of them is required because the presentation tick comes from there.
    if (!_players && !roots.empty()) {
        _players = std::make_shared<PlayerFeatureRootScenePlayers>(*roots.front());
    }
    if (!_players) {
        throw InvalidOperationError("InventorySceneBinding requires PlayerFeatureRoot's Presentation tick.");
    }
}

void InventorySceneBinding::BindSceneBox(BoxEntity& box) {
    std::string id = box.BoxEntityId();
    if (_boxes.contains(id)) {
        throw InvalidOperationError("Gameplay scene repeats box ID '" + id + "'.");
    }
    auto& object = box.Object();
    auto* entity = object.GetComponent<NetworkEntity>();
    // Unlike a tool, a scene box may lack its network entity or body; both are added here and then
    // pass the same checks as existing ones.
    if (entity == nullptr) {
        entity = &object.AddComponent<NetworkEntity>();
    }
    ConfigurePlaceholder(*entity, id);
    if (entity->EntityId() != id) {
        throw InvalidOperationError("ProductBox '" + id + "' has mismatched NetworkEntity ID '" + entity->EntityId() +
                                    "'.");
    }
    auto* body = object.GetComponent<NetworkPhysicsBody>();
    if (body == nullptr) {
        body = &object.AddComponent<NetworkPhysicsBody>();
    }
    // This covers both an existing body and one just added with its default mode.
    if (!IsOwnerSimulated(body)) {
        throw InvalidOperationError("ProductBox '" + id + "' must use OwnerSimulated physics.");
    }
    _boxes.emplace(id, Engine::ObjectRef<BoxEntity>(box));
    // The first box that has a proxy template supplies it, and the same goes for the catalog
    // below, so the two may come from different boxes. CreateProxyPools picks them up later.
    if (!_firstBoxProxyTemplate) {
        _firstBoxProxyTemplate = box.RemoteCarryProxyPrefab();
    }
    if (!_firstBoxCatalog) {
        _firstBoxCatalog = box.Catalog();
    }
    // The runtime is a plain pointer into the source that this binding shares, so Dispose takes it
    // back from the box.
    box.SetNetworkRuntime(_source.get());
    entity->Register(_networkEntities);
    _registeredNetworkEntities.emplace_back(*entity);
    _physics.emplace(id, Engine::ObjectRef<PhysicsBody>(body));
    _sortedBoxIds.push_back(id);
}

// Binds bodies that are neither product boxes nor tools. Each state must name one scene body with
// a matching network entity; the body is registered and then given that state.
void InventorySceneBinding::BindStandalonePhysics(
    const std::vector<std::optional<Multiplayer::Physics::NetworkPhysicsStateDto>>& states) {
    auto bodies = _scene.FindComponents<NetworkPhysicsBody>();
    for (const auto& state : states) {
        if (!state) {
            throw InvalidOperationError("Standalone scene physics contains a null reliable state.");
        }
        const auto& id = state->EntityId;
        // The physics map already holds boxes and tools, so this refuses a state for one of those
        // as well as a state listed twice.
        if (_physics.contains(id) || _standalonePhysics.contains(id)) {
            throw InvalidOperationError("Gameplay scene repeats network physics entity '" + id + "'.");
        }
        _standalonePhysics.emplace(id, *state);
        auto found = std::find_if(bodies.begin(), bodies.end(), [&id](NetworkPhysicsBody* body) {
            auto* entity = body->Object().GetComponent<NetworkEntity>();
            return entity != nullptr && entity->EntityId() == id;
        });
        if (found == bodies.end()) {
            throw InvalidOperationError("Gameplay scene is missing NetworkPhysicsBody '" + id + "'.");
        }
        auto* entity = (*found)->Object().GetComponent<NetworkEntity>();
        if (entity->SpawnKind() != Multiplayer::Core::NetworkEntitySpawnKind::Scene) {
            throw InvalidOperationError("Standalone network physics entity '" + id +
                                        "' has a mismatched scene identity.");
        }
        entity->Register(_networkEntities);
        _registeredNetworkEntities.emplace_back(*entity);
        _physics.emplace(id, Engine::ObjectRef<PhysicsBody>(*found));
        _sortedBoxIds.push_back(id);
        (*found)->ApplyReliableState(*state, _source->LocalPlayerId(), true, true);
    }
}

void InventorySceneBinding::BindSceneTool(ToolEntity& tool) {
    auto* carryable = tool.Carryable();
    // The id is read with a null check because the error below quotes it even when the carryable
    // is missing.
    std::string id = carryable != nullptr ? carryable->EntityId() : std::string();
    if (carryable == nullptr || carryable->Kind() != Features::Interaction::CarryableKind::Tool) {
        throw InvalidOperationError("Network carryable '" + id + "' must be a Tool.");
    }
    // Boxes and tools share one id space, since both are entered in the same physics map and
    // entity registry.
    if (_worldCarryables.contains(id) || _boxes.contains(id)) {
        throw InvalidOperationError("Gameplay scene repeats carryable ID '" + id + "'.");
    }
    // A tool without its own network entity or body cannot be replicated: refused like a mismatched one.
    auto* entity = tool.NetworkEntity();
    if (entity != nullptr) {
        ConfigurePlaceholder(*entity, id);
    }
    if (entity == nullptr || entity->EntityId() != id) {
        throw InvalidOperationError("Carryable '" + id + "' has mismatched NetworkEntity ID.");
    }
    auto* body = tool.PhysicsBody();
    if (!IsOwnerSimulated(body)) {
        throw InvalidOperationError("Carryable '" + id + "' must use OwnerSimulated physics.");
    }
    _worldCarryables.emplace(id, Engine::ObjectRef<ToolEntity>(tool));
    tool.SetNetworkRuntime(_source.get());
    // Only tools with these two content ids get a storage target. The targets are created here, so
    // Dispose also destroys them, whereas scene slots are merely unbound.
    if (carryable->ContentId() == "tool.broom" || carryable->ContentId() == "tool.pricing_gun") {
        _toolStorageTargets.emplace_back(Features::Inventory::Client::ToolStorageTarget::Create(tool));
    }
    entity->Register(_networkEntities);
    _registeredNetworkEntities.emplace_back(*entity);
    _physics.emplace(id, Engine::ObjectRef<PhysicsBody>(body));
    _sortedBoxIds.push_back(id);
}

void InventorySceneBinding::BindSlotTarget(Features::Inventory::Client::BoxStorageSlotTarget& slot) {
    // A slot can arrive twice, from the scene search and through its rack, so it is compared by
    // address and bound once.
    for (const auto& bound : _boxStorageTargets) {
        if (bound.Get() == &slot) {
            return;
        }
    }
    // Without a storage runtime the slot stays unbound but is still tracked, so the tick refreshes
    // its availability all the same.
    if (auto runtime = _source->StorageRuntime(); runtime) {
        slot.Bind(std::move(runtime));
    }
    _boxStorageTargets.emplace_back(slot);
}

void InventorySceneBinding::BindTrashBins() {
    try {
        for (const auto& [id, bin] : _trashBins) {
            if (auto* live = bin.Get(); live != nullptr) {
                if (_effects != nullptr) {
                    live->BindEffects(_effects);
                }
                live->BindInventory(_source->StorageRuntime());
            }
        }
    } catch (...) {
        // Binding the bins is all or nothing. The loop covers bins that were not reached too, and
        // the rethrow lets the constructor dispose of the rest.
        for (const auto& [id, bin] : _trashBins) {
            if (auto* live = bin.Get(); live != nullptr) {
                live->UnbindEffects();
                live->BindInventory(nullptr);
            }
        }
        throw;
    }
}

void InventorySceneBinding::TrackShelf(ISceneShelfFixture& fixture) {
    auto* root = fixture.Root();
    // A fixture without a root has no place to measure from, so it is not culled and its lanes
    // keep their visibility.
    if (root == nullptr) {
        return;
    }
    InventoryDisplayGroup group(*root);
    group.AddLanes(fixture.Lanes());
    _shelfDisplays.emplace_back(&fixture, std::move(group));
}

void InventorySceneBinding::TrackRack(Features::Inventory::Client::BoxStorageRack& rack) {
    // Racks are known by address, so registering a rack that the scene search already found does
    // not give it a second display group.
    for (const auto& [tracked, group] : _rackDisplays) {
        if (tracked == &rack) {
            return;
        }
    }
    InventoryDisplayGroup group(rack.GetTransform());
    group.AddSlots(rack.Slots());
    _rackDisplays.emplace_back(&rack, std::move(group));
}

// For racks that appear after construction. Tracking and slot binding both skip what is already
// known, so a repeated call adds nothing.
void InventorySceneBinding::RegisterRack(Features::Inventory::Client::BoxStorageRack* rack) {
    if (rack == nullptr) {
        throw Foundation::ArgumentNullError("rack");
    }
    TrackRack(*rack);
    for (auto* slot : rack->Slots()) {
        if (slot != nullptr) {
            BindSlotTarget(*slot);
        }
    }
}

void InventorySceneBinding::UnregisterRack(Features::Inventory::Client::BoxStorageRack* rack) {
    if (rack == nullptr) {
        return;
    }
    // The display group goes first so that no later refresh can hide slots that are made visible
    // below.
    std::erase_if(_rackDisplays, [rack](const auto& display) { return display.first == rack; });
    for (auto* slot : rack->Slots()) {
        if (slot == nullptr) {
            continue;
        }
        slot->SetRackVisible(true);
        slot->Unbind();
        // The sweep also drops references to slots that no longer exist, whichever rack they
        // belonged to.
        std::erase_if(_boxStorageTargets,
                      [slot](const auto& bound) { return bound.Get() == slot || !bound.IsAlive(); });
    }
}

Features::Inventory::Client::ToolStorageTarget* InventorySceneBinding::TryGetToolStorageTarget(
    std::string_view toolEntityId) const {
    for (const auto& target : _toolStorageTargets) {
        // The target, its tool and the tool's carryable may each be gone by now, so every link is
        // checked and a broken one simply does not match.
        auto* live = target.Get();
        auto* tool = live != nullptr ? live->Tool() : nullptr;
        auto* carryable = tool != nullptr ? tool->Carryable() : nullptr;
        if (carryable != nullptr && carryable->EntityId() == toolEntityId) {
            return live;
        }
    }
    return nullptr;
}

Features::Inventory::Client::TrashBinEntity* InventorySceneBinding::TryGetTrashBin(std::string_view binEntityId) const {
    auto found = _trashBins.find(binEntityId);
    // The caller gets null both for an unknown id and for a bin that has been destroyed since
    // binding.
    return found == _trashBins.end() ? nullptr : found->second.Get();
}

void InventorySceneBinding::CreateProxyPools(const InventorySceneBindingOptions& options) {
    std::shared_ptr<const Engine::ObjectTemplate> deliveryProxy;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> deliveryCatalog;
    if (_deliveryPrefab) {
        // Another short-lived copy, this time to read the proxy template and catalog that the
        // delivery box carries.
        auto& probe = _engine.Instantiate(*_deliveryPrefab, _scene);
        if (auto* box = probe.GetComponent<BoxEntity>(); box != nullptr) {
            deliveryProxy = box->RemoteCarryProxyPrefab();
            deliveryCatalog = box->Catalog();
        }
        probe.DestroyImmediate();
    }
    // The two choices rank their sources differently. The template is taken from the delivery box,
    // then the first scene box, then the options; the catalog from the first scene box, then the
    // delivery box, then the options.
    auto proxyTemplate = deliveryProxy
                             ? deliveryProxy
                             : (_firstBoxProxyTemplate ? _firstBoxProxyTemplate : options.RemoteBoxProxyTemplate);
    auto catalog = _firstBoxCatalog ? _firstBoxCatalog : (deliveryCatalog ? deliveryCatalog : options.ProxyCatalog);
    // Missing assets are an error only if boxes exist or can be delivered. A scene with neither
    // gets no pool, which is why users of the pool test it for null.
    if (!_boxes.empty() || _deliveryPrefab) {
        if (!proxyTemplate || !catalog) {
            throw InvalidOperationError("Inventory remote carry presentation assets are not configured.");
        }
        _remoteProxies = std::make_unique<RemoteProductBoxProxyPool>(_scene, proxyTemplate, catalog);
    }
    if (!_worldCarryables.empty()) {
        _remoteCarryableProxies = std::make_unique<RemoteCarryableProxyPool>(_engine, _scene);
    }
}

void InventorySceneBinding::Subscribe() {
    // The callbacks capture this binding, and clearing the list in Dispose ends them. A handler
    // must therefore not rely on running after that.
    _subscriptions.push_back(
        _players->PresentationTicked().Subscribe([this](float delta) { HandlePresentationTick(delta); }));
    _subscriptions.push_back(
        _players->RemotePlayerInitialized().Subscribe([this](const std::string&) { HandleRemotePlayerInitialized(); }));
    _subscriptions.push_back(_players->RemotePlayerRemoving().Subscribe(
        [this](const std::string& playerId) { HandleRemotePlayerRemoving(playerId); }));
    _subscriptions.push_back(_source->CommitApplied().Subscribe(
        [this](const InventoryShared::InventoryCommitDto& commit) { HandleCommit(commit); }));
    _subscriptions.push_back(_source->RestockPredictionChanged().Subscribe(
        [this](const std::optional<InventoryRestockPrediction>&) { HandleStockingPredictionChanged(); }));
    _subscriptions.push_back(_source->SnapshotApplied().Subscribe([this] { ApplySnapshot(); }));
}

void InventorySceneBinding::AddPhysicsId(const std::string& id) {
    auto at = std::lower_bound(_sortedBoxIds.begin(), _sortedBoxIds.end(), id);
    // An id already present is not added again. Adding "b" to "a", "c" lands in front of "c",
    // which keeps the order that the searches need.
    if (at == _sortedBoxIds.end() || *at != id) {
        _sortedBoxIds.insert(at, id);
    }
}

void InventorySceneBinding::RemovePhysicsId(std::string_view id) {
    auto at = std::lower_bound(_sortedBoxIds.begin(), _sortedBoxIds.end(), id);
    // The search returns the first id that is not smaller, which may be a different one: looking
    // for "b" in "a", "c" finds "c". Without the comparison that neighbour would be erased.
    if (at != _sortedBoxIds.end() && *at == id) {
        _sortedBoxIds.erase(at);
    }
}

// Works in two stages: all lanes are checked and collected first, and only then are the shared
// maps changed, so a refused shelf leaves no lanes behind. The fixture and its lanes are kept as
// plain pointers and used on every tick, so unregister a shelf before it is destroyed.
void InventorySceneBinding::RegisterShelf(ISceneShelfFixture* fixture) {
    if (_disposed) {
        return;
    }
    if (fixture == nullptr) {
        throw Foundation::ArgumentNullError("fixture");
    }
    auto shelfId = fixture->ShelfEntityId();
    auto lanes = fixture->Lanes();
    if (lanes.empty()) {
        throw InvalidOperationError("Shelf '" + shelfId + "' has no lanes.");
    }
    std::map<std::string, ISceneShelfLane*, std::less<>> added;
    std::set<std::string, std::less<>> seen;
    for (auto* lane : lanes) {
        auto laneId = lane->LaneId();
        auto key = InventoryLaneKey::Make(shelfId, laneId);
        // This catches a lane id repeated within the shelf itself, including on a second
        // registration, where the lanes are already in the shared map.
        if (!seen.insert(key).second) {
            throw InvalidOperationError("Shelf '" + shelfId + "' repeats lane '" + laneId + "'.");
        }
        if (auto bound = _lanes.find(key); bound != _lanes.end()) {
            // The same lane object under its key means the shelf was registered before; a
            // different object is a clash between two lanes.
            if (bound->second != lane) {
                throw InvalidOperationError("Gameplay scene repeats shelf lane '" + key + "'.");
            }
            continue;
        }
        added.emplace(std::move(key), lane);
    }
    // merge moves the entries over. None is left behind, because keys already bound were skipped
    // above.
    _lanes.merge(added);
    if (std::find(_shelves.begin(), _shelves.end(), fixture) == _shelves.end()) {
        _shelves.push_back(fixture);
        TrackShelf(*fixture);
    }
    for (auto* lane : lanes) {
        lane->AttachServices(&_laneServices);
        InventoryShared::ShelfLaneStateDto state;
        // Lanes that are already bound come through here too, so registering again also brings
        // them up to the source's current state. A lane unknown to the source is left as it is.
        if (_source->TryGetLane(shelfId, lane->LaneId(), state)) {
            lane->ApplyNetworkState(state);
        }
    }
}

void InventorySceneBinding::UnregisterShelf(ISceneShelfFixture* fixture) {
    if (_disposed || fixture == nullptr) {
        return;
    }
    // The tick will no longer reach this shelf, so a highlight left on now would stay on.
    fixture->RefreshCarriedProductHighlight({});
    std::erase(_shelves, fixture);
    for (auto display = _shelfDisplays.begin(); display != _shelfDisplays.end(); ++display) {
        if (display->first == fixture) {
            // Culling may have hidden the lanes, and nobody would show them again once the group
            // is erased.
            display->second.ShowAll();
            _shelfDisplays.erase(display);
            break;
        }
    }
    auto shelfId = fixture->ShelfEntityId();
    for (auto* lane : fixture->Lanes()) {
        auto key = InventoryLaneKey::Make(shelfId, lane->LaneId());
        // The key may be bound to another object, so the entry is erased only if it is this
        // shelf's own lane.
        if (auto bound = _lanes.find(key); bound != _lanes.end() && bound->second == lane) {
            _lanes.erase(bound);
        }
        // A lane that has since been attached to another runtime keeps that attachment.
        if (lane->AttachedRuntime() == _source.get()) {
            lane->AttachServices(nullptr);
        }
    }
}

void InventorySceneBinding::RegisterShelf(Features::Inventory::Client::ShelfFixture* fixture) {
    if (_disposed) {
        return;
    }
    if (fixture == nullptr) {
        throw Foundation::ArgumentNullError("fixture");
    }
    // Each fixture has one adapter, which is reused. Shelves and lanes are compared by address, so
    // a second adapter would look like a different shelf.
    for (const auto& adapter : _shelfAdapters) {
        if (adapter->Fixture() == fixture) {
            RegisterShelf(adapter.get());
            return;
        }
    }
    auto adapter = std::make_unique<ShelfFixtureSceneAdapter>(*fixture);
    // Lane errors are thrown before the adapter has been entered anywhere, so it can just be
    // released then. Moving the unique_ptr afterwards does not change the address already stored.
    RegisterShelf(adapter.get());
    _shelfAdapters.push_back(std::move(adapter));
}

void InventorySceneBinding::UnregisterShelf(Features::Inventory::Client::ShelfFixture* fixture) {
    if (_disposed || fixture == nullptr) {
        return;
    }
    auto found = std::find_if(_shelfAdapters.begin(), _shelfAdapters.end(),
                              [fixture](const auto& adapter) { return adapter->Fixture() == fixture; });
    if (found != _shelfAdapters.end()) {
        // The shelf list and display groups point at the adapter, so they must let go of it before
        // it is deleted.
        UnregisterShelf(found->get());
        _shelfAdapters.erase(found);
    }
}

ISceneShelfLane* InventorySceneBinding::TryGetLane(std::string_view laneKey) const {
    auto found = _lanes.find(laneKey);
    return found == _lanes.end() ? nullptr : found->second;
}

Features::Inventory::Client::ProductBoxEntity* InventorySceneBinding::TryGetBox(std::string_view boxEntityId) const {
    auto found = _boxes.find(boxEntityId);
    return found == _boxes.end() ? nullptr : found->second.Get();
}

Features::Inventory::Client::NetworkCarryableEntity* InventorySceneBinding::TryGetWorldCarryable(
    std::string_view entityId) const {
    auto found = _worldCarryables.find(entityId);
    return found == _worldCarryables.end() ? nullptr : found->second.Get();
}

std::vector<std::string> InventorySceneBinding::BoundBoxIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, box] : _boxes) {
        ids.push_back(id);
    }
    return ids;
}

void InventorySceneBinding::BindAudio(Audio::IAudioPlayback* audio) noexcept {
    _audio = audio;
    // The number rises on every call, even with the same pointer, and on Dispose, so it tells one
    // binding of the audio from the next.
    ++_audioGeneration;
}

void InventorySceneBinding::HandleRemotePlayerRemoving(std::string_view playerId) {
    if (_remoteProxies) {
        _remoteProxies->Hide(playerId);
    }
    if (_remoteCarryableProxies) {
        _remoteCarryableProxies->Hide(playerId);
    }
}

// Runs once per presentation tick, and the order counts: shelf and rack groups settle visibility
// before stored boxes copy it, and bodies move before listeners are told.
void InventorySceneBinding::HandlePresentationTick(float unscaledDeltaSeconds) {
    if (_disposed) {
        return;
    }
    if (_stackViews != nullptr) {
        _stackViews->Present(_players->LocalPlayerTransform());
    }
    _source->TickStocking();
    // A negative time step is treated as zero, so body motion does not run backwards.
    float delta = std::max(0.0f, unscaledDeltaSeconds);
    ApplyReliableOwnershipChanges();

    // The local player's hand, once its player is in the scene (a window's player joins after the binding).
    if (_carrySlot.Get() == nullptr && ++_carrySlotSearchFrames >= CarrySlotSearchInterval) {
        // The counter rises only while there is no slot, so the scene is searched once per
        // interval and not each frame. Anything other than exactly one result leaves the slot
        // unset and waits another interval.
        _carrySlotSearchFrames = 0;
        if (const auto slots = _scene.FindComponents<Features::Interaction::PlayerCarrySlot>(); slots.size() == 1) {
            _carrySlot = slots.front();
        }
    }
    // Carried-product highlight.
    std::string carriedProduct;
    auto* slot = _carrySlot.Get();
    // The product name stays empty unless an active hand holds an active box with a known product.
    // Shelves get the empty name too, which is how the highlight goes away after the box is put
    // down.
    if (slot != nullptr && slot->Object().ActiveInHierarchy() && slot->HeldEntity() != nullptr) {
        auto* held = slot->HeldEntity()->Object().GetComponent<BoxEntity>();
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (held != nullptr && held->Object().ActiveInHierarchy() && held->TryGetProduct(product) && product) {
            carriedProduct = held->ProductId();
        }
    }
    for (auto* shelf : _shelves) {
        shelf->RefreshCarriedProductHighlight(carriedProduct);
    }
    for (auto& [fixture, group] : _shelfDisplays) {
        group.Refresh(*_players, InventoryDisplayGroup::ShelfNearMeters, InventoryDisplayGroup::ShelfStandardMeters);
    }
    for (auto& [rack, group] : _rackDisplays) {
        group.Refresh(*_players, InventoryDisplayGroup::RackNearMeters, InventoryDisplayGroup::RackStandardMeters);
    }
    auto* player = _players->LocalPlayerTransform();
    for (const auto& target : _boxStorageTargets) {
        auto* live = target.Get();
        if (live == nullptr) {
            continue;
        }
        live->RefreshAvailability(slot, player);
        // A stored box follows its slot: hidden when the rack is culled or the slot is inactive.
        // This relies on the rack groups having been refreshed just above.
        if (auto stored = live->StoredBoxEntityId(); stored) {
            if (auto* box = TryGetBox(*stored); box != nullptr) {
                box->SetWorldPresentationVisible(live->RackVisible() && live->Object().ActiveInHierarchy());
            }
        }
    }
    for (const auto& target : _toolStorageTargets) {
        if (auto* live = target.Get(); live != nullptr) {
            live->RefreshAvailability(slot, player);
        }
    }
    for (const auto& [id, body] : _physics) {
        if (auto* live = body.Get(); live != nullptr) {
            live->TickPresentation(delta);
        }
    }
    // Raised last, so that listeners see the positions of this tick.
    _physicsTicked.Raise(delta);
}

Multiplayer::Physics::NetworkPhysicsBody* InventorySceneBinding::TryGetPhysicsBody(std::string_view entityId) const {
    auto found = _physics.find(entityId);
    return found == _physics.end() ? nullptr : found->second.Get();
}

// May be called more than once: by the constructor on failure, by an owner and by the destructor.
// Later calls only clear the audio again. Ties in scene objects are undone first, while the maps
// can still find them, and the maps are emptied at the end.
void InventorySceneBinding::Dispose() {
    _audio = nullptr;
    ++_audioGeneration;
    if (_disposed) {
        return;
    }
    _disposed = true;
    *_alive = false;
    // Listeners are told while bodies and boxes can still be looked up by id.
    _physicsReset.Raise();
    _source->ResetStocking();
    for (const auto& target : _boxStorageTargets) {
        if (auto* live = target.Get(); live != nullptr) {
            // Slots and their boxes are shown again, since culling may have hidden them and no
            // tick will follow. This needs the box map, so it comes before that is cleared.
            live->SetRackVisible(true);
            if (auto stored = live->StoredBoxEntityId(); stored) {
                if (auto* box = TryGetBox(*stored); box != nullptr) {
                    box->SetWorldPresentationVisible(live->Object().ActiveInHierarchy());
                }
            }
            live->Unbind();
        }
    }
    _boxStorageTargets.clear();
    for (const auto& target : _toolStorageTargets) {
        // A target whose destruction is already under way is not destroyed a second time.
        if (auto* live = target.Get(); live != nullptr && !live->Object().IsDestroyRequested()) {
            live->Object().SetActive(false);
            live->Object().Destroy();
        }
    }
    _toolStorageTargets.clear();
    _subscriptions.clear();
    for (const auto& [id, bin] : _trashBins) {
        if (auto* live = bin.Get(); live != nullptr) {
            live->UnbindEffects();
            live->BindInventory(nullptr);
        }
    }
    _trashBins.clear();
    _effects = nullptr;

    // The hand drops its presentation proxy before the proxy pools are released below.
    if (auto* slot = _carrySlot.Get(); slot != nullptr) {
        slot->BindPresentationProxy(nullptr);
    }
    _remoteProxies.reset();
    _remoteCarryableProxies.reset();

    for (const auto& [id, tool] : _worldCarryables) {
        // Only a pointer that is still this source is cleared, so a tool handed to another runtime
        // in the meantime keeps it. The boxes below follow the same rule.
        if (auto* live = tool.Get(); live != nullptr && live->NetworkRuntime() == _source.get()) {
            live->SetNetworkRuntime(nullptr);
        }
    }
    for (const auto& [id, box] : _boxes) {
        if (auto* live = box.Get(); live != nullptr && live->NetworkRuntime() == _source.get()) {
            live->SetNetworkRuntime(nullptr);
        }
    }
    for (const auto& entity : _registeredNetworkEntities) {
        if (auto* live = entity.Get(); live != nullptr) {
            live->Unregister();
        }
    }
    _registeredNetworkEntities.clear();
    for (const auto& [key, lane] : _lanes) {
        if (lane->AttachedRuntime() == _source.get()) {
            lane->AttachServices(nullptr);
        }
    }
    // The ids are copied first, so the loop stays valid even if removing a box changes the set it
    // came from.
    std::vector<std::string> spawned(_dynamicBoxIds.begin(), _dynamicBoxIds.end());
    for (const auto& id : spawned) {
        RemoveDynamicBox(id);
    }
    if (_stackViews != nullptr) {
        _stackViews->Clear();
    }
    _stackViews = nullptr;
    // The delivery root goes after the spawned boxes have been removed one by one, and the spawner
    // after both.
    if (auto* root = _deliveryRoot.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
    _deliveryRoot = {};
    _deliverySpawner.reset();

    for (auto* shelf : _shelves) {
        shelf->RefreshCarriedProductHighlight({});
    }
    // Lanes are returned to full detail while their groups still exist; clearing the groups alone
    // would leave culled lanes hidden.
    for (auto& [fixture, group] : _shelfDisplays) {
        group.ShowAll();
    }
    _shelfDisplays.clear();
    _rackDisplays.clear();
    _shelves.clear();
    _lanes.clear();
    // The adapters are freed only now because the displays, shelves and lanes cleared above hold
    // plain pointers to them.
    _shelfAdapters.clear();
    _boxes.clear();
    _worldCarryables.clear();
    _physics.clear();
    _standalonePhysics.clear();
    _sortedBoxIds.clear();
    _dynamicBoxIds.clear();
    _dirtyOwnershipBoxes.clear();
    _dirtyWorldCarryables.clear();
    _forceReliablePoseBoxes.clear();
    _forceReliablePoseCarryables.clear();
    _remoteCarryDirty = false;
    _carrySlot = {};
    _players.reset();
}

}  // namespace Quorvane::Pellowick::Session::Inventory
