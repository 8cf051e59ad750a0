#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
namespace {

using Testing::EngineTest;

class PhysicsQueriesTest : public EngineTest {
protected:
    PhysicsWorld& World() { return _engine.Physics(); }

    template <class T, class... Args>
    T& Add(const char* name, Vec3 position, int layer, Args&&... args) {
        SceneObject& object = _engine.CreateObject(name);
        object.SetLayer(layer);
        object.GetTransform().SetPosition(position);
        return object.AddComponent<T>(std::forward<Args>(args)...);
    }
};

// Along +x from the origin: a sphere (surface at 1.5), a trigger box (at 3.5), a box on layer 3 (at 5.5), a
// lying capsule (at 7.5) and a box (at 9.5).
class RayRowTest : public PhysicsQueriesTest {
protected:
    void SetUp() override {
        PhysicsQueriesTest::SetUp();
        _sphere = &Add<SphereCollider>("sphere", {2, 0, 0}, 0, 0.5f);
        _trigger = &Add<BoxCollider>("trigger", {4, 0, 0}, 0, Vec3(1.0f));
        _trigger->SetIsTrigger(true);
        _layered = &Add<BoxCollider>("layered", {6, 0, 0}, 3, Vec3(1.0f));
        _capsule = &Add<CapsuleCollider>("capsule", {8.5f, 0, 0}, 0, 0.5f, 3.0f, Vec3(0.0f), CapsuleDirection::Z);
        _far = &Add<BoxCollider>("far", {10, 0, 0}, 0, Vec3(1.0f));
    }

    SphereCollider* _sphere = nullptr;
    BoxCollider* _trigger = nullptr;
    BoxCollider* _layered = nullptr;
    CapsuleCollider* _capsule = nullptr;
    BoxCollider* _far = nullptr;
};

TEST_F(RayRowTest, RaycastReturnsTheNearestHitsInOrderWithPointsAndNormals) {
    const auto all = World().RaycastAll({0, 0, 0}, {2, 0, 0}, 100.0f, AllLayers, QueryTriggerInteraction::Collide);
    ASSERT_EQ(all.size(), 5u);
    const std::array<Collider*, 5> order{_sphere, _trigger, _layered, _capsule, _far};
    const std::array<float, 5> distances{1.5f, 3.5f, 5.5f, 8.0f, 9.5f};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].HitCollider, order[i]) << i;
        EXPECT_NEAR(all[i].Distance, distances[i], 1e-5f) << i;
        EXPECT_NEAR(all[i].Point.x, distances[i], 1e-5f) << i;
        EXPECT_NEAR(all[i].Normal.x, -1.0f, 1e-5f) << i;
    }

    // A full buffer keeps the nearest ones, whatever the broad phase order.
    std::array<RaycastHit, 2> two{};
    ASSERT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, two, AllLayers, QueryTriggerInteraction::Collide), 2u);
    EXPECT_EQ(two[0].HitCollider, _sphere);
    EXPECT_EQ(two[1].HitCollider, _trigger);

    // From the far side, the box comes first; the distance limit ends the ray.
    const auto back = World().RaycastAll({12, 0, 0}, {-1, 0, 0}, 4.0f);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].HitCollider, _far);
    EXPECT_NEAR(back[0].Normal.x, 1.0f, 1e-5f);
    EXPECT_EQ(back[1].HitCollider, _capsule);
    EXPECT_NEAR(back[1].Distance, 3.0f, 1e-5f);
}

TEST_F(RayRowTest, MasksTriggersAndStartingInsideDecideWhatIsHit) {
    const auto hits = World().RaycastAll({0, 0, 0}, {1, 0, 0}, 100.0f, AllLayers & ~(1u << 3));
    ASSERT_EQ(hits.size(), 3u);  // no trigger, no layer 3
    EXPECT_EQ(hits[0].HitCollider, _sphere);
    EXPECT_EQ(hits[1].HitCollider, _capsule);
    EXPECT_EQ(hits[2].HitCollider, _far);

    // A ray that starts inside a collider does not hit it.
    const auto inside = World().RaycastAll({2, 0, 0}, {1, 0, 0}, 3.0f, AllLayers, QueryTriggerInteraction::Collide);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].HitCollider, _trigger);

    // Disabled colliders are not in the world; a zero direction hits nothing.
    _sphere->SetEnabled(false);
    std::array<RaycastHit, 4> buffer{};
    EXPECT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 2.0f, buffer), 0u);
    EXPECT_EQ(World().Raycast({0, 0, 0}, {0, 0, 0}, 100.0f, buffer), 0u);
}

TEST_F(RayRowTest, OverlapCapsuleFindsWhatItsVolumeMeets) {
    // Along the row at y = 0.9: radius 0.45 reaches y 0.45, clear of the boxes (top 0.5) but the capsule too.
    std::array<Collider*, 8> found{};
    EXPECT_EQ(
        World().OverlapCapsule({0, 0.9f, 0}, {11, 0.9f, 0}, 0.35f, found, AllLayers, QueryTriggerInteraction::Collide),
        0u);
    const std::size_t count =
        World().OverlapCapsule({0, 0.9f, 0}, {11, 0.9f, 0}, 0.45f, found, AllLayers, QueryTriggerInteraction::Collide);
    ASSERT_EQ(count, 5u);
    const auto any = [&](Collider* c) { return std::find(found.begin(), found.begin() + 5, c) != found.begin() + 5; };
    EXPECT_TRUE(any(_sphere) && any(_trigger) && any(_layered) && any(_capsule) && any(_far));

    const auto filtered = World().OverlapCapsuleAll({0, 0.9f, 0}, {11, 0.9f, 0}, 0.45f, AllLayers & ~(1u << 3));
    EXPECT_EQ(filtered.size(), 3u);  // no trigger, no layer 3

    // A point capsule is a sphere: within the capsule collider's rounded end only.
    EXPECT_EQ(World().OverlapCapsuleAll({8.5f, 0.0f, 1.9f}, {8.5f, 0.0f, 1.9f}, 0.5f).size(), 1u);
    EXPECT_EQ(World().OverlapCapsuleAll({8.5f, 0.75f, 1.75f}, {8.5f, 0.75f, 1.75f}, 0.5f).size(), 0u);
    std::array<Collider*, 2> small{};
    EXPECT_EQ(World().OverlapCapsule({0, 0, 0}, {11, 0, 0}, 0.1f, small), 2u);  // stops when the buffer is full
}

TEST_F(PhysicsQueriesTest, BoundsFollowShapeRotationAndScale) {
    BoxCollider& box = Add<BoxCollider>("box", {1, 2, 3}, 0, Vec3(2, 1, 1));
    box.GetTransform().SetRotation(Euler(0, 90, 0));
    EXPECT_NEAR(box.Bounds().Extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(box.Bounds().Extents.z, 1.0f, 1e-5f);
    EXPECT_NEAR(box.Bounds().Center.z, 3.0f, 1e-5f);

    SphereCollider& sphere = Add<SphereCollider>("sphere", {0, 0, 0}, 0, 0.5f, Vec3(0, 1, 0));
    sphere.GetTransform().SetLocalScale({1, 3, 2});
    EXPECT_NEAR(sphere.Bounds().Extents.x, 1.5f, 1e-5f);  // the largest scale
    EXPECT_NEAR(sphere.Bounds().Center.y, 3.0f, 1e-5f);   // the centre scales too

    CapsuleCollider& capsule = Add<CapsuleCollider>("capsule", {0, 0, 0}, 0, 0.5f, 4.0f);
    capsule.GetTransform().SetLocalScale({2, 1, 1});
    EXPECT_NEAR(capsule.Bounds().Extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(capsule.Bounds().Extents.y, 2.0f, 1e-5f);
    capsule.SetHeight(1.0f);  // shorter than its width: a sphere of the radius
    EXPECT_NEAR(capsule.Bounds().Extents.y, 1.0f, 1e-5f);

    EXPECT_THROW(sphere.SetRadius(-1.0f), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(CapsuleCollider(0.5f, std::nanf("")), Foundation::ArgumentOutOfRangeError);
}

TEST_F(PhysicsQueriesTest, BoxQueriesAndPenetrationMeetRoundedShapes) {
    SphereCollider& sphere = Add<SphereCollider>("sphere", {3, 0, 0}, 0, 0.5f);
    CapsuleCollider& capsule = Add<CapsuleCollider>("capsule", {0, 0, 3}, 0, 0.5f, 2.0f);

    std::array<BoxCastHit, 4> hits{};
    ASSERT_EQ(World().BoxCast({0, 0, 0}, Vec3(0.5f), IdentityRotation(), {1, 0, 0}, 10.0f, hits), 1u);
    EXPECT_EQ(hits[0].HitCollider, &sphere);
    EXPECT_NEAR(hits[0].Distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hits[0].Normal.x, -1.0f, 1e-3f);
    // Passing the sphere's bounding box corner but clear of the sphere: no contact.
    EXPECT_EQ(World().BoxCast({0, 0.8f, 0.8f}, Vec3(0.35f), IdentityRotation(), {1, 0, 0}, 10.0f, hits), 0u);
    EXPECT_EQ(World().BoxCast({0, 0.7f, 0.7f}, Vec3(0.35f), IdentityRotation(), {1, 0, 0}, 10.0f, hits), 1u);
    EXPECT_EQ(World().BoxCastAll({0, 0, 0}, Vec3(0.5f), IdentityRotation(), {0, 0, 1}, 10.0f).size(), 1u);

    std::array<Collider*, 4> found{};
    EXPECT_EQ(World().OverlapBox({0, 0, 2.1f}, Vec3(0.5f), IdentityRotation(), found), 1u);
    // The corner meets the capsule's bounding box but not the capsule; turned, a face reaches it.
    EXPECT_EQ(World().OverlapBox({0.9f, 0, 2.1f}, Vec3(0.5f), IdentityRotation(), found), 0u);
    EXPECT_EQ(World().OverlapBox({0.6f, 0, 2.4f}, Vec3(0.5f), Euler(0, 45, 0), found), 1u);
    EXPECT_EQ(World().OverlapBox({0.8f, 0, 2.2f}, Vec3(0.2f), IdentityRotation(), found), 0u);

    Vec3 direction(0.0f);
    float distance = 0.0f;
    ASSERT_TRUE(World().ComputePenetration(sphere, {3, 0, 0}, IdentityRotation(), capsule, {3.8f, 0, 0},
                                           IdentityRotation(), direction, distance));
    EXPECT_NEAR(direction.x, -1.0f, 1e-3f);
    EXPECT_NEAR(distance, 0.2f, 1e-3f);
    EXPECT_FALSE(World().ComputePenetration(sphere, {3, 0, 0}, IdentityRotation(), capsule, {4.1f, 0, 0},
                                            IdentityRotation(), direction, distance));
}

TEST_F(PhysicsQueriesTest, DynamicSpheresAndCapsulesRestOnTheirRoundedShapes) {
    Add<BoxCollider>("floor", {0, -0.5f, 0}, 0, Vec3(20, 1, 20));
    SceneObject& ball = _engine.CreateObject("ball");
    ball.GetTransform().SetPosition({0, 2, 0});
    RigidBody& ballBody = ball.AddComponent<RigidBody>();
    ball.AddComponent<SphereCollider>(0.25f);
    SceneObject& pill = _engine.CreateObject("pill");
    pill.GetTransform().SetPosition({3, 2, 0});
    pill.AddComponent<RigidBody>();
    pill.AddComponent<CapsuleCollider>(0.25f, 2.0f, Vec3(0.0f), CapsuleDirection::X);  // lying down
    for (int i = 0; i < 180; ++i) {
        _engine.Step(1.0 / 60.0);
    }
    EXPECT_NEAR(ballBody.Position().y, 0.25f, 0.02f);
    EXPECT_NEAR(pill.GetTransform().Position().y, 0.25f, 0.02f);

    // Queries see the shapes where the bodies came to rest.
    std::array<RaycastHit, 2> hits{};
    ASSERT_EQ(World().Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, hits), 2u);
    EXPECT_EQ(&hits[0].HitCollider->Object(), &ball);
    EXPECT_NEAR(hits[0].Point.y, 0.5f, 0.02f);
}

TEST_F(PhysicsQueriesTest, CollisionMaskOfFollowsTheIgnoreMatrix) {
    EXPECT_EQ(World().CollisionMaskOf(4), AllLayers);
    World().IgnoreLayerCollision(4, 7);
    World().IgnoreLayerCollision(4, 4);
    EXPECT_EQ(World().CollisionMaskOf(4), AllLayers & ~(1u << 7) & ~(1u << 4));
    EXPECT_EQ(World().CollisionMaskOf(7), AllLayers & ~(1u << 4));
    EXPECT_THROW(World().CollisionMaskOf(32), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Physics
