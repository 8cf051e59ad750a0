/*
 * Checks the stopwatch, the hand-set fake and the suspension-aware wrapper around another clock.
 * The stopwatch reads real time, so its test uses loose bounds; the other tests set time by hand
 * and can compare exact values. The wrapper tests share one source between the test and the
 * wrapper, so moving the source is what makes the wrapper advance. Refused values are checked for
 * the error's parameter name and message and for an unchanged reading.
 */
#include "core/foundation/scheduling/monotonic_clock.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace Quorvane::Pellowick::Foundation::Scheduling {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Runs `action` and passes only if it throws the range error with this exact name and text.
// Another exception type isn't caught here and fails the test itself.
template <class Action>
void ExpectOutOfRange(Action action, const std::string& paramName, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), paramName);
        EXPECT_EQ(std::string(error.what()), message);
    }
}

TEST(StopwatchMonotonicClock, StartsNearZeroAndNeverDecreases) {
    const StopwatchMonotonicClock clock;
    const double first = clock.ElapsedSeconds();
    const double second = clock.ElapsedSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 60.0);
    EXPECT_GE(second, first);
}

TEST(FakeMonotonicClock, MovesOnlyForwardByHand) {
    FakeMonotonicClock clock(1.5);
    EXPECT_EQ(clock.ElapsedSeconds(), 1.5);
    clock.Advance(0.25);
    EXPECT_EQ(clock.ElapsedSeconds(), 1.75);
    // A step of zero and a set to the current time are both accepted, as only a strictly smaller
    // time counts as moving backwards.
    clock.Advance(0.0);
    clock.Set(1.75);
    clock.Set(4.0);
    EXPECT_EQ(clock.ElapsedSeconds(), 4.0);
    EXPECT_EQ(FakeMonotonicClock().ElapsedSeconds(), 0.0);
}

TEST(FakeMonotonicClock, RefusesInvalidValuesWithoutChanging) {
    const std::string invalid = "Clock values must be finite and non-negative.";
    // NaN compares false with every number, so a plain `value < 0` check would let it through.
    for (const double bad : {-0.001, -Infinity, Infinity, NaN}) {
        SCOPED_TRACE(bad);
        ExpectOutOfRange([&] { FakeMonotonicClock clock(bad); }, "initialSeconds", invalid);
        FakeMonotonicClock clock(2.0);
        ExpectOutOfRange([&] { clock.Advance(bad); }, "deltaSeconds", invalid);
        ExpectOutOfRange([&] { clock.Set(bad); }, "elapsedSeconds", invalid);
        EXPECT_EQ(clock.ElapsedSeconds(), 2.0);
    }

    FakeMonotonicClock clock(2.0);
    ExpectOutOfRange([&] { clock.Set(1.999); }, "elapsedSeconds", "A monotonic clock cannot move backwards.");

    FakeMonotonicClock large(std::numeric_limits<double>::max());
    // The step is finite and valid alone; only the sum overflows, hence the different message.
    ExpectOutOfRange([&] { large.Advance(std::numeric_limits<double>::max()); }, "deltaSeconds",
                     "Advancing the clock would overflow its finite range.");
    EXPECT_EQ(large.ElapsedSeconds(), std::numeric_limits<double>::max());
    EXPECT_EQ(clock.ElapsedSeconds(), 2.0);
}

TEST(SuspensionAwareClock, StandsStillWhileSuspended) {
    auto source = std::make_shared<FakeMonotonicClock>();
    auto clock = SuspensionAwareClock::Wrap(source);
    EXPECT_EQ(clock->ElapsedSeconds(), 0.0);

    source->Set(10.0);
    clock->Suspend();
    EXPECT_EQ(clock->ElapsedSeconds(), 10.0);
    source->Set(15.0);
    clock->Suspend();  // already suspended: keeps the first suspension point
    EXPECT_EQ(clock->ElapsedSeconds(), 10.0);
    source->Set(25.0);
    EXPECT_EQ(clock->ElapsedSeconds(), 10.0);
    clock->Resume();
    EXPECT_EQ(clock->ElapsedSeconds(), 10.0);
    // Suspended from 10 to 25, so 15 seconds are left out: 27.5 - 15 = 12.5.
    source->Set(27.5);
    EXPECT_EQ(clock->ElapsedSeconds(), 12.5);
    clock->Resume();  // not suspended: nothing
    EXPECT_EQ(clock->ElapsedSeconds(), 12.5);

    // A second suspension adds to the time left out.
    clock->Suspend();
    source->Set(40.0);
    clock->Resume();
    // The second pause runs from 27.5 to 40 and adds 12.5, making 27.5 left out in total: 41 -
    // 27.5 = 13.5.
    source->Set(41.0);
    EXPECT_EQ(clock->ElapsedSeconds(), 13.5);
}

TEST(SuspensionAwareClock, WrapReturnsAnExistingWrapperAndRefusesNull) {
    auto source = std::make_shared<FakeMonotonicClock>();
    auto wrapper = SuspensionAwareClock::Wrap(source);
    // Wrapping a wrapper gives back the same pointer, so suspensions never nest.
    EXPECT_EQ(SuspensionAwareClock::Wrap(wrapper), wrapper);
    EXPECT_NE(SuspensionAwareClock::Wrap(source), wrapper);

    try {
        SuspensionAwareClock::Wrap(nullptr);
        ADD_FAILURE() << "no error raised";
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "source");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Scheduling
