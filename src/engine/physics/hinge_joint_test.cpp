/*
 * Steps small scenes in a real engine to check the hinge's spring, limits and rebuilding, and the
 * bodies reported by BodyContacts. The fixture creates box-shaped bodies and runs a joint's Update
 * before each physics step, the order the joint needs. The angles are compared with a tolerance
 * because the solver only approaches its target.
 */
#include "engine/physics/hinge_joint.hpp"

#include <gtest/gtest.h>

#include <array>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/body_contacts.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
namespace {

class HingeJointTest : public Testing::EngineTest {
protected:
    RigidBody& Body(const char* name, Vec3 position, bool kinematic) {
        SceneObject& object = _engine.CreateObject(name);
        object.GetTransform().SetPosition(position);
        auto& body = object.AddComponent<RigidBody>();
        body.SetIsKinematic(kinematic);
        // The box is 0.4 high and centred 0.2 below the origin, so it hangs from the body's
        // position, which is also the default hinge pivot.
        object.AddComponent<BoxCollider>(Vec3(0.1f, 0.4f, 0.1f), Vec3(0.0f, -0.2f, 0.0f));
        return body;
    }
    void Steps(HingeJoint& joint, int count) {
        for (int i = 0; i < count; ++i) {
            joint.Update();
            _engine.Physics().Step(_engine.Physics().Settings().FixedTimeStep);
        }
    }
};

TEST_F(HingeJointTest, TheSpringTurnsTheHingeToItsTargetWithinTheLimits) {
    RigidBody& anchor = Body("anchor", {0, 2, 0}, true);
    RigidBody& arm = Body("arm", {0, 2, 0}, false);
    // Both boxes start in the same place, so contacts between them would disturb the hinge.
    _engine.Physics().IgnoreCollision(*anchor.Object().GetComponent<BoxCollider>(),
                                      *arm.Object().GetComponent<BoxCollider>());
    HingeJoint joint(anchor, {}, arm, {});
    joint.SetLimits(-30.0f, 30.0f);
    joint.SetSpring(20.0f, 1.0f);
    Steps(joint, 100);
    EXPECT_NEAR(joint.AngleDegrees(), 20.0f, 1.0f);
    EXPECT_NEAR(glm::length(arm.Position() - anchor.Position()), 0.0f, 0.01f);  // held at the pivot
    // The target lies 30 degrees beyond the upper limit, so the arm has to stop at the limit.
    joint.SetSpring(60.0f, 1.0f);
    Steps(joint, 100);
    EXPECT_NEAR(joint.AngleDegrees(), 30.0f, 1.5f);  // the limit holds

    // A body that leaves the world takes the hinge out; the next update builds it again.
    arm.SetEnabled(false);
    // One Update is enough: it discards the hinge, and Build then refuses because the arm has no
    // world.
    Steps(joint, 1);
    EXPECT_FALSE(joint.InWorld());
    arm.SetEnabled(true);
    joint.SetSpring(-10.0f, 1.0f);
    Steps(joint, 100);
    EXPECT_TRUE(joint.InWorld());
    EXPECT_NEAR(joint.AngleDegrees(), -10.0f, 1.0f);
}

TEST_F(HingeJointTest, ContactsNameTheTouchingBodiesOnce) {
    SceneObject& floor = _engine.CreateObject("floor");
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>(Vec3(10, 1, 10));
    // Its box spans y 0 to 0.4, standing on the floor's top at 0; the upper box spans 0.4 to 0.8
    // and stands on this one.
    RigidBody& lower = Body("lower", {0, 0.4f, 0}, false);
    RigidBody& upper = Body("upper", {0, 0.8f, 0}, false);
    RigidBody& apart = Body("apart", {3, 0.4f, 0}, false);
    for (int i = 0; i < 60; ++i) {
        _engine.Physics().Step(1.0 / 60.0);
    }
    std::array<RigidBody*, 4> touching{};
    ASSERT_EQ(BodyContacts(lower, touching), 1u);  // the floor is static and not reported
    EXPECT_EQ(touching[0], &upper);
    EXPECT_EQ(BodyContacts(apart, touching), 0u);
    // The upper body does touch the lower one, but an empty buffer has no room to report it.
    std::array<RigidBody*, 0> none{};
    EXPECT_EQ(BodyContacts(upper, none), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Physics
