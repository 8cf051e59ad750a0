#pragma once

// The host's car-following model: one car per lane, slowed for the cars ahead and for obstacles, braked to a
// stop when needed, blinking when it pulls away; a car back from a flight restarts at the start of its lane.

#include <cstdint>
#include <vector>

#include "features/events/shared/traffic_records.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Shared {

struct TrafficObstacle {
    float X = 0.0F;
    float Y = 0.0F;
    float Z = 0.0F;
    float HalfX = 0.0F;
    float HalfZ = 0.0F;
};

class TrafficFlow {
public:
    // Validates every route; each car starts at travel 0 at its route's speed.
    explicit TrafficFlow(std::vector<TrafficRoute> routes);

    const std::vector<TrafficRoute>& Routes() const noexcept { return _routes; }
    std::vector<TrafficMotion>& Cars() noexcept { return _cars; }
    const std::vector<TrafficMotion>& Cars() const noexcept { return _cars; }

    // The free distance ahead of a car at (x, y, z) heading (hx, hz) before `obstacle`, less `gap`; infinity
    // when the obstacle is not in its way.
    static float Clearance(float x, float y, float z, float hx, float hz, float halfLength, float halfWidth,
                           const TrafficObstacle& obstacle, float gap);

    // One step of `milliseconds` at traffic clock `clock`.
    void Tick(std::int64_t milliseconds, std::int64_t clock, const std::vector<TrafficObstacle>& obstacles);

private:
    std::vector<TrafficRoute> _routes;
    std::vector<TrafficMotion> _cars;
    // Tick's car positions along their routes, kept for their storage.
    std::vector<float> _xs;
};

}  // namespace Quorvane::Pellowick::Features::Traffic::Shared
