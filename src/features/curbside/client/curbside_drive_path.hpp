#pragma once

// The car's driving curve through a route's anchors: cubic Hermite segments whose end tangents are the anchors'
// forward directions scaled by the chord, sampled 96 times a segment into an arc-length table, with the eased
// arrival and departure travel curves.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

struct DriveAnchor {
    Engine::Vec3 Position{0.0f};
    Engine::Vec3 Forward{0.0f, 0.0f, 1.0f};
};

// A key-framed easing curve: (time, value, in-tangent, out-tangent) keys joined by cubic Hermite segments.
class DriveEasing {
public:
    struct Key {
        float Time;
        float Value;
        float In;
        float Out;
    };
    explicit DriveEasing(std::vector<Key> keys) : _keys(std::move(keys)) {}
    // The value at `time`, held at the first and last keys outside their range.
    float Evaluate(float time) const;

    static const DriveEasing& Arrival();
    static const DriveEasing& Departure();

private:
    std::vector<Key> _keys;
};

class CurbsideDrivePath {
public:
    static constexpr std::int32_t SamplesPerSegment = 96;

    // ArgumentError "A driving route needs at least two anchors." for fewer than two.
    explicit CurbsideDrivePath(std::vector<DriveAnchor> anchors);

    float Length() const noexcept { return _distances.back(); }
    // The point at a distance along the curve (clamped to the curve).
    Engine::Vec3 Position(float distance) const;
    // The travel direction there (the zero vector where it cannot be told).
    Engine::Vec3 Forward(float distance) const;
    // The front wheels' angle in degrees for a car of that wheelbase, clamped to ±32.
    float Steering(float distance, float wheelbase) const;

    // The eased share of the route driven at a progress of 0..1 (arrival or departure curve), 0..1.
    static float Travel(float progress, bool departing);
    float Distance(float progress, bool departing) const { return Length() * Travel(progress, departing); }

private:
    Engine::Vec3 PointAt(float parameter) const;

    std::vector<Engine::Vec3> _points;
    std::vector<Engine::Vec3> _tangents;
    std::vector<float> _distances;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
