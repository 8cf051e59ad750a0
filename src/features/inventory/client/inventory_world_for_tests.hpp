/*
 * Builds the fixed snapshot that tests start from, and the commits that would move it one step on.
 * TestWorld makes its records through TestBox and CartBox; the commit builders look a box or lane
 * up in a given world, copy it and change the copy, so the world itself stays as it was. Each
 * changed box or lane gets its revision raised by one. To chain commits, a test has to pass in a
 * world that already holds the earlier result.
 */
#pragma once

// A small store for replica and client-runtime tests: two products, one shelf
// with three lanes, a box in player.1's hand, a five-box delivery column and
// three boxes on the hand cart. Every record passes the replica's checks.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Testing {

using namespace Shared;

inline constexpr const char* Cola = "product.cola";
inline constexpr const char* Milk = "product.milk";
inline constexpr const char* Player = "player.1";
inline constexpr const char* OtherPlayer = "player.2";

inline ProductBoxStateDto TestBox(const std::string& id, const std::string& product, std::int32_t quantity,
                                  std::uint32_t revision = 1) {
    ProductBoxStateDto box;
    box.SetBoxEntityId(id);
    box.EnsurePhysics().AuthorityEpoch = 1;
    box.ProductId = product;
    // Storage type and capacity follow from the product and must agree with the rules in
    // TestWorld: Milk is refrigerated with 12 units, anything else ambient with 24.
    box.StorageType = product == Milk ? InventoryStorageType::Refrigerated : InventoryStorageType::Ambient;
    box.Capacity = product == Milk ? 12 : 24;
    box.RemainingQuantity = quantity;
    box.Revision = revision;
    return box;
}

inline ProductBoxStateDto CartBox(const std::string& id, std::int32_t index, const std::string& product,
                                  std::int32_t quantity) {
    auto box = TestBox(id, product, quantity);
    box.BoxStorageSlotId = InventoryWireContract::CartSlot(index);
    // A box that is not full counts as open: 5 of 24 is open, 24 of 24 would be closed.
    box.IsOpen = quantity < box.Capacity;
    return box;
}

// Column 3 holds box.col.1 (bottom) to box.col.5 (top); box.col.other stands alone in column 4.
inline InventorySnapshotDto TestWorld() {
    InventorySnapshotDto world;
    world.Products = {InventoryProductRuleDto{Cola, InventoryStorageType::Ambient, 24},
                      InventoryProductRuleDto{Milk, InventoryStorageType::Refrigerated, 12}};
    world.Shelves = {
        ShelfFixtureStateDto{"shelf.1",
                             InventoryStorageType::Ambient,
                             {1.0f, 0.0f, 1.0f},
                             {ShelfLaneStateDto{"lane.1", Cola, 10, 24, 3}, ShelfLaneStateDto{"lane.2", "", 0, 0, 0},
                              ShelfLaneStateDto{"lane.3", Cola, 0, 24, 1}}}};
    // The hand-held box has no storage slot or delivery column. Its holder here and the first
    // carry slot below describe the same fact and must be changed together.
    auto held = TestBox("box.held", Cola, 20, 4);
    held.HeldByPlayerId = Player;
    held.IsOpen = true;
    world.Boxes.push_back(held);
    for (int layer = 0; layer < 5; ++layer) {
        auto box = TestBox("box.col." + std::to_string(layer + 1), Cola, 24);
        box.DeliveryColumn = 3;
        // Layers 0 to 4 sit at heights 0.25, 0.75, 1.25, 1.75 and 2.25, so the boxes are half a
        // unit apart.
        box.SetPosition(PhysicsPositionDto{2.0f, 0.25f + 0.5f * static_cast<float>(layer), 3.0f});
        world.Boxes.push_back(box);
    }
    auto other = TestBox("box.col.other", Cola, 24);
    other.DeliveryColumn = 4;
    other.SetPosition(PhysicsPositionDto{3.0f, 0.75f, 3.0f});
    world.Boxes.push_back(other);
    world.Boxes.push_back(CartBox("box.cart.a", 0, Cola, 5));
    // Cart index 1 is left free, which gives tests a gap between used slots. This box holds 0 of
    // 12, so it is open and has nothing to restock from.
    world.Boxes.push_back(CartBox("box.cart.b", 2, Milk, 0));
    world.Boxes.push_back(CartBox("box.cart.c", 3, Cola, 7));
    // The first slot names the box, kind and product of box.held; the second player has empty ids,
    // which means empty hands, though the kind is still filled in.
    world.CarrySlots = {PlayerCarryStateDto{Player, "box.held", NetworkCarryableKind::ProductBox, Cola, 2},
                        PlayerCarryStateDto{OtherPlayer, "", NetworkCarryableKind::ProductBox, "", 1}};
    return world;
}

inline InventoryCommitDto TestCommit(InventoryOperationKind operation, const std::string& actor = Player,
                                     const std::string& requestId = "0123456789abcdef0123456789abcdef") {
    InventoryCommitDto commit;
    commit.RequestId = requestId;
    commit.Operation = operation;
    commit.ActorPlayerId = actor;
    return commit;
}

// The result refers into the given world, so it is valid only while that world lives and its box
// list is unchanged. An unknown id throws, which ends the test at the lookup.
inline const ProductBoxStateDto& BoxIn(const InventorySnapshotDto& world, const std::string& id) {
    for (const auto& box : world.Boxes) {
        if (box.BoxEntityId == id) {
            return box;
        }
    }
    throw std::runtime_error("no such box in the test world: " + id);
}

inline ShelfLaneStateDto LaneIn(const InventorySnapshotDto& world, const std::string& laneId) {
    // Only the first shelf is searched, and a world without shelves throws from at(0). The lane is
    // returned as a copy, so callers may edit it freely.
    for (const auto& lane : world.Shelves.at(0).Lanes) {
        if (lane.LaneId == laneId) {
            return lane;
        }
    }
    throw std::runtime_error("no such lane in the test world: " + laneId);
}

// A restock of `units` from `boxId` onto lane `laneId` of shelf.1, as the host would publish it for `actor`;
// a box in hand carries the actor's carry slot.
inline InventoryCommitDto RestockCommit(const InventorySnapshotDto& world, const std::string& boxId,
                                        const std::string& laneId, std::int32_t units, const std::string& requestId,
                                        const std::string& actor = Player) {
    auto commit = TestCommit(InventoryOperationKind::Restock, actor, requestId);
    commit.Box = BoxIn(world, boxId);
    if (!commit.Box->HeldByPlayerId.empty()) {
        for (const auto& carry : world.CarrySlots) {
            if (carry.PlayerId == actor) {
                // The slot is copied with its revision as it stands, since a restock changes the
                // box and not what the hand holds.
                commit.CarrySlot = carry;
            }
        }
    }
    // With 5 units from box.held to lane.1, the box goes from 20 to 15 and revision 4 to 5, and
    // the lane from 10 to 15 and revision 3 to 4. Nothing limits the units here, so a test can
    // also build a commit that takes too much.
    commit.Box->RemainingQuantity -= units;
    commit.Box->IsOpen = true;
    commit.Box->Revision += 1;
    commit.ShelfEntityId = "shelf.1";
    commit.Lane = LaneIn(world, laneId);
    // A lane without a product, such as lane.2 with capacity 0, takes on the box's product and a
    // capacity of 24.
    commit.Lane->ProductId = commit.Box->ProductId;
    commit.Lane->Capacity = 24;
    commit.Lane->Quantity += units;
    commit.Lane->Revision += 1;
    commit.TransferredQuantity = units;
    return commit;
}

// A customer taking one unit from `laneId`.
inline InventoryCommitDto CustomerTakeCommit(const InventorySnapshotDto& world, const std::string& laneId,
                                             const std::string& requestId = "take.1") {
    auto commit = TestCommit(InventoryOperationKind::CustomerTake, "customer.1", requestId);
    commit.ShelfEntityId = "shelf.1";
    commit.Lane = LaneIn(world, laneId);
    // For lane.1 this gives quantity 9 and revision 4. Pick a lane that has stock, as the quantity
    // is lowered without a check.
    commit.Lane->Quantity -= 1;
    commit.Lane->Revision += 1;
    commit.TransferredQuantity = 1;
    return commit;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Testing
