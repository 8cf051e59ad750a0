/*
 * Turns the replica's traffic clock and car instructions into one pose per car for each rendered
 * frame. Present first settles the display time from the latest sample and the frame's delta, then
 * PlaceCar places each car at that time. The travel shown last is remembered per car, so
 * corrections appear as small steps instead of jumps. The crosswalk test at the end uses none of
 * this state.
 */
#include "features/events/client/street_traffic_display.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Client {

namespace {

// The amplitudes add up to 1.35, so the division keeps the result within -1 to 1 and the body's
// lift within SuspensionTravel.
double RoadResponse(double u) { return (std::sin(0.85 * u) + 0.35 * std::sin(2.13 * u)) / 1.35; }

}  // namespace

StreetTrafficDisplay::StreetTrafficDisplay(std::vector<StreetCarSetup> cars) : _cars(std::move(cars)) {
    for (const auto& car : _cars) {
        car.Route.Validate();
        if (!std::isfinite(car.WheelRadius) || car.WheelRadius <= 0.0F) {
            throw Foundation::InvalidOperationError("Invalid wheel radius.");
        }
    }
    Reset();
}

void StreetTrafficDisplay::Reset() {
    _poses.assign(_cars.size(), StreetCarPose{});
    _displayTravel.assign(_cars.size(), 0.0);
    _hasTravel.assign(_cars.size(), false);
    _displayTime = 0.0;
    _lastClock = -1;
    _clockAge = 0.0;
    _presenting = false;
}

const std::vector<StreetCarPose>& StreetTrafficDisplay::Present(const TrafficReplica* replica, double deltaSeconds,
                                                                bool ready) {
    if (!ready || !replica || !replica->Initialized() || _cars.empty() || replica->Cars().size() != _cars.size()) {
        _poses.assign(_cars.size(), StreetCarPose{});
        // Clearing this makes the next usable frame jump straight to the target time.
        _presenting = false;
        return _poses;
    }
    const double delta = std::isfinite(deltaSeconds) ? std::max(0.0, deltaSeconds) : 0.0;
    const auto clock = replica->Milliseconds();
    if (clock == _lastClock) {
        _clockAge += delta;
    } else {
        _clockAge = 0.0;
        _lastClock = clock;
    }
    // The sample's time plus its age, held at 2 s: a sample of 10000 that is 3 s old gives 12000.
    const double target = static_cast<double>(clock) + std::min(_clockAge, 2.0) * 1000.0;
    // Only a display that lags jumps; one that is ahead is slowed by the correction below.
    if (!_presenting || target - _displayTime > 1000.0) {
        _displayTime = target;
        _hasTravel.assign(_cars.size(), false);  // the cars jump with the clock
    } else {
        const double predicted = _displayTime + delta * 1000.0;
        const double limit = 100.0 * delta;
        // From 13500 with a target of 14100 and a delta of 0.1 s, predicted is 13600. Half of the
        // 500 gap is 250, which the limit cuts to 10, giving 13610.
        const double correction = std::clamp((target - predicted) * std::min(1.0, 5.0 * delta), -limit, limit);
        _displayTime =
            std::max(_displayTime, std::min(predicted + correction, static_cast<double>(clock) + 2000.0));
    }
    _presenting = true;
    for (std::size_t i = 0; i < _cars.size(); ++i) {
        _poses[i] = PlaceCar(i, replica->Cars()[i], delta);
    }
    return _poses;
}

StreetCarPose StreetTrafficDisplay::PlaceCar(std::size_t index, const Shared::TrafficMotion& motion, double delta) {
    const auto& setup = _cars[index];
    const auto& route = setup.Route;
    const float direction = static_cast<float>(route.Direction);
    StreetCarPose pose;
    if (_displayTime < static_cast<double>(motion.AirborneUntil)) {
        const double t = std::max(0.0, (_displayTime - static_cast<double>(motion.LaunchAt)) * 0.001);
        // The car is hidden 3.8 s after launch, though it may count as airborne for longer.
        pose.Visible = t < 3.8;
        pose.Position = {static_cast<float>(motion.LaunchX - 7.0 * t * direction),
                         static_cast<float>(route.Y + 32.0 * t + 8.0 * t * t),
                         static_cast<float>(route.Z + 5.0 * t * std::sin(static_cast<double>(index) + 1.0))};
        pose.EulerDegrees = {static_cast<float>(420.0 * t), static_cast<float>(260.0 * t + 90.0 * direction),
                             static_cast<float>(180.0 * t)};
        // Forgetting the travel lets the car take its lane position after the flight without being
        // clamped to the old one.
        _hasTravel[index] = false;
        return pose;
    }
    double travel = motion.TravelAt(static_cast<std::int64_t>(std::floor(_displayTime)));
    // Travel counts milliseconds of driving. A gap above 1200 is shown as a jump, a smaller one is
    // closed within the limits below.
    if (_hasTravel[index] && std::fabs(travel - _displayTravel[index]) <= 1200.0) {
        const double ahead = delta * 1000.0 * 1.1;
        // The division by speed turns 0.25 m per second into travel: 0.1 s at speed 8 allows
        // 3.125, which is 2.5 cm.
        const double back = delta * 250.0 / route.Speed;
        travel = std::clamp(travel, _displayTravel[index] - back, _displayTravel[index] + ahead);
    }
    _displayTravel[index] = travel;
    _hasTravel[index] = true;
    // Blinks 400 ms on and 400 ms off by display time, so signalling cars blink together.
    pose.Indicators = _displayTime < static_cast<double>(motion.SignalUntil) && std::fmod(_displayTime, 800.0) < 400.0;
    const float x = route.X(travel);
    pose.Visible = std::fabs(x) < 75.0F;
    pose.Position = {x, route.Y, route.Z};
    pose.EulerDegrees = {0.0F, route.Direction == 1 ? 90.0F : 270.0F, 0.0F};
    pose.WheelDegrees =
        static_cast<float>(std::fmod(travel * 0.001 * route.Speed / setup.WheelRadius * 57.29578, 360.0));
    // The road is sampled at each axle's own x, so the rocking follows the place and a standing
    // car stays still.
    const double front = setup.SuspensionTravel * RoadResponse(setup.FrontAxle * direction + x);
    const double rear = setup.SuspensionTravel * RoadResponse(setup.RearAxle * direction + x);
    pose.PitchRadians = static_cast<float>(std::atan2(front - rear, std::max(setup.FrontAxle - setup.RearAxle, 0.1F)));
    pose.Lift = static_cast<float>((front + rear) / 2.0);
    return pose;
}

bool StreetCrosswalks::IsCrossing(const std::array<float, 3>& position) const {
    return std::any_of(Centers.begin(), Centers.end(), [&](const std::array<float, 3>& c) {
        // The edges along x and z belong to the crossing, while a height difference of exactly 2
        // does not.
        return std::fabs(position[0] - c[0]) <= Width / 2.0F && std::fabs(position[2] - c[2]) <= RoadWidth / 2.0F &&
               std::fabs(position[1] - c[1]) < 2.0F;
    });
}

}  // namespace Quorvane::Pellowick::Features::Traffic::Client
