// Box creation, the delivery-stack column choice and hand-cart loading, committed through the real processor.

#include <gtest/gtest.h>

#include <cmath>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

// Expected heights in this file are 0.19 for the lowest box plus one Layer for each box beneath,
// so a box with two below it stands at 0.19 + 2 * Layer.
constexpr float Layer = ProductBoxStateDto::LayerHeight;

class DeliveriesTest : public InventoryServiceFixture {
public:
    // SmallWorld without its delivery stack, then `counts[i]` boxes in column i + 1.
    static InventorySnapshotDto WorldWithColumns(const std::vector<std::int32_t>& counts) {
        // Boxes with a delivery column are dropped so that `counts` alone decides how full each
        // column is. Boxes with column 0 are outside the stack and stay in the world.
        auto world = SmallWorld();
        std::erase_if(world.Boxes, [](const ProductBoxStateDto& box) { return box.DeliveryColumn != 0; });
        for (std::size_t column = 0; column < counts.size(); ++column) {
            for (std::int32_t layer = 0; layer < counts[column]; ++layer) {
                // Column numbers start at 1 in the id and in DeliveryColumn, but the ground index
                // starts at 0. With counts {1, 1, 0, 1} this makes stack.1.0, stack.2.0 and
                // stack.4.0, and the last stands at X 1.5 in column 4.
                auto box = MilkBox("stack." + std::to_string(column + 1) + "." + std::to_string(layer),
                                   {GroundX(static_cast<std::int32_t>(column)), 0.19f + Layer * layer, 8.0f});
                box.DeliveryColumn = static_cast<std::int32_t>(column) + 1;
                world.Boxes.push_back(box);
            }
        }
        return world;
    }
    static float GroundX(std::int32_t index) { return 0.5f * static_cast<float>(index); }
    // Ground lookup that accepts whatever index it is asked for, so the fill counts alone drive
    // the choice. Index 16 gives X 8.0 and belongs to column 17.
    static std::optional<InventoryPositionDto> Everywhere(std::int32_t index) {
        return InventoryPositionDto{GroundX(index), 0.19f, 8.0f};
    }

    using ColumnGroundFn = InventoryAuthorityRuntime::ColumnGround;
    // Only plans the delivery; the world changes once the plan is committed. Request id and box id
    // both come from `box`, so one world needs a new suffix for each delivery.
    ServicePlan Deliver(const std::string& box, const ColumnGroundFn& ground = Everywhere, std::int32_t quantity = 12) {
        return authority->PlanDeliveryStackBox("order.1.delivery." + box, "store.day", "order.1.box." + box, "milk",
                                               ground, quantity);
    }

    // Slots lie two abreast, and the integer division raises each pair by 0.3: index 3 gives X 0.5
    // and Y 0.3. The constant Z of 1.5 lets a test recognise a box that was moved into this pose.
    static std::optional<InventoryAuthorityRuntime::BoxStorageSlot> CartPose(std::int32_t index) {
        return InventoryAuthorityRuntime::BoxStorageSlot{{0.5f * (index % 2), 0.3f * (index / 2), 1.5f}, {}, {}};
    }
    // Takes a fresh request id on each call, so loading the same box twice makes two separate
    // requests.
    ServicePlan Load(const std::string& box, std::int32_t capacity = 6, const std::string& player = "p1") {
        return authority->PlanLoadCartBox(player, NextRequestId(), box, capacity, CartPose);
    }
};

// Columns 1 to 8 come first while one of them has room: with {3, 3, 3, 1, 3, 3, 3, 3, 0} the box
// goes to column 4 although column 9 is empty. Ties go to the lowest column. The expected Column
// counts from 1.
TEST_F(DeliveriesTest, DeliveriesChooseTheEmptiestUsableColumn) {
    struct Case {
        const char* Name;
        std::vector<std::int32_t> Counts;
        std::int32_t Column;
    };
    // Indexes 0 to 7, which are columns 1 to 8, hold six boxes and the other 24 columns hold four.
    // The choice has to leave the first group and take column 9, the first of the rest.
    std::vector<std::int32_t> sixThenFour(32, 4);
    std::fill(sixThenFour.begin(), sixThenFour.begin() + 8, 6);
    std::vector<std::int32_t> crowded(32, 6);
    // Indexes 19 and 25 are columns 20 and 26. Both hold five against six elsewhere, so the
    // expected 20 also checks the tie.
    crowded[19] = 5;
    crowded[25] = 5;
    const Case cases[] = {
        {"an empty stack starts at column 1", {}, 1},
        {"the first empty column", {1, 1, 0, 1}, 3},
        {"two everywhere: column 1 after the first eight", std::vector<std::int32_t>(32, 2), 1},
        {"a lower column in the first eight wins", {3, 3, 3, 1, 3, 3, 3, 3, 0}, 4},
        {"six in 1 to 8, four after: column 9 after the second group", sixThenFour, 9},
        {"all crowded: the least filled, lowest index", crowded, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new world for each case lets order.1.box.1 be delivered again without meeting its own
        // id.
        Rebuild(WorldWithColumns(c.Counts));
        // Columns past the end of Counts are empty. The first case has no counts at all, so column
        // 1 has zero boxes below; the fourth case finds one box in column 4 and expects Y 0.19 +
        // Layer.
        const auto below = c.Column <= static_cast<std::int32_t>(c.Counts.size()) ? c.Counts[c.Column - 1] : 0;
        const auto commits = Commit(Deliver("1"));
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].Operation, InventoryOperationKind::BoxCreated);
        const auto box = FindBox("order.1.box.1");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->DeliveryColumn, c.Column);
        EXPECT_FLOAT_EQ(box->Position().X, GroundX(c.Column - 1));
        EXPECT_FLOAT_EQ(box->Position().Y, 0.19f + Layer * static_cast<float>(below));
        // A box delivered to the stack starts at rest and has no player simulating it.
        EXPECT_TRUE(box->Physics->Sleeping);
        EXPECT_TRUE(box->PhysicsOwnerPlayerId().empty());
    }
}

TEST_F(DeliveriesTest, SuccessiveDeliveriesFillTheColumnsInOrderAndOnlyUsableOnes) {
    Rebuild(WorldWithColumns({}));
    Commit(Deliver("1"));
    // Planned after the first delivery is committed, so the choice sees column 1 holding a box and
    // moves on to column 2.
    Commit(Deliver("2"));
    EXPECT_EQ(FindBox("order.1.box.1")->DeliveryColumn, 1);
    EXPECT_EQ(FindBox("order.1.box.2")->DeliveryColumn, 2);

    // The ground lookup gets an index from 0, so accepting only 16 leaves column 17 as the sole
    // choice, even though lower columns are also empty.
    const auto only17 = [](std::int32_t index) { return index == 16 ? Everywhere(index) : std::nullopt; };
    Commit(Deliver("3", only17));
    EXPECT_EQ(FindBox("order.1.box.3")->DeliveryColumn, 17);
    // With no usable ground the delivery is refused as a conflict and no fallback position is
    // used.
    ExpectConflict(Deliver("4", [](std::int32_t) { return std::nullopt; }), "收货区地面不可用");
}

TEST_F(DeliveriesTest, BoxCreationChecks) {
    // Puts a body into physics that has no inventory box. Its id passes the inventory check and is
    // stopped by the separate physics check further down.
    physics->RegisterEntity(Body("ghost.body", {0.0f, 0.0f, 9.0f}),
                            std::make_shared<Multiplayer::Physics::NetworkPhysicsPolicy>());
    // Y and Z stay 0 so that each call below differs from a valid request in one argument.
    const auto create = [&](const std::string& request, const std::string& actor, const std::string& box,
                            const std::string& product, float x, std::optional<std::string> simulating,
                            std::int32_t quantity) {
        return authority->PlanCreateProductBox(request, actor, box, product, x, 0.0f, 0.0f, simulating, quantity);
    };
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const std::string bad = "Inventory request is invalid.";
    ExpectRefused(create("", "store.day", "box.new", "milk", 0.0f, std::nullopt, 1), invalid, bad);
    ExpectRefused(create("req", "", "box.new", "milk", 0.0f, std::nullopt, 1), invalid, bad);
    ExpectRefused(create("req", "store.day", "", "milk", 0.0f, std::nullopt, 1), invalid, bad);
    ExpectRefused(create("req", "store.day", "box.new", "milk", std::nanf(""), std::nullopt, 1), invalid, bad);
    ExpectRefused(create("req", "store.day", "box.new", "milk", 10001.0f, std::nullopt, 1), invalid, bad);
    // An empty simulating player is refused, while nullopt is valid and means that the caller
    // names none.
    ExpectRefused(create("req", "store.day", "box.new", "milk", 0.0f, std::string(""), 1), invalid, bad);
    ExpectRefused(create("req", "store.day", "box.new", "bread", 0.0f, std::nullopt, 1), invalid,
                  "Inventory entity does not exist.");
    // A milk box holds 12, so 13 is too many. Zero is refused too, whereas -1 asks for a full box,
    // as the next test shows.
    ExpectRefused(create("req", "store.day", "box.new", "milk", 0.0f, std::nullopt, 13), invalid, bad);
    ExpectRefused(create("req", "store.day", "box.new", "milk", 0.0f, std::nullopt, 0), invalid, bad);
    ExpectRefused(Deliver("5", Everywhere, 13), invalid, bad);  // more per box than a shelf lane holds
    // Boxes, tools and shelves share one set of ids, so a new box cannot take the id of any of the
    // three.
    for (const char* taken : {"box.loose", "tool.broom", "shelf.1"}) {
        ExpectConflict(create("req", "store.day", taken, "milk", 0.0f, std::nullopt, 1),
                       "Delivery entity already exists.");
    }
    ExpectConflict(create("req", "store.day", "ghost.body", "milk", 0.0f, std::nullopt, 1),
                   "Delivery physics entity already exists.");
    ExpectRefused(
        authority->PlanCreateStoredProductBoxForDevelopment("req", "store.day", "box.new", "milk", "rack.1.slot.1"),
        AuthorityCommandRejection::PermissionDenied, "正式版本不支持宣传片布置。");
}

// A quantity of -1 fills the box to its capacity, here 12 of 12. Naming a player makes that player
// the simulation owner at once, with the box awake.
TEST_F(DeliveriesTest, CreatedBoxesAreFullOwnerSimulatedAndRegistered) {
    Commit(authority->PlanCreateProductBox("req", "store.day", "box.new", "milk", 1.0f, 2.0f, 3.0f, std::string("p1"),
                                           -1));
    const auto box = FindBox("box.new");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->RemainingQuantity, 12);
    EXPECT_EQ(box->Capacity, 12);
    EXPECT_EQ(box->Revision, 1u);
    EXPECT_FALSE(box->IsOpen);
    EXPECT_EQ(box->PhysicsOwnerPlayerId(), "p1");
    EXPECT_EQ(box->PhysicsOwnershipEpoch(), 1u);
    EXPECT_FALSE(box->Physics->Sleeping);
    std::optional<Shared::PhysicsStateDto> body;
    // Reads the body from physics itself, to show that it agrees with the inventory state about
    // the owner.
    ASSERT_TRUE(physics->TryCaptureState("box.new", false, body));
    EXPECT_EQ(body->SimulationOwnerPeerId, "p1");

    // A configured box simulation host simulates every box made outside the stack.
    Rebuild(SmallWorld());
    authority->ConfigureHostBoxPhysics("p3");
    Resync();
    Commit(authority->PlanCreateProductBox("req", "store.day", "box.new", "milk", 1.0f, 0.0f, 3.0f, std::nullopt, 4));
    EXPECT_EQ(FindBox("box.new")->PhysicsOwnerPlayerId(), "p3");
    // The configured host does not apply to the stack: a delivered box still has no owner.
    Commit(Deliver("1"));
    EXPECT_TRUE(FindBox("order.1.box.1")->PhysicsOwnerPlayerId().empty());
}

// Request ids made from buildable and order ids share the stable-id bound.
TEST_F(DeliveriesTest, RequestIdsAsLongAsStableIdsCreateShelvesAndDeliveries) {
    // 128 characters is the longest accepted id. The last call adds one more and must fail; it
    // names a box not yet created, so a taken box id cannot be the cause.
    const std::string id(128, 'o');
    const auto shelf = Commit(authority->PlanCreateEmptyShelf(
        id, "construction", "shelf.2", 0, std::vector<std::string>{"shelf.2/lane/lane.00"}, 2.0f, 0.0f, 3.0f));
    ASSERT_EQ(shelf.size(), 1u);
    EXPECT_EQ(shelf[0].RequestId, id);
    const auto delivered =
        Commit(authority->PlanDeliveryStackBox(id, "store.day", "order.1.box.1", "milk", Everywhere, 12));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].RequestId, id);
    EXPECT_FALSE(
        authority->PlanDeliveryStackBox(id + "o", "store.day", "order.1.box.2", "milk", Everywhere, 12).Accepted());
}

// Both plans are made while box.new is still free, so planning accepts both. The id is checked
// again at commit, which is where the second plan fails.
TEST_F(DeliveriesTest, ABoxWhoseIdWasTakenAfterPlanningFailsAtCommit) {
    const auto first =
        authority->PlanCreateProductBox("req.1", "store.day", "box.new", "milk", 1.0f, 0.0f, 3.0f, std::nullopt, 4);
    const auto second =
        authority->PlanCreateProductBox("req.2", "store.day", "box.new", "milk", 1.0f, 0.0f, 3.0f, std::nullopt, 4);
    Commit(first);
    try {
        // Commit() returns the function that does the work, and the second pair of parentheses
        // runs it. It has to throw the stale-plan error here.
        second.Commit()();
        ADD_FAILURE() << "no error";
    } catch (const Commands::AuthorityStalePlanError& error) {
        EXPECT_STREQ(error.what(), "Delivery identity changed before commit.");
    }
    EXPECT_EQ(FindBox("box.new")->RemainingQuantity, 4);
}

TEST_F(DeliveriesTest, LoadingTakesTheFirstFreeCartSlotAndLowersTheStack) {
    // box.stack.0..2 stand in column 3; loading the middle lowers the top one.
    const auto topBefore = FindBox("box.stack.2")->Position().Y;
    const auto commits = Commit(Load("box.stack.1"));
    // Lowering box.stack.2 adds no commit of its own; the load is the only one reported.
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::CartBoxLoaded);
    EXPECT_EQ(commits[0].ActorPlayerId, "p1");
    const auto loaded = FindBox("box.stack.1");
    EXPECT_EQ(loaded->BoxStorageSlotId, "player.handcart.slot.1");
    // A loaded box gives up its column, so it no longer counts towards the stack.
    EXPECT_EQ(loaded->DeliveryColumn, 0);
    EXPECT_EQ(loaded->Revision, 2u);
    EXPECT_EQ(loaded->PhysicsOwnershipEpoch(), 2u);
    // Z 1.5 comes from CartPose, so the box has really moved to the slot's position.
    EXPECT_FLOAT_EQ(loaded->Position().Z, 1.5f);
    EXPECT_FLOAT_EQ(FindBox("box.stack.2")->Position().Y, topBefore - Layer);
    EXPECT_FLOAT_EQ(FindBox("box.stack.0")->Position().Y, 0.19f);

    // The top box of a column leaves the ones below in place.
    Commit(Load("box.stack.2"));
    // Slot 1 is still taken by box.stack.1, so this box gets the next one.
    EXPECT_EQ(FindBox("box.stack.2")->BoxStorageSlotId, "player.handcart.slot.2");
    EXPECT_FLOAT_EQ(FindBox("box.stack.0")->Position().Y, 0.19f);
    ExpectConflict(Load("box.stack.2"), "货箱已被占用");  // already in the cart
}

TEST_F(DeliveriesTest, LoadingRefusals) {
    ExpectConflict(Load("box.missing"), "货箱已被占用");
    ExpectConflict(Load("box.loose", 0), "手推车已装满");  // a cart with no unlocked slot is always full
    // Fills the only slot of a cart with capacity 1, so the next load with that capacity finds it
    // full.
    Commit(Load("box.loose", 1));
    ExpectConflict(Load("box.column4", 1), "手推车已装满");
    ExpectRefused(Load("box.column4", 6, "p2"), AuthorityCommandRejection::PermissionDenied, "请靠近货箱");
    // Places p3 10.5 along X from 2.5, which is beyond the reach that loading allows.
    positions->Positions["p3"] = {2.5f + 10.5f, 0.95f, 0.0f};
    ExpectRefused(Load("box.column4", 6, "p3"), AuthorityCommandRejection::PermissionDenied, "请靠近货箱");

    EXPECT_TRUE(authority->HasEmptyHands("p1"));
    // A player the inventory has no record of counts as having empty hands.
    EXPECT_TRUE(authority->HasEmptyHands("nobody"));
    PlayerPickup("p1", "box.stack.2");
    EXPECT_FALSE(authority->HasEmptyHands("p1"));
    ExpectConflict(Load("box.column4"), "货箱已被占用");  // full hands
    // Brings p3 within reach, so the refusal comes from p1 holding the box and not from distance.
    positions->Positions["p3"] = {2.0f, 0.0f, 0.0f};
    ExpectConflict(Load("box.stack.2", 6, "p3"), "货箱已被占用");  // another player holds it

    // A box on a rack that may not hand out boxes now.
    auto world = WithSlottedBox(SmallWorld(), "box.racked", "rack.1.slot.1");
    Rebuild(world);
    // The slot still resolves when only its position is wanted, but not when it must be available.
    // That keeps the racked box valid in the world while taking it off the rack is refused.
    authority->ConfigureBoxStorageResolver(
        [](std::string_view, bool requireAvailable) -> std::optional<InventoryAuthorityRuntime::BoxStorageSlot> {
            if (requireAvailable) {
                return std::nullopt;
            }
            return InventoryAuthorityRuntime::BoxStorageSlot{{0.0f, 0.0f, 1.0f}, {}, {}};
        },
        [] { return std::vector<std::string>{"rack.1.slot.1"}; });
    ExpectConflict(Load("box.racked"), "货架当前不可用");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
