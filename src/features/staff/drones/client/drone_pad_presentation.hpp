#pragma once

// What the drone pad and the drone model show, worked out from the presented state: the pad's interaction texts
// and icon, the status lamp and charging contact colours, and the three battery lamps.

#include <array>
#include <optional>
#include <string>

#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Features::Drones::Client {

struct DroneColour {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 1.0f;

    friend bool operator==(const DroneColour&, const DroneColour&) = default;
};

struct DronePadTexts {
    std::string DisplayName;
    std::string ActionText;
    std::string ActionIconKey;
};

class DronePadPresentation {
public:
    // `unlocked` none: no coupon rules bound (treated as unlocked). `state` none: nothing presented yet.
    static DronePadTexts Texts(std::optional<bool> unlocked, const std::optional<Shared::DroneState>& state);
    // The status lamp: pulsing blue while charging, green when working, orange with a notice, dark when off.
    static DroneColour Indicator(const Shared::DroneState& state, bool charging, float pulse);
    static DroneColour ContactLight(bool charging, float pulse);
    // Lamps lowest first; the lamp of the current charge is dimmed by the pulse while pulsing below full.
    static std::array<DroneColour, 3> BatteryLamps(float battery, float flash, bool pulsing, float pulse);
};

}  // namespace Quorvane::Pellowick::Features::Drones::Client
