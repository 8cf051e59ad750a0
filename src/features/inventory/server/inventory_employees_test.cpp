// Employee and drone box handling, committed through the real processor.

#include <gtest/gtest.h>

#include <cmath>

#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Slot = InventoryAuthorityRuntime::BoxStorageSlot;
// The reach tests measure from this point: standing 3.25 m away along z is accepted and 3.3 m is
// refused.
constexpr InventoryPositionDto AtRack{3.0f, 0.0f, 1.0f};   // the access point of rack.1's slots
constexpr InventoryPositionDto AtShelf{4.0f, 0.0f, 1.0f};  // 1 m from shelf.1

InventoryPositionDto P(float x, float y, float z) { return {x, y, z}; }

// Drives employee and drone plans through the fixture's `authority`. A test builds its world, asks
// for a plan and either checks the refusal or passes the plan to Commit, then reads the result
// back through FindBox. A plan changes nothing until it is committed, so steps that build on each
// other, such as pickup, restock and drop, need a Commit in between.
class EmployeesTest : public InventoryServiceFixture {
public:
    // Boxes "box.r1" to "box.r<count>" in rack.1 slots 1 to <count> (slots 3 and 4 registered here).
    void RebuildWithRack(std::int32_t count, InventorySnapshotDto world = SmallWorld()) {
        // With a count of 0 the loop adds nothing, which suits the tests that place their own
        // boxes in `world`.
        for (std::int32_t slot = 1; slot <= count; ++slot) {
            world = WithSlottedBox(world, "box.r" + std::to_string(slot), "rack.1.slot." + std::to_string(slot));
        }
        Rebuild(world);
        // The slots continue rack.1 upward in steps of 0.5: slot 2 lies at height 0.5, slot 3 at
        // 1.0 and slot 4 at 1.5. They are registered whatever `count` is, so with fewer boxes they
        // are free slots.
        authority->RegisterBoxStorage("rack.1.slot.3", {3.0f, 1.0f, 2.0f}, {}, AtRack);
        authority->RegisterBoxStorage("rack.1.slot.4", {3.0f, 1.5f, 2.0f}, {}, AtRack);
    }
    // An employee-held box with `quantity` units, as a save restores one.
    static InventorySnapshotDto WithEmployeeBox(InventorySnapshotDto world, const std::string& id,
                                                std::int32_t quantity, const std::string& employee = "employee.1") {
        auto box = MilkBox(id, {3.0f, 1.0f, 1.0f}, quantity);
        // Setting the holder on the box is enough to make it employee-held. No pickup runs, so the
        // box has no slot it was taken from.
        box.HeldByEmployeeId = employee;
        world.Boxes.push_back(box);
        return world;
    }
    // The default limit of 5 lies above the cap of three boxes, so it does not get in the way of
    // tests about other rules.
    ServicePlan Pickup(const std::string& box, std::int32_t limit = 5, InventoryPositionDto at = AtRack) {
        return authority->PlanEmployeePickup("employee.1", box, at, limit);
    }
};

TEST_F(EmployeesTest, AnEmployeeHoldsAtMostThreeBoxesAndNoMoreThanItsLimit) {
    struct Case {
        std::int32_t Limit;
        std::int32_t Allowed;
    };
    // The allowed count is the smaller of the limit and three: 5 gives 3, 2 gives 2, and 0 refuses
    // the very first pickup.
    for (const auto& c : {Case{5, 3}, Case{2, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.Limit);
        RebuildWithRack(4);
        std::int32_t taken = 0;
        // Four boxes are on offer, one more than the cap, so each case has to end in a refusal.
        // Without one, `taken` would reach 4 and miss the expected count.
        for (; taken < 4; ++taken) {
            const auto plan = Pickup("box.r" + std::to_string(taken + 1), c.Limit);
            if (!plan.Accepted()) {
                ExpectConflict(plan, "推车已满。");
                break;
            }
            // The next plan is judged by the boxes already held, so each pickup must be committed
            // before another is planned.
            Commit(plan);
        }
        EXPECT_EQ(taken, c.Allowed);
    }
}

TEST_F(EmployeesTest, PickupRefusals) {
    auto world = SmallWorld();
    world = WithSlottedBox(world, "box.cart", "player.handcart.slot.1");
    world = WithSlottedBox(world, "box.empty", "rack.1.slot.2", 0);
    RebuildWithRack(1, world);
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    // A missing box, an empty employee id and an absent position are all reported as an invalid
    // payload with the same text. The later cases name a real box in the wrong state or place and
    // are conflicts instead.
    ExpectRefused(Pickup("box.missing"), invalid, "Inventory entity does not exist.");
    ExpectRefused(authority->PlanEmployeePickup("", "box.r1", AtRack, 5), invalid, "Inventory entity does not exist.");
    ExpectRefused(authority->PlanEmployeePickup("employee.1", "box.r1", std::nullopt, 5), invalid,
                  "Inventory entity does not exist.");
    ExpectConflict(Pickup("box.loose"), "补货员只能从货箱架取箱。");
    // This box is stored too, but in a handcart slot. Being in a slot is not enough; it has to be
    // a rack slot.
    ExpectConflict(Pickup("box.cart"), "补货员只能从货箱架取箱。");
    // The box lies in a proper rack slot within reach. Its quantity of 0 alone gets it refused,
    // with the text also used for occupied boxes.
    ExpectConflict(Pickup("box.empty"), "货箱已被占用。");
    ExpectConflict(Pickup("box.r1", 5, {3.0f, 0.0f, 1.0f + 3.3f}), "货箱未落稳或距离过远。");
    EXPECT_TRUE(Pickup("box.r1", 5, {3.0f, 0.0f, 1.0f + 3.25f}).Accepted());

    // From here the slot comes from the resolver. It still knows the slot but yields nothing when
    // an available one is asked for, and the refusal below shows that pickup asks for an available
    // one.
    authority->ConfigureBoxStorageResolver(
        [](std::string_view, bool available) -> std::optional<Slot> {
            return available ? std::nullopt : std::optional<Slot>(Slot{{3.0f, 0.0f, 2.0f}, AtRack, {}});
        },
        [] { return std::vector<std::string>{"rack.1.slot.1"}; });
    ExpectConflict(Pickup("box.r1"), "补货员只能从货箱架取箱。");  // a rack that is not operational
}

TEST_F(EmployeesTest, AnEmployeeTakesRestocksAndReturnsABoxToTheSlotItCameFrom) {
    auto world = SmallWorld();
    world.Shelves[0].Lanes[0].Quantity = 7;  // room for 5
    world = WithSlottedBox(world, "box.r2", "rack.1.slot.2");
    // A count of 0, since box.r2 is already in the world. That leaves slots 1, 3 and 4 free as
    // tempting wrong targets for the return.
    RebuildWithRack(0, world);
    std::vector<EmployeeLaborRecord> labour;
    authority->SetEmployeeGrowthBusinessDay([] { return 4; });
    // The signal may answer with an event of its own. Returning none here goes with the single
    // commit expected from the restock.
    authority->SetEmployeeGrowthSignal(
        [&](const EmployeeLaborRecord& record) -> std::optional<InventoryAuthorityRuntime::Event> {
            labour.push_back(record);
            return std::nullopt;
        });

    const auto picked = Commit(Pickup("box.r2"));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].Operation, InventoryOperationKind::EmployeePickup);
    EXPECT_EQ(picked[0].ActorPlayerId, "employee.1");
    auto box = FindBox("box.r2");
    EXPECT_EQ(box->HeldByEmployeeId, "employee.1");
    // The slot is given up on pickup, yet the access lookup below still yields the rack's access
    // point: the authority remembers where a carried box came from.
    EXPECT_TRUE(box->BoxStorageSlotId.empty());
    // The box starts at revision 1, and pickup, restock and drop each add one, which gives the 4
    // checked at the end.
    EXPECT_EQ(box->Revision, 2u);
    EXPECT_EQ(box->PhysicsOwnershipEpoch(), 2u);
    // A carried box is simulated by nobody, so the ownership epoch moves on while the owner stays
    // empty.
    EXPECT_TRUE(box->PhysicsOwnerPlayerId().empty());
    InventoryPositionDto access;
    ASSERT_TRUE(authority->TryGetBoxStorageAccess("box.r2", access));
    EXPECT_EQ(access, AtRack);

    const auto restocked = Commit(authority->PlanEmployeeRestock("employee.1", "box.r2", "shelf.1", "lane.a", AtShelf));
    ASSERT_EQ(restocked.size(), 1u);
    EXPECT_EQ(restocked[0].Operation, InventoryOperationKind::EmployeeRestock);
    // The transfer is the smaller of what the box holds and what the lane can take: 12 units
    // against 12 - 7 = 5, so 5 move and 7 stay in the box.
    EXPECT_EQ(restocked[0].TransferredQuantity, 5);
    EXPECT_EQ(FindBox("box.r2")->RemainingQuantity, 7);
    EXPECT_TRUE(FindBox("box.r2")->IsOpen);
    EXPECT_EQ(Lane("shelf.1", "lane.a"), (Shared::ShelfLaneStateDto{"lane.a", "milk", 12, 12, 3}));
    EXPECT_EQ(NetStocked("milk"), 5);
    ASSERT_EQ(labour.size(), 1u);
    EXPECT_EQ(labour[0].EmployeeId, "employee.1");
    EXPECT_EQ(labour[0].Units, 5);
    EXPECT_EQ(labour[0].BusinessDay, 4);
    // The source id is built from the request id of the restock commit, which ties the labour
    // record to that one transfer.
    EXPECT_EQ(labour[0].SourceId, "restock:" + restocked[0].RequestId);

    // rack.1.slot.1 is free and first in order, but the box goes back where it came from.
    ExpectConflict(authority->PlanEmployeeReturnToStorage("employee.1", "box.r2", P(3.0f, 0.0f, 1.8f)),
                   "尚未到达归还格位。");
    // The return above was refused 0.8 m from the access point, far inside the 3.25 m that is
    // enough for a pickup. Standing exactly on it, a drop puts the box back into its slot rather
    // than on the ground.
    const auto returned = Commit(authority->PlanEmployeeDrop("employee.1", "box.r2", AtRack));
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].Operation, InventoryOperationKind::EmployeeDrop);
    box = FindBox("box.r2");
    EXPECT_EQ(box->BoxStorageSlotId, "rack.1.slot.2");
    EXPECT_TRUE(box->HeldByEmployeeId.empty());
    // This is the height of slot 2, not that of the employee, who stands at 0.
    EXPECT_FLOAT_EQ(box->Position().Y, 0.5f);
    EXPECT_TRUE(box->Physics->Sleeping);
    EXPECT_EQ(box->Revision, 4u);
}

TEST_F(EmployeesTest, RestockRefusals) {
    auto world = WithEmployeeBox(SmallWorld(), "box.e", 12);
    world = WithEmployeeBox(world, "box.other", 12, "employee.2");
    // The lane carries the same product as the box and stands at 12 of 12, so fullness is what
    // refuses it.
    world.Shelves[0].Lanes.push_back({"lane.full", "milk", 12, 12, 1});
    Rebuild(world);
    // The defaults describe a restock in reach of the shelf; each case below changes a box, lane
    // or position.
    const auto restock = [&](const std::string& box, const std::string& lane, InventoryPositionDto at = AtShelf) {
        return authority->PlanEmployeeRestock("employee.1", box, "shelf.1", lane, at);
    };
    const std::string refused = "货架已满、标签变化或距离过远。";
    ExpectConflict(restock("box.e", "lane.b"), refused);  // employees never label a lane
    ExpectConflict(restock("box.e", "lane.full"), refused);
    ExpectConflict(restock("box.e", "lane.a", {4.0f, 0.0f, 3.3f}), refused);
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    // A box held by another employee is answered as if it did not exist, just like an unknown lane
    // or a position that is not a number.
    ExpectRefused(restock("box.other", "lane.a"), invalid, "Inventory entity does not exist.");
    ExpectRefused(restock("box.e", "lane.z"), invalid, "Inventory entity does not exist.");
    ExpectRefused(restock("box.e", "lane.a", {std::nanf(""), 0.0f, 0.0f}), invalid, "Inventory entity does not exist.");

    // lane.a still has room and the right product, yet one pending customer take is enough to hold
    // the restock back.
    authority->SetPendingCustomerTakes("shelf.1", "lane.a", 1);
    ExpectConflict(restock("box.e", "lane.a"), "货架正在处理取货。");
    // The pending take is still set, so the changed message shows that product acceptance is
    // checked before pending takes.
    authority->ConfigureShelfProductAcceptance([](std::string_view, std::string_view) { return false; });
    ExpectConflict(restock("box.e", "lane.a"), "该货架不支持此类商品。");
}

TEST_F(EmployeesTest, EmptyBoxesGoToTheBinAndFullOnesBackToARack) {
    auto world = WithEmployeeBox(SmallWorld(), "box.empty", 0);
    world = WithEmployeeBox(world, "box.full", 4);
    RebuildWithRack(0, world);
    // The employee stands at the rack's access point and slots are free, so the missing contents
    // are what sends this box away.
    ExpectConflict(authority->PlanEmployeeReturnToStorage("employee.1", "box.empty", AtRack), "空箱应送往垃圾桶。");
    const std::string bin = "只能在垃圾桶旁处理自己的空箱。";
    // One text covers four reasons: the box still holds units, the employee is too far off (z 8.3,
    // where 8.25 passes below), the bin is unknown, or the box is held by someone else.
    ExpectConflict(authority->PlanEmployeeDispose("employee.1", "box.full", "bin.1", P(0.0f, 0.0f, 5.0f)), bin);
    ExpectConflict(authority->PlanEmployeeDispose("employee.1", "box.empty", "bin.1", P(0.0f, 0.0f, 8.3f)), bin);
    ExpectConflict(authority->PlanEmployeeDispose("employee.1", "box.empty", "bin.9", P(0.0f, 0.0f, 5.0f)), bin);
    ExpectConflict(authority->PlanEmployeeDispose("employee.2", "box.empty", "bin.1", P(0.0f, 0.0f, 5.0f)), bin);

    const auto disposed =
        Commit(authority->PlanEmployeeDispose("employee.1", "box.empty", "bin.1", P(0.0f, 0.0f, 5.0f + 3.25f)));
    ASSERT_EQ(disposed.size(), 1u);
    EXPECT_EQ(disposed[0].Operation, InventoryOperationKind::EmployeeBoxDisposed);
    EXPECT_EQ(disposed[0].RemovedBoxEntityId, "box.empty");
    EXPECT_EQ(disposed[0].DisposalBinEntityId, "bin.1");
    EXPECT_FALSE(FindBox("box.empty"));
    // Disposal has to remove the physics body along with the box, or a body without a box would
    // stay in the simulation.
    std::optional<Shared::PhysicsStateDto> body;
    EXPECT_FALSE(physics->TryCaptureState("box.empty", false, body));

    // Without registered slots there is nowhere to return to, and a box that was restored in an
    // employee's hands has no access point to fall back on.
    authority->ClearBoxStorage();
    ExpectConflict(authority->PlanEmployeeReturnToStorage("employee.1", "box.full", AtRack),
                   "没有可归还的空货箱格位。");
    InventoryPositionDto access;
    EXPECT_FALSE(authority->TryGetBoxStorageAccess("box.full", access));
    EXPECT_FALSE(authority->TryGetBoxStorageAccess("box.missing", access));
}

TEST_F(EmployeesTest, ADroneCarriesALooseBoxIntoAFreeRackSlot) {
    RebuildWithRack(1);
    // Both positions are read before the pickup, because taking the lower box moves the upper one
    // down by a layer.
    const auto above = FindBox("box.stack.2")->Position().Y;
    const auto grab = FindBox("box.stack.1")->Position();
    const auto picked =
        Commit(authority->PlanDronePickup("pad.1", "box.stack.1", InventoryPositionDto{grab.X, grab.Y, grab.Z}));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].Operation, InventoryOperationKind::DronePickup);
    EXPECT_EQ(FindBox("box.stack.1")->HeldByDroneId, "pad.1");
    // A carried box leaves its delivery column, so it no longer counts as part of the stack.
    EXPECT_EQ(FindBox("box.stack.1")->DeliveryColumn, 0);
    EXPECT_FLOAT_EQ(FindBox("box.stack.2")->Position().Y, above - ProductBoxStateDto::LayerHeight);

    // The list is in ordinal order and includes rack.1.slot.1 although box.r1 is in it. Whether a
    // slot is free is answered by TryDroneStorage, not by this list.
    EXPECT_EQ(authority->DroneStorageSlots(),
              (std::vector<std::string>{"player.handcart.slot.1", "player.handcart.slot.2", "player.handcart.slot.3",
                                        "player.handcart.slot.4", "player.handcart.slot.5", "player.handcart.slot.6",
                                        "rack.1.slot.1", "rack.1.slot.2", "rack.1.slot.3", "rack.1.slot.4"}));
    std::optional<Slot> slot;
    EXPECT_FALSE(authority->TryDroneStorage("rack.1.slot.1", slot));  // box.r1 is there
    EXPECT_TRUE(authority->TryDroneStorage("rack.1.slot.2", slot));
    // The offset shifts the drone along x from the pose of slot 2, which is (3.0, 0.5, 2.0). A
    // shift of 0.11 is refused and one of 0.05 accepted.
    const auto drop = [&](const std::string& slotId, float offset) {
        return authority->PlanDroneDrop("pad.1", "box.stack.1", slotId, InventoryPositionDto{3.0f + offset, 0.5f, 2.0f},
                                        "p1");
    };
    ExpectConflict(drop("rack.1.slot.2", 0.11f), "货箱格位已变化。");
    ExpectConflict(drop("rack.1.slot.1", 0.0f), "货箱格位已变化。");
    // pad.2 does not carry this box, which makes the request invalid rather than a conflict.
    ExpectRefused(authority->PlanDroneDrop("pad.2", "box.stack.1", "rack.1.slot.2", AtRack, "p1"),
                  AuthorityCommandRejection::InvalidPayload, "Inventory entity does not exist.");
    const auto dropped = Commit(drop("rack.1.slot.2", 0.05f));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].Operation, InventoryOperationKind::DroneDrop);
    const auto box = FindBox("box.stack.1");
    EXPECT_EQ(box->BoxStorageSlotId, "rack.1.slot.2");
    EXPECT_TRUE(box->HeldByDroneId.empty());
    // The drop was made at x 3.05, but the box is snapped to the slot's own pose and rests there
    // asleep.
    EXPECT_FLOAT_EQ(box->Position().X, 3.0f);
    EXPECT_TRUE(box->Physics->Sleeping);
    EXPECT_EQ(box->Revision, 3u);

    // Once a resolver is configured, its list replaces the registered slots, and the authority
    // sorts it: "b", "a" comes back as "a", "b".
    authority->ConfigureBoxStorageResolver([](std::string_view, bool) { return std::optional<Slot>(Slot{}); },
                                           [] {
                                               return std::vector<std::string>{"b", "a"};
                                           });
    EXPECT_EQ(authority->DroneStorageSlots(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(EmployeesTest, ADroneDropsOntoTheGroundForTheHostToSimulate) {
    const auto grab = FindBox("box.loose")->Position();
    Commit(authority->PlanDronePickup("pad.1", "box.loose", InventoryPositionDto{grab.X, grab.Y + 0.3f, grab.Z}));
    // An empty slot id asks for a drop on the ground. The box then needs a player to simulate it,
    // so an empty player id is refused.
    ExpectRefused(authority->PlanDroneDrop("pad.1", "box.loose", "", InventoryPositionDto{6.0f, 0.5f, 6.0f}, ""),
                  AuthorityCommandRejection::InvalidPayload, "Inventory entity does not exist.");
    Commit(authority->PlanDroneDrop("pad.1", "box.loose", "", InventoryPositionDto{6.0f, 0.5f, 6.0f}, "p1"));
    const auto box = FindBox("box.loose");
    EXPECT_TRUE(box->HeldByDroneId.empty());
    EXPECT_TRUE(box->BoxStorageSlotId.empty());
    EXPECT_EQ(box->PhysicsOwnerPlayerId(), "p1");
    // Unlike a box put into a slot, this one stays awake, so that p1 can let it fall from height
    // 0.5.
    EXPECT_FALSE(box->Physics->Sleeping);
    EXPECT_FLOAT_EQ(box->Position().X, 6.0f);
}

TEST_F(EmployeesTest, DronePickupRefusals) {
    auto world = SmallWorld();
    // Relies on box.loose being the first box of SmallWorld. The body has p1 as its owner, so it
    // does not count as settled.
    world.Boxes[0].Physics = Body("box.loose", {1.0f, 0.0f, 0.0f}, "p1");  // still falling
    world = WithSlottedBox(world, "box.r1", "rack.1.slot.1");
    world = WithEmployeeBox(world, "box.e", 5);
    Rebuild(world);
    const auto pickup = [&](const std::string& id, InventoryPositionDto at) {
        return authority->PlanDronePickup("pad.1", id, at);
    };
    // A stored, a held and an unknown box share one conflict text. For drones a missing box is
    // thus a conflict, where an employee pickup calls it an invalid payload.
    ExpectConflict(pickup("box.r1", {0.0f, 0.0f, 1.0f}), "货箱已被占用。");
    ExpectConflict(pickup("box.e", {3.0f, 1.0f, 1.0f}), "货箱已被占用。");
    ExpectConflict(pickup("box.missing", {0.0f, 0.0f, 0.0f}), "货箱已被占用。");
    // The position matches the box exactly, so it is the unsettled body that refuses this pickup.
    ExpectConflict(pickup("box.loose", {1.0f, 0.0f, 0.0f}), "货箱未落稳或位置已变化。");
    // The drone must be close to where the box really is: 0.4 above its height of 0.95 is refused,
    // 0.3 above is accepted.
    ExpectConflict(pickup("box.column4", {2.5f, 0.95f + 0.4f, 0.0f}), "货箱未落稳或位置已变化。");
    EXPECT_TRUE(pickup("box.column4", {2.5f, 0.95f + 0.3f, 0.0f}).Accepted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
