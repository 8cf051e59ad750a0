/*
 * Exercises the record checks, flight sampling, battery arithmetic, status lines and JSON form of
 * the drone records. Most tests start from a valid value, often the one Flying builds, and change
 * one thing, so that a failure points at a single rule. The expected numbers sit on or just past
 * the limits in DroneWire, and changing a limit there means changing them here.
 */
#include "features/staff/drones/shared/drone_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {
namespace {

namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// Returns the message of the ArgumentError, or an empty string when the state passes, so one
// comparison covers both outcomes and tells a bad state from a bad flight plan.
std::string Failure(const DroneState& state) {
    try {
        DroneWire::Validate(state);
    } catch (const Foundation::ArgumentError& error) {
        return error.Message();
    }
    return {};
}

// A state that passes Validate: 10 m along +z at 2 m/s, starting at the state's own clock, which
// makes 5000 ms of flight. With a phase that may not fly, the same state is refused for its plan.
DroneState Flying(DronePhase phase = DronePhase::ToBox) {
    DroneState state;
    state.PadId = "pad.1";
    state.Phase = phase;
    state.Clock = 100;
    state.Flight = DroneFlight{100, {0, 0, 0}, {{0, 0, 10}}, 2.0f, false};
    state.Speed = 2.0f;
    return state;
}

TEST(DroneWire, StateAndFlightChecks) {
    EXPECT_EQ(Failure(DroneState{}), "");  // empty pad, box and slot ids
    EXPECT_EQ(Failure(Flying()), "");
    const std::string state = "Invalid drone state";
    const std::string flight = "Invalid drone flight plan";
    struct Case {
        std::function<void(DroneState&)> change;
        std::string message;
    };
    // Each change breaks one rule of a flying state. Carrying alone is enough for the first,
    // because Flying leaves BoxId empty. The message also shows which stage refused it: field and
    // charging breaches give the state message, while a phase that cannot fly or a bad plan gives
    // the flight message.
    const std::vector<Case> cases{
        {[](DroneState& s) { s.Carrying = true; }, state},
        {[](DroneState& s) { s.PadId = std::string(129, 'p'); }, state},
        {[](DroneState& s) { s.BoxId = "box\n1"; }, state},
        {[](DroneState& s) {
             s.Position = {0, 0};
         },
         state},
        {[](DroneState& s) {
             // Exactly the limit, which is exclusive.
             s.BoxDestination = {0, 10000.0f, 0};
         },
         state},
        {[](DroneState& s) { s.Remaining = 60001; }, state},
        {[](DroneState& s) { s.Phase = static_cast<DronePhase>(9); }, state},
        {[](DroneState& s) { s.Notice = static_cast<DroneNotice>(3); }, state},
        {[](DroneState& s) { s.Speed = 20.5f; }, state},
        {[](DroneState& s) { s.Battery = 1.01f; }, state},
        {[](DroneState& s) { s.BatteryRate = -0.0012f; }, state},
        {[](DroneState& s) { s.Yaw = std::nanf(""); }, state},
        {[](DroneState& s) { s.Phase = DronePhase::Charging; }, state},  // a charging drone does not fly
        {[](DroneState& s) {
             // The flight is removed and the box named, so that cargo is the one thing left to
             // refuse while charging.
             s.Phase = DronePhase::Charging;
             s.Flight.reset();
             s.Carrying = true;
             s.BoxId = "box.1";
         },
         state},
        {[](DroneState& s) { s.Phase = DronePhase::Grip; }, flight},
        {[](DroneState& s) { s.Phase = DronePhase::Place; }, flight},
        {[](DroneState& s) {
             // One more than MaximumFlightPoints; the 128 further down is the largest count that
             // passes.
             s.Flight->Points.assign(129, {0, 0, 1});
         },
         flight},
        {[](DroneState& s) { s.Flight->Points.clear(); }, flight},
        {[](DroneState& s) { s.Flight->Speed = 0.0f; }, flight},
        {[](DroneState& s) { s.Flight->StartedAt = 101; }, flight},
        {[](DroneState& s) {
             s.Flight->Points[0] = {0, std::nanf(""), 0};
         },
         flight},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh state for each case keeps the changes from adding up.
        auto s = Flying();
        cases[i].change(s);
        EXPECT_EQ(Failure(s), cases[i].message) << i;
    }
    auto ok = Flying();
    ok.Flight->Points.assign(128, {0, 0, 1});
    EXPECT_EQ(Failure(ok), "");
}

TEST(DroneFlight, SamplingWalksTheCornersAndHeldFlightsStayAtTheOrigin) {
    // The second corner repeats the first, giving a segment of length zero between a 4 m leg along
    // +z and a 3 m leg along +x.
    const DroneFlight flight{1000, {0, 0, 0}, {{0, 0, 4}, {0, 0, 4}, {3, 0, 4}}, 2.0f, false};
    struct Case {
        std::int64_t clock;
        DronePoint at;
        float yaw;
        std::int32_t corner;
    };
    // Distance is (clock - 1000) * 2 / 1000. At 500 the flight has not begun, so it is 0. At 3000
    // it is 4, exactly the first leg, so the drone already faces along the last one with two
    // segments passed. At 3500 it is 5, which is 1 m into the last leg. At 9000 it is 16, beyond
    // the 7 m path, so the last point is returned.
    for (const auto& c : std::vector<Case>{{500, {0, 0, 0}, 0.0f, 0},
                                           {2000, {0, 0, 2}, 0.0f, 0},
                                           {3000, {0, 0, 4}, 90.0f, 2},  // the zero-length segment counts
                                           {3500, {1, 0, 4}, 90.0f, 2},
                                           {9000, {3, 0, 4}, 90.0f, 3}}) {
        // Neither starting value is an expected result, so a match shows that Sample wrote both.
        float yaw = -1.0f;
        std::int32_t corner = -1;
        const auto at = flight.Sample(c.clock, yaw, corner);
        ASSERT_EQ(at.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(at[i], c.at[i], 1e-5) << c.clock;
        }
        EXPECT_NEAR(yaw, c.yaw, 1e-4) << c.clock;
        EXPECT_EQ(corner, c.corner) << c.clock;
    }
    auto held = flight;
    held.Held = true;
    float yaw = 45.0f;
    std::int32_t corner = -1;
    // The yaw is not compared here: a held sample still turns it to the heading of the first leg,
    // from 45 to 0.
    EXPECT_EQ(held.Sample(99999, yaw, corner), (DronePoint{0, 0, 0}));
    EXPECT_EQ(corner, 0);
    // Straight up: no horizontal extent, the yaw is kept.
    const DroneFlight climb{0, {0, 0, 0}, {{0, 5, 0}}, 1.0f, false};
    yaw = 33.0f;
    climb.Sample(1000, yaw, corner);
    EXPECT_EQ(yaw, 33.0f);
}

TEST(DroneBattery, DrainOnlyWhileWorkingChargeOnlyWhileCharging) {
    auto flying = Flying();  // 10 m at 2 m/s from its own clock: 5 s of flight
    flying.BatteryRate = -0.0001f;
    EXPECT_NEAR(DroneWire::SampleBattery(flying, 100 + 2000), 0.8f, 1e-5);
    EXPECT_NEAR(DroneWire::SampleBattery(flying, 100 + 60000), 0.5f, 1e-5);

    auto held = flying;
    held.Flight->Held = true;
    // A held flight uses no charge, so the level is exactly the stored one.
    EXPECT_EQ(DroneWire::SampleBattery(held, 5000), 1.0f);

    DroneState grip;
    grip.Phase = DronePhase::Grip;
    grip.Remaining = 1000;
    grip.BatteryRate = -0.0001f;
    // Remaining caps the drain at 1000 of the 5000 ms, which takes 0.1.
    EXPECT_NEAR(DroneWire::SampleBattery(grip, 5000), 0.9f, 1e-5);

    DroneState charging;
    charging.Phase = DronePhase::Charging;
    charging.Battery = 0.5f;
    charging.BatteryRate = 0.0001f;
    EXPECT_NEAR(DroneWire::SampleBattery(charging, 3000), 0.8f, 1e-5);
    // Unclamped this would be 0.5 + 10 = 10.5.
    EXPECT_EQ(DroneWire::SampleBattery(charging, 100000), 1.0f);
    EXPECT_EQ(DroneWire::ChargeSecondsRemaining(charging), 5);
    charging.Battery = 0.49999f;
    // About 5.0001 s are left, just past the 0.0001 s margin taken off before rounding up, so the
    // count moves to 6.
    EXPECT_EQ(DroneWire::ChargeSecondsRemaining(charging), 6);
    charging.Battery = 1.0f;
    EXPECT_EQ(DroneWire::ChargeSecondsRemaining(charging), 0);
    charging.BatteryRate = 0.0f;
    charging.Battery = 0.2f;
    EXPECT_EQ(DroneWire::ChargeSecondsRemaining(charging), 0);
    auto docked = charging;
    docked.Phase = DronePhase::Docked;
    docked.BatteryRate = 0.0001f;
    // A positive rate adds nothing outside the Charging phase.
    EXPECT_EQ(DroneWire::SampleBattery(docked, 5000), 0.2f);
}

TEST(DroneStatus, LinesForEveryPhaseAndNotice) {
    DroneState charging;
    charging.Phase = DronePhase::Charging;
    charging.Enabled = true;
    charging.Battery = 0.375f;
    charging.BatteryRate = 0.0001f;
    // 37.5 rounds to the even 38, and 0.625 at 0.0001 per ms takes 6.25 s, shown as 7. Further
    // down, 12.5 rounds to 12 and 8.75 s shows as 9.
    EXPECT_EQ(DroneWire::Status(charging), "充电中 · 38% · 7秒");
    charging.Battery = 0.125f;
    charging.Enabled = false;
    EXPECT_EQ(DroneWire::Status(charging), "已暂停 · 充电中 · 12% · 9秒");

    struct Case {
        bool enabled;
        DronePhase phase;
        DroneNotice notice;
        bool recharge;
        std::string text;
    };
    // The rows also fix the precedence: a notice wins over the phase in the first two, and being
    // disabled wins over the Full notice in the row before the last.
    for (const auto& c : std::vector<Case>{
             {true, DronePhase::ToBox, DroneNotice::Full, false, "货架已满"},
             {true, DronePhase::Seeking, DroneNotice::Blocked, false, "路径受阻"},
             {true, DronePhase::Docked, DroneNotice::None, false, "待机"},
             {true, DronePhase::ToRack, DroneNotice::None, false, "搬运中"},
             {true, DronePhase::Return, DroneNotice::None, true, "返航充电"},
             {true, DronePhase::Return, DroneNotice::None, false, "返回中"},
             {false, DronePhase::Docked, DroneNotice::Full, false, "已暂停"},
             {false, DronePhase::ToBox, DroneNotice::None, false, "返回中"},
         }) {
        DroneState state;
        state.Enabled = c.enabled;
        state.Phase = c.phase;
        state.Notice = c.notice;
        state.RechargeRequired = c.recharge;
        EXPECT_EQ(DroneWire::Status(state), c.text);
    }
}

TEST(DroneWire, SavesRulesAndRecords) {
    EXPECT_NO_THROW(DroneWire::ValidateSave(std::nullopt));
    // An empty pad id is accepted while the drone is disabled; the next line differs in being
    // enabled and is refused.
    EXPECT_NO_THROW(DroneWire::ValidateSave(DroneSave{std::nullopt, "", false, 0.0f, false}));
    EXPECT_THROW(DroneWire::ValidateSave(DroneSave{std::nullopt, "", true, 1.0f, false}), Foundation::ArgumentError);
    EXPECT_THROW(DroneWire::ValidateSave(DroneSave{std::nullopt, "pad", true, 1.5f, false}), Foundation::ArgumentError);

    const DataTables::DroneRuleData rules{3.0f, 2.0f, 4.0f, 1.0f, 800, 800, 1500};
    EXPECT_NO_THROW(DroneWire::ValidateRules(rules));
    // LoadedSpeed at 3.5 fails by exceeding EmptySpeed, not by passing a fixed limit. The NaN is
    // caught by the Finite test.
    const std::vector<std::function<void(DataTables::DroneRuleData&)>> bad{
        [](auto& r) { r.EmptySpeed = 10.5f; },      [](auto& r) { r.LoadedSpeed = 3.5f; },
        [](auto& r) { r.CruiseHeight = 2.0f; },     [](auto& r) { r.LiftOffset = std::nanf(""); },
        [](auto& r) { r.GripMilliseconds = 99; },   [](auto& r) { r.PlaceMilliseconds = 5001; },
        [](auto& r) { r.RetryMilliseconds = 400; },
    };
    for (const auto& change : bad) {
        auto r = rules;
        change(r);
        EXPECT_THROW(DroneWire::ValidateRules(r), Foundation::ArgumentError);
    }

    DroneSave save{DroneSecondSave{std::nullopt, "drone.pad.second", true, 0.5f, true}, "pad.1", true, 1.0f, false};
    const auto text = RecordJson::Write(save);
    // Comparing the whole text pins the field names, their order, the null inside the nested
    // record and 1.0 written as 1. Reordering the Add calls in WireMapping breaks it.
    EXPECT_EQ(text,
              "{\"Second\":{\"Second\":null,\"PadId\":\"drone.pad.second\",\"Enabled\":true,\"Battery\":0.5,"
              "\"RechargeRequired\":true},\"PadId\":\"pad.1\",\"Enabled\":true,\"Battery\":1,"
              "\"RechargeRequired\":false}");
    DroneSave read;
    ASSERT_TRUE(RecordJson::TryReadObject(text, read));
    EXPECT_EQ(read, save);

    // Takes the optional flight, the nested list of points and the enums through writing and
    // reading; the defaulted operator== then compares the members.
    const auto state = Flying();
    DroneState back;
    ASSERT_TRUE(RecordJson::TryReadObject(RecordJson::Write(state), back));
    EXPECT_EQ(back, state);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::Shared
