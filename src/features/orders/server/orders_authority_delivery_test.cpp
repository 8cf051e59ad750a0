// Delivery pacing: one box at a time for the whole store, as the orders clock advances.

#include <gtest/gtest.h>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/orders/server/testing/orders_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {
namespace {

// Drives the delivery side of OrdersAuthorityRuntime through an OrdersRoom and checks when a box
// arrives, what holds it back and how it is retried. Advancing the room moves the orders clock,
// which may queue one delivery plan, and the tick then commits it; DeliveryPending is true between
// these two steps. Some tests call AdvanceSimulation directly to stop between planning and commit.
// Two build the runtime alone, to check its clock before registration and its constructor
// arguments.
TEST(OrdersDeliveryTest, TheFirstBoxComesOnTheFirstTickAtTheDueTime) {
    OrdersRoom room(10000, 5000);
    room.Advance(1000);
    ASSERT_TRUE(room.Place("a", "milk", 2).Accepted());
    // The due time is 1000 + 5000 = 6000, so at 5999 the order is one millisecond short and
    // nothing is planned.
    EXPECT_TRUE(room.Advance(4999).Commits.empty());
    EXPECT_FALSE(room.Orders.DeliveryPending());

    const auto first = room.Advance(1);  // clock 6000
    ASSERT_EQ(first.Commits.size(), 1u);
    const auto types = EventTypes(first.Commits[0]);
    ASSERT_GE(types.size(), 2u);
    EXPECT_NE(types.front(), OrdersWireContract::CommitEvent);  // the inventory's box comes first
    EXPECT_EQ(types.back(), OrdersWireContract::CommitEvent);
    const auto event = OrderEvent(*first.Commits[0].Events.back());
    EXPECT_EQ(event.Order->DeliveredBoxes, 1);
    // Placing the order made revision 1, so the first box makes revision 2.
    EXPECT_EQ(event.Revision, 2u);
    EXPECT_FALSE(room.Orders.DeliveryPending());
    EXPECT_TRUE(room.HasBox("order.1.box.1"));

    // No time has to pass for the second box: the order stays due, and the finished delivery lets
    // the next advance plan again.
    EXPECT_EQ(room.Advance(0).Commits.size(), 1u);
    EXPECT_TRUE(room.Orders.Orders()[0].Completed());
    EXPECT_TRUE(room.Advance(0).Commits.empty());
}

TEST(OrdersDeliveryTest, TwoDueOrdersNeverReceiveBoxesInOneTickAndTheOldestGoesFirst) {
    OrdersRoom room(10000);
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    ASSERT_TRUE(room.Place("b", "ice", 1).Accepted());
    room.Orders.AdvanceSimulation(10);
    room.Orders.AdvanceSimulation(10);  // still pending: nothing more queued
    EXPECT_EQ(room.Server.Commands().QueuedSystemPlanCount(), 1);
    const auto tick = room.Advance(0);
    ASSERT_EQ(tick.Commits.size(), 1u);
    EXPECT_EQ(OrderEvent(*tick.Commits[0].Events.back()).Order->OrderId, "order.1");
    EXPECT_EQ(OrderEvent(*room.Advance(0).Commits.at(0).Events.back()).Order->OrderId, "order.2");
}

TEST(OrdersDeliveryTest, TheFleetGateAndRefusedBoxesHoldDeliveriesBack) {
    OrdersRoom room(10000);
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    ASSERT_TRUE(room.Place("b", "ice", 1).Accepted());
    // The gate skips an order without ending the search, so order.2 overtakes the older order.1,
    // which stays due.
    room.Orders.CanDeliver = [](const Shared::OrderStateDto& order) { return order.ProductId == "ice"; };
    const auto tick = room.Advance(0);
    ASSERT_EQ(tick.Commits.size(), 1u);
    EXPECT_EQ(OrderEvent(*tick.Commits[0].Events.back()).Order->OrderId, "order.2");
    room.Orders.CanDeliver = [](const Shared::OrderStateDto&) { return false; };
    EXPECT_TRUE(room.Advance(0).Commits.empty());
    // An empty hook means no gate, so order.1, held back twice, is delivered now.
    room.Orders.CanDeliver = nullptr;
    EXPECT_EQ(room.Advance(0).Commits.size(), 1u);
}

TEST(OrdersDeliveryTest, ARefusedBoxPlanIsTriedAgainOnTheNextTick) {
    OrdersRoom room(10000);
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    room.RefuseDeliveries = true;
    // A refused box plan is dropped before anything is queued, so the pending flag stays false and
    // the next advance starts afresh. DeliveredBoxes changes in the commit, which did not run.
    EXPECT_TRUE(room.Advance(0).Commits.empty());
    EXPECT_FALSE(room.Orders.DeliveryPending());
    EXPECT_EQ(room.Server.Commands().QueuedSystemPlanCount(), 0);
    EXPECT_EQ(room.Orders.Orders()[0].DeliveredBoxes, 0);
    room.RefuseDeliveries = false;
    EXPECT_EQ(room.Advance(0).Commits.size(), 1u);
    EXPECT_TRUE(room.Orders.Orders()[0].Completed());
}

TEST(OrdersDeliveryTest, AQueuedDeliveryOvertakenByAnotherOrdersCommitIsRefusedAndPlannedAgain) {
    OrdersRoom room(10000);
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    room.Orders.AdvanceSimulation(0);  // queues the first box
    ASSERT_TRUE(room.Orders.DeliveryPending());
    const Shared::PlaceOrderRequest request{"auto.1", "ice", 1, std::nullopt};
    // The first call fetches the commit function and the second runs it. It moves the orders
    // revision from 1 to 2, while the queued delivery was planned at 1. No quote is needed because
    // the order is automatic.
    room.Orders.PlanPlace("store.auto", &request, true).Commit()();  // commits first, outside the queue

    // The stale check runs ahead of the box's commit, so no box appears. The pending flag is
    // cleared before that check, which lets the following advance plan again.
    EXPECT_TRUE(room.Advance(0).Commits.empty());
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
    EXPECT_FALSE(room.Orders.DeliveryPending());
    EXPECT_FALSE(room.HasBox("order.1.box.1"));
    ASSERT_EQ(room.Orders.Orders().size(), 2u);  // the other order is kept whole
    EXPECT_EQ(room.Orders.Orders()[1].OrderId, "order.2");

    ASSERT_EQ(room.Advance(0).Commits.size(), 1u);
    EXPECT_TRUE(room.HasBox("order.1.box.1"));
    EXPECT_TRUE(room.Orders.Orders()[0].Completed());
    EXPECT_EQ(room.Cash(), 10000 - 300 - 300);
}

TEST(OrdersDeliveryTest, AnotherFeaturesPlanQueuedOnEveryStepDoesNotHoldDeliveriesBack) {
    OrdersRoom room(10000, 3000);
    ASSERT_TRUE(room.Place("a", "milk", 2).Accepted());  // due at 3,000 ms
    int otherCommits = 0;
    std::vector<std::int64_t> deliveredAt;
    for (int step = 0; step < 5; ++step) {
        // Queued before the advance, so the other plan is already waiting when the delivery is
        // considered.
        room.Server.Commands().EnqueueSystemPlan(
            "other-feature", AuthorityCommandPlan::Accept([&] { ++otherCommits; },
                                                          {Protocol::DomainEventRecord{950, 1, "{}"}}));
        for (const auto& commit : room.Advance(1000).Commits) {
            if (commit.CauseClientInstanceId == OrdersAuthorityRuntime::DeliveryCauseId) {
                deliveredAt.push_back(room.Orders.ElapsedMilliseconds());
            }
        }
    }
    EXPECT_EQ(room.Orders.ElapsedMilliseconds(), 5000);
    EXPECT_EQ(deliveredAt, (std::vector<std::int64_t>{3000, 4000}));  // one box a step from the due time on
    EXPECT_TRUE(room.Orders.Orders()[0].Completed());
    EXPECT_EQ(otherCommits, 5);
}

TEST(OrdersDeliveryTest, NegativeTimeIsAnErrorAndTheClockAdvancesBeforeRegistration) {
    // This runtime is not registered with a server, so AdvanceSimulation moves the clock and
    // returns without planning.
    OrdersAuthorityRuntime orders(TestRules(), [] { return nullptr; },
                                  [](const Shared::OrderStateDto&, std::int32_t) {
                                      return AuthorityCommandPlan::AcceptNoChange();
                                  },
                                  0);
    // The throw comes before the clock changes, so the later total is 250 and not 249.
    EXPECT_THROW(orders.AdvanceSimulation(-1), Foundation::ArgumentOutOfRangeError);
    orders.AdvanceSimulation(250);
    EXPECT_EQ(orders.ElapsedMilliseconds(), 250);
}

TEST(OrdersDeliveryTest, ConstructorArgumentsAreChecked) {
    const auto deliver = [](const Shared::OrderStateDto&, std::int32_t) {
        return AuthorityCommandPlan::AcceptNoChange();
    };
    Economy::Server::EconomyAuthorityRuntime economy;
    // Returns the name of the rejected argument, or a marker text when nothing was thrown, so a
    // missing check fails the comparison. Both returns must be std::string for the lambda's type
    // to be deduced.
    const auto param = [](const auto& make) {
        try {
            make();
        } catch (const Foundation::ArgumentError& error) {
            return error.ParamName();
        }
        return std::string("no error");
    };
    EXPECT_EQ(param([&] { OrdersAuthorityRuntime(TestRules(), nullptr, deliver, 0); }), "economy");
    // Two arguments are bad here; expecting planDelivery fixes the order in which they are
    // checked.
    EXPECT_EQ(param([&] { OrdersAuthorityRuntime(TestRules(), &economy, nullptr, -1); }), "planDelivery");
    EXPECT_EQ(param([&] { OrdersAuthorityRuntime(TestRules(), &economy, deliver, -1); }), "deliveryMilliseconds");
    EXPECT_EQ(param([&] { OrdersAuthorityRuntime({{"milk", 1, 1}, {"milk", 2, 2}}, &economy, deliver, 0); }),
              "rules");
}

TEST(OrdersDeliveryTest, ADeliveryDroppedBeforeItsCommitRanIsLoggedAndPlannedAgain) {
    OrdersRoom room(10000);
    std::vector<std::string> log;
    room.Orders.Warning = [&](std::string_view line) { log.emplace_back(line); };
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    // Another layer's commit refuses the queued delivery before the orders' own commit runs.
    room.Server.Commands().SetPlanAugmenter([](const AuthorityCommandPlan& plan) {
        // The replacement keeps the events but does not call the plan's own commit, so the wrapper
        // from AdvanceSimulation that clears the pending flag does not run. The flag must still
        // drop, or no further box would be planned.
        return AuthorityCommandPlan::Accept(
            [] { throw Pellowick::Server::Commands::AuthorityStalePlanError("overtaken"); }, plan.Events());
    });
    room.Orders.AdvanceSimulation(0);
    ASSERT_TRUE(room.Orders.DeliveryPending());
    EXPECT_TRUE(room.Tick().Commits.empty());
    EXPECT_FALSE(room.Orders.DeliveryPending());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("overtaken"), std::string::npos);
    room.Server.Commands().SetPlanAugmenter(nullptr);
    EXPECT_EQ(room.Advance(0).Commits.size(), 1u);
    EXPECT_TRUE(room.Orders.Orders()[0].Completed());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
