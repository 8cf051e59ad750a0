/*
 * Shows a carton for each product box that stands loose in the world. The inventory replica drives
 * it: every notification runs Refresh, which compares the captured boxes with the shown cartons,
 * then adds, moves or destroys to match. A box that is picked up or stored loses its carton and
 * gets a new one when it is loose again.
 */
#include "session/store_scene/store_scene_boxes.hpp"

#include <set>

#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Features::Inventory::Shared::ProductBoxStateDto;

// Scales the stored rotation to unit length, so (0, 0, 0, 2) becomes (0, 0, 0, 1). An all-zero
// rotation has no direction and would divide by zero, so near-zero lengths give the identity. The
// quaternion's constructor takes W first.
Engine::Quat RotationOf(const ProductBoxStateDto& box) {
    const auto rotation = box.Rotation();
    const Engine::Quat quaternion(rotation.W, rotation.X, rotation.Y, rotation.Z);
    const float length = glm::length(quaternion);
    return length > 1.0e-4F ? quaternion / length : Engine::IdentityRotation();
}

}  // namespace

StoreSceneBoxes::StoreSceneBoxes(Engine::Scene scene,
                                 std::shared_ptr<Features::Inventory::Client::InventoryReplica> replica)
    : _replica(std::move(replica)), _root(&scene.CreateObject(RootName)) {
    const auto lit = std::make_shared<Engine::Shader>(std::string("Pellowick/Lit"));
    _cardboard = Engine::FlatMaterial(lit, "Cardboard", {0.72F, 0.55F, 0.36F, 1.0F});
    _opened = Engine::FlatMaterial(lit, "CardboardOpened", {0.55F, 0.4F, 0.25F, 1.0F});
    // Refresh uses the replica unchecked; this early return, before anything can call it, is what
    // allows that.
    if (!_replica) {
        return;
    }
    _follow = InventoryFollow(*_replica, [this] { Refresh(); });
    Refresh();
}

StoreSceneBoxes::~StoreSceneBoxes() {
    // Ends the callbacks into this object before its root goes.
    _follow = {};
    if (auto* root = _root.Get()) {
        root->Destroy();
    }
}

bool StoreSceneBoxes::StandsLoose(const ProductBoxStateDto& box) {
    return box.HeldByPlayerId.empty() && box.HeldByEmployeeId.empty() && box.HeldByDroneId.empty() &&
           box.BoxStorageSlotId.empty();
}

Engine::SceneObject* StoreSceneBoxes::Carton(const std::string& boxEntityId) const {
    const auto found = _shown.find(boxEntityId);
    return found != _shown.end() ? found->second.Get() : nullptr;
}

void StoreSceneBoxes::Refresh() {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    std::set<std::string> loose;
    for (const auto& box : _replica->Capture().Boxes) {
        if (!StandsLoose(box)) {
            continue;
        }
        loose.insert(box.BoxEntityId);
        auto* carton = Carton(box.BoxEntityId);
        if (carton == nullptr) {
            carton = &root->CreateChild(box.BoxEntityId);
            // The box is centred on its parent, so the position set below is the carton's middle,
            // not its base.
            StoreSceneArt::Box(*carton, "Carton", Engine::Vec3(0.0F), {Width, Height, Depth},
                               box.IsOpen ? _opened : _cardboard, false);
            _shown[box.BoxEntityId] = carton;
        }
        const auto position = box.Position();
        carton->GetTransform().SetPositionAndRotation({position.X, position.Y, position.Z}, RotationOf(box));
    }
    for (auto entry = _shown.begin(); entry != _shown.end();) {
        if (loose.contains(entry->first)) {
            ++entry;
            continue;
        }
        if (auto* carton = entry->second.Get()) {
            carton->Destroy();
        }
        // Erasing yields the next entry, so the loop advances by itself only for cartons it keeps.
        entry = _shown.erase(entry);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
