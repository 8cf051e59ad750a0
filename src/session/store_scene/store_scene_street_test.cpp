/*
 * Checks the street as part of a fully built store, once as data and once as ground to walk on.
 * The first test compares the portals and routes with what the street root reports and binds it;
 * the second asks the shopping navigation for paths along both routes and between the street and
 * the customer entry.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

class StoreSceneStreetTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
        navigation = store->ShoppingNavigation();
    }

    static Vec3 At(const Engine::SceneObject* object) { return object->GetTransform().Position(); }

    // The corners of the complete path between the mesh points nearest to `from` and `to` (none: no such path).
    std::vector<Vec3> Path(Vec3 from, Vec3 to) {
        // Both ends are first moved to the nearest mesh point within 0.3 m. A failure at either
        // end or in the path search gives an empty list, which the size checks below report as a
        // missing path.
        Vec3 start{};
        Vec3 end{};
        std::vector<Vec3> corners;
        if (!navigation->SamplePosition(from, 0.3F, start) || !navigation->SamplePosition(to, 0.3F, end) ||
            !navigation->CalculatePath(start, end, corners)) {
            return {};
        }
        return corners;
    }

    // Declared ahead of the store built from its content, so it is destroyed after the store.
    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
    std::shared_ptr<StoreSceneNavigation> navigation;
};

TEST_F(StoreSceneStreetTest, TheCustomersStreetHasPortalsAtBothEndsAndTwoRoutesAlongThePavement) {
    ASSERT_NE(store->Street, nullptr);
    auto& street = *store->Street;
    EXPECT_EQ(store->Customers->StreetPopulation(), &street.Root());
    EXPECT_EQ(street.Root().SpawnPoint(), street.SpawnPortal);
    EXPECT_EQ(street.Root().DespawnPoint(), street.DespawnPortal);
    EXPECT_EQ(street.Root().RouteCount(), 2);
    for (const std::int32_t route : {0, 1}) {
        SCOPED_TRACE(route);
        // Passing false yields the points from west to east, as the checks on the first and last
        // point require.
        const auto points = street.Root().CaptureRoute(route, false);
        ASSERT_GE(points.size(), 2U);
        EXPECT_NEAR(points.front()[0], StoreSceneStreet::WestX, 1e-4F) << "from the west portal";
        EXPECT_NEAR(points.back()[0], StoreSceneStreet::EastX, 1e-4F) << "to the east portal";
        for (const auto& point : points) {
            EXPECT_LT(point[2], -10.0F) << "out on the street";
        }
    }
    // The street binds as it stands.
    Foundation::Event<float> frames;
    EXPECT_NO_THROW(street.Root().Bind(std::make_shared<Features::Customers::Client::StandInStreetCharacterCatalog>(),
                                       &frames, nullptr));
    // The frame event is a local of this test, so the street is unbound while that event still
    // exists.
    street.Root().Unbind();
}

TEST_F(StoreSceneStreetTest, PedestriansWalkStraightAlongTheStreetAndInToTheEntry) {
    auto& street = *store->Street;
    for (const std::int32_t route : {0, 1}) {
        SCOPED_TRACE(route);
        const auto points = street.Root().CaptureRoute(route, false);
        const Vec3 west{points.front()[0], points.front()[1], points.front()[2]};
        const Vec3 east{points.back()[0], points.back()[1], points.back()[2]};
        const auto walk = Path(west, east);
        // Stops the test on an empty path, since front() and back() below need at least one
        // corner.
        ASSERT_GE(walk.size(), 2U) << "the whole route is on the mesh";
        // Two corners are just the start and the end. Any obstacle to walk around would add a
        // corner between them.
        EXPECT_EQ(walk.size(), 2U) << "nothing stands in the way along the street";
        // The allowance equals the sampling radius in Path, which may have shifted the end by that
        // much.
        EXPECT_LT(glm::length(walk.front() - west), 0.3F);
        EXPECT_LT(glm::length(walk.back() - east), 0.3F);
        // Anywhere along it a pedestrian can turn into the store.
        for (const float x : {west.x + 1.0F, 0.25F, east.x - 1.0F}) {
            EXPECT_GE(Path({x, 0.0F, west.z}, At(store->CustomerEntry)).size(), 2U) << x;
        }
    }
    EXPECT_GE(Path(street.Root().TutorialWaitingPosition(), At(store->CustomerEntry)).size(), 2U);
    EXPECT_GE(Path(At(store->CustomerEntry), At(street.DespawnPortal)).size(), 2U) << "and back out";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
