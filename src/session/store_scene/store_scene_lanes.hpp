#pragma once

// The scene's shelf lanes following the mirrored inventory: every lane shows the
// product and quantity of its record in the replica, re-read on each applied
// commit and snapshot. A record the lane refuses (a product the catalog lacks,
// a quantity over the capacity) leaves that lane as it was. Main thread only.

#include <cstdint>
#include <memory>

#include "core/foundation/event.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "session/store_scene/inventory_follow.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneLanes {
public:
    // Shows the replica's current lanes at once; the scene and the replica must outlive this.
    StoreSceneLanes(StoreScene& scene, std::shared_ptr<Features::Inventory::Client::InventoryReplica> replica);
    StoreSceneLanes(const StoreSceneLanes&) = delete;
    StoreSceneLanes& operator=(const StoreSceneLanes&) = delete;
    ~StoreSceneLanes();

    // Applies every lane record of `world` to the scene's lane of the same shelf and lane id; returns how many
    // lanes took their record.
    static std::int32_t Apply(const StoreScene& scene, const Features::Inventory::Shared::InventorySnapshotDto& world);

private:
    void Refresh();

    StoreScene& _scene;
    std::shared_ptr<Features::Inventory::Client::InventoryReplica> _replica;
    InventoryFollow _follow;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
