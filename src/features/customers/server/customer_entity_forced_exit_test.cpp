// Forced exits: the refusals, the queue moving up behind the leaving customer, the transaction limits, and the
// replica following every step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Phase = CustomerActivityPhase;

// Fixture for the forced exit tests. Each test starts with day 1 open and one tick already run,
// and with a replica in `mirror` to compare with the authority at the end.
class CustomerForcedExitTest : public CustomerEntityFixture {
protected:
    void SetUp() override {
        CustomerEntityFixture::SetUp();
        // Created before the day opens, so nothing that the opening or the first tick publishes
        // comes before the replica exists.
        mirror = std::make_shared<Client::CustomerEntityReplica>();
        day->Open(1);
        Tick();
    }

    // Admits customers 0..count-1 (each buying `units` milk) and runs until all stand in the queue.
    std::vector<std::string> Queue(std::int32_t count, std::int32_t units = 1) {
        // The ids come back in admission order. The tests rely on this being the queue order too,
        // so ids[0] is the customer at the counter and ids[2] the third in line.
        std::vector<std::string> ids;
        for (std::int32_t i = 0; i < count; ++i) {
            const auto arrival = Arrival(i, {{Milk, units}});
            ids.push_back(IdOf(arrival));
            day->Admit(arrival);
            Run(1);
        }
        for (const auto& id : ids) {
            // EXPECT is used because the fatal ASSERT macros of GoogleTest cannot be used in a
            // function that returns a value. After a failure the loop goes on and the test still
            // gets its ids.
            EXPECT_TRUE(RunUntil(id, Phase::WaitingForCheckout)) << id;
        }
        return ids;
    }
};

// The table covers the refusals that depend on the request alone, and the steps after it cover
// those that depend on the state of the authority and the world. An unknown customer is not
// refused: the plan is accepted and has no events, so there is nothing to commit.
TEST_F(CustomerForcedExitTest, RefusalsComeInTheirOrder) {
    const auto ids = Queue(1);
    struct Case {
        const char* Name;
        std::string Id;
        CustomerForcedExitReason Reason;
        bool Accepted;
        AuthorityCommandRejection Rejection;
        std::string Detail;
    };
    const std::vector<Case> cases{
        {"no reason", ids[0], CustomerForcedExitReason::None, false, AuthorityCommandRejection::InvalidPayload,
         "Invalid forced exit request."},
        {"undefined reason", ids[0], static_cast<CustomerForcedExitReason>(9), false,
         AuthorityCommandRejection::InvalidPayload, "Invalid forced exit request."},
        {"invalid id", "bad\"id", CustomerForcedExitReason::SettlementDeadline, false,
         AuthorityCommandRejection::InvalidPayload, "Invalid forced exit request."},
        {"unknown customer", "customer-none", CustomerForcedExitReason::SettlementDeadline, true,
         AuthorityCommandRejection::None, ""},
        {"theft for a customer", ids[0], CustomerForcedExitReason::Theft, false,
         AuthorityCommandRejection::InvalidPayload, "Theft exit requires a thief with a committed stolen item."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto plan = authority->PlanForceEndShopping(test.Id, test.Reason);
        EXPECT_EQ(plan.Accepted(), test.Accepted);
        // For an accepted plan the Rejection and Detail columns are not compared; what matters
        // there is that it carries no events.
        if (test.Accepted) {
            EXPECT_TRUE(plan.Events().empty());
        } else {
            EXPECT_EQ(plan.Rejection(), test.Rejection);
            EXPECT_EQ(plan.Detail(), test.Detail);
        }
    }

    // A pending customer transaction refuses until it commits; then it can be retried.
    server->Commands().EnqueueSystemPlan("other", Plan::Accept([] {}, {{950, 1, "x"}}));
    // The system plan above is still waiting in the command queue at this point, so even a valid
    // request for a queued customer is turned down. The tick that follows lets it commit.
    const auto busy = authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline);
    EXPECT_EQ(busy.Detail(), "Drain pending customer transactions before forcing an exit.");
    Tick();
    // The exit is taken away only after the tick, so the pending transaction can no longer be the
    // cause of the refusal. Putting it back shows that the same request then succeeds.
    world->HasExit = false;
    const auto noExit = authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline);
    EXPECT_EQ(noExit.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(noExit.Detail(), "Customer exit is unavailable.");
    world->HasExit = true;
    EXPECT_TRUE(authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline).Accepted());
}

// Five customers stand at places 0 to 4 and the one at place 2 is forced out. One transaction must
// then carry three customer commits: the leaving customer first, then ids[3] and ids[4] in queue
// order.
TEST_F(CustomerForcedExitTest, TheQueueBehindMovesUpInTheSameTransaction) {
    const auto ids = Queue(5);
    const auto before = authority->CaptureSales();
    const auto plan = authority->PlanForceEndShopping(ids[2], CustomerForcedExitReason::SettlementDeadline);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    const auto commits = CustomerCommits(CommitPlan(plan));
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_EQ(commits[0].Customer->EntityId, ids[2]);
    EXPECT_EQ(commits[0].Customer->Outcome, CustomerShoppingOutcome::ForcedUnpaidExit);
    EXPECT_EQ(commits[0].Customer->ForcedExitReason, CustomerForcedExitReason::SettlementDeadline);
    EXPECT_EQ(commits[0].Customer->Phase, Phase::Leaving);
    EXPECT_EQ(commits[0].Customer->QueueIndex, -1);
    ASSERT_TRUE(commits[0].Sales.has_value());
    EXPECT_EQ(commits[0].Sales->ForcedExitCustomers, before.ForcedExitCustomers + 1);
    EXPECT_EQ(commits[0].Sales->LostUnits, before.LostUnits + 1);
    // Each customer here holds one unit of milk, so the loss grows by exactly one unit and 400
    // cents of cost.
    EXPECT_EQ(commits[0].Sales->LostCostCents, before.LostCostCents + 400);
    for (std::size_t k = 1; k < commits.size(); ++k) {
        // Commit k belongs to ids[k + 2], whose new place is k + 1. For k = 1 that is ids[3],
        // moving from place 3 to place 2, with a target 900 * 2 = 1800 mm beyond the checkout
        // point.
        const auto& moved = *commits[k].Customer;
        EXPECT_EQ(moved.EntityId, ids[k + 2]);
        EXPECT_EQ(moved.QueueIndex, static_cast<std::int32_t>(k + 1));
        EXPECT_EQ(moved.Phase, Phase::GoingToCheckout);
        EXPECT_EQ(moved.TargetZMillimeters, world->Checkout.ZMillimeters + 900 * static_cast<std::int32_t>(k + 1));
        // Only the leaving customer's commit carries sales totals; moving up in the queue changes
        // no sales figures.
        EXPECT_FALSE(commits[k].Sales.has_value());
    }
    // The queue closes up as soon as the plan commits, before the leaving customer has walked
    // anywhere.
    EXPECT_EQ(authority->CaptureQueue(CheckoutStationWireContract::DefaultStationId),
              (std::vector<std::string>{ids[0], ids[1], ids[3], ids[4]}));

    // The leaving customer walks out and departs; the replica follows every commit on the way.
    ASSERT_TRUE(RunUntil(ids[3], Phase::WaitingForCheckout));
    // Long enough for the leaving customer to reach the exit and be removed, after which the
    // authority has no behavior for that id.
    Run(200);
    EXPECT_FALSE(authority->FindBehavior(ids[2]));
    EXPECT_EQ(mirror->Capture().ActiveCustomers, authority->CaptureSnapshot().ActiveCustomers);
    EXPECT_EQ(mirror->CaptureSales(), authority->CaptureSales());
}

TEST_F(CustomerForcedExitTest, PaidOrLeavingCustomersAreLeftAsTheyAre) {
    const auto ids = Queue(1);
    auto plan = authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline);
    CommitPlan(plan);
    // Now leaving: a second forced exit changes nothing.
    const auto again = authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline);
    // Accepted without events means that a repeated request succeeds but publishes nothing and
    // counts no second loss.
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Events().empty());
}

// A plan holds only for the state it was made from. The first plan is kept back while a second one
// commits, which makes the first one stale.
TEST_F(CustomerForcedExitTest, AStalePlanRefusesBeforeChangingAnything) {
    const auto ids = Queue(2);
    const auto plan = authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline);
    ASSERT_TRUE(plan.Accepted());
    // Another customer change commits first.
    CommitPlan(authority->PlanForceEndShopping(ids[1], CustomerForcedExitReason::SettlementDeadline));
    const auto revision = authority->StateRevision();
    // `Commit()` returns a callable, and the second pair of parentheses runs it here directly, so
    // the exception reaches the test.
    EXPECT_THROW(plan.Commit()(), Commands::AuthorityStalePlanError);
    EXPECT_EQ(authority->StateRevision(), revision);
    // ids[0] stands ahead of ids[1], so the other exit does not move it. Still waiting at the
    // checkout therefore shows that no part of the stale plan was applied.
    EXPECT_EQ(Committed(ids[0]).Phase, Phase::WaitingForCheckout);
}

TEST_F(CustomerForcedExitTest, ALongQueueOfFullBasketsMovesUpAcrossSeveralTransactions) {
    world->Prices[Milk] = 100;
    const auto ids = Queue(16, 32);
    const auto plan = authority->PlanForceEndShopping(ids[0], CustomerForcedExitReason::SettlementDeadline);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    // The first event belongs to the leaving customer, so the rest count the customers who move up
    // in this transaction. Fewer than 15 of them may fit for the test to mean anything.
    const auto moved = plan.Events().size() - 1;
    EXPECT_LT(moved, ids.size() - 1) << "the whole queue does not fit one transaction";
    const auto published = CommitPlan(plan);
    ASSERT_EQ(published.size(), 1u) << "the processor takes the transaction";

    // A checkpoint now saves the places the customers behind are moving to, so the save restores.
    const auto save = authority->CaptureSave();
    // The second authority shares the day and the world with the first. A restore needs a fresh,
    // unregistered authority, and the saved customers must match the active arrivals of the day.
    CustomerEntityAuthorityRuntime restored(day, balance, world);
    EXPECT_NO_THROW(restored.RestoreSave(save));
    EXPECT_EQ(restored.CaptureQueue(CheckoutStationWireContract::DefaultStationId),
              authority->CaptureQueue(CheckoutStationWireContract::DefaultStationId));

    // The customers left behind move up at the next steps, each in its own commit.
    Run(3);
    // After the remaining moves the 15 customers left must have committed places 0 to 14, the same
    // as their positions in the live queue.
    const auto queue = authority->CaptureQueue(CheckoutStationWireContract::DefaultStationId);
    ASSERT_EQ(queue.size(), ids.size() - 1);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(Committed(queue[i]).QueueIndex, static_cast<std::int32_t>(i)) << queue[i];
    }
    EXPECT_EQ(mirror->Capture().ActiveCustomers, authority->CaptureSnapshot().ActiveCustomers);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
