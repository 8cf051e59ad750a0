/*
 * Runs one shelf life cycle against a real scene: the packaged shelves, one built at run time,
 * then that one and a packaged one sold. Each step installs a snapshot in the replica, and the
 * StoreSceneShelves under test reacts within the commit, so results are checked straight
 * afterwards. The callbacks record ids, and the navigation mesh is sampled to see that the floor
 * is blocked and freed with the fixtures.
 */
#include "session/store_scene/store_scene_shelves.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Inventory::Client::InventoryReplica;
using Features::Inventory::Client::ShelfFixture;
using Features::Inventory::Client::ShelfLaneEntity;
using Features::Inventory::Shared::InventorySnapshotDto;

class StoreSceneShelvesTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
        // Later steps take the first packaged shelf, and front() on an empty list would be
        // undefined.
        ASSERT_FALSE(packaged.World.Shelves.empty());
    }

    // Sends the world through the replica's own encode, stage and commit path, so the follower is
    // told as on a real update. The method can be const because it changes the replica and not the
    // pointer to it.
    void Install(const InventorySnapshotDto& world) const {
        auto stage = replica->Stage(Features::Inventory::Shared::Testing::Encode(world));
        stage->Commit();
        stage->Dispose();
    }

    // The packaged world with a shelf built in the open floor behind the counter.
    InventorySnapshotDto WithBuiltShelf() const {
        // Works on a copy, so packaged.World keeps its original shelves for the sale step later.
        auto world = packaged.World;
        auto built = world.Shelves.front();
        built.ShelfEntityId = "shelf.built.1";
        built.Position = {-3.0F, 0.0F, 0.0F};
        for (auto& lane : built.Lanes) {
            // A lane without a product stays at 0, and the others get 1, so both kinds of lane are
            // applied and compared.
            lane.Quantity = lane.ProductId.empty() ? 0 : 1;
        }
        world.Shelves.push_back(built);
        return world;
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
    std::shared_ptr<InventoryReplica> replica = std::make_shared<InventoryReplica>();
};

TEST_F(StoreSceneShelvesTest, BuiltShelvesStandInTheSceneAndSoldOnesLeaveIt) {
    std::vector<std::string> added;
    std::vector<std::string> removing;
    // Declared after the two lists its callbacks write to, so it is destroyed before them.
    StoreSceneShelves shelves(
        *store, replica, [&](ShelfFixture& fixture) { added.push_back(fixture.ShelfEntityId()); },
        [&](ShelfFixture& fixture) {
            EXPECT_NE(store->FindShelf(fixture.ShelfEntityId()), nullptr) << "told before the fixture goes";
            removing.push_back(fixture.ShelfEntityId());
        });
    const std::size_t packagedCount = store->ShelfFixtures.size();
    EXPECT_TRUE(added.empty()) << "an empty mirror removes nothing";
    // Adds nothing, but it puts the packaged ids into _known; without this step the sale of a
    // packaged shelf would not be noticed.
    Install(packaged.World);
    EXPECT_TRUE(added.empty()) << "the packaged shelves stand already";

    const auto world = WithBuiltShelf();
    Install(world);
    // Exactly one entry shows that the packaged shelves were not announced again when the list
    // grew.
    ASSERT_EQ(added, std::vector<std::string>{"shelf.built.1"});
    auto* built = store->FindShelf("shelf.built.1");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(store->ShelfFixtures.size(), packagedCount + 1);
    const auto lanes = built->Object().GetComponentsInChildren<ShelfLaneEntity>(true);
    EXPECT_EQ(lanes.size(), world.Shelves.back().Lanes.size());
    // Each of its lanes takes its record (as the inventory's scene binding applies it).
    for (auto* lane : lanes) {
        const auto& records = world.Shelves.back().Lanes;
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const auto& candidate) { return candidate.LaneId == lane->LaneId(); });
        ASSERT_NE(record, records.end()) << lane->LaneId();
        // The iterator is turned into a plain pointer to the record, which stays valid because the
        // world is a constant local.
        lane->ApplyNetworkState(&*record);
        EXPECT_EQ(lane->Quantity(), record->Quantity) << lane->LaneId();
        EXPECT_EQ(lane->ProductId(), record->ProductId) << lane->LaneId();
    }
    // The mesh routes round the new shelf.
    const Vec3 centre = built->Object().GetTransform().Position();
    Vec3 sampled{};
    ASSERT_TRUE(store->ShoppingNavigation()->SamplePosition(centre, 2.0F, sampled));
    // The height is left out, so the nearest walkable point must lie more than 0.2 to the side of
    // the shelf's centre.
    EXPECT_GT(glm::length(Vec3(sampled.x - centre.x, 0.0F, sampled.z - centre.z)), 0.2F);

    // Sold: the built shelf and a packaged one leave; the mirror keeps the rest.
    auto sold = packaged.World;
    const std::string packagedId = sold.Shelves.front().ShelfEntityId;
    // Read before the sale is installed, since the fixture cannot be found afterwards.
    const Vec3 packagedCentre = store->FindShelf(packagedId)->Object().GetTransform().Position();
    sold.Shelves.erase(sold.Shelves.begin());
    Install(sold);
    // The floor where each stood is walkable again, the packaged shelf's (built into the first mesh) too.
    for (const Vec3& stood : {centre, packagedCentre}) {
        // The search radius drops from 2.0 to 0.3, so the point must come from the spot where the
        // shelf stood and not from the floor around it.
        ASSERT_TRUE(store->ShoppingNavigation()->SamplePosition(stood, 0.3F, sampled)) << stood.x << ", " << stood.z;
        EXPECT_LT(glm::length(Vec3(sampled.x - stood.x, 0.0F, sampled.z - stood.z)), 0.05F)
            << stood.x << ", " << stood.z;
    }
    // Both leave in one commit, in the sorted order of _known, whatever order they were added in.
    EXPECT_EQ(removing, (std::vector<std::string>{packagedId, "shelf.built.1"}));
    EXPECT_EQ(store->FindShelf("shelf.built.1"), nullptr);
    EXPECT_EQ(store->FindShelf(packagedId), nullptr);
    // One built shelf came and went and one packaged shelf left, so the count ends one below the
    // start.
    EXPECT_EQ(store->ShelfFixtures.size(), packagedCount - 1);
    EXPECT_EQ(added.size(), 1U);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
