/*
 * Checks that scene lanes take their records, once through the replica's notifications and once by
 * calling Apply directly. Each test edits a copy of the packaged world, while the untouched
 * original supplies the expected values.
 */
#include "session/store_scene/store_scene_lanes.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Features::Inventory::Client::InventoryReplica;
using Features::Inventory::Client::ShelfLaneEntity;
using Features::Inventory::Shared::InventorySnapshotDto;

class StoreSceneLanesTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
        // The tests index shelf 0 and its lanes 0 and 1 unchecked, so too small a world must stop
        // here.
        ASSERT_FALSE(packaged.World.Shelves.empty());
        ASSERT_GE(packaged.World.Shelves[0].Lanes.size(), 2U);
    }

    // Finds a lane by position, not id, so comparisons hold only while fixtures and their lanes
    // come in the order of the world's records.
    ShelfLaneEntity& Lane(std::size_t shelf, std::size_t lane) const {
        return *store->ShelfFixtures[shelf]->Object().GetComponentsInChildren<ShelfLaneEntity>(true)[lane];
    }

    // Sends the world through its encoded form and a staged commit, so lanes that follow the
    // replica hear of it.
    void Install(const InventorySnapshotDto& world) const {
        auto stage = replica->Stage(Features::Inventory::Shared::Testing::Encode(world));
        stage->Commit();
        stage->Dispose();
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
    std::shared_ptr<InventoryReplica> replica = std::make_shared<InventoryReplica>();
};

TEST_F(StoreSceneLanesTest, LanesShowTheReplicasQuantitiesAsEachSnapshotArrives) {
    InventorySnapshotDto world = packaged.World;
    world.Shelves[0].Lanes[0].Quantity = 1;
    Install(world);
    // Built after the first install, so the values below come from the constructor's own Refresh;
    // the second install tests the callback.
    StoreSceneLanes lanes(*store, replica);
    EXPECT_EQ(Lane(0, 0).Quantity(), 1);
    EXPECT_EQ(Lane(0, 1).Quantity(), packaged.World.Shelves[0].Lanes[1].Quantity);

    world.Shelves[0].Lanes[0].Quantity = 0;
    world.Shelves[0].Lanes[1].Quantity = 0;
    Install(world);
    EXPECT_EQ(Lane(0, 0).Quantity(), 0);
    EXPECT_EQ(Lane(0, 1).Quantity(), 0);
}

TEST_F(StoreSceneLanesTest, ARefusedRecordLeavesItsLaneAndTheOthersFollow) {
    InventorySnapshotDto world = packaged.World;
    // Read before Apply, as the value the refused lane must still show.
    const auto kept = Lane(0, 0).Quantity();
    world.Shelves[0].Lanes[0].ProductId = "product.nowhere";
    world.Shelves[0].Lanes[1].Quantity = 0;
    // Copied after the edits above and given an id no fixture has, so its lanes must add nothing
    // to the count.
    auto stranger = world.Shelves[0];
    stranger.ShelfEntityId = "shelf.nowhere";
    world.Shelves.push_back(stranger);

    const std::int32_t applied = StoreSceneLanes::Apply(*store, world);

    EXPECT_EQ(Lane(0, 0).Quantity(), kept);
    EXPECT_EQ(Lane(0, 0).ProductId(), packaged.World.Shelves[0].Lanes[0].ProductId);
    EXPECT_EQ(Lane(0, 1).Quantity(), 0);
    std::int32_t lanesInScene = 0;
    for (const auto& shelf : packaged.World.Shelves) {
        lanesInScene += static_cast<std::int32_t>(shelf.Lanes.size());
    }
    // All packaged lanes but the refused one count, unedited ones through the equality check: 12
    // lanes would give 11.
    EXPECT_EQ(applied, lanesInScene - 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
