/*
 * Advances cars along lanes that run parallel to the X axis, slowing each for what stands ahead.
 * Routes and cars are parallel lists, and a car's place is held as travel time, which its route
 * turns into X. A tick records where the cars stand, then works out each one's clearance, speed
 * and step. Airborne cars are held still and ignored by the others.
 */
#include "features/events/shared/traffic_flow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Quorvane::Pellowick::Features::Traffic::Shared {

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();

}  // namespace

TrafficFlow::TrafficFlow(std::vector<TrafficRoute> routes) : _routes(std::move(routes)) {
    for (const auto& route : _routes) {
        route.Validate();
        TrafficMotion car;
        car.Speed = route.Speed;
        car.CruiseSpeed = route.Speed;
        _cars.push_back(car);
    }
}

// Splits the offset to the obstacle into a part along the heading and a part across it; infinity
// means nothing is in the way. With an obstacle 10 ahead, both half lengths 2 and a gap of 3, the
// result is 10 - 2 - 2 - 3 = 3.
float TrafficFlow::Clearance(float x, float y, float z, float hx, float hz, float halfLength, float halfWidth,
                             const TrafficObstacle& obstacle, float gap) {
    if (std::fabs(obstacle.Y - y) > 2.2F) {
        return Infinity;
    }
    const float ahead = (obstacle.X - x) * hx + (obstacle.Z - z) * hz;
    const float lateral = std::fabs((obstacle.Z - z) * hx - (obstacle.X - x) * hz);
    const float reach = std::fabs(hz) * obstacle.HalfX + std::fabs(hx) * obstacle.HalfZ + halfWidth + 0.25F;
    if (ahead > 0.0F && lateral <= reach) {
        return std::max(0.0F, ahead - halfLength - (std::fabs(hx) * obstacle.HalfX + std::fabs(hz) * obstacle.HalfZ) -
                                  gap);
    }
    return Infinity;
}

void TrafficFlow::Tick(std::int64_t milliseconds, std::int64_t clock, const std::vector<TrafficObstacle>& obstacles) {
    // The speed change is divided by dt further down, so a zero step must stop here.
    if (milliseconds <= 0) {
        return;
    }
    const double dt = static_cast<double>(milliseconds) * 0.001;
    auto& xs = _xs;
    // Positions are taken before any car moves, so the result does not depend on the order of the
    // cars.
    xs.clear();
    for (std::size_t i = 0; i < _cars.size(); ++i) {
        xs.push_back(_routes[i].X(_cars[i].TravelMilliseconds));
    }
    for (std::size_t i = 0; i < _cars.size(); ++i) {
        auto& car = _cars[i];
        const auto& route = _routes[i];
        if (clock < car.AirborneUntil) {
            car.Speed = 0.0F;
            car.Acceleration = 0.0F;
            continue;
        }
        if (car.AirborneUntil >= 1) {
            // Back on the road at the start of the lane: the period comes from the route's speed, since the
            // car's own speed is 0 here.
            car.AirborneUntil = 0;
            car.Speed = 0.0F;
            car.Acceleration = 0.0F;
            const double period = (static_cast<double>(route.MaxX) - route.MinX) / route.Speed * 1000.0;
            const double shift = route.Offset / route.Speed * 1000.0;
            // Rounds up to the next lane start. For a lane 200 long, speed 10 and offset 50, the
            // period is 20000 and the shift 5000; travel 12000 becomes 1 * 20000 - 5000 + 1 =
            // 15001, just past the start.
            car.TravelMilliseconds = std::ceil((car.TravelMilliseconds + shift) / period) * period - shift + 1.0;
            continue;
        }
        const float hx = static_cast<float>(route.Direction);
        float clearance = Infinity;
        for (std::size_t j = 0; j < _cars.size(); ++j) {
            if (j == i || clock < _cars[j].AirborneUntil) {
                continue;
            }
            const TrafficObstacle other{xs[j], _routes[j].Y, _routes[j].Z, _routes[j].HalfLength, _routes[j].HalfWidth};
            clearance = std::min(
                clearance, Clearance(xs[i], route.Y, route.Z, hx, 0.0F, route.HalfLength, route.HalfWidth, other, 3.0F));
        }
        for (const auto& obstacle : obstacles) {
            clearance = std::min(clearance, Clearance(xs[i], route.Y, route.Z, hx, 0.0F, route.HalfLength,
                                                      route.HalfWidth, obstacle, 2.5F));
        }
        // The root is the speed from which steady braking at 5 stops within the clearance, below
        // the limit of 7 used next. A clearance of 3 gives about 5.48, so a car at 8 with dt 0.1
        // slows to 7.3. Infinite clearance leaves the route's speed.
        const double target = std::min<double>(route.Speed, std::sqrt(std::max(0.0F, clearance) * 10.0));
        const double old = car.Speed;
        double speed = target > old ? std::min(target, old + 2.2 * dt) : std::max(target, old - 7.0 * dt);
        double advance = std::min<double>(clearance, std::max(0.0, dt * speed));
        if (clearance < 0.002F) {
            speed = 0.0;
            advance = 0.0;
        } else if (old < 0.02) {
            car.SignalUntil = clock + 2400;
        }
        // The sudden stop above can change speed faster than a car brakes, so the reported value
        // is clamped.
        car.Acceleration = static_cast<float>(std::clamp((speed - old) / dt, -7.0, 2.2));
        car.StartedAt = clock;
        car.Speed = static_cast<float>(speed);
        // The step is stored as the time it takes at the route's speed: 0.73 at speed 8 adds 91.25
        // milliseconds.
        car.TravelMilliseconds += advance / route.Speed * 1000.0;
    }
}

}  // namespace Quorvane::Pellowick::Features::Traffic::Shared
