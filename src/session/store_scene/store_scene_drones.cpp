/*
 * Keeps one pad object for each drone pad building in the construction replica. Each change in the
 * replica runs Refresh, which makes missing pads, moves standing ones and removes those whose
 * building is gone, all through the id-to-view map `_pads`. Register and Unregister join that map
 * to a drone wiring; while one is set, Refresh and Remove keep it in step. The map holds object
 * references that can go empty, so each use asks for the view again and checks it.
 */
#include "session/store_scene/store_scene_drones.hpp"

#include <set>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/staff/drones/view/drone_art.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Drones::View::DronePadView;

// The grid's scale: cell 40 lies at 20 m, cell -4 at -2 m.
constexpr float PadCellMetres = 0.5F;

std::shared_ptr<Engine::Shader> Lit() { return std::make_shared<Engine::Shader>(std::string("Pellowick/Lit")); }

// Our pad art with a trigger over its plate: the volume the player aims at, owned by the pad view.
std::shared_ptr<const Engine::ObjectTemplate> MakePadTemplate() {
    // Made once and held by the recipe, so the pads built from this template share one art
    // template.
    auto pad = Features::Drones::View::DroneArt::CreatePad(Lit());
    return std::make_shared<Engine::ObjectTemplate>("Drone Pad", [pad](Engine::SceneObject& root) {
        pad->Build(root);
        auto& volume = root.CreateChild("PadVolume");
        volume.GetTransform().SetLocalPosition({0.0F, StoreSceneDrones::PadVolumeHeight, 0.0F});
        auto& collider = volume.AddComponent<Engine::Physics::BoxCollider>(StoreSceneDrones::PadVolume);
        collider.SetIsTrigger(true);
        if (auto* view = root.GetComponent<DronePadView>()) {
            // The view must be given the collider, or it could not tell that a hit on the trigger
            // is a hit on this pad.
            view->SetParts(nullptr, root.FindChild("ChargeContact"), &collider);
        }
    });
}

// The carton a drone carries: a closed cardboard box hanging from the drone's cargo anchor.
std::shared_ptr<const Engine::ObjectTemplate> MakeCargoTemplate() {
    // One material serves all cartons; the recipe holds it.
    const auto cardboard = Engine::FlatMaterial(Lit(), "DroneCargo", {0.72F, 0.55F, 0.36F, 1.0F});
    return std::make_shared<Engine::ObjectTemplate>("Drone Cargo", [cardboard](Engine::SceneObject& root) {
        auto& closed = Engine::AddBoxPart(root, "Carton", Vec3(0.0F),
                                          CartonSize,
                                          cardboard, false);
        Features::Inventory::Client::ProductBoxModelParts parts;
        parts.ClosedVisual = &closed;
        parts.ContentRoot = &root.CreateChild("Content");
        root.AddComponent<Features::Inventory::Client::ProductBoxPresentation>().SetSceneValues(std::move(parts));
    });
}

}  // namespace

// The templates are ready before the body runs, because Refresh may build pads at once. The
// subscription is made before that first Refresh, so no change falls between the two. Without a
// replica there is nothing to follow and no pad appears.
StoreSceneDrones::StoreSceneDrones(Engine::Scene scene,
                                   std::shared_ptr<Construction::Client::ConstructionReplica> construction)
    : _scene(scene),
      _construction(std::move(construction)),
      _root(&scene.CreateObject(RootName)),
      _padTemplate(MakePadTemplate()),
      _drone(Features::Drones::View::DroneArt::CreateDrone(Lit())),
      _cargo(MakeCargoTemplate()) {
    if (_construction) {
        _changed = _construction->Changed().Subscribe([this] { Refresh(); });
    }
    Refresh();
}

StoreSceneDrones::~StoreSceneDrones() {
    // The subscription goes first, as its callback holds `this` and would rebuild pads during the
    // teardown. The wiring is let go next, while the views still exist, and the root last, unless
    // something else has already destroyed it.
    _changed = {};
    Unregister();
    if (auto* root = _root.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
}

void StoreSceneDrones::Register(StoreDay::DroneWiring& wiring) {
    // Takes the pads back from the earlier wiring, so that none is registered with two. It also
    // makes a repeated call with the same wiring harmless.
    Unregister();
    // Held as a plain pointer: the wiring must stay alive until Unregister or the next Register.
    _wiring = &wiring;
    for (const auto& [id, pad] : _pads) {
        if (auto* view = pad.Get()) {
            wiring.RegisterDronePad(id, *view, _drone, _cargo);
        }
    }
}

void StoreSceneDrones::Unregister() {
    // Cleared as it is read, so a second call, such as the destructor's after an explicit one,
    // does nothing.
    auto* wiring = std::exchange(_wiring, nullptr);
    if (wiring == nullptr) {
        return;
    }
    for (const auto& [id, pad] : _pads) {
        if (auto* view = pad.Get()) {
            wiring->UnregisterDronePad(*view);
        }
    }
}

// The map compares with std::less<>, so the lookup makes no temporary string. Null means either
// that the id is unknown or that its pad object has gone.
DronePadView* StoreSceneDrones::Pad(std::string_view padId) const {
    const auto found = _pads.find(padId);
    return found != _pads.end() ? found->second.Get() : nullptr;
}

void StoreSceneDrones::Remove(const std::string& padId) {
    const auto found = _pads.find(padId);
    if (found == _pads.end()) {
        return;
    }
    if (auto* view = found->second.Get()) {
        // The wiring must drop the view while it is still alive, so this comes before the destroy.
        if (_wiring != nullptr) {
            _wiring->UnregisterDronePad(*view);
        }
        view->Object().Destroy();
    }
    // Erased last: Refresh passes the entry's own key as `padId`, and that string ends with the
    // entry.
    _pads.erase(found);
}

// Brings the pads in line with the replica's whole building list, so it can run any number of
// times. Until there is a snapshot it leaves the pads alone, as a list not yet received is not an
// empty one.
void StoreSceneDrones::Refresh() {
    auto* root = _root.Get();
    if (root == nullptr || !_construction || !_construction->HasSnapshot()) {
        return;
    }
    std::set<std::string> standing;
    for (const auto& building : _construction->Capture().Instances) {
        if (building.DefinitionId != Construction::Shared::StockroomConstruction::DroneDefinition) {
            continue;
        }
        standing.insert(building.InstanceId);
        auto* view = Pad(building.InstanceId);
        // True as well for an id whose pad object has gone; the map entry is then pointed at the
        // new view.
        const bool created = view == nullptr;
        if (created) {
            auto& object = root->GetEngine().Instantiate(*_padTemplate, root->GetTransform());
            object.SetName(building.InstanceId);
            view = object.GetComponent<DronePadView>();
            _pads[building.InstanceId] = Engine::ObjectRef(view);
        }
        // A building's origin is its cell's corner at the grid's metre scale, turned by its quarter turns.
        view->GetTransform().SetPositionAndRotation(
            {static_cast<float>(building.Pose.CellX) * PadCellMetres, 0.0F,
             static_cast<float>(building.Pose.CellZ) * PadCellMetres},
            Engine::Quat(glm::radians(Vec3(0.0F, 90.0F * static_cast<float>(building.Pose.QuarterTurns), 0.0F))));
        // Only new pads are registered here, once they stand in place; a moved pad keeps its
        // registration.
        if (created && _wiring != nullptr) {
            _wiring->RegisterDronePad(building.InstanceId, *view, _drone, _cargo);
        }
    }
    for (auto it = _pads.begin(); it != _pads.end();) {
        // Taken before Remove erases the current entry, which ends only that entry's iterator in a
        // std::map.
        const auto next = std::next(it);
        if (!standing.contains(it->first)) {
            Remove(it->first);
        }
        it = next;
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
