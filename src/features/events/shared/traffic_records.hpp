#pragma once

// Street traffic's contract: ids, one lane's route and its geometry, a car's motion instruction and its
// extrapolation, the clock (event 654, section 650) and the clock sample (ephemeral 1230).

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct TrafficWire {
    TrafficWire() = delete;

    static constexpr std::uint16_t Snapshot = 650;
    static constexpr std::uint16_t Event = 654;
    static constexpr std::uint16_t Pose = 1230;
    static constexpr std::uint16_t Schema = 4;
    static constexpr std::size_t MaximumCars = 8;
    static constexpr std::int64_t MaximumMilliseconds = 315'360'000'000;  // ten years
};

// One lane along the world x axis; lengths in metres.
struct TrafficRoute {
    float MinX = 0.0F;
    float MaxX = 0.0F;
    float Z = 0.0F;
    float Y = 0.0F;
    float Speed = 0.0F;   // cruising, metres per second
    float Offset = 0.0F;  // along the loop at travel 0
    float HalfLength = 0.0F;
    float HalfWidth = 0.0F;
    float Height = 0.0F;
    std::int32_t Direction = 1;

    // InvalidOperationError "Non-finite traffic route." or "Invalid traffic route.".
    void Validate() const;
    // The car's x after `travelMilliseconds` of driving at the route speed.
    float X(double travelMilliseconds) const;
    // Whether the car passed a body of `radius` at (x, y, z) while its travel went from travelBefore to
    // travelAfter; a car that did not move hits nobody.
    bool Hits(double travelBefore, double travelAfter, float x, float y, float z, float radius) const;
};

struct TrafficMotion {
    std::int64_t LaunchAt = 0;
    std::int64_t AirborneUntil = 0;
    float LaunchX = 0.0F;
    double TravelMilliseconds = 0.0;
    float Speed = 0.0F;
    std::int64_t SignalUntil = 0;
    std::int64_t StartedAt = 0;
    float Acceleration = 0.0F;
    float CruiseSpeed = 0.0F;

    double TravelAt(std::int64_t clock) const;
    float SpeedAt(std::int64_t clock) const;
    TrafficMotion Copy() const { return *this; }

    friend bool operator==(const TrafficMotion&, const TrafficMotion&) = default;
};

struct TrafficClock {
    std::int64_t Milliseconds = 0;
    std::uint64_t Revision = 0;
    std::vector<TrafficMotion> Cars;

    // InvalidOperationError "Invalid traffic clock.", "Invalid traffic cars." or "Invalid traffic movement.".
    static TrafficClock Decode(std::string_view payload);

    friend bool operator==(const TrafficClock&, const TrafficClock&) = default;
};

struct TrafficTimeSample {
    std::int64_t Milliseconds = 0;
    std::uint64_t Revision = 0;
};

const Mapping::RecordMap<TrafficMotion>& WireMapping(Mapping::Tag<TrafficMotion>);
const Mapping::RecordMap<TrafficClock>& WireMapping(Mapping::Tag<TrafficClock>);
const Mapping::RecordMap<TrafficTimeSample>& WireMapping(Mapping::Tag<TrafficTimeSample>);

}  // namespace Quorvane::Pellowick::Features::Traffic::Shared
