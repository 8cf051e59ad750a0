/*
 * Checks the ring's order and overwriting, then the graph scale, through the public methods alone.
 */
#include <gtest/gtest.h>

#include "features/social/pressure/network_pressure_history.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure {
namespace {

TEST(NetworkPressureHistory, KeepsTheLastSixtyOldestFirst) {
    NetworkPressureHistory history;
    EXPECT_TRUE(history.Points().empty());
    // One more than Capacity: the 61st write lands in slot 0 over the value 1, leaving 2 to 61.
    for (int i = 1; i <= 61; ++i) {
        history.Append(static_cast<float>(i), 0.0f, 10.0f);
    }
    EXPECT_EQ(history.Count(), 60);
    const auto points = history.Points();
    ASSERT_EQ(points.size(), 60u);
    EXPECT_EQ(points.front().Sent, 2.0f);  // the second appended
    EXPECT_EQ(points.back().Sent, 61.0f);
    history.Clear();
    EXPECT_TRUE(history.Points().empty());
}

TEST(NetworkPressureHistory, ScaleFollowsBudgetAndTheLargestRate) {
    NetworkPressureHistory history;
    EXPECT_EQ(history.Scale(), 15.0f);
    history.Append(1.0f, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(history.Scale(), 12.5f);
    history.Append(100.0f, 3.0f, 10.0f);  // far above 1.25 x budget: still inside the graph
    EXPECT_FLOAT_EQ(history.Scale(), 110.0f);
    // Clear keeps the old scale, but it also drops the rate of 100, so the next Append has only
    // 1.1 x 0.5 = 0.55 to set against the floor of 1.
    history.Clear();
    history.Append(0.0f, 0.5f, 0.0f);  // never below 1
    EXPECT_FLOAT_EQ(history.Scale(), 1.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Pressure
