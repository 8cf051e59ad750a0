/*
 * Checks the fraction, run id and street hour functions with fixed inputs, then runs the driver
 * against the fixture's lighting. The driver test works through two fakes with public fields: a
 * step edits a field, ticks once and reads the effect from the lighting or its decor. The steps
 * share one lighting, so later ones start from the state that earlier ones left.
 */
#include "features/store_day/lighting/store_day_lighting_driver.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "features/store_day/lighting/day_lighting_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Shared::StoreDayPhase;

TEST(StoreDayLightingFraction, FollowsThePhaseAndTheDisplayedClock) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The unusable Open inputs end at 0 by two routes: a negative elapsed time is clamped, while a
    // zero or NaN duration and a NaN elapsed time take the early return. The last row has a zero
    // duration and still gives 1, because Completed does not look at the clock values.
    const struct {
        StoreDayPhase phase;
        double elapsed;
        double duration;
        float fraction;
    } cases[] = {
        {StoreDayPhase::Preparation, 300.0, 600.0, 0.0f}, {StoreDayPhase::Open, 0.0, 600.0, 0.0f},
        {StoreDayPhase::Open, 150.0, 600.0, 0.25f},       {StoreDayPhase::Open, 900.0, 600.0, 1.0f},
        {StoreDayPhase::Open, -5.0, 600.0, 0.0f},         {StoreDayPhase::Open, 100.0, 0.0, 0.0f},
        {StoreDayPhase::Open, nan, 600.0, 0.0f},          {StoreDayPhase::Open, 100.0, nan, 0.0f},
        {StoreDayPhase::Closing, 0.0, 600.0, 1.0f},       {StoreDayPhase::Completed, 0.0, 0.0, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreDayLightingFraction(c.phase, c.elapsed, c.duration), c.fraction)
            << static_cast<int>(c.phase) << " " << c.elapsed << "/" << c.duration;
    }
}

TEST(SeasonalLightingRunId, NamesTheRunAndEffectOnlyWhileTheAtmosphereIsActive) {
    const SeasonalEventView active{true, true, true, "run-7", "snow", 17.5f};
    EXPECT_EQ(SeasonalLightingRunId(active), "run-7/snow");
    EXPECT_EQ(SeasonalStreetHour(active), 17.5f);
    EXPECT_EQ(SeasonalLightingRunId(std::nullopt), "");
    EXPECT_EQ(SeasonalStreetHour(std::nullopt), 18.0f);
    // Clears one condition per pass on a fresh copy of the full event, which shows that each of
    // the three is needed by itself.
    for (int flag = 0; flag < 3; ++flag) {
        SeasonalEventView view = active;
        (flag == 0 ? view.ClientReady : flag == 1 ? view.HasAtmosphereEffect : view.ActivePhase) = false;
        EXPECT_EQ(SeasonalLightingRunId(view), "") << flag;
    }
    SeasonalEventView noHour = active;
    noHour.StreetStartHour.reset();
    EXPECT_EQ(SeasonalStreetHour(noHour), 18.0f);
}

class FakeClock final : public IStoreDayLightingClock {
public:
    StoreDayPhase PhaseValue = StoreDayPhase::Preparation;
    double Elapsed = 0.0;
    StoreDayPhase Phase() const override { return PhaseValue; }
    double DisplayedElapsedSeconds() const override { return Elapsed; }
    double BusinessDayDurationSeconds() const override { return 600.0; }
};

class FakeEvents final : public ISeasonalEventSource {
public:
    std::optional<SeasonalEventView> Event;
    std::optional<SeasonalEventView> CurrentEvent() const override { return Event; }
};

class StoreDayLightingDriverTest : public Testing::DayLightingTest {};

TEST_F(StoreDayLightingDriverTest, EachTickPassesTheEventAndRendersTheDayFraction) {
    FakeClock clock;
    FakeEvents events;
    _decor->SetProfile(std::make_shared<SeasonalAtmosphereProfile>());
    const StoreDayLightingDriver driver(clock, &events);
    _lighting->Bind();

    driver.Tick(*_lighting);
    EXPECT_NEAR(_lighting->LastRenderedFraction(), 0.0f, 1e-6f);
    clock.PhaseValue = StoreDayPhase::Open;
    clock.Elapsed = 300.0;
    driver.Tick(*_lighting);
    EXPECT_NEAR(_lighting->LastRenderedFraction(), 0.5f, 1e-6f);
    // Elapsed stays at 300 of 600, which gave 0.5 while Open, so the step to 1 comes from the
    // phase alone.
    clock.PhaseValue = StoreDayPhase::Closing;
    driver.Tick(*_lighting);
    EXPECT_NEAR(_lighting->LastRenderedFraction(), 1.0f, 1e-6f);

    events.Event = SeasonalEventView{true, true, true, "run-7", "snow", 17.0f};
    driver.Tick(*_lighting);
    EXPECT_EQ(_decor->RunId(), "run-7/snow");
    EXPECT_TRUE(_decor->IsPresented());
    // With the phase cleared the next tick passes an empty run id, and that takes the decor down.
    events.Event->ActivePhase = false;
    driver.Tick(*_lighting);
    EXPECT_EQ(_decor->RunId(), "");
    EXPECT_FALSE(_decor->IsPresented());

    // A null source has to act like a source without an event; Tick must not dereference it.
    const StoreDayLightingDriver withoutEvents(clock, nullptr);
    withoutEvents.Tick(*_lighting);
    EXPECT_EQ(_decor->RunId(), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
