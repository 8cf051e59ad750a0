/*
 * Drives the module through a test rig and compares the exact order and milliseconds of its events
 * with the runtime's clock. The fixture logs the events and per-step observers as text such as
 * "customers 50", and Take empties that log between steps. Tests close the gate or set the pause
 * from inside event handlers, which is how a step comes to be captured but not applied. A step
 * without an argument lasts 50 ms, the unit behind most expected numbers.
 */
#include "features/customers/day/customer_day_runtime_module.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;

// Records every event and observer call of the module, in order.
class CustomerDayModuleTest : public ::testing::Test {
public:
    // Events and observers get different names, "normal" and "normal-observer" for instance, so
    // the log shows that an event is raised before the observer of the same clock is called.
    void SetUp() override {
        auto& module = *rig.Module;
        subscriptions.push_back(module.SimulationStarting().Subscribe([this] { log.push_back("starting"); }));
        subscriptions.push_back(module.SimulationTicked().Subscribe(Record("simulation")));
        subscriptions.push_back(module.CustomersTicked().Subscribe(Record("customers")));
        subscriptions.push_back(module.BusinessClockAdvanced().Subscribe(Record("business")));
        subscriptions.push_back(module.NormalAdmissionsClockAdvanced().Subscribe(Record("normal")));
        subscriptions.push_back(module.GuardDutyClockAdvanced().Subscribe(Record("guard")));
        module.CaptureOperatingStep = [this] { return Observe("operating"); };
        module.CaptureNormalAdmissionsStep = [this] { return Observe("normal-observer"); };
        module.CaptureGuardDutyStep = [this] { return Observe("guard-observer"); };
    }

    // The name is captured by value because the returned function outlives this call.
    std::function<void(std::int32_t)> Record(std::string name) {
        return [this, name](std::int32_t ms) { log.push_back(name + " " + std::to_string(ms)); };
    }
    CustomerDayRuntimeModule::Observer Observe(std::string name) { return Record(std::move(name)); }

    // Opens through the module and then clears the log, so expectations start with the first step
    // of the day.
    void Open() {
        rig.Module->OpenPreparedDay(rig.Authority->PrepareDay(0, 42, 1));
        log.clear();
    }
    // Hands over the log and leaves it empty, so each expectation sees only what happened since
    // the last call.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    // Declared before the subscriptions and therefore destroyed after them, so they are released
    // while the rig still exists.
    CustomerDayRig rig;
    std::vector<Foundation::Subscription> subscriptions;
    std::vector<std::string> log;
};

TEST_F(CustomerDayModuleTest, IdentityAndConstruction) {
    EXPECT_EQ(rig.Module->ModuleId(), "simulation.customers-day");
    EXPECT_EQ(rig.Module->Dependencies(), std::vector<std::string>{"runtime.authority-server"});
    // The two phase flags given to the base, fixed tick and replication, combine to 48; a further
    // phase would change the number.
    EXPECT_EQ(static_cast<int>(rig.Module->TickPhases()), 48);
    EXPECT_THROW(CustomerDayRuntimeModule(nullptr), Foundation::ArgumentNullError);
}

// Each step is 16.667 ms. The customers get it rounded, 17 each time, while the clock floors the
// running sum to 16, 33 and 50 and so advances by 16, 17 and 17. After three steps the customers
// have counted 51 ms and the clock exactly 50. No guard entries appear, since no natural customer
// has been marked as arrived.
TEST_F(CustomerDayModuleTest, SixtyStepsASecondAdvanceTheClockWithoutDrift) {
    Open();
    std::vector<std::int32_t> clock;
    for (int i = 0; i < 3; ++i) {
        rig.Step(1.0 / 60.0);
        clock.push_back(rig.Authority->ElapsedMilliseconds());
    }
    EXPECT_EQ(clock, (std::vector<std::int32_t>{16, 33, 50}));
    // Customers get the rounded step; the observers of the clock get its actual advance.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "starting", "simulation 17", "customers 17", "operating 17", "business 16", "normal 16",
                          "normal-observer 16", "starting", "simulation 17", "customers 17", "operating 17",
                          "business 17", "normal 17", "normal-observer 17", "starting", "simulation 17",
                          "customers 17", "operating 17", "business 17", "normal 17", "normal-observer 17"}));
}

TEST_F(CustomerDayModuleTest, StepsRoundHalfAwayFromZero) {
    Open();
    rig.Step(0.0125);
    rig.Step(0.0124999);
    // Entry 0 is "starting" and entry 1 the first step's tick, 12.5 ms rounded up to 13. Take also
    // discards the second step's entries, which is why the same length is stepped again below.
    EXPECT_EQ(Take()[1], "simulation 13");
    rig.Step(0.0124999);
    EXPECT_EQ(Take()[1], "simulation 12");
}

// The day is neither Open nor Closing, so nothing is captured, yet subscribers of SimulationTicked
// still get their time.
TEST_F(CustomerDayModuleTest, BeforeOpeningOnlySimulationTickedIsRaised) {
    rig.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"starting", "simulation 50"}));
    EXPECT_FALSE(rig.Module->HasPendingSimulation());
}

TEST_F(CustomerDayModuleTest, AClosedGateCarriesTheTickAndKeepsTheCapturedStep) {
    Open();
    bool open = true;
    rig.Module->CanAdvanceSimulation = [&] { return open; };
    // Closes the gate after the capture but before the flush, the one point in a tick that leaves
    // a fresh step pending.
    auto closeOnTick = rig.Module->SimulationTicked().Subscribe([&](std::int32_t) { open = false; });
    rig.Step();
    EXPECT_TRUE(rig.Module->HasPendingSimulation());
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 0);
    closeOnTick.Reset();
    Take();

    rig.Step();  // gate closed: nothing at all; its time goes to the next step
    EXPECT_TRUE(Take().empty());
    open = true;
    // The pending 50 ms is applied first, which moves the clock to 50; the new capture joins its
    // own 50 with the carried 50, and that 100 brings the clock to 150.
    rig.Step();  // the old step first, then a new one with the closed step's time
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 150);
    const auto events = Take();
    EXPECT_EQ(events.front(), "customers 50");
    EXPECT_NE(std::find(events.begin(), events.end(), "simulation 100"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "customers 100"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "business 100"), events.end());
}

TEST_F(CustomerDayModuleTest, EveryClockKeepsTheRealRateWhileOtherFeaturesQueueAPlanEveryStep) {
    Open();
    // As in the session: the processor runs the queue before each step; another feature, a subscriber of
    // SimulationTicked, queues a plan every step, and so do the customers of the deferred step: each closes the gate.
    bool open = true;
    rig.Module->CanAdvanceSimulation = [&] { return open; };
    std::int32_t ticked = 0;
    std::int32_t customers = 0;
    std::int32_t business = 0;
    auto subscriber = rig.Module->SimulationTicked().Subscribe([&](std::int32_t ms) {
        ticked += ms;
        open = false;
    });
    auto customersTicked = rig.Module->CustomersTicked().Subscribe([&](std::int32_t ms) {
        customers += ms;
        open = false;
    });
    auto clock = rig.Module->BusinessClockAdvanced().Subscribe([&](std::int32_t ms) { business += ms; });
    // Odd steps capture and even steps only flush. Step 1 captures 50 and its tick closes the
    // gate; step 2 applies it, the customers close the gate, and its own 50 is carried; step 3
    // captures 100. Up to step 19 that makes 50 + 9 * 100 = 950, and step 20 applies the last
    // capture and carries its 50.
    for (int step = 0; step < 20; ++step) {
        open = true;
        rig.Step();
    }
    // Only the last step's time is still carried to the next capture; none of it is lost.
    EXPECT_EQ(ticked, 19 * 50);
    EXPECT_EQ(customers, 19 * 50);
    EXPECT_EQ(business, 19 * 50);
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 19 * 50);

    // A waiting checkpoint carries too, and raises nothing that could queue plans ahead of it.
    customersTicked.Reset();
    bool pause = true;
    rig.Module->PauseNewSimulation = [&] { return pause; };
    // Without a gate, the pause alone holds back the next two steps.
    rig.Module->CanAdvanceSimulation = nullptr;
    rig.Step();
    rig.Step();
    EXPECT_EQ(ticked, 19 * 50);
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 19 * 50);
    EXPECT_FALSE(rig.Module->HasPendingSimulation());
    pause = false;
    // Takes the 50 ms left from the loop, the 100 ms of the two paused steps and its own 50, so
    // 950 grows to 1150, which is 23 * 50.
    rig.Step();
    EXPECT_EQ(ticked, 23 * 50);
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 23 * 50);
}

TEST_F(CustomerDayModuleTest, TimeCarriedWhileTheDayWasClosedNeverReachesTheNextDay) {
    rig.Module->CanAdvanceSimulation = [] { return false; };
    rig.Step();
    rig.Step();
    // Opening resets the timing and drops the 100 ms carried by the two gated steps, so the first
    // step moves the new day's clock by its own 50 only.
    Open();
    rig.Module->CanAdvanceSimulation = nullptr;
    rig.Step();
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 50);
}

TEST_F(CustomerDayModuleTest, APausedCaptureStillAppliesThePendingStepInEitherPhase) {
    Open();
    bool pause = false;
    rig.Module->PauseNewSimulation = [&] { return pause; };
    // Tied to the pause, so the tick handler that sets it also closes the gate and leaves the
    // captured step unapplied.
    rig.Module->CanAdvanceSimulation = [&] { return !pause; };
    auto pauseOnTick = rig.Module->SimulationTicked().Subscribe([&](std::int32_t) { pause = true; });
    rig.Step();
    pauseOnTick.Reset();
    ASSERT_TRUE(rig.Module->HasPendingSimulation());
    EXPECT_THROW(rig.Module->CaptureSave(), Foundation::InvalidOperationError);
    Take();

    // The replication phase completes it while a checkpoint waits; no fixed-step check is made there.
    rig.Module->CanAdvanceSimulation = nullptr;
    // The context is not a fixed step, which the fixed phase would reject. The flush happens
    // because the pause is on, a step is pending and the gate is open again.
    rig.Module->Tick(RuntimePhase::ServerReplication, RuntimeTickContext(1, 1, 0.016, 1.0, false, 0.0));
    EXPECT_FALSE(rig.Module->HasPendingSimulation());
    EXPECT_EQ(Take().front(), "customers 50");
    EXPECT_NO_THROW(rig.Module->CaptureSave());

    rig.Step();  // still paused: no new step, no SimulationStarting or SimulationTicked
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), 50);
}

// The observer runs inside FlushPendingStep, which clears the pending step only at its end. A
// checkpoint taken there would hold a clock already moved while later observers had not yet run.
TEST_F(CustomerDayModuleTest, CaptureSaveIsRefusedWhileTheStepIsBeingApplied) {
    Open();
    std::string refusal;
    rig.Module->CaptureOperatingStep = [&] {
        return [&](std::int32_t) {
            EXPECT_TRUE(rig.Module->HasPendingSimulation());
            // Caught within the observer, so that the refusal does not leave the tick as an error
            // and the step can finish.
            try {
                rig.Module->CaptureSave();
            } catch (const Foundation::InvalidOperationError& error) {
                refusal = error.what();
            }
        };
    };
    rig.Step();
    EXPECT_EQ(refusal, "Finish admitted customer simulation before capturing a checkpoint.");
    EXPECT_NO_THROW(rig.Module->CaptureSave());
}

// The pause is recorded at capture, so neither the normal and guard events nor their observers
// appear, while the business clock still moves by the full 50.
TEST_F(CustomerDayModuleTest, PausedAdmissionsMoveTheClockWithoutAdmissionOrGuardEvents) {
    Open();
    rig.Authority->SetAdmissionsPaused(true);
    rig.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"starting", "simulation 50", "customers 50", "operating 50",
                                                "business 50"}));
}

TEST_F(CustomerDayModuleTest, GuardDutyFollowsTheFirstNaturalCustomer) {
    Open();
    rig.Step(5.0);  // the first arrival comes within the first three seconds
    ASSERT_GE(rig.Authority->Statistics().EnteredCustomers, 1);
    // Eligibility is read at capture, so the mark must be set before the step whose guard entries
    // are expected.
    rig.Authority->MarkNaturalCustomerArrived(0);
    Take();
    rig.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"starting", "simulation 50", "customers 50", "operating 50",
                                                "business 50", "normal 50", "normal-observer 50", "guard 50",
                                                "guard-observer 50"}));
}

TEST_F(CustomerDayModuleTest, TheDayEndsInsideAStepAndClosingStepsMoveNoClock) {
    Open();
    const std::int32_t day = rig.Catalog->BusinessDayDurationSeconds() * 1000;
    // Leaves 30 ms of the day, less than the next 50 ms step.
    rig.Step((day - 30) / 1000.0);
    // An active customer keeps the day in Closing after its time runs out, so the last step of
    // this test is still captured.
    ASSERT_GE(rig.Authority->Statistics().ActiveCustomers, 1);  // nobody leaves in this test
    Take();
    rig.Step();
    EXPECT_EQ(rig.Authority->State(), CustomerBusinessDayState::Closing);
    EXPECT_EQ(rig.Authority->ElapsedMilliseconds(), day);
    // The runtime stops at the day's end, so the clock events carry 30 while customers and
    // operating get the whole 50. The normal observer still runs because the step was captured
    // while the day was Open.
    EXPECT_EQ(Take(), (std::vector<std::string>{"starting", "simulation 50", "customers 50", "operating 50",
                                                "business 30", "normal 30", "normal-observer 30"}));
    // Captured in Closing: the clock does not advance, so only the customers and the operating
    // observer follow the tick.
    rig.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"starting", "simulation 50", "customers 50", "operating 50"}));
}

TEST_F(CustomerDayModuleTest, AStepWhoseDayChangedBeforeItWasAppliedIsDropped) {
    Open();
    bool open = true;
    rig.Module->CanAdvanceSimulation = [&] { return open; };
    auto closeOnTick = rig.Module->SimulationTicked().Subscribe([&](std::int32_t) { open = false; });
    rig.Step();
    closeOnTick.Reset();
    ASSERT_TRUE(rig.Module->HasPendingSimulation());
    // Closing through the module would reset the timing and discard the step at once; closing the
    // runtime directly leaves it for the check at the start of the flush.
    rig.Authority->CloseDay();  // behind the module's back: the captured phase no longer matches
    Take();
    open = true;
    rig.Step();
    const auto events = Take();
    // Had the old step been applied, "customers 50" would come first, because a pending step is
    // flushed before SimulationStarting is raised.
    EXPECT_EQ(events.front(), "starting");  // the dropped step raised nothing
}

TEST_F(CustomerDayModuleTest, InvalidStepsFaultTheModule) {
    Open();
    try {
        rig.Module->Tick(RuntimePhase::ServerFixedTick, RuntimeTickContext(1, 1, 0.05, 1.0, false, 0.0));
        FAIL() << "a variable step was accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Customer simulation requires a fixed-step context.");
    }
    EXPECT_EQ(rig.Module->State(), Foundation::Lifecycle::RuntimeModuleState::Faulted);

    // A second rig is needed because the first module is now faulted. Its day is never opened: the
    // length is checked before the gate and the day's state.
    CustomerDayRig other;
    try {
        // 3000000 s are 3000000000 ms, more than the 2147483647 a step may have.
        other.Step(3000000.0);
        FAIL() << "an oversized step was accepted";
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "context");
        EXPECT_NE(std::string(error.what()).find("Invalid simulation step."), std::string::npos);
    }
}

TEST_F(CustomerDayModuleTest, CloseRestoreAndDisposeResetTheTiming) {
    Open();
    rig.Step(1.0 / 60.0);
    EXPECT_TRUE(rig.Module->CloseDay());
    // The second call finds the day no longer open and reports false.
    EXPECT_FALSE(rig.Module->CloseDay());

    CustomerDayRig restored;
    // The capture is accepted because the only step was applied within its own tick, so nothing is
    // pending.
    restored.Module->RestoreSave(rig.Module->CaptureSave());
    EXPECT_EQ(restored.Authority->State(), rig.Authority->State());

    auto counted = rig.Module->SimulationStarting().Subscribe([] {});
    rig.Module->Dispose();
    EXPECT_FALSE(rig.Module->CaptureOperatingStep);
    EXPECT_FALSE(rig.Module->PauseNewSimulation);
    // The count is zero although this test and the fixture still hold their subscriptions, since
    // disposal replaces the event itself.
    EXPECT_EQ(rig.Module->SimulationStarting().SubscriberCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
