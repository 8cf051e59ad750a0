/*
 * Drives the curbside order authority through simulated seconds and checks the states it
 * publishes, from an empty parking slot through approach, waiting and departure to the cooldown. A
 * test arranges the fake world (day, clock, shelves, refusals), lets the fixture's step helper
 * tick the server, and compares the published states with the authority's own capture. Starting
 * states go in through restore while nothing has been committed; once a commit has happened the
 * registered authority refuses that, so later changes such as a claimed carton are committed as
 * plans through the test access class. Tests that loop over cases rebuild the world and authority
 * for a row whenever earlier commits could leak into it.
 */
#include "features/curbside/server/curbside_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {
namespace {

using namespace Testing;

TEST_F(CurbsideAuthorityTest, ConstructionChecksRulesAndWorld) {
    auto rules = Rules();
    EXPECT_THROW(CurbsideAuthority(nullptr, world), Foundation::ArgumentError);
    // Four kinds is outside what the constructor accepts, so the rules are checked when the
    // authority is built and not when the first order is made.
    rules.MaximumKinds = 4;
    EXPECT_THROW(CurbsideAuthority(&rules, world), Foundation::ArgumentError);
    // Valid rules are put back first, so the missing world is the one thing left that can fail and
    // the parameter name in the error is meaningful.
    rules = Rules();
    try {
        CurbsideAuthority(&rules, nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "world");
    }
    const auto fresh = authority->Capture();
    // Day 0 stands for "no natural order yet"; the first spawned car replaces it with the current
    // day.
    EXPECT_EQ(fresh.FirstNaturalOrderDay, std::optional<std::int32_t>(0));
    EXPECT_EQ(fresh.Phase, CurbsidePhase::Empty);
    // A step must be from 1 to 1000 ms long: 0 and 1001 throw, while 1000 is what other tests pass
    // successfully.
    EXPECT_THROW(authority->PlanAdvance(0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(authority->PlanAdvance(1001), Foundation::ArgumentOutOfRangeError);
}

TEST_F(CurbsideAuthorityTest, TimelineStandsStillWhileTheWorldIsUnavailable) {
    world->Available = false;
    // The clock is set one second before the arrival time, so that only the unavailable world
    // keeps the timeline still.
    world->Elapsed = 29000;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Step().empty());
    }
    EXPECT_TRUE(authority->PlanAdvance(1000).IsNoMutation());
    world->Available = true;
    // Had any of the three earlier one-second ticks been banked, these 600 ms would already
    // complete a step. The count starts from zero, so it takes 600 + 600 = 1200 ms before the
    // first state is published.
    EXPECT_TRUE(Step(600).empty()) << "time of unavailable steps was not accumulated";
    ASSERT_EQ(Step(600).size(), 1u);
}

TEST_F(CurbsideAuthorityTest, TicksAccumulateIntoOneSecondStepsAndDropTheRest) {
    world->Today = 0;  // nothing to adopt: the first step lowers nothing and publishes nothing
    EXPECT_TRUE(Step(600).empty());
    // Changing the day makes the next completed step visible, because adopting a day publishes a
    // state. The 600 ms from before the change still count: 600 + 300 = 900 is short of a second,
    // and the next 300 reaches 1200.
    world->Today = 1;
    EXPECT_TRUE(Step(300).empty());
    const auto adopted = Step(300);  // 1,200 ms accumulated: one step
    ASSERT_EQ(adopted.size(), 1u);
    EXPECT_EQ(adopted[0].Day, 1);
    EXPECT_EQ(adopted[0].Revision, 1u);
    world->Today = 2;
    ASSERT_EQ(Step(3500).size(), 1u);  // one step only; the rest is dropped
    EXPECT_TRUE(Step(400).empty());
    EXPECT_TRUE(Step(-5000).empty());  // negative time counts as none
    EXPECT_EQ(Step(600).size(), 0u);   // day 2 at 5 s: before the first arrival, nothing changes
    // Revision counts changes of state, not steps: the two day adoptions raised it to 2, and the
    // last step, which altered nothing, left it there.
    EXPECT_EQ(authority->Capture().Revision, 2u);
}

// A timeline step must not depend on being the only plan in a tick. If a foreign commit made it
// stale, the car would freeze for as long as another feature queued work each second.
TEST_F(CurbsideAuthorityTest, AnotherFeaturesPlanQueuedOnEveryStepDoesNotStopTheTimeline) {
    int otherCommits = 0;
    std::vector<std::pair<CurbsidePhase, std::int32_t>> timeline;
    world->Elapsed = 29000;
    for (int step = 0; step < 5; ++step) {
        // Queued before the tick, so the foreign plan is already in line when the timeline adds
        // its own step.
        server->Commands().EnqueueSystemPlan(
            "other-feature", AuthorityCommandPlan::Accept([&] { ++otherCommits; },
                                                          {Protocol::DomainEventRecord{950, 1, "{}"}}));
        const auto published = Step();
        ASSERT_EQ(published.size(), 1u) << "step " << step;
        timeline.emplace_back(published[0].Phase, published[0].RemainingMilliseconds);
    }
    // The day adopted, the car spawned, one second of approach, parked, one second of waiting: a step a second.
    ASSERT_EQ(timeline.size(), 5u);
    EXPECT_EQ(timeline[0].first, CurbsidePhase::Empty);
    EXPECT_EQ(timeline[1], std::make_pair(CurbsidePhase::Approaching, 2000));
    EXPECT_EQ(timeline[2], std::make_pair(CurbsidePhase::Approaching, 1000));
    EXPECT_EQ(timeline[3].first, CurbsidePhase::Waiting);
    // The waiting time is compared with the previous entry and not with a constant, which keeps
    // this test about the pace, one second per step, and not about how patience is computed.
    EXPECT_EQ(timeline[4], std::make_pair(CurbsidePhase::Waiting, timeline[3].second - 1000));
    EXPECT_EQ(otherCommits, 5);
}

TEST_F(CurbsideAuthorityTest, FirstGameSpawnsOnUnlockDayAfterTheCutOffWithFirstOrderLimits) {
    world->Today = 1;
    // Well past the 30 s arrival time, so the day is the only thing that can hold the car back
    // during the five steps.
    world->Elapsed = 50000;
    Step();  // adopt day 1
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Step().empty()) << "no car before the unlock day";
    }
    world->Today = 2;
    world->Elapsed = 0;
    Step();  // adopt day 2
    // Each default step moves the clock by 1000 ms before the authority looks at it, so 28000
    // gives a check at 29 s, which fails, and one at 30 s, which succeeds.
    world->Elapsed = 28000;
    EXPECT_TRUE(Step().empty());  // 29 s
    const auto spawned = Step();  // 30 s
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(world->Elapsed, 30000);
    const auto& car = spawned[0];
    EXPECT_EQ(car.Phase, CurbsidePhase::Approaching);
    EXPECT_EQ(car.Serial, 1);
    EXPECT_EQ(car.DailyOrders, 1);
    // The natural spawn itself records its day. From then on this day has the lower first-day
    // order limit and the spawn cut-off applies.
    EXPECT_EQ(car.FirstNaturalOrderDay, std::optional<std::int32_t>(2));
    EXPECT_TRUE(car.CareerNatural);
    EXPECT_EQ(car.RemainingMilliseconds, 2000);
    EXPECT_EQ(car.DurationMilliseconds, 2000);
    EXPECT_EQ(car.BoxX, 4.0f);
    // Stock sorted ordinally: bread, milk; index (0 + serial 1 + day 2) % 2 = 1 -> milk; one kind, two units.
    ASSERT_EQ(car.Lines.size(), 1u);
    EXPECT_EQ(car.Lines[0], (Shared::CurbsideLine{"milk", 2, 0, 450, 120}));  // 500 capped at 300 * 150%
    // Reward is goods plus a fixed part plus a part per unit: 450 * 2 + 100 + 10 * 2 = 1020. The
    // goods use the capped price of 450, not the shelf price of 500.
    EXPECT_EQ(car.RewardCents, 450 * 2 + 100 + 10 * 2);

    Step();
    const auto parked = Step();
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(parked[0].Phase, CurbsidePhase::Waiting);
    // The three parts add up to 5000 ms, and 150% of that gives 7500 ms. The countdown starts in
    // the step that parks the car, so the remaining time still equals the full duration here.
    EXPECT_EQ(parked[0].RemainingMilliseconds, (2000 + 2000 + 1000) * 150 / 100);
    EXPECT_EQ(parked[0].DurationMilliseconds, 7500);
}

TEST_F(CurbsideAuthorityTest, LaterOrdersSplitUnitsOverKindsAndCapPrices) {
    auto state = authority->Capture();
    // The saved day matches the world's day set below, so the first step does not spend itself on
    // adopting a day and can spawn the car directly.
    state.Day = 3;
    // A completed first order lifts the limit of one kind and two units, which is what allows two
    // lines here.
    state.FirstOrderCompleted = true;
    state.FirstNaturalOrderDay = 2;
    state.Serial = 1;  // index (0 + 2 + 3) % 2 = 1 -> milk first
    authority->Restore(Shared::CurbsideSave{state});
    world->Today = 3;
    world->Elapsed = 31000;
    // The entries are listed with milk first, yet the pick works on ids in ordinal order, bread
    // then milk, so the order of the shelves has no effect. The price caps are 450 for milk and
    // 300 for bread, and both shelf prices stay below them.
    world->Shelves = {{"milk", 4, 300, 400, 120}, {"bread", 6, 200, 250, 80}};
    const auto spawned = Step();
    ASSERT_EQ(spawned.size(), 1u);
    const auto& lines = spawned[0].Lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Shared::CurbsideLine{"milk", 2, 0, 400, 120}));  // min(4, 5 / 2); 400 below the cap
    EXPECT_EQ(lines[1], (Shared::CurbsideLine{"bread", 3, 0, 250, 80}));  // the 3 units left
    // 800 for milk, 750 for bread, 100 fixed and 50 for five units make 1700.
    EXPECT_EQ(spawned[0].RewardCents, 400 * 2 + 250 * 3 + 100 + 10 * 5);
}

// A car spawns from the arrival time on and strictly before the cut-off: 30000 and 39999 pass,
// 29000 and 40000 do not. Each refusing row breaks one condition and leaves the others satisfied,
// so a failure points at a single gate. The cut-off does not apply while no natural order has
// happened, which lets a new game get its first car even at 90 s.
TEST_F(CurbsideAuthorityTest, SpawnGateTable) {
    struct Case {
        const char* Name;
        std::int32_t Day;
        std::int32_t Elapsed;
        std::optional<std::int32_t> FirstNatural;
        std::int32_t DailyOrders;
        bool Closing;
        bool CanSpawn;
        bool Spawns;
    };
    const std::vector<Case> cases = {
        {"before arrival", 3, 29000, 2, 0, false, true, false},
        {"at arrival", 3, 30000, 2, 0, false, true, true},
        {"before cut-off", 3, 39999, 2, 0, false, true, true},
        {"at cut-off", 3, 40000, 2, 0, false, true, false},
        {"cut-off ignored before a first order", 3, 90000, 0, 0, false, true, true},
        {"daily limit", 3, 31000, 2, 2, false, true, false},
        {"first day limit", 3, 31000, 3, 1, false, true, false},
        {"closing", 3, 31000, 2, 0, true, true, false},
        {"store refuses", 3, 31000, 2, 0, false, false, false},
        {"before unlock", 1, 31000, 0, 0, false, true, false},
    };
    for (const auto& c : cases) {
        // A fresh authority is needed for each row, because a row that spawned has committed and
        // would make the next restore throw.
        Build(std::make_shared<FakeWorld>());
        CurbsideState state;
        // Saved day and world day agree, otherwise the step would publish a day adoption and a row
        // that expects nothing would fail for the wrong reason.
        state.Day = c.Day;
        state.FirstNaturalOrderDay = c.FirstNatural;
        state.DailyOrders = c.DailyOrders;
        authority->Restore(Shared::CurbsideSave{state});
        world->Today = c.Day;
        // The step adds one second before the gate is evaluated, so the row's own value is what
        // the gate sees: 29000 + 1000 = 30000 for "at arrival".
        world->Elapsed = c.Elapsed - 1000;
        world->Closing = c.Closing;
        world->Spawn = c.CanSpawn;
        const auto published = Step();
        EXPECT_EQ(!published.empty(), c.Spawns) << c.Name;
        if (c.Spawns) {
            EXPECT_EQ(published[0].DailyOrders, c.DailyOrders + 1) << c.Name;
        }
    }
}

TEST_F(CurbsideAuthorityTest, NoStockSpawnsNothingAndStockWithoutAMarketPriceIsLeftOutWithAWarning) {
    // Three entries that cannot be sold, each for its own reason: an empty id, no units, and no
    // shelf price. They are passed over without any order being made.
    world->Shelves = {{"", 1, 1, 1, 0}, {"a", 0, 1, 1, 0}, {"b", 1, 1, 0, 0}};
    world->Elapsed = 29000;
    // Uses up the step that adopts the day, so the following one really is a spawn attempt at 31
    // s.
    Step();
    EXPECT_TRUE(Step().empty());

    std::vector<std::string> warnings;
    authority->Warning = [&](std::string_view warning) { warnings.emplace_back(warning); };
    // The zero here is the market reference price, which the price cap is computed from. Without
    // it there is no cap, so the entry is skipped although it has a unit and a shelf price.
    world->Shelves = {{"a", 1, 0, 100, 0}};
    EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(authority->Capture().Serial, 0);
    EXPECT_EQ(authority->PlanPromotedReservation("p1", 0).Detail(), "货架没有可售现货，请先上货并定价");
    // Two steps and one reservation all met the same entry, yet one warning was raised. Without
    // that rule a badly configured product would fill the log once a second.
    EXPECT_EQ(warnings,
              std::vector<std::string>{"Curbside stock a has no market reference price; it is left out of car orders."});

    // Beside priced stock the order is built from the priced entries only.
    world->Shelves = {{"a", 1, 0, 100, 0}, {"milk", 4, 300, 500, 120}};
    const auto spawned = Step();
    ASSERT_EQ(spawned.size(), 1u);
    ASSERT_EQ(spawned[0].Lines.size(), 1u);
    EXPECT_EQ(spawned[0].Lines[0].ProductId, "milk");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(server->Commands().IsFaulted());
}

TEST_F(CurbsideAuthorityTest, AStaleTimelineStepIsRefusedAndPlannedAgain) {
    ArriveAndPark();
    std::vector<std::string> log;
    authority->Warning = [&](std::string_view line) { log.emplace_back(line); };
    const auto before = authority->Capture().RemainingMilliseconds;
    world->Elapsed += 1000;
    // Raising the tick event only queues the step; it is committed later, when the driver ticks.
    // That gap is what lets the queued plan become stale.
    customers->SimulationTicked().Raise(1000);  // queues one step
    ASSERT_TRUE(authority->Pending());
    authority->PlanAdvance(1000).Commit()();  // another step commits first, outside the queue
    EXPECT_TRUE(Published(driver->Tick()).empty());
    EXPECT_FALSE(server->Commands().IsFaulted());
    // The pending mark has to be cleared on refusal as well as on commit. If it stayed set, no
    // later step could be planned and the car would stand still.
    EXPECT_FALSE(authority->Pending());
    ASSERT_EQ(log.size(), 1u);  // the drop is logged
    EXPECT_NE(log[0].find("dropped"), std::string::npos) << log[0];
    // One second has passed and not two: the queued plan was computed from the older state, so
    // applying it too would have been wrong.
    EXPECT_EQ(authority->Capture().RemainingMilliseconds, before - 1000);
    const auto next = Step();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].RemainingMilliseconds, before - 2000);
}

// Expiry of an order nobody has claimed. The goods go back to the store in the step that starts
// the departure, while the lines stay in the state until the car has gone.
TEST_F(CurbsideAuthorityTest, WaitingOrderExpiresAndReturnsGoodsThenLeavesWithCooldown) {
    ArriveAndPark();
    StepUntil(CurbsidePhase::Departing);
    const auto leaving = authority->Capture();
    EXPECT_EQ(leaving.Outcome, "expired");
    EXPECT_FALSE(leaving.AwaitingDeparture) << "an unclaimed carton holds nothing back";
    EXPECT_FALSE(authority->BlocksSettlement());
    ASSERT_EQ(world->Returned.size(), 1u);
    EXPECT_EQ(leaving.RemainingMilliseconds, 2000);
    StepUntil(CurbsidePhase::Empty);
    const auto gone = authority->Capture();
    EXPECT_TRUE(gone.Lines.empty());
    EXPECT_EQ(gone.RewardCents, 0);
    EXPECT_EQ(gone.CooldownMilliseconds, 3000);
    EXPECT_EQ(gone.DurationMilliseconds, 0);
    // The outcome outlives the order, so an empty slot still tells how the last one ended while
    // the lines and the reward are already cleared.
    EXPECT_EQ(gone.Outcome, "expired");
    for (const std::int32_t left : {2000, 1000, 0}) {
        const auto published = Step();
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].CooldownMilliseconds, left);
    }
    // The cooldown is over, but the single order allowed on the first natural day has been used.
    EXPECT_TRUE(Step().empty()) << "first-day limit reached";
}

// A claimed carton changes two rules: closing no longer ends the order, and the day's settlement
// is blocked. The block must have no gap between the carton being cleared and the car being gone.
TEST_F(CurbsideAuthorityTest, ClaimedCartonExpiryHoldsSettlementUntilTheCarIsGone) {
    ArriveAndPark();
    auto claimed = authority->Capture();
    claimed.BoxIssued = true;
    // The state is changed through a committed plan because arriving and parking has already
    // committed, and a restore would be refused from that point on.
    Commit(CurbsideAuthorityTestAccess::Change(*authority, claimed), "claim");
    EXPECT_TRUE(authority->BlocksSettlement());

    world->Closing = true;  // closing does not end an order whose carton was claimed
    ASSERT_EQ(Step().size(), 1u);
    EXPECT_EQ(authority->Capture().Phase, CurbsidePhase::Waiting);
    world->Closing = false;
    StepUntil(CurbsidePhase::Departing);
    const auto leaving = authority->Capture();
    EXPECT_TRUE(leaving.AwaitingDeparture);
    // The carton mark is gone at departure, so from here the awaiting-departure mark alone keeps
    // settlement blocked. Dropping either one too early would let the day be settled while the car
    // is still there.
    EXPECT_FALSE(leaving.BoxIssued);
    EXPECT_EQ(leaving.Outcome, "expired");
    EXPECT_TRUE(authority->BlocksSettlement());
    StepUntil(CurbsidePhase::Empty);
    EXPECT_FALSE(authority->BlocksSettlement());
    EXPECT_FALSE(authority->Capture().AwaitingDeparture);
}

TEST_F(CurbsideAuthorityTest, WaitingOrderEndsAtOnceWhenClosingUnclaimedOrOnANewDay) {
    for (const bool newDay : {false, true}) {
        Build(std::make_shared<FakeWorld>());
        ArriveAndPark();
        if (newDay) {
            world->Today = 3;
        } else {
            world->Closing = true;
        }
        const auto published = Step();
        // A day change on a waiting order gives the departure as the one published state, not a
        // separate day adoption first.
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].Phase, CurbsidePhase::Departing);
        EXPECT_EQ(published[0].Outcome, "expired");
    }
}

TEST_F(CurbsideAuthorityTest, ApproachEndingWhileClosingDeparts) {
    world->Elapsed = 29000;
    Step();
    Step();
    // Set while the car is still driving in. Closing does not turn it round on the way; it is
    // noticed when the approach ends, and the car then departs without the order having been
    // served.
    world->Closing = true;
    StepUntil(CurbsidePhase::Departing, 3);
    EXPECT_EQ(authority->Capture().Outcome, "expired");
}

TEST_F(CurbsideAuthorityTest, TrafficHoldsTheDrivingCar) {
    auto traffic = std::make_shared<TrafficWorld>();
    Build(traffic);
    world->Elapsed = 29000;
    Step();
    Step();
    traffic->Allow = false;
    const auto held = Step();
    // The paused flag is itself a change, so the first held step publishes once. The remaining
    // time stays at 2000 because a held car uses up none of it.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].MotionPaused);
    EXPECT_EQ(held[0].RemainingMilliseconds, 2000);
    EXPECT_TRUE(Step().empty()) << "still held: nothing changes, nothing is published";
    traffic->Allow = true;
    const auto moving = Step();
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_FALSE(moving[0].MotionPaused);
    // The step that releases the car also moves it, from 2000 to 1000; no second is lost to
    // clearing the flag.
    EXPECT_EQ(moving[0].RemainingMilliseconds, 1000);
}

TEST_F(CurbsideAuthorityTest, DisconnectedCarrierLosesTheCartonOnTheNextStep) {
    ArriveAndPark();
    auto carried = authority->Capture();
    carried.BoxIssued = true;
    carried.Carrier = "p1";
    // Moved away from the handover point at 4.0, so that the later reset of the position can be
    // seen.
    carried.BoxX = 9.0f;
    Commit(CurbsideAuthorityTestAccess::Change(*authority, carried), "claim");
    EXPECT_TRUE(authority->IsCarriedBy("p1"));
    EXPECT_FALSE(authority->IsCarriedBy(""));
    ASSERT_EQ(Step().size(), 1u);
    EXPECT_EQ(authority->Capture().Carrier, "p1") << "a ready carrier keeps the carton";

    world->NotReady.insert("p1");
    const auto published = Step();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].Carrier.empty());
    // Losing the carrier puts the carton back but does not undo the claim, so the order still
    // counts as claimed and settlement stays blocked.
    EXPECT_TRUE(published[0].BoxIssued);
    EXPECT_EQ(published[0].BoxX, 4.0f);
    EXPECT_FALSE(authority->IsCarriedBy("p1"));
}

// An employee carrier can only be confirmed through the employee side of the world. Where that is
// absent, the carton is taken back on the very next step instead of staying with someone who
// cannot be checked.
TEST_F(CurbsideAuthorityTest, EmployeeCarrierWithoutEmployeeWorldLosesTheCarton) {
    ArriveAndPark();
    auto carried = authority->Capture();
    carried.BoxIssued = true;
    carried.EmployeeCarrier = "e1";
    carried.BoxX = 9.0f;
    Commit(CurbsideAuthorityTestAccess::Change(*authority, carried), "claim");
    const auto published = Step();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].EmployeeCarrier.empty());
    EXPECT_EQ(published[0].BoxX, 4.0f);
}

TEST_F(CurbsideAuthorityTest, RejectedReturnLeavesTheStateAndRetriesNextSecond) {
    ArriveAndPark();
    world->ReturnAnswer = AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "storage full");
    world->Closing = true;
    const auto before = authority->Capture();
    EXPECT_TRUE(Step().empty());
    // The comparison covers the countdown too: returning the goods and departing succeed or fail
    // together, so a refusal leaves no half-finished departure behind.
    EXPECT_EQ(authority->Capture(), before);
    EXPECT_FALSE(authority->Pending());
    world->ReturnAnswer.reset();
    ASSERT_EQ(Step().size(), 1u);
    EXPECT_EQ(authority->Capture().Phase, CurbsidePhase::Departing);
    // The list records attempts, including the refused one, hence two entries for a single
    // successful return.
    EXPECT_EQ(world->Returned.size(), 2u);
}

// A store that keeps refusing the packed goods never holds the car (and the day's settlement) for good: the third
// refusal sends it off with the goods salvaged, or written off when the salvage is not there or refused too.
TEST_F(CurbsideAuthorityTest, ReturnRefusedThreeTimesStillDeparts) {
    struct Case {
        const char* Name;
        std::optional<AuthorityCommandPlan> Salvage;
        const char* Warned;
        int SalvageEvents;
    };
    const auto refused = AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "storage full");
    int salvaged = 0;
    // The plan brings both an action and an event. Checking the counter and the event separately
    // shows that the salvage was really committed with the departure and not merely asked for.
    const auto salvage = AuthorityCommandPlan::Accept([&salvaged] { ++salvaged; }, {DomainEvent{310, 1, "box"}});
    const Case cases[] = {
        {"no salvage", std::nullopt, "written off", 0},
        {"salvaged", salvage, "loose boxes at the handover point", 1},
        {"salvage refused", refused, "written off", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        salvaged = 0;
        std::vector<std::string> warnings;
        authority->Warning = [&warnings](std::string_view message) { warnings.emplace_back(message); };
        ArriveAndPark();
        auto claimed = authority->Capture();
        claimed.BoxIssued = true;
        claimed.Lines[0].Packed = 1;
        // One second left, so the next step reaches the end of the wait and makes the first return
        // attempt.
        claimed.RemainingMilliseconds = 1000;
        Commit(CurbsideAuthorityTestAccess::Change(*authority, claimed), "claim");
        world->ReturnAnswer = refused;
        world->SalvageAnswer = c.Salvage;

        EXPECT_TRUE(Step().empty());
        EXPECT_TRUE(Step().empty());
        EXPECT_TRUE(authority->BlocksSettlement());
        EXPECT_TRUE(world->Salvaged.empty());
        // The third attempt is ticked by hand because the step helper returns only the curbside
        // states, while the salvage event has to be looked up in the raw commits.
        world->Elapsed += 1000;
        customers->SimulationTicked().Raise(1000);
        const auto third = driver->Tick();
        const auto published = Published(third);
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].Phase, CurbsidePhase::Departing);
        EXPECT_EQ(published[0].Outcome, "expired");
        EXPECT_EQ(world->Returned.size(), 3u);
        // Salvage is requested once in all three rows, and only after the third refusal; the rows
        // differ in the answer. With no answer or a refusal the goods are written off, but the car
        // leaves all the same.
        EXPECT_EQ(world->Salvaged.size(), 1u);
        int salvageEvents = 0;
        for (const auto& commit : third.Commits) {
            for (const auto& event : commit.Events) {
                salvageEvents += event && event->TypeId == 310 ? 1 : 0;
            }
        }
        EXPECT_EQ(salvageEvents, c.SalvageEvents);
        EXPECT_EQ(salvaged, c.SalvageEvents);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("curbside.1"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.Warned), std::string::npos) << warnings[0];

        StepUntil(CurbsidePhase::Empty);
        EXPECT_FALSE(authority->BlocksSettlement());
    }
}

TEST_F(CurbsideAuthorityTest, DeliveryCreditsTheEconomyAndEmitsLabourInOrder) {
    ArriveAndPark();
    std::vector<CareerLaborRecord> careers;
    std::vector<EmployeeLaborRecord> employees;
    // These callbacks are called while the plan is being built, so the records are complete before
    // anything is committed. A returned event is added to the plan, and an empty result adds
    // nothing.
    authority->CareerSignal = [&](const CareerLaborRecord& record) -> std::optional<DomainEvent> {
        careers.push_back(record);
        return DomainEvent{900, 1, record.SourceId};
    };
    // Asked for the person who delivers. The packer's outfit comes from the stored contribution
    // instead, which is why p2 appears in red and p1 in blue below.
    authority->CareerOutfit = [](std::string_view) -> std::optional<std::string> { return "outfit.blue"; };
    authority->EmployeeGrowthSignal = [&](const EmployeeLaborRecord& record) -> std::optional<DomainEvent> {
        employees.push_back(record);
        return std::nullopt;  // skipped
    };
    auto state = authority->Capture();
    state.BoxIssued = true;
    state.Carrier = "p1";
    state.Lines[0].Packed = state.Lines[0].Required;
    state.CareerContributions = {{"p2", "outfit.red", "milk", 2, 1}};
    state.EmployeeContributions = {{"e1", "milk", 2, 2}};
    const auto balance = economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary);
    const auto plan = CurbsideAuthorityTestAccess::Depart(*authority, state, true, "p1", false);
    ASSERT_TRUE(plan.Accepted());
    std::vector<std::uint16_t> types;
    for (const auto& event : plan.Events()) {
        types.push_back(event.TypeId);
    }
    // Order matters to whoever reads the events: the curbside event comes before the labour
    // events, with packing ahead of delivery. The employee record was produced but its signal
    // returned nothing, so only two events of type 900 follow.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{311, CurbsideWire::Event, 900, 900}));
    ASSERT_EQ(careers.size(), 2u);
    // The source id ends in the contribution's last number, 1 for p2 here and 2 for e1 below,
    // which keeps two packing records of the same order apart.
    EXPECT_EQ(careers[0], (CareerLaborRecord{"p2", std::string("outfit.red"), "pack:curbside.1:0:1", 2,
                                             CareerActionKind::OrderPack, 1, true}));
    EXPECT_EQ(careers[1], (CareerLaborRecord{"p1", std::string("outfit.blue"), "deliver:curbside.1", 2,
                                             CareerActionKind::OrderDelivery, 1, true}));
    ASSERT_EQ(employees.size(), 1u);
    EXPECT_EQ(employees[0],
              (EmployeeLaborRecord{"e1", "pack:curbside.1:0:2", EmployeeWorkKind::OrderPack, 1, 2, true}));

    Commit(plan, "delivery");
    const auto delivered = authority->Capture();
    EXPECT_EQ(economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), balance + state.RewardCents);
    EXPECT_EQ(delivered.Outcome, "delivered");
    EXPECT_EQ(delivered.Phase, CurbsidePhase::Departing);
    EXPECT_TRUE(delivered.FirstOrderCompleted);
    EXPECT_EQ(delivered.DailyCompleted, 1);
    EXPECT_EQ(delivered.DailyRevenueCents, state.RewardCents);
    // Cost is unit cost times units, 120 * 2 = 240, and is kept apart from the revenue, which is
    // the whole reward.
    EXPECT_EQ(delivered.DailyCostCents, 120 * 2);
    EXPECT_TRUE(delivered.CareerContributions.empty());
    EXPECT_TRUE(delivered.Carrier.empty());
    // Unlike an expired claimed order, a delivered one does not hold back settlement while the car
    // drives off.
    EXPECT_FALSE(delivered.AwaitingDeparture);
    EXPECT_TRUE(world->Returned.empty());

    const auto after = authority->Capture();
    // A second commit of the same plan is stale: the processor refuses it and nothing changes.
    EXPECT_TRUE(Commit(plan, "again").empty());
    EXPECT_FALSE(server->Commands().IsFaulted());
    EXPECT_EQ(authority->Capture(), after);
    // The money is covered by the same staleness check as the order, so repeating the plan cannot
    // pay the reward twice.
    EXPECT_EQ(economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), balance + state.RewardCents);
}

TEST_F(CurbsideAuthorityTest, PromotedReservationRefusalsAndReset) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        std::string Actor;
        std::int64_t Fee;
        const char* Text;
    };
    // The actions reach the world through the fixture, not through a copy, so each one alters the
    // world built for its own row. The texts are compared exactly because they are the reason
    // handed back: still synchronising, invalid fee, not open for booking, and no priced stock.
    const std::vector<Case> cases = {
        {"blank actor", [] {}, " ", 0, "店铺正在同步，请稍后再试"},
        {"actor not ready", [this] { world->NotReady.insert("p1"); }, "p1", 0, "店铺正在同步，请稍后再试"},
        {"unavailable", [this] { world->Available = false; }, "p1", 0, "店铺正在同步，请稍后再试"},
        {"negative fee", [] {}, "p1", -1, "推广服务费无效"},
        {"before unlock", [this] { world->Today = 1; }, "p1", 0, "请在营业时预约车辆"},
        {"closing", [this] { world->Closing = true; }, "p1", 0, "请在营业时预约车辆"},
        {"no stock", [this] { world->Shelves.clear(); }, "p1", 0, "货架没有可售现货，请先上货并定价"},
    };
    for (const auto& c : cases) {
        Build(std::make_shared<FakeWorld>());
        c.Arrange();
        const auto plan = authority->PlanPromotedReservation(c.Actor, c.Fee);
        EXPECT_FALSE(plan.Accepted()) << c.Name;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Text) << c.Name;
    }

    Build(std::make_shared<FakeWorld>());
    CurbsideState yesterday;
    yesterday.Day = 2;
    yesterday.DailyOrders = 1;
    yesterday.DailyCompleted = 1;
    yesterday.DailyRevenueCents = 500;
    // A cooldown is left running on purpose: a promoted car may come during it, and the value is
    // carried over unchanged, not reset with the daily figures.
    yesterday.CooldownMilliseconds = 2500;
    yesterday.FirstOrderCompleted = true;
    yesterday.FirstNaturalOrderDay = 2;
    authority->Restore(Shared::CurbsideSave{yesterday});
    // The saved day is now one behind, so the reservation has to adopt the new day itself.
    // Otherwise yesterday's order count and revenue would be carried into day 3.
    world->Today = 3;
    const auto plan = authority->PlanPromotedReservation("p1", 70);
    Commit(plan, "promotion");
    const auto car = authority->Capture();
    EXPECT_EQ(car.Phase, CurbsidePhase::Approaching);
    EXPECT_EQ(car.Day, 3);
    EXPECT_EQ(car.DailyOrders, 0) << "a promoted car does not count";
    EXPECT_EQ(car.DailyCompleted, 0);
    EXPECT_EQ(car.DailyRevenueCents, 0);
    EXPECT_EQ(car.CooldownMilliseconds, 2500);
    EXPECT_TRUE(car.AdPromoted);
    EXPECT_TRUE(car.CareerNatural);
    EXPECT_EQ(car.PromotionServiceFeeCents, 70);
    EXPECT_EQ(car.Lines.size(), 2u);

    const auto again = authority->PlanPromotedReservation("p1", 70);
    // The slot already holds the first promoted car, so the same request that was just accepted is
    // now refused with a request to wait for a free slot.
    EXPECT_EQ(again.Detail(), "请等待车位空闲");
}

TEST_F(CurbsideAuthorityTest, UnreadableCommandsAndDevelopmentSpawnAreRefused) {
    const auto bad = driver->Send("p1", CurbsideWire::Command, CurbsideWire::Schema, "{");
    EXPECT_FALSE(bad.Accepted());
    EXPECT_EQ(bad.Result.Reason, "订单操作无效");
    // This text is well-formed JSON, unlike the lone brace above, so it is not bad syntax that
    // gets it refused.
    const auto longText = R"({"ProductId":")" + std::string(2048, 'x') + R"("})";
    EXPECT_EQ(driver->Send("p1", CurbsideWire::Command, CurbsideWire::Schema, longText).Result.Reason, "订单操作无效");
    const auto spawn = driver->Send("p1", CurbsideWire::DevelopmentSpawn, CurbsideWire::Schema, "{}");
    EXPECT_FALSE(spawn.Accepted());
    EXPECT_EQ(spawn.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(spawn.Result.Reason, "正式包不支持 GM 操作");
    EXPECT_EQ(authority->Capture().Revision, 0u);
}

TEST_F(CurbsideAuthorityTest, SnapshotAndSaveRoundTrip) {
    ArriveAndPark();
    CurbsideState snapshot;
    ASSERT_TRUE(Shared::CurbsideJson::TryRead(authority->CapturePayload(), snapshot));
    EXPECT_EQ(snapshot, authority->Capture());
    server->Snapshots().FreezeRegistrations();
    // Registrations are frozen before capturing. The loop then counts matches instead of stopping
    // at the first, so a section registered twice would fail as well.
    const auto document = server->Snapshots().Capture("s", 1, server->Commands().Revision(), 0, "v", "h");
    int found = 0;
    for (const auto& section : document.Sections) {
        found += section && section->TypeId == CurbsideWire::Snapshot &&
                 section->SchemaVersion == CurbsideWire::Schema && section->Payload == authority->CapturePayload();
    }
    EXPECT_EQ(found, 1);

    Persistence::Sections::SaveSectionRegistry registry;
    authority->RegisterSave(registry);
    const auto payload = authority->CaptureSavePayload();
    const auto taken = authority->Capture();

    const auto rules = Rules();
    // This second authority is not registered with the server, so it has no commit history there
    // and may restore even though the fixture's own authority may not.
    CurbsideAuthority restored(&rules, world);
    restored.RestorePayload(payload);
    EXPECT_EQ(restored.Capture(), taken);
}

TEST_F(CurbsideAuthorityTest, SaveNeverHoldsALiveCarrier) {
    ArriveAndPark();
    auto carried = authority->Capture();
    carried.BoxIssued = true;
    carried.Carrier = "p1";
    carried.BoxX = 9.0f;
    Commit(CurbsideAuthorityTestAccess::Change(*authority, carried), "claim");
    const auto save = authority->CaptureSave();
    EXPECT_TRUE(save.Order.Carrier.empty());
    // Only the person is dropped from the save; the claim remains. After loading, the carton is
    // back at the handover point, 4.0 instead of 9.0, and settlement is still blocked.
    EXPECT_TRUE(save.Order.BoxIssued);
    EXPECT_EQ(save.Order.BoxX, 4.0f);
    EXPECT_EQ(authority->Capture().Carrier, "p1") << "capturing changes nothing";

    const auto rules = Rules();
    CurbsideAuthority restored(&rules, world);
    restored.RestorePayload(authority->CaptureSavePayload());
    EXPECT_TRUE(restored.Capture().Carrier.empty());
    EXPECT_TRUE(restored.BlocksSettlement());
}

TEST_F(CurbsideAuthorityTest, RestoreRefusesDamagedDataAndChangesNothing) {
    ArriveAndPark();
    const auto before = authority->Capture();
    const auto rules = Rules();
    CurbsideAuthority target(&rules, world);
    auto waiting = before;
    // The target first gets a state that differs from a new one, so that a damaged payload which
    // overwrote or reset part of it would show up in the comparison.
    waiting.BoxIssued = true;
    target.Restore(Shared::CurbsideSave{waiting});
    const auto kept = target.Capture();

    struct Case {
        const char* Name;
        std::string Payload;
    };
    auto carried = waiting;
    carried.Carrier = "p1";
    auto nineUnits = waiting;
    // Three lines of three units make nine in total. The payload reads well as JSON, so this row
    // reaches the check on the content of the order.
    nineUnits.Lines = {{"a", 3, 0, 1, 0}, {"b", 3, 0, 1, 0}, {"c", 3, 0, 1, 0}};
    const std::vector<Case> cases = {
        {"not json", "{"},
        {"no order", "{}"},
        {"null order", R"({"Order":null})"},
        {"null member", R"({"Order":{"Lines":null}})"},
        {"inconsistent", Shared::CurbsideJson::Write(Shared::CurbsideSave{nineUnits})},
        {"live carrier", Shared::CurbsideJson::Write(Shared::CurbsideSave{carried})},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(target.RestorePayload(c.Payload), Foundation::Error) << c.Name;
        EXPECT_EQ(target.Capture(), kept) << c.Name;
    }
    // Relies on the live-carrier row being the last one. No failure call is needed when nothing is
    // thrown, since the loop above has already required this payload to throw.
    try {
        target.RestorePayload(cases.back().Payload);
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Saved curbside box cannot have a live owner.");
    }

    // A registered authority restores only at an inactive checkpoint boundary: after a commit it refuses.
    EXPECT_GT(server->Commands().Revision(), 0);
    try {
        authority->Restore(std::nullopt);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Curbside restore requires an inactive checkpoint boundary.");
    }
    EXPECT_EQ(authority->Capture(), before);
}

TEST_F(CurbsideAuthorityTest, RestoreFillsAMissingFirstNaturalOrderDay) {
    struct Case {
        bool Delivered;
        std::int32_t Day;
        std::int32_t Expected;
    };
    // For a save with a completed order but no recorded day, the previous day is assumed, no lower
    // than 1 and no later than the saved day: day 5 gives 4, day 1 gives 1, and day 0 gives 0.
    // Without a completed order the result is 0, meaning none yet.
    for (const auto& c : {Case{true, 5, 4}, Case{true, 1, 1}, Case{true, 0, 0}, Case{false, 5, 0}}) {
        CurbsideState old;
        old.Day = c.Day;
        old.FirstOrderCompleted = c.Delivered;
        old.FirstNaturalOrderDay.reset();
        authority->Restore(Shared::CurbsideSave{old});
        EXPECT_EQ(authority->Capture().FirstNaturalOrderDay, std::optional<std::int32_t>(c.Expected)) << c.Day;
    }
    // Restoring from nothing gives the state of a new game, and it is allowed here because the
    // rows above only restored and never committed.
    authority->Restore(std::nullopt);
    CurbsideState fresh;
    fresh.FirstNaturalOrderDay = 0;
    EXPECT_EQ(authority->Capture(), fresh);
}

TEST_F(CurbsideAuthorityTest, SameSeedSameDay) {
    // The timeline depends only on the saved state, the rules and the world's answers: two runs agree.
    const auto run = [this] {
        Build(std::make_shared<FakeWorld>());
        std::vector<CurbsideState> all;
        world->Elapsed = 29000;
        for (int i = 0; i < 30; ++i) {
            for (auto& state : Step()) {
                all.push_back(std::move(state));
            }
        }
        return all;
    };
    const auto first = run();
    // Guards the comparison below: two runs that published nothing would also be equal.
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Server
