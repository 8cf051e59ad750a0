#include "engine/physics/detail/box_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace Quorvane::Pellowick::Engine::Physics::Detail {
namespace {

OrientedBox Box(glm::dvec3 centre, glm::dvec3 half, double yawDegrees = 0.0) {
    OrientedBox box;
    box.Centre = centre;
    box.HalfExtents = half;
    const glm::dquat turn = glm::angleAxis(glm::radians(yawDegrees), glm::dvec3(0, 1, 0));
    box.Axes = {turn * glm::dvec3(1, 0, 0), turn * glm::dvec3(0, 1, 0), turn * glm::dvec3(0, 0, 1)};
    return box;
}

TEST(BoxGeometryTest, OverlapAndPenetrationFollowTheSmallestSeparatingPush) {
    const auto unit = Box({0, 0, 0}, {0.5, 0.5, 0.5});
    EXPECT_TRUE(BoxesOverlap(unit, Box({0.9, 0, 0}, {0.5, 0.5, 0.5})));
    EXPECT_FALSE(BoxesOverlap(unit, Box({1.0, 0, 0}, {0.5, 0.5, 0.5})));  // touching only
    // A box turned 45 degrees reaches 0.707 along x: its corner is what meets.
    EXPECT_TRUE(BoxesOverlap(unit, Box({1.2, 0, 0}, {0.5, 0.5, 0.5}, 45.0)));
    EXPECT_FALSE(BoxesOverlap(unit, Box({1.21, 0, 0}, {0.5, 0.5, 0.5}, 45.0)));
    EXPECT_FALSE(BoxesOverlap(Box({0, 0, 0}, {0.5, 0.5, 0.5}, 45.0), Box({0.72, 0, 0.72}, {0.5, 0.5, 0.5}, 45.0)));

    glm::dvec3 direction(0.0);
    double depth = 0.0;
    ASSERT_TRUE(BoxPenetration(unit, Box({0.9, 0.2, 0}, {0.5, 0.5, 0.5}), direction, depth));
    EXPECT_NEAR(depth, 0.1, 1e-12);
    EXPECT_NEAR(direction.x, -1.0, 1e-12);  // move the first box away from the second
    ASSERT_TRUE(
        BoxPenetration(Box({0, 2.95, 0}, {0.5, 0.5, 0.5}, 30.0), Box({0, 0, 0}, {10, 2.5, 10}), direction, depth));
    EXPECT_NEAR(depth, 0.05, 1e-9);
    EXPECT_NEAR(direction.y, 1.0, 1e-12);
    EXPECT_FALSE(BoxPenetration(unit, Box({3, 0, 0}, {0.5, 0.5, 0.5}), direction, depth));
}

TEST(BoxGeometryTest, SweepFindsTheFirstContactAlongTheWay) {
    const auto mover = Box({0, 0, 0}, {0.5, 0.5, 0.5});
    const auto wall = Box({5, 0, 0}, {0.5, 2, 2});
    double distance = 0.0;
    glm::dvec3 normal(0.0);
    ASSERT_TRUE(BoxSweep(mover, {1, 0, 0}, 10.0, wall, distance, normal));
    EXPECT_NEAR(distance, 4.0, 1e-12);
    EXPECT_NEAR(normal.x, -1.0, 1e-12);
    EXPECT_FALSE(BoxSweep(mover, {1, 0, 0}, 3.99, wall, distance, normal));   // too short
    EXPECT_FALSE(BoxSweep(mover, {-1, 0, 0}, 10.0, wall, distance, normal));  // away from it
    EXPECT_FALSE(BoxSweep(mover, {0, 0, 1}, 10.0, wall, distance, normal));   // alongside it

    // Diagonally past a corner, and a turned mover whose corner leads.
    EXPECT_FALSE(BoxSweep(Box({0, 0, -3}, {0.5, 0.5, 0.5}), glm::normalize(glm::dvec3(1, 0, 1)), 20.0,
                          Box({5, 0, 0}, {0.5, 0.5, 0.5}), distance, normal));
    ASSERT_TRUE(BoxSweep(Box({0, 0, 0}, {0.5, 0.5, 0.5}, 45.0), {1, 0, 0}, 10.0, wall, distance, normal));
    EXPECT_NEAR(distance, 4.5 - std::sqrt(0.5), 1e-9);

    // Already overlapping: hit at once, against the motion.
    ASSERT_TRUE(BoxSweep(Box({4.6, 0, 0}, {0.5, 0.5, 0.5}), {0, 1, 0}, 1.0, wall, distance, normal));
    EXPECT_EQ(distance, 0.0);
    EXPECT_EQ(normal, glm::dvec3(0, -1, 0));
    // Touching and moving away is no hit; touching and moving in is a hit at 0.
    EXPECT_FALSE(BoxSweep(Box({4.0, 0, 0}, {0.5, 0.5, 0.5}), {-1, 0, 0}, 1.0, wall, distance, normal));
    ASSERT_TRUE(BoxSweep(Box({4.0, 0, 0}, {0.5, 0.5, 0.5}), {1, 0, 0}, 1.0, wall, distance, normal));
    EXPECT_EQ(distance, 0.0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
