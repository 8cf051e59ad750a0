// The road of the store scene: the lane cars on the road the store day's traffic model assumes, the trucks' road
// in a lane with their stop in front of the delivery area, and nothing of it on the customers' navigation mesh.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

class StoreSceneTrafficTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
};

TEST_F(StoreSceneTrafficTest, TheCarsAndTrucksDriveOnTheRoadAndTheTrucksStopInFrontOfTheDeliveryArea) {
    ASSERT_NE(store->Traffic, nullptr);
    const auto& traffic = *store->Traffic;
    auto scene = _engine.Scenes().ActiveScene();
    EXPECT_EQ(scene.FindLastComponent<StoreDay::StreetTrafficSceneRoot>(), traffic.Cars) << "the one the store binds";
    EXPECT_EQ(scene.FindLastComponent<Features::Orders::Client::Scene::DeliveryTruckScene>(), traffic.Trucks);

    // One car a lane, each lane inside the road's half width of its centre line, the lanes apart.
    const auto routes = traffic.Cars->Routes();
    ASSERT_EQ(routes.size(), 2U);
    for (const auto& route : routes) {
        EXPECT_LE(std::abs(route.Z - StoreDay::TrafficWiring::RoadCentreZ) + route.HalfWidth,
                  StoreDay::TrafficWiring::RoadHalfWidth);
    }
    EXPECT_NE(routes[0].Direction, routes[1].Direction) << "one lane each way";
    ASSERT_TRUE(traffic.Cars->CrosswalkAreas());

    // The trucks come along the eastbound lane from out of sight, stop in front of the delivery area and go on.
    const auto& trucks = *traffic.Trucks;
    const Vec3 first = trucks.Point(0.0F);
    const Vec3 stop = trucks.Point(trucks.StopDistance());
    const Vec3 last = trucks.Point(trucks.Length());
    EXPECT_LT(first.x, -30.0F);
    EXPECT_GT(last.x, 30.0F);
    const auto delivery = store->Delivery->Object().GetTransform().Position();
    EXPECT_NEAR(stop.x, delivery.x, 0.5F) << "unloading in front of the delivery area";
    for (const float distance : {0.0F, trucks.StopDistance(), trucks.Length()}) {
        const auto at = trucks.Point(distance);
        EXPECT_NEAR(at.z, StoreSceneTraffic::TruckLaneZ, 1e-4F);
        EXPECT_GT(trucks.Direction(distance).x, 0.99F) << "eastbound";
    }
    bool sharedLane = false;
    for (const auto& route : routes) {
        sharedLane = sharedLane || (route.Direction > 0 && std::abs(route.Z - StoreSceneTraffic::TruckLaneZ) < 0.01F);
    }
    EXPECT_TRUE(sharedLane) << "the trucks drive in the eastbound car lane, so the cars wait behind them";

    // Nobody walks on the road: the customers' mesh ends at the store's own pavement.
    Vec3 found{};
    EXPECT_TRUE(store->ShoppingNavigation()->SamplePosition({0.0F, 0.0F, -12.0F}, 0.3F, found)) << "the pavement";
    EXPECT_FALSE(store->ShoppingNavigation()->SamplePosition(stop, 0.3F, found)) << "the truck's stop";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
