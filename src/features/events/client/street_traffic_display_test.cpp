#include "features/events/client/street_traffic_display.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Client {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::TrafficClock;
using Shared::TrafficMotion;
using Shared::TrafficRoute;
using Shared::TrafficTimeSample;

const TrafficRoute Lane{-40.0F, 40.0F, -21.0F, 0.0F, 8.0F, 0.0F, 2.0F, 1.0F, 1.5F, 1};

class StreetTrafficDisplayTest : public ::testing::Test {
protected:
    void Install(std::int64_t ms, std::uint64_t revision, std::vector<TrafficMotion> cars) {
        replica->Receive(Mapping::RecordJson::Write(TrafficClock{ms, revision, std::move(cars)}));
    }
    void Sample(std::int64_t ms) {
        replica->ReceiveTime(Mapping::RecordJson::Write(TrafficTimeSample{ms, replica->Revision()}));
    }
    void Frames(int count, double delta = 0.1) {
        for (int i = 0; i < count; ++i) {
            display.Present(replica.get(), delta, true);
        }
    }

    std::shared_ptr<TrafficReplica> replica = TrafficReplica::Create();
    StreetTrafficDisplay display{{StreetCarSetup{Lane}}};
    TrafficMotion cruising{0, 0, 0.0F, 0.0, 8.0F, 0, 0, 0.0F, 8.0F};
};

TEST_F(StreetTrafficDisplayTest, TheDisplayClockRunsOnAtMostTwoSecondsAndCatchesUpGently) {
    display.Present(replica.get(), 0.1, true);
    EXPECT_FALSE(display.Presenting());  // nothing before the first clock
    Install(10'000, 1, {cruising});
    Frames(1);
    EXPECT_DOUBLE_EQ(display.DisplayTime(), 10'000.0);
    Frames(30);  // 3 s without a sample
    EXPECT_NEAR(display.DisplayTime(), 12'000.0, 1e-6);

    Sample(13'500);  // 1.5 s ahead: a jump
    Frames(1);
    EXPECT_DOUBLE_EQ(display.DisplayTime(), 13'500.0);

    Sample(14'100);  // 0.5 s ahead after one more frame: caught up by at most 100 ms per second
    const double before = display.DisplayTime();
    Frames(1);
    EXPECT_NEAR(display.DisplayTime(), before + 100.0 + 10.0, 1e-6);
}

// A jump of the display clock takes the cars with it, also one too small for a car's own jump: they are not left
// to creep after the clock at a tenth above their speed.
TEST_F(StreetTrafficDisplayTest, CarsJumpWithTheDisplayClock) {
    Install(10'000, 1, {cruising});
    Frames(1);
    Sample(11'150);  // 1.05 s ahead of the display
    Frames(1);
    ASSERT_DOUBLE_EQ(display.DisplayTime(), 11'150.0);
    EXPECT_NEAR(display.Poses()[0].Position[0], Lane.X(cruising.TravelAt(11'150)), 1e-3F);
}

TEST_F(StreetTrafficDisplayTest, CarsCreepBackFlyAwayAndHideOnAMismatch) {
    Install(1000, 1, {cruising});
    Frames(1, 0.0);
    const float x0 = display.Poses()[0].Position[0];
    EXPECT_NEAR(x0, Lane.X(cruising.TravelAt(1000)), 1e-4);
    EXPECT_FLOAT_EQ(display.Poses()[0].EulerDegrees[1], 90.0F);

    // An instruction 5 cm behind what is shown: shown creeping back at a quarter metre per second.
    auto back = cruising;
    back.Speed = 0.0F;
    back.StartedAt = 1000;
    back.TravelMilliseconds = cruising.TravelAt(1000) - 0.05 / 8.0 * 1000.0;
    replica->Apply(Mapping::RecordJson::Write(TrafficClock{1000, 2, {back}}));
    Frames(1, 0.1);
    EXPECT_NEAR(display.Poses()[0].Position[0], x0 - 0.025F, 1e-4);

    auto flying = cruising;
    flying.LaunchAt = 1000;
    flying.AirborneUntil = 7000;
    flying.LaunchX = 5.0F;
    flying.StartedAt = 1000;
    replica->Apply(Mapping::RecordJson::Write(TrafficClock{1000, 3, {flying}}));
    Frames(1, 0.0);
    EXPECT_TRUE(display.Poses()[0].Visible);
    const double t = (display.DisplayTime() - 1000.0) * 0.001;
    EXPECT_NEAR(display.Poses()[0].Position[0], 5.0 - 7.0 * t, 1e-4);
    EXPECT_NEAR(display.Poses()[0].Position[1], 32.0 * t + 8.0 * t * t, 1e-4);
    Sample(4900);
    Frames(1, 0.0);
    EXPECT_FALSE(display.Poses()[0].Visible);  // 3.9 s after the launch

    StreetTrafficDisplay two{{StreetCarSetup{Lane}, StreetCarSetup{Lane}}};
    two.Present(replica.get(), 0.1, true);
    EXPECT_FALSE(two.Presenting());
    EXPECT_FALSE(two.Poses()[0].Visible);
}

TEST(StreetCrosswalksTest, TheCrossingEndsAtHalfItsWidth) {
    const StreetCrosswalks crosswalks;
    EXPECT_TRUE(crosswalks.IsCrossing({-16.0F + 1.75F, 0.0F, -23.0F + 4.0F}));
    EXPECT_FALSE(crosswalks.IsCrossing({-16.0F + 1.76F, 0.0F, -23.0F}));
    EXPECT_FALSE(crosswalks.IsCrossing({16.0F, 2.0F, -23.0F}));
    EXPECT_THROW(StreetTrafficDisplay({StreetCarSetup{Lane, 0.0F}}), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Client
