/*
 * Runs commits and snapshots through the mirror's checks and compares the exact message of the
 * refusal, with an empty string standing for acceptance. Commit tests share a small mirror and
 * slot index built anew for each test; they typically start from a commit that passes and then
 * spoil one part of it. An accepted commit is not applied, so later steps in a test still meet the
 * same mirror unless the test edits it by hand. Snapshot tests work on a snapshot of their own,
 * which a passing check also rewrites. The remaining tests call the static helpers directly with
 * plain values.
 */
#include "features/inventory/client/inventory_replica_validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using namespace Shared;
using Kind = InventoryOperationKind;

// The message of the refusal, or "" when the record passes.
std::string Refusal(const std::function<void()>& check) {
    // Only InvalidOperationError is turned into text. An exception of another type passes through
    // and fails the test, so it cannot be mistaken for a refusal.
    try {
        check();
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
    return {};
}

// Starts a box at revision 1 with a closed lid and no holder, slot or delivery column. The storage
// type is left at its default, which the derived rules further down show to be Ambient, so a
// refrigerated box must have it set by the test.
ProductBoxStateDto Box(const std::string& id, const std::string& product, std::int32_t quantity,
                       std::int32_t capacity) {
    ProductBoxStateDto box;
    box.SetBoxEntityId(id);
    // The epoch starts at 1, as the revision does. A box that changes hands or slots is therefore
    // sent with 2 in both, and repeating epoch 1 is refused.
    box.EnsurePhysics().AuthorityEpoch = 1;
    box.ProductId = product;
    box.RemainingQuantity = quantity;
    box.Capacity = capacity;
    box.Revision = 1;
    return box;
}

ShelfLaneStateDto Lane(const std::string& id, const std::string& product, std::int32_t quantity, std::int32_t capacity,
                       std::uint32_t revision) {
    return ShelfLaneStateDto{id, product, quantity, capacity, revision};
}

// With the defaults this is an empty hand at revision 1. Its kind still reads ProductBox although
// nothing is held, so the held id has to tell an empty hand from a full one.
PlayerCarryStateDto Carry(const std::string& player, const std::string& held = "", const std::string& content = "",
                          std::uint32_t revision = 1) {
    return PlayerCarryStateDto{player, held, NetworkCarryableKind::ProductBox, content, revision};
}

// Holds the mirror that commits are judged against. Several tests reach into it by position, so
// the order in which the constructor adds boxes, lanes and carry slots matters.
class InventoryReplicaValidationTest : public ::testing::Test {
protected:
    InventoryReplicaValidationTest() {
        // The capacity of 40 for product.big lies above the limit of 32 units per transfer. A
        // transfer of 33 still fits the box and the lane, so a refusal can only come from that
        // limit.
        _mirror.Products = {InventoryProductRuleDto{"product.cola", InventoryStorageType::Ambient, 24},
                            InventoryProductRuleDto{"product.big", InventoryStorageType::Ambient, 40},
                            InventoryProductRuleDto{"product.milk", InventoryStorageType::Refrigerated, 12}};
        // The three lanes cover the distinct states: partly filled, unlabelled with capacity 0,
        // and labelled but empty. Their revisions are 3, 0 and 5, so a valid change must arrive
        // with 4, 1 and 6.
        _mirror.Shelves = {ShelfFixtureStateDto{"shelf.1",
                                                InventoryStorageType::Ambient,
                                                {1.0f, 0.0f, 1.0f},
                                                {Lane("lane.1", "product.cola", 10, 24, 3), Lane("lane.2", "", 0, 0, 0),
                                                 Lane("lane.3", "product.big", 0, 40, 5)}}};
        // The box and the first carry slot have to agree about player.1. Both sit at index 0 of
        // their lists, where later tests edit or copy them directly.
        auto held = Box("box.held", "product.big", 40, 40);
        held.HeldByPlayerId = "player.1";
        held.IsOpen = true;
        AddBox(held);
        _mirror.CarrySlots = {Carry("player.1", "box.held", "product.big", 4), Carry("player.2")};
        // The column is set through the returned reference, after the box has entered the mirror.
        // The slot index is unaffected, because this box has no storage slot.
        AddBox(Box("box.stack", "product.cola", 24, 24)).DeliveryColumn = 3;
    }

    // Adds a box and keeps the slot index in step with it. The returned reference lasts only until
    // the next box is added, since the vector may move its elements. Changing a slot through that
    // reference would leave the index behind.
    ProductBoxStateDto& AddBox(ProductBoxStateDto box) {
        if (!box.BoxStorageSlotId.empty()) {
            // The ids are copied into the index before the box is moved into the vector, after
            // which its strings could no longer be relied on.
            _slots[box.BoxStorageSlotId] = box.BoxEntityId;
        }
        _mirror.Boxes.push_back(std::move(box));
        return _mirror.Boxes.back();
    }

    // Puts a cola box of capacity 24 into the cart slot with this index. Going through AddBox
    // means the slot also counts as occupied in the index.
    ProductBoxStateDto& AddCartBox(const std::string& id, std::int32_t index, std::int32_t quantity) {
        auto box = Box(id, "product.cola", quantity, 24);
        box.BoxStorageSlotId = InventoryWireContract::CartSlot(index);
        return AddBox(box);
    }

    // Gives the mirrored state for a test to copy and change, so revisions and quantities start
    // from what the check will compare against. The runtime_error for an unknown id is not one
    // that Refusal catches, so a mistyped id fails the test.
    const ProductBoxStateDto& Mirrored(const std::string& id) const {
        for (const auto& box : _mirror.Boxes) {
            if (box.BoxEntityId == id) {
                return box;
            }
        }
        throw std::runtime_error("no such box in the test mirror");
    }

    // The default actor is player.1, whose hand is already full. Tests that need a free hand pass
    // player.2 instead.
    static InventoryCommitDto Commit(Kind operation, const std::string& actor = "player.1") {
        InventoryCommitDto commit;
        commit.RequestId = "0123456789abcdef0123456789abcdef";
        commit.Operation = operation;
        commit.ActorPlayerId = actor;
        return commit;
    }

    // Takes the commit by value, so the check normalises a copy and the caller can edit its own
    // commit and check it again. The validation is built on each call and refers to the mirror as
    // it stands then.
    std::string Check(InventoryCommitDto commit) const {
        return Refusal([&] { InventoryReplicaValidation(_mirror, _slots).ValidateCommit(&commit); });
    }

    // A restock of `units` from the held box onto lane.3.
    InventoryCommitDto HandRestock(std::int32_t units) const {
        // Builds a balanced transfer. With 5 units the box goes from 40 to 35 at revision 2 and
        // the lane from 0 to 5 at revision 6. The carry slot is sent unchanged, because the player
        // goes on holding the same box.
        auto commit = Commit(Kind::Restock);
        commit.CarrySlot = _mirror.CarrySlots[0];
        commit.Box = Mirrored("box.held");
        commit.Box->RemainingQuantity -= units;
        commit.Box->Revision += 1;
        commit.ShelfEntityId = "shelf.1";
        commit.Lane = Lane("lane.3", "product.big", units, 40, 6);
        commit.TransferredQuantity = units;
        return commit;
    }

    InventorySnapshotDto _mirror;
    InventoryStorageSlotIndex _slots;
};

TEST_F(InventoryReplicaValidationTest, IncompleteCommitsAreRefused) {
    // A null commit is refused with the ordinary message rather than read.
    EXPECT_EQ(Refusal([&] { InventoryReplicaValidation(_mirror, _slots).ValidateCommit(nullptr); }),
              "Inventory commit is incomplete.");
    auto blank = Commit(Kind::Pickup);
    blank.RequestId = " ";
    EXPECT_EQ(Check(blank), "Inventory commit is incomplete.");
    EXPECT_EQ(Check(Commit(Kind::Pickup, "bad\"actor")), "Inventory commit is incomplete.");
    EXPECT_EQ(Check(Commit(Kind::Pickup)), "Inventory commit is incomplete.") << "no box and no tool";
    EXPECT_EQ(Check(Commit(static_cast<Kind>(26))), "Inventory commit is incomplete.");
    auto batch = Commit(Kind::BoxDisposed);
    // The list is present but empty. Its presence alone is enough for a refusal outside cart
    // disposal, whatever it contains.
    batch.RemovedBoxEntityIds = std::vector<std::string>{};
    EXPECT_EQ(Check(batch), "Unexpected batch box removal.");
}

// Shape and content are refused with different messages. Count, bin and stray fields belong to the
// first, and the state of the named boxes to the second.
TEST_F(InventoryReplicaValidationTest, CartDisposalRemovesOneToSixExistingEmptyCartBoxes) {
    for (int i = 0; i < 6; ++i) {
        // The box at index 4 keeps 10 units, so it is the one cart box that may not be thrown
        // away. The longest list accepted below therefore names the other five.
        AddCartBox("box.cart." + std::to_string(i), i, i == 4 ? 10 : 0);
    }
    const auto disposal = [](std::vector<std::string> ids) {
        auto commit = Commit(Kind::CartEmptyBoxesDisposed);
        commit.RemovedBoxEntityIds = std::move(ids);
        commit.DisposalBinEntityId = "bin.1";
        return commit;
    };
    EXPECT_EQ(Check(disposal({"box.cart.0"})), "");
    EXPECT_EQ(Check(disposal({"box.cart.0", "box.cart.1", "box.cart.2", "box.cart.3", "box.cart.5"})), "");
    EXPECT_EQ(Check(disposal({})), "Invalid cart disposal commit.");
    // None of these seven ids is in the mirror, yet the message is about the commit as a whole.
    // The count is settled before any box is looked up.
    EXPECT_EQ(Check(disposal({"a", "b", "c", "d", "e", "f", "g"})), "Invalid cart disposal commit.");
    auto withBox = disposal({"box.cart.0"});
    withBox.Box = Mirrored("box.cart.0");
    EXPECT_EQ(Check(withBox), "Invalid cart disposal commit.");
    auto noBin = disposal({"box.cart.0"});
    noBin.DisposalBinEntityId.reset();
    EXPECT_EQ(Check(noBin), "Invalid cart disposal commit.");
    // In turn: an id named twice, a box that still holds units, an id the mirror does not know, a
    // full box outside the cart, and a blank id. One bad id refuses the whole commit.
    for (const auto& ids : std::vector<std::vector<std::string>>{
             {"box.cart.0", "box.cart.0"}, {"box.cart.4"}, {"box.unknown"}, {"box.stack"}, {""}}) {
        EXPECT_EQ(Check(disposal(ids)), "Cart disposal must only remove existing empty cargo.") << ids[0];
    }
}

TEST_F(InventoryReplicaValidationTest, DeliveriesMustBeFreshUniqueAndMatchTheirRule) {
    // The edit is applied to a delivery that would pass, so the message can be traced to that
    // edit. The new box arrives full, at revision 1 and in a delivery column.
    const auto delivery = [](const std::function<void(ProductBoxStateDto&)>& edit) {
        auto commit = Commit(Kind::BoxCreated, "@authority");
        commit.Box = Box("box.new", "product.cola", 24, 24);
        commit.Box->DeliveryColumn = 7;
        edit(*commit.Box);
        return commit;
    };
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto&) {})), "");
    // A new box may also arrive loose, outside a delivery column, if it is awake and a player owns
    // its physics. The same box without an owner is refused below.
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) {
                  b.DeliveryColumn = 0;
                  b.SetPhysicsOwnerPlayerId("player.1");
                  b.Physics->Sleeping = false;
              })),
              "")
        << "awake and owned";
    const std::string refused = "Inventory delivery commit is invalid or duplicates an entity.";
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) { b.Revision = 2; })), refused);
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) { b.IsOpen = true; })), refused);
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) {
                  b.DeliveryColumn = 0;
                  b.Physics->Sleeping = false;
              })),
              refused)
        << "awake without owner";
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) { b.RemainingQuantity = 0; })), refused);
    // Ids must be unique across kinds of entity. A new box may take neither the id of a mirrored
    // box nor, as the next case shows, that of a shelf.
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) { b.SetBoxEntityId("box.stack"); })), refused);
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) { b.SetBoxEntityId("shelf.1"); })), refused);
    // Quantity and capacity change together, so the box is still full and well formed as a
    // delivery. Only the comparison with cola's rule of 24 can refuse it.
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) {
                  b.Capacity = 30;
                  b.RemainingQuantity = 30;
              })),
              "Inventory box state disagrees with its ProductDefinition rule.");
    // Both components are at the limit and would pass one by one, but the distance from the origin
    // is about 14,142 m, which is above 10,000.
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) {
                  b.SetPosition(PhysicsPositionDto{10000.0f, 10000.0f, 0});
              })),
              "Inventory box position is invalid.");
    // An all-zero quaternion has squared length 0, below the minimum of 0.000001, and describes no
    // rotation.
    EXPECT_EQ(Check(delivery([](ProductBoxStateDto& b) {
                  b.SetRotation(PhysicsRotationDto{0, 0, 0, 0});
              })),
              "Inventory box rotation is invalid.");
}

TEST_F(InventoryReplicaValidationTest, PlayerRestockMovesAtMostThirtyTwoUnitsAndConservesStock) {
    EXPECT_EQ(Check(HandRestock(1)), "");
    // This is the largest allowed batch: the box drops from 40 to 8 and the lane rises from 0 to
    // 32.
    EXPECT_EQ(Check(HandRestock(32)), "");
    const std::string conserve =
        "Player shelf transfer must conserve stock, respect the batch limit, and return one unit.";
    // Stock still balances here, with 7 left in the box and 33 on a lane that takes 40. Only the
    // batch limit is broken.
    EXPECT_EQ(Check(HandRestock(33)), conserve);

    auto lost = HandRestock(5);
    // The box now says 36 while the lane has gained 5, which makes 41 units out of the 40 that
    // were mirrored.
    lost.Box->RemainingQuantity += 1;
    EXPECT_EQ(Check(lost), conserve);
    auto staleLane = HandRestock(5);
    // The lane is mirrored at revision 5, so repeating 5 marks the update as stale. The revision
    // must be exactly 6.
    staleLane.Lane->Revision = 5;
    EXPECT_EQ(Check(staleLane), "Invalid player shelf transfer.");
    auto bumpedHand = HandRestock(5);
    // Stocking from the hand does not change what the hand holds, so a carry slot with a new
    // revision no longer matches the mirror.
    bumpedHand.CarrySlot->Revision += 1;
    EXPECT_EQ(Check(bumpedHand), "Invalid player shelf transfer.");
    auto wrongLabel = HandRestock(5);
    // The target is a valid cola lane that goes from 10 to 15 units and from revision 3 to 4. The
    // numbers balance, but the box in hand holds product.big.
    wrongLabel.Lane->LaneId = "lane.1";
    wrongLabel.Lane->ProductId = "product.cola";
    wrongLabel.Lane->Capacity = 24;
    wrongLabel.Lane->Revision = 4;
    wrongLabel.Lane->Quantity = 15;
    EXPECT_EQ(Check(wrongLabel), conserve);
    auto unknownShelf = HandRestock(5);
    unknownShelf.ShelfEntityId = "shelf.9";
    EXPECT_EQ(Check(unknownShelf), "Invalid player shelf transfer.");
    auto provenance = HandRestock(5);
    // The field is compared with the mirrored box and has to survive a transfer unchanged, even
    // when quantities and revisions are right.
    provenance.Box->CareerNatural = false;
    EXPECT_EQ(Check(provenance), "Inventory transfer changed box provenance.");
}

TEST_F(InventoryReplicaValidationTest, ReturnToBoxMovesExactlyOneUnitBack) {
    // The mirror is edited first because the held box starts full and could take nothing back.
    // With 30 in the box and 10 on the lane, returning one unit gives 31 and 9.
    _mirror.Boxes[0].RemainingQuantity = 30;
    _mirror.Shelves[0].Lanes[2].Quantity = 10;
    auto commit = Commit(Kind::ReturnToBox);
    commit.CarrySlot = _mirror.CarrySlots[0];
    commit.Box = Mirrored("box.held");
    commit.Box->RemainingQuantity = 31;
    commit.Box->Revision = 2;
    commit.ShelfEntityId = "shelf.1";
    commit.Lane = Lane("lane.3", "product.big", 9, 40, 6);
    commit.TransferredQuantity = 1;
    EXPECT_EQ(Check(commit), "");
    // Two units are conserved too, as 32 and 8 still make 40. The refusal comes from the limit of
    // one unit per return.
    commit.TransferredQuantity = 2;
    commit.Box->RemainingQuantity = 32;
    commit.Lane->Quantity = 8;
    EXPECT_EQ(Check(commit),
              "Player shelf transfer must conserve stock, respect the batch limit, and return one unit.");
}

TEST_F(InventoryReplicaValidationTest, StockingFromTheCartNeedsALaneLabelledWithTheProduct) {
    AddCartBox("box.cart", 4, 10);
    // Takes 2 units out of a cart box that holds 10, on behalf of player.2, whose hand is empty.
    // The box ends at 8, the lane at its previous quantity plus 2, and both need the next
    // revision.
    const auto fromCart = [&](const std::string& lane, const std::string& label, std::int32_t before,
                              std::int32_t capacity, std::uint32_t revision) {
        auto commit = Commit(Kind::Restock, "player.2");
        commit.Box = Mirrored("box.cart");
        commit.Box->RemainingQuantity = 8;
        commit.Box->Revision = 2;
        // The sent box is open although the mirrored one is closed, so the same commit may open
        // it. Leaving it closed is refused at the end of the test.
        commit.Box->IsOpen = true;
        commit.ShelfEntityId = "shelf.1";
        commit.Lane = Lane(lane, label, before + 2, capacity, revision);
        commit.TransferredQuantity = 2;
        return commit;
    };
    EXPECT_EQ(Check(fromCart("lane.1", "product.cola", 10, 24, 4)), "");
    // The lane is unlabelled in the mirror and the commit would give it its label. Stocking from
    // the cart may fill a labelled lane but not label a new one.
    EXPECT_EQ(Check(fromCart("lane.2", "product.cola", 0, 24, 1)), "Invalid cart stocking source.");
    auto busyHand = fromCart("lane.1", "product.cola", 10, 24, 4);
    // player.1 already holds box.held, and an actor with a full hand may not stock from the cart.
    busyHand.ActorPlayerId = "player.1";
    EXPECT_EQ(Check(busyHand), "Invalid cart stocking source.");
    auto closed = fromCart("lane.1", "product.cola", 10, 24, 4);
    closed.Box->IsOpen = false;
    EXPECT_EQ(Check(closed), "Invalid player shelf transfer.");
}

TEST_F(InventoryReplicaValidationTest, CustomerTakesAndTheftReturnsOnLanes) {
    // Mirrored: lane.1 holds 10 of 24 cola at revision 3, lane.3 holds no big product (40) at revision 5.
    const auto laneCommit = [](Kind operation, std::int32_t units, std::int32_t quantity, std::uint32_t revision) {
        // Works on the empty lane.3, where returned goods can be counted up from 0 and a take has
        // nothing to remove.
        auto commit = Commit(operation, "customer.1");
        commit.ShelfEntityId = "shelf.1";
        commit.Lane = Lane("lane.3", "product.big", quantity, 40, revision);
        commit.TransferredQuantity = units;
        return commit;
    };
    const auto take = [](std::string label, std::int32_t quantity, std::int32_t capacity, std::uint32_t revision) {
        // Works on lane.1, where one unit taken from 10 must leave 9 at revision 4.
        auto commit = Commit(Kind::CustomerTake, "customer.1");
        commit.ShelfEntityId = "shelf.1";
        commit.Lane = Lane("lane.1", std::move(label), quantity, capacity, revision);
        commit.TransferredQuantity = 1;
        return commit;
    };
    const std::string wrongTake = "Customer take changed the label or quantity incorrectly.";
    EXPECT_EQ(Check(take("product.cola", 9, 24, 4)), "");
    EXPECT_EQ(Check(take("product.cola", 10, 24, 4)), wrongTake);  // no unit taken
    EXPECT_EQ(Check(take("product.cola", 8, 24, 4)), wrongTake);   // two units for one
    EXPECT_EQ(Check(take("product.cola", 9, 24, 5)), wrongTake);   // a revision skipped
    EXPECT_EQ(Check(take("product.cola", 9, 24, 3)), wrongTake);
    // The lane is compared with its product's rule before it is compared with the mirror, so a
    // wrong capacity gets the rule's message although quantity and revision are right.
    EXPECT_EQ(Check(take("product.cola", 9, 30, 4)), "Inventory lane state disagrees with its ProductDefinition rule.");
    // Capacity 40 is correct for product.big, so the lane satisfies that rule. The changed label
    // only shows against the mirrored lane.
    EXPECT_EQ(Check(take("product.big", 9, 40, 4)), wrongTake);  // relabelled
    auto unknownLane = take("product.cola", 9, 24, 4);
    unknownLane.Lane->LaneId = "lane.9";
    EXPECT_EQ(Check(unknownLane), "Inventory commit targets an unknown shelf lane.");
    EXPECT_EQ(Check(laneCommit(Kind::CustomerTake, 1, 0, 6)), wrongTake);  // an empty lane has nothing to take
    // A customer takes exactly one unit per commit. The count is refused before the lane's
    // contents are considered.
    EXPECT_EQ(Check(laneCommit(Kind::CustomerTake, 2, 0, 6)), "Customer inventory take commit is invalid.");
    // A return may bring back up to 32 units at once, here from 0 to 32 on a lane that takes 40.
    // With 33 the lane would still have room, but the count is too high.
    EXPECT_EQ(Check(laneCommit(Kind::TheftReturned, 32, 32, 6)), "");
    EXPECT_EQ(Check(laneCommit(Kind::TheftReturned, 33, 33, 6)), "Customer inventory take commit is invalid.");
    EXPECT_EQ(Check(laneCommit(Kind::TheftReturned, 3, 4, 6)),
              "Stolen goods return changed the label or quantity incorrectly.");
    EXPECT_EQ(Check(laneCommit(Kind::TheftReturned, 3, 3, 7)),
              "Stolen goods return changed the label or quantity incorrectly.");
    auto unknown = take("product.cola", 9, 24, 4);
    unknown.ShelfEntityId = "shelf.2";
    EXPECT_EQ(Check(unknown), "Customer take targets an unknown shelf.");
    // The lane claims 41 units with a capacity of 40, so it is refused as a lane state before the
    // take itself is judged.
    auto overfull = laneCommit(Kind::CustomerTake, 1, 41, 6);
    EXPECT_EQ(Check(overfull), "Inventory lane state disagrees with its ProductDefinition rule.");
    auto lifecycle = take("product.cola", 9, 24, 4);
    // Fields that belong to another kind of commit are refused when set, even if the take is
    // otherwise correct. The box removal below is treated the same way with its own message.
    lifecycle.RemovedShelfEntityId = "shelf.1";
    EXPECT_EQ(Check(lifecycle), "Non-lifecycle inventory commit contains shelf lifecycle state.");
    auto removal = take("product.cola", 9, 24, 4);
    removal.RemovedBoxEntityId = "box.held";
    EXPECT_EQ(Check(removal), "Unexpected box removal.");
}

TEST_F(InventoryReplicaValidationTest, CapacityUpgradesOnlyRaiseTheTier) {
    const auto upgrade = [](std::int32_t percent) {
        auto commit = Commit(Kind::ShelfCapacityUpgraded, "business.tree");
        commit.ShelfCapacityPercent = percent;
        return commit;
    };
    EXPECT_EQ(Check(upgrade(150)), "");
    // The fixture leaves the mirror's percentage at its default. An upgrade to 100 is refused
    // because it raises nothing, while 120 is refused because it is not one of the accepted tiers.
    EXPECT_EQ(Check(upgrade(100)), "Invalid shelf upgrade.");
    EXPECT_EQ(Check(upgrade(120)), "Invalid shelf upgrade.");
    // From 125 the same tier and the lower one are both refused, and only 150 is left as a step
    // up.
    _mirror.ShelfCapacityPercent = 125;
    EXPECT_EQ(Check(upgrade(125)), "Invalid shelf upgrade.");
    EXPECT_EQ(Check(upgrade(100)), "Invalid shelf upgrade.");
    EXPECT_EQ(Check(upgrade(150)), "");

    // A lane's new capacity follows from its product's rule, so a label without a rule blocks the
    // upgrade for the whole mirror.
    _mirror.Shelves[0].Lanes[1] = Lane("lane.2", "product.unknown", 0, 10, 1);
    EXPECT_EQ(Check(upgrade(150)), "Invalid shelf upgrade.") << "a lane whose product has no rule";
    // The capacity fits the current tier, as 125 percent of 24 is 30. The revision is the largest
    // 32-bit value, so raising it by one would wrap round to 0 and look older than the present
    // state.
    _mirror.Shelves[0].Lanes[1] = Lane("lane.2", "product.cola", 0, 30, 0xFFFFFFFFu);
    EXPECT_EQ(Check(upgrade(150)), "Unsafe shelf capacity transition.");
}

TEST_F(InventoryReplicaValidationTest, CartBoxesCloseUpByWholeLayers) {
    AddCartBox("box.c4", 4, 5);
    AddCartBox("box.c3", 3, 5);
    AddCartBox("box.c1", 1, 5);
    // Moves a mirrored box within the cart on the authority's behalf. Revision and ownership epoch
    // must both go up by one along with the new slot.
    const auto move = [&](const std::string& id, std::int32_t to) {
        auto commit = Commit(Kind::StorageBoxMoved, "@authority");
        commit.Box = Mirrored(id);
        commit.Box->BoxStorageSlotId = InventoryWireContract::CartSlot(to);
        commit.Box->Revision += 1;
        commit.Box->SetPhysicsOwnershipEpoch(commit.Box->PhysicsOwnershipEpoch() + 1);
        return commit;
    };
    // Slots 0, 2 and 5 are free. Going from 4 to 2 or to 0 is accepted, while going from 3 to 2 is
    // refused although that slot is free and has a lower index.
    EXPECT_EQ(Check(move("box.c4", 2)), "");
    EXPECT_EQ(Check(move("box.c4", 0)), "");
    EXPECT_EQ(Check(move("box.c3", 2)), "Invalid stored box move.");
    // The target is held by box.c1, which gives the message about the reservation rather than the
    // one about an invalid move.
    EXPECT_EQ(Check(move("box.c3", 1)), "Storage slot already reserved.");
    // The index does find an occupant in slot 4, but it is the box being moved, so this does not
    // count as a conflict.
    EXPECT_EQ(Check(move("box.c4", 4)), "") << "a box may stay in its slot";
    auto noEpoch = move("box.c4", 2);
    // The revision has advanced but the epoch is back at its mirrored value, which is enough to
    // refuse the move.
    noEpoch.Box->SetPhysicsOwnershipEpoch(1);
    EXPECT_EQ(Check(noEpoch), "Invalid stored box move.");

    // Loading into the cart comes from outside it; storing from the cart goes outside it.
    auto rackBox = Box("box.rack", "product.cola", 24, 24);
    rackBox.BoxStorageSlotId = "rack.1.slot.1";
    AddBox(rackBox);
    auto load = Commit(Kind::CartBoxLoaded);
    load.Box = Mirrored("box.rack");
    load.Box->BoxStorageSlotId = InventoryWireContract::CartSlot(5);
    load.Box->Revision = 2;
    load.Box->SetPhysicsOwnershipEpoch(2);
    EXPECT_EQ(Check(load), "");
    auto store = Commit(Kind::CartBoxStored);
    store.Box = Mirrored("box.c1");
    store.Box->BoxStorageSlotId = "rack.1.slot.2";
    store.Box->Revision = 2;
    store.Box->SetPhysicsOwnershipEpoch(2);
    EXPECT_EQ(Check(store), "");
    // Slot 5 is still free, since the load above was checked and not applied. The refusal comes
    // from the target lying inside the cart, where a store may not end.
    store.Box->BoxStorageSlotId = InventoryWireContract::CartSlot(5);
    EXPECT_EQ(Check(store), "Invalid stored box move.");
}

TEST_F(InventoryReplicaValidationTest, ShelfLifecycle) {
    auto moved = Commit(Kind::ShelfMoved, "construction");
    moved.ShelfEntityId = "shelf.1";
    moved.Shelf = _mirror.Shelves[0];
    // A move may change where the shelf stands, while its lanes have to match the mirror exactly.
    moved.Shelf->Position = InventoryPositionDto{5.0f, 0.0f, 5.0f};
    EXPECT_EQ(Check(moved), "");
    // A quantity, a revision and a missing lane are tried separately, because each of them alone
    // must count as changed contents.
    for (const auto& edit : std::vector<std::function<void(ShelfFixtureStateDto&)>>{
             [](ShelfFixtureStateDto& s) { s.Lanes[0].Quantity = 9; },
             [](ShelfFixtureStateDto& s) { s.Lanes[0].Revision = 4; },
             [](ShelfFixtureStateDto& s) { s.Lanes.pop_back(); }}) {
        auto changed = moved;
        edit(*changed.Shelf);
        EXPECT_EQ(Check(changed), "Inventory shelf move commit changes inventory contents.");
    }
    auto created = moved;
    created.Operation = Kind::ShelfCreated;
    EXPECT_EQ(Check(created), "Inventory shelf create commit repeats an existing shelf.");
    // The commit names the shelf twice, in its own field and inside the shelf state. Both are set
    // together so that they agree on the new id.
    created.ShelfEntityId = created.Shelf->ShelfEntityId = "shelf.2";
    EXPECT_EQ(Check(created), "");
    created.Shelf->Lanes.clear();
    EXPECT_EQ(Check(created), "Inventory shelf state is invalid.");
    // The two lanes are valid on their own as unlabelled, empty lanes. Only the shared id is
    // wrong, since commits find a lane by its id within the shelf.
    created.Shelf->Lanes = {Lane("lane.1", "", 0, 0, 0), Lane("lane.1", "", 0, 0, 0)};
    EXPECT_EQ(Check(created), "Inventory shelf repeats a lane.");
    auto withBox = moved;
    withBox.Box = Mirrored("box.stack");
    EXPECT_EQ(Check(withBox), "Inventory shelf lifecycle commit contains unrelated state.");

    auto destroyed = Commit(Kind::ShelfDestroyed, "construction");
    // The removed shelf still has 10 units on lane.1, so the check accepts the destruction of a
    // stocked shelf. It must be a shelf the mirror knows, as shelf.2 shows.
    destroyed.RemovedShelfEntityId = "shelf.1";
    EXPECT_EQ(Check(destroyed), "");
    destroyed.RemovedShelfEntityId = "shelf.2";
    EXPECT_EQ(Check(destroyed), "Inventory shelf destroy commit is invalid.");
}

TEST_F(InventoryReplicaValidationTest, PickupsAndDisposalsFollowTheHand) {
    // The box leaves its delivery column and names its new holder, while the carry slot names the
    // box and its product. Box and slot both go from revision 1 to 2.
    auto pickup = Commit(Kind::Pickup, "player.2");
    pickup.Box = Mirrored("box.stack");
    pickup.Box->DeliveryColumn = 0;
    pickup.Box->HeldByPlayerId = "player.2";
    pickup.Box->Revision = 2;
    pickup.CarrySlot = Carry("player.2", "box.stack", "product.cola", 2);
    EXPECT_EQ(Check(pickup), "");
    pickup.CarrySlot->PlayerId = "player.3";
    EXPECT_EQ(Check(pickup), "Inventory commit has mismatched carry ownership.");
    pickup.CarrySlot->PlayerId = "player.2";
    // The owner and the awake state are set together, a pair that a loose delivery may have. The
    // box is refused because it is in a hand.
    pickup.Box->SetPhysicsOwnerPlayerId("player.2");
    pickup.Box->Physics->Sleeping = false;
    EXPECT_EQ(Check(pickup), "A held inventory box cannot have a physics owner.");

    auto disposal = Commit(Kind::BoxDisposed);
    // The box still holds 40 units. A player may dispose of a full box from the hand, unlike a
    // cart disposal or an employee, who may only remove empty ones.
    disposal.RemovedBoxEntityId = "box.held";
    disposal.DisposalBinEntityId = "bin.1";
    disposal.CarrySlot = Carry("player.1", "", "", 5);
    EXPECT_EQ(Check(disposal), "");
    // Emptying the hand is a change of the carry slot, so it needs revision 5 after the mirrored
    // 4.
    disposal.CarrySlot->Revision = 4;
    EXPECT_EQ(Check(disposal), "Invalid carry slot in box disposal commit.");
    disposal.ActorPlayerId = "player.2";
    EXPECT_EQ(Check(disposal), "Invalid box disposal commit.");

    // A tool takes the place of the box in the commit, and its physics state must carry the same
    // entity id. The mirror has no such tool yet, and the pickup is accepted all the same.
    auto tool = Commit(Kind::Pickup, "player.2");
    tool.WorldCarryable = NetworkCarryableStateDto{};
    tool.WorldCarryable->EntityId = tool.WorldCarryable->ContentId = "tool.broom";
    tool.WorldCarryable->HeldByPlayerId = "player.2";
    tool.WorldCarryable->Physics->EntityId = "tool.broom";
    tool.CarrySlot = PlayerCarryStateDto{"player.2", "tool.broom", NetworkCarryableKind::Tool, "tool.broom", 2};
    EXPECT_EQ(Check(tool), "");
    // A carryable cannot be held and stored at the same time, and the holder is still set from
    // above.
    tool.WorldCarryable->IsStored = true;
    EXPECT_EQ(Check(tool), "World carryable state is invalid.");
    tool.WorldCarryable->IsStored = false;
    tool.Box = pickup.Box;
    // The copied box still has the physics owner from the earlier case. Clearing it removes that
    // reason for refusal, leaving the presence of both a box and a tool.
    tool.Box->SetPhysicsOwnerPlayerId("");
    EXPECT_EQ(Check(tool), "A carry commit cannot identify two world entities.");
}

TEST_F(InventoryReplicaValidationTest, LaneLabelsAreClearedOnlyOnEmptyLanes) {
    auto clear = Commit(Kind::LaneLabelCleared);
    clear.ShelfEntityId = "shelf.1";
    // Clearing takes away label and capacity together and raises the revision from 5 to 6. An
    // unlabelled lane must have capacity 0.
    clear.Lane = Lane("lane.3", "", 0, 0, 6);
    EXPECT_EQ(Check(clear), "");
    clear.Lane = Lane("lane.1", "", 0, 0, 4);
    EXPECT_EQ(Check(clear), "Invalid empty lane label removal.") << "lane.1 still holds units";
    // A lane without a label has nothing to clear, so a commit that would only raise its revision
    // is refused.
    clear.Lane = Lane("lane.2", "", 0, 0, 1);
    EXPECT_EQ(Check(clear), "Invalid empty lane label removal.") << "lane.2 has no label";
}

TEST_F(InventoryReplicaValidationTest, EmployeesTakeRestockAndReturnBoxesTheyOwn) {
    auto rackBox = Box("box.rack", "product.cola", 24, 24);
    rackBox.BoxStorageSlotId = "rack.1.slot.1";
    AddBox(rackBox);
    // Taking a box off the rack clears its slot, names the employee as holder and raises both
    // revision and epoch by one. The cases below break one of these at a time.
    auto pickup = Commit(Kind::EmployeePickup, "employee.1");
    pickup.Box = Mirrored("box.rack");
    pickup.Box->BoxStorageSlotId.clear();
    pickup.Box->HeldByEmployeeId = "employee.1";
    pickup.Box->Revision = 2;
    pickup.Box->SetPhysicsOwnershipEpoch(2);
    EXPECT_EQ(Check(pickup), "");
    auto keepsSlot = pickup;
    // The box would be in the employee's hands and on the rack at once.
    keepsSlot.Box->BoxStorageSlotId = "rack.1.slot.1";
    EXPECT_EQ(Check(keepsSlot), "Invalid employee storage transition.");
    auto sameEpoch = pickup;
    sameEpoch.Box->SetPhysicsOwnershipEpoch(1);
    EXPECT_EQ(Check(sameEpoch), "Invalid employee box transfer.");
    auto staleRevision = pickup;
    // Revision 3 skips 2. A gap means that the mirror has missed a change, so a newer number is
    // refused just like an old one.
    staleRevision.Box->Revision = 3;
    EXPECT_EQ(Check(staleRevision), "Invalid employee inventory transition.");
    // The last box in the mirror is box.rack at this point. It is emptied in the mirror and in the
    // commit alike, so the quantities agree and emptiness is the only thing left to refuse.
    _mirror.Boxes.back().RemainingQuantity = 0;
    auto empty = pickup;
    empty.Box->RemainingQuantity = 0;
    EXPECT_EQ(Check(empty), "Employee cannot take an occupied or empty box.");

    auto carried = Box("box.employee", "product.cola", 24, 24);
    carried.HeldByEmployeeId = "employee.1";
    // The carried box starts at epoch 2. Restocking leaves the epoch alone because the holder
    // stays the same, while the drop further down must send 3.
    carried.SetPhysicsOwnershipEpoch(2);
    AddBox(carried);
    auto restock = Commit(Kind::EmployeeRestock, "employee.1");
    restock.Box = Mirrored("box.employee");
    // Five units move: the box goes from 24 to 19 and the lane from 10 to 15, so the total stays
    // 34.
    restock.Box->RemainingQuantity = 19;
    restock.Box->Revision = 2;
    restock.ShelfEntityId = "shelf.1";
    restock.Lane = Lane("lane.1", "product.cola", 15, 24, 4);
    restock.TransferredQuantity = 5;
    EXPECT_EQ(Check(restock), "");
    auto lost = restock;
    lost.Box->RemainingQuantity = 18;
    EXPECT_EQ(Check(lost), "Employee restock must conserve stock and retain shelf labels.");
    auto relabelled = restock;
    // The units balance here as well, but lane.2 has no label in the mirror. An employee fills
    // lanes that are already labelled and does not label them.
    relabelled.Lane = Lane("lane.2", "product.cola", 5, 24, 1);
    EXPECT_EQ(Check(relabelled), "Employee restock must conserve stock and retain shelf labels.");
    auto stranger = restock;
    stranger.ActorPlayerId = "employee.2";
    // Actor and holder agree within the commit, but the mirror says that employee.1 holds the box.
    // Ownership is decided by the mirrored box, not by what the commit claims.
    stranger.Box->HeldByEmployeeId = "employee.2";
    EXPECT_EQ(Check(stranger), "Employee does not own the box.");
    auto noTarget = restock;
    noTarget.ShelfEntityId = "shelf.9";
    EXPECT_EQ(Check(noTarget), "Missing employee shelf target.");

    auto drop = Commit(Kind::EmployeeDrop, "employee.1");
    drop.Box = Mirrored("box.employee");
    drop.Box->HeldByEmployeeId.clear();
    // An employee puts a box down in a storage slot. Without one, as in the next case, the drop is
    // refused, so the box cannot end up loose on the floor.
    drop.Box->BoxStorageSlotId = "rack.1.slot.2";
    drop.Box->Revision = 2;
    drop.Box->SetPhysicsOwnershipEpoch(3);
    EXPECT_EQ(Check(drop), "");
    drop.Box->BoxStorageSlotId.clear();
    EXPECT_EQ(Check(drop), "Invalid employee storage transition.");

    auto disposal = Commit(Kind::EmployeeBoxDisposed, "employee.1");
    disposal.RemovedBoxEntityId = "box.employee";
    disposal.DisposalBinEntityId = "bin.1";
    EXPECT_EQ(Check(disposal), "Invalid employee box disposal.") << "the box still holds units";
    // box.employee was added last, so it is the one emptied here. The same disposal then passes,
    // which shows that the units were the only obstacle.
    _mirror.Boxes.back().RemainingQuantity = 0;
    EXPECT_EQ(Check(disposal), "");
}

TEST_F(InventoryReplicaValidationTest, DronesMoveWholeBoxes) {
    auto pickup = Commit(Kind::DronePickup, "drone.1");
    pickup.Box = Mirrored("box.stack");
    // The box comes from a delivery column, so the column must be cleared when the drone becomes
    // its holder.
    pickup.Box->DeliveryColumn = 0;
    pickup.Box->HeldByDroneId = "drone.1";
    pickup.Box->Revision = 2;
    pickup.Box->SetPhysicsOwnershipEpoch(2);
    EXPECT_EQ(Check(pickup), "");
    auto opened = pickup;
    // Quantity and holder are still right, but opening the box counts as a change to its state,
    // which a drone must leave as it was.
    opened.Box->IsOpen = true;
    EXPECT_EQ(Check(opened), "Drone transfer must conserve the entire box.");
    auto fromHand = Commit(Kind::DronePickup, "drone.1");
    fromHand.Box = Mirrored("box.held");
    // The commit clears the player as holder, but the mirror still shows the box in player.1's
    // hand, and that is what counts as occupied.
    fromHand.Box->HeldByPlayerId.clear();
    fromHand.Box->HeldByDroneId = "drone.1";
    fromHand.Box->Revision = 2;
    fromHand.Box->SetPhysicsOwnershipEpoch(2);
    EXPECT_EQ(Check(fromHand), "Drone cannot take occupied stock.");

    auto carried = Box("box.drone", "product.cola", 24, 24);
    carried.HeldByDroneId = "drone.1";
    AddBox(carried);
    auto drop = Commit(Kind::DroneDrop, "drone.1");
    drop.Box = Mirrored("box.drone");
    drop.Box->HeldByDroneId.clear();
    drop.Box->BoxStorageSlotId = "rack.1.slot.4";
    drop.Box->Revision = 2;
    drop.Box->SetPhysicsOwnershipEpoch(2);
    EXPECT_EQ(Check(drop), "");
    // The commit still carries correct revision, epoch and slot. Only the actor differs from
    // drone.1, the holder in the mirror.
    drop.ActorPlayerId = "drone.2";
    EXPECT_EQ(Check(drop), "Drone does not own this cargo.");
}

TEST(InventoryReplicaValidationRulesTest, PositionsAndRotations) {
    // The limit is inclusive. It applies to the distance from the origin as well as to the single
    // component, which the next case exceeds by distance alone.
    EXPECT_TRUE(InventoryReplicaValidation::ValidPosition(10000.0f, 0.0f, 0.0f));
    EXPECT_FALSE(InventoryReplicaValidation::ValidPosition(10000.0f, 10000.0f, 0.0f));
    EXPECT_FALSE(InventoryReplicaValidation::ValidPosition(10000.5f, 0.0f, 0.0f));
    // NaN compares false with any number, so a test written as "greater than the limit" would let
    // it through. Finiteness has to be checked in its own right.
    EXPECT_FALSE(InventoryReplicaValidation::ValidPosition(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    EXPECT_FALSE(InventoryReplicaValidation::ValidRotation(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(InventoryReplicaValidation::ValidRotation(0.0f, 0.0f, 0.0f, 1.0f));
    // An infinite component gives an infinite squared length, which passes the minimum. Only the
    // check for finite components refuses it.
    EXPECT_FALSE(InventoryReplicaValidation::ValidRotation(0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()));
}

// One product's rule, looked up for a lane commit, is the rule the whole table gives it, after the same refusals.
TEST(InventoryReplicaValidationRulesTest, OneProductsRuleAgreesWithTheWholeTable) {
    const InventoryProductRuleDto cola{"product.cola", InventoryStorageType::Ambient, 24};
    const InventoryProductRuleDto milk{"product.milk", InventoryStorageType::Refrigerated, 12};
    auto cold = Box("box.2", "product.milk", 3, 12);
    cold.StorageType = InventoryStorageType::Refrigerated;
    // Boxes imply rules only when the rule list is empty, so product.other in the first case has a
    // box but no rule. The later cases are faulty records, some with the fault placed behind a
    // usable entry.
    const struct {
        const char* name;
        std::vector<InventoryProductRuleDto> rules;
        std::vector<ProductBoxStateDto> boxes;
    } cases[] = {
        {"listed rules", {cola, milk}, {Box("box.1", "product.other", 1, 9)}},
        {"rules derived from boxes", {}, {Box("box.1", "product.cola", 1, 24), cold, Box("box.3", "product.cola", 0, 24)}},
        {"no rules at all", {}, {}},
        {"a duplicate rule", {cola, milk, cola}, {}},
        {"a rule without capacity", {milk, InventoryProductRuleDto{"product.cola", InventoryStorageType::Ambient, 0}}, {}},
        {"a blank rule id", {cola, InventoryProductRuleDto{"", InventoryStorageType::Ambient, 5}}, {}},
        {"boxes disagreeing", {}, {Box("box.1", "product.cola", 1, 24), Box("box.3", "product.cola", 1, 20)}},
        {"a box without capacity", {}, {cold, Box("box.1", "product.cola", 0, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryProductRules table;
        const auto tableRefusal =
            Refusal([&] { table = InventoryReplicaValidation::BuildProductRules(c.rules, c.boxes); });
        // The lookup must give the table's refusal whichever product is asked for. With a blank
        // rule id after cola, for instance, finding cola first may not end the checks early.
        for (const std::string product : {"product.cola", "product.milk", "product.other"}) {
            SCOPED_TRACE(product);
            std::optional<InventoryProductRuleDto> one;
            EXPECT_EQ(Refusal([&] { one = InventoryReplicaValidation::FindProductRule(c.rules, c.boxes, product); }),
                      tableRefusal);
            const auto found = table.find(product);
            // After a refusal neither assignment has happened, so the table is empty and the
            // single rule is absent, and the two still compare equal.
            EXPECT_EQ(one, found == table.end() ? std::nullopt : std::optional(found->second));
        }
    }
}

// Holds a snapshot without product rules, which makes the check derive them from the boxes. It is
// valid as built but not yet normalised.
class InventorySnapshotValidationTest : public ::testing::Test {
protected:
    InventorySnapshotValidationTest() {
        auto held = Box("box.held", "product.cola", 24, 24);
        held.HeldByPlayerId = "player.1";
        // Milk comes before cola here, so the sorted order of the derived rules is visible in the
        // result.
        _snapshot.Boxes = {Box("box.b", "product.milk", 12, 12), held};
        _snapshot.Boxes[0].StorageType = InventoryStorageType::Refrigerated;
        // The kind is deliberately wrong and the content id blank. Only the held entity's id is
        // right, which is enough for the check to fill in the rest from the box.
        _snapshot.CarrySlots = {PlayerCarryStateDto{"player.1", "box.held", NetworkCarryableKind::Tool, "", 3}};
        _snapshot.Shelves = {
            ShelfFixtureStateDto{"shelf.1",
                                 InventoryStorageType::Ambient,
                                 {},
                                 {Lane("lane.1", "product.cola", 3, 24, 1), Lane("lane.2", "", 0, 9, 0)}}};
    }

    std::string Check() {
        // The fixture's own snapshot is passed, not a copy, so that tests can read the normalised
        // values afterwards.
        return Refusal([&] { InventoryReplicaValidation::ValidateSnapshot(&_snapshot); });
    }

    InventorySnapshotDto _snapshot;
};

TEST_F(InventorySnapshotValidationTest, OlderSnapshotsDeriveSortedRulesAndAreNormalised) {
    // Stops the test on a refusal, because the expectations below index into the normalised lists
    // and mean nothing without a pass.
    ASSERT_EQ(Check(), "");
    EXPECT_EQ(_snapshot.Products,
              (std::vector<InventoryProductRuleDto>{{"product.cola", InventoryStorageType::Ambient, 24},
                                                    {"product.milk", InventoryStorageType::Refrigerated, 12}}));
    EXPECT_EQ(_snapshot.Shelves[0].Lanes[1].Capacity, 0) << "an unlabelled lane has capacity 0";
    EXPECT_EQ(_snapshot.CarrySlots[0].HeldKind, NetworkCarryableKind::ProductBox) << "filled in from the box";
    EXPECT_EQ(_snapshot.CarrySlots[0].HeldContentId, "product.cola");
    EXPECT_EQ(Refusal([] { InventoryReplicaValidation::ValidateSnapshot(nullptr); }),
              "Inventory snapshot is missing or capacity invalid.");
}

TEST_F(InventorySnapshotValidationTest, InconsistentSnapshotsAreRefused) {
    const std::vector<std::pair<std::function<void(InventorySnapshotDto&)>, std::string>> cases = {
        {[](InventorySnapshotDto& s) { s.ShelfCapacityPercent = 120; },
         "Inventory snapshot is missing or capacity invalid."},
        {[](InventorySnapshotDto& s) {
             // The box is valid by itself, but it implies a capacity of 10 for milk while box.b
             // implies 12, so no single rule can be derived.
             s.Boxes.push_back(Box("box.c", "product.milk", 10, 10));
             s.Boxes.back().StorageType = InventoryStorageType::Refrigerated;
         },
         "Legacy product boxes disagree about their product rule."},
        {[](InventorySnapshotDto& s) { s.Boxes[0].ProductId = ""; },
         "Inventory snapshot cannot derive a legacy product rule."},
        {[](InventorySnapshotDto& s) {
             // The two rules are identical, and a repeated product is still refused. That message
             // comes before the missing rule for milk is noticed.
             s.Products = {InventoryProductRuleDto{"product.cola", InventoryStorageType::Ambient, 24},
                           InventoryProductRuleDto{"product.cola", InventoryStorageType::Ambient, 24}};
         },
         "Inventory snapshot has an invalid or duplicate product rule."},
        {[](InventorySnapshotDto& s) {
             // As soon as a rule is listed, none is derived from the boxes. Milk is not in this
             // list, so box.b has no rule to agree with.
             s.Products = {InventoryProductRuleDto{"product.cola", {}, 24}};
         },
         "Inventory box state disagrees with its ProductDefinition rule."},
        {[](InventorySnapshotDto& s) { s.Shelves[0].Lanes[1].Quantity = 1; }, "Inventory lane state is invalid."},
        {[](InventorySnapshotDto& s) { s.Shelves[0].Lanes[0].Capacity = 30; },
         "Inventory lane state disagrees with its ProductDefinition rule."},
        {[](InventorySnapshotDto& s) { s.Shelves[0].Lanes[1].LaneId = "lane.1"; },
         "Inventory snapshot repeats a lane."},
        {[](InventorySnapshotDto& s) { s.Shelves.push_back(s.Shelves[0]); },
         "Inventory snapshot has an invalid shelf."},
        {[](InventorySnapshotDto& s) { s.Boxes.push_back(s.Boxes[0]); },
         "Inventory snapshot repeats a carryable entity."},
        {[](InventorySnapshotDto& s) {
             // Both boxes satisfy the milk rule and have different ids, so the slot they share is
             // the only conflict.
             s.Boxes[0].BoxStorageSlotId = "rack.1.slot.1";
             s.Boxes.push_back(Box("box.c", "product.milk", 12, 12));
             s.Boxes.back().StorageType = InventoryStorageType::Refrigerated;
             s.Boxes.back().BoxStorageSlotId = "rack.1.slot.1";
         },
         "Repeated box storage slot."},
        {[](InventorySnapshotDto& s) { s.CarrySlots.push_back(Carry("player.1")); },
         "Inventory snapshot repeats a carry slot."},
        {[](InventorySnapshotDto& s) { s.CarrySlots[0].HeldEntityId = "box.b"; },
         "Inventory snapshot has a dangling carry slot."},
        {[](InventorySnapshotDto& s) { s.CarrySlots.clear(); },
         "Inventory snapshot has a held entity without its carry slot."},
        {[](InventorySnapshotDto& s) { s.CarrySlots[0].PlayerId = ""; }, "Inventory carry state is invalid."},
    };
    const auto original = _snapshot;
    for (const auto& [edit, message] : cases) {
        // Restoring the copy undoes the previous edit along with whatever the check had normalised
        // before refusing, so the cases do not depend on their order.
        _snapshot = original;
        edit(_snapshot);
        EXPECT_EQ(Check(), message) << message;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
