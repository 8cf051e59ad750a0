/*
 * Measures and samples straight-segment drone flights and lists, for each drone record, the fields
 * its JSON form carries. Length and Sample walk the same path, from Origin through Points in
 * order, and share SegmentLength so that distance and position agree. Each WireMapping overload
 * builds its map once, in a function-local static, and returns a reference that stays valid
 * afterwards. The order of the Add calls is the order in which the fields are written, so moving
 * one changes the text.
 */
#include "features/staff/drones/shared/drone_records.hpp"

#include <cmath>
#include <numbers>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {
namespace {

constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;
// Sample compares this with two different quantities: a length in metres, and a squared horizontal
// extent, where it amounts to about 0.0032 m.
constexpr double SegmentEpsilon = 0.00001;

// Reads three components from each point without a size check, so callers need points that pass
// DroneWire::Point.
double SegmentLength(const DronePoint& a, const DronePoint& b) {
    const double dx = static_cast<double>(b[0]) - a[0];
    const double dy = static_cast<double>(b[1]) - a[1];
    const double dz = static_cast<double>(b[2]) - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// With no points the result is 0. DroneWire::SampleBattery divides it by Speed to find when a
// flight ends.
double DroneFlight::Length() const {
    double total = 0.0;
    const DronePoint* from = &Origin;
    for (const auto& point : Points) {
        total += SegmentLength(*from, point);
        from = &point;
    }
    return total;
}

DronePoint DroneFlight::Sample(std::int64_t clock, float& yaw, std::int32_t& corner) const {
    // Metres flown: milliseconds times m/s times 0.001, so 2500 ms at 2 m/s is 5. A clock before
    // StartedAt counts as zero elapsed, and a held flight as zero distance whatever the clock.
    double d = Held ? 0.0 : static_cast<double>(std::max<std::int64_t>(0, clock - StartedAt)) * Speed * 0.001;
    corner = 0;
    const DronePoint* from = &Origin;
    for (const auto& point : Points) {
        const double length = SegmentLength(*from, point);
        // Skipping near-zero segments avoids dividing by their length below; they still advance
        // corner.
        if (length > SegmentEpsilon) {
            const double dx = static_cast<double>(point[0]) - (*from)[0];
            const double dz = static_cast<double>(point[2]) - (*from)[2];
            // A vertical segment has no heading, so yaw keeps the caller's value or that of an
            // earlier segment.
            if (dx * dx + dz * dz > SegmentEpsilon) {
                yaw = static_cast<float>(std::atan2(dx, dz) * 180.0 / std::numbers::pi);
            }
            // The strict comparison puts a drone exactly at a corner onto the next segment: with d
            // and length both 4, d becomes 0 and the next heading applies.
            if (d < length) {
                const double t = d / length;
                DronePoint at(3);
                for (std::size_t i = 0; i < 3; ++i) {
                    at[i] = static_cast<float>((*from)[i] + (static_cast<double>(point[i]) - (*from)[i]) * t);
                }
                return at;
            }
            d -= length;
        }
        ++corner;
        from = &point;
    }
    // Past the end this is the last point, with corner equal to the number of points; with no
    // points it is Origin.
    return *from;
}

const Mapping::RecordMap<DroneFlight>& WireMapping(Mapping::Tag<DroneFlight>) {
    using T = DroneFlight;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::StartedAt>("StartedAt", Req)
                                .Add<&T::Origin>("Origin", Req)
                                .Add<&T::Points>("Points", Req)
                                .Add<&T::Speed>("Speed", Req)
                                .Add<&T::Held>("Held", Req);
    return map;
}

const Mapping::RecordMap<DroneState>& WireMapping(Mapping::Tag<DroneState>) {
    using T = DroneState;
    // Flight is the one field here added without NotNull: its key must be present, but null stands
    // for a drone with no flight plan.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PadId>("PadId", Req)
                                .Add<&T::BoxId>("BoxId", Req)
                                .Add<&T::SlotId>("SlotId", Req)
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::Clock>("Clock", Req)
                                .Add<&T::Enabled>("Enabled", Req)
                                .Add<&T::Carrying>("Carrying", Req)
                                .Add<&T::Phase>("Phase", Req)
                                .Add<&T::Notice>("Notice", Req)
                                .Add<&T::Position>("Position", Req)
                                .Add<&T::BoxDestination>("BoxDestination", Req)
                                .Add<&T::Yaw>("Yaw", Req)
                                .Add<&T::Speed>("Speed", Req)
                                .Add<&T::Remaining>("Remaining", Req)
                                .Add<&T::Flight>("Flight", Mapping::FieldRule::Required)
                                .Add<&T::Battery>("Battery", Req)
                                .Add<&T::BatteryRate>("BatteryRate", Req)
                                .Add<&T::RechargeRequired>("RechargeRequired", Req);
    return map;
}

const Mapping::RecordMap<DroneClockSample>& WireMapping(Mapping::Tag<DroneClockSample>) {
    using T = DroneClockSample;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::Clock>("Clock", Req)
                                .Add<&T::Battery>("Battery", Req)
                                .Add<&T::BatteryRate>("BatteryRate", Req)
                                .Add<&T::RechargeRequired>("RechargeRequired", Req);
    return map;
}

const Mapping::RecordMap<DroneRequest>& WireMapping(Mapping::Tag<DroneRequest>) {
    using T = DroneRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::PadId>("PadId", Req)
                                .Add<&T::Enabled>("Enabled", Req);
    return map;
}

const Mapping::RecordMap<DroneSecondSave>& WireMapping(Mapping::Tag<DroneSecondSave>) {
    using T = DroneSecondSave;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Second>("Second")
                                .Add<&T::PadId>("PadId")
                                .Add<&T::Enabled>("Enabled", Req)
                                .Add<&T::Battery>("Battery", Req)
                                .Add<&T::RechargeRequired>("RechargeRequired", Req);
    return map;
}

const Mapping::RecordMap<DroneSave>& WireMapping(Mapping::Tag<DroneSave>) {
    using T = DroneSave;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Second>("Second")
                                .Add<&T::PadId>("PadId")
                                .Add<&T::Enabled>("Enabled", Req)
                                .Add<&T::Battery>("Battery", Req)
                                .Add<&T::RechargeRequired>("RechargeRequired", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Drones::Shared
