/*
 * Feeds one inventory replica a series of whole snapshots and checks after each which cartons
 * StoreSceneBoxes draws and where. The first snapshot is committed before the boxes are built, so
 * the constructor has to draw what the replica already holds. The later ones reach the same living
 * object through its own following of the replica.
 */
#include "session/store_scene/store_scene_boxes.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Features::Inventory::Client::InventoryReplica;
using Features::Inventory::Shared::InventorySnapshotDto;
using Features::Inventory::Shared::ProductBoxStateDto;

class StoreSceneBoxesTest : public Engine::Testing::EngineTest {
protected:
    // Replaces the replica's whole inventory through its encoded form, staged and then committed.
    // The test reads the cartons as soon as this returns, without running a frame, so the redraw
    // has to happen within the commit.
    void Install(const InventorySnapshotDto& world) const {
        auto stage = replica->Stage(Features::Inventory::Shared::Testing::Encode(world));
        stage->Commit();
        stage->Dispose();
    }

    Testing::PackagedStoreContent packaged;
    std::shared_ptr<InventoryReplica> replica = std::make_shared<InventoryReplica>();
};

TEST_F(StoreSceneBoxesTest, OnlyLooseBoxesStandInTheWorldWhereTheReplicaPutsThem) {
    InventorySnapshotDto world = packaged.World;
    // Box 0 goes away and comes back, box 1 moves and the last box is deleted; with fewer than
    // three boxes two of these roles would fall on the same box.
    ASSERT_GE(world.Boxes.size(), 3U);
    Install(world);
    StoreSceneBoxes boxes(_engine.Scenes().ActiveScene(), replica);
    // Holds only while every box of the packaged world is loose.
    ASSERT_EQ(boxes.ShownCount(), world.Boxes.size());
    const auto& first = world.Boxes[0];
    const auto at = boxes.Carton(first.BoxEntityId)->GetTransform().Position();
    EXPECT_FLOAT_EQ(at.x, first.Position().X);
    EXPECT_FLOAT_EQ(at.z, first.Position().Z);

    // Held by a player, carried by staff, stored in a rack slot: off the floor; the one left moves with its record.
    const struct {
        const char* What;
        void (*Change)(InventorySnapshotDto&);
    } away[] = {
        {"held",
         [](InventorySnapshotDto& changed) {
             auto& box = changed.Boxes[0];
             box.HeldByPlayerId = "player-2";
             // The hold is written on both sides, in the box's record and in the player's carry
             // slot, so that the two agree.
             changed.CarrySlots.push_back(
                 {"player-2", box.BoxEntityId, Features::Inventory::Shared::NetworkCarryableKind::ProductBox,
                  box.ProductId, 1});
         }},
        {"carried by staff", [](InventorySnapshotDto& changed) { changed.Boxes[0].HeldByEmployeeId = "employee.1"; }},
        {"racked", [](InventorySnapshotDto& changed) { changed.Boxes[0].BoxStorageSlotId = "rack.1/slot.1"; }},
    };
    for (const auto& change : away) {
        // Each case starts from the untouched world, so that box 0 has just one reason to be away.
        auto changed = world;
        change.Change(changed);
        changed.Boxes[1].SetPosition(Features::Inventory::Shared::PhysicsPositionDto{4.0F, 0.2F, 1.0F});
        Install(changed);
        EXPECT_EQ(boxes.Carton(first.BoxEntityId), nullptr) << change.What;
        EXPECT_EQ(boxes.ShownCount(), world.Boxes.size() - 1) << change.What;
        EXPECT_FLOAT_EQ(boxes.Carton(world.Boxes[1].BoxEntityId)->GetTransform().Position().x, 4.0F);
    }

    // Set down again, it stands where it was dropped; a box the store no longer has is gone.
    auto dropped = world;
    dropped.Boxes[0].SetPosition(Features::Inventory::Shared::PhysicsPositionDto{2.5F, 0.2F, -1.0F});
    dropped.Boxes.pop_back();
    Install(dropped);
    ASSERT_NE(boxes.Carton(first.BoxEntityId), nullptr);
    EXPECT_FLOAT_EQ(boxes.Carton(first.BoxEntityId)->GetTransform().Position().x, 2.5F);
    EXPECT_EQ(boxes.Carton(world.Boxes.back().BoxEntityId), nullptr);
    // Box 0 is back and the last box is gone: of three packaged boxes, two are shown.
    EXPECT_EQ(boxes.ShownCount(), world.Boxes.size() - 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
