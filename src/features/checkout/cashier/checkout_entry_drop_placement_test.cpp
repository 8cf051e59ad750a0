/*
 * Runs the placement search against real colliders in a small scene: a player at the origin facing
 * +Z, a held box and whatever floor or walls a test adds. Find wraps the search and returns the
 * spot or nothing, so a test can change the scene and simply ask again. The expected numbers
 * follow from the box's half extents, the padding and the first ring's radius.
 */
#include "features/checkout/cashier/checkout_entry_drop_placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
namespace Physics = Engine::Physics;

class EntryDropPlacementTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player = &_engine.CreateObject("Player");
        // Centred 0.9 up on a height of 1.8, the collider has its bottom at the player's own
        // position, which the search takes as foot height.
        player->AddComponent<Physics::BoxCollider>(Vec3(0.6f, 1.8f, 0.6f)).SetCenter(Vec3(0.0f, 0.9f, 0.0f));
        item = &_engine.CreateObject("Box");
        item->GetTransform().SetPosition(Vec3(0.0f, 1.2f, 0.6f));
        // With its one collider off and no renderer, the item gets its bounds from the last pass
        // of TryBounds.
        item->AddComponent<Physics::BoxCollider>(Vec3(0.4f, 0.3f, 0.3f)).SetEnabled(false);  // held
    }
    Engine::SceneObject& Solid(const char* name, Vec3 position, Vec3 size, Vec3 euler = Vec3(0.0f)) {
        auto& object = _engine.CreateObject(name);
        object.GetTransform().SetPosition(position);
        object.GetTransform().SetEulerAngles(euler);
        object.AddComponent<Physics::BoxCollider>(size);
        return object;
    }
    // The slab is 1 m thick and centred at -0.5, which puts its top at y 0.
    void Floor() { Solid("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f)); }
    // The default cashier stands at 50 on each axis, far beyond the widest ring of 1.8 m, so that
    // check rejects nothing unless a test passes a position.
    std::optional<Vec3> Find(Vec3 cashier = Vec3(50.0f)) {
        Vec3 position;
        Engine::Quat rotation;
        if (!CheckoutEntryDropPlacement::TryFind(item, &player->GetTransform(), cashier, position, rotation)) {
            return std::nullopt;
        }
        return position;
    }

    Engine::SceneObject* player = nullptr;
    Engine::SceneObject* item = nullptr;
};

TEST_F(EntryDropPlacementTest, TheFirstFreeSpotIsToTheRightThenToTheLeft) {
    Floor();
    auto spot = Find();
    ASSERT_TRUE(spot.has_value());
    EXPECT_NEAR(spot->x, 0.9f, 1e-3f);  // 90 degrees: to the right of a player facing +Z
    EXPECT_NEAR(spot->z, 0.0f, 1e-3f);
    // The collider is centred on the pivot, so the pivot height equals the box centre: half
    // height, padding and gap.
    EXPECT_NEAR(spot->y, 0.15f + 0.035f + 0.015f, 1e-3f);  // resting just above the floor

    // The wall's near face is at 1.1 and the padded box reaches 0.9 + 0.235 = 1.135, so the right
    // spot is lost.
    Solid("Wall", Vec3(1.2f, 1.0f, 0.0f), Vec3(0.2f, 2.0f, 6.0f));
    spot = Find();
    ASSERT_TRUE(spot.has_value());
    EXPECT_NEAR(spot->x, -0.9f, 1e-3f);

    // The cashier's own stand point on the left is never chosen: behind-right (135 degrees) is next.
    spot = Find(Vec3(-0.9f, 0.0f, 0.0f));
    ASSERT_TRUE(spot.has_value());
    EXPECT_NEAR(spot->x, 0.9f * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(spot->z, -0.9f * std::sqrt(0.5f), 1e-3f);
}

TEST_F(EntryDropPlacementTest, OnlyLevelFloorNearThePlayersHeightWillDo) {
    // Destroys the floor and steps the engine before returning, so that the next case is judged on
    // its own floor.
    const auto only = [&](Engine::SceneObject& floor) {
        const bool found = Find().has_value();
        floor.Destroy();
        _engine.Step(0.0);
        return found;
    };
    // Steeper than about 18 degrees.
    EXPECT_FALSE(only(Solid("Slope", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f), Vec3(0.0f, 0.0f, 25.0f))));
    // 0.4 m above the player's feet.
    EXPECT_FALSE(only(Solid("Raised", Vec3(0.0f, -0.1f, 0.0f), Vec3(20.0f, 1.0f, 20.0f))));
    // A strip of floor that the spot to the right would overhang.
    EXPECT_FALSE(only(Solid("Strip", Vec3(0.75f, -0.5f, 0.0f), Vec3(0.5f, 1.0f, 6.0f))));
    // The control case: the same search succeeds on a plain floor, so the refusals above come from
    // the floors and not from the set-up.
    EXPECT_TRUE(only(Solid("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f))));
}

TEST_F(EntryDropPlacementTest, TheItemAndThePlayerDoNotBlockTheirOwnPlacement) {
    Floor();
    // The held item's own solid collider in the way of the spot does not count.
    item->GetComponent<Physics::BoxCollider>()->SetEnabled(true);
    // The collider now spans z 0.1 to 0.4 and y 0.3 to 0.6, which cuts into the spot's padded box
    // but misses the rays cast at z 0, so the overlap test is the one exercised.
    item->GetTransform().SetPosition(Vec3(0.9f, 0.45f, 0.25f));
    const auto spot = Find();
    ASSERT_TRUE(spot.has_value());
    EXPECT_NEAR(spot->x, 0.9f, 1e-3f);
    Vec3 position;
    Engine::Quat rotation;
    EXPECT_FALSE(CheckoutEntryDropPlacement::TryFind(nullptr, &player->GetTransform(), Vec3(0.0f), position, rotation));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
