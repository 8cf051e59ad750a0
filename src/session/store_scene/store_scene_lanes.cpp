/*
 * Copies mirrored shelf records into the lanes of the scene's fixtures. The constructor hooks the
 * replica and applies it once; afterwards the follow's callback runs Refresh, which captures a
 * snapshot and hands it to Apply. Apply is static and keeps nothing between calls, matching by
 * shelf id first and lane id second.
 */
#include "session/store_scene/store_scene_lanes.hpp"

#include <cstdio>
#include <exception>

#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

using Features::Inventory::Client::ShelfLaneEntity;

StoreSceneLanes::StoreSceneLanes(StoreScene& scene,
                                 std::shared_ptr<Features::Inventory::Client::InventoryReplica> replica)
    : _scene(scene), _replica(std::move(replica)) {
    // Without a replica nothing is hooked, so Refresh, which dereferences it, is never reached.
    if (!_replica) {
        return;
    }
    // The callback keeps `this`, so the object must stay at its address; the deleted copy
    // operations see to that.
    _follow = InventoryFollow(*_replica, [this] { Refresh(); });
    Refresh();
}

StoreSceneLanes::~StoreSceneLanes() = default;

void StoreSceneLanes::Refresh() { Apply(_scene, _replica->Capture()); }

std::int32_t StoreSceneLanes::Apply(const StoreScene& scene,
                                    const Features::Inventory::Shared::InventorySnapshotDto& world) {
    std::int32_t applied = 0;
    for (const auto& shelf : world.Shelves) {
        for (auto* fixture : scene.ShelfFixtures) {
            if (fixture == nullptr || fixture->ShelfEntityId() != shelf.ShelfEntityId) {
                continue;
            }
            for (auto* lane : fixture->Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
                for (const auto& record : shelf.Lanes) {
                    if (record.LaneId != lane->LaneId()) {
                        continue;
                    }
                    // An equal lane counts as applied without a write, so repeating a snapshot
                    // still returns the full count.
                    if (lane->Quantity() == record.Quantity && lane->ProductId() == record.ProductId) {
                        ++applied;
                        continue;
                    }
                    // Caught lane by lane, so one refusal doesn't stop the rest.
                    try {
                        lane->ApplyNetworkState(&record);
                        // Reading the lane back decides the count: a record of 5 on a lane still
                        // showing 3 adds 0.
                        applied += lane->Quantity() == record.Quantity && lane->ProductId() == record.ProductId ? 1 : 0;
                    } catch (const std::exception& error) {
                        std::fprintf(stderr, "[StoreScene] lane %s/%s kept its state: %s\n",
                                     shelf.ShelfEntityId.c_str(), record.LaneId.c_str(), error.what());
                    }
                }
            }
        }
    }
    return applied;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
