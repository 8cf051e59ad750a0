// Shelf stock for customers, thieves and curbside orders, committed through the real processor.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

// The services tested here work in two steps: the authority makes a plan without touching the
// stock, and Commit then applies it. Between the two a customer's take counts as pending for its
// lane, which most of these tests turn on.
class CustomerServicesTest : public InventoryServiceFixture {
public:
    // "shelf.1" lane.a: milk 3 of 12 at revision 2; lane.b unlabelled. `laneA` overrides lane.a.
    void RebuildWithLaneA(Shared::ShelfLaneStateDto laneA) {
        // A lane's revision and quantity can be set to edge values only in the snapshot, so the
        // whole world is built again with the lane replaced.
        auto world = SmallWorld();
        world.Shelves[0].Lanes[0] = std::move(laneA);
        Rebuild(world);
    }

    // Plans a take that is expected to succeed. The caller has to keep the returned plan, since
    // the take is pending only while a copy of it exists. If planning fails, an empty accepted
    // plan is returned, so the test reports the failure and does not read an empty optional.
    ServicePlan Take(const std::string& customer) {
        std::optional<ServicePlan> plan;
        std::string failure;
        EXPECT_TRUE(authority->TryPlanCustomerTake(customer, "shelf.1", "lane.a", plan, failure)) << failure;
        EXPECT_TRUE(plan);
        return plan.value_or(ServicePlan::AcceptNoChange());
    }
    // Returns the failure code, and also checks that a refused take hands out no plan.
    std::string TakeFailure(const std::string& shelf, const std::string& lane, const std::string& customer = "c.1") {
        std::optional<ServicePlan> plan;
        std::string failure;
        EXPECT_FALSE(authority->TryPlanCustomerTake(customer, shelf, lane, plan, failure));
        EXPECT_FALSE(plan);
        return failure;
    }
};

// The lane starts with 3 units at revision 2. Each plan counts on the earlier ones having been
// committed, so they describe 2, 1 and 0 units at revisions 3, 4 and 5 and have to be committed in
// the order they were made.
TEST_F(CustomerServicesTest, TakesPlannedBeforeAnyCommitDescribeTheLaneAfterTheEarlierOnes) {
    std::vector<ServicePlan> plans;
    for (const char* customer : {"c.1", "c.2", "c.3"}) {
        plans.push_back(Take(customer));
    }
    EXPECT_EQ(authority->PendingCustomerTakes("shelf.1", "lane.a"), 3);
    // Three units are still on the shelf, but all three are spoken for, so a fourth customer is
    // turned away already at planning.
    EXPECT_EQ(TakeFailure("shelf.1", "lane.a", "c.4"), "out-of-stock");
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 3);  // nothing changes before the commits

    for (std::size_t index = 0; index < plans.size(); ++index) {
        const auto commits = Commit(plans[index]);
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].Operation, InventoryOperationKind::CustomerTake);
        EXPECT_EQ(commits[0].RequestId, "c." + std::to_string(index + 1));
        // A customer has no separate request id; the customer's id stands in both fields.
        EXPECT_EQ(commits[0].ActorPlayerId, commits[0].RequestId);
        EXPECT_EQ(commits[0].TransferredQuantity, 1);
        EXPECT_EQ(commits[0].Lane->Quantity, static_cast<std::int32_t>(2 - index));
        EXPECT_EQ(commits[0].Lane->Revision, 3u + index);
    }
    EXPECT_EQ(Lane("shelf.1", "lane.a"), (Shared::ShelfLaneStateDto{"lane.a", "milk", 0, 12, 5}));
    EXPECT_FALSE(authority->HasPendingCustomerTakes());
}

TEST_F(CustomerServicesTest, CustomerTakeFailureCodes) {
    // The ids are checked before the shelf is looked up: a blank or overlong one is an invalid
    // target, while a well-formed but unknown one gets a code of its own.
    EXPECT_EQ(TakeFailure("shelf.1", "lane.a", ""), "invalid-target");
    EXPECT_EQ(TakeFailure("", "lane.a"), "invalid-target");
    EXPECT_EQ(TakeFailure("shelf.1", std::string(200, 'x')), "invalid-target");
    EXPECT_EQ(TakeFailure("shelf.9", "lane.a"), "shelf-missing");
    EXPECT_EQ(TakeFailure("shelf.1", "lane.z"), "lane-missing");
    EXPECT_EQ(TakeFailure("shelf.1", "lane.b"), "out-of-stock");  // unlabelled

    RebuildWithLaneA({"lane.a", "milk", 0, 12, 2});
    EXPECT_EQ(TakeFailure("shelf.1", "lane.a"), "out-of-stock");
    // One below the largest revision, so there is room for exactly one more change. The first take
    // uses it up; the second fails for want of a revision although 2 units would be left.
    RebuildWithLaneA({"lane.a", "milk", 3, 12, std::numeric_limits<std::uint32_t>::max() - 1});
    // Kept in a variable so that it stays pending; a discarded plan would free the revision again.
    const auto pending = Take("c.1");
    EXPECT_EQ(TakeFailure("shelf.1", "lane.a", "c.2"), "revision-exhausted");
    // The refused take must not be counted.
    EXPECT_EQ(authority->PendingCustomerTakes("shelf.1", "lane.a"), 1);
}

TEST_F(CustomerServicesTest, APendingTakeHoldsOffEveryOtherChangeOfItsLane) {
    const auto take = Take("c.1");
    // The shelf stands at x = 4. The player is put there so that distance cannot be the reason for
    // the refusal.
    positions->Positions["p1"] = {4.0f, 0.0f, 0.0f};
    // Two units would still be free, yet the order is refused: it would change the lane's
    // revision, and the pending plan relies on it.
    ExpectConflict(authority->PlanExternalOrderTake("p1", "req.1", "shelf.1", "lane.a", "milk"), "货架库存已变化");
    std::int32_t returned = -1;
    std::optional<ServicePlan> plan;
    EXPECT_FALSE(authority->TryPlanReturnStolen("c.2", "shelf.1", "lane.a", "milk", 1, returned, plan));
    // Capacity concerns every shelf, so one pending take on any lane is enough to hold it off.
    ExpectConflict(authority->PlanShelfCapacity(150), "货架事务正在提交，请稍后重试。");

    Commit(take);
    // The very call that was refused above succeeds once the take is committed.
    EXPECT_TRUE(authority->PlanExternalOrderTake("p1", "req.1", "shelf.1", "lane.a", "milk").Accepted());
}

TEST_F(CustomerServicesTest, UnitsReservedForACarOrderGoToTheOrderNotToCustomers) {
    // All 3 milk units on the shelf are reserved, which leaves 3 - 3 = 0 for customers. The
    // order's own take is not held back by the reservation made for it.
    authority->SetExternalOrderReservedUnits([](std::string_view product) { return product == "milk" ? 3 : 0; });
    EXPECT_EQ(TakeFailure("shelf.1", "lane.a"), "out-of-stock");
    positions->Positions["p1"] = {4.0f, 0.0f, 0.0f};
    const auto commits = Commit(authority->PlanExternalOrderTake("p1", "order.1.take", "shelf.1", "lane.a", "milk"));
    ASSERT_EQ(commits.size(), 1u);
    // An order's take is reported as the same kind of operation as a customer's; the actor and the
    // request id tell them apart.
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::CustomerTake);
    EXPECT_EQ(commits[0].ActorPlayerId, "p1");
    EXPECT_EQ(commits[0].RequestId, "order.1.take");
    EXPECT_EQ(Lane("shelf.1", "lane.a"), (Shared::ShelfLaneStateDto{"lane.a", "milk", 2, 12, 3}));
}

TEST_F(CustomerServicesTest, StolenGoodsReturnToTheirLaneAndWhatDoesNotFitComesBackAsBoxes) {
    struct Case {
        const char* Name;
        std::int32_t OnLane;
        std::string Product;
        std::int32_t Quantity;
        bool Result;
        std::int32_t ToLane;
        std::vector<std::int32_t> Boxes;
    };
    // A lane holds 12 and a milk box 12. With 8 on the lane, 10 returned units split into 12 - 8 =
    // 4 for the lane and 6 for a box. 32 units on a full lane make boxes of 12, 12 and 8; 33 are
    // refused outright, not cut down to 32. Goods without a product rule are accepted but come
    // back nowhere.
    const Case cases[] = {
        {"fills the free places, the rest in a box", 8, "milk", 10, true, 4, {6}},
        {"all fit", 3, "milk", 2, true, 2, {}},
        {"a full lane gives a box", 12, "milk", 10, true, 0, {10}},
        {"another label gives a box", 3, "ice", 1, true, 0, {1}},
        {"more than a box holds gives several", 12, "milk", 32, true, 0, {12, 12, 8}},
        {"a product without a rule is lost", 3, "bread", 1, true, 0, {}},
        {"more than 32 refuses", 3, "milk", 33, false, 0, {}},
        {"none refuses", 3, "milk", 0, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RebuildWithLaneA({"lane.a", "milk", c.OnLane, 12, 2});
        authority->RestoreStockingLedger(std::vector<Shared::InventoryStockingLedgerDto>{{"milk", 20, 20}});
        // Starts at -1 so that a result of 0 shows the call really wrote it, even when it refuses.
        std::int32_t returned = -1;
        std::optional<ServicePlan> plan;
        EXPECT_EQ(authority->TryPlanReturnStolen("thief.1", "shelf.1", "lane.a", c.Product, c.Quantity, returned, plan),
                  c.Result);
        std::int32_t boxed = 0;
        for (const auto units : c.Boxes) {
            boxed += units;
        }
        EXPECT_EQ(returned, c.ToLane + boxed);
        // A plan is handed out even on refusal, unlike with a customer's take. It is then accepted
        // and holds no events, so there is nothing to commit.
        ASSERT_TRUE(plan);
        if (returned == 0) {
            EXPECT_TRUE(plan->Accepted() && plan->Events().empty());
            continue;
        }
        const auto commits = Commit(*plan);
        // One commit for the lane if anything fitted there, then one for each box.
        ASSERT_EQ(commits.size(), (c.ToLane > 0 ? 1u : 0u) + c.Boxes.size());
        std::size_t next = 0;
        if (c.ToLane > 0) {
            EXPECT_EQ(commits[0].Operation, InventoryOperationKind::TheftReturned);
            EXPECT_EQ(commits[0].TransferredQuantity, c.ToLane);
            next = 1;
        }
        // The lane's revision rises only if the lane gained units; when all goods went into boxes
        // it stays at 2.
        EXPECT_EQ(Lane("shelf.1", "lane.a"),
                  (Shared::ShelfLaneStateDto{"lane.a", "milk", c.OnLane + c.ToLane, 12, c.ToLane > 0 ? 3u : 2u}));
        for (const auto units : c.Boxes) {
            ASSERT_LT(next, commits.size());
            // The cursor starts behind the lane's commit, if there is one, so the boxes are
            // compared in the order they were filled.
            const auto& created = commits[next++];
            EXPECT_EQ(created.Operation, InventoryOperationKind::BoxCreated);
            EXPECT_EQ(created.Box->ProductId, c.Product);
            EXPECT_EQ(created.Box->RemainingQuantity, units);
            EXPECT_TRUE(FindBox(created.Box->BoxEntityId));
        }
        // Units back in a box leave the stocked count, as returned packed goods do.
        EXPECT_EQ(NetStocked("milk"), c.Product == "milk" ? 20 - boxed : 20);
    }
    std::int32_t returned = -1;
    std::optional<ServicePlan> plan;
    // Without a known shelf the goods are lost: the call succeeds and returns 0, and no boxes are
    // made, unlike with a full lane. A blank thief id, by contrast, is refused.
    EXPECT_TRUE(authority->TryPlanReturnStolen("thief.1", "", "", "milk", 3, returned, plan));
    EXPECT_TRUE(authority->TryPlanReturnStolen("thief.1", "shelf.9", "lane.a", "milk", 3, returned, plan));
    EXPECT_EQ(returned, 0);
    EXPECT_FALSE(authority->TryPlanReturnStolen("", "shelf.1", "lane.a", "milk", 3, returned, plan));
}

TEST_F(CustomerServicesTest, StolenGoodsReturnPlannedOnAnOlderLaneFailsAtCommit) {
    std::int32_t returned = 0;
    std::optional<ServicePlan> plan;
    ASSERT_TRUE(authority->TryPlanReturnStolen("thief.1", "shelf.1", "lane.a", "milk", 2, returned, plan));
    positions->Positions["p1"] = {4.0f, 0.0f, 0.0f};
    // Raises the lane from revision 2 to 3 after the return was planned, so the plan no longer
    // fits.
    Commit(authority->PlanExternalOrderTake("p1", "req.1", "shelf.1", "lane.a", "milk"));
    try {
        // The first call gets the commit function and the second runs it. Going past the processor
        // lets the exception reach the test, since the processor would drop a stale plan itself.
        plan->Commit()();
        ADD_FAILURE() << "no error";
    } catch (const Commands::AuthorityStalePlanError& error) {
        EXPECT_STREQ(error.what(), "Stolen goods return plan became stale.");
    }
    // 3 - 1 = 2: the order's take stands, and the stale return added nothing.
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 2);
}

TEST_F(CustomerServicesTest, ATakeWhosePlanIsDroppedStopsHoldingItsLane) {
    {
        // The block gives the plan a short life; leaving it destroys the only copy, and the take
        // stops counting without being cancelled by hand.
        const auto neverQueued = Take("c.1");
        EXPECT_EQ(authority->PendingCustomerTakes("shelf.1", "lane.a"), 1);
    }
    EXPECT_EQ(authority->PendingCustomerTakes("shelf.1", "lane.a"), 0);

    // Two takes planned; the first goes unqueued, so the second describes a lane that will not be: the processor
    // refuses it as stale and the take stops counting with its last copy.
    {
        const auto first = Take("c.1");
        const auto second = Take("c.2");
        // The queue keeps its own copy, so the second take outlives the block while the first ends
        // there.
        server->Commands().EnqueueSystemPlan("test.take", second);
    }
    EXPECT_EQ(authority->PendingCustomerTakes("shelf.1", "lane.a"), 1);  // the queued copy
    // Adds no plan and just lets the processor work through its queue.
    EXPECT_TRUE(CommitTogether({}).empty());
    EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 1);
    EXPECT_FALSE(authority->HasPendingCustomerTakes());
    // Neither take reached the lane, which still has its starting quantity and revision.
    EXPECT_EQ(Lane("shelf.1", "lane.a"), (Shared::ShelfLaneStateDto{"lane.a", "milk", 3, 12, 2}));

    // The lane and the store take changes again.
    EXPECT_TRUE(authority->PlanShelfCapacity(150).Accepted());
    positions->Positions["p1"] = {4.0f, 0.0f, 0.0f};
    EXPECT_TRUE(authority->PlanExternalOrderTake("p1", "req.1", "shelf.1", "lane.a", "milk").Accepted());
    EXPECT_TRUE(Take("c.3").Accepted());
}

TEST_F(CustomerServicesTest, OrderTakeRefusals) {
    positions->Positions["p1"] = {4.0f, 0.0f, 0.0f};
    // Each call below changes one argument of a request that would be accepted, with p1 standing
    // at the shelf.
    const auto player = [&](const std::string& request, const std::string& shelf, const std::string& lane,
                            const std::string& product, const std::string& who = "p1") {
        return authority->PlanExternalOrderTake(who, request, shelf, lane, product);
    };
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const auto denied = AuthorityCommandRejection::PermissionDenied;
    ExpectRefused(player("", "shelf.1", "lane.a", "milk"), invalid, "Inventory request is invalid.");
    ExpectRefused(player("req", "shelf.9", "lane.a", "milk"), invalid, "Inventory request is invalid.");
    // An unknown lane on a known shelf is answered like a player standing too far away, whereas an
    // unknown shelf is an invalid request.
    ExpectRefused(player("req", "shelf.1", "lane.z", "milk"), denied, "请靠近货架取货");
    ExpectRefused(player("req", "shelf.1", "lane.a", "milk", "p2"), denied, "请靠近货架取货");
    ExpectConflict(player("req", "shelf.1", "lane.a", "ice"), "货架库存已变化");
    ExpectConflict(player("req", "shelf.1", "lane.b", "milk"), "货架库存已变化");  // unlabelled and empty
}

TEST_F(CustomerServicesTest, EmployeesTakeOrderUnitsWithinThreeAndAQuarterMetres) {
    // The offset is measured from the shelf at x = 4. 3.25 and 7.25 are exact as floats, so the
    // limit itself can be tested and has to be included.
    const auto take = [&](float x) {
        return authority->PlanEmployeeOrderTake("employee.1", "order.1.take", "shelf.1", "lane.a", "milk",
                                                InventoryPositionDto{4.0f + x, 0.0f, 0.0f});
    };
    EXPECT_TRUE(take(3.25f).Accepted());
    ExpectRefused(take(3.26f), AuthorityCommandRejection::PermissionDenied, "请走近货架取货");
    // Comparisons with NaN are false, so a distance test alone could let such a position through;
    // it is refused as invalid beforehand. A missing position gets the same answer.
    ExpectRefused(authority->PlanEmployeeOrderTake("employee.1", "order.1.take", "shelf.1", "lane.a", "milk",
                                                   InventoryPositionDto{std::nanf(""), 0.0f, 0.0f}),
                  AuthorityCommandRejection::InvalidPayload, "Inventory request is invalid.");
    ExpectRefused(
        authority->PlanEmployeeOrderTake("employee.1", "order.1.take", "shelf.1", "lane.a", "milk", std::nullopt),
        AuthorityCommandRejection::InvalidPayload, "Inventory request is invalid.");
    // The plan accepted at 3.25 was never committed, so this is the first unit taken: 3 - 1 = 2.
    const auto commits = Commit(take(1.0f));
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].ActorPlayerId, "employee.1");
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 2);
}

TEST_F(CustomerServicesTest, PackedGoodsBecomeBoxesAndLeaveTheStockedUnits) {
    // Returning 7 packed units lowers the first figure from 10 to 3. The second, 12, is not
    // reduced.
    authority->RestoreStockingLedger(std::vector<Shared::InventoryStockingLedgerDto>{{"milk", 10, 12}});
    const auto commits =
        Commit(authority->PlanReturnPackedGoods("order.1.return", "order.1.box.1", "milk", 7, 1.0f, 0.0f, 2.0f));
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::BoxCreated);
    EXPECT_EQ(commits[0].ActorPlayerId, "order.1.return");
    const auto box = FindBox("order.1.box.1");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->RemainingQuantity, 7);
    EXPECT_TRUE(box->CareerNatural);
    EXPECT_EQ(authority->CaptureStockingLedger(), (std::vector<Shared::InventoryStockingLedgerDto>{{"milk", 3, 12}}));

    // An empty list is a valid return with nothing in it; a missing list is an invalid request.
    EXPECT_TRUE(
        authority->PlanReturnPackedGoods("order.2.return", std::vector<std::optional<InventoryReturnedGoodsBox>>{})
            .Accepted());
    ExpectRefused(authority->PlanReturnPackedGoods("order.2.return", std::nullopt),
                  AuthorityCommandRejection::InvalidPayload, "Inventory request is invalid.");
}

TEST_F(CustomerServicesTest, ReturnedGoodsAreAllOrNothing) {
    using Entries = std::vector<std::optional<InventoryReturnedGoodsBox>>;
    const InventoryReturnedGoodsBox first{"order.1.box.1", "milk", 4, 1.0f, 0.0f, 2.0f};
    const InventoryReturnedGoodsBox third{"order.1.box.3", "ice", 6, 1.0f, 0.0f, 3.0f};
    // Each list begins with a good box and is spoiled by something else: a product without a rule,
    // the same box id twice, a missing entry, 13 units where a box holds 12, or no units. The good
    // box must not slip through.
    const Entries cases[] = {
        {first, InventoryReturnedGoodsBox{"order.1.box.2", "bread", 1, 0.0f, 0.0f, 0.0f}, third},
        {first, first},
        {first, std::nullopt},
        {first, InventoryReturnedGoodsBox{"order.1.box.2", "milk", 13, 0.0f, 0.0f, 0.0f}},
        {first, InventoryReturnedGoodsBox{"order.1.box.2", "milk", 0, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& entries : cases) {
        ExpectRefused(authority->PlanReturnPackedGoods("order.1.return", entries),
                      AuthorityCommandRejection::InvalidPayload, "Inventory request is invalid.");
    }
    // An id already used in the world is a conflict, not an invalid request, because the list
    // itself is well formed.
    ExpectConflict(authority->PlanReturnPackedGoods("order.1.return",
                                                    Entries{first, InventoryReturnedGoodsBox{"box.loose", "milk", 1}}),
                   "Delivery entity already exists.");
    // Seven refusals or conflicts would be worthless if the good first box had been created on the
    // way.
    EXPECT_FALSE(FindBox("order.1.box.1"));

    const auto commits = Commit(authority->PlanReturnPackedGoods("order.1.return", Entries{first, third}));
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1].Box->BoxEntityId, "order.1.box.3");
    // The stocked counts start at 0 here, so returning 4 milk and 6 ice takes them below zero.
    EXPECT_EQ(NetStocked("milk"), -4);
    EXPECT_EQ(NetStocked("ice"), -6);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
