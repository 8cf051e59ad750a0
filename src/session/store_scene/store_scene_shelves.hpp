#pragma once

// The scene's shelves following the mirrored inventory: a shelf record the scene lacks (one built at run time)
// gets its fixture, and a shelf whose record the replica held and no longer holds (sold) loses it, re-read on each
// applied commit and snapshot. Added and Removing tell the store day's shopping world (Removing before the
// fixture goes). A shelf the scene cannot build is logged and skipped. Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <string>

#include "core/foundation/event.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "session/store_scene/inventory_follow.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneShelves {
public:
    using FixtureChange = std::function<void(Features::Inventory::Client::ShelfFixture&)>;

    // Follows the replica's current shelves at once; the scene and the replica must outlive this.
    StoreSceneShelves(StoreScene& scene, std::shared_ptr<Features::Inventory::Client::InventoryReplica> replica,
                      FixtureChange added, FixtureChange removing);
    StoreSceneShelves(const StoreSceneShelves&) = delete;
    StoreSceneShelves& operator=(const StoreSceneShelves&) = delete;
    ~StoreSceneShelves();

    // Applies the shelves of `world`; the fixtures added and removed.
    struct Changes {
        int Added = 0;
        int Removed = 0;
    };
    Changes Apply(const Features::Inventory::Shared::InventorySnapshotDto& world);

private:
    void Refresh();
    // `world` holds exactly the shelves followed now, each with its fixture in the scene.
    bool Follows(const Features::Inventory::Shared::InventorySnapshotDto& world) const;

    StoreScene& _scene;
    std::shared_ptr<Features::Inventory::Client::InventoryReplica> _replica;
    FixtureChange _added;
    FixtureChange _removing;
    std::set<std::string, std::less<>> _known;
    InventoryFollow _follow;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
