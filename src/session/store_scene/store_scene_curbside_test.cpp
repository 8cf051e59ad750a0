// The curbside kerb of the store scene: the scene the store day binds, the car parked in its bay clear of the lanes
// and the crossings, the handover point and the returned boxes' first row where players and pickers stand, and
// both routes along a set-down lane clear of the lanes.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

class StoreSceneCurbsideTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
};

TEST_F(StoreSceneCurbsideTest, TheCarParksInItsBayClearOfTheLanesWithTheHandoverWherePeopleStand) {
    auto* curbside = store->Curbside;
    ASSERT_NE(curbside, nullptr);
    EXPECT_EQ(_engine.Scenes().ActiveScene().FindLastComponent<Features::Curbside::Client::CurbsideScene>(), curbside)
        << "the one the store binds";
    EXPECT_NO_THROW(curbside->Validate());
    ASSERT_NE(curbside->Car()->GetComponent<Features::Interaction::InteractionTarget>(), nullptr);
    // What the prompt names where each is aimed at: the car's order and its carton, never the placeholder name.
    ASSERT_NE(curbside->Box(), nullptr);
    const auto* carton = curbside->Box()->Object().GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(carton, nullptr);
    EXPECT_EQ(carton->DisplayName(), "订单货箱");
    EXPECT_EQ(curbside->Car()->GetComponent<Features::Interaction::InteractionTarget>()->DisplayName(), "汽车订单");

    // Parked, the car is still on the kerb's side of the kerb line, and its body overlaps no lane.
    const auto arrival = curbside->ArrivalAnchors();
    const auto departure = curbside->DepartureAnchors();
    ASSERT_GE(arrival.size(), 2U);
    ASSERT_GE(departure.size(), 2U);
    const Vec3 stop = arrival.back().Position;
    EXPECT_EQ(departure.front().Position, stop) << "it leaves from where it stopped";
    EXPECT_GT(stop.z, StoreDay::CurbsideWiring::KerbLineZ);
    for (const auto& route : store->Traffic->Cars->Routes()) {
        EXPECT_GT(std::abs(stop.z - route.Z), StoreDay::TrafficWiring::CurbsideHalfWidth + route.HalfWidth + 0.25F)
            << "a lane car passes the parked car";
    }
    const auto& crossings = *store->Traffic->Cars->CrosswalkAreas();
    for (const auto& centre : crossings.Centers) {
        EXPECT_GT(std::abs(stop.x - centre[0]), StoreDay::TrafficWiring::CurbsideHalfLength + crossings.Width / 2.0F)
            << "not parked on a crossing";
    }
    // It comes and goes eastbound along its set-down lane, 3 m or more from the eastbound lane: neither the lane
    // cars nor the trucks wait for it, nor it for them.
    for (const auto* end : {&arrival.front(), &departure.back()}) {
        EXPECT_NEAR(end->Position.z, StoreSceneCurbside::LaneZ, 1e-4F);
        EXPECT_GT(end->Forward.x, 0.99F) << "eastbound";
    }
    for (const auto& route : store->Traffic->Cars->Routes()) {
        EXPECT_GE(std::abs(route.Z - StoreSceneCurbside::LaneZ), StoreDay::CurbsideWiring::LaneCarAcross);
    }
    EXPECT_GT(std::abs(StoreSceneTraffic::TruckLaneZ - StoreSceneCurbside::LaneZ),
              StoreDay::TrafficWiring::CurbsideHalfWidth + 1.35F + 0.25F)
        << "a truck passes the car";

    // The handover and a first row of three returned boxes stand where people walk (and pickers' paths reach),
    // within the players' 10 m of the stop.
    const auto handover = curbside->Handover()->Position();
    for (int n = 0; n < StoreDay::CurbsideWiring::ReturnRowLength; ++n) {
        SCOPED_TRACE(n);
        const Vec3 box = handover + Vec3(static_cast<float>(n) * StoreDay::CurbsideWiring::ReturnSpacing, 0.0F, 0.0F);
        Vec3 found{};
        EXPECT_TRUE(store->ShoppingNavigation()->SamplePosition(box, 0.6F, found));
        const float dx = box.x - stop.x;
        const float dz = box.z - stop.z;
        EXPECT_LE(dx * dx + dz * dz, StoreDay::CurbsideWiring::NearMeters * StoreDay::CurbsideWiring::NearMeters);
    }
    Vec3 found{};
    EXPECT_FALSE(store->ShoppingNavigation()->SamplePosition(stop, 0.3F, found)) << "the bay is no walkway";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
