// Shelves, racks and stored boxes and the shelf capacity tier, committed through the real processor.

#include <gtest/gtest.h>

#include <cmath>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Slot = InventoryAuthorityRuntime::BoxStorageSlot;
using Lanes = std::optional<std::vector<std::string>>;

// Plans changes to shelves, racks and the boxes stored in them. The usual path is a plan from
// `authority`, Commit, and a look at the captured shelves or at FindBox. The reconcile calls are
// different: they take effect at once, without a plan, and move both the box and its physics body.
class FixturesTest : public InventoryServiceFixture {
public:
    // `lanes` is optional so that a missing list can be tested apart from an empty one. Actor and
    // position are fixed because the refusals do not depend on them.
    ServicePlan CreateShelf(const std::string& shelfId, std::int32_t storageType, Lanes lanes,
                            const std::string& request = "build.7") {
        return authority->PlanCreateEmptyShelf(request, "p1", shelfId, storageType, lanes, 2.0f, 0.0f, 3.5f);
    }
    // Boxes in rack.1 slots 1 and 2 (registered) and in "rack.10.slot.1" (unregistered).
    static InventorySnapshotDto RackWorld() {
        // Slot 2 is filled before slot 1 on purpose of order: the rack move below still reports
        // box.r1 first, so its order is not that of the world.
        auto world = WithSlottedBox(SmallWorld(), "box.r2", "rack.1.slot.2");
        world = WithSlottedBox(world, "box.r1", "rack.1.slot.1");
        return WithSlottedBox(world, "box.other", "rack.10.slot.1");
    }
};

TEST_F(FixturesTest, ShelvesAreCreatedWithUnlabelledLanes) {
    const auto commits = Commit(CreateShelf("shelf.2", 2, Lanes{{"shelf.2/lane/lane.00", "shelf.2/lane/lane.01"}}));
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::ShelfCreated);
    EXPECT_EQ(commits[0].ShelfEntityId, "shelf.2");
    const auto shelves = authority->Capture().Shelves;
    ASSERT_EQ(shelves.size(), 2u);
    // Storage type 2 maps to Frozen; the refusals below show that 3 is already out of range.
    EXPECT_EQ(shelves[1].StorageType, Shared::InventoryStorageType::Frozen);
    EXPECT_EQ(shelves[1].Position, (InventoryPositionDto{2.0f, 0.0f, 3.5f}));
    // New lanes keep the given ids and order but have no product, and all their numbers start at
    // zero.
    EXPECT_EQ(shelves[1].Lanes, (std::vector<Shared::ShelfLaneStateDto>{{"shelf.2/lane/lane.00", "", 0, 0, 0},
                                                                        {"shelf.2/lane/lane.01", "", 0, 0, 0}}));
}

TEST_F(FixturesTest, ShelfCreationRefusals) {
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const std::string bad = "Inventory request is invalid.";
    // The invalid cases in turn: a repeated lane id, no lanes, a missing list, an unknown storage
    // type, a request id of 129 characters and an empty lane id.
    ExpectRefused(CreateShelf("shelf.2", 0, Lanes{{"l.0", "l.0"}}), invalid, bad);
    ExpectRefused(CreateShelf("shelf.2", 0, Lanes{std::vector<std::string>{}}), invalid, bad);
    ExpectRefused(CreateShelf("shelf.2", 0, std::nullopt), invalid, bad);
    ExpectRefused(CreateShelf("shelf.2", 3, Lanes{{"l.0"}}), invalid, bad);
    ExpectRefused(CreateShelf("shelf.2", 0, Lanes{{"l.0"}}, std::string(129, 'r')), invalid, bad);
    ExpectRefused(CreateShelf("shelf.2", 0, Lanes{{""}}), invalid, bad);
    // The lane ids are repeated here as well, yet the answer is the conflict: an existing shelf is
    // noticed before the lanes are checked.
    ExpectConflict(CreateShelf("shelf.1", 0, Lanes{{"l.0", "l.0"}}), "Inventory shelf already exists.");
    // The request itself is well formed, so the refusal is about permission and not about the
    // payload.
    ExpectRefused(authority->PlanCreateStockedShelfForDevelopment("build.7", "p1", "shelf.2", 0, Lanes{{"l.0"}},
                                                                  Lanes{{"milk"}}, 0.0f, 0.0f, 0.0f),
                  AuthorityCommandRejection::PermissionDenied, "正式版本不支持宣传片布置。");
}

TEST_F(FixturesTest, MovingAShelfKeepsItsLanes) {
    // Taken before the move. The comparison covers each lane's last number too, so a move must not
    // count as a lane change.
    const auto lanesBefore = authority->Capture().Shelves[0].Lanes;
    const auto moved = Commit(authority->PlanMoveShelf("build.8", "p1", "shelf.1", 6.0f, 0.0f, 1.0f));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].Operation, InventoryOperationKind::ShelfMoved);
    EXPECT_EQ(authority->Capture().Shelves[0].Position, (InventoryPositionDto{6.0f, 0.0f, 1.0f}));
    EXPECT_EQ(authority->Capture().Shelves[0].Lanes, lanesBefore);
}

TEST_F(FixturesTest, OnlyAShelfWithoutGoodsOrPendingTakesIsDestroyed) {
    const std::string refused = "请先取空货架，并等待顾客完成取货。";
    ExpectConflict(authority->PlanDestroyShelfAndContents("build.9", "p1", "shelf.1"), refused);  // 3 units

    auto world = SmallWorld();
    // Only the quantity is cleared. The lane keeps its product label, which does not stop the
    // shelf from being destroyed.
    world.Shelves[0].Lanes[0].Quantity = 0;
    Rebuild(world);
    // lane.b has neither product nor goods, but a pending take on it still blocks the whole shelf.
    // Setting the count to 0 lifts the block.
    authority->SetPendingCustomerTakes("shelf.1", "lane.b", 1);
    ExpectConflict(authority->PlanDestroyShelfAndContents("build.9", "p1", "shelf.1"), refused);
    authority->SetPendingCustomerTakes("shelf.1", "lane.b", 0);

    // A take that becomes pending after the plan stops it at commit.
    const auto late = authority->PlanDestroyShelfAndContents("build.9", "p1", "shelf.1");
    ASSERT_TRUE(late.Accepted());
    authority->SetPendingCustomerTakes("shelf.1", "lane.a", 1);
    // Commit() returns the action and the second call runs it. The action checks the pending takes
    // again, so a plan that was accepted earlier cannot remove a shelf a customer is now taking
    // from.
    EXPECT_THROW(late.Commit()(), Commands::AuthorityStalePlanError);
    authority->SetPendingCustomerTakes("shelf.1", "lane.a", 0);
    // The failed commit has left the shelf in place, and a new plan made after the take is cleared
    // goes through.
    ASSERT_EQ(authority->Capture().Shelves.size(), 1u);

    const auto destroyed = Commit(authority->PlanDestroyShelfAndContents("build.9", "p1", "shelf.1"));
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].RemovedShelfEntityId, "shelf.1");
    EXPECT_TRUE(authority->Capture().Shelves.empty());

    ExpectConflict(authority->PlanMoveShelf("build.8", "p1", "shelf.1", 6.0f, 0.0f, 1.0f),
                   "Inventory shelf does not exist.");
    ExpectConflict(authority->PlanDestroyShelfAndContents("build.9", "p1", "shelf.1"),
                   "Inventory shelf does not exist.");
    // The shelf is gone by now, yet the answer is an invalid payload: the coordinates are checked
    // before the shelf is looked up.
    ExpectRefused(authority->PlanMoveShelf("build.8", "p1", "shelf.1", std::nanf(""), 0.0f, 1.0f),
                  AuthorityCommandRejection::InvalidPayload, "Inventory request is invalid.");
}

TEST_F(FixturesTest, ARackHoldingBoxesCannotChangeAndMovesWithThem) {
    Rebuild(RackWorld());
    ExpectConflict(authority->PlanChangeEmptyRack("rack.1"), "请先取空货箱架，并等待员工归还货箱。");
    // No box is stored under rack.2, and a rack without boxes is free to change.
    EXPECT_TRUE(authority->PlanChangeEmptyRack("rack.2").Accepted());
    EXPECT_TRUE(authority->PlanChangeEmptyRack("rack").Accepted());  // "rack.slot." is not "rack.1.slot."

    // Sends slots ending in 2 to height 0.5 and others to 0, so box.r1 goes to (9, 0, 2) and
    // box.r2 to (9, 0.5, 2).
    const auto destination = [](std::string_view slotId) -> std::optional<Slot> {
        const float level = slotId.ends_with("2") ? 0.5f : 0.0f;
        return Slot{{9.0f, level, 2.0f}, {9.0f, 0.0f, 1.0f}, {}};
    };
    const auto commits = Commit(authority->PlanMoveRack("construction", "rack.1", destination));
    // One commit per stored box. The rack is represented here by its boxes alone.
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].Box->BoxEntityId, "box.r1");
    EXPECT_EQ(commits[1].Box->BoxEntityId, "box.r2");
    for (const auto& commit : commits) {
        EXPECT_EQ(commit.Operation, InventoryOperationKind::StorageBoxMoved);
        // The id is 32 characters long, so it is not the "construction" that was passed in.
        EXPECT_EQ(commit.RequestId.size(), 32u);
        const auto box = FindBox(commit.Box->BoxEntityId);
        EXPECT_EQ(box->Revision, 2u);
        EXPECT_EQ(box->PhysicsOwnershipEpoch(), 2u);
        EXPECT_FLOAT_EQ(box->Position().X, 9.0f);
    }
    // "rack.10.slot.1" begins with "rack.1" but not with "rack.1.slot.", so this box is not taken
    // along.
    EXPECT_FLOAT_EQ(FindBox("box.other")->Position().X, 0.0f);
    // A rack without boxes gives an accepted plan, not a conflict.
    EXPECT_TRUE(authority->PlanMoveRack("construction", "rack.7", destination).Accepted());
}

TEST_F(FixturesTest, ARackMoveWithoutADestinationForOneBoxMovesNothing) {
    Rebuild(RackWorld());
    // Knows a place for box.r1 but none for box.r2.
    const auto partial = [](std::string_view slotId) -> std::optional<Slot> {
        if (slotId == "rack.1.slot.2") {
            return std::nullopt;
        }
        return Slot{{9.0f, 0.0f, 2.0f}, {}, {}};
    };
    ExpectConflict(authority->PlanMoveRack("construction", "rack.1", partial), "货箱格位不存在。");
    // box.r1 had a valid destination and still keeps revision 1: the move is refused as a whole,
    // so a rack's boxes cannot end up split between two places.
    EXPECT_EQ(FindBox("box.r1")->Revision, 1u);
    ExpectRefused(authority->PlanMoveRack("construction", "rack.1", nullptr), AuthorityCommandRejection::InvalidPayload,
                  "Inventory request is invalid.");
}

TEST_F(FixturesTest, TheCapacityTierOnlyRises) {
    auto world = SmallWorld();
    // A second shelf of another storage type shows that the tier reaches all shelves in a single
    // commit.
    Shared::ShelfFixtureStateDto freezer;
    freezer.ShelfEntityId = "shelf.2";
    freezer.StorageType = Shared::InventoryStorageType::Frozen;
    freezer.Lanes = {{"lane.c", "ice", 6, 6, 4}};
    world.Shelves.push_back(freezer);
    Rebuild(world);
    const auto commits = Commit(authority->PlanShelfCapacity(150));
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::ShelfCapacityUpgraded);
    EXPECT_EQ(commits[0].ShelfCapacityPercent, 150);
    EXPECT_EQ(commits[0].ActorPlayerId, "business.tree");
    EXPECT_EQ(authority->ShelfCapacityPercent(), 150);
    // Capacity is scaled by the percentage while the goods stay: 12 becomes 18 here and 6 becomes
    // 9 in the freezer. The last number of a changed lane goes up by one, as from 4 to 5 in the
    // freezer; the unlabelled lane.b has nothing to scale and stays at zero.
    EXPECT_EQ(Lane("shelf.1", "lane.a"), (Shared::ShelfLaneStateDto{"lane.a", "milk", 3, 18, 3}));
    EXPECT_EQ(Lane("shelf.1", "lane.b"), (Shared::ShelfLaneStateDto{"lane.b", "", 0, 0, 0}));
    EXPECT_EQ(Lane("shelf.2", "lane.c"), (Shared::ShelfLaneStateDto{"lane.c", "ice", 6, 9, 5}));

    // Asking for the current tier again is accepted but yields no events, so repeating the request
    // does no harm.
    const auto same = authority->PlanShelfCapacity(150);
    EXPECT_TRUE(same.Accepted() && same.Events().empty());
    ExpectConflict(authority->PlanShelfCapacity(125), "货架容量档位无效。");
    // Being higher than 150 is not enough; 175 is refused with the same text as the lower 125.
    ExpectConflict(authority->PlanShelfCapacity(175), "货架容量档位无效。");
}

TEST_F(FixturesTest, StoredBoxesArePosedOntoTheirSlotsBeforeActivation) {
    auto world = WithSlottedBox(RackWorld(), "box.cart", "player.handcart.slot.3");
    Rebuild(world);
    // RackWorld puts box.other into this slot without registering it, and reconciling fails for a
    // rack box whose slot is unknown.
    authority->RegisterBoxStorage("rack.10.slot.1", {7.0f, 1.0f, 2.0f}, {}, {7.0f, 0.0f, 1.0f});
    authority->ReconcileBoxStorageBeforeActivation(false);
    // The boxes start at a placeholder pose; reconciling gives box.r2 the height of slot 2.
    EXPECT_FLOAT_EQ(FindBox("box.r2")->Position().Y, 0.5f);
    EXPECT_FLOAT_EQ(FindBox("box.other")->Position().X, 7.0f);
    EXPECT_FLOAT_EQ(FindBox("box.cart")->Position().Z, 1.0f);  // untouched without the cart

    authority->ReconcileCartBoxesBeforeActivation([](std::string_view, bool) -> std::optional<Slot> {
        return Slot{{5.0f, 0.25f, 5.0f}, {}, {}};
    });
    EXPECT_FLOAT_EQ(FindBox("box.cart")->Position().X, 5.0f);
    std::optional<Shared::PhysicsStateDto> body;
    // The physics body must follow the box, or the simulation would start from the old pose.
    ASSERT_TRUE(physics->TryCaptureState("box.cart", false, body));
    EXPECT_FLOAT_EQ(body->Position->X, 5.0f);

    // Requires both the error type and its exact text. ADD_FAILURE catches the case where the
    // action returns normally.
    const auto expectError = [](const auto& action, const std::string& message) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.what(), message);
        }
    };
    // box.cart still sits in a handcart slot, so without a resolver there is nowhere to put it and
    // the restore stops with an error.
    expectError([&] { authority->ReconcileCartBoxesBeforeActivation(nullptr); },
                "Saved box has no unlocked handcart slot.");
    authority->ClearBoxStorage();
    expectError([&] { authority->ReconcileBoxStorageBeforeActivation(false); }, "Saved box has no storage rack.");
}

// The built racks' slots configured at a restore: only the boxes whose slot the resolver knows move onto it; the
// others (another rack's, the cart's) stay, and no box is refused.
TEST_F(FixturesTest, ResolvedStoredBoxesArePosedOntoTheirSlotsAndTheOthersStay) {
    Rebuild(WithSlottedBox(RackWorld(), "box.cart", "player.handcart.slot.3"));
    const auto before = [&](const char* id) { return FindBox(id)->Position(); };
    // These poses have to be read before the reconcile call, as the lambda looks the box up at the
    // moment it is called.
    const auto r1 = before("box.r1");
    const auto cart = before("box.cart");
    authority->ReconcileResolvedBoxesBeforeActivation(
        [](std::string_view slotId, bool requireAvailable) -> std::optional<Slot> {
            // Slots are looked up without asking for availability, so a box can be posed even
            // where its slot would not currently be offered for use.
            EXPECT_FALSE(requireAvailable);
            if (slotId == "rack.10.slot.1") {
                return Slot{{9.0f, 1.5f, -2.0f}, {}, {}};
            }
            // Returning nothing leaves the box where it is. The two reconcile calls of the
            // previous test raise an error for a box without a slot.
            return std::nullopt;
        });
    const auto other = FindBox("box.other")->Position();
    EXPECT_FLOAT_EQ(other.X, 9.0f);
    EXPECT_FLOAT_EQ(other.Y, 1.5f);
    EXPECT_FLOAT_EQ(other.Z, -2.0f);
    std::optional<Shared::PhysicsStateDto> body;
    ASSERT_TRUE(physics->TryCaptureState("box.other", false, body));
    EXPECT_FLOAT_EQ(body->Position->Y, 1.5f) << "the body rests there too";
    // Compares exactly rather than within a tolerance, because a box that stays must not be
    // rewritten at all.
    const auto same = [](Shared::PhysicsPositionDto a, Shared::PhysicsPositionDto b) {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
    };
    EXPECT_TRUE(same(FindBox("box.r1")->Position(), r1)) << "a slot the resolver does not know";
    EXPECT_TRUE(same(FindBox("box.cart")->Position(), cart)) << "the cart's boxes are the cart's";
    // Having no resolver is harmless here and simply means that no slot is known.
    EXPECT_NO_THROW(authority->ReconcileResolvedBoxesBeforeActivation(nullptr));
}

TEST_F(FixturesTest, SlotFreedomComparesBoxIds) {
    Rebuild(RackWorld());
    // A box does not block its own slot. Another box's id, or an empty id that stands for no box,
    // finds the slot taken, while slot 3 holds no box and is free even for the empty id.
    EXPECT_TRUE(authority->SlotAvailable("rack.1.slot.1", "box.r1"));
    EXPECT_FALSE(authority->SlotAvailable("rack.1.slot.1", "box.r2"));
    EXPECT_FALSE(authority->SlotAvailable("rack.1.slot.1", ""));
    EXPECT_TRUE(authority->SlotAvailable("rack.1.slot.3", ""));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
