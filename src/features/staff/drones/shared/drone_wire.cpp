/*
 * Checks drone records and rules against fixed limits, projects a battery level forward from a
 * state, and turns a state into its status line. The Validate functions throw ArgumentError on
 * failure and share the predicates Id, Point and ValidBattery. The battery functions check nothing
 * themselves: they rely on limits that Validate enforces, such as a flight speed above zero, which
 * SampleBattery divides by. Status draws on ChargeSecondsRemaining for a charging drone and
 * otherwise takes the first line that matches.
 */
#include "features/staff/drones/shared/drone_wire.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {
namespace {

constexpr float MaximumCoordinate = 10000.0f;

// False for NaN, and for exactly 10000 because the bound is exclusive.
bool Finite(float value) noexcept { return std::isfinite(value) && std::fabs(value) < MaximumCoordinate; }

// A cast can leave a number with no enumerator in the enum, so the range is tested; the 8 must
// follow if phases are added.
bool DefinedPhase(DronePhase phase) noexcept {
    return static_cast<std::int32_t>(phase) >= 0 && static_cast<std::int32_t>(phase) <= 8;
}

bool DefinedNotice(DroneNotice notice) noexcept {
    return static_cast<std::int32_t>(notice) >= 0 && static_cast<std::int32_t>(notice) <= 2;
}

// The phases in which Validate accepts a flight plan. The reverse is not demanded: a state in one
// of them passes without a plan.
bool Flies(DronePhase phase) noexcept {
    return phase == DronePhase::ToBox || phase == DronePhase::ToRack || phase == DronePhase::Return ||
           phase == DronePhase::Recover;
}

[[noreturn]] void BadState() { throw Foundation::ArgumentError("Invalid drone state", "state"); }

}  // namespace

bool DroneWire::Id(std::string_view value) noexcept {
    if (value.size() > MaximumIdBytes || !Foundation::Text::IsValidUtf8(value)) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < value.size()) {
        const auto c = Foundation::Text::DecodeNext(value, offset);
        if (!c || Foundation::Text::IsControl(*c)) {
            return false;
        }
    }
    return true;
}

bool DroneWire::Point(const DronePoint& p) noexcept {
    // The size test has to come first, since it guards the three index reads.
    return p.size() == 3 && Finite(p[0]) && Finite(p[1]) && Finite(p[2]);
}

double DroneWire::Distance(const DronePoint& a, const DronePoint& b) noexcept {
    double sum = 0.0;
    // Points of unequal size are compared over the components both have.
    for (std::size_t i = 0; i < 3 && i < a.size() && i < b.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

bool DroneWire::ValidBattery(float value) noexcept { return std::isfinite(value) && value >= 0.0f && value <= 1.0f; }

void DroneWire::Validate(const DroneState& state) {
    const bool fields = Id(state.PadId) && Id(state.BoxId) && Id(state.SlotId) && Point(state.Position) &&
                        Point(state.BoxDestination) && state.Clock >= 0 && state.Remaining >= 0 &&
                        state.Remaining <= MaximumRemaining && DefinedPhase(state.Phase) &&
                        DefinedNotice(state.Notice) && std::isfinite(state.Yaw) && std::isfinite(state.Speed) &&
                        state.Speed >= 0.0f && state.Speed <= MaximumSpeed &&
                        (!state.Carrying || !state.BoxId.empty()) && ValidBattery(state.Battery) &&
                        std::isfinite(state.BatteryRate) && std::fabs(state.BatteryRate) <= MaximumBatteryRate;
    if (!fields) {
        BadState();
    }
    if (state.Phase == DronePhase::Charging) {
        if (state.Carrying || state.Flight) {
            BadState();
        }
        return;
    }
    if (!state.Flight) {
        return;
    }
    const auto& flight = *state.Flight;
    const bool points = !flight.Points.empty() && flight.Points.size() <= MaximumFlightPoints &&
                        std::all_of(flight.Points.begin(), flight.Points.end(), Point);
    // A state may not predate its own flight: StartedAt 101 with Clock 100 is refused.
    if (flight.StartedAt < 0 || state.Clock < flight.StartedAt || !Point(flight.Origin) || !points ||
        !std::isfinite(flight.Speed) || !(flight.Speed > 0.0f) || flight.Speed > MaximumSpeed || !Flies(state.Phase)) {
        throw Foundation::ArgumentError("Invalid drone flight plan", "state");
    }
}

void DroneWire::ValidateSave(const std::optional<DroneSave>& save) {
    // A disabled drone may be saved without a pad; an enabled one must name it.
    if (save && (!Id(save->PadId) || (save->Enabled && save->PadId.empty()) || !ValidBattery(save->Battery))) {
        throw Foundation::ArgumentError("Invalid drone save", "save");
    }
}

void DroneWire::ValidateRules(const DataTables::DroneRuleData& rules) {
    // LoadedSpeed is bounded by EmptySpeed rather than by a constant, so lowering EmptySpeed can
    // make an unchanged LoadedSpeed invalid.
    const bool ok = Finite(rules.EmptySpeed) && Finite(rules.LoadedSpeed) && Finite(rules.CruiseHeight) &&
                    Finite(rules.LiftOffset) && rules.EmptySpeed > 0.0f && rules.EmptySpeed <= 10.0f &&
                    rules.LoadedSpeed > 0.0f && rules.LoadedSpeed <= rules.EmptySpeed && rules.CruiseHeight >= 2.5f &&
                    rules.CruiseHeight <= 8.0f && rules.LiftOffset >= 0.5f && rules.LiftOffset <= 1.5f &&
                    rules.GripMilliseconds >= 100 && rules.GripMilliseconds <= 5000 && rules.PlaceMilliseconds >= 100 &&
                    rules.PlaceMilliseconds <= 5000 && rules.RetryMilliseconds >= 500 &&
                    rules.RetryMilliseconds <= 10000;
    if (!ok) {
        throw Foundation::ArgumentError("Invalid drone rules", "rules");
    }
}

float DroneWire::SampleBattery(const DroneState& state, std::int64_t clock) noexcept {
    const double elapsed = static_cast<double>(std::max<std::int64_t>(0, clock - state.Clock));
    double active = 0.0;
    if (state.BatteryRate < 0.0f) {
        if (state.Flight && !state.Flight->Held) {
            // Milliseconds of flight left after state.Clock. For 10 m at 2 m/s, StartedAt 100 and
            // Clock 1100, that is 5000 + 100 - 1100 = 4000, and the drain stops there however late
            // clock is. A flight already over gives a negative value, hence the floor of 0.
            const double end = state.Flight->Length() / state.Flight->Speed * 1000.0 +
                               static_cast<double>(state.Flight->StartedAt) - static_cast<double>(state.Clock);
            active = std::min(elapsed, std::max(0.0, end));
        } else if (state.Phase == DronePhase::Grip || state.Phase == DronePhase::Place) {
            active = std::min(elapsed, static_cast<double>(state.Remaining));
        }
    } else if (state.Phase == DronePhase::Charging) {
        active = elapsed;
    }
    return static_cast<float>(std::clamp(state.Battery + active * state.BatteryRate, 0.0, 1.0));
}

std::int32_t DroneWire::ChargeSecondsRemaining(const DroneState& state) noexcept {
    if (!(state.BatteryRate > 0.0f)) {
        return 0;
    }
    // The rate is per millisecond. Taking off 0.0001 s before rounding up absorbs float error: 0.5
    // to charge at 0.0001 per ms comes to slightly over 5 s and would otherwise show as 6.
    const double seconds = (1.0 - state.Battery) / state.BatteryRate / 1000.0 - 0.0001;
    return static_cast<std::int32_t>(std::max(0.0, std::ceil(seconds)));
}

std::string DroneWire::Status(const DroneState& state) {
    if (state.Phase == DronePhase::Charging) {
        // In the default rounding mode nearbyint takes halves to the even number, so 0.375 shows
        // 38 and 0.125 shows 12.
        const auto percent = static_cast<long long>(std::nearbyint(static_cast<double>(state.Battery) * 100.0));
        return std::string(state.Enabled ? "充电中" : "已暂停 · 充电中") + " · " + std::to_string(percent) + "% · " +
               std::to_string(ChargeSecondsRemaining(state)) + "秒";
    }
    // The order of the tests is the precedence: being disabled hides a notice, and a notice hides
    // the phase.
    if (!state.Enabled) {
        return state.Phase == DronePhase::Docked ? "已暂停" : "返回中";
    }
    if (state.Notice == DroneNotice::Full) {
        return "货架已满";
    }
    if (state.Notice == DroneNotice::Blocked) {
        return "路径受阻";
    }
    if (state.Phase == DronePhase::Docked) {
        return "待机";
    }
    if (state.Phase != DronePhase::Return) {
        return "搬运中";
    }
    return state.RechargeRequired ? "返航充电" : "返回中";
}

}  // namespace Quorvane::Pellowick::Features::Drones::Shared
