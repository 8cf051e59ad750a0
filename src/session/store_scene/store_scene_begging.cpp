/*
 * Keeps one begging stall in the scene for each stall building in the construction replica. The
 * replica's change event runs Refresh, which builds missing stalls, places all of them again and
 * removes those whose building is gone. The map from building id to view is the shared state:
 * Register and Unregister walk it to tell the wiring about the stalls, and Refresh tells the
 * wiring about later ones. The wiring is held as a plain pointer, so it must outlive its
 * registration here.
 */
#include "session/store_scene/store_scene_begging.hpp"

#include <cmath>
#include <set>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/events/ui/events_ui_templates.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Begging::Client::BeggingStallView;

constexpr float StallCellMetres = 0.5F;
// The 2 x 2 footprint's middle from the building's origin cell, at turn 0.
constexpr Vec3 StallMiddle{-0.25F, 0.0F, -0.25F};

std::shared_ptr<Engine::Shader> StallLit() { return std::make_shared<Engine::Shader>(std::string("Pellowick/Lit")); }

// The pile's coins: small gold discs (flat boxes) under the bowl's pile anchor.
std::shared_ptr<const Engine::ObjectTemplate> MakeStallCoin() {
    const auto gold = Engine::FlatMaterial(StallLit(), "BeggingCoin", {0.95F, 0.78F, 0.25F, 1.0F});
    return std::make_shared<Engine::ObjectTemplate>("Begging Coin", [gold](Engine::SceneObject& root) {
        Engine::AddBoxPart(root, "Disc", Vec3(0.0F), {0.045F, 0.006F, 0.045F}, gold, false);
    });
}

Engine::SceneObject& StallPoint(Engine::SceneObject& parent, std::string name, Vec3 local, Engine::Quat rotation) {
    auto& point = parent.CreateChild(std::move(name));
    point.GetTransform().SetLocalPositionAndRotation(local, rotation);
    return point;
}

}  // namespace

std::shared_ptr<const Engine::ObjectTemplate> StoreSceneBegging::SeatHudTemplate() {
    // The rectangle is added and stretched first, so the HUD is built under a root that already
    // fills its parent.
    return std::make_shared<Engine::ObjectTemplate>("Begging Seat HUD", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().Stretch();
        Features::Events::UI::BuildBeggingSeatHud(root);
    });
}

StoreSceneBegging::StoreSceneBegging(Engine::Scene scene,
                                     std::shared_ptr<Construction::Client::ConstructionReplica> construction)
    : _scene(scene),
      _construction(std::move(construction)),
      _root(&scene.CreateObject(RootName)),
      _coin(MakeStallCoin()),
      _hud(SeatHudTemplate()) {
    // Subscribing covers later changes only; the Refresh below picks up a snapshot that is already
    // there. Without a replica the root simply stays empty.
    if (_construction) {
        _changed = _construction->Changed().Subscribe([this] { Refresh(); });
    }
    Refresh();
}

StoreSceneBegging::~StoreSceneBegging() {
    // The order matters: first stop the callback that captures this, then unregister while the
    // views still exist, and only then destroy the root with the stalls under it.
    _changed = {};
    Unregister();
    if (auto* root = _root.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
}

void StoreSceneBegging::Register(StoreDay::BeggingWiring& wiring) {
    Unregister();
    // Remembered even when no stall stands yet, because Refresh registers new stalls only while
    // this is set.
    _wiring = &wiring;
    for (const auto& [id, stall] : _stalls) {
        if (auto* view = stall.Get()) {
            wiring.RegisterBeggingStall(id, view);
        }
    }
}

void StoreSceneBegging::Unregister() {
    // The pointer is cleared as it is taken, so a second call, such as the destructor's after an
    // explicit one, does nothing.
    auto* wiring = std::exchange(_wiring, nullptr);
    if (wiring == nullptr) {
        return;
    }
    for (const auto& [id, stall] : _stalls) {
        if (auto* view = stall.Get()) {
            wiring->UnregisterBeggingStall(view);
        }
    }
}

// Null both for an unknown id and for a view that no longer exists; Refresh builds the stall again
// in either case. The map's transparent comparison lets a string_view be looked up without making
// a string.
BeggingStallView* StoreSceneBegging::Stall(std::string_view stallId) const {
    const auto found = _stalls.find(stallId);
    return found != _stalls.end() ? found->second.Get() : nullptr;
}

void StoreSceneBegging::Remove(const std::string& stallId) {
    const auto found = _stalls.find(stallId);
    if (found == _stalls.end()) {
        return;
    }
    if (auto* view = found->second.Get()) {
        if (_wiring != nullptr) {
            _wiring->UnregisterBeggingStall(view);
        }
        // The view's parent is the building object, which also carries the sign and its post, so
        // destroying the parent takes the whole stall away.
        if (auto* building = view->GetTransform().Parent()) {
            building->Object().Destroy();
        }
    }
    // Must stay last: Refresh passes the map's own key as stallId, and that reference dies with
    // the entry.
    _stalls.erase(found);
}

BeggingStallView& StoreSceneBegging::Build(const std::string& stallId) {
    const auto lit = StallLit();
    const auto cardboard = Engine::FlatMaterial(lit, "BeggingMat", {0.78F, 0.64F, 0.44F, 1.0F});
    const auto rug = Engine::FlatMaterial(lit, "BeggingRug", {0.86F, 0.26F, 0.32F, 1.0F});
    const auto bowl = Engine::FlatMaterial(lit, "BeggingBowl", {0.24F, 0.25F, 0.28F, 1.0F});
    const auto wood = Engine::FlatMaterial(lit, "BeggingPost", {0.45F, 0.32F, 0.2F, 1.0F});

    auto& building = _root.Get()->CreateChild(stallId);
    // The sign faces the street (-z) on a world canvas beside the mat; its rectangle places it.
    auto& sign = building.CreateChild("Sign");
    auto& canvas = Engine::UiBuild::Canvas(sign);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& rect = *sign.GetComponent<Engine::RectTransform>();
    rect.SetSizeDelta({420.0F, 280.0F});
    // Sign and post hang under the building, not the stall, so they add StallMiddle themselves.
    // The post's front face lies at -0.28 - 0.02 = -0.30 from the middle and the board at -0.32,
    // just in front of it on the street side.
    rect.SetAnchoredPosition3D(StallMiddle + Vec3(0.62F, 0.62F, -0.32F));
    sign.GetTransform().SetLocalScale(Vec3(SignScale));
    Engine::AddBoxPart(building, "SignPost", StallMiddle + Vec3(0.62F, 0.2F, -0.28F), {0.04F, 0.4F, 0.04F}, wood, false);

    auto& view = Features::Events::UI::BuildBeggingStall(building, sign);
    auto& stall = view.Object();
    stall.GetTransform().SetLocalPosition(StallMiddle);
    // A copy: fields changed on it reach the view only through SetParts at the end. The anchors,
    // visuals and money view are used unchecked, so BuildBeggingStall must have filled them in.
    auto parts = view.Parts();
    // The player kneels on the mat facing the street; the camera looks on from behind and above.
    const auto street = Engine::LookRotation({0.0F, 0.0F, -1.0F});
    parts.OperatorAnchor->SetLocalPositionAndRotation({0.0F, 0.0F, 0.12F}, street);
    // Stands 1.9 - 0.12 = 1.78 m behind the player and looks at a point 0.9 m above the mat, so it
    // drops 0.8 m over that distance, about 24 degrees downwards.
    const Vec3 camera{0.0F, 1.7F, 1.9F};
    parts.SeatedCamera->SetLocalPositionAndRotation(
        camera, Engine::LookRotation(Vec3(0.0F, 0.9F, 0.12F) - camera));
    Engine::AddBoxPart(*parts.OrdinaryVisual, "Mat", {0.0F, 0.01F, 0.05F}, {0.9F, 0.02F, 0.9F}, cardboard, false);
    Engine::AddBoxPart(*parts.PerformanceVisual, "Rug", {0.0F, 0.01F, 0.05F}, {1.0F, 0.02F, 1.0F}, rug, false);
    auto& bowlObject = parts.Money->Object();
    bowlObject.GetTransform().SetLocalPosition({0.0F, 0.0F, -0.36F});
    Engine::AddBoxPart(bowlObject, "Bowl", {0.0F, 0.03F, 0.0F}, {0.2F, 0.05F, 0.2F}, bowl, false);
    // The bowl's top is at 0.03 + 0.05 / 2 = 0.055, so an anchor at 0.06 puts the coins just above
    // it.
    if (auto* pile = bowlObject.FindChild("Pile")) {
        pile->GetTransform().SetLocalPosition({0.0F, 0.06F, 0.0F});
        parts.Money->SetSceneReferences(&pile->GetTransform(), _coin);
    }
    parts.PerformanceGround = parts.OperatorAnchor;
    // Centred at 0.6 with a height of 1.2, the volume reaches from the ground to 1.2 m. As a
    // trigger it can be aimed at without blocking movement.
    auto& volume = StallPoint(stall, "StallVolume", {0.0F, StallVolumeHeight, 0.05F}, Engine::IdentityRotation());
    auto& collider = volume.AddComponent<Engine::Physics::BoxCollider>(StallVolume);
    collider.SetIsTrigger(true);
    parts.InteractionCollider = &collider;
    parts.SeatHudTemplate = _hud;
    view.SetParts(std::move(parts));
    return view;
}

// Works in two passes: the first notes the id of each standing stall while building and placing
// it, the second removes every entry not noted. Without a snapshot it returns early and leaves the
// present stalls alone, since no data is not the same as no buildings.
void StoreSceneBegging::Refresh() {
    auto* root = _root.Get();
    if (root == nullptr || !_construction || !_construction->HasSnapshot()) {
        return;
    }
    std::set<std::string, std::less<>> standing;
    for (const auto& building : _construction->Capture().Instances) {
        if (!Construction::Shared::OutdoorConstruction::IsStall(building.DefinitionId)) {
            continue;
        }
        standing.insert(building.InstanceId);
        auto* view = Stall(building.InstanceId);
        const bool created = view == nullptr;
        if (created) {
            view = &Build(building.InstanceId);
            _stalls[building.InstanceId] = Engine::ObjectRef(view);
        }
        // A building's origin is its cell's corner at the grid's metre scale, turned by its quarter turns.
        auto& placed = *view->GetTransform().Parent();
        // For example, cell (16, -24) at one quarter turn gives the origin (8, -12). The turn
        // takes the middle offset (-0.25, -0.25) to (-0.25, 0.25), so the stall stands at (7.75,
        // -11.75).
        placed.SetPositionAndRotation(
            {static_cast<float>(building.Pose.CellX) * StallCellMetres, 0.0F,
             static_cast<float>(building.Pose.CellZ) * StallCellMetres},
            Engine::Quat(glm::radians(Vec3(0.0F, 90.0F * static_cast<float>(building.Pose.QuarterTurns), 0.0F))));
        placed.Object().SetActive(!_construction->IsMoving(building.InstanceId));
        // Registered only once it is placed, and only when new; stalls seen before were registered
        // when they were built or by Register.
        if (created && _wiring != nullptr) {
            _wiring->RegisterBeggingStall(building.InstanceId, view);
        }
    }
    for (auto it = _stalls.begin(); it != _stalls.end();) {
        // Taken before Remove, which erases the current entry; erasing from a map leaves the other
        // iterators valid.
        const auto next = std::next(it);
        if (!standing.contains(it->first)) {
            Remove(it->first);
        }
        it = next;
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
