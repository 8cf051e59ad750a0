/*
 * Keeps the scene's building objects in step with the replica. Bind registers the templates,
 * adopts shelves already in the scene and subscribes; from then on each replica change runs Sync,
 * which spawns what is new, calls Present for each building it can show, removes what is gone and
 * reevaluates the services. Present sets pose, navigation obstacle, standing distances and
 * overlay, and reports newly occupied ground. The maps keyed by instance id tie these steps
 * together, and Dispose empties them before the next binding.
 */
#include "features/construction/world/construction_world_presenter.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/world/navigation_box_obstacle.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Features::Inventory::Client::ShelfFixture;
using Features::Inventory::Client::ShelfLaneEntity;

constexpr float ObstacleHeight = 2.0F;
// Added beyond the foremost corner of a fixture when customers' standing distance is worked out.
constexpr float StandingClearance = 0.1F;

// Negative turns wrap around, so -1 gives 270 degrees.
Engine::Quat Turn(std::int32_t quarterTurns) {
    return Engine::AngleAxis(90.0F * static_cast<float>(((quarterTurns % 4) + 4) % 4), Engine::Vec3(0, 1, 0));
}

// Pads to two digits: 3 becomes "03", 12 stays "12".
std::string LaneSuffix(std::size_t index) { return index < 10 ? "0" + std::to_string(index) : std::to_string(index); }

// Null when the definition names no prefab, when loading fails, or when the asset is of another
// type. Bind then registers nothing and the building is not spawned.
std::shared_ptr<const Engine::ObjectTemplate> AssetTemplate(Engine::EngineInstance& engine,
                                                            const Shared::BuildableDefinition& definition) {
    if (definition.Prefab().empty()) {
        return nullptr;
    }
    auto loaded = engine.Assets().TryLoad(definition.Prefab());
    return loaded.Ok() ? std::dynamic_pointer_cast<const Engine::ObjectTemplate>(loaded.Loaded) : nullptr;
}

}  // namespace

ConstructionWorldPresenter::ConstructionWorldPresenter(ServiceAreaSource serviceArea)
    : _serviceArea(std::move(serviceArea)) {}

// May be called again to switch to another replica. Both arguments are checked before the old
// binding is torn down, so a null argument leaves that one working.
void ConstructionWorldPresenter::Bind(Engine::Scene scene, std::shared_ptr<Client::ConstructionReplica> replica,
                                      Shared::BuildableCatalog* catalog, Bindings bindings) {
    if (!replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    // Has to precede the assignments, because it also clears the replica, the catalog and the
    // bindings.
    Dispose();
    _replica = std::move(replica);
    _catalog = catalog;
    _bindings = std::move(bindings);
    std::vector<Engine::SceneObject*> roots = scene.RootObjects();
    // Any scene object will do, since it only leads to the engine; with a parent given the scene
    // may be empty.
    if (roots.empty() && !_bindings.Parent) {
        throw Foundation::InvalidOperationError("The world presenter needs a scene object to spawn from.");
    }
    Engine::EngineInstance& engine =
        _bindings.Parent ? _bindings.Parent->Object().GetEngine() : roots.front()->GetEngine();
    _spawner = std::make_shared<Multiplayer::Scene::NetworkSpawner>(
        engine, std::make_shared<Multiplayer::Scene::NetworkEntityRegistry>());
    for (const auto& definition : _catalog->Definitions()) {
        if (!definition || (_bindings.Presents && !_bindings.Presents(*definition))) {
            continue;
        }
        // A template source in the bindings replaces asset loading entirely: when it returns null,
        // the definition's prefab is not tried.
        auto objectTemplate =
            _bindings.Templates ? _bindings.Templates(*definition) : AssetTemplate(engine, *definition);
        if (objectTemplate) {
            _spawner->RegisterPrefab(definition->DefinitionId(), std::move(objectTemplate));
            // Sync looks here before it spawns, so a definition without a template is passed over.
            _templates.insert(definition->DefinitionId());
        }
    }
    // Shelves already in the scene are adopted under their entity id, so Sync finds them and
    // spawns no second object. When two share an id the first is kept. With a filter on
    // definitions nothing is adopted. Adopted shelves are not entered in the dynamic ids, so
    // Dispose leaves them in the scene.
    for (Engine::SceneObject* root : _bindings.Presents ? std::vector<Engine::SceneObject*>() : roots) {
        for (ShelfFixture* fixture : root->GetComponentsInChildren<ShelfFixture>(true)) {
            if (!_objects.contains(fixture->ShelfEntityId())) {
                _objects.emplace(fixture->ShelfEntityId(), &fixture->Object());
            }
        }
    }
    _changed = _replica->Changed().Subscribe([this] { Sync(); });
    // The subscription reports only later changes, so the present state is applied here.
    Sync();
}

// Compiles a definition's rule on first use and keeps it by definition id until Dispose.
Shared::RulePtr ConstructionWorldPresenter::RuleOf(const Shared::BuildableDefinition& definition) {
    auto& rule = _rules[definition.DefinitionId()];
    if (!rule) {
        rule = Shared::BuildableRuleCompiler::CompileRule(definition);
    }
    return rule;
}

// Safe to repeat: buildings that already have an object are only presented again. Without a
// binding it does nothing.
void ConstructionWorldPresenter::Sync() {
    if (!_replica || !_catalog) {
        return;
    }
    IdSet seen;
    for (const auto& [id, instance] : _replica->Instances()) {
        // Recorded before the checks below, so a building whose definition or template is unknown
        // is not taken for a removed one and keeps any object it has.
        seen.insert(id);
        std::shared_ptr<Shared::BuildableDefinition> definition;
        if (!_catalog->TryGet(instance.DefinitionId, definition)) {
            continue;
        }
        Engine::SceneObject* object = Find(id);
        // Also true when an entry exists but its object has been destroyed; the building is then
        // spawned again and the stale entry overwritten.
        if (!object) {
            if (!_templates.contains(instance.DefinitionId)) {
                continue;  // no template for the definition: nothing to show
            }
            // The cell is scaled and added to the origin: with a cell size of 0.5, cell (4, -2)
            // lies at an offset of (2, 0, -1).
            auto& spawned = _spawner->SpawnDynamic(
                id, instance.DefinitionId,
                _bindings.Origin + Engine::Vec3(_bindings.CellSize * static_cast<float>(instance.Pose.CellX), 0.0F,
                                                _bindings.CellSize * static_cast<float>(instance.Pose.CellZ)),
                Turn(instance.Pose.QuarterTurns), _bindings.Parent);
            object = &spawned.Object();
            object->SetName("Buildable[" + id + "]");
            _dynamicIds.insert(id);
            _objects.insert_or_assign(id, object);
            auto* fixture = object->GetComponentInChildren<ShelfFixture>(true);
            if (fixture) {
                // The lanes' ids below are built from the same instance id, so fixture and lanes
                // agree before the callbacks see them.
                fixture->SetEntityId(id);
                std::size_t index = 0;
                for (ShelfLaneEntity* lane : object->GetComponentsInChildren<ShelfLaneEntity>(true)) {
                    if (lane->Catalog()) {
                        lane->Configure(id + "/lane/lane." + LaneSuffix(index), lane->Catalog(),
                                        fixture->StorageType());
                    }
                    // Lanes without a catalog are counted too, so a lane's number depends on its
                    // place among all lanes and not on which are configured.
                    ++index;
                }
                if (_bindings.ShelfSpawned) {
                    _bindings.ShelfSpawned(*fixture);
                }
            }
            // Runs after the shelf callback, and both run before Present has set up the obstacle
            // and the overlay.
            if (_bindings.Spawned) {
                _bindings.Spawned(*object, id);
            }
        }
        Present(*object, instance, *definition);
    }
    // Until the host's state has arrived the mirror is empty for want of news: keep what the scene holds.
    if (_replica->HasSnapshot()) {
        // Collected first because Remove erases from the map being walked.
        std::vector<std::string> gone;
        for (const auto& [id, object] : _objects) {
            if (!seen.contains(id)) {
                gone.push_back(id);
            }
        }
        for (const auto& id : gone) {
            Remove(id);
        }
    }
    // Runs on each change, since one building's move or removal can open or block access to
    // another.
    RebuildServices();
    if (_bindings.LayoutChanged) {
        _bindings.LayoutChanged();
    }
}

// Applies one building's state to its object. It runs on each Sync, for unchanged buildings as
// well, so each step must be repeatable.
void ConstructionWorldPresenter::Present(Engine::SceneObject& object, const Shared::BuildableInstanceDto& instance,
                                         const Shared::BuildableDefinition& definition) {
    const std::string& id = instance.InstanceId;
    const float cs = _bindings.CellSize;
    const bool moving = _replica->IsMoving(id);
    // A building being moved is hidden at its old place, and RebuildServices leaves it out as
    // well.
    object.SetActive(!moving);
    auto& transform = object.GetTransform();
    transform.SetPosition(_bindings.Origin + Engine::Vec3(cs * static_cast<float>(instance.Pose.CellX), 0.0F,
                                                          cs * static_cast<float>(instance.Pose.CellZ)));
    transform.SetRotation(Turn(instance.Pose.QuarterTurns));

    const auto center = definition.FootprintCenterCells();
    const float width = static_cast<float>(definition.FootprintWidthCells()) * cs;
    const float depth = static_cast<float>(definition.FootprintDepthCells()) * cs;
    auto obstacles = object.GetComponentsInChildren<NavigationBoxObstacle>(true);
    // An obstacle that came with the template keeps its shape. Without one, a box over the
    // footprint is added, and its id is remembered so that later calls reshape that box.
    if (obstacles.empty() || _ownObstacles.contains(id)) {
        // The box is given in local units, so world sizes are divided by the object's scale: a
        // width of 1.0 under a scale of 2 becomes 0.5. The lower bound prevents a division by
        // zero.
        const Engine::Vec3 scale = glm::max(glm::abs(transform.LossyScale()), Engine::Vec3(0.001F));
        const Engine::Vec3 boxCenter{center[0] * cs / scale.x, ObstacleHeight / 2 / scale.y, center[1] * cs / scale.z};
        const Engine::Vec3 boxSize{width / scale.x, ObstacleHeight / scale.y, depth / scale.z};
        auto* own = object.GetComponent<NavigationBoxObstacle>();
        if (!own) {
            own = &object.AddComponent<NavigationBoxObstacle>(boxCenter, boxSize);
        } else {
            own->SetShape(boxCenter, boxSize);
        }
        _ownObstacles.insert(id);
        // Queried again so that the loop below includes a box just added.
        obstacles = object.GetComponentsInChildren<NavigationBoxObstacle>(true);
    }
    for (NavigationBoxObstacle* obstacle : obstacles) {
        obstacle->SetMoveThreshold(NavigationBoxObstacle::DefaultMoveThreshold);
        obstacle->SetEnabled(true);
        // Comes after the pose, the shape and the enabling, so the obstacle is refreshed from
        // their final values.
        obstacle->Refresh();
    }

    // Customers stand clear of the whole fixture in front of each lane.
    const Engine::Quat rotation = transform.Rotation();
    // From the object's origin to the middle of its footprint, in the building's own frame; the
    // rotation is applied where it is used.
    const Engine::Vec3 offset{center[0] * cs, 0.0F, center[1] * cs};
    for (ShelfLaneEntity* lane : object.GetComponentsInChildren<ShelfLaneEntity>(true)) {
        const Engine::Vec3 lanePosition = lane->GetTransform().Position();
        const Engine::Vec3 forward = lane->GetTransform().Forward();
        float distance = ShelfLaneEntity::MinimumCustomerStandingDistance;
        for (const float sx : {-0.5F, 0.5F}) {
            for (const float sz : {-0.5F, 0.5F}) {
                const Engine::Vec3 corner =
                    transform.Position() + rotation * (offset + Engine::Vec3(sx * width, 0.0F, sz * depth));
                // Projects each footprint corner on the lane's forward direction and keeps the
                // largest distance. For a lane in the middle of a fixture 1.0 deep, the front
                // corners are 0.5 ahead, which gives 0.6 unless the minimum is larger. Corners
                // behind the lane are negative and never win.
                distance = std::max(distance, glm::dot(corner - lanePosition, forward) + StandingClearance);
            }
        }
        lane->ConfigureCustomerStandingDistance(distance);
    }

    // Made once per building and kept until it is removed. Without a frame material there is no
    // overlay.
    if (!_overlays.contains(id) && _bindings.PreviewFrameMaterial) {
        _overlays.emplace(
            id, std::make_unique<ConstructionServiceOverlay>(object, definition, cs, _bindings.PreviewFrameMaterial));
    }

    // Whoever stands where a building appears or moves to is moved out of it.
    const auto previous = _presentedPoses.find(id);
    // Has to be worked out before the new pose is stored, which overwrites the old one and may
    // invalidate the iterator.
    const bool changed = previous == _presentedPoses.end() || !(previous->second == instance.Pose);
    _presentedPoses.insert_or_assign(id, instance.Pose);
    // Unchanged poses are not reported, so a Sync caused by another building doesn't push people
    // around this one.
    if (changed && !moving && _bindings.Occupied) {
        const float yaw = 90.0F * static_cast<float>(((instance.Pose.QuarterTurns % 4) + 4) % 4);
        // The centre uses the turned offset and the yaw the same wrapped quarter turns as the
        // object, so the box matches what is shown.
        _bindings.Occupied(BuildingFootprint{id, transform.Position() + rotation * offset,
                                             Engine::Vec3(width / 2, ObstacleHeight / 2, depth / 2), yaw});
    }
}

// Forgets a building and takes its object out of the scene. An id that isn't held is ignored.
void ConstructionWorldPresenter::Remove(const std::string& id) {
    const auto found = _objects.find(id);
    if (found == _objects.end()) {
        return;
    }
    if (Engine::SceneObject* object = found->second.Get()) {
        // The callbacks run while the object is still active and whole, the shelf's first, so
        // listeners can read it before it goes.
        if (_bindings.ShelfRemoving) {
            if (auto* fixture = object->GetComponentInChildren<ShelfFixture>(true)) {
                _bindings.ShelfRemoving(*fixture);
            }
        }
        if (_bindings.Removing) {
            _bindings.Removing(*object);
        }
        object->SetActive(false);
        // Spawned objects go back through the spawner that made them.
        if (_dynamicIds.erase(id) > 0) {
            _spawner->Despawn(id);
        } else {
            object->Destroy();  // a shelf built into the scene whose building was sold
        }
    }
    _dynamicIds.erase(id);
    // This clean-up also runs when the object was already destroyed, so the same id can later be
    // spawned afresh. Without a recorded pose its ground is then reported again.
    _ownObstacles.erase(id);
    _presentedPoses.erase(id);
    _overlays.erase(id);
    _objects.erase(found);
}

// Fills a new grid with the buildings that stand still and evaluates all of them together. The
// store's rules are asked for on each run, so a changed store area takes effect with the next
// Sync; without a source the main store's default rules apply.
void ConstructionWorldPresenter::RebuildServices() {
    const auto store = std::make_shared<const Shared::ConstructionGridAreaRules>(
        _serviceArea ? _serviceArea() : Shared::ConstructionGridAreaRules::CreateStoreMain());
    Shared::ConstructionGrid grid(
        {store, std::make_shared<const Shared::ConstructionGridAreaRules>(_catalog->OutdoorArea()),
         std::make_shared<const Shared::ConstructionGridAreaRules>(_catalog->StockroomArea())});
    for (const auto& [id, instance] : _replica->Instances()) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        if (_replica->IsMoving(id) || !_catalog->TryGet(instance.DefinitionId, definition)) {
            continue;
        }
        grid.ImportValidated(instance, RuleOf(*definition));
    }
    _states = grid.EvaluateServices(nullptr, Shared::GridPoseDto{}, {});
    RefreshOverlays();
}

void ConstructionWorldPresenter::RefreshOverlays() {
    for (const auto& [id, overlay] : _overlays) {
        // A preview replaces the evaluated states as a whole. A building it doesn't list counts as
        // available, whatever the evaluated state says.
        const auto& states = _previewStates ? *_previewStates : _states;
        const auto found = states.find(id);
        overlay->SetState(found == states.end() ? Shared::FacilityAvailability::Available : found->second,
                          _construction);
    }
}

void ConstructionWorldPresenter::SetConstructionMode(bool active) {
    _construction = active;
    // Leaving the mode drops the preview, so the overlays return to the evaluated states.
    if (!active) {
        _previewStates.reset();
    }
    RefreshOverlays();
}

// An empty value ends the preview. The evaluated states are kept aside and untouched.
void ConstructionWorldPresenter::SetPreviewServices(std::optional<Shared::AvailabilityMap> states) {
    _previewStates = std::move(states);
    RefreshOverlays();
}

// Null for an unknown id and for an object destroyed elsewhere.
Engine::SceneObject* ConstructionWorldPresenter::Find(const std::string& instanceId) const {
    const auto found = _objects.find(instanceId);
    return found == _objects.end() ? nullptr : found->second.Get();
}

// Answers from the evaluated states only, so a running preview doesn't alter the result. Unknown
// ids count as available.
Shared::FacilityAvailability ConstructionWorldPresenter::Availability(const std::string& instanceId) const {
    const auto found = _states.find(instanceId);
    return found == _states.end() ? Shared::FacilityAvailability::Available : found->second;
}

// The overlay belongs to this presenter, and the pointer is valid until the building is removed or
// the presenter is disposed or bound again.
ConstructionServiceOverlay* ConstructionWorldPresenter::Overlay(const std::string& instanceId) const {
    const auto found = _overlays.find(instanceId);
    return found == _overlays.end() ? nullptr : found->second.get();
}

// Undoes a binding and may be called when there is none. The construction mode and the service
// area source are kept, so they carry over to the next Bind.
void ConstructionWorldPresenter::Dispose() {
    // Dropped first so that no change can start a Sync in the middle of the teardown.
    _changed.Reset();
    // The overlays hang under the building objects, so they go before those are despawned.
    _overlays.clear();
    for (const auto& id : _dynamicIds) {
        const auto found = _objects.find(id);
        Engine::SceneObject* object = found == _objects.end() ? nullptr : found->second.Get();
        if (object) {
            if (_bindings.ShelfRemoving) {
                if (auto* fixture = object->GetComponentInChildren<ShelfFixture>(true)) {
                    _bindings.ShelfRemoving(*fixture);
                }
            }
            if (_bindings.Removing) {
                _bindings.Removing(*object);
            }
            object->SetActive(false);
        }
        // Despawned even when the object itself is already gone, so the spawner is told about each
        // id.
        if (_spawner) {
            _spawner->Despawn(id);
        }
    }
    _dynamicIds.clear();
    _ownObstacles.clear();
    _objects.clear();
    _presentedPoses.clear();
    _rules.clear();
    _templates.clear();
    _states.clear();
    _previewStates.reset();
    _spawner.reset();
    _replica.reset();
    _catalog = nullptr;
    // Cleared last, because the loop above still calls the removal callbacks.
    _bindings = {};
}

}  // namespace Quorvane::Pellowick::Construction::World
