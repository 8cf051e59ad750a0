#include "engine/physics/detail/shape_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvane::Pellowick::Engine::Physics::Detail {
namespace {

WorldShape Capsule(glm::dvec3 start, glm::dvec3 end, double radius) {
    WorldShape shape;
    shape.Kind = ColliderShape::Capsule;
    shape.Box.Centre = (start + end) * 0.5;
    shape.Start = start;
    shape.End = end;
    shape.Radius = radius;
    return shape;
}

TEST(ShapeGeometryTest, SegmentDistancesCoverParallelCrossingAndDegenerateSegments) {
    glm::dvec3 a(0.0);
    glm::dvec3 b(0.0);
    // Parallel, overlapping in extent: the gap between the lines.
    EXPECT_NEAR(SegmentSegmentClosest({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, a, b), 1.0, 1e-12);
    // Parallel, end to end.
    EXPECT_NEAR(SegmentSegmentClosest({0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, a, b), 4.0, 1e-12);
    // Crossing at right angles, one above the other.
    EXPECT_NEAR(SegmentSegmentClosest({-1, 0, 0}, {1, 0, 0}, {0, 0.5, -1}, {0, 0.5, 1}, a, b), 0.25, 1e-12);
    EXPECT_NEAR(b.y, 0.5, 1e-12);
    // Points.
    EXPECT_NEAR(SegmentSegmentClosest({0, 0, 0}, {0, 0, 0}, {0, 3, 4}, {0, 3, 4}, a, b), 25.0, 1e-12);

    OrientedBox box;
    box.HalfExtents = {1, 1, 1};
    EXPECT_NEAR(SegmentBoxDistance({3, 3, 0}, {3, -3, 0}, box, a, b), 2.0, 1e-6);            // alongside a face
    EXPECT_NEAR(SegmentBoxDistance({2, 2, 0}, {4, 4, 0}, box, a, b), std::sqrt(2.0), 1e-6);  // off a corner edge
    EXPECT_EQ(SegmentBoxDistance({-3, 0, 0}, {3, 0, 0}, box, a, b), 0.0);                    // through it
}

TEST(ShapeGeometryTest, RaysEnterCapsulesOnTheirSidesAndEndsAndMissFromInside) {
    const WorldShape capsule = Capsule({0, -1, 0}, {0, 1, 0}, 0.5);
    double distance = 0.0;
    glm::dvec3 normal(0.0);
    ASSERT_TRUE(RayShape(capsule, {-5, 0.3, 0}, {1, 0, 0}, 10.0, distance, normal));  // the side
    EXPECT_NEAR(distance, 4.5, 1e-9);
    EXPECT_NEAR(normal.x, -1.0, 1e-9);
    ASSERT_TRUE(RayShape(capsule, {0, 5, 0}, {0, -1, 0}, 10.0, distance, normal));  // the top end
    EXPECT_NEAR(distance, 3.5, 1e-9);
    EXPECT_NEAR(normal.y, 1.0, 1e-9);
    EXPECT_FALSE(RayShape(capsule, {0, 5, 0}, {0, -1, 0}, 3.0, distance, normal));  // out of reach
    EXPECT_FALSE(RayShape(capsule, {0, 0, 0}, {1, 0, 0}, 10.0, distance, normal));  // from inside
    EXPECT_FALSE(RayShape(capsule, {-5, 0, 0.6}, {1, 0, 0}, 10.0, distance, normal));

    // A box moving along x meets the capsule's side face-on.
    OrientedBox box;
    box.Centre = {-3, 0, 0};
    box.HalfExtents = {0.5, 0.5, 0.5};
    ASSERT_TRUE(BoxSweepShape(box, {1, 0, 0}, 10.0, capsule, distance, normal));
    EXPECT_NEAR(distance, 2.0, 1e-6);
    EXPECT_NEAR(normal.x, -1.0, 1e-6);  // from the capsule toward the box
    box.Centre = {-0.8, 0, 0};          // overlapping at the start
    ASSERT_TRUE(BoxSweepShape(box, {1, 0, 0}, 10.0, capsule, distance, normal));
    EXPECT_EQ(distance, 0.0);
    EXPECT_NEAR(normal.x, -1.0, 1e-12);
    // Just touching and moving away: no hit; moving in: a hit at once.
    box.Centre = {-1.0, 0, 0};
    EXPECT_FALSE(BoxSweepShape(box, {-1, 0, 0}, 10.0, capsule, distance, normal));
    ASSERT_TRUE(BoxSweepShape(box, {1, 0, 0}, 10.0, capsule, distance, normal));
    EXPECT_EQ(distance, 0.0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
