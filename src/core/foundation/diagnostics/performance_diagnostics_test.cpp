/*
 * Checks that the decision to count is taken when a scope opens, that totals land in the right
 * area, and that ticks convert to milliseconds. The counters are static and shared by all the
 * tests, so the fixture disables and clears them around each one. Some checks index the arrays
 * directly, which ties them to the numeric values of the areas.
 */
#include "core/foundation/diagnostics/performance_diagnostics.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Foundation::Diagnostics {
namespace {

class PerformanceDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PerformanceDiagnostics::Enabled = false;
        PerformanceDiagnostics::Reset();
    }
    // Leaves nothing enabled or counted for whatever runs next in the same process.
    void TearDown() override { SetUp(); }
};

TEST_F(PerformanceDiagnosticsTest, DisabledScopesCountNothing) {
    {
        auto scope = PerformanceDiagnostics::Measure(PerformanceArea::ProductLayout);
        EXPECT_FALSE(scope.IsEnabled());
        EXPECT_EQ(scope.StartTimestamp(), 0);
        EXPECT_EQ(scope.Area(), PerformanceArea::ProductLayout);
        PerformanceDiagnostics::Enabled = true;  // enabling later does not count this scope
    }
    // Read after the block closes, because a scope records only in its destructor.
    EXPECT_EQ(PerformanceDiagnostics::Count(PerformanceArea::ProductLayout), 0);
    EXPECT_EQ(PerformanceDiagnostics::Ticks[4], 0);
}

TEST_F(PerformanceDiagnosticsTest, EnabledScopesCountCallsAndTicksOfTheirAreaOnly) {
    for (int i = 0; i < 3; ++i) {
        // Set again on each pass, since the previous pass ended with it off.
        PerformanceDiagnostics::Enabled = true;
        auto scope = PerformanceDiagnostics::Measure(PerformanceArea::CheckoutRefresh);
        EXPECT_TRUE(scope.IsEnabled());
        PerformanceDiagnostics::Enabled = false;  // disabling later still counts this scope
    }
    EXPECT_EQ(PerformanceDiagnostics::Count(PerformanceArea::CheckoutRefresh), 3);
    EXPECT_EQ(PerformanceDiagnostics::Calls[5], 3);
    // Zero is allowed: the steady clock never goes back, but it may not advance within so short a
    // scope.
    EXPECT_GE(PerformanceDiagnostics::Ticks[5], 0);
    for (std::size_t area = 0; area < PerformanceDiagnostics::AreaCount; ++area) {
        if (area != 5) {
            EXPECT_EQ(PerformanceDiagnostics::Calls[area], 0) << area;
            EXPECT_EQ(PerformanceDiagnostics::Ticks[area], 0) << area;
        }
    }

    PerformanceDiagnostics::Reset();
    EXPECT_EQ(PerformanceDiagnostics::Count(PerformanceArea::CheckoutRefresh), 0);
    EXPECT_EQ(PerformanceDiagnostics::Ticks[5], 0);
}

TEST_F(PerformanceDiagnosticsTest, MillisecondsConvertTimerTicks) {
    // Written straight into the total, so no real time is needed: one and a half seconds of ticks
    // must read as 1500 ms.
    PerformanceDiagnostics::Ticks[6] = PerformanceDiagnostics::TicksPerSecond * 3 / 2;
    EXPECT_DOUBLE_EQ(PerformanceDiagnostics::Milliseconds(PerformanceArea::CustomerApply), 1500.0);
    EXPECT_EQ(PerformanceDiagnostics::Milliseconds(PerformanceArea::SceneSearch), 0.0);
}

TEST_F(PerformanceDiagnosticsTest, RefusesValuesThatAreNotAreas) {
    // The first value is 7, just past the last area; -1 becomes 4294967295 as unsigned, so one
    // upper-bound comparison refuses both.
    for (const auto bad : {PerformanceArea::Count, static_cast<PerformanceArea>(-1)}) {
        // Measure checks the area before it looks at Enabled, so a bad area throws even with
        // diagnostics off.
        for (const bool enabled : {false, true}) {
            PerformanceDiagnostics::Enabled = enabled;
            EXPECT_THROW(PerformanceDiagnostics::Measure(bad), ArgumentOutOfRangeError);
        }
        EXPECT_THROW(PerformanceDiagnostics::Count(bad), ArgumentOutOfRangeError);
        EXPECT_THROW(PerformanceDiagnostics::Milliseconds(bad), ArgumentOutOfRangeError);
    }
    try {
        PerformanceDiagnostics::Count(static_cast<PerformanceArea>(9));
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "area");
        // The enum goes through its signed underlying type, so the value is held as std::int64_t.
        EXPECT_EQ(std::get<std::int64_t>(error.ActualValue()), 9);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
