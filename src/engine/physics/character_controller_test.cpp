#include "engine/physics/character_controller.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/physics_world.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
namespace {

using Testing::EngineTest;

constexpr float Frame = 1.0f / 60.0f;

// A 20 x 20 floor whose top is y = 0, and a controller (radius 0.5, height 2,
// centre 1 up) standing on it at the origin.
class CharacterControllerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Box("floor", {0, -0.5f, 0}, {20, 1, 20});
        SceneObject& player = _engine.CreateObject("player");
        player.GetTransform().SetPosition({0, 0.02f, 0});
        _controller = &player.AddComponent<CharacterController>();
    }

    BoxCollider& Box(const char* name, Vec3 position, Vec3 size, int layer = 0) {
        SceneObject& object = _engine.CreateObject(name);
        object.SetLayer(layer);
        object.GetTransform().SetPosition(position);
        return object.AddComponent<BoxCollider>(size);
    }

    Vec3 Position() const { return _controller->GetTransform().Position(); }

    // Moves `frames` times by velocity x frame time, as a motor pressing to the floor would.
    CollisionFlags Walk(Vec3 velocity, int frames) {
        CollisionFlags flags = CollisionFlags::None;
        for (int i = 0; i < frames; ++i) {
            flags = _controller->Move(velocity * Frame);
        }
        return flags;
    }

    CharacterController* _controller = nullptr;
};

TEST_F(CharacterControllerTest, WalksOnTheFloorPressedToIt) {
    const CollisionFlags flags = Walk({3, -2, 0}, 60);
    EXPECT_EQ(flags, CollisionFlags::Below);
    EXPECT_TRUE(_controller->IsGrounded());
    EXPECT_NEAR(Position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(Position().y, 0.0f, _controller->SkinWidth() + 1e-3f);
    EXPECT_GE(Position().y, 0.0f);
    EXPECT_NEAR(Position().z, 0.0f, 1e-4f);
    EXPECT_NEAR(_controller->LastDisplacement().x, 3.0f * Frame, 1e-4f);
}

TEST_F(CharacterControllerTest, StopsAtAWallAndSlidesAlongIt) {
    Box("wall", {2, 2, 0}, {1, 4, 20});  // its face is at x = 1.5
    const CollisionFlags flags = Walk({3, -2, 3}, 60);
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Below));
    EXPECT_LE(Position().x, 1.0f);
    EXPECT_GT(Position().x, 1.0f - 2.0f * _controller->SkinWidth() - 1e-3f);
    EXPECT_NEAR(Position().z, 3.0f, 0.05f);  // the blocked part of the motion is lost, the rest slides
    EXPECT_NEAR(Position().y, 0.0f, _controller->SkinWidth() + 1e-3f);

    // Straight into the wall: no movement through it.
    Walk({3, -2, 0}, 30);
    EXPECT_LE(Position().x, 1.0f);
}

TEST_F(CharacterControllerTest, StepsUpALedgeLowerThanTheStepOffsetOnly) {
    Box("ledge", {4, 0.1f, 0}, {4, 0.2f, 4});  // 0.2 high, from x = 2
    Walk({3, -2, 0}, 60);
    EXPECT_GT(Position().x, 2.5f);
    EXPECT_NEAR(Position().y, 0.2f, _controller->SkinWidth() + 1e-3f);
    EXPECT_TRUE(_controller->IsGrounded());

    _controller->GetTransform().SetPosition({0, 0.02f, 3});
    Box("kerb", {4, 0.25f, 4}, {4, 0.5f, 2});  // 0.5 high, from x = 2, z 3..5
    const CollisionFlags flags = Walk({3, -2, 0}, 60);
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
    EXPECT_LE(Position().x, 1.5f);
    EXPECT_LT(Position().y, 0.1f);
}

TEST_F(CharacterControllerTest, WalksUpWalkableSlopesAndIsHeldBackBySteepOnes) {
    // A ramp whose top face rises along +x from the floor at x = 1, `degrees` steep, in the lane at `z`.
    const auto ramp = [&](float degrees, float z) {
        Quat rotation = Euler(0, 0, degrees);
        if ((rotation * UpAxis()).x > 0.0f) {
            rotation = Euler(0, 0, -degrees);
        }
        const Vec3 along = rotation * RightAxis();
        const Vec3 normal = rotation * UpAxis();
        BoxCollider& box = Box("ramp", Vec3(1, 0, z) + along * 4.0f - normal * 0.5f, {8, 1, 2});
        box.GetTransform().SetRotation(rotation);
    };
    ramp(30.0f, 0.0f);
    ramp(60.0f, 5.0f);
    _engine.Physics().SyncTransforms();  // the turned ramps reach the world
    Walk({3, -2, 0}, 60);
    EXPECT_GT(Position().y, 0.8f);  // 3 m along: about 2 m up the 30 degree ramp
    EXPECT_TRUE(_controller->IsGrounded());

    _controller->GetTransform().SetPosition({0, 0.02f, 5});
    const CollisionFlags flags = Walk({3, -2, 0}, 60);
    EXPECT_EQ(flags, CollisionFlags::Sides | CollisionFlags::Below);  // no step onto it: held on the floor
    EXPECT_NEAR(Position().y, 0.0f, _controller->SkinWidth() + 1e-3f);
    EXPECT_LT(Position().x, 1.0f);
}

TEST_F(CharacterControllerTest, FallsAndLandsOnTheFloor) {
    _controller->GetTransform().SetPosition({0, 3, 0});
    float velocity = 0.0f;
    int airborneFrames = 0;
    for (int i = 0; i < 120 && !_controller->IsGrounded(); ++i) {
        const float dy = velocity * Frame - 0.5f * 24.0f * Frame * Frame;
        velocity -= 24.0f * Frame;
        _controller->Move({0, dy, 0});
        airborneFrames += _controller->IsGrounded() ? 0 : 1;
    }
    EXPECT_TRUE(_controller->IsGrounded());
    EXPECT_EQ(_controller->Flags(), CollisionFlags::Below);
    EXPECT_GT(airborneFrames, 20);  // 3 m at 24 m/s^2 takes 0.5 s
    EXPECT_NEAR(Position().y, 0.0f, _controller->SkinWidth() + 1e-3f);
    EXPECT_GE(Position().y, 0.0f);
}

TEST_F(CharacterControllerTest, ACeilingStopsTheRiseAndSetsAbove) {
    Box("ceiling", {0, 3, 0}, {20, 1, 20});  // underside at y = 2.5; the capsule's top is at 2.02
    const CollisionFlags flags = _controller->Move({0, 1, 0});
    EXPECT_EQ(flags, CollisionFlags::Above);
    EXPECT_FALSE(_controller->IsGrounded());
    EXPECT_NEAR(Position().y + 2.0f, 2.5f - _controller->SkinWidth(), 2e-3f);

    // Rising freely below a high ceiling reports nothing.
    _controller->GetTransform().SetPosition({0, 0.02f, 0});
    EXPECT_EQ(_controller->Move({0, 0.2f, 0}), CollisionFlags::None);
    EXPECT_NEAR(Position().y, 0.22f, 1e-4f);
}

TEST_F(CharacterControllerTest, IgnoresTriggersIgnoredLayersAndMovesNothingWhenDisabled) {
    Box("trigger", {1.5f, 1, 0}, {1, 2, 4}).SetIsTrigger(true);
    Box("ghost", {3, 1, 0}, {1, 2, 4}, 5);
    _engine.Physics().IgnoreLayerCollision(0, 5);
    Walk({3, -2, 0}, 80);
    EXPECT_NEAR(Position().x, 4.0f, 1e-3f);

    const Vec3 before = Position();
    _controller->SetEnabled(false);
    EXPECT_EQ(_controller->Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_TRUE(_controller->IsGrounded());  // the last move's flags stay
    _controller->SetEnabled(true);
    EXPECT_EQ(_controller->Move({std::numeric_limits<float>::quiet_NaN(), 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Position(), before);
}

TEST_F(CharacterControllerTest, IsAnUprightCapsuleThatQueriesFindAndThatRecoversFromOverlap) {
    _controller->GetTransform().SetRotation(Euler(0, 0, 90));  // the capsule stays upright
    _controller->GetTransform().SetLocalScale(Vec3(3.0f));     // and unscaled
    std::array<RaycastHit, 4> hits{};
    const std::size_t count = _engine.Physics().Raycast({-5, 1.8f, 0}, {1, 0, 0}, 10.0f, hits);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(hits[0].HitCollider, _controller);
    // The upper hemisphere's centre is at 1.52: 0.28 below the ray.
    EXPECT_NEAR(hits[0].Distance, 5.0f - std::sqrt(0.25f - 0.28f * 0.28f), 1e-4f);
    const Bounds bounds = _controller->Bounds();
    EXPECT_NEAR(bounds.Min().y, 0.02f, 1e-5f);
    EXPECT_NEAR(bounds.Max().y, 2.02f, 1e-5f);

    // A box dropped into the capsule: the next move pushes the capsule out first.
    Box("crate", {0.6f, 0.5f, 0}, {1, 1, 1});
    _controller->Move({0, -0.01f, 0});
    EXPECT_LE(Position().x, 0.1f - 0.5f + 1e-3f);
}

TEST_F(CharacterControllerTest, RejectsInvalidDimensions) {
    EXPECT_THROW(_controller->SetRadius(0.0f), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(_controller->SetHeight(std::numeric_limits<float>::infinity()), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(_controller->SetStepOffset(-0.1f), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(_controller->SetSlopeLimit(190.0f), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(_controller->Radius(), 0.5f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Physics
