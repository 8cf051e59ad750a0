#include "engine/physics/physics_world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/body_contacts.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
namespace {

using Testing::EngineTest;

class PhysicsWorldTest : public EngineTest {
protected:
    PhysicsWorld& World() { return _engine.Physics(); }

    BoxCollider& StaticBox(const char* name, Vec3 position, Vec3 size, int layer = 0) {
        SceneObject& object = _engine.CreateObject(name);
        object.SetLayer(layer);
        object.GetTransform().SetPosition(position);
        return object.AddComponent<BoxCollider>(size);
    }
    RigidBody& BodyBox(const char* name, Vec3 position, Vec3 size = Vec3(1.0f), int layer = 0) {
        SceneObject& object = _engine.CreateObject(name);
        object.SetLayer(layer);
        object.GetTransform().SetPosition(position);
        auto& body = object.AddComponent<RigidBody>();
        object.AddComponent<BoxCollider>(size);
        return body;
    }
    void Simulate(double seconds, double step = 1.0 / 60.0) {
        for (double t = 0.0; t < seconds; t += step) {
            _engine.Step(step);
        }
    }
};

TEST_F(PhysicsWorldTest, ADynamicBoxFallsOntoTheFloorAndComesToRest) {
    StaticBox("floor", {0, -0.5f, 0}, {20, 1, 20});
    RigidBody& box = BodyBox("box", {0, 3, 0});
    RigidBody& held = BodyBox("held", {3, 3, 0});
    held.SetIsKinematic(true);
    RigidBody& floating = BodyBox("floating", {-3, 3, 0});
    floating.SetUseGravity(false);
    EXPECT_EQ(World().RigidBodyCount(), 3u);
    EXPECT_EQ(World().ColliderCount(), 4u);

    Simulate(0.5);
    EXPECT_LT(box.Position().y, 2.0f);
    EXPECT_LT(box.LinearVelocity().y, -1.0f);
    EXPECT_FALSE(box.IsSleeping());
    EXPECT_EQ(box.Object().GetTransform().Position(), box.Position());  // the transform follows the body

    Simulate(4.0);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(box.IsSleeping());
    box.WakeUp();
    EXPECT_FALSE(box.IsSleeping());
    EXPECT_EQ(held.Position(), Vec3(3, 3, 0));
    EXPECT_FALSE(held.IsSleeping());
    EXPECT_EQ(floating.Position(), Vec3(-3, 3, 0));
}

// The simulated clock counts the fixed steps of 0.02 s taken: what a step leaves over is carried to the next, what
// lies past MaximumSubSteps (8) is dropped. Each fixed step is announced before it and after it, with the clock.
TEST_F(PhysicsWorldTest, TheSimulatedClockCountsTheFixedStepsTakenEachAnnounced) {
    PhysicsWorld world;
    BodyBox("box", {0, 3, 0});
    int before = 0;
    std::vector<double> after;
    auto beforeStep = World().BeforeFixedStep().Subscribe([&] { ++before; });
    auto afterStep = World().AfterFixedStep().Subscribe([&](double simulated) { after.push_back(simulated); });
    const struct {
        double Delta;
        double Simulated;
    } steps[] = {{0.0, 0.0}, {0.045, 0.04}, {0.5, 0.2}, {0.0, 0.2}, {0.03, 0.22}, {0.01, 0.24}, {0.01, 0.24}};
    for (const auto& step : steps) {
        World().Step(step.Delta);
        world.Step(step.Delta);
        EXPECT_NEAR(World().SimulatedSeconds(), step.Simulated, 1e-6) << "after a step of " << step.Delta;
        EXPECT_NEAR(world.SimulatedSeconds(), step.Simulated, 1e-6) << "an empty world, after " << step.Delta;
        EXPECT_EQ(before, static_cast<int>(after.size()));
        ASSERT_FALSE(step.Simulated > 0.0 && after.empty());
        if (!after.empty()) {
            EXPECT_NEAR(after.back(), step.Simulated, 1e-6);
        }
    }
    EXPECT_EQ(after.size(), 12U);
}

TEST_F(PhysicsWorldTest, PosesAndModesWrittenThroughTheBodyApplyAtOnce) {
    RigidBody& box = BodyBox("box", {0, 10, 0});
    box.SetIsKinematic(true);
    box.SetPosition({1, 2, 3});
    box.SetRotation(Quat(2.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(box.Object().GetTransform().Position(), Vec3(1, 2, 3));
    EXPECT_EQ(box.Rotation(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    std::array<Collider*, 4> found{};
    ASSERT_EQ(World().OverlapBox({1, 2, 3}, Vec3(0.1f), Quat(1, 0, 0, 0), found), 1u);
    EXPECT_EQ(found[0]->AttachedRigidBody(), &box);

    // Made dynamic, with velocities, it moves; a transform moved by hand teleports it at the next step.
    box.SetIsKinematic(false);
    box.SetUseGravity(false);
    box.SetLinearVelocity({0, 0, 2});
    Simulate(0.5);
    EXPECT_NEAR(box.Position().z, 4.0f, 0.05f);
    box.Object().GetTransform().SetPosition({-5, 0, 0});
    _engine.Step(0.0);  // a frame without time still pushes the transform in
    EXPECT_EQ(box.Position(), Vec3(-5, 0, 0));
    EXPECT_THROW(box.SetMass(0.0f), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(box.Object().SetLayer(32), Foundation::ArgumentOutOfRangeError);
}

TEST_F(PhysicsWorldTest, CollidersAttachToTheNearestEnabledBodyAndTriggersStandApart) {
    RigidBody& body = BodyBox("cart", {0, 0, 0});
    SceneObject& handle = body.Object().CreateChild("handle");
    handle.GetTransform().SetLocalPosition({0, 0, 2});
    auto& handleBox = handle.AddComponent<BoxCollider>(Vec3(0.5f));
    auto& sensor = handle.AddComponent<BoxCollider>(Vec3(3.0f));
    sensor.SetIsTrigger(true);
    EXPECT_EQ(handleBox.AttachedRigidBody(), &body);
    EXPECT_EQ(sensor.AttachedRigidBody(), &body);

    std::array<Collider*, 8> found{};
    EXPECT_EQ(World().OverlapBox({0, 0, 2}, Vec3(0.1f), Quat(1, 0, 0, 0), found), 1u);
    EXPECT_EQ(found[0], &handleBox);
    EXPECT_EQ(
        World().OverlapBox({0, 0, 2}, Vec3(0.1f), Quat(1, 0, 0, 0), found, AllLayers, QueryTriggerInteraction::Collide),
        2u);

    body.SetEnabled(false);
    EXPECT_EQ(handleBox.AttachedRigidBody(), nullptr);
    EXPECT_EQ(World().OverlapBox({0, 0, 2}, Vec3(0.1f), Quat(1, 0, 0, 0), found), 1u);  // now a static collider
    body.SetEnabled(true);
    EXPECT_EQ(handleBox.AttachedRigidBody(), &body);

    // Resized and moved with its body, the child box is where the queries look.
    handleBox.SetSize(Vec3(2.0f));
    body.SetIsKinematic(true);
    body.SetPosition({10, 0, 0});
    EXPECT_EQ(World().OverlapBox({10, 0, 2.9f}, Vec3(0.05f), Quat(1, 0, 0, 0), found), 1u);
    handleBox.SetEnabled(false);
    EXPECT_EQ(World().OverlapBox({10, 0, 2.9f}, Vec3(0.05f), Quat(1, 0, 0, 0), found), 0u);
}

TEST_F(PhysicsWorldTest, ACollidersBodyFollowsItsParentsAtTheNextStep) {
    RigidBody& cart = BodyBox("cart", {0, 0, 0});
    cart.SetIsKinematic(true);
    RigidBody& other = BodyBox("other", {5, 0, 0});
    other.SetIsKinematic(true);
    BoxCollider& crate = StaticBox("crate", {0, 0, 3}, Vec3(0.5f));
    SceneObject& holder = _engine.CreateObject("holder");
    BoxCollider& held = holder.CreateChild("held").AddComponent<BoxCollider>(Vec3(0.5f));
    ASSERT_EQ(crate.AttachedRigidBody(), nullptr);

    // The collider's own object, then a parent above it, moved under a body; then out to the scene's root.
    crate.Object().GetTransform().SetParent(&cart.Object().GetTransform());
    holder.GetTransform().SetParent(&other.Object().GetTransform());
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(crate.AttachedRigidBody(), &cart);
    EXPECT_EQ(held.AttachedRigidBody(), &other);
    holder.GetTransform().SetParent(&cart.Object().GetTransform());
    crate.Object().GetTransform().SetParent(nullptr);
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(held.AttachedRigidBody(), &cart);
    EXPECT_EQ(crate.AttachedRigidBody(), nullptr);
    // A static collider moves with nothing: the cart's move leaves it where it stands.
    cart.SetPosition({0, 0, 10});
    _engine.Step(1.0 / 60.0);
    std::array<Collider*, 8> found{};
    EXPECT_EQ(World().OverlapBox({0, 0, 3}, Vec3(0.05f), Quat(1, 0, 0, 0), found), 1u);
    EXPECT_EQ(found[0], &crate);
}

TEST_F(PhysicsWorldTest, AStaticColliderIsWhereItsTransformsPutItAfterTheNextStep) {
    SceneObject& shelf = _engine.CreateObject("shelf");
    SceneObject& other = _engine.CreateObject("other");
    other.GetTransform().SetPosition({0, 0, -6});
    BoxCollider& board = shelf.CreateChild("board").AddComponent<BoxCollider>(Vec3(0.5f));
    board.Object().GetTransform().SetLocalPosition({0, 1, 0});
    const auto at = [&](Vec3 point) {
        std::array<Collider*, 8> found{};
        return World().OverlapBox(point, Vec3(0.05f), Quat(1, 0, 0, 0), found) == 1u && found[0] == &board;
    };
    _engine.Step(1.0 / 60.0);
    EXPECT_TRUE(at({0, 1, 0}));
    // Moved by a parent, by its own transform, by a parent's scale, and under another parent keeping its local
    // pose: each seen at the next step, and a step with no change leaves it there.
    shelf.GetTransform().SetPosition({4, 0, 0});
    _engine.Step(1.0 / 60.0);
    EXPECT_TRUE(at({4, 1, 0}));
    board.Object().GetTransform().SetLocalPosition({0, 2, 0});
    _engine.Step(1.0 / 60.0);
    EXPECT_TRUE(at({4, 2, 0}));
    shelf.GetTransform().SetLocalScale(Vec3(2.0f));
    _engine.Step(1.0 / 60.0);
    EXPECT_TRUE(at({4, 4, 0}));
    board.Object().GetTransform().SetParent(&other.GetTransform(), false);
    _engine.Step(1.0 / 60.0);
    EXPECT_TRUE(at({0, 2, -6}));
    _engine.Step(1.0 / 60.0);
    EXPECT_TRUE(at({0, 2, -6}));
    EXPECT_FALSE(at({4, 4, 0}));
}

// Bodies at rest are left alone by the step, static colliders too: what is added or moved later, or lands on a
// body at rest, still meets them where they are.
TEST_F(PhysicsWorldTest, ABodyAtRestKeepsItsPlaceAndWhatComesLaterMeetsItAndTheStatics) {
    StaticBox("floor", {0, -0.5f, 0}, {20, 1, 20});
    RigidBody& resting = BodyBox("resting", {0, 0.5f, 0});
    Simulate(4.0);
    ASSERT_TRUE(resting.IsSleeping());
    const Vec3 rest = resting.Position();
    Simulate(1.0);
    EXPECT_EQ(resting.Position(), rest);

    // A shelf added now, then moved by its transform, holds a box dropped over it.
    BoxCollider& shelf = StaticBox("shelf", {-6, 2, 0}, {2, 1, 2});
    _engine.Step(1.0 / 60.0);
    shelf.Object().GetTransform().SetPosition({6, 2, 0});
    RigidBody& dropped = BodyBox("dropped", {6, 5, 0});
    // A box dropped onto the one at rest wakes it and comes to rest on it; they touch.
    RigidBody& stacked = BodyBox("stacked", {0, 3, 0});
    Simulate(0.8);
    EXPECT_FALSE(resting.IsSleeping());
    Simulate(4.0);
    EXPECT_NEAR(dropped.Position().y, 3.0f, 0.02f);
    EXPECT_NEAR(stacked.Position().y, 1.5f, 0.03f);
    EXPECT_NEAR(resting.Position().y, 0.5f, 0.02f);
    std::array<RigidBody*, 4> touching{};
    ASSERT_EQ(BodyContacts(resting, touching), 1u);
    EXPECT_EQ(touching[0], &stacked);
}

// A body's pose follows its object's parents, also after a move under another parent that keeps the local pose
// (and may leave the transform's change count where it was).
TEST_F(PhysicsWorldTest, ABodyFollowsItsParentsAndAMoveUnderAnotherParent) {
    SceneObject& first = _engine.CreateObject("first");
    SceneObject& second = _engine.CreateObject("second");
    first.GetTransform().SetPosition({1, 0, 0});
    second.GetTransform().SetPosition({0, 0, 9});
    second.GetTransform().SetPosition({0, 0, 5});
    SceneObject& cart = first.CreateChild("cart");
    cart.GetTransform().SetLocalPosition({0, 2, 0});
    auto& body = cart.AddComponent<RigidBody>();
    body.SetIsKinematic(true);
    cart.AddComponent<BoxCollider>(Vec3(0.5f));
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(body.Position(), Vec3(1, 2, 0));
    first.GetTransform().SetPosition({3, 0, 0});
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(body.Position(), Vec3(3, 2, 0));
    cart.GetTransform().SetParent(&second.GetTransform(), false);
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(body.Position(), Vec3(0, 2, 5));
    std::array<Collider*, 4> found{};
    EXPECT_EQ(World().OverlapBox({0, 2, 5}, Vec3(0.05f), Quat(1, 0, 0, 0), found), 1u);
}

TEST_F(PhysicsWorldTest, BoxCastsReportDistancesIntoTheCallersBuffer) {
    auto& wall = StaticBox("wall", {5, 0, 0}, {1, 4, 4});
    auto& trigger = StaticBox("zone", {2, 0, 0}, {1, 4, 4});
    trigger.SetIsTrigger(true);
    StaticBox("far", {20, 0, 0}, {1, 4, 4}, 3);

    std::array<BoxCastHit, 4> hits{};
    ASSERT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {1, 0, 0}, 10.0f, hits), 1u);
    EXPECT_EQ(hits[0].HitCollider, &wall);
    EXPECT_NEAR(hits[0].Distance, 4.0f, 1e-5f);
    EXPECT_EQ(hits[0].Normal, Vec3(-1, 0, 0));
    EXPECT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {2, 0, 0}, 30.0f, hits, AllLayers,
                              QueryTriggerInteraction::Collide),
              3u);
    EXPECT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {1, 0, 0}, 30.0f, hits, 1u << 3), 1u);
    EXPECT_EQ(hits[0].HitCollider->Object().Name(), "far");

    // A full buffer holds as many hits as it can.
    std::array<BoxCastHit, 2> small{};
    EXPECT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {1, 0, 0}, 30.0f, small, AllLayers,
                              QueryTriggerInteraction::Collide),
              2u);
    EXPECT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {0, 0, 0}, 30.0f, hits), 0u);

    // A moved transform reaches the queries once synchronised.
    wall.Object().GetTransform().SetPosition({7, 0, 0});
    World().SyncTransforms();
    ASSERT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {1, 0, 0}, 10.0f, hits), 1u);
    EXPECT_NEAR(hits[0].Distance, 6.0f, 1e-5f);
}

TEST_F(PhysicsWorldTest, PenetrationUsesTheGivenPosesWithCentreAndScale) {
    auto& floor = StaticBox("floor", {0, 0, 0}, {10, 1, 10});
    SceneObject& object = _engine.CreateObject("probe");
    object.GetTransform().SetLocalScale({2, 2, 2});
    auto& probe = object.AddComponent<BoxCollider>(Vec3(0.5f), Vec3(0, 0.25f, 0));
    Vec3 direction(0.0f);
    float distance = 0.0f;
    // Scaled: half extent 0.5, centre 0.5 above the pose.
    ASSERT_TRUE(World().ComputePenetration(probe, {0, -0.2f, 0}, Quat(1, 0, 0, 0), floor, {0, 0, 0}, Quat(1, 0, 0, 0),
                                           direction, distance));
    EXPECT_NEAR(distance, 0.7f, 1e-5f);  // the probe's bottom at -0.2 sits 0.7 into the floor's top at 0.5
    EXPECT_NEAR(direction.y, 1.0f, 1e-6f);
    EXPECT_FALSE(World().ComputePenetration(probe, {0, 0.6f, 0}, Quat(1, 0, 0, 0), floor, {0, 0, 0}, Quat(1, 0, 0, 0),
                                            direction, distance));
}

TEST_F(PhysicsWorldTest, IgnoredLayersAndPairsLetBodiesPass) {
    auto& floor = StaticBox("floor", {0, -0.5f, 0}, {20, 1, 20}, 1);
    RigidBody& ghost = BodyBox("ghost", {0, 1, 0}, Vec3(1.0f), 2);
    RigidBody& paired = BodyBox("paired", {3, 1, 0});
    RigidBody& resting = BodyBox("resting", {-3, 1, 0});
    World().IgnoreLayerCollision(1, 2);
    World().IgnoreCollision(floor, *paired.Object().GetComponent<BoxCollider>());
    EXPECT_TRUE(World().GetIgnoreLayerCollision(2, 1));
    EXPECT_FALSE(World().GetIgnoreLayerCollision(0, 1));
    EXPECT_TRUE(World().GetIgnoreCollision(*paired.Object().GetComponent<BoxCollider>(), floor));
    EXPECT_THROW(World().IgnoreLayerCollision(0, -1), Foundation::ArgumentOutOfRangeError);

    Simulate(1.0);
    EXPECT_LT(ghost.Position().y, -1.0f);
    EXPECT_LT(paired.Position().y, -1.0f);
    EXPECT_NEAR(resting.Position().y, 0.5f, 0.02f);

    // Destroying a collider forgets its rules.
    paired.Object().DestroyImmediate();
    EXPECT_FALSE(World().GetIgnoreCollision(floor, floor));
}

// A rule holds until it is lifted or one of its colliders is destroyed, whatever happens to the others' rules.
TEST_F(PhysicsWorldTest, AnIgnoreRuleHoldsUntilLiftedOrOneOfItsCollidersIsDestroyed) {
    auto& floor = StaticBox("floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& marker = StaticBox("marker", {0, 5, 9}, Vec3(1.0f));
    RigidBody& passing = BodyBox("passing", {3, 1, 0});
    RigidBody& lifted = BodyBox("lifted", {-3, 1, 0});
    auto& passingBox = *passing.Object().GetComponent<BoxCollider>();
    auto& liftedBox = *lifted.Object().GetComponent<BoxCollider>();
    World().IgnoreCollision(passingBox, floor);
    World().IgnoreCollision(passingBox, marker);
    World().IgnoreCollision(floor, liftedBox);
    World().IgnoreCollision(floor, liftedBox);  // twice is once
    World().IgnoreCollision(marker, liftedBox);
    marker.Object().DestroyImmediate();
    World().IgnoreCollision(liftedBox, floor, false);
    EXPECT_TRUE(World().GetIgnoreCollision(floor, passingBox));
    EXPECT_FALSE(World().GetIgnoreCollision(floor, liftedBox));

    Simulate(1.0);
    EXPECT_LT(passing.Position().y, -1.0f);
    EXPECT_NEAR(lifted.Position().y, 0.5f, 0.02f);
}

// A ball rolled across the floor goes on rolling without rolling friction and stops with it, also after leaving
// the world and coming back; damping slows a body in the air; a material out of range is refused.
TEST_F(PhysicsWorldTest, TheMaterialSetsFrictionRollingAndDamping) {
    StaticBox("floor", {0, -0.5f, 0}, {40, 1, 40});
    const auto ball = [&](const char* name, float z, float rolling) -> RigidBody& {
        SceneObject& object = _engine.CreateObject(name);
        object.GetTransform().SetPosition({0, 0.1f, z});
        auto& body = object.AddComponent<RigidBody>();
        object.AddComponent<SphereCollider>(0.1f);
        body.SetMaterial({.Friction = 0.5f, .RollingFriction = rolling});
        body.SetLinearVelocity({2, 0, 0});
        return body;
    };
    RigidBody& rolling = ball("rolling", 0, 0.0f);
    RigidBody& braked = ball("braked", 2, 0.2f);
    braked.Object().SetActive(false);
    braked.Object().SetActive(true);  // out of the world and back: the material stays
    braked.SetLinearVelocity({2, 0, 0});
    EXPECT_EQ(braked.Material().RollingFriction, 0.2f);

    RigidBody& damped = BodyBox("damped", {0, 10, 6}, Vec3(0.2f));
    damped.SetUseGravity(false);
    damped.SetMaterial({.LinearDamping = 0.9f});
    damped.SetLinearVelocity({0, 0, 4});
    Simulate(2.0);
    EXPECT_GT(glm::length(rolling.LinearVelocity()), 1.0f);
    EXPECT_LT(glm::length(braked.LinearVelocity()), 0.2f);
    EXPECT_LT(damped.LinearVelocity().z, 0.1f);

    for (const auto& material : {RigidBodyMaterial{.Friction = -1.0f}, RigidBodyMaterial{.AngularDamping = 1.5f},
                                 RigidBodyMaterial{.RollingFriction = std::numeric_limits<float>::quiet_NaN()}}) {
        EXPECT_THROW(damped.SetMaterial(material), Foundation::ArgumentOutOfRangeError);
    }
    EXPECT_EQ(damped.Material().LinearDamping, 0.9f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Physics
