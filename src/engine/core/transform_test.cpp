/*
 * Checks one parent and child pair: world values composed through the parent, world setters
 * converted back to local ones, and detaching.
 */
#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using TransformTest = Testing::EngineTest;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    Transform& parent = _engine.CreateObject("parent").GetTransform();
    parent.SetLocalPosition({1.0f, 0.0f, 0.0f});
    parent.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    parent.SetLocalScale(Vec3(2.0f));
    Transform& child = parent.Object().CreateChild("child").GetTransform();
    child.SetLocalPosition({0.0f, 0.0f, 1.0f});

    // The local (0, 0, 1) is doubled to (0, 0, 2), turned by 90 degrees to (2, 0, 0) and moved by
    // (1, 0, 0).
    ExpectNear(child.Position(), {3.0f, 0.0f, 0.0f});  // forward of a right-facing, doubled parent
    ExpectNear(child.Forward(), RightAxis());
    ExpectNear(child.LossyScale(), Vec3(2.0f));
    ExpectNear(child.InverseTransformPoint(child.TransformPoint({1.0f, 2.0f, 3.0f})), {1.0f, 2.0f, 3.0f});
    ExpectNear(parent.InverseTransformDirection(parent.TransformDirection(UpAxis())), UpAxis());

    child.SetPosition({1.0f, 4.0f, 0.0f});
    // Relative to the parent the target is (0, 4, 0); undoing the scale of 2 halves it, and the
    // rotation about Y leaves it alone.
    ExpectNear(child.LocalPosition(), {0.0f, 2.0f, 0.0f});
    child.SetRotation(IdentityRotation());
    // Cancelling the parent's 90 degrees takes -90, which is read back as 270.
    ExpectNear(child.LocalEulerAngles(), {0.0f, 270.0f, 0.0f});
    EXPECT_TRUE(child.IsChildOf(parent));
    EXPECT_EQ(&child.Root(), &parent);

    child.SetParent(nullptr, false);  // local pose kept, now as world pose
    ExpectNear(child.Position(), {0.0f, 2.0f, 0.0f});
    EXPECT_EQ(parent.ChildCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
