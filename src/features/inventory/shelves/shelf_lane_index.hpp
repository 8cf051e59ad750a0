#pragma once

// Finds a shelf lane in the scene by its key: the shelf's entity id, a line
// feed and the lane id.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

std::string ShelfLaneKey(std::string_view shelfEntityId, std::string_view laneId);

class ShelfLaneIndex {
public:
    // Lists the fixture's lanes (inactive ones too) under their keys. Raises InvalidOperationError
    // ("Shelf lane key is already registered.") when a key is taken by another lane.
    void Register(ShelfFixture& fixture);
    // Forgets the fixture's lanes.
    void Unregister(const ShelfFixture& fixture);
    // The live lane with that key, or null.
    ShelfLaneEntity* TryGet(std::string_view shelfEntityId, std::string_view laneId) const;
    std::size_t Count() const noexcept { return _lanes.size(); }

private:
    struct Entry {
        Engine::ObjectRef<ShelfLaneEntity> Lane;
        const ShelfFixture* Fixture = nullptr;
    };
    std::map<std::string, Entry, std::less<>> _lanes;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
