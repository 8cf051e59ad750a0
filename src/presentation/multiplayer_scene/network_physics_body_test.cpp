/*
 * Checks how a replicated body picks its role from reliable states, which frames it samples or
 * accepts, and where its presentation ticks place it. Most observer tests follow one order: a
 * state makes the body an observer, a pushed frame sets the target, and TickPresentation moves the
 * body there. The prediction tests use a tick of one second, which exceeds the 0.15 s prediction
 * limit and leaves practically no smoothing lag, so poses can be worked out by hand. Role tests go
 * through reliable states and the direct Enter calls, and the local owner's test runs the physics
 * engine itself.
 */
#include "presentation/multiplayer_scene/network_physics_body.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/multiplayer_scene/network_physics_body_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {
namespace {

using Engine::Quat;
using Engine::Vec3;
using Role = NetworkPhysicsBodyRole;
using Testing::NetworkPhysicsBodyTest;
using Testing::ObserverFrame;
using Testing::StateOf;

// Follows a locally owned body from taking ownership to rest, with the frames it yields on the
// way.
TEST_F(NetworkPhysicsBodyTest, TheLocalOwnerSimulatesTheBody) {
    AddFloor();
    auto& body = MakeBody("box.1");
    // Speed left over from before ownership; taking the role must replace it with the state's own
    // velocity, read as zero below.
    body.Body().SetLinearVelocity({3, 0, 0});
    body.ApplyReliableState(StateOf("box.1", "me", 1, {0, 5, 0}), "me", true, false);
    EXPECT_EQ(body.Role(), Role::LocalAuthorityDynamic);
    EXPECT_TRUE(body.IsLocalAuthority());
    EXPECT_FALSE(body.Body().IsKinematic());
    EXPECT_TRUE(body.Body().UseGravity());
    EXPECT_EQ(body.Body().Position(), Vec3(0, 5, 0));
    EXPECT_EQ(body.Body().LinearVelocity(), Vec3(0.0f));

    // The same state again changes nothing; forced, it resets the pose.
    body.Body().SetPosition({1, 5, 0});
    // Role and epoch are unchanged, so the pose set by hand must survive; otherwise a repeated
    // state would pull a simulated body back.
    body.ApplyReliableState(StateOf("box.1", "me", 1, {0, 5, 0}), "me", true, false);
    EXPECT_EQ(body.Body().Position(), Vec3(1, 5, 0));
    body.ApplyReliableState(StateOf("box.1", "me", 1, {0, 5, 0}), "me", true, true);
    EXPECT_EQ(body.Body().Position(), Vec3(0, 5, 0));

    // Frames of it: sampled while it falls, asleep once it rests on the floor.
    std::optional<NetworkPhysicsFrameDto> frame;
    // Sequence 0 is refused even for the local owner, matching IsSequenceNewer, where 0 is not
    // newer than anything.
    EXPECT_FALSE(body.TryCaptureLocalFrame(0, frame));
    // Half a second of free fall takes the box about 1.2 m down, to roughly y = 3.8 at nearly 4.9
    // m/s, well clear of the floor.
    Simulate(0.5);
    ASSERT_TRUE(body.TryCaptureLocalFrame(9, frame));
    EXPECT_EQ(frame->EntityId, "box.1");
    EXPECT_EQ(frame->AuthorityEpoch, 1u);
    EXPECT_EQ(frame->Sequence, 9u);
    EXPECT_LT(frame->Position->Y, 5.0f);
    EXPECT_LT(frame->LinearVelocity->Y, -1.0f);
    EXPECT_FALSE(frame->Sleeping);
    // Reaching the floor takes about one second from the start; the remainder lets the engine put
    // the box to sleep.
    Simulate(5.0);
    ASSERT_TRUE(body.TryCaptureLocalFrame(10, frame));
    EXPECT_TRUE(frame->Sleeping);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_NEAR(frame->Position->Y, 0.5f, 0.02f);

    // Without an epoch there is nothing to sample.
    auto& fresh = MakeBody("box.2");
    // Epoch 0 with the local peer as owner: the owner matches, yet capture must fail.
    fresh.ApplyReliableState(StateOf("box.2", "me", 0, {4, 5, 0}), "me", true, false);
    EXPECT_FALSE(fresh.TryCaptureLocalFrame(1, frame));
    // The variable still held the sleeping frame of box.1, so a failed capture has to clear it.
    EXPECT_FALSE(frame.has_value());
}

// Walks one body through the non-simulating roles, raising the epoch with each change of owner,
// then tries an External body and two states that do not fit.
TEST_F(NetworkPhysicsBodyTest, RolesFollowTheOwnerModeAndAvailability) {
    auto& body = MakeBody("box.1");
    body.ApplyReliableState(StateOf("box.1", "other", 2, {1, 1, 1}), "me", true, false);
    EXPECT_EQ(body.Role(), Role::ObserverKinematic);
    EXPECT_TRUE(body.Body().IsKinematic());
    EXPECT_FALSE(body.Body().UseGravity());
    // Sleeping is reported for locally simulated bodies, so a kinematic observer answers false.
    EXPECT_FALSE(body.IsSleeping());
    std::optional<NetworkPhysicsFrameDto> frame;
    EXPECT_FALSE(body.TryCaptureLocalFrame(1, frame));

    // No owner: the body settles at the state's pose and takes over its epoch.
    body.ApplyReliableState(StateOf("box.1", "", 3, {2, 2, 2}), "me", true, false);
    EXPECT_EQ(body.Role(), Role::SettledKinematic);
    EXPECT_EQ(body.Body().Position(), Vec3(2, 2, 2));
    EXPECT_EQ(body.AuthorityEpoch(), 3u);

    // The local peer owns the body here, but simulationAvailable is false, and that outweighs
    // ownership.
    body.ApplyReliableState(StateOf("box.1", "me", 4, {3, 3, 3}), "me", false, false);
    EXPECT_EQ(body.Role(), Role::Unavailable);
    // A visible displacement, which shows whether the repeated state applies its pose again.
    body.Body().SetPosition({9, 9, 9});
    body.ApplyReliableState(StateOf("box.1", "me", 4, {3, 3, 3}), "me", false, false);  // same epoch: unchanged
    EXPECT_EQ(body.Body().Position(), Vec3(9, 9, 9));

    // The epoch stays at 4, so the role changes by the direct call alone. The all-zero quaternion
    // has no direction to normalise.
    body.EnterAwaitingReliableSettle({5, 5, 5}, Quat(0, 0, 0, 0), 4);
    EXPECT_EQ(body.Role(), Role::AwaitingReliableSettle);
    EXPECT_EQ(body.Body().Rotation(), Quat(1, 0, 0, 0));  // too short to turn: the identity

    auto& external = MakeBody("cart.1", NetworkPhysicsSimulationMode::External);
    // In External mode even the owning peer gets the observer role, so the physics engine does not
    // simulate this body.
    external.ApplyReliableState(StateOf("cart.1", "me", 1, {}, NetworkPhysicsSimulationMode::External), "me", true,
                                false);
    EXPECT_EQ(external.Role(), Role::ObserverKinematic);

    // Catches the common error base to compare messages. A state that raises nothing returns
    // "applied", which fails the comparison.
    const auto message = [&](const NetworkPhysicsStateDto& state) {
        try {
            body.ApplyReliableState(state, "me", true, false);
        } catch (const Foundation::Error& error) {
            return error.Message();
        }
        return std::string("applied");
    };
    EXPECT_EQ(message(StateOf("box.9", "", 1, {})), "Reliable physics state targets another NetworkEntity.");
    // The id is right this time, so the mode is what gets refused: the body was made
    // OwnerSimulated.
    EXPECT_EQ(message(StateOf("box.1", "", 1, {}, NetworkPhysicsSimulationMode::HostSimulated)),
              "Reliable physics state has a mismatched simulation mode.");
}

TEST_F(NetworkPhysicsBodyTest, ConfigurationAndDependencies) {
    auto& body = MakeBody("box.1");
    // Zero is not an accepted mode; the range is checked even though the body could still be
    // configured.
    EXPECT_THROW(body.ConfigureSimulationMode(static_cast<NetworkPhysicsSimulationMode>(0)),
                 Foundation::ArgumentOutOfRangeError);
    body.ConfigureSimulationMode(NetworkPhysicsSimulationMode::HostSimulated);
    EXPECT_EQ(body.SimulationMode(), NetworkPhysicsSimulationMode::HostSimulated);
    // Entering a role directly activates the body too, without a reliable state, and fixes the
    // mode from here on.
    body.EnterUnavailable({}, Quat(1, 0, 0, 0), 1);
    try {
        body.ConfigureSimulationMode(NetworkPhysicsSimulationMode::OwnerSimulated);
        // Reached when nothing was raised, which would otherwise let the test pass unnoticed.
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Simulation mode is immutable after the body is activated.");
    }

    // Has a rigid body but no NetworkEntity, so one missing component is enough to raise the
    // error.
    Engine::SceneObject& bare = _engine.CreateObject("bare");
    bare.AddComponent<Engine::Physics::RigidBody>();
    auto& lonely = bare.AddComponent<NetworkPhysicsBody>();
    try {
        lonely.ApplyReliableState(StateOf("x", "", 1, {}), "me", true, false);
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "NetworkPhysicsBody requires Rigidbody and NetworkEntity components.");
    }
    // The same error when it was created, logged by the engine.
    EXPECT_TRUE(_logSink->Contains("NetworkPhysicsBody requires Rigidbody and NetworkEntity components."));

    // The dynamic defaults are the rigid body's own, captured on first use.
    Engine::SceneObject& floaty = _engine.CreateObject("floaty");
    auto& rigid = floaty.AddComponent<Engine::Physics::RigidBody>();
    rigid.SetUseGravity(false);
    floaty.AddComponent<Scene::NetworkEntity>("balloon.1");
    auto& balloon = floaty.AddComponent<NetworkPhysicsBody>();
    // Observing first switches the body to kinematic. Gaining ownership at epoch 2 must bring back
    // its own gravity setting, not the field's initial value of true.
    balloon.ApplyReliableState(StateOf("balloon.1", "other", 1, {}), "me", true, false);
    balloon.ApplyReliableState(StateOf("balloon.1", "me", 2, {}), "me", true, false);
    EXPECT_FALSE(rigid.IsKinematic());
    EXPECT_FALSE(rigid.UseGravity());
}

// Varies one field at a time around an acceptable frame, so each refusal has a single cause.
TEST_F(NetworkPhysicsBodyTest, ObserversTakeFramesOfTheirEpochInSequenceOrder) {
    auto& body = MakeBody("box.1");
    EXPECT_FALSE(body.PushObserverFrame(ObserverFrame("box.1", 2, 1, {})));  // not an observer yet
    body.ApplyReliableState(StateOf("box.1", "other", 2, {}), "me", true, false);
    EXPECT_TRUE(body.PushObserverFrame(ObserverFrame("box.1", 2, 1, {1, 0, 0})));
    EXPECT_EQ(body.LastSequence(), 1u);
    EXPECT_FALSE(body.PushObserverFrame(ObserverFrame("box.1", 1, 2, {})));  // the previous epoch
    EXPECT_FALSE(body.PushObserverFrame(ObserverFrame("box.1", 2, 1, {})));  // not newer
    // Right epoch and a newer sequence, but another entity's id.
    EXPECT_FALSE(body.PushObserverFrame(ObserverFrame("box.9", 2, 2, {})));
    EXPECT_FALSE(body.PushObserverFrame(ObserverFrame("box.1", 2, 0, {})));
    EXPECT_FALSE(body.PushObserverFrame(std::nullopt));

    // Sequence 2 is reused in the next three cases. A refused frame must not use it up, or the
    // last one would fail as not newer.
    auto zeros = ObserverFrame("box.1", 2, 2, {});
    zeros.Rotation = NetworkPhysicsRotationDto{0, 0, 0, 0};
    EXPECT_FALSE(body.PushObserverFrame(zeros));  // refused, as the host refuses it
    auto infinite = ObserverFrame("box.1", 2, 2, {});
    infinite.LinearVelocity = NetworkPhysicsVectorDto{INFINITY, 0, 0};
    EXPECT_FALSE(body.PushObserverFrame(infinite));
    auto absent = ObserverFrame("box.1", 2, 2, {2, 0, 0});
    absent.Rotation.reset();
    absent.Position.reset();
    EXPECT_TRUE(body.PushObserverFrame(absent));  // the origin and the identity
    EXPECT_EQ(body.LastSequence(), 2u);

    // A new epoch starts the sequence over.
    body.ApplyReliableState(StateOf("box.1", "other", 3, {}), "me", true, false);
    // Without the reset, frame 1 of the new owner would count as old against the 2 already taken.
    EXPECT_EQ(body.LastSequence(), 0u);
    EXPECT_TRUE(body.PushObserverFrame(ObserverFrame("box.1", 3, 1, {})));
    // Wraparound: 1 minus the largest 64-bit value is 2 in unsigned arithmetic, positive when read
    // as signed, so 1 counts as newer.
    EXPECT_TRUE(NetworkPhysicsBody::IsSequenceNewer(1, 18446744073709551615u));
    EXPECT_TRUE(NetworkPhysicsBody::IsSequenceNewer(5, 0));
    EXPECT_FALSE(NetworkPhysicsBody::IsSequenceNewer(0, 5));
}

// Two bodies get corrections just either side of the default SnapDistance of 2.5 m: 2.4 m is
// smoothed and 2.6 m is jumped.
TEST_F(NetworkPhysicsBodyTest, ObserversSmoothSmallCorrectionsAndSnapLargeOnes) {
    auto& near = MakeBody("box.1", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 10, 0});
    auto& far = MakeBody("box.2", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 20, 0});
    near.ApplyReliableState(StateOf("box.1", "other", 1, {0, 10, 0}), "me", true, false);
    far.ApplyReliableState(StateOf("box.2", "other", 1, {0, 20, 0}), "me", true, false);
    auto resting = [](const char* id, Vec3 at) {
        auto frame = ObserverFrame(id, 1, 1, at);
        frame.Sleeping = true;
        frame.LinearVelocity = NetworkPhysicsVectorDto{5, 0, 0};  // ignored: a sleeping target is not extrapolated
        return frame;
    };
    ASSERT_TRUE(near.PushObserverFrame(resting("box.1", {2.4f, 10, 0})));
    ASSERT_TRUE(far.PushObserverFrame(resting("box.2", {2.6f, 20, 0})));
    near.TickPresentation(0.1f);
    far.TickPresentation(0.1f);
    // Sharpness 20 over 0.1 s covers 1 - exp(-2), about 86 percent of the way, so the box is near
    // x = 2.08. An exponential blend depends on elapsed time, not on the number of ticks.
    EXPECT_NEAR(near.Body().Position().x, 2.4f * (1.0f - std::exp(-2.0f)), 1e-4f);
    EXPECT_EQ(far.Body().Position(), Vec3(2.6f, 20, 0));
    // The scene transform has to follow the rigid body within the tick, as no physics step runs
    // here.
    EXPECT_EQ(near.Body().Object().GetTransform().Position(), near.Body().Position());
}

TEST_F(NetworkPhysicsBodyTest, MovingTargetsArePredictedAShortWayAheadWithGravity) {
    auto& body = MakeBody("box.1", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 30, 0});
    body.ApplyReliableState(StateOf("box.1", "other", 1, {0, 30, 0}), "me", true, false);
    auto frame = ObserverFrame("box.1", 1, 1, {10, 30, 0});
    frame.LinearVelocity = NetworkPhysicsVectorDto{1, 0, 0};
    ASSERT_TRUE(body.PushObserverFrame(frame));
    body.TickPresentation(1.0f);  // a target 1 s old: 0.15 s ahead, then snapped to (10 m away)
    const float t = 0.15f;
    EXPECT_NEAR(body.Body().Position().x, 10.0f + t, 1e-4f);
    // Gravity lowers the predicted point by about 0.11 m in 0.15 s. The jump is beyond
    // SnapDistance, so this is the prediction itself with no smoothing in it.
    EXPECT_NEAR(body.Body().Position().y, 30.0f - 0.5f * 9.81f * t * t, 1e-4f);
    body.TickPresentation(0.0f);  // no time, no change
    EXPECT_NEAR(body.Body().Position().x, 10.0f + t, 1e-4f);
}

TEST_F(NetworkPhysicsBodyTest, AnObserverBoxPredictedIntoAWallStopsShortOfIt) {
    // Keeps the prediction on the x axis, so the wall is the one thing that shortens it.
    _engine.Physics().SetGravity(Vec3(0.0f));
    auto& wall = StaticBox("wall", {2.5f, 2, 0}, {2, 4, 4});  // its face at x = 1.5
    auto& body = MakeBody("box.1", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 2, 0});
    body.ApplyReliableState(StateOf("box.1", "other", 1, {0, 2, 0}), "me", true, false);
    auto frame = ObserverFrame("box.1", 1, 1, {0, 2, 0});
    frame.LinearVelocity = NetworkPhysicsVectorDto{20, 0, 0};  // 3 m ahead in 0.15 s
    ASSERT_TRUE(body.PushObserverFrame(frame));
    body.TickPresentation(1.0f);
    // The front face is 0.5 m ahead of the centre, so contact with the wall is at x = 1.0; the
    // prediction skin of 0.001 leaves the box at about 0.999.
    const float x = body.Body().Position().x;
    EXPECT_LT(x, 1.0f);  // the box's front face stays short of the wall's
    EXPECT_GT(x, 0.99f);
    Vec3 direction(0.0f);
    float depth = 0.0f;
    const auto& box = *body.Object().GetComponent<Engine::Physics::BoxCollider>();
    // Asks the physics engine itself whether the two boxes overlap at the final pose,
    // independently of the numbers above.
    EXPECT_FALSE(_engine.Physics().ComputePenetration(box, body.Body().Position(), body.Body().Rotation(), wall,
                                                      wall.WorldPosition(), wall.WorldRotation(), direction, depth));

    // Other replicated bodies never block: without the wall the box goes the whole way.
    wall.Object().DestroyImmediate();
    // Spans x = 2 to 3, right across the path that the wall blocked before.
    auto& other = MakeBody("box.2", NetworkPhysicsSimulationMode::OwnerSimulated, {2.5f, 2, 0});
    other.ApplyReliableState(StateOf("box.2", "other", 1, {2.5f, 2, 0}), "me", true, false);
    // The new epoch starts the sequence over, so the same frame, still number 1, is accepted again
    // once its epoch is raised to match.
    body.ApplyReliableState(StateOf("box.1", "other", 2, {0, 2, 0}), "me", true, false);
    frame.AuthorityEpoch = 2;
    ASSERT_TRUE(body.PushObserverFrame(frame));
    body.TickPresentation(1.0f);
    EXPECT_NEAR(body.Body().Position().x, 3.0f, 1e-3f);
}

// Prediction turns the box in steps and keeps the last one that is free, instead of taking or
// refusing the whole turn.
TEST_F(NetworkPhysicsBodyTest, ARotationIntoAShelfKeepsTheLastStepThatFits) {
    _engine.Physics().SetGravity(Vec3(0.0f));
    auto& shelf = StaticBox("shelf", {1.59f, 0, 0}, {2, 4, 4});  // its face at x = 0.59
    auto& body = MakeBody("box.1", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 0, 0});
    body.ApplyReliableState(StateOf("box.1", "other", 1, {}), "me", true, false);
    // 25 degrees about z in 0.15 s: three steps of 8.3; the second reaches 0.622 m, into the shelf.
    const float speed = 25.0f / (57.29578f * 0.15f);
    auto frame = ObserverFrame("box.1", 1, 1, {});
    frame.AngularVelocity = NetworkPhysicsVectorDto{0, 0, speed};
    ASSERT_TRUE(body.PushObserverFrame(frame));
    body.TickPresentation(1.0f);
    // After the first step a corner reaches 0.5 * (cos 8.33 + sin 8.33), about 0.567 m, still
    // short of the face at 0.59. Angle gives degrees.
    EXPECT_NEAR(Engine::Angle(body.Body().Rotation(), Quat(1, 0, 0, 0)), 25.0f / 3.0f, 0.05f);

    shelf.SetEnabled(false);
    // The epoch is unchanged, so the frame needs a newer sequence to be taken again.
    frame.Sequence = 2;
    ASSERT_TRUE(body.PushObserverFrame(frame));
    body.TickPresentation(1.0f);
    // With the collider disabled the same frame reaches its full predicted turn.
    EXPECT_NEAR(Engine::Angle(body.Body().Rotation(), Quat(1, 0, 0, 0)), 25.0f, 0.05f);
}

TEST_F(NetworkPhysicsBodyTest, AnObserverStartingInsideAWallIsPushedOut) {
    _engine.Physics().SetGravity(Vec3(0.0f));
    StaticBox("wall", {1.3f, 0, 0}, {2, 4, 4});  // its face at x = 0.3, 0.2 into the box
    auto& body = MakeBody("box.1", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 0, 0});
    body.ApplyReliableState(StateOf("box.1", "other", 1, {}), "me", true, false);
    auto frame = ObserverFrame("box.1", 1, 1, {});
    // Predicts just 0.00015 m along z, so the movement along x comes from the push out of the
    // wall.
    frame.LinearVelocity = NetworkPhysicsVectorDto{0, 0, 0.001f};
    ASSERT_TRUE(body.PushObserverFrame(frame));
    body.TickPresentation(1.0f);
    // The shortest way out is along negative x: 0.2 m of overlap plus the 0.001 prediction skin.
    EXPECT_NEAR(body.Body().Position().x, -0.201f, 1e-4f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Multiplayer::Physics
