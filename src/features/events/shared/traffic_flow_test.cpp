/*
 * Pins the traffic arithmetic with hand-computed numbers, from a lane's geometry up to the stepped
 * flow and the encoded clock. Route tests call X and Hits directly; flow tests tick a TrafficFlow,
 * then turn a car's travel back into a position through its route. Clock tests write records to
 * JSON and expect Decode to take or refuse them with an exact message. The shared lane is 80 m
 * long at 8 m/s, so one loop takes 10,000 ms and the expected values stay round.
 */
#include "features/events/shared/traffic_flow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Shared {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// The initialiser is positional, so it must follow TrafficRoute's field order. A car here is 4 m
// long, 2 m wide and 1.5 m high.
TrafficRoute Lane(float z = -21.0F, std::int32_t direction = 1, float offset = 0.0F) {
    return TrafficRoute{-40.0F, 40.0F, z, 0.0F, 8.0F, offset, 2.0F, 1.0F, 1.5F, direction};
}

// The added failure matters: without it a route that passes Validate would pass the test too. The
// text is compared whole, so it tells a non-finite refusal from an out-of-range one.
void ExpectRouteError(TrafficRoute route, const char* text) {
    try {
        route.Validate();
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), text);
    }
}

TEST(TrafficRouteTest, RoutesAreCheckedAndPlaceTheirCar) {
    auto route = Lane();
    route.MaxX = route.MinX + 20.0F;
    EXPECT_NO_THROW(route.Validate());
    route.MaxX = route.MinX + 19.9F;
    ExpectRouteError(route, "Invalid traffic route.");
    route = Lane();
    route.Direction = 0;
    ExpectRouteError(route, "Invalid traffic route.");
    route = Lane();
    // Offset must stay below the span, and 80 equals it.
    route.Offset = 80.0F;
    ExpectRouteError(route, "Invalid traffic route.");
    route = Lane();
    route.Speed = std::numeric_limits<float>::quiet_NaN();
    ExpectRouteError(route, "Non-finite traffic route.");

    EXPECT_FLOAT_EQ(Lane(-21.0F, -1, 10.0F).X(0.0), 30.0F);
    EXPECT_FLOAT_EQ(Lane().X(10'000.0), -40.0F);  // 80 m: once round the loop
}

TEST(TrafficRouteTest, HitsFollowTheCarsTravel) {
    const auto route = Lane();
    // 1 s at 8 m/s from x = -40: swept [-40, -32] widened by half length + radius.
    EXPECT_TRUE(route.Hits(0.0, 1000.0, -30.6F, 0.0F, -21.0F, 0.4F));
    // The sweep ends at -32 + 2 + 0.4 = -29.6, just short of -29.5.
    EXPECT_FALSE(route.Hits(0.0, 1000.0, -29.5F, 0.0F, -21.0F, 0.4F));
    EXPECT_FALSE(route.Hits(0.0, 1000.0, -35.0F, 0.0F, -19.5F, 0.4F));  // beside the lane
    EXPECT_FALSE(route.Hits(0.0, 1000.0, -35.0F, 2.0F, -21.0F, 0.4F));   // above the roof
    // 1.8 is added for the body's height, so its top is at -0.1, under the car's base at 0.
    EXPECT_FALSE(route.Hits(0.0, 1000.0, -35.0F, -1.9F, -21.0F, 0.4F));  // below the road
    EXPECT_TRUE(route.Hits(0.0, 10'000.0, 20.0F, 0.0F, -21.0F, 0.4F));   // a whole loop
    EXPECT_TRUE(route.Hits(9'500.0, 10'500.0, 39.0F, 0.0F, -21.0F, 0.4F));  // wrapped: [36, 40] and [-40, -36]
    EXPECT_TRUE(route.Hits(9'500.0, 10'500.0, -37.0F, 0.0F, -21.0F, 0.4F));
    EXPECT_FALSE(route.Hits(9'500.0, 10'500.0, 0.0F, 0.0F, -21.0F, 0.4F));
    EXPECT_FALSE(route.Hits(500.0, 500.0, -36.0F, 0.0F, -21.0F, 0.4F));  // a car that stood still
}

TEST(TrafficFlowTest, ACarSlowsForTheStandingCarAhead) {
    TrafficObstacle standing{10.0F, 0.0F, -21.0F, 2.0F, 1.0F};
    // 10 m between centres, less 2 m for each half length and the 3 m gap, leaves 3 m.
    const float clearance = TrafficFlow::Clearance(0.0F, 0.0F, -21.0F, 1.0F, 0.0F, 2.0F, 1.0F, standing, 3.0F);
    EXPECT_FLOAT_EQ(clearance, 3.0F);
    EXPECT_TRUE(std::isinf(TrafficFlow::Clearance(0.0F, 0.0F, -21.0F, -1.0F, 0.0F, 2.0F, 1.0F, standing, 3.0F)));
    EXPECT_TRUE(std::isinf(TrafficFlow::Clearance(0.0F, 3.0F, -21.0F, 1.0F, 0.0F, 2.0F, 1.0F, standing, 3.0F)));

    // Two cars in one lane: the one 10 m behind the stopped one targets sqrt(30) m/s.
    auto back = Lane();
    auto front = Lane(-21.0F, 1, 10.0F);
    TrafficFlow flow({back, front});
    flow.Cars()[0].Speed = 8.0F;
    flow.Cars()[1].AirborneUntil = 0;
    const std::vector<TrafficObstacle> wall{{-27.0F, 0.0F, -21.0F, 0.1F, 4.0F}};  // holds the front car at x = -30
    flow.Tick(1000, 1000, wall);
    EXPECT_NEAR(flow.Cars()[0].Speed, std::sqrt(30.0F), 1e-4);
}

TEST(TrafficFlowTest, ACarYieldsAtACrosswalkAndThenPullsAwayBlinking) {
    TrafficFlow flow({Lane()});
    const TrafficObstacle pedestrian{-16.0F, 0.0F, -23.0F + 2.0F, 0.4F, 5.4F};
    std::int64_t clock = 0;
    double before = 0.0;
    bool hit = false;
    // 200 steps of 50 ms are 10 s, enough for a whole loop at 8 m/s, so only yielding keeps the
    // car short of x = -16.
    for (int step = 0; step < 200; ++step) {
        clock += 50;
        before = flow.Cars()[0].TravelMilliseconds;
        flow.Tick(50, clock, {pedestrian});
        hit = hit || flow.Routes()[0].Hits(before, flow.Cars()[0].TravelMilliseconds, -16.0F, 0.0F, -21.0F, 0.4F);
    }
    EXPECT_EQ(flow.Cars()[0].Speed, 0.0F);
    // The car's centre must be short of -20.8, so its front stays more than 2.4 m from the near
    // edge of the pedestrian.
    EXPECT_LT(flow.Routes()[0].X(flow.Cars()[0].TravelMilliseconds), -16.0F - 0.4F - 2.0F - 2.4F);
    EXPECT_FALSE(hit);  // the stopped car never reached the person it waited for

    // With the obstacle gone, one step is enough to move off; the signal ends at 10,050 + 2,400 =
    // 12,450.
    flow.Tick(50, clock + 50, {});
    EXPECT_GT(flow.Cars()[0].Speed, 0.0F);
    EXPECT_EQ(flow.Cars()[0].SignalUntil, clock + 50 + 2400);
}

TEST(TrafficFlowTest, ALaunchedCarComesBackStoppedAtTheStartOfItsLane) {
    TrafficFlow flow({Lane(-21.0F, 1, 10.0F)});
    auto& car = flow.Cars()[0];
    car.TravelMilliseconds = 3210.0;
    car.LaunchAt = 1000;
    car.AirborneUntil = 7000;
    car.LaunchX = flow.Routes()[0].X(car.TravelMilliseconds);
    // 50 ms before landing the car is still frozen, travel included.
    flow.Tick(50, 6950, {});
    EXPECT_EQ(car.Speed, 0.0F);
    EXPECT_EQ(car.TravelMilliseconds, 3210.0);
    flow.Tick(50, 7000, {});
    EXPECT_EQ(car.AirborneUntil, 0);
    EXPECT_EQ(car.Speed, 0.0F);
    // Period 10,000 ms, shift 1,250 ms: the next lap boundary is 8,750, one millisecond past it.
    EXPECT_DOUBLE_EQ(car.TravelMilliseconds, 8751.0);
    EXPECT_NEAR(flow.Routes()[0].X(car.TravelMilliseconds), -40.0F + 0.008F, 1e-4);
    // Decode's limits must also hold for a restarted car, for example a start time no later than
    // 7000 and a cruise speed above zero.
    const auto text = Mapping::RecordJson::Write(TrafficClock{7000, 1, flow.Cars()});
    EXPECT_NO_THROW(TrafficClock::Decode(text));
}

TEST(TrafficClockTest, DecodeRefusesClocksAndMovementsOutOfRange) {
    TrafficMotion car{0, 0, 0.0F, 100.0, 5.0F, 0, 0, 0.0F, 8.0F};
    auto text = [](std::int64_t ms, std::vector<TrafficMotion> cars) {
        return Mapping::RecordJson::Write(TrafficClock{ms, 1, std::move(cars)});
    };
    // The unchanged car is accepted first, so a later refusal comes from the one field altered.
    EXPECT_NO_THROW(TrafficClock::Decode(text(1000, {car})));
    auto expect = [](const std::string& payload, const char* message) {
        try {
            TrafficClock::Decode(payload);
            ADD_FAILURE() << payload;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), message) << payload;
        }
    };
    expect("null", "Invalid traffic clock.");
    expect("{", "Invalid traffic clock.");
    expect(text(-1, {}), "Invalid traffic clock.");
    expect(text(315'360'000'001, {}), "Invalid traffic clock.");
    // Nine valid cars, so only the count above 8 can be refused.
    expect(text(1000, std::vector<TrafficMotion>(9, car)), "Invalid traffic cars.");
    // At clock 1000 the latest signal is 4000 and the latest landing 7500; the faults step past
    // such bounds, one per lambda.
    const std::vector<std::function<void(TrafficMotion&)>> faults = {
        [](TrafficMotion& m) { m.TravelMilliseconds = 1e12 + 1.0; },
        [](TrafficMotion& m) { m.TravelMilliseconds = -1.0; },
        [](TrafficMotion& m) { m.Speed = 9.0F; },  // above the cruise speed
        [](TrafficMotion& m) { m.SignalUntil = 4001; },
        [](TrafficMotion& m) { m.StartedAt = 1001; },
        [](TrafficMotion& m) { m.Acceleration = 2.3F; },
        [](TrafficMotion& m) { m.CruiseSpeed = 0.0F; },
        [](TrafficMotion& m) { m.AirborneUntil = 7501; },
        [](TrafficMotion& m) { m.LaunchAt = 1001; },
    };
    for (const auto& fault : faults) {
        auto bad = car;
        fault(bad);
        expect(text(1000, {bad}), "Invalid traffic movement.");
    }
}

TEST(TrafficMotionTest, InstructionsExtrapolateTowardCruiseOrStop) {
    const TrafficMotion accelerating{0, 0, 0.0F, 0.0, 0.0F, 0, 1000, 2.0F, 8.0F};
    // Two seconds after the start at 1000, an acceleration of 2 gives 4 m/s; at 10,000 the raw 18
    // is held at 8.
    EXPECT_FLOAT_EQ(accelerating.SpeedAt(3000), 4.0F);
    EXPECT_FLOAT_EQ(accelerating.SpeedAt(10'000), 8.0F);
    // 4 s to reach 8 m/s (16 m), then 1 s at 8 m/s: 24 m = 3,000 ms of travel.
    EXPECT_DOUBLE_EQ(accelerating.TravelAt(6000), 3000.0);
    const TrafficMotion braking{0, 0, 0.0F, 500.0, 7.0F, 0, 0, -7.0F, 8.0F};
    // 500 + 437.5 = 937.5; the remaining 4 s add nothing.
    EXPECT_DOUBLE_EQ(braking.TravelAt(5000), 500.0 + 3.5 * 1000.0 / 8.0);  // stops after 1 s and 3.5 m
    EXPECT_FLOAT_EQ(braking.SpeedAt(5000), 0.0F);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Shared
