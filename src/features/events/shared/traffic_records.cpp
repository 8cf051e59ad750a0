/*
 * Computes where a lane's cars are, how fast they go and whom they pass, and checks the records
 * that carry this. A car's progress is stored as milliseconds of driving at cruising speed, not as
 * a position: TravelAt extrapolates it from the last instruction, X wraps it round the lane, and
 * Hits sweeps the lane between two such values. Validate belongs before X, whose remainder needs a
 * non-zero span. Decode refuses motions outside fixed ranges, and the mappings at the end name the
 * fields for JSON.
 */
#include "features/events/shared/traffic_records.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Shared {

void TrafficRoute::Validate() const {
    // NaN makes these range comparisons false, so without this loop a NaN speed would slip through
    // the tests below.
    for (const float value : {MinX, MaxX, Z, Y, Speed, Offset, HalfLength, HalfWidth, Height}) {
        if (!std::isfinite(value)) {
            throw Foundation::InvalidOperationError("Non-finite traffic route.");
        }
    }
    const double span = static_cast<double>(MaxX) - MinX;
    if (span < 20.0 || Speed <= 0.0F || Speed > 20.0F || Offset < 0.0F || Offset >= span || HalfLength <= 0.0F ||
        HalfWidth <= 0.0F || Height <= 0.0F || (Direction != 1 && Direction != -1)) {
        throw Foundation::InvalidOperationError("Invalid traffic route.");
    }
}

// At 8 m/s on a lane from -40 to 40 with offset 10, 12,000 ms gives 96 + 10 = 106, wrapped to 26:
// x is -14 for direction 1 and 14 for -1.
float TrafficRoute::X(double travelMilliseconds) const {
    const double span = static_cast<double>(MaxX) - MinX;
    double a = std::fmod(travelMilliseconds * 0.001 * Speed + Offset, span);
    if (a < 0.0) {
        a += span;
    }
    return static_cast<float>(Direction == 1 ? MinX + a : MaxX - a);
}

bool TrafficRoute::Hits(double travelBefore, double travelAfter, float x, float y, float z, float radius) const {
    if (!(travelAfter > travelBefore) || y + 1.8F < Y || Y + Height < y || std::fabs(z - Z) > HalfWidth + radius) {
        return false;
    }
    const double r = static_cast<double>(HalfLength) + radius;
    const double span = static_cast<double>(MaxX) - MinX;
    // A full lap reaches the whole lane. The end points alone would hide it: 88 m on an 80 m lane
    // looks like 8 m.
    if ((travelAfter - travelBefore) * 0.001 * Speed >= span) {
        return x >= MinX - r && x <= MaxX + r;
    }
    const double xb = X(travelBefore);
    const double xa = X(travelAfter);
    // Under one lap, a car that seems to have moved against its direction has passed the lane's
    // end.
    const bool wrapped = Direction == 1 ? xa < xb : xa > xb;
    if (!wrapped) {
        return x >= std::min(xa, xb) - r && x <= std::max(xa, xb) + r;
    }
    return (x >= std::max(xa, xb) - r && x <= MaxX + r) || (x >= MinX - r && x <= std::min(xa, xb) + r);
}

double TrafficMotion::TravelAt(std::int64_t clock) const {
    // Guards the division at the end.
    if (CruiseSpeed <= 0.0F) {
        return TravelMilliseconds;
    }
    const double t = static_cast<double>(std::max<std::int64_t>(0, clock - StartedAt)) * 0.001;
    double ta = 0.0;
    double v = std::max(0.0, std::min<double>(CruiseSpeed, Speed));
    if (Acceleration != 0.0F) {
        const double target = Acceleration > 0.0F ? CruiseSpeed : 0.0;
        // Time spent changing speed, at most t; zero when the target is already reached. From 7
        // m/s at -7 it is 1 s.
        ta = std::min(t, std::max(0.0, (target - Speed) / Acceleration));
        v = std::max(0.0, std::min<double>(CruiseSpeed, Speed + Acceleration * ta));
    }
    const double distance = Speed * ta + 0.5 * Acceleration * ta * ta + (t - ta) * v;
    // Metres become milliseconds at cruising speed: 3.5 m at 8 m/s is 437.5.
    return TravelMilliseconds + distance * 1000.0 / CruiseSpeed;
}

// No ramp time is needed here, as clamping the straight-line speed holds it at cruise or zero.
float TrafficMotion::SpeedAt(std::int64_t clock) const {
    const double t = static_cast<double>(std::max<std::int64_t>(0, clock - StartedAt)) * 0.001;
    return static_cast<float>(std::max(0.0, std::min<double>(CruiseSpeed, Speed + Acceleration * t)));
}

namespace {

bool Finite(double value) { return std::isfinite(value); }

// The limits are inclusive, and the time limits are relative to the clock's own milliseconds. A
// cruise speed above zero keeps TravelAt's division defined.
bool ValidMotion(const TrafficMotion& car, std::int64_t now) {
    return Finite(car.TravelMilliseconds) && car.TravelMilliseconds >= 0.0 && car.TravelMilliseconds <= 1e12 &&
           Finite(car.Speed) && car.Speed >= 0.0F && car.Speed <= 20.0F && car.SignalUntil <= now + 3000 &&
           car.StartedAt <= now && Finite(car.Acceleration) && car.Acceleration >= -7.0F &&
           car.Acceleration <= 2.2F && Finite(car.CruiseSpeed) && car.CruiseSpeed > 0.0F &&
           car.CruiseSpeed <= 20.0F && car.CruiseSpeed >= car.Speed && car.LaunchAt <= now &&
           car.AirborneUntil <= now + 6500 && Finite(car.LaunchX);
}

}  // namespace

TrafficClock TrafficClock::Decode(std::string_view payload) {
    std::optional<TrafficClock> clock;
    // The order matters: clock is dereferenced only once it holds a value, and its range is
    // settled before ValidMotion adds to it.
    if (!Mapping::RecordJson::TryRead(payload, clock) || !clock || clock->Milliseconds < 0 ||
        clock->Milliseconds > TrafficWire::MaximumMilliseconds) {
        throw Foundation::InvalidOperationError("Invalid traffic clock.");
    }
    if (clock->Cars.size() > TrafficWire::MaximumCars) {
        throw Foundation::InvalidOperationError("Invalid traffic cars.");
    }
    for (const auto& car : clock->Cars) {
        if (!ValidMotion(car, clock->Milliseconds)) {
            throw Foundation::InvalidOperationError("Invalid traffic movement.");
        }
    }
    return *clock;
}

// The map is built on the first call and lives until the program ends, so callers may keep the
// reference.
const Mapping::RecordMap<TrafficMotion>& WireMapping(Mapping::Tag<TrafficMotion>) {
    using T = TrafficMotion;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LaunchAt>("LaunchAt")
                                .Add<&T::AirborneUntil>("AirborneUntil")
                                .Add<&T::LaunchX>("LaunchX")
                                .Add<&T::TravelMilliseconds>("TravelMilliseconds")
                                .Add<&T::Speed>("Speed")
                                .Add<&T::SignalUntil>("SignalUntil")
                                .Add<&T::StartedAt>("StartedAt")
                                .Add<&T::Acceleration>("Acceleration")
                                .Add<&T::CruiseSpeed>("CruiseSpeed");
    return map;
}

const Mapping::RecordMap<TrafficClock>& WireMapping(Mapping::Tag<TrafficClock>) {
    using T = TrafficClock;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Milliseconds>("Milliseconds")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Cars>("Cars");
    return map;
}

const Mapping::RecordMap<TrafficTimeSample>& WireMapping(Mapping::Tag<TrafficTimeSample>) {
    using T = TrafficTimeSample;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Milliseconds>("Milliseconds").Add<&T::Revision>("Revision");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Traffic::Shared
