// The curbside car on the street's road, on a host: the lane cars and the trucks stop for it where it stands in
// their way, and driving in or out it knocks down the first person it reaches since the previous sweep.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "session/store_day/testing/traffic_road_for_tests.hpp"
#include "session/store_day/wiring/delivery_truck/delivery_truck_wiring.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Curbside::Shared::CurbsidePhase;
using Features::Curbside::Shared::CurbsideState;
using Testing::HostRoad;

CurbsideState Order(std::int64_t serial, CurbsidePhase phase, std::int32_t remaining) {
    CurbsideState order;
    order.Serial = serial;
    order.Phase = phase;
    order.DurationMilliseconds = 10000;
    order.RemainingMilliseconds = remaining;
    return order;
}

// A host road whose curbside car is `Car` with the order `Current`; the car stands at `At`, or, with `Driving`,
// one metre along x a second of its drive from x = -10 on the kerb line z = -17 (clear of the lanes).
struct CurbsideRoad : HostRoad {
    CurbsideRoad() {
        auto& services = Host.Store->Services();
        services.CurbsideRoadOrder = [this] { return Current; };
        services.CurbsideCarAt = [this](const CurbsideState& order) -> std::optional<TrafficWiring::Position> {
            if (!Driving) {
                return At;
            }
            const float driven = static_cast<float>(order.DurationMilliseconds - order.RemainingMilliseconds) * 0.001f;
            return TrafficWiring::Position{-10.0f + driven, 0.0f, -17.0f};
        };
    }

    std::optional<CurbsideState> Current;
    TrafficWiring::Position At{};
    bool Driving = false;
};

TEST(CurbsideRoadTest, TheLaneCarsAndTrucksStopForTheCurbsideCarInTheirWay) {
    CurbsideRoad road;
    auto& cars = road.Road->Flow()->Cars();
    const auto start = cars;
    const float carX = road.InFront(0, 0.0f)[0];
    struct Case {
        const char* Name;
        std::optional<CurbsideState> Order;
        float Z;
        bool Held;
    };
    const std::vector<Case> cases = {
        {"a car pulling out into the lane ahead", Order(1, CurbsidePhase::Departing, 9000), -21.0f, true},
        {"a car driving in along the lane ahead", Order(1, CurbsidePhase::Approaching, 9000), -21.0f, true},
        {"a car parked in a bay beside the lane", Order(1, CurbsidePhase::Waiting, 0), -18.0f, false},
        {"no order", Order(1, CurbsidePhase::Empty, 0), -21.0f, false},
        {"no curbside scene", std::nullopt, -21.0f, false},
    };
    std::int64_t clock = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cars = start;
        road.Current = c.Order;
        road.At = {carX + 20.0f, 0.0f, c.Z};
        for (const auto end = clock + 4000; clock < end; clock += 50) {
            road.Road->SweepTrafficPlayers(clock, clock + 50);
        }
        const float front = road.InFront(0, road.Road->Flow()->Routes()[0].HalfLength)[0];
        if (c.Held) {
            EXPECT_LT(front, road.At[0] - TrafficWiring::CurbsideHalfLength) << "stopped behind the curbside car";
            EXPECT_LT(cars[0].Speed, 0.2f);
        } else {
            EXPECT_GT(front, road.At[0] + 5.0f) << "driven past it";
        }
    }
    EXPECT_TRUE(road.Planned.empty());

    // A truck stops 3 m short of the curbside car in its lane; cars in the air are out of its way.
    for (auto& car : cars) {
        car.AirborneUntil = 1;
    }
    auto& world = road.Trucks->World();
    road.Current = Order(1, CurbsidePhase::Departing, 9000);
    road.At = {-10.0f, 0.0f, -21.0f};
    Features::Orders::Shared::DeliveryTruckState truck;
    truck.Phase = Features::Orders::Shared::DeliveryTruckPhase::Arriving;
    truck.Distance = 10.0f;  // x = -20
    EXPECT_FLOAT_EQ(world.Clearance(truck), 10.0f - 3.0f - 2.6f - 3.0f);
    road.Current = Order(1, CurbsidePhase::Empty, 0);
    EXPECT_EQ(world.Clearance(truck), std::numeric_limits<float>::infinity()) << "no car without an order";
}

TEST(CurbsideRoadTest, TheCurbsideCarDrivingInOrOutKnocksDownTheFirstPersonItReaches) {
    CurbsideRoad road;
    road.Driving = true;
    const auto start = road.Road->Flow()->Cars();
    const auto peers = road.PeerIds();
    ASSERT_GE(peers.size(), 2u);
    const auto approaching = [](std::int32_t remaining) { return Order(3, CurbsidePhase::Approaching, remaining); };
    // From the previous sweep to this one the car drives 0.5 m, from x = -5 to x = -4.5 (along, from x = -5).
    struct Case {
        const char* Name;
        CurbsideState Previous;
        CurbsideState Now;
        TrafficWiring::Position At;
        bool Hit;
    };
    const std::vector<Case> cases = {
        {"2.8 m ahead of the step's end", approaching(5000), approaching(4500), {-1.7f, 0.0f, -17.0f}, true},
        {"3 m ahead of it", approaching(5000), approaching(4500), {-1.5f, 0.0f, -17.0f}, false},
        {"2.8 m behind the step", approaching(5000), approaching(4500), {-7.8f, 0.0f, -17.0f}, true},
        {"3 m behind it", approaching(5000), approaching(4500), {-8.0f, 0.0f, -17.0f}, false},
        {"1.4 m aside", approaching(5000), approaching(4500), {-4.8f, 0.0f, -15.6f}, true},
        {"1.6 m aside", approaching(5000), approaching(4500), {-4.8f, 0.0f, -15.4f}, false},
        {"1.9 m above", approaching(5000), approaching(4500), {-4.8f, 1.9f, -17.0f}, true},
        {"2.1 m above", approaching(5000), approaching(4500), {-4.8f, 2.1f, -17.0f}, false},
        {"pulling out", Order(3, CurbsidePhase::Departing, 5000), Order(3, CurbsidePhase::Departing, 4500),
         {-4.8f, 0.0f, -17.0f}, true},
        {"waiting at the kerb", Order(3, CurbsidePhase::Waiting, 5000), Order(3, CurbsidePhase::Waiting, 4500),
         {-4.8f, 0.0f, -17.0f}, false},
        {"a new order since", approaching(5000), Order(4, CurbsidePhase::Approaching, 4500), {-4.8f, 0.0f, -17.0f},
         false},
        {"parked since", approaching(5000), Order(3, CurbsidePhase::Waiting, 4500), {-4.8f, 0.0f, -17.0f}, false},
        {"not moved", approaching(5000), approaching(5000), {-5.0f, 0.0f, -17.0f}, false},
    };
    std::int64_t clock = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        road.Down.clear();
        road.Planned.clear();
        road.Bodies = {{peers[0], c.At}};
        for (const auto& order : {std::optional<CurbsideState>(), std::optional(c.Previous), std::optional(c.Now)}) {
            road.Current = order;  // none first: no order left over from the case before
            road.Road->SweepTrafficPlayers(clock, clock + 50);
            clock += 50;
        }
        ASSERT_EQ(road.Planned.size(), c.Hit ? 1u : 0u);
        if (c.Hit) {
            EXPECT_EQ(road.Planned[0].Id, peers[0]);
            EXPECT_FLOAT_EQ(road.Planned[0].Dx, 1.0f);
            EXPECT_FLOAT_EQ(road.Planned[0].Dz, 0.0f);
            EXPECT_FLOAT_EQ(road.Planned[0].Distance, 1.0f) << "the least knock-back for half a metre a step";
        }
        road.Room.StepFor(0.1);
    }

    // Two people in its way: one a step, the other in the next one.
    road.Down.clear();
    road.Bodies = {{peers[0], {-4.0f, 0.0f, -17.0f}}, {peers[1], {-3.0f, 0.0f, -17.0f}}};
    const auto queued = road.Road->HitsQueued();
    for (const std::int32_t remaining : {5000, 4500, 4000}) {
        road.Current = approaching(remaining);
        road.Road->SweepTrafficPlayers(clock, clock + 50);
        clock += 50;
        EXPECT_EQ(road.Road->HitsQueued() - queued, static_cast<std::int64_t>(road.Down.size()));
    }
    EXPECT_EQ(road.Down.size(), 2u);

    // A lane car's hit ends the sweep: the curbside car hits nobody in that step.
    road.Room.StepFor(0.1);
    road.Road->Flow()->Cars() = start;  // at x = 0, clear of the crossings
    road.Down.clear();
    road.Planned.clear();
    road.Bodies = {{peers[0], road.InFront(0, 0.3f)}, {peers[1], {-2.5f, 0.0f, -17.0f}}};
    road.Current = approaching(3000);
    road.Road->SweepTrafficPlayers(clock, clock + 50);
    ASSERT_EQ(road.Planned.size(), 1u);
    EXPECT_EQ(road.Planned[0].Id, peers[0]);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
