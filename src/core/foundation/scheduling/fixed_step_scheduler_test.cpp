/*
 * Checks the scheduler by moving a hand-driven clock and comparing the steps, time split and
 * remainder that Advance reports. The fixture covers normal frames with FakeMonotonicClock, while
 * ScriptedClock supplies the backward and invalid readings that the fake refuses. Failure tests go
 * on to use the same scheduler after the error, to show that its state survived.
 */
#include "core/foundation/scheduling/fixed_step_scheduler.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Scheduling {
namespace {

constexpr double Step = 0.05;
// Slack for sums and differences of decimal fractions that binary cannot hold exactly. Values
// expected to be exact use EXPECT_EQ instead.
constexpr double Rounding = 1e-12;
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A clock that reads whatever the test sets, valid or not.
class ScriptedClock final : public IMonotonicClock {
public:
    double ElapsedSeconds() const override { return Reading; }
    // Set directly and unchecked, so a test can make time go backwards or return NaN.
    double Reading = 0.0;
};

class FixedStepSchedulerTest : public ::testing::Test {
protected:
    // Must be declared before _scheduler, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<FakeMonotonicClock> _clock = std::make_shared<FakeMonotonicClock>();
    // Four steps of 0.05 make 0.2 s the most one frame can accept.
    FixedStepScheduler _scheduler{_clock, Step, 4};

    // Plays one frame: moves the clock on, then lets the scheduler measure it. Time added straight
    // to _clock instead stays unmeasured until the next scheduler call that reads the clock.
    FixedStepSchedule Frame(double seconds) {
        _clock->Advance(seconds);
        return _scheduler.Advance();
    }
};

TEST_F(FixedStepSchedulerTest, TurnsTimeIntoWholeStepsAndDropsTimeBeyondTheCatchUpLimit) {
    // 0.12 / 0.05 is 2.4, so two steps are due and 0.02 s remains, an alpha of 0.4.
    const FixedStepSchedule first = Frame(0.12);
    EXPECT_EQ(first.StepCount(), 2);
    EXPECT_EQ(first.FirstStepIndex(), 0);
    EXPECT_EQ(first.StepSeconds(), Step);
    EXPECT_NEAR(first.ObservedDeltaSeconds(), 0.12, Rounding);
    EXPECT_NEAR(first.AcceptedDeltaSeconds(), 0.12, Rounding);
    EXPECT_EQ(first.DroppedDeltaSeconds(), 0.0);
    EXPECT_NEAR(first.InterpolationAlpha(), 0.4, 1e-9);
    EXPECT_FALSE(first.IsFrozen());
    EXPECT_NEAR(_scheduler.AccumulatorSeconds(), 0.02, Rounding);
    EXPECT_EQ(_scheduler.InterpolationAlpha(), first.InterpolationAlpha());

    // Only 0.2 of the 1.0 s is accepted. With the 0.02 carried over that makes 0.22, which pays
    // for four steps and leaves 0.02 again.
    const FixedStepSchedule stall = Frame(1.0);
    EXPECT_EQ(stall.StepCount(), 4);
    EXPECT_EQ(stall.FirstStepIndex(), 2);
    EXPECT_NEAR(stall.ObservedDeltaSeconds(), 1.0, Rounding);
    EXPECT_EQ(stall.AcceptedDeltaSeconds(), 4 * Step);
    EXPECT_NEAR(stall.DroppedDeltaSeconds(), 0.8, Rounding);
    EXPECT_EQ(stall.AcceptedDeltaSeconds() + stall.DroppedDeltaSeconds(), stall.ObservedDeltaSeconds());
    EXPECT_NEAR(_scheduler.AccumulatorSeconds(), 0.02, Rounding);
    EXPECT_EQ(_scheduler.TotalStepCount(), 6);

    // A frame without time has no steps, yet its first index still shows the running total of 2 +
    // 4.
    const FixedStepSchedule idle = Frame(0.0);
    EXPECT_EQ(idle.StepCount(), 0);
    EXPECT_EQ(idle.FirstStepIndex(), 6);
    EXPECT_EQ(idle.InterpolationAlpha(), stall.InterpolationAlpha());
}

TEST(FixedStepScheduler, ToleranceMakesExactMultiplesOfTheStepComeOutWhole) {
    // Clock readings at the end of each frame; their differences fall just below the
    // step in binary, which only the rounding tolerance turns into whole steps.
    const struct {
        const char* name;
        std::vector<double> readings;
        // One step count for each reading. In the short frames case the accumulator goes 0.03 (no
        // step), 0.05 (one), 0.07 (one, 0.02 left), then 0.05 (one).
        std::vector<int> expectedSteps;
    } cases[] = {
        {"three frames of one step", {0.05, 0.1, 0.15}, {1, 1, 1}},
        {"one frame of three steps", {0.15}, {3}},
        {"frames of two steps", {0.1, 0.2, 0.3}, {2, 2, 2}},
        {"short frames", {0.03, 0.05, 0.12, 0.15}, {0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FakeMonotonicClock>();
        FixedStepScheduler scheduler(clock, Step, 4);
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            clock->Set(c.readings[i]);
            EXPECT_EQ(scheduler.Advance().StepCount(), c.expectedSteps[i]) << "frame " << i;
        }
        // Each case ends on a multiple of the step, so the remainder must be exactly zero, with no
        // rounding residue left to build up over frames.
        EXPECT_EQ(scheduler.AccumulatorSeconds(), 0.0);
        EXPECT_EQ(scheduler.InterpolationAlpha(), 0.0);
    }
}

TEST(FixedStepScheduler, LargeCatchUpLimitCapsWithoutOverflow) {
    auto clock = std::make_shared<FakeMonotonicClock>();
    FixedStepScheduler scheduler(clock, 1.0, std::numeric_limits<std::int32_t>::max());
    // With a step of 1 s the window is 2147483647 s. The 5e9 s are cut to it, giving the largest
    // step count the type holds; the indices start at 0, so the last is one less.
    clock->Advance(5e9);
    const FixedStepSchedule schedule = scheduler.Advance();
    EXPECT_EQ(schedule.StepCount(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(schedule.AcceptedDeltaSeconds(), 2147483647.0);
    EXPECT_EQ(schedule.GetStepIndex(schedule.StepCount() - 1), 2147483646);
}

TEST_F(FixedStepSchedulerTest, FrozenTimeIsDroppedAndResumeRestartsTheMeasurement) {
    // Too short for a step, so 0.03 s stays in the accumulator and must survive the freeze.
    Frame(0.03);
    _clock->Advance(0.02);  // since the last Advance: dropped by Freeze
    _scheduler.Freeze();
    _clock->Advance(0.5);
    _scheduler.Freeze();  // already frozen: must not restart the measurement

    const FixedStepSchedule frozen = Frame(0.25);
    EXPECT_TRUE(frozen.IsFrozen());
    EXPECT_TRUE(_scheduler.IsFrozen());
    EXPECT_EQ(frozen.StepCount(), 0);
    EXPECT_EQ(frozen.FirstStepIndex(), 0);
    // The 0.5 s before the second Freeze plus the 0.25 s of this frame. Had that call restarted
    // the measurement, only 0.25 would show.
    EXPECT_NEAR(frozen.ObservedDeltaSeconds(), 0.75, Rounding);
    EXPECT_EQ(frozen.AcceptedDeltaSeconds(), 0.0);
    EXPECT_EQ(frozen.DroppedDeltaSeconds(), frozen.ObservedDeltaSeconds());
    EXPECT_NEAR(_scheduler.AccumulatorSeconds(), 0.03, Rounding);
    EXPECT_NEAR(frozen.InterpolationAlpha(), 0.6, 1e-9);

    _clock->Advance(0.3);  // frozen, not yet measured: dropped by Resume
    _scheduler.Resume();
    const FixedStepSchedule resumed = Frame(0.02);
    EXPECT_FALSE(resumed.IsFrozen());
    // Only the time after Resume counts; the 0.3 s before it is in neither the observed time nor
    // the accumulator.
    EXPECT_NEAR(resumed.ObservedDeltaSeconds(), 0.02, Rounding);
    EXPECT_EQ(resumed.StepCount(), 1);  // the 0.03 kept across the freeze plus 0.02

    _clock->Advance(0.04);
    _scheduler.Resume();  // not frozen: must not restart the measurement
    EXPECT_NEAR(_scheduler.Advance().ObservedDeltaSeconds(), 0.04, Rounding);
}

TEST_F(FixedStepSchedulerTest, ResetEmptiesTheAccumulatorCountAndFreeze) {
    // Gives three steps and leaves 0.02 s, so with the Freeze below, the count, accumulator and
    // flag all differ from their starting values before Reset.
    Frame(0.17);
    _scheduler.Freeze();
    _clock->Advance(0.4);
    _scheduler.Reset();
    EXPECT_EQ(_scheduler.TotalStepCount(), 0);
    EXPECT_EQ(_scheduler.AccumulatorSeconds(), 0.0);
    EXPECT_FALSE(_scheduler.IsFrozen());

    const FixedStepSchedule next = Frame(0.05);
    EXPECT_NEAR(next.ObservedDeltaSeconds(), 0.05, Rounding);
    EXPECT_EQ(next.StepCount(), 1);
    EXPECT_EQ(next.FirstStepIndex(), 0);
}

TEST_F(FixedStepSchedulerTest, GetStepIndexCoversExactlyTheFramesSteps) {
    // Uses up indices 0 and 1, so the next frame's three steps are 2, 3 and 4.
    Frame(0.1);
    const FixedStepSchedule schedule = Frame(0.15);
    ASSERT_EQ(schedule.StepCount(), 3);
    EXPECT_EQ(schedule.GetStepIndex(0), 2);
    EXPECT_EQ(schedule.GetStepIndex(2), 4);

    const FixedStepSchedule empty = Frame(0.0);
    // One past the last step, a negative offset, and offset 0 of a frame without steps, where no
    // offset is valid.
    const struct {
        const FixedStepSchedule& schedule;
        std::int32_t offset;
    } refused[] = {{schedule, 3}, {schedule, -1}, {empty, 0}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.offset);
        try {
            c.schedule.GetStepIndex(c.offset);
            ADD_FAILURE() << "no error raised";
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "offset");
            EXPECT_EQ(std::get<std::int64_t>(error.ActualValue()), c.offset);
        }
    }
}

TEST(FixedStepScheduler, ConstructorRefusesBadArgumentsInOrder) {
    auto clock = std::make_shared<FakeMonotonicClock>();
    const std::string badStep = "The fixed step must be finite and greater than zero.";
    const std::string badCatchUp = "At least one catch-up step must be allowed.";
    // Rows with several bad arguments fix the order of the checks: the null clock wins over a NaN
    // step, and the NaN step over a limit of 0. In the last row each argument is valid alone but
    // the product overflows.
    const struct {
        std::shared_ptr<IMonotonicClock> clock;
        double stepSeconds;
        std::int32_t maxCatchUpSteps;
        const char* paramName;
        std::string message;
    } cases[] = {
        {nullptr, NaN, 0, "clock", "Value cannot be null."},
        {clock, 0.0, 4, "stepSeconds", badStep},
        {clock, -0.05, 4, "stepSeconds", badStep},
        {clock, Infinity, 4, "stepSeconds", badStep},
        {clock, NaN, 0, "stepSeconds", badStep},
        {clock, 0.05, 0, "maxCatchUpSteps", badCatchUp},
        {clock, 0.05, -3, "maxCatchUpSteps", badCatchUp},
        {clock, std::numeric_limits<double>::max(), 2, "maxCatchUpSteps",
         "The fixed step and catch-up limit produce an infinite time window."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " / " + std::to_string(c.stepSeconds));
        try {
            FixedStepScheduler scheduler(c.clock, c.stepSeconds, c.maxCatchUpSteps);
            ADD_FAILURE() << "no error raised";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), c.paramName);
            EXPECT_EQ(std::string(error.what()), c.message);
            // The null clock must raise the more specific ArgumentNullError, and the other rows
            // must not.
            EXPECT_EQ(dynamic_cast<const ArgumentNullError*>(&error) != nullptr, c.clock == nullptr);
        }
    }
    // The largest finite step is accepted with a limit of 1, because the window is then still
    // finite.
    EXPECT_NO_THROW(FixedStepScheduler(clock, std::numeric_limits<double>::max(), 1));
}

TEST(FixedStepScheduler, ClockMovingBackwardsFailsAndKeepsTheLastGoodReading) {
    auto clock = std::make_shared<ScriptedClock>();
    clock->Reading = 1.0;
    FixedStepScheduler scheduler(clock, Step, 4);

    clock->Reading = 0.5;
    try {
        scheduler.Advance();
        ADD_FAILURE() << "no error raised";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The supplied monotonic clock moved backwards.");
    }
    // Fails again only because the baseline is still 1.0. Had the first failure stored 0.5, this
    // call would observe zero time and succeed.
    EXPECT_THROW(scheduler.Advance(), InvalidOperationError);
    EXPECT_EQ(scheduler.TotalStepCount(), 0);

    // Measured from 1.0 this is one step; measured from 0.5 it would fill the whole catch-up
    // window with four.
    clock->Reading = 1.05;
    const FixedStepSchedule schedule = scheduler.Advance();
    EXPECT_NEAR(schedule.ObservedDeltaSeconds(), 0.05, Rounding);
    EXPECT_EQ(schedule.StepCount(), 1);
}

TEST(FixedStepScheduler, InvalidClockReadingsAreRefusedEverywhere) {
    const std::string message = "The monotonic clock returned an invalid elapsed time.";
    for (const double bad : {NaN, Infinity, -Infinity, -0.001}) {
        SCOPED_TRACE(bad);
        auto clock = std::make_shared<ScriptedClock>();
        clock->Reading = bad;
        try {
            FixedStepScheduler refused(clock, Step, 4);
            ADD_FAILURE() << "constructor accepted the reading";
        } catch (const InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }

        // A good reading is needed to get past the constructor; the bad one then reaches the other
        // methods.
        clock->Reading = 2.0;
        FixedStepScheduler scheduler(clock, Step, 4);
        clock->Reading = bad;
        EXPECT_THROW(scheduler.Advance(), InvalidOperationError);
        EXPECT_THROW(scheduler.Reset(), InvalidOperationError);
        EXPECT_THROW(scheduler.Freeze(), InvalidOperationError);
        // Freeze reads the clock before it sets the flag, so the failed call must leave the
        // scheduler running.
        EXPECT_FALSE(scheduler.IsFrozen());

        // 0.1 s after the baseline of 2.0 gives two steps, so none of the failed calls moved it.
        clock->Reading = 2.1;
        EXPECT_EQ(scheduler.Advance().StepCount(), 2);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Scheduling
