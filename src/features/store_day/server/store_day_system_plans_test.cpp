// The store day's host-made changes share the processor's system plan queue with every other feature.

#include <gtest/gtest.h>

#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/store_day/server/testing/store_day_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing {
namespace {

using Commands::AuthorityCommandPlan;
using Economy::Shared::EconomyCurrencyId;
using Economy::Shared::EconomyTransactionReason;
using Shared::StoreDayPhase;

// The cause on the foreign plans, used below to tell their commits from the store day's.
constexpr std::string_view OtherCause = "other-feature";

class StoreDaySystemPlansTest : public StoreDayAuthorityFixture {
public:
    void SetUp() override {
        // The fixture's set-up runs first because the economy registers with the server it
        // provides.
        StoreDayAuthorityFixture::SetUp();
        economy.Register(*server);
    }

    // A customer-day step after another feature has queued a plan of its own for it (as a feature that plans
    // on every step does), then a tick. Returns the store day's commits.
    std::vector<Protocol::CommitMessage> BusyStepAndTick(std::int32_t milliseconds = 100) {
        // Queued before the step, so the foreign plan is already waiting when the store day
        // decides whether to plan. If it held back for a non-empty queue, it would never get a
        // turn here.
        server->Commands().EnqueueSystemPlan(
            OtherCause, AuthorityCommandPlan::Accept([this] { ++otherCommits; },
                                                     {Protocol::DomainEventRecord{950, 1, "{}"}}));
        customers->Step(milliseconds);
        std::vector<Protocol::CommitMessage> own;
        for (auto& commit : Tick()) {
            if (commit.CauseClientInstanceId != OtherCause) {
                own.push_back(std::move(commit));
            }
        }
        return own;
    }

    Economy::Server::EconomyAuthorityRuntime economy;
    int otherCommits = 0;
};

TEST_F(StoreDaySystemPlansTest, PhasesAndTheCountdownDoNotWaitForOtherFeaturesPlans) {
    context->Voters = {"p1", "p2"};
    ASSERT_TRUE(Open().Accepted());
    SetCustomerState(CustomerBusinessDayState::Closing);
    EXPECT_EQ(LastState(BusyStepAndTick()).Phase, StoreDayPhase::Closing);
    SetCustomerState(CustomerBusinessDayState::Completed);
    EXPECT_EQ(LastState(BusyStepAndTick()).Phase, StoreDayPhase::Completed);

    ASSERT_EQ(LastState(Vote("p1").Commits).NextDayCountdownMilliseconds, 10000);
    std::vector<std::int32_t> published;
    // The limit of 20 ends the loop if the countdown stalls; ten steps are expected.
    for (int step = 0; step < 20 && authority->CaptureSnapshot().Phase == StoreDayPhase::Completed; ++step) {
        for (const auto& commit : BusyStepAndTick(1000)) {
            const auto state = Decode(commit.Events.back()).State;
            // Puts two facts in one list: a positive number is the time left, a negative one is
            // the day reached after the countdown.
            published.push_back(state.Phase == StoreDayPhase::Completed ? state.NextDayCountdownMilliseconds
                                                                        : -state.DayNumber);
        }
    }
    // From 10000, nine steps of 1000 leave 9000 down to 1000. The tenth uses up the rest and
    // starts day 2, hence -2, with no separate 0 published.
    EXPECT_EQ(published, (std::vector<std::int32_t>{9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, -2}));
    // One foreign commit for each busy step: two for the phases and ten for the countdown.
    EXPECT_EQ(otherCommits, 12);
}

TEST_F(StoreDaySystemPlansTest, ACompletionPlannedFromAStaleBalanceIsRefusedAndPlannedAgain) {
    // The settlement's economy plan is made when the planner is called, so it rests on the balance
    // of that moment and goes stale if another change commits first.
    authority->SetSettlementPlanner([this](std::int32_t day, const Shared::StoreDayChargesDto&) {
        Shared::StoreDaySettlementDto report;
        report.DayNumber = day;
        report.HasDetails = true;
        report.RentCents = 1500;
        return std::optional<StoreDaySettlementPlan>(StoreDaySettlementPlan(
            report, economy.PlanOperatingSettlement("day." + std::to_string(day) + ".settlement", 1500, day)));
    });
    ASSERT_TRUE(Open().Accepted());
    SetCustomerState(CustomerBusinessDayState::Completed);

    // A curbside sale queued for the same step is planned from the same balance and commits first.
    server->Commands().EnqueueSystemPlan(
        "curbside-tick-7",
        economy.PlanCredit("curbside.1.sale", EconomyCurrencyId::Primary, 800, EconomyTransactionReason::SaleRevenue,
                           ""));
    customers->Step();
    // The completion is queued but not committed, so the transition counts as pending until the
    // tick.
    EXPECT_TRUE(authority->TransitionPending());
    const auto first = Tick();
    // Only the sale commits. The settlement behind it is refused as a whole: the balance shows no
    // rent, the phase stays Open, and the processor is not faulted.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].CauseClientInstanceId, "curbside-tick-7");
    EXPECT_FALSE(server->Commands().IsFaulted());
    EXPECT_EQ(economy.GetBalance(EconomyCurrencyId::Primary), 800);
    EXPECT_EQ(authority->CaptureSnapshot().Phase, StoreDayPhase::Open);
    // The pending mark must be cleared by the refusal too, or the next step would not plan the
    // completion again.
    EXPECT_FALSE(authority->TransitionPending());

    // The next step settles from the committed balance.
    const auto second = StepAndTick();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(LastState(second).Phase, StoreDayPhase::Completed);
    // 800 from the sale less 1500 rent; the settlement may take the balance below zero.
    EXPECT_EQ(economy.GetBalance(EconomyCurrencyId::Primary), -700);
    // One revision for the sale and one for the settlement: the refused attempt used none.
    EXPECT_EQ(economy.StateRevision(), 2u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing
