/*
 * Checks the frame figures from single percentiles up to the printed line, its parsing and the
 * live meter. Apart from the meter test, the inputs are fixed numbers, so percentiles and text can
 * be compared exactly. The meter test reads the real thread clock and therefore checks frame
 * counts and signs, not durations.
 */
#include "core/foundation/diagnostics/frame_figures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Diagnostics {
namespace {

// Each case gets a fresh histogram. The index is the fraction times (count - 1), rounded down: the
// median of five is index 2, so 30 once in order.
TEST(FrameFiguresTest, PercentilesAreTheValueAtTheFractionsIndexInOrder) {
    struct Case {
        const char* Name;
        std::vector<double> Values;
        double Fraction;
        double Expected;
    };
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i) {
        hundred.push_back(static_cast<double>(i));
    }
    // 412.7 comes back as 412 because buckets hold whole units, while 70000.5 keeps its fraction
    // because the top bucket answers with the exact greatest value.
    const std::vector<Case> cases{
        {"none", {}, 0.5, 0.0},
        {"one", {412.7}, 0.99, 412.0},
        {"median of five, given out of order", {30, 10, 50, 20, 40}, 0.5, 30.0},
        {"p99 of a hundred is the 99th, not the greatest", hundred, 0.99, 99.0},
        {"negative counts as 0", {-5.0, 3.0}, 0.0, 0.0},
        {"above the histogram: the greatest seen", {1.0, 70000.5}, 1.0, 70000.5},
        {"fraction past 1 is the last", {1.0, 2.0}, 7.0, 2.0},
    };
    for (const auto& item : cases) {
        Percentiles percentiles;
        for (const double value : item.Values) {
            percentiles.Add(value);
        }
        EXPECT_EQ(percentiles.Percentile(item.Fraction), item.Expected) << item.Name;
        EXPECT_EQ(percentiles.Count(), static_cast<std::int64_t>(item.Values.size())) << item.Name;
    }
}

TEST(FrameFiguresTest, SummaryAndLineGiveTheFramesCpuAndAllocations) {
    FrameFigures figures;
    for (int i = 0; i < 10; ++i) {
        // CPU times 100 to 109: p50 is index 4.5 cut to 4, so 104, and p99 is index 8.91 cut to 8,
        // so 108.
        figures.Add(100.0 + i, 4);
    }
    auto summary = figures.Summary();
    EXPECT_EQ(summary.Frames, 10);
    EXPECT_EQ(summary.CpuP50Microseconds, 104.0);
    EXPECT_EQ(summary.CpuP99Microseconds, 108.0);
    EXPECT_EQ(summary.AllocationsPerFrame, 4.0);
    EXPECT_EQ(FrameFiguresText(summary, 15000.4),
              "frames=10 cpu_p50_us=104 cpu_p99_us=108 cpu_max_us=109 allocations_per_frame=4.0 B_per_guest_s=15000");
    // One frame whose allocations were not counted leaves the whole summary without them; no bytes, no field.
    figures.Add(90.0, -1);
    // The 90 sorts first among eleven values, so index 5 is 104 and index 9 is 108, the same
    // percentiles as before.
    EXPECT_EQ(FrameFiguresText(figures.Summary(), -1.0),
              "frames=11 cpu_p50_us=104 cpu_p99_us=108 cpu_max_us=109 allocations_per_frame=uncounted");
    figures.Clear();
    EXPECT_EQ(figures.Summary().Frames, 0);
    // Clear also drops the uncounted mark, so the mean is 0 and not -1.
    EXPECT_EQ(figures.Summary().AllocationsPerFrame, 0.0);
}

TEST(FrameFiguresTest, FieldsReadBackWhatTheLineSays) {
    FrameFigures figures;
    for (int i = 0; i < 10; ++i) {
        // Five frames of 3 and five of 4 make 35 allocations, a mean of 3.5 that one decimal
        // prints without loss.
        figures.Add(100.0 + i, i % 2 == 0 ? 3 : 4);
    }
    // The words before the figures have no "=", and the field after them ends in a newline, which
    // must count as a blank.
    const std::string line =
        "[Session] frame host day 2: " + FrameFiguresText(figures.Summary(), 16521.0) + " customers_most=60\n";
    const std::map<std::string, double> expected{
        {"frames", 10.0},        {"cpu_p50_us", 104.0},          {"cpu_p99_us", 108.0},
        {"cpu_max_us", 109.0},   {"allocations_per_frame", 3.5}, {"B_per_guest_s", 16521.0},
        {"customers_most", 60.0}};
    EXPECT_EQ(FrameFiguresFields(line), expected);
    // Words that are no number, no name or no field at all are left out.
    const std::map<std::string, double> some{{"frames", 3.0}, {"cpu_p99_us", 12.5}};
    // In turn: a value that is text, an empty name, an empty value, a number with a trailing
    // letter, and a word without "=".
    EXPECT_EQ(FrameFiguresFields("frames=3 allocations_per_frame=uncounted =4 cpu_p50_us= x=1y cpu_p99_us=12.5 day"),
              some);
    EXPECT_TRUE(FrameFiguresFields("").empty());
}

// Follows one meter through an End without Begin, a change of target in mid-frame and an ordinary
// frame; both measured frames must land in `second`.
TEST(FrameFiguresTest, MeterAddsEachBegunFrameToItsFiguresOfTheMoment) {
    FrameFigures first;
    FrameFigures second;
    FrameMeter meter(first);
    meter.End();  // nothing begun: nothing added
    meter.Begin();
    meter.Into(second);  // the frame begun goes where the meter points at its end
    meter.End();
    meter.Begin();
    meter.End();
    EXPECT_EQ(first.Summary().Frames, 0);
    EXPECT_EQ(second.Summary().Frames, 2);
    EXPECT_GE(second.Cpu().Greatest(), 0.0);
    // This test binary does not count its heap allocations.
    EXPECT_EQ(ThreadHeapAllocations(), -1);
    // The -1 readings pass through End and Add and leave the summary without a mean, although two
    // frames were added.
    EXPECT_EQ(second.Summary().AllocationsPerFrame, -1.0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
