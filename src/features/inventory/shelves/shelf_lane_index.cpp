/*
 * Maps a shelf id and lane id to a lane component, and remembers which fixture put it there.
 * Register fills in a fixture's lanes, TryGet looks one up through the same key builder, and
 * Unregister goes by the fixture's address, so it still finds the entries after a shelf or lane id
 * has changed.
 */
#include "features/inventory/shelves/shelf_lane_index.hpp"

#include <vector>

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

std::string ShelfLaneKey(std::string_view shelfEntityId, std::string_view laneId) {
    std::string key;
    key.reserve(shelfEntityId.size() + 1 + laneId.size());
    key.append(shelfEntityId).append(1, '\n').append(laneId);
    return key;
}

void ShelfLaneIndex::Register(ShelfFixture& fixture) {
    std::vector<std::pair<std::string, ShelfLaneEntity*>> found;
    for (auto* lane : fixture.Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
        // A lane below this object that answers to another fixture is left for that fixture to
        // register.
        if (lane->Fixture() != &fixture) {
            continue;
        }
        auto key = ShelfLaneKey(fixture.ShelfEntityId(), lane->LaneId());
        const auto existing = _lanes.find(key);
        // An entry whose lane is destroyed, or that already holds this lane, does not block the
        // key, so registering a fixture again is allowed.
        const bool taken = existing != _lanes.end() && existing->second.Lane.IsAlive() &&
                           existing->second.Lane.Get() != lane;
        for (const auto& pending : found) {
            if (pending.first == key) {
                throw Foundation::InvalidOperationError("Shelf lane key is already registered.");
            }
        }
        if (taken) {
            throw Foundation::InvalidOperationError("Shelf lane key is already registered.");
        }
        found.emplace_back(std::move(key), lane);
    }
    // Written after the last key has passed, so a clash leaves the index unchanged.
    for (auto& [key, lane] : found) {
        _lanes[key] = Entry{lane, &fixture};
    }
}

void ShelfLaneIndex::Unregister(const ShelfFixture& fixture) {
    std::erase_if(_lanes, [&fixture](const auto& entry) { return entry.second.Fixture == &fixture; });
}

ShelfLaneEntity* ShelfLaneIndex::TryGet(std::string_view shelfEntityId, std::string_view laneId) const {
    const auto found = _lanes.find(ShelfLaneKey(shelfEntityId, laneId));
    return found != _lanes.end() ? found->second.Lane.Get() : nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
