/*
 * Checks the delivery area's geometry with real transforms and colliders: where the drop spots
 * land, how far drone collection reaches, and which surface counts as a stack column's ground. The
 * fixture supplies an unturned area and a spawn point 3 m up, and tests move or turn these and add
 * blocks as needed. Expected positions are worked out by hand from the 1.5 m grid, so a change to
 * the spacing or the column order shows up here.
 */
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected) { EXPECT_LT(glm::distance(actual, expected), 1e-4f); }

class DeliverySceneSettingsTest : public Engine::Testing::EngineTest {
protected:
    // The spawn height matters to the ground test: probes start at 3 m, above every block, and
    // reach down to -3 m.
    void SetUp() override {
        EngineTest::SetUp();
        _settings = &_engine.CreateObject("DeliveryArea").AddComponent<InventoryDeliverySceneSettings>();
        _spawn = &_engine.CreateObject("DeliverySpawnPoint");
        _spawn->GetTransform().SetPosition(Vec3(0.0f, 3.0f, 0.0f));
        _settings->SetDeliverySpawnPoint(_spawn);
    }

    // The size is the full edge length, so a block's top is its centre plus half its height. Layer
    // 0 is the only one the ground probe sees.
    Engine::Physics::BoxCollider& Block(const char* name, Vec3 centre, Vec3 size, int layer = 0) {
        auto& object = _engine.CreateObject(name);
        object.SetLayer(layer);
        object.GetTransform().SetPosition(centre);
        return object.AddComponent<Engine::Physics::BoxCollider>(size);
    }

    InventoryDeliverySceneSettings* _settings = nullptr;
    Engine::SceneObject* _spawn = nullptr;
};

TEST_F(DeliverySceneSettingsTest, DropSpotsAreTwoRowsOfFourTurnedAndScaledByTheArea) {
    _spawn->GetTransform().SetPosition(Vec3(10.0f, 0.0f, 5.0f));
    ExpectNear(_settings->GetDropPosition(0), Vec3(10.0f, 0.0f, 5.0f));
    // Index 5 is the second spot of the second row: 1.5 along x and 1.5 along z from the spawn.
    ExpectNear(_settings->GetDropPosition(5), Vec3(11.5f, 0.0f, 6.5f));
    _settings->GetTransform().SetEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    _settings->GetTransform().SetLocalScale(Vec3(2.0f));
    _settings->GetTransform().SetPosition(Vec3(-50.0f, 0.0f, 0.0f));  // a point would move; an offset does not
    // Yaw 90 turns local +x into world -z and the scale doubles 1.5 to 3, so z is 5 - 3 = 2. For
    // index 4, local +z becomes world +x, and x is 10 + 3 = 13.
    ExpectNear(_settings->GetDropPosition(1), Vec3(10.0f, 0.0f, 2.0f));
    ExpectNear(_settings->GetDropPosition(4), Vec3(13.0f, 0.0f, 5.0f));
    // Indices wrap both ways: 8 is spot 0 again and -1 is spot 7.
    ExpectNear(_settings->GetDropPosition(8), _settings->GetDropPosition(0));
    ExpectNear(_settings->GetDropPosition(-1), _settings->GetDropPosition(7));

    _settings->SetDeliverySpawnPoint(nullptr);
    try {
        (void)_settings->GetDropPosition(0);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Delivery requires an explicitly assigned Delivery Spawn Point.");
    }
}

TEST_F(DeliverySceneSettingsTest, DroneCollectionCoversTheDropSpotsAndTheStopWidenedByTheMargin) {
    // Drop spots span x 0 to 4.5 and z 0 to 1.5; the margin is 4.
    EXPECT_EQ(_settings->DroneCollectionMargin(), 4.0f);
    // This is the far corner, 4.5 + 4 and 1.5 + 4, and points on the edge count as inside. The
    // next check differs only in height and shows that 2.8 itself is out.
    EXPECT_TRUE(_settings->IsInDroneCollection(Vec3(8.5f, 2.79f, 5.5f), std::nullopt));
    EXPECT_FALSE(_settings->IsInDroneCollection(Vec3(8.5f, 2.8f, 5.5f), std::nullopt));
    EXPECT_FALSE(_settings->IsInDroneCollection(Vec3(8.51f, 0.0f, 0.0f), std::nullopt));
    EXPECT_TRUE(_settings->IsInDroneCollection(Vec3(-4.0f, 0.0f, -4.0f), std::nullopt));
    EXPECT_FALSE(_settings->IsInDroneCollection(Vec3(16.0f, 0.0f, 0.0f), std::nullopt));
    // A stop at x = 12 moves the edge to 12 + 4 = 16, which the same point fails to reach without
    // the stop. The stop's height of 5 has no effect.
    EXPECT_TRUE(_settings->IsInDroneCollection(Vec3(16.0f, 0.0f, 0.0f), Vec3(12.0f, 5.0f, 0.0f)));

    // NaN and infinity need the finite check; -0.1 is finite and is refused for its sign.
    for (const float bad : {-0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        _settings->SetDroneCollectionMargin(bad);
        try {
            (void)_settings->IsInDroneCollection(Vec3(0.0f), std::nullopt);
            FAIL();
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Drone collection margin must be finite and nonnegative.");
        }
    }
}

TEST_F(DeliverySceneSettingsTest, StackGroundIsTheHighestStillUpwardDefaultLayerHitBelowOneMetre) {
    // Reaches from x -8 to 12 and z -7 to 13 with its top at 0, so it lies under all 32 columns.
    // Each block below stands over one probe point, and where the block is rejected the floor must
    // be found instead.
    auto& floor = Block("Floor", Vec3(2.0f, -0.5f, 3.0f), Vec3(20.0f, 1.0f, 20.0f));
    Block("Pallet", Vec3(1.5f, 0.25f, 0.75f), Vec3(0.5f));                   // column 9: top at 0.5
    Block("Shelf", Vec3(0.0f, 1.1f, 0.0f), Vec3(0.5f, 0.2f, 0.5f));          // column 0: top at 1.2, too high
    Block("Sensor", Vec3(3.0f, 0.5f, 0.0f), Vec3(0.5f)).SetIsTrigger(true);  // column 2
    Block("Other layer", Vec3(4.5f, 0.5f, 0.0f), Vec3(0.5f), 3);             // column 3
    auto& crate = Block("Crate", Vec3(1.5f, 0.3f, 0.0f), Vec3(0.5f));        // column 1, a body
    // Even a kinematic body is not ground, since it can be moved away from under a stack.
    crate.Object().AddComponent<Engine::Physics::RigidBody>().SetIsKinematic(true);

    struct Case {
        std::int32_t Column;
        Vec3 Ground;
    };
    // Column 21 is drop spot 5 at (1.5, 1.5) plus 3 m of depth, so z is 4.5. Only column 9 rests
    // on something other than the floor, the pallet at 0.5.
    const Case cases[] = {
        {0, Vec3(0.0f, 0.0f, 0.0f)},  {1, Vec3(1.5f, 0.0f, 0.0f)},   {2, Vec3(3.0f, 0.0f, 0.0f)},
        {3, Vec3(4.5f, 0.0f, 0.0f)},  {9, Vec3(1.5f, 0.5f, 0.75f)},  {13, Vec3(1.5f, 0.0f, 2.25f)},
        {21, Vec3(1.5f, 0.0f, 4.5f)}, {31, Vec3(4.5f, 0.0f, 5.25f)},
    };
    for (const auto& c : cases) {
        const auto ground = _settings->StackGround(c.Column);
        ASSERT_TRUE(ground.has_value()) << c.Column;
        ExpectNear(*ground, c.Ground);
    }
    // Found grounds are cached; a column without ground gives none and is not cached.
    floor.Object().GetTransform().SetPosition(Vec3(100.0f, -0.5f, 0.0f));
    _engine.Step(0.02);
    ExpectNear(*_settings->StackGround(0), Vec3(0.0f));
    // Column 30 was not asked for while the floor was in place, so nothing is cached and its probe
    // at (3, 5.25) finds no ground. Column 0 keeps its earlier answer though the floor is gone.
    EXPECT_FALSE(_settings->StackGround(30).has_value());
    floor.Object().GetTransform().SetPosition(Vec3(2.0f, -0.5f, 3.0f));
    _engine.Step(0.02);
    // Succeeds only because the miss above was not remembered.
    EXPECT_TRUE(_settings->StackGround(30).has_value());
    EXPECT_THROW((void)_settings->StackGround(32), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)_settings->StackGround(-1), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
