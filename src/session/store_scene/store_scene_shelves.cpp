/*
 * Keeps the scene's shelf fixtures in step with the shelf list of the inventory. A change in the
 * replica calls Refresh, which passes the current state to Apply. Apply returns early when Follows
 * finds nothing to do; otherwise it adds missing fixtures, removes those that left the list and
 * stores the new ids in _known. Removal looks only at ids from an earlier snapshot, so shelves
 * already standing survive an empty first one.
 */
#include "session/store_scene/store_scene_shelves.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace Quorvane::Pellowick::Session::StoreScene {

StoreSceneShelves::StoreSceneShelves(StoreScene& scene,
                                     std::shared_ptr<Features::Inventory::Client::InventoryReplica> replica,
                                     FixtureChange added, FixtureChange removing)
    : _scene(scene), _replica(std::move(replica)), _added(std::move(added)), _removing(std::move(removing)) {
    if (!_replica) {
        return;
    }
    // The callback holds this object's address. _follow is the last member and so is destroyed
    // first, before the state the callback uses.
    _follow = InventoryFollow(*_replica, [this] { Refresh(); });
    Refresh();
}

StoreSceneShelves::~StoreSceneShelves() = default;

void StoreSceneShelves::Refresh() {
    // An exception ends here instead of reaching the replica's notification. _known is then still
    // the old set, so the next change compares against it again.
    try {
        Apply(_replica->State());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[StoreScene] shelves not followed: %s\n", error.what());
    }
}

bool StoreSceneShelves::Follows(const Features::Inventory::Shared::InventorySnapshotDto& world) const {
    if (world.Shelves.size() != _known.size()) {
        return false;
    }
    const auto held = [&](std::string_view id) {
        return std::any_of(world.Shelves.begin(), world.Shelves.end(),
                           [&](const auto& shelf) { return shelf.ShelfEntityId == id; });
    };
    return std::all_of(world.Shelves.begin(), world.Shelves.end(),
                       [&](const auto& shelf) {
                           // A listed shelf without a fixture makes this false, so a shelf that
                           // failed to build is tried again on the next Apply.
                           return _known.contains(shelf.ShelfEntityId) &&
                                  _scene.FindShelf(shelf.ShelfEntityId) != nullptr;
                       }) &&
           std::all_of(_known.begin(), _known.end(), held);
}

StoreSceneShelves::Changes StoreSceneShelves::Apply(const Features::Inventory::Shared::InventorySnapshotDto& world) {
    Changes changes;
    if (Follows(world)) {
        return changes;  // the usual commit: stock moved, no shelf came or went
    }
    std::set<std::string, std::less<>> present;
    for (const auto& shelf : world.Shelves) {
        // Recorded even if building fails below, since _known follows the records and not the
        // fixtures.
        present.insert(shelf.ShelfEntityId);
        if (_scene.FindShelf(shelf.ShelfEntityId) != nullptr) {
            continue;
        }
        Features::Inventory::Client::ShelfFixture* fixture = nullptr;
        try {
            fixture = _scene.AddShelf(shelf);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "[StoreScene] shelf %s not built: %s\n", shelf.ShelfEntityId.c_str(), error.what());
        }
        if (fixture != nullptr) {
            ++changes.Added;
            if (_added) {
                _added(*fixture);
            }
        }
    }
    std::vector<std::string> gone;
    // The set is sorted, so shelves leave in the order of their ids.
    for (const auto& id : _known) {
        if (!present.contains(id) && _scene.FindShelf(id) != nullptr) {
            gone.push_back(id);
        }
    }
    for (const auto& id : gone) {
        if (_removing) {
            _removing(*_scene.FindShelf(id));
        }
        if (_scene.RemoveShelf(id)) {
            ++changes.Removed;
        }
    }
    _known = std::move(present);
    return changes;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
