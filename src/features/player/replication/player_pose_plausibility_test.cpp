#include "features/player/replication/player_pose_plausibility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Position = PlayerPosePlausibility::Position;

TEST(PlayerPosePlausibilityTest, AJumpBeyondSpeedTimesElapsedPlusSlackIsRefused) {
    // Each step from the last admitted pose; the reach after dt seconds is 15 dt + 2 metres.
    struct Step {
        double Time;
        double X;
        bool Admitted;
    };
    const Step steps[] = {
        {10.0, 5000.0, true},   // a first pose lies anywhere
        {10.0, 5001.9, true},   // within the slack at once
        {10.1, 5020.0, false},  // 18 m in 0.1 s
        {10.1, 5005.3, false},  // 3.4 m from the last, but 5.3 m in 0.1 s since the first of the window
        {10.1, 5003.4, true},
        {12.1, 5037.0, false},  // 33.6 m in 2 s
        {12.1, 5033.0, true},   // 29.6 m in 2 s
        {12.2, 4990.0, false},  // back 43 m in 0.1 s
        {9.0, 5034.9, true},    // a time before the last admission counts as no time passed
        {9.0, 5037.0, false},
    };
    PlayerPosePlausibility plausibility;
    for (const auto& step : steps) {
        EXPECT_EQ(plausibility.TryAdmit("guest1", step.Time, {step.X, 1.0, 0.0}), step.Admitted)
            << step.Time << " " << step.X;
    }
    Position last;
    ASSERT_TRUE(plausibility.TryGetLastAdmitted("guest1", last));
    EXPECT_DOUBLE_EQ(last.X, 5034.9);

    // Players are judged apart; vertical and diagonal distances count the same (reach 3.5 m).
    EXPECT_FALSE(plausibility.TryGetLastAdmitted("guest2", last));
    EXPECT_TRUE(plausibility.TryAdmit("guest2", 0.0, {0.0, 0.0, 0.0}));
    EXPECT_FALSE(plausibility.TryAdmit("guest2", 0.1, {0.0, 4.0, 0.0}));
    EXPECT_FALSE(plausibility.TryAdmit("guest2", 0.1, {2.6, 0.0, 2.6}));
    EXPECT_TRUE(plausibility.TryAdmit("guest2", 0.1, {2.4, 0.0, 2.4}));
}

TEST(PlayerPosePlausibilityTest, ARefusedPlayerIsAdmittedOnceTheTimeCoversTheDistance) {
    PlayerPosePlausibility plausibility;
    ASSERT_TRUE(plausibility.TryAdmit("guest1", 0.0, {0.0, 0.0, 0.0}));
    // A warp of 32 m: refused while 15 t + 2 < 32, admitted from t = 2 s on.
    EXPECT_FALSE(plausibility.TryAdmit("guest1", 1.0, {32.0, 0.0, 0.0}));
    EXPECT_FALSE(plausibility.TryAdmit("guest1", 1.9, {32.0, 0.0, 0.0}));
    EXPECT_TRUE(plausibility.TryAdmit("guest1", 2.0, {32.0, 0.0, 0.0}));
}

TEST(PlayerPosePlausibilityTest, TheSlackOfManySmallStepsDoesNotAddUp) {
    PlayerPosePlausibility plausibility;
    ASSERT_TRUE(plausibility.TryAdmit("guest1", 0.0, {0.0, 0.0, 0.0}));
    // Every step of 3.4 m in 0.1 s fits on its own (15 x 0.1 + 2 = 3.5), yet the run is 34 m/s.
    double x = 0.0;
    int admitted = 0;
    for (int step = 1; step <= 9; ++step) {
        x += 3.4;
        if (plausibility.TryAdmit("guest1", 0.1 * step, {x, 0.0, 0.0})) {
            ++admitted;
        } else {
            x -= 3.4;
        }
    }
    Position last;
    ASSERT_TRUE(plausibility.TryGetLastAdmitted("guest1", last));
    EXPECT_LE(last.X, 15.0 * 0.9 + 2.0);
    EXPECT_LT(admitted, 9);

    // Walking at full speed is never refused.
    PlayerPosePlausibility walker;
    for (int step = 0; step <= 100; ++step) {
        EXPECT_TRUE(walker.TryAdmit("guest1", 0.1 * step, {1.5 * step, 0.0, 0.0})) << step;
    }
}

TEST(PlayerPosePlausibilityTest, NonFiniteValuesAreRefusedAndTracksAreBounded) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    PlayerPosePlausibility plausibility;
    EXPECT_FALSE(plausibility.TryAdmit("guest1", nan, {0.0, 0.0, 0.0}));
    EXPECT_FALSE(plausibility.TryAdmit("guest1", inf, {0.0, 0.0, 0.0}));
    EXPECT_FALSE(plausibility.TryAdmit("guest1", 0.0, {nan, 0.0, 0.0}));
    EXPECT_FALSE(plausibility.TryAdmit("guest1", 0.0, {0.0, 0.0, -inf}));
    EXPECT_EQ(plausibility.TrackedPlayerCount(), 0u);

    for (std::size_t i = 0; i <= PlayerPosePlausibility::MaximumTrackedPlayers; ++i) {
        ASSERT_TRUE(plausibility.TryAdmit("p" + std::to_string(i), static_cast<double>(i), {0.0, 0.0, 0.0}));
    }
    EXPECT_EQ(plausibility.TrackedPlayerCount(), PlayerPosePlausibility::MaximumTrackedPlayers);
    Position last;
    EXPECT_FALSE(plausibility.TryGetLastAdmitted("p0", last));  // admitted longest ago
    EXPECT_TRUE(plausibility.TryGetLastAdmitted("p1", last));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
