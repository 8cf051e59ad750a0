// Thieves and knock-downs: a thief's visit from its takes to its departure with the loot booked as lost, catching
// it with a hit (loot back on the lanes, loss corrected), the hit sequence rules, the bounded hold at the exit, and
// event visitors the authority cannot make.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Phase = CustomerActivityPhase;

// Event rules with fixed answers: ThiefEventId is a working thief, "event.parade" has a definition
// whose kind is cast from 7, and any other id throws. The last test relies on all three answers,
// so adding an id here can change what counts as unknown there.
class ThiefRules final : public RandomEventRules {
public:
    RandomEventDefinition Get(std::string_view eventId) const override {
        if (eventId == ThiefEventId) {
            return {std::string(ThiefEventId), RandomEventKind::Thief, true, 10000, 0, 480000, 60000, 3};
        }
        if (eventId == "event.parade") {
            return {"event.parade", static_cast<RandomEventKind>(7), true, 10000, 0, 480000, 60000, 3};
        }
        throw Foundation::InvalidOperationError("Unknown random event: " + std::string(eventId));
    }
    // Throws for "event.parade" too, although Get accepts it, so there are no thief figures to
    // read for that event.
    ThiefEventDefinition GetThief(std::string_view eventId) const override {
        if (eventId != ThiefEventId) {
            throw Foundation::InvalidOperationError("Unknown thief event: " + std::string(eventId));
        }
        return Thief;
    }
    bool CanOccurOnDay(std::string_view, std::int32_t) const override { return true; }
    std::optional<std::vector<std::int32_t>> ThiefWaveSizes() const override { return std::nullopt; }
    std::int32_t ThiefMemberIntervalMilliseconds() const override { return 0; }
    // Returns one default string per arrival time, which keeps the result as long as the input.
    // The thieves in these tests come from ThiefArrival, which sets the event id itself.
    std::vector<std::string> Plan(std::uint64_t, const std::vector<std::int32_t>& times, std::int32_t,
                                  const std::vector<std::string>&) const override {
        return std::vector<std::string>(times.size());
    }

    // Walk 800, escape 2400, observe 300 ms, take 200 ms, at most 3 units, one more a day, half the stock.
    ThiefEventDefinition Thief{800, 2400, 1, 300, 200, 3, 1, 50};
};

// A world whose lanes hold units: takes remove one at commit, returns put back as many as the lane has room for.
class TheftWorld : public FakeCustomerWorld, public ICustomerTheftContext, public ICustomerTheftRecoveryWorld {
public:
    static constexpr std::uint16_t ReturnEventTypeId = 904;

    std::int32_t BusinessDay() override { return Day; }
    // Sums all lanes, 20 units at the start. That total feeds the half-stock limit on a thief's
    // target: 20 * 50 / 100 = 10.
    std::int64_t CaptureShelfUnits() override {
        std::int64_t units = 0;
        for (const auto& [lane, count] : Units) {
            units += count;
        }
        return units;
    }
    // Checks the lane while planning but lowers it only in the commit action, so a plan that is
    // dropped changes nothing. The lane and the id are copied into the action because the
    // referenced arguments may be gone when it runs. An unknown lane counts as empty, since the
    // map lookup creates it with zero units.
    bool TryPlanTakeOne(std::string_view transactionId, const CustomerShelfTarget& target, std::optional<Plan>& plan,
                        std::string& failure) override {
        if (Units[target.LaneId] < 1) {
            failure = "lane empty";
            return false;
        }
        const std::string lane = target.LaneId;
        const std::string id(transactionId);
        plan = Plan::Accept(
            [this, lane, id] {
                --Units[lane];
                Taken.push_back(id);
            },
            {{TakeEventTypeId, 1, id}});
        return true;
    }
    // Returning true without a plan means nothing fits, and PlanCatchThief then leaves all those
    // units lost; false would make it refuse the whole catch. The amount is fixed while planning:
    // quantity 2, capacity 9 and 8 units on the lane give min(2, 1) = 1. A lane already above its
    // capacity is clamped to 0, so a return cannot take units away.
    bool TryPlanReturnStolen(std::string_view, std::string_view, std::string_view laneId, std::string_view,
                             std::int32_t quantity, std::int32_t& returned, std::optional<Plan>& plan) override {
        const std::string lane(laneId);
        returned = std::max(0, std::min(quantity, Capacity[lane] - Units[lane]));
        if (returned == 0) {
            return true;
        }
        plan = Plan::Accept([this, lane, count = returned] { Units[lane] += count; },
                            {{ReturnEventTypeId, 1, lane + " +" + std::to_string(returned)}});
        return true;
    }

    // This is the day BusinessDay reports, separate from the 1 passed to day->Open. With day 3 and
    // 20 units the three limits on the target are 3, 3 and 10; the stock limit becomes the
    // tightest only below 6 units, as 5 * 50 / 100 gives 2.
    std::int32_t Day = 3;
    std::map<std::string, std::int32_t> Units{{"lane.a", 10}, {"lane.b", 10}};
    // Only returns read the capacity. A test can therefore set it below the current stock, and
    // takes still work as before.
    std::map<std::string, std::int32_t> Capacity{{"lane.a", 10}, {"lane.b", 10}};
};

// Swaps the fixture's world for one with countable stock and keeps a typed pointer to it, so a
// test can change Day, Units or Capacity in the middle of a run.
class CustomerThiefTest : public CustomerEntityFixture {
protected:
    // The order matters: the base set-up comes first, and the world and rules are in place before
    // the day opens. The replica is new too, so later comparisons with the mirror hold nothing
    // from before the rebuild.
    void SetUp() override {
        CustomerEntityFixture::SetUp();
        theft = RebuildWith<TheftWorld>();
        day->Rules = rules;
        mirror = std::make_shared<Client::CustomerEntityReplica>();
        day->Open(1);
        Tick();
    }

    // The arrival lists only two products while the target can be three; the first test shows the
    // list being used again from its start (Milk, Tea, Milk). Tests that admit several visitors
    // give each its own plan index.
    static CustomerEntityArrival ThiefArrival(std::int32_t planIndex, std::string eventId = ThiefEventId) {
        auto arrival = Arrival(planIndex, {{Milk, 1}, {Tea, 1}});
        arrival.RandomEventId = std::move(eventId);
        return arrival;
    }
    // Runs until the thief has stolen `units` units (committed).
    bool RunUntilStolen(const std::string& id, std::size_t units) {
        // Gives up after 2000 steps of 50 ms, or 100 simulated seconds. A failed capture does not
        // end the loop, because the customer may not have been committed yet.
        for (int i = 0; i < 2000; ++i) {
            std::optional<CustomerEntityStateDto> state;
            if (authority->TryCaptureCustomer(id, state) && state->Items.size() >= units) {
                return true;
            }
            Run(1);
        }
        return false;
    }

    std::shared_ptr<ThiefRules> rules = std::make_shared<ThiefRules>();
    std::shared_ptr<TheftWorld> theft;
};

TEST_F(CustomerThiefTest, AThiefStealsItsUnitsAndLeavesWithTheLootBookedAsLost) {
    const auto arrival = ThiefArrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    Run(1);
    auto state = Committed(id);
    EXPECT_EQ(state.VisitKind, CustomerVisitKind::Thief);
    EXPECT_EQ(state.RandomEventId, ThiefEventId);
    EXPECT_EQ(state.TheftTargetUnits, 3);  // min(3, (3 - 1) / 1 + 1, 20 * 50 / 100)
    EXPECT_EQ(state.WalkSpeedMillimetersPerSecond, 800);
    EXPECT_EQ(state.CheckoutStationId, "");

    ASSERT_TRUE(RunUntil(id, Phase::Leaving));
    state = Committed(id);
    EXPECT_EQ(state.Outcome, CustomerShoppingOutcome::ForcedUnpaidExit);
    EXPECT_EQ(state.ForcedExitReason, CustomerForcedExitReason::Theft);
    ASSERT_EQ(state.Items.size(), 3u);
    const std::vector<std::string> products{Milk, Tea, Milk};
    const std::vector<std::string> lanes{"lane.a", "lane.b", "lane.a"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(state.Items[i].ProductId, products[i]);
        EXPECT_EQ(state.Items[i].SourceLaneId, lanes[i]);
        // Stolen units carry no price; the loss checked below is summed from their costs instead.
        EXPECT_EQ(state.Items[i].PriceCents, 0);
    }
    // The suffix is the number of units already held when the take is planned, so three takes give
    // 0, 1 and 2 and no transaction id repeats within a visit.
    EXPECT_EQ(theft->Taken, (std::vector<std::string>{id + "-theft-0", id + "-theft-1", id + "-theft-2"}));
    // The loss is already in the totals once the thief turns to leave, before it has reached the
    // exit. CatchingAThiefPutsTheLootBackAndCorrectsTheLoss depends on this for its walking-out
    // case.
    const auto sales = authority->CaptureSales();
    EXPECT_EQ(sales.ForcedExitCustomers, 1);
    EXPECT_EQ(sales.LostUnits, 3);
    EXPECT_EQ(sales.LostCostCents, 400 + 200 + 400);
    Run(400);
    EXPECT_FALSE(authority->FindBehavior(id));
    // The day is told about the departure by plan index, here 0, and exactly once.
    EXPECT_EQ(day->Departed, std::vector<std::int32_t>{0});
    // The replica has to arrive at the same totals as the authority, so a sales change that is
    // missing from the published commits fails here.
    EXPECT_EQ(mirror->CaptureSales(), authority->CaptureSales());
    EXPECT_EQ(mirror->ActiveCount(), 0);
}

// Lane a takes one of the two milks back and the tea goes back too, so one milk stays lost: counted as a new
// forced exit for a thief caught while stealing, taken off the booked loss for one caught walking out.
TEST_F(CustomerThiefTest, CatchingAThiefPutsTheLootBackAndCorrectsTheLoss) {
    for (const bool walkingOut : {false, true}) {
        SCOPED_TRACE(walkingOut ? "walking out" : "while stealing");
        // Both passes share one world and one authority. The lanes are refilled for each pass, and
        // the sales are compared as differences from `before` because the first pass leaves its
        // loss in the totals.
        theft->Units = {{"lane.a", 10}, {"lane.b", 10}};
        theft->Capacity["lane.a"] = 9;  // 10 units, 2 taken: room for one
        const auto arrival = ThiefArrival(walkingOut ? 1 : 0);
        const auto id = IdOf(arrival);
        const auto before = authority->CaptureSales();
        day->Admit(arrival);
        if (walkingOut) {
            ASSERT_TRUE(RunUntil(id, Phase::Leaving));
        } else {
            // All three units are committed here, but the departure is a separate plan made later.
            // The phase check below makes sure that this pass has not slipped into the walking-out
            // case.
            ASSERT_TRUE(RunUntilStolen(id, 3));
            ASSERT_NE(Committed(id).Phase, Phase::Leaving);
        }
        const auto plan = authority->PlanInterruptForAttack(id, 1);
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        // Eligibility is still true between planning and commit, because planning works on a copy.
        // It turns false only when the commit stores the TheftStopped outcome, so a caller must
        // ask before committing the hit.
        EXPECT_TRUE(authority->IsCareerEligibleThief(id));
        CommitPlan(plan);
        const auto caught = Committed(id);
        EXPECT_TRUE(caught.IsInterrupted);
        EXPECT_EQ(caught.Outcome, CustomerShoppingOutcome::TheftStopped);
        EXPECT_EQ(caught.Feedback, CustomerFeedbackReason::ThiefCaught);
        EXPECT_EQ(caught.WalkSpeedMillimetersPerSecond, 2400);
        EXPECT_FALSE(authority->IsCareerEligibleThief(id));
        // Lane a went from 10 to 8 and takes one milk back, which fills it to its capacity of 9.
        // Lane b went from 10 to 9 and gets its tea back.
        EXPECT_EQ(theft->Units["lane.a"], 9);
        EXPECT_EQ(theft->Units["lane.b"], 10);
        const auto sales = authority->CaptureSales();
        // Both passes must end on the same numbers. Walking out had booked 3 units and 1000 cents,
        // and 2 units worth 600 come off; while stealing nothing was booked yet, so 1 unit and 400
        // cents are added.
        EXPECT_EQ(sales.ForcedExitCustomers - before.ForcedExitCustomers, 1);
        EXPECT_EQ(sales.LostUnits - before.LostUnits, 1);
        EXPECT_EQ(sales.LostCostCents - before.LostCostCents, 400);

        // Back on its feet it flees and departs.
        CommitPlan(authority->PlanResumeAfterAttack(id, 1, {500, 0, 500}));
        EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::ThiefFleeing);
        Run(400);
        EXPECT_FALSE(authority->FindBehavior(id));
        EXPECT_EQ(mirror->CaptureSales(), authority->CaptureSales());
    }
}

// The steps run in order on a single customer, and each row depends on the state the rows before
// it left behind.
TEST_F(CustomerThiefTest, HitsNeedRisingSequencesAndResumesTheHitThatKnockedDown) {
    const auto arrival = Arrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::GoingToShelf));
    Run(1);
    struct Step {
        const char* Name;
        bool Hit;  // else a resume
        std::uint32_t Sequence;
        bool Accepted;
        const char* Refusal;
    };
    // After hit 2 is accepted, hit 3 fails because the customer is down, and resume 1 fails
    // because only 2 matches. Once resumed, hit 2 is refused as not greater than the stored 2,
    // while 5 passes, so gaps are allowed. The last row must leave the customer down for the
    // freeze check after the loop.
    const std::vector<Step> steps{
        {"hit zero", true, 0, false, "顾客当前不能被击倒。"},
        {"resume while standing", false, 1, false, "顾客恢复代次已过期。"},
        {"first hit", true, 2, true, ""},
        {"second hit while down", true, 3, false, "顾客当前不能被击倒。"},
        {"resume of another hit", false, 1, false, "顾客恢复代次已过期。"},
        {"resume", false, 2, true, ""},
        {"same hit again", true, 2, false, "顾客当前不能被击倒。"},
        {"a later hit", true, 5, true, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        const auto plan = step.Hit ? authority->PlanInterruptForAttack(id, step.Sequence)
                                   : authority->PlanResumeAfterAttack(id, step.Sequence, {0, 0, 500});
        EXPECT_EQ(plan.Accepted(), step.Accepted);
        if (!step.Accepted) {
            EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
            EXPECT_EQ(plan.Detail(), step.Refusal);
            // A rejected plan is not committed, so the next step finds the state unchanged.
            continue;
        }
        CommitPlan(plan);
        EXPECT_EQ(Committed(id).IsInterrupted, step.Hit);
        EXPECT_EQ(Committed(id).Feedback, step.Hit ? CustomerFeedbackReason::Attacked : CustomerFeedbackReason::None);
    }
    // A customer knocked down is frozen: its step does not run down.
    const auto remaining = authority->FindBehavior(id)->RemainingMilliseconds;
    Run(20);
    EXPECT_EQ(authority->FindBehavior(id)->RemainingMilliseconds, remaining);
}

TEST_F(CustomerThiefTest, KnockDownsArePlannedBesideOtherFeaturesQueuedPlans) {
    const auto arrival = Arrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::GoingToShelf));
    for (const bool hit : {true, false}) {
        SCOPED_TRACE(hit ? "hit" : "resume");
        // The queued plan makes IsIdle false. Knock-downs and resumes go through CanPlanKnockDown,
        // which does not look at the queue, so both must still be accepted.
        server->Commands().EnqueueSystemPlan(
            "other-feature", Plan::Accept([] {}, {Protocol::DomainEventRecord{950, 1, "{}"}}));
        const auto plan = hit ? authority->PlanInterruptForAttack(id, 1)
                              : authority->PlanResumeAfterAttack(id, 1, {0, 0, 500});
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        CommitPlan(plan, "combat");
        EXPECT_EQ(Committed(id).IsInterrupted, hit);
    }
}

TEST_F(CustomerThiefTest, ACustomerNobodyResumesGetsUpOnItsOwnAfterTheBoundAndShopsOn) {
    std::vector<std::string> warnings;
    authority->Warning = [&](std::string_view message) {
        // Only warnings containing "resumed" are counted, which ties this test to the wording of
        // the message in HoldInterrupted.
        if (message.find("resumed") != std::string_view::npos) {
            warnings.emplace_back(message);
        }
    };
    const auto arrival = Arrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::GoingToShelf));
    CommitPlan(authority->PlanInterruptForAttack(id, 1));
    ASSERT_TRUE(Committed(id).IsInterrupted);

    constexpr std::int32_t steps = CustomerEntityAuthorityRuntime::MaximumInterruptedMilliseconds / 50;
    // One step short of the bound the held time is 50 ms below it and the customer stays down; the
    // next step reaches the bound exactly, which is enough to get it up.
    Run(steps - 1);
    EXPECT_TRUE(Committed(id).IsInterrupted);
    EXPECT_TRUE(warnings.empty());
    Run(1);
    EXPECT_FALSE(Committed(id).IsInterrupted);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(id), std::string::npos);
    // The late resumption of that hit is refused; the visit goes on.
    EXPECT_EQ(authority->PlanResumeAfterAttack(id, 1, {0, 0, 500}).Detail(), "顾客恢复代次已过期。");
    EXPECT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
}

TEST_F(CustomerThiefTest, ACustomerKnockedDownAtTheCounterPutsItsUnitsBackAndWalksUpAgain) {
    const auto arrival = Arrival(0, {{Milk, 2}});
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
    Run(60);
    ASSERT_EQ(Committed(id).CheckoutStage, CustomerCheckoutStage::Placing);
    // Proves that a unit really lies on the counter before the hit. Without it the checks for slot
    // -1 below could pass with nothing ever placed.
    ASSERT_GE(Committed(id).Items[0].SlotIndex, 0);
    CommitPlan(authority->PlanInterruptForAttack(id, 1));
    auto down = Committed(id);
    EXPECT_EQ(down.CheckoutStage, CustomerCheckoutStage::Queued);
    EXPECT_FALSE(down.PaymentOpen);
    for (const auto& item : down.Items) {
        EXPECT_EQ(item.SlotIndex, -1);
    }
    CommitPlan(authority->PlanResumeAfterAttack(id, 1, {2000, 0, 500}));
    // The customer was standing at the counter but landed elsewhere, so it has to walk to the
    // checkout again before it can wait there.
    EXPECT_EQ(Committed(id).Phase, Phase::GoingToCheckout);
    EXPECT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
}

TEST_F(CustomerThiefTest, AHeldThiefIsReleasedAfterTheBoundedHold) {
    // The hook asks for a hold on every call, so only MaximumThiefHoldMilliseconds can let the
    // thief go.
    authority->HoldThiefDeparture = [](std::string_view) { return true; };
    const auto arrival = ThiefArrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::Leaving));
    // The walk to the exit plus the longest hold, in steps of 50 ms, and a little more.
    const auto walk = authority->FindBehavior(id)->RemainingMilliseconds;
    Run((walk + CustomerEntityAuthorityRuntime::MaximumThiefHoldMilliseconds) / 50 + 10);
    EXPECT_FALSE(authority->FindBehavior(id)) << "the hold never ends";
}

TEST_F(CustomerThiefTest, EventVisitorsTheAuthorityCannotMakeAreHandled) {
    std::vector<std::string> warnings;
    const auto reset = [&] {
        warnings.clear();
        authority->Warning = [&](std::string_view message) { warnings.emplace_back(message); };
    };
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        bool Admitted;
        CustomerVisitKind Kind;
    };
    // The cases run in order and share state: the first removes the rules, the second restores
    // them, and the last sets the day to 0 for good. The Kind of the last case is not read,
    // because that visitor is not admitted.
    const std::vector<Case> cases{
        {"no event rules: an ordinary customer", [&] { day->Rules = nullptr; }, true, CustomerVisitKind::Customer},
        {"unknown event: an ordinary customer", [&] { day->Rules = rules; }, true, CustomerVisitKind::Customer},
        {"a kind without a handler: an ordinary customer", [&] { day->Rules = rules; }, true,
         CustomerVisitKind::Customer},
        {"no day or shelves: skipped", [&] { theft->Day = 0; }, false, CustomerVisitKind::Thief},
    };
    // Matched to the cases by index. "event.none" makes ThiefRules::Get throw, whereas
    // "event.parade" gets a definition with an unhandled kind, so these two reach the ordinary
    // customer by different routes.
    const std::vector<std::string> events{ThiefEventId, "event.none", "event.parade", ThiefEventId};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        reset();
        cases[i].Arrange();
        const auto arrival = ThiefArrival(static_cast<std::int32_t>(i), events[i]);
        day->Admit(arrival);
        Run(1);
        EXPECT_EQ(authority->FindBehavior(IdOf(arrival)) != nullptr, cases[i].Admitted);
        if (cases[i].Admitted) {
            EXPECT_EQ(Committed(IdOf(arrival)).VisitKind, cases[i].Kind);
        } else {
            EXPECT_EQ(day->Departed.back(), arrival.PlanIndex) << "the day does not wait for it";
        }
        // Each case must warn, including those that still admit a visitor; reset clears the list
        // so an earlier warning cannot satisfy a later case.
        EXPECT_FALSE(warnings.empty());
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
