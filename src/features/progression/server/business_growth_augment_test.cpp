// The business clock of the experience boost and the plan augmentation, over a real command processor.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "features/progression/testing/progression_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Server {
namespace {

using Progression::Testing::EventPayload;
using Progression::Testing::EventTypes;
using Shared::BusinessGrowthState;
using Shared::BusinessGrowthWire;

// Folds whatever the test asks into every candidate.
class ScriptedObserver final : public IBusinessFactsObserver {
public:
    // Counts the call even when no Fold is set, so a test can tell that it was observed although
    // nothing changed.
    void Observe(const AuthorityCommandPlan& plan, BusinessGrowthState& candidate) override {
        ++Calls;
        if (Fold) {
            Fold(plan, candidate);
        }
    }
    std::function<void(const AuthorityCommandPlan&, BusinessGrowthState&)> Fold;
    int Calls = 0;
};

class BusinessGrowthAugmentTest : public ::testing::Test {
protected:
    // The observer is installed for each test of this fixture, so plans committed through the room
    // are augmented. Without a Fold it adds nothing to them.
    BusinessGrowthAugmentTest() {
        room.Business.SetLog([this](std::string_view line) { log.emplace_back(line); });
        room.Business.InstallPlanAugmenter(observer);
    }
    // Starts a boost and returns its generation.
    std::uint32_t StartBoost() {
        // The generation returned here has to go into the clock intervals of the same boost; an
        // interval with another one is not counted.
        const auto started = room.Commit(room.Business.PlanExperience(false));
        EXPECT_EQ(started.Commits.size(), 1u);
        return room.Business.Capture().ExperienceGeneration;
    }
    Progression::Testing::Outcome Step(std::int32_t milliseconds, std::uint32_t generation) {
        return room.Commit(room.Business.PlanOperatingClockInterval(milliseconds, generation),
                           std::string(BusinessGrowthAuthority::ClockCause));
    }
    // A plan with an empty action and one event of a type that is neither the business projection
    // nor its clock signal. It stands for any other feature's plan, and its payload lets a Fold
    // tell plans apart.
    static AuthorityCommandPlan Fact(std::string payload = "fact") {
        return AuthorityCommandPlan::Accept([] {}, {{903, 1, std::move(payload)}});
    }

    Progression::Testing::ProgressionAuthorities room;
    std::shared_ptr<ScriptedObserver> observer = std::make_shared<ScriptedObserver>();
    std::vector<std::string> log;
};

TEST_F(BusinessGrowthAugmentTest, TheClockPublishesOnlyWhenTheWholeSecondChanges) {
    const auto generation = StartBoost();
    std::vector<std::uint16_t> published;
    // Nineteen steps of 50 ms take 950 ms off 600,000 and leave 599,050, which still rounds up to
    // 600 s. The twentieth reaches 599,000 and is the first to be published.
    for (int step = 1; step <= 19; ++step) {
        const auto outcome = Step(50, generation);
        EXPECT_TRUE(outcome.Commits.empty()) << "step " << step;
    }
    EXPECT_EQ(room.Business.Capture().ExperienceMilliseconds, 599'050) << "the host moves every step";
    const auto second = Step(50, generation);
    ASSERT_EQ(second.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(second.Commits.front()), std::vector<std::uint16_t>{BusinessGrowthWire::ClockEvent});
    Shared::BusinessClockChange change;
    ASSERT_TRUE(Shared::BusinessGrowthJson::TryReadObject(
        EventPayload(second.Commits.front(), BusinessGrowthWire::ClockEvent), change));
    // One published change after twenty steps, so the clock's revision is 1 and the event holds
    // the remaining time after the last of them.
    EXPECT_EQ(change, (Shared::BusinessClockChange{1, generation, 599'000}));
    EXPECT_EQ(room.Business.Capture().ClockRevision, 1u);
    EXPECT_EQ(room.Business.Capture().Revision, 1u) << "the clock never publishes the state";
    // The single call came from the commit in StartBoost. Clock steps leave the augmentation
    // before the observer's turn.
    EXPECT_EQ(observer->Calls, 1) << "only the boost's own commit is observed, never a clock step";

    EXPECT_TRUE(Step(50, generation + 7).Commits.empty()) << "an interval of another boost changes nothing";
    EXPECT_EQ(room.Business.Capture().ExperienceMilliseconds, 599'000);

    // The longest interval allowed is more than the 599,000 ms left, so the rest stops at 0 and
    // does not go negative.
    const auto last = Step(600'000, generation);
    ASSERT_EQ(last.Commits.size(), 1u);
    ASSERT_TRUE(Shared::BusinessGrowthJson::TryReadObject(
        EventPayload(last.Commits.front(), BusinessGrowthWire::ClockEvent), change));
    EXPECT_EQ(change.RemainingMilliseconds, 0);
    EXPECT_EQ(room.Business.ExperiencePercent(), 100);
    // With no time left the signal is dropped and the plan has no events, so there is no commit to
    // send.
    EXPECT_TRUE(Step(50, generation).Commits.empty()) << "nothing left to count";
}

TEST_F(BusinessGrowthAugmentTest, ClockPlansAreChecked) {
    // The values lie just outside the range of 1 to 600,000. For PlanAdvanceOperatingTime zero is
    // a valid input that changes nothing, so -1 is the nearest value that throws.
    EXPECT_THROW((void)room.Business.PlanOperatingClockInterval(0, 0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)room.Business.PlanOperatingClockInterval(600'001, 0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)room.Business.PlanAdvanceOperatingTime(-1), Foundation::ArgumentOutOfRangeError);
}

// Every bound a plan's projection or clock signal can break, queued as a system plan with a sound plan behind
// it: the broken one is logged and dropped, the host goes on and the next plan commits.
TEST_F(BusinessGrowthAugmentTest, AQueuedPlanBreakingAProjectionBoundIsDroppedAndTheHostGoesOn) {
    // Only events of type 904 change the state. This makes the oversized case need a trailing
    // projection, while the sound plan with its 903 event passes without one.
    observer->Fold = [](const AuthorityCommandPlan& plan, BusinessGrowthState& candidate) {
        for (const auto& event : plan.Events()) {
            if (event.TypeId == 904) {
                candidate.DailyInvestmentCents[static_cast<std::size_t>(Shared::BusinessInvestment::Project)] += 1;
            }
        }
    };
    // Its generation and length do not matter: the cases that use it are refused for the
    // combination of events, before the interval is read.
    const auto signal = room.Business.PlanOperatingClockInterval(50, 0).Events().front();
    struct Case {
        const char* Name;
        std::function<std::vector<Networking::Protocol::DomainEventRecord>()> Events;
        const char* Reason;
    };
    // The events are made by functions that run when their case has its turn, so each projection
    // is planned against the state installed at that moment. Reason is the exact text expected in
    // the log.
    const std::vector<Case> cases = {
        {"two projections",
         [&] {
             auto events = room.Business.PlanExperience(false).Events();
             events.push_back(events.front());
             return events;
         },
         "A business transaction contains conflicting projections."},
        {"a stale projection",
         [&] {
             auto projection = room.Business.PlanExperience(false).Events().front();
             Shared::BusinessGrowthState stale;
             EXPECT_TRUE(Shared::BusinessGrowthJson::TryReadObject(*projection.Payload, stale));
             // The projection was one revision ahead of the installed state and is now six ahead.
             // Writing the state back into the payload keeps it readable, so the revision is what
             // gets it refused.
             stale.Revision += 5;
             projection.Payload = Shared::BusinessGrowthJson::Write(stale);
             return std::vector{projection};
         },
         "Stale business projection."},
        {"a clock signal beside a projection",
         [&] {
             auto events = room.Business.PlanExperience(false).Events();
             events.push_back(signal);
             return events;
         },
         "Conflicting business clock transaction."},
        {"two clock signals", [&] { return std::vector{signal, signal}; }, "Conflicting business clock transaction."},
        {"an invalid interval",
         [] { return std::vector<Networking::Protocol::DomainEventRecord>{{734, 4, "{\"Milliseconds\":0}"}}; },
         "Invalid operating interval."},
        {"a projection past the commit limit",
         [] {
             // Fits alone; the trailing projection the facts call for does not.
             return std::vector<Networking::Protocol::DomainEventRecord>{{904, 1, std::string(65'000, 'x')}};
         },
         "Business projection exceeds the commit limit."},
    };
    // Grows by one with each case, as the processor's count of dropped plans runs on through the
    // whole loop.
    std::int64_t dropped = 0;
    for (const auto& c : cases) {
        log.clear();
        const auto revision = room.Business.Capture().Revision;
        // The broken plan is queued ahead of the sound one and a single tick takes both, which
        // shows that a refusal does not hold up the plans behind it.
        room.Server.Commands().EnqueueSystemPlan("test", AuthorityCommandPlan::Accept([] {}, c.Events()));
        room.Server.Commands().EnqueueSystemPlan("test", Fact());
        const auto outcome = room.Driver.Tick();
        ASSERT_FALSE(room.Server.Commands().IsFaulted()) << c.Name;
        EXPECT_EQ(room.Server.Commands().DroppedStaleSystemPlanCount(), ++dropped) << c.Name;
        ASSERT_EQ(outcome.Commits.size(), 1u) << c.Name << ": the next plan commits";
        EXPECT_EQ(EventTypes(outcome.Commits.front()), std::vector<std::uint16_t>{903}) << c.Name;
        EXPECT_EQ(room.Business.Capture().Revision, revision) << c.Name << ": nothing of the refused plan";
        // Exactly one entry: the log is cleared at the start of each case, so a second report or a
        // wrong reason would show.
        EXPECT_EQ(log, std::vector<std::string>{std::string("[BusinessGrowth] Plan refused: ") + c.Reason}) << c.Name;
    }
    EXPECT_EQ(room.Business.RefusedPlans(), static_cast<std::int64_t>(cases.size()));

    // A clock step whose change event no longer fits beside the events it was joined with.
    const auto generation = StartBoost();
    // A full second, so the step goes from 600,000 to 599,000 ms and has to publish a change
    // event. A shorter one could stay silent and would never reach the size check.
    const auto step = room.Business.PlanOperatingClockInterval(1000, generation).Events().front();
    std::size_t fits = 0;
    // A binary search for the longest filler that still fits beside the signal: it tries to add
    // 65,536, then 32,768 and so on down to 1, and keeps each addition that fits.
    for (std::size_t half = 65'536; half > 0; half /= 2) {
        if (Pellowick::Server::Commands::FitsCommitLimit({step, {903, 1, std::string(fits + half, 'x')}})) {
            fits += half;
        }
    }
    // The list is filled to the limit with the signal in it. The augmentation swaps the signal for
    // a change event with one field more, and that no longer fits.
    room.Server.Commands().EnqueueSystemPlan(
        "test", AuthorityCommandPlan::Accept([] {}, {step, {903, 1, std::string(fits, 'x')}}));
    room.Server.Commands().EnqueueSystemPlan("test", Fact());
    ASSERT_EQ(room.Driver.Tick().Commits.size(), 1u);
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
    EXPECT_EQ(room.Business.Capture().ExperienceMilliseconds, 600'000) << "the refused step counted nothing";
    EXPECT_EQ(room.Business.RefusedPlans(), static_cast<std::int64_t>(cases.size()) + 1);
}

TEST_F(BusinessGrowthAugmentTest, AClockStepJoinedWithOtherEventsKeepsThemAndStaysSilentOtherwise) {
    const auto generation = StartBoost();
    auto events = room.Business.PlanOperatingClockInterval(50, generation).Events();
    events.push_back({903, 1, "advert-progress"});
    int ran = 0;
    // Augment is called directly, without the command processor, so the test can look at the
    // events and run the commit action itself.
    const auto joined =
        room.Business.Augment(AuthorityCommandPlan::Accept([&] { ++ran; }, events), observer.get());
    ASSERT_TRUE(joined.Accepted());
    // The signal is gone, and no change event took its place, because 599,950 ms still round up to
    // 600 s.
    EXPECT_EQ(joined.Events(), (std::vector<Networking::Protocol::DomainEventRecord>{{903, 1, "advert-progress"}}));
    // Running the action by hand shows that it does both jobs: the joined plan's own action runs
    // once, and the countdown is installed.
    joined.Commit()();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(room.Business.Capture().ExperienceMilliseconds, 599'950);
}

TEST_F(BusinessGrowthAugmentTest, APlanWhoseFactsChangeNothingIsReturnedAsItCame) {
    const auto plan = Fact();
    const auto augmented = room.Business.Augment(plan, observer.get());
    // Comparing addresses proves more than equal behaviour would: the action was not wrapped in a
    // new one.
    EXPECT_EQ(&augmented.Commit(), &plan.Commit()) << "the same commit action";
    EXPECT_EQ(augmented.Events(), plan.Events());
    // Checked before the call below, which asks the observer a second time.
    EXPECT_EQ(observer->Calls, 1);
    EXPECT_FALSE(room.Business.AugmentChanged(plan, observer.get()).has_value()) << "none instead of a copy";
}

TEST_F(BusinessGrowthAugmentTest, AugmentingLeavesTheInstalledStateAsItWasUntilTheCommit) {
    // Each event receives stock into the ledger, which stays on the host. The payload "public"
    // also changes fields that devices see, so the two cases below take the two different ways
    // through the augmentation.
    observer->Fold = [](const AuthorityCommandPlan& plan, BusinessGrowthState& candidate) {
        for (const auto& event : plan.Events()) {
            candidate.StockCosts.Receive("product.milk", 4, 400, std::nullopt, 0, 0);
            if (event.Payload == "public") {
                candidate.Honor += 1;
                candidate.SuccessfulChallenges += 1;
            }
        }
    };
    // Fills the installed ledger first. If the comparison did not put a ledger back that it had
    // set aside, the loss would show only in a state whose ledger is not empty.
    room.Commit(Fact());
    const auto installed = room.Business.Capture();
    ASSERT_EQ(installed.StockCosts.Stock.size(), 1u);
    struct Case {
        std::string Payload;
        std::vector<std::uint16_t> Types;
    };
    for (const auto& c : {Case{"ledger", {903}}, Case{"public", {903, BusinessGrowthWire::Event}}}) {
        // The plan is made but its commit is never run, so any difference in the installed state
        // could only come from the augmenting itself.
        const auto augmented = room.Business.AugmentChanged(Fact(c.Payload), observer.get());
        ASSERT_TRUE(augmented.has_value()) << c.Payload;
        EXPECT_EQ(room.Business.State(), installed) << c.Payload << ": nothing of the installed state moved";
        std::vector<std::uint16_t> types;
        for (const auto& event : augmented->Events()) {
            types.push_back(event.TypeId);
        }
        EXPECT_EQ(types, c.Types) << c.Payload;
        if (c.Types.size() == 2) {
            BusinessGrowthState published;
            ASSERT_TRUE(Shared::BusinessGrowthJson::TryReadObject(augmented->Events().back().Payload.value_or(""),
                                                                  published));
            EXPECT_EQ(published.Honor, installed.Honor + 1);
            // The published text holds no ledger, so reading it gives an empty one, although the
            // candidate had received milk twice by then.
            EXPECT_EQ(published.StockCosts, Shared::StockCostLedger{}) << "the ledger stays on the host";
        }
    }
}

TEST_F(BusinessGrowthAugmentTest, FactsThatChangeTheStateGainOneTrailingProjection) {
    // Books money only beside an economy event, so the plain fact passes unchanged and the unlock
    // gets both its own change and this booking.
    observer->Fold = [](const AuthorityCommandPlan& plan, BusinessGrowthState& candidate) {
        for (const auto& event : plan.Events()) {
            if (event.TypeId == Economy::Shared::EconomyWireContract::CommitEventTypeId) {
                candidate.DailyInvestmentCents[static_cast<std::size_t>(Shared::BusinessInvestment::Project)] += 30000;
            }
        }
    };
    const auto fact = room.Commit(Fact());
    EXPECT_EQ(EventTypes(fact.Commits.front()), std::vector<std::uint16_t>{903}) << "no booking, no projection";

    const auto unlocked = room.Unlock("host", "unlock-root", "tree.root");
    ASSERT_TRUE(unlocked.Accepted()) << unlocked.Result.Reason;
    EXPECT_EQ(EventTypes(unlocked.Commits.front()),
              (std::vector<std::uint16_t>{Economy::Shared::EconomyWireContract::CommitEventTypeId,
                                          BusinessGrowthWire::Event}))
        << "the unlock's own projection is replaced, not duplicated";
    BusinessGrowthState published;
    ASSERT_TRUE(Shared::BusinessGrowthJson::TryReadObject(
        EventPayload(unlocked.Commits.front(), BusinessGrowthWire::Event), published));
    // The unlock planned revision 1 and the booking was folded into that same state, so the commit
    // still counts as one.
    EXPECT_EQ(published.Revision, 1u);
    EXPECT_TRUE(room.Business.Rules().Unlocked(published, "tree.root"));
    // Index 4 is the Project slot that the Fold adds to. A value of 30000 shows that the booking
    // was made once.
    EXPECT_EQ(published.DailyInvestmentCents[4], 30000) << "the unlock and its booking in one state";
    EXPECT_EQ(room.Business.Capture().ReplicatedCopy(), published);
}

TEST_F(BusinessGrowthAugmentTest, LedgerMovesStayOnTheHostAndDivergencesAreLoggedOnce) {
    observer->Fold = [](const AuthorityCommandPlan& plan, BusinessGrowthState& candidate) {
        for (const auto& event : plan.Events()) {
            if (event.TypeId == 903) {
                candidate.StockCosts.Initialized = true;
                // The product was never received, so selling it makes the ledger diverge. The last
                // argument is the unit's cost, which is what DailySoldCents adds up.
                candidate.StockCosts.Sell(event.Payload.value_or(""), 1, 500, false, 200);
            }
        }
    };
    const auto first = room.Commit(Fact("product.ghost"));
    EXPECT_EQ(EventTypes(first.Commits.front()), std::vector<std::uint16_t>{903}) << "the ledger is not published";
    const auto ledger = room.Business.Capture().StockCosts;
    EXPECT_EQ(ledger.DailySoldCents, 200);
    EXPECT_FALSE(ledger.SalesComplete);
    // The ledger moved and was installed, but nothing changed for devices, so the revision was not
    // raised.
    EXPECT_EQ(room.Business.Capture().Revision, 0u);
    room.Commit(Fact("product.ghost"));
    // The second sale is booked as well, 200 + 200 cents, but the divergence was already there on
    // the same day, so the log keeps its single entry.
    EXPECT_EQ(room.Business.Capture().StockCosts.DailySoldCents, 400);
    EXPECT_EQ(log, std::vector<std::string>{"[BusinessGrowth] The stock cost report of day 0 is incomplete: Stock "
                                            "cost and physical ownership diverged: product.ghost"});
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

TEST_F(BusinessGrowthAugmentTest, APlanMadeBeforeALedgerMoveIsStaleInsteadOfUndoingIt) {
    observer->Fold = [](const AuthorityCommandPlan& plan, BusinessGrowthState& candidate) {
        for (const auto& event : plan.Events()) {
            if (event.TypeId == 903) {
                candidate.StockCosts.Receive("product.milk", 4, 400, std::nullopt, 0, 0);
            }
        }
    };
    // This plan holds a state copied before the stock arrives. Receiving stock changes the ledger
    // without raising Revision, so the revision alone could not show that the plan has become
    // outdated.
    const auto boost = room.Business.PlanExperience(false);  // planned now, committed later
    room.Commit(Fact());
    ASSERT_EQ(room.Business.Capture().StockCosts.Stock.size(), 1u);
    // The outdated plan is dropped at its commit and the boost never starts, which is why the
    // remaining time below is still 0 and the received milk is still there.
    room.Commit(boost);
    EXPECT_EQ(room.Server.Commands().DroppedStaleSystemPlanCount(), 1);
    EXPECT_EQ(room.Business.Capture().StockCosts.Stock.size(), 1u) << "the received stock is not undone";
    EXPECT_EQ(room.Business.Capture().ExperienceMilliseconds, 0);
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Server
