// The steering of a scripted player: the prize it aims for lies on the pile, off the chute and within reach, the
// highest of the stocked ones; a grab meant to miss goes where no prize lies near; the stick brings the aim within
// the tolerance of that prize from any side of it and under any view, and then stops.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "session/store_day/wiring/claw/claw_aim.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Lottery::Shared::ClawPose;
using Features::Lottery::Shared::ClawState;
using Features::Lottery::Shared::ClawStock;

ClawPose Pose(std::int32_t id, float x, float y, float z) {
    ClawPose pose;
    pose.Id = id;
    pose.X = x;
    pose.Y = y;
    pose.Z = z;
    return pose;
}

TEST(ClawAimTopPrize, TheHighestStockedPrizeOnThePileWithinReach) {
    struct Case {
        std::string Name;
        std::vector<std::int32_t> Stocked;
        std::optional<Engine::Vec2> Expected;
    };
    // 0 low on the pile; 1 the highest but over the chute; 2 high, in reach; 3 higher, out of reach; 4 fallen off
    // the pile, 5 the highest of all but not stocked.
    const std::vector<ClawPose> poses{Pose(0, -0.2f, 0.80f, -0.1f), Pose(1, 0.1f, 0.95f, 0.1f),
                                      Pose(2, -0.1f, 0.88f, 0.05f), Pose(3, -0.26f, 0.90f, -0.2f),
                                      Pose(4, -0.1f, 0.40f, -0.1f), Pose(5, 0.0f, 1.0f, -0.2f)};
    const std::vector<Case> cases{
        {"the highest in reach off the chute", {0, 1, 2, 3, 4}, Engine::Vec2(-0.1f, 0.05f)},
        {"a low one when it is the only one left", {0, 1, 4}, Engine::Vec2(-0.2f, -0.1f)},
        {"none on the pile and off the chute", {1, 3, 4}, std::nullopt},
        {"nothing stocked", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        ClawState state;
        state.Poses = poses;
        for (const auto id : c.Stocked) {
            state.Stock.push_back(ClawStock{id, 0});
        }
        EXPECT_EQ(ClawAim::TopPrize(state), c.Expected) << c.Name;
    }
}

TEST(ClawAimEmptySpot, InReachOffTheChuteAndClearOfEveryPrize) {
    struct Case {
        std::string Name;
        std::vector<ClawPose> Poses;
        float Clearance;  // at least this far from every prize
    };
    // A pile over the middle; a pile along one side; prizes over every corner of the reach.
    std::vector<ClawPose> middle;
    std::vector<ClawPose> side;
    for (std::int32_t i = 0; i < 9; ++i) {
        const auto row = static_cast<float>(i / 3);
        middle.push_back(Pose(i, -0.08f + 0.08f * static_cast<float>(i % 3), 0.8f, -0.08f + 0.08f * row));
        side.push_back(Pose(i, -0.25f + 0.06f * static_cast<float>(i), 0.8f, -0.2f));
    }
    const std::vector<Case> cases{
        {"a pile over the middle", middle, 0.2f},
        {"a pile along one side", side, 0.3f},
        {"every corner taken", {Pose(0, -0.25f, 0.8f, -0.25f), Pose(1, 0.25f, 0.8f, -0.25f),
                                Pose(2, -0.25f, 0.8f, 0.25f), Pose(3, 0.25f, 0.8f, 0.25f)},
         0.2f},
        {"an empty machine", {}, 0.0f},
    };
    for (const auto& c : cases) {
        ClawState state;
        state.Poses = c.Poses;
        const auto spot = ClawAim::EmptySpot(state);
        EXPECT_LE(std::abs(spot.x), 0.25f + 1e-4f) << c.Name;
        EXPECT_LE(std::abs(spot.y), 0.25f + 1e-4f) << c.Name;
        EXPECT_FALSE(Features::Lottery::Shared::ClawWire::OverChute(spot.x, spot.y)) << c.Name;
        for (const auto& pose : c.Poses) {
            EXPECT_GE(std::hypot(pose.X - spot.x, pose.Z - spot.y), c.Clearance) << c.Name << ": prize " << pose.Id;
        }
    }
}

// Moves the aim as the play loop does (the stick along the view's axes, at most 0.028 m a frame) until the stick
// stops, and says where it stopped.
Engine::Vec2 Steer(Engine::Vec2 aim, Engine::Vec2 target, const std::pair<Engine::Vec2, Engine::Vec2>& axes,
                   int& frames) {
    constexpr float StepMetres = 0.028f;
    for (frames = 0; frames < 200; ++frames) {
        const auto stick = ClawAim::Stick(aim, target, axes);
        if (stick == Engine::Vec2(0.0f)) {
            break;
        }
        aim += StepMetres * (stick.x * axes.first + stick.y * axes.second);
    }
    return aim;
}

TEST(ClawAimStick, BringsTheAimOverThePrizeUnderAnyViewAndStops) {
    const Engine::Vec2 target(0.12f, -0.18f);
    for (const float degrees : {0.0f, 90.0f, 180.0f, 225.0f, 300.0f}) {
        const float turn = degrees * 3.14159265f / 180.0f;
        const std::pair axes{Engine::Vec2(std::cos(turn), std::sin(turn)), Engine::Vec2(-std::sin(turn), std::cos(turn))};
        for (const Engine::Vec2 start : {Engine::Vec2(-0.25f, 0.25f), Engine::Vec2(0.25f, -0.25f), target}) {
            int frames = 0;
            const auto end = Steer(start, target, axes, frames);
            EXPECT_LT(frames, 200) << degrees << " degrees: the stick never stopped";
            EXPECT_LE(std::hypot(end.x - target.x, end.y - target.y), ClawAim::Tolerance * std::sqrt(2.0f) + 1e-4f)
                << degrees << " degrees from (" << start.x << ", " << start.y << ")";
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
