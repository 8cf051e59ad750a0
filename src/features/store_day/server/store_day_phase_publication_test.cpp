/*
 * Drives a store day through customer states and server ticks and checks the commits that come
 * out. Tests set the voters and hooks, open the day, set a customer state, and then step;
 * StepAndTick returns the commits of that step, whose events are decoded to read the published
 * state. Votes go through the command path, while phase changes and the countdown arrive as system
 * plans. Hooks are installed before the step that uses them, and the economy runtime supplies real
 * settlement plans where money matters.
 */
#include <gtest/gtest.h>

#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/store_day/server/testing/store_day_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing {
namespace {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::StoreDayPhase;

// Expected ahead of the phase event when the economy's settlement plan debits the day's charges.
constexpr std::uint16_t BalanceEvent = 311;

// A valid report of `day` with the charges copied in.
Shared::StoreDaySettlementDto Report(std::int32_t day, const Shared::StoreDayChargesDto& charges,
                                     std::int64_t revenue = 5000) {
    Shared::StoreDaySettlementDto report;
    report.DayNumber = day;
    report.HasDetails = true;
    // All revenue counts as retail, so both revenue fields carry the same amount.
    report.RetailRevenueCents = revenue;
    report.RevenueCents = revenue;
    // Half the revenue: the default 5000 gives a sold cost of 2500.
    report.SoldCostCents = revenue / 2;
    report.RentCents = charges.RentCents;
    report.ElectricityCents = charges.ElectricityCents;
    report.WagesCents = charges.WagesCents;
    return report;
}

// Adds an economy runtime and a settlement planner to the shared fixture. The two counters
// separate planning from committing: plannerCalls rises whenever the planner is asked,
// settlementServices only when a settlement commits.
class StoreDayPhaseTest : public StoreDayAuthorityFixture {
public:
    void SetUp() override {
        // The base SetUp has to run first because the economy registers on the server it provides.
        StoreDayAuthorityFixture::SetUp();
        economy.Register(*server);
    }

    // Opens the store and checks the day number of the opened day.
    void OpenDay(std::int32_t expectedDay) {
        // A failed ASSERT returns from this helper only, so the calling test still runs on after
        // it.
        const auto opened = Open();
        ASSERT_TRUE(opened.Accepted()) << opened.Result.Reason;
        ASSERT_EQ(LastState(opened.Commits).DayNumber, expectedDay);
    }

    // The settlement planner of the store-day session: the economy's operating settlement of the
    // locked charges and a report of the day.
    void InstallPlanner() {
        // The charges add up to 2000, the amount the settlement debits.
        authority->SetCaptureDayCharges([](std::int32_t) { return Shared::StoreDayChargesDto{1200, 300, 500}; });
        authority->SetSettlementPlanner([this](std::int32_t day, const Shared::StoreDayChargesDto& charges) {
            ++plannerCalls;
            // The day is part of the settlement's id, so each day settles under its own.
            auto plan = economy.PlanOperatingSettlement("day." + std::to_string(day) + ".settlement",
                                                        charges.TotalCents(), day);
            auto report = Report(day, charges);
            // The balance is read while planning, before the debit has happened, so the charges
            // are subtracted here to get the closing balance.
            report.ClosingBalanceCents = economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary) -
                                         charges.TotalCents();
            // The service action only counts. It runs through StoreDaySettlementPlan::Commit, so a
            // plan that is never committed leaves the counter alone.
            return std::optional<StoreDaySettlementPlan>(
                StoreDaySettlementPlan(report, plan, [this] { ++settlementServices; }));
        });
    }

    Economy::Server::EconomyAuthorityRuntime economy;
    int plannerCalls = 0;
    int settlementServices = 0;
};

// Follows one day from opening to the next opening with two voters. The revisions go 1 for open, 2
// for closing and 3 for completed, and each vote adds one more.
TEST_F(StoreDayPhaseTest, WholeDayOpensClosesSettlesVotesAndStartsTheNextDay) {
    InstallPlanner();
    int transitions = 0;
    int committedTransitions = 0;
    authority->ConfigureNextDayTransition(
        [&] {
            // Counted while planning, whereas committedTransitions is counted in the commit
            // action. Equal counts at the end show that the one planned transition was also
            // committed.
            ++transitions;
            return AuthorityCommandPlan::Accept([&] { ++committedTransitions; },
                                                {Protocol::DomainEventRecord{900, 1, "{}"}});
        },
        [&] { EXPECT_EQ(committedTransitions, 1); });
    // Given out of order on purpose; the completed state must list them sorted.
    context->Voters = {"p2", "p1"};
    OpenDay(1);

    // Customer-day steps while the day runs publish nothing.
    customers->Stats.EnteredCustomers = 3;
    // The customer state still maps to the published Open phase, so new statistics alone cause no
    // commit.
    EXPECT_TRUE(StepAndTick().empty());

    SetCustomerState(CustomerBusinessDayState::Closing);
    const auto closing = StepAndTick();
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].CauseClientInstanceId, "store-day-phase");
    EXPECT_EQ(EventTypes(closing[0]), std::vector<std::uint16_t>{322});
    const auto closingDto = Decode(closing[0].Events[0]);
    // Day 1 and revision 2, since opening the day took revision 1.
    EXPECT_EQ(closingDto.RequestId, "day-phase-1-2");
    EXPECT_EQ(closingDto.ActorPlayerId, "system.store-day");
    EXPECT_EQ(closingDto.State.Phase, StoreDayPhase::Closing);
    EXPECT_EQ(closingDto.State.EnteredCustomers, 3);
    // Closing is not a completion, so no settlement has been asked for yet.
    EXPECT_EQ(plannerCalls, 0);

    SetCustomerState(CustomerBusinessDayState::Completed);
    const auto completed = StepAndTick();
    ASSERT_EQ(completed.size(), 1u);
    // The operating-cost debit and the settled state travel in one commit.
    EXPECT_EQ(EventTypes(completed[0]), (std::vector<std::uint16_t>{BalanceEvent, 322}));
    const auto completedState = Decode(completed[0].Events[1]).State;
    EXPECT_EQ(completedState.Phase, StoreDayPhase::Completed);
    EXPECT_EQ(completedState.StateRevision, 3u);
    EXPECT_EQ(completedState.NextDayVoters, (std::vector<std::string>{"p1", "p2"}));
    ASSERT_TRUE(completedState.LastSettlement.has_value());
    EXPECT_EQ(completedState.LastSettlement->DayNumber, 1);
    EXPECT_EQ(completedState.LastSettlement->RentCents, 1200);
    // The balance starts at 0, and 1200 + 300 + 500 are debited.
    EXPECT_EQ(completedState.LastSettlement->ClosingBalanceCents, -2000);
    EXPECT_EQ(completedState.Revenue, (Shared::StoreRevenueRecord{5000, 5000, 1, false}));
    EXPECT_EQ(economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), -2000);
    // One planner call and one service call: the settlement was planned once and committed once.
    EXPECT_EQ(settlementServices, 1);
    EXPECT_EQ(plannerCalls, 1);

    // The first step in Completed publishes nothing new: the voters are already known.
    EXPECT_TRUE(StepAndTick().empty());

    const auto firstVote = Vote("p1");
    ASSERT_TRUE(firstVote.Accepted()) << firstVote.Result.Reason;
    const auto firstVoteState = LastState(firstVote.Commits);
    EXPECT_EQ(EventTypes(firstVote.Commits[0]), std::vector<std::uint16_t>{324});
    EXPECT_EQ(firstVoteState.NextDayVotes, std::vector<std::string>{"p1"});
    // One of two voters is already half, so the countdown starts at its full length.
    EXPECT_EQ(firstVoteState.NextDayCountdownMilliseconds, 10000);
    EXPECT_EQ(firstVoteState.Phase, StoreDayPhase::Completed);

    const auto secondVote = Vote("p2");
    ASSERT_TRUE(secondVote.Accepted()) << secondVote.Result.Reason;
    ASSERT_EQ(secondVote.Commits.size(), 1u);
    // All have voted, so the day advances without waiting. The transition's event comes before the
    // next-day event in the same commit.
    EXPECT_EQ(EventTypes(secondVote.Commits[0]), (std::vector<std::uint16_t>{900, 324}));
    const auto next = LastState(secondVote.Commits);
    EXPECT_EQ(next.Phase, StoreDayPhase::Preparation);
    EXPECT_EQ(next.DayNumber, 2);
    // Day-specific values are cleared for day 2, while the last settlement is kept so it can still
    // be shown.
    EXPECT_TRUE(next.NextDayVoters.empty());
    EXPECT_TRUE(next.NextDayVotes.empty());
    EXPECT_EQ(next.NextDayCountdownMilliseconds, 0);
    EXPECT_FALSE(next.Charges.has_value());
    EXPECT_EQ(next.EnteredCustomers, 0);
    EXPECT_TRUE(next.LastSettlement.has_value());
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(committedTransitions, 1);

    // Day 2 opens with the number the transition set.
    OpenDay(2);
    EXPECT_EQ(customers->PrepareCalls.back().Day, 2);
}

// With one voter the first vote is unanimous, so the day advances without a countdown. No planner
// is installed, which also covers completing without a settlement.
TEST_F(StoreDayPhaseTest, OneVoterAdvancesAtOnce) {
    context->Voters = {"p1"};
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    const auto completed = StepAndTick();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(EventTypes(completed[0]), std::vector<std::uint16_t>{322});  // no planner: no settlement events
    EXPECT_FALSE(LastState(completed).LastSettlement.has_value());

    const auto vote = Vote("p1");
    ASSERT_TRUE(vote.Accepted());
    EXPECT_EQ(LastState(vote.Commits).Phase, StoreDayPhase::Preparation);
    EXPECT_EQ(LastState(vote.Commits).DayNumber, 2);
}

// One vote of two starts the countdown at 10000 and the second voter never votes, so only the
// passing of time can end the day.
TEST_F(StoreDayPhaseTest, CountdownStepsBySecondsAndAdvancesAtZero) {
    context->Voters = {"p1", "p2"};
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    ASSERT_EQ(StepAndTick().size(), 1u);
    ASSERT_TRUE(Vote("p1").Accepted());

    std::vector<std::int32_t> published;
    // Four steps of 250 ms make one countdown second. The limit of 200 steps only stops the loop
    // if the day never advances; 10000 ms needs about 40.
    for (int step = 0; step < 200 && authority->CaptureSnapshot().Phase == StoreDayPhase::Completed; ++step) {
        for (const auto& commit : StepAndTick(250)) {
            EXPECT_EQ(commit.CauseClientInstanceId, "store-day-voters");
            const auto dto = Decode(commit.Events.back());
            EXPECT_EQ(dto.ActorPlayerId, "system.store-day");
            // The step that starts the new day is recorded as the negated day number, so -2 marks
            // the advance to day 2 and cannot be confused with a countdown value.
            published.push_back(dto.State.Phase == StoreDayPhase::Completed ? dto.State.NextDayCountdownMilliseconds
                                                                            : -dto.State.DayNumber);
        }
    }
    // No 0 appears, because the step that reaches zero already publishes the next day.
    EXPECT_EQ(published,
              (std::vector<std::int32_t>{9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, -2}));
}

// Covers both sides of the half rule: 1 of 3 doubles to 2 and stays below 3, 2 of 3 doubles to 4
// and passes, and 2 of 4 is exactly half and passes.
TEST_F(StoreDayPhaseTest, VoteThresholdsFollowTheNumberOfVoters) {
    struct Case {
        std::vector<std::string> Voters;
        std::vector<std::string> Votes;
        std::int32_t Countdown;
    };
    const std::vector<Case> cases{
        {{"p1", "p2", "p3"}, {"p1"}, 0},
        {{"p1", "p2", "p3"}, {"p1", "p2"}, 10000},
        {{"p1", "p2", "p3", "p4"}, {"p1", "p2"}, 10000},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh runtime, since OpenDay(1) would fail on a day number left by the
        // case before.
        Rebuild();
        Ready("p4");
        context->Voters = c.Voters;
        OpenDay(1);
        SetCustomerState(CustomerBusinessDayState::Completed);
        ASSERT_EQ(StepAndTick().size(), 1u);
        Shared::StoreDaySnapshotDto state;
        for (const auto& voter : c.Votes) {
            const auto vote = Vote(voter);
            ASSERT_TRUE(vote.Accepted());
            state = LastState(vote.Commits);
        }
        // Only the state after the last vote is compared. No case has a vote from every voter, so
        // the day stays completed.
        EXPECT_EQ(state.NextDayCountdownMilliseconds, c.Countdown) << c.Voters.size() << " voters";
        EXPECT_EQ(state.Phase, StoreDayPhase::Completed);
    }
}

// Changes the voter list during the vote and checks that votes and countdown follow it. Most
// changes here come from the system step and not from a player's vote.
TEST_F(StoreDayPhaseTest, VoterChangesArePublishedAndCanStopTheCountdown) {
    Ready("p4");
    context->Voters = {"p1", "p2", "p3", "p4"};
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    ASSERT_EQ(StepAndTick().size(), 1u);
    // One of four is below half, so the countdown starts only with p4's vote on the next line.
    ASSERT_TRUE(Vote("p1").Accepted());
    EXPECT_EQ(LastState(Vote("p4").Commits).NextDayCountdownMilliseconds, 10000);
    EXPECT_EQ(LastState(StepAndTick(1000)).NextDayCountdownMilliseconds, 9000);

    // p4 leaves: its vote is dropped, one of three is below half and the countdown stops.
    context->Voters = {"p1", "p2", "p3"};
    auto state = LastState(StepAndTick());
    EXPECT_EQ(state.NextDayVoters, (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(state.NextDayVotes, std::vector<std::string>{"p1"});
    EXPECT_EQ(state.NextDayCountdownMilliseconds, 0);

    // The next half-vote starts again from 10,000; a joiner who leaves half voted lets it run on.
    EXPECT_EQ(LastState(Vote("p2").Commits).NextDayCountdownMilliseconds, 10000);
    EXPECT_EQ(LastState(StepAndTick(1000)).NextDayCountdownMilliseconds, 9000);
    // p4 is back, but its earlier vote was dropped when it left, so the votes are still those of
    // p1 and p2.
    context->Voters = {"p1", "p2", "p3", "p4"};  // two of four: still half
    // The changed voter list alone causes this commit. 100 ms is less than a full step, so the
    // countdown stays at 9000.
    state = LastState(StepAndTick(100));
    EXPECT_EQ(state.NextDayVoters.size(), 4u);
    EXPECT_EQ(state.NextDayCountdownMilliseconds, 9000);
    EXPECT_EQ(state.Phase, StoreDayPhase::Completed);

    // Every voter voting advances at once.
    context->Voters = {"p1", "p2"};
    state = LastState(StepAndTick());
    EXPECT_EQ(state.Phase, StoreDayPhase::Preparation);
    EXPECT_EQ(state.DayNumber, 2);
}

// Walks through the refusals of PlanPrepareNextDay. Each request is built to pass the checks
// before the one it is meant to fail, so the reason text shows which check answered.
TEST_F(StoreDayPhaseTest, RefusedVotes) {
    context->Voters = {"p1", "p2"};
    const auto vote = [&](const std::string& player, const std::string& payload) {
        return Send(player, StoreDayWireContract::PrepareNextDayCommandTypeId, payload).Result;
    };
    auto expect = [](const Protocol::CommandResultMessage& result, AuthorityCommandRejection reason,
                     const std::string& text) {
        EXPECT_EQ(result.Status, Protocol::CommandResultStatus::Rejected);
        EXPECT_EQ(result.ReasonCode, static_cast<std::uint16_t>(reason));
        EXPECT_EQ(result.Reason, text);
    };
    // No day has been opened yet, so the published phase is not Completed even though the revision
    // matches.
    expect(vote("p1", Request("v", 0)), AuthorityCommandRejection::Conflict, "请等待当天结算完成。");
    OpenDay(1);
    // Kept from before completion, to serve below as a revision that is too old to vote with.
    const std::uint32_t openRevision = authority->StateRevision();
    SetCustomerState(CustomerBusinessDayState::Completed);
    ASSERT_EQ(StepAndTick().size(), 1u);

    expect(vote("p1", "nope"), AuthorityCommandRejection::InvalidPayload, "进入下一天请求无效。");
    // A JSON null is refused like malformed text, because no request comes out of it.
    expect(vote("p1", "null"), AuthorityCommandRejection::InvalidPayload, "进入下一天请求无效。");
    expect(vote("p1", Request("", authority->StateRevision())), AuthorityCommandRejection::InvalidPayload,
           "进入下一天请求无效。");
    // The open revision lies below the revision at which the vote began.
    expect(vote("p1", Request("v", openRevision)), AuthorityCommandRejection::Conflict, "请等待当天结算完成。");
    // One above the current revision: a state the server has not published cannot be voted on.
    expect(vote("p1", Request("v", authority->StateRevision() + 1)), AuthorityCommandRejection::Conflict,
           "请等待当天结算完成。");
    // p3 passes the connection check but is not among the voters.
    expect(vote("p3", Request("v", authority->StateRevision())), AuthorityCommandRejection::PermissionDenied,
           "玩家已离开本次投票。");
    // p2 is a voter, so only the missing authorization can refuse it.
    context->Unauthorized = {"p2"};
    expect(vote("p2", Request("v", authority->StateRevision())), AuthorityCommandRejection::PermissionDenied,
           "请等待玩家连接就绪。");

    // A repeated vote with unchanged voters is accepted without a commit.
    ASSERT_TRUE(Vote("p1").Accepted());
    // Same sender and same voters, so the plan is accepted as no change and no new revision is
    // published.
    const auto again = Vote("p1");
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty());
    // Votes from an earlier Completed state of the same day stay valid.
    EXPECT_EQ(authority->CaptureSnapshot().NextDayVotes, std::vector<std::string>{"p1"});
}

// The customer day is finished but _canCompleteDay says no, so the phase is published as Closing
// until it agrees.
TEST_F(StoreDayPhaseTest, CompletionHeldBackPublishesClosingFirst) {
    bool canComplete = false;
    authority->SetCanCompleteDay([&] { return canComplete; });
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    EXPECT_EQ(LastState(StepAndTick()).Phase, StoreDayPhase::Closing);
    // The held-back phase equals the published one, so waiting does not repeat the commit.
    EXPECT_TRUE(StepAndTick().empty());
    canComplete = true;
    EXPECT_EQ(LastState(StepAndTick()).Phase, StoreDayPhase::Completed);
}

// The customer day skips Closing between two steps. The result must be a single completed commit
// with its settlement, without a Closing commit before it.
TEST_F(StoreDayPhaseTest, OpenToCompletedBetweenStepsPublishesCompletedDirectly) {
    InstallPlanner();
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    const auto commits = StepAndTick();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(EventTypes(commits[0]), (std::vector<std::uint16_t>{BalanceEvent, 322}));
    EXPECT_EQ(LastState(commits).Phase, StoreDayPhase::Completed);
}

// The planner refuses at first and accepts later. A refusal must neither publish nor queue
// anything, and the planner has to be asked again on the next step.
TEST_F(StoreDayPhaseTest, RejectedSettlementWaitsAndIsRetried) {
    bool accept = false;
    authority->SetSettlementPlanner([&](std::int32_t day, const Shared::StoreDayChargesDto& charges) {
        auto plan = accept ? AuthorityCommandPlan::Accept([] {}, {Protocol::DomainEventRecord{901, 1, "{}"}})
                           : AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "busy");
        return std::optional<StoreDaySettlementPlan>(StoreDaySettlementPlan(Report(day, charges), plan));
    });
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    EXPECT_TRUE(StepAndTick().empty());
    EXPECT_TRUE(StepAndTick().empty());
    // The held-back completion is not replaced by Closing here, so the published phase is still
    // Open.
    EXPECT_EQ(authority->CaptureSnapshot().Phase, StoreDayPhase::Open);
    accept = true;
    const auto commits = StepAndTick();
    ASSERT_EQ(commits.size(), 1u);
    // The settlement's event and the phase event arrive in one commit once the plan is accepted.
    EXPECT_EQ(EventTypes(commits[0]), (std::vector<std::uint16_t>{901, 322}));
}

// A planner that returns nothing or reports another day is an error, unlike a refused plan, which
// is simply retried.
TEST_F(StoreDayPhaseTest, BrokenSettlementsFailTheStep) {
    struct Case {
        const char* Name;
        std::function<void(StoreDayPhaseTest&)> Arrange;
        std::string Message;
    };
    const std::vector<Case> cases{
        {"no plan",
         [](auto& t) {
             t.authority->SetSettlementPlanner(
                 [](std::int32_t, const Shared::StoreDayChargesDto&) { return std::optional<StoreDaySettlementPlan>(); });
         },
         "Missing daily settlement plan."},
        {"wrong day",
         [](auto& t) {
             t.authority->SetSettlementPlanner([](std::int32_t day, const Shared::StoreDayChargesDto& charges) {
                 // The plan itself is accepted and the report is otherwise an ordinary one, so
                 // only its day number, 2 in place of 1, can fail.
                 return std::optional<StoreDaySettlementPlan>(
                     StoreDaySettlementPlan(Report(day + 1, charges), AuthorityCommandPlan::AcceptNoChange()));
             });
         },
         "Wrong settlement day."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Rebuild();
        c.Arrange(*this);
        OpenDay(1);
        SetCustomerState(CustomerBusinessDayState::Completed);
        try {
            // Steps the customer day directly, so the exception reaches this test from the step
            // itself.
            customers->Step();
            ADD_FAILURE() << "the step did not fail";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
        // The checks come before the enqueue, so a failed step leaves no pending flag and an empty
        // queue.
        EXPECT_FALSE(authority->TransitionPending());
        EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 0);
    }
}

TEST_F(StoreDayPhaseTest, VoterCaptureDropsBlankIdsAndKeepsTheFirstFiveWithAWarning) {
    std::vector<std::string> warnings;
    authority->SetWarningSink([&](std::string_view warning) { warnings.emplace_back(warning); });
    Ready("p6");
    // Nine entries: two are blank and p2 appears twice, which leaves six distinct ids. p6 comes
    // first in the list but last after sorting, so it is the one cut off.
    context->Voters = {"p6", " ", "p2", "", "p5", "p1", "p4", "p3", "p2"};
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    const auto completed = StepAndTick();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(LastState(completed).NextDayVoters, (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5"}));
    // Both problems are joined into one warning. The repeated p2 is merged without being
    // mentioned.
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Dropped 2 blank next day voter id(s). Kept the first 5 of 6 next day voters."});

    // The same answer on later steps warns no more; the sixth player is not among the voters.
    EXPECT_TRUE(StepAndTick().empty());
    // p6 can send commands, but the capped list no longer holds it, so it is refused as not being
    // a voter.
    const auto outside = Vote("p6");
    EXPECT_EQ(outside.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PermissionDenied));
    EXPECT_EQ(outside.Result.Reason, "玩家已离开本次投票。");
    EXPECT_EQ(warnings.size(), 1u);

    // Only blank ids: a new warning, and the voters the rest names.
    context->Voters = {"p1", "  "};
    // The voter list shrank from five to one, which is a change and is published on the next step.
    EXPECT_EQ(LastState(StepAndTick()).NextDayVoters, std::vector<std::string>{"p1"});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], "Dropped 1 blank next day voter id(s).");
}

// Voting needs the permission hook as well as a place on the voter list. p2 is a voter and is
// still refused.
TEST_F(StoreDayPhaseTest, VotesNeedTheHostsPermission) {
    authority->SetCanVoteNextDay([](std::string_view player) { return player != "p2"; });
    context->Voters = {"p1", "p2"};
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    ASSERT_EQ(StepAndTick().size(), 1u);
    const auto denied = Vote("p2");
    EXPECT_EQ(denied.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PermissionDenied));
    EXPECT_EQ(denied.Result.Reason, "需要经营管理权限");
    EXPECT_TRUE(denied.Commits.empty());
    // The refused vote left no trace in the state.
    EXPECT_TRUE(authority->CaptureSnapshot().NextDayVotes.empty());
    // p1 is the only vote of two, so it is recorded while the day stays completed.
    const auto allowed = Vote("p1");
    ASSERT_TRUE(allowed.Accepted()) << allowed.Result.Reason;
    EXPECT_EQ(LastState(allowed.Commits).NextDayVotes, std::vector<std::string>{"p1"});
}

// The hook for preparing the next day refuses. Its reason must reach the player who voted, and the
// day must not move on.
TEST_F(StoreDayPhaseTest, RejectedNextDayTransitionAnswersTheVote) {
    authority->ConfigureNextDayTransition(
        [] { return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "衣柜未就绪。"); });
    context->Voters = {"p1"};
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Completed);
    ASSERT_EQ(StepAndTick().size(), 1u);
    // The only voter's vote is unanimous, so this request is the one that asks for the transition.
    const auto vote = Vote("p1");
    EXPECT_FALSE(vote.Accepted());
    EXPECT_EQ(vote.Result.Reason, "衣柜未就绪。");
    EXPECT_EQ(authority->CaptureSnapshot().Phase, StoreDayPhase::Completed);
}

// Between queueing a phase change and its commit, more steps must not queue a second one for the
// same change.
TEST_F(StoreDayPhaseTest, StepsWhileAPhaseChangeIsQueuedQueueNothingMore) {
    OpenDay(1);
    SetCustomerState(CustomerBusinessDayState::Closing);
    customers->Step();  // queues the phase change; not yet committed
    EXPECT_TRUE(authority->TransitionPending());
    // Returns at once because the transition is still pending.
    customers->Step();
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    // The command's tick commits the queued plan first, so the state it sees is Closing.
    const auto answer = Open();
    EXPECT_EQ(answer.Result.Reason, "Store day revision changed.");
    // With the current revision the request gets past the revision check and is refused for the
    // phase.
    EXPECT_EQ(Send("p1", StoreDayWireContract::OpenStoreDayCommandTypeId, Request("r", authority->StateRevision()))
                  .Result.Reason,
              "The store is already open or still closing.");
    // Cleared by the commit action, so later steps can publish again.
    EXPECT_FALSE(authority->TransitionPending());
}

// After Dispose a changed customer state publishes nothing, and the runtime no longer listens to
// the customer day's ticks.
TEST_F(StoreDayPhaseTest, DisposeStopsPhasePublication) {
    OpenDay(1);
    authority->Dispose();
    SetCustomerState(CustomerBusinessDayState::Closing);
    EXPECT_TRUE(StepAndTick().empty());
    EXPECT_FALSE(customers->Ticked.HasSubscribers());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing
