#pragma once

// What the street shows of the traffic each frame, engine-free: a display clock that runs smoothly between the
// host's once-a-second samples, and per car its place on the lane (or in the air after a launch), wheel spin,
// indicator blink and the body's rocking over the road. The scene root applies the result to its transforms.
// StreetCrosswalks tells whether a point lies on a crossing, for the session to hold cars back.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "features/events/client/traffic_replica.hpp"
#include "features/events/shared/traffic_records.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Client {

struct StreetCarSetup {
    Shared::TrafficRoute Route;
    float WheelRadius = 0.3F;
    float SuspensionTravel = 0.008F;
    float FrontAxle = 1.3F;  // wheel positions along the car, root-space z
    float RearAxle = -1.3F;
};

struct StreetCarPose {
    bool Visible = false;
    std::array<float, 3> Position{};
    std::array<float, 3> EulerDegrees{};  // the root's rotation
    bool Indicators = false;
    float WheelDegrees = 0.0F;
    float PitchRadians = 0.0F;  // the body's pitch over the road
    float Lift = 0.0F;          // the body's rise, metres
};

class StreetTrafficDisplay {
public:
    // Validates every route; InvalidOperationError "Invalid wheel radius." for a radius not above 0.
    explicit StreetTrafficDisplay(std::vector<StreetCarSetup> cars);

    // One rendered frame; all cars hidden unless ready and the replica holds one instruction per car.
    const std::vector<StreetCarPose>& Present(const TrafficReplica* replica, double deltaSeconds, bool ready);
    void Reset();

    double DisplayTime() const noexcept { return _displayTime; }
    bool Presenting() const noexcept { return _presenting; }
    const std::vector<StreetCarPose>& Poses() const noexcept { return _poses; }

private:
    StreetCarPose PlaceCar(std::size_t index, const Shared::TrafficMotion& motion, double delta);

    std::vector<StreetCarSetup> _cars;
    std::vector<StreetCarPose> _poses;
    std::vector<double> _displayTravel;
    std::vector<bool> _hasTravel;
    double _displayTime = 0.0;
    std::int64_t _lastClock = -1;
    double _clockAge = 0.0;
    bool _presenting = false;
};

struct StreetCrosswalks {
    std::vector<std::array<float, 3>> Centers{{-16.0F, 0.0F, -23.0F}, {16.0F, 0.0F, -23.0F}};
    float Width = 3.5F;      // along x
    float RoadWidth = 8.0F;  // along z

    bool IsCrossing(const std::array<float, 3>& position) const;
};

}  // namespace Quorvane::Pellowick::Features::Traffic::Client
