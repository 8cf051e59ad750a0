// Lane fronts and bins read from the scene's shelves and trash bins.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/staff/world/employee_scene_places.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {
namespace {

namespace Client = Inventory::Client;

class EmployeeScenePlacesTest : public Engine::Testing::EngineTest {
protected:
    // Each call makes a new shelf object with one lane, even for a shelf id already used. Two
    // calls with "shelf.2" therefore give two fixtures with the same id, each with its own lane.
    Client::ShelfLaneEntity& AddShelf(const std::string& shelfId, const std::string& laneId, Engine::Vec3 at) {
        auto& shelf = _engine.CreateObject("Shelf " + shelfId);
        shelf.GetTransform().SetPosition(at);
        shelf.AddComponent<Client::ShelfFixture>().SetEntityId(shelfId);
        auto& laneObject = shelf.CreateChild("Lane " + laneId);
        // The lane sits 1.2 above its shelf so that the two heights differ. For a shelf at 0.5 the
        // lane is at 1.7, and a result of 0.5 can only come from the shelf.
        laneObject.GetTransform().SetLocalPosition({0.0f, 1.2f, 0.0f});
        auto& lane = laneObject.AddComponent<Client::ShelfLaneEntity>();
        lane.Configure(laneId, _catalog, Inventory::Shared::ShelfStorageType::Ambient);
        return lane;
    }
    Engine::SceneObject& AddBin(const std::string& id, Engine::Vec3 at) {
        auto& object = _engine.CreateObject("Bin " + id);
        object.SetActive(false);  // scene values go in before the bin is first active
        object.GetTransform().SetPosition(at);
        object.AddComponent<Client::TrashBinEntity>();
        // An empty id leaves the interaction target out altogether, which gives the test a bin
        // without an id.
        if (!id.empty()) {
            object.AddComponent<Interaction::InteractionTarget>().SetSceneValues(id, "垃圾桶", "丢弃");
        }
        object.SetActive(true);
        // Returned so that a test can switch the finished bin off again.
        return object;
    }
    Engine::Scene Active() { return _engine.Scenes().ActiveScene(); }

    std::shared_ptr<Inventory::Shared::ProductCatalog> _catalog = std::make_shared<Inventory::Shared::ProductCatalog>();
};

TEST_F(EmployeeScenePlacesTest, ALaneFrontIsFoundByShelfAndLaneAndStandsOnTheShelfFloor) {
    // This shelf also has a "lane.a", so a search that ignored the shelf id would stop at the
    // wrong one.
    AddShelf("shelf.1", "lane.a", {1.0f, 0.0f, 2.0f});
    auto& wanted = AddShelf("shelf.2", "lane.a", {5.0f, 0.5f, 2.0f});
    AddShelf("shelf.2", "lane.b", {9.0f, 0.5f, 2.0f});
    const auto front = EmployeeScenePlaces::LaneFront(Active(), "shelf.2", "lane.a");
    ASSERT_TRUE(front.has_value());
    const auto expected = wanted.CustomerStandingPosition();
    EXPECT_FLOAT_EQ(front->X, expected.x);
    EXPECT_FLOAT_EQ(front->Y, 0.5f);  // the shelf's floor, not the lane's height
    EXPECT_FLOAT_EQ(front->Z, expected.z);
    EXPECT_GT(std::hypot(front->X - 5.0f, front->Z - 2.0f), 0.8f);  // in front of the shelf

    EXPECT_FALSE(EmployeeScenePlaces::LaneFront(Active(), "shelf.3", "lane.a"));
    // Both ids exist in the scene, but not together: "lane.b" belongs to "shelf.2".
    EXPECT_FALSE(EmployeeScenePlaces::LaneFront(Active(), "shelf.1", "lane.b"));
    // Only the lane's own object is switched off; its shelf stays active.
    wanted.Object().SetActive(false);
    EXPECT_FALSE(EmployeeScenePlaces::LaneFront(Active(), "shelf.2", "lane.a"));
}

TEST_F(EmployeeScenePlacesTest, BinsComeInIdOrderWithAStandingPointInFront) {
    // Added in reverse order, so the result below depends on the sort and not on creation order.
    AddBin("bin.2", {4.0f, 0.0f, 0.0f});
    AddBin("bin.1", {-4.0f, 0.0f, 0.0f});
    AddBin("", {0.0f, 0.0f, 0.0f});                              // no id: not a bin employees can name
    AddBin("bin.3", {0.0f, 0.0f, 8.0f}).SetActive(false);        // inactive
    const auto bins = EmployeeScenePlaces::Bins(Active());
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0].Id, "bin.1");
    EXPECT_EQ(bins[1].Id, "bin.2");
    // The bin stands at x 4 and z 0, so this measures the distance on the floor and accepts any
    // facing.
    EXPECT_NEAR(std::hypot(bins[1].Point.X - 4.0f, bins[1].Point.Z), EmployeeScenePlaces::BinStandingDistance, 1e-4f);
    EXPECT_FLOAT_EQ(bins[1].Point.Y, 0.0f);

    EmployeeStorePlaces places;
    EmployeeScenePlaces::Bind(Active(), places);
    // Both functions must be set before they are called, since calling an empty std::function
    // throws.
    ASSERT_TRUE(places.Bins && places.LaneFront);
    EXPECT_EQ(places.Bins().size(), 2u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::World
