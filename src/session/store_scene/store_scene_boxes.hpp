#pragma once

// The product boxes of the mirrored inventory drawn where they stand: one
// carton per box nobody holds and no rack or cart stores, at its replicated
// position and rotation, re-read on each applied commit and snapshot. A box
// picked up, stored or gone leaves the floor at once (what a player holds is
// that player's figure's to draw). Main thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "session/store_scene/inventory_follow.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneBoxes {
public:
    static constexpr const char* RootName = "[Boxes]";
    // A carton's size in metres (the starter boxes stand with their centre 0.2 m up).
    static constexpr float Width = 0.5F;
    static constexpr float Height = 0.36F;
    static constexpr float Depth = 0.36F;

    // Draws under a new "[Boxes]" object of `scene`; the replica must outlive this.
    StoreSceneBoxes(Engine::Scene scene, std::shared_ptr<Features::Inventory::Client::InventoryReplica> replica);
    StoreSceneBoxes(const StoreSceneBoxes&) = delete;
    StoreSceneBoxes& operator=(const StoreSceneBoxes&) = delete;
    ~StoreSceneBoxes();

    // Loose in the world: not held by a player, employee or drone, not in a storage slot.
    static bool StandsLoose(const Features::Inventory::Shared::ProductBoxStateDto& box);
    std::size_t ShownCount() const noexcept { return _shown.size(); }
    // The carton drawn for the box, or null.
    Engine::SceneObject* Carton(const std::string& boxEntityId) const;

private:
    void Refresh();

    std::shared_ptr<Features::Inventory::Client::InventoryReplica> _replica;
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::shared_ptr<Engine::Material> _cardboard;
    std::shared_ptr<Engine::Material> _opened;
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>> _shown;
    InventoryFollow _follow;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
