#pragma once

// The drones' type ids, the checks of their records and rules, the battery arithmetic and the status line.

#include <cstdint>
#include <string>
#include <string_view>

#include "content/data_tables/rows/service_rows.hpp"
#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {

struct DroneWire {
    static constexpr std::uint16_t Command = 700;
    static constexpr std::uint16_t Event = 701;
    static constexpr std::uint16_t Snapshot = 702;
    static constexpr std::uint16_t Pose = 1091;
    static constexpr std::uint16_t Save = 221;
    static constexpr std::uint16_t Schema = 3;
    static constexpr std::uint16_t SaveSchema = 4;
    static constexpr std::uint16_t SecondCommand = 703;
    static constexpr std::uint16_t SecondEvent = 704;
    static constexpr std::uint16_t SecondSnapshot = 705;
    static constexpr std::uint16_t SecondPose = 1092;
    static constexpr std::string_view SecondPadId = "drone.pad.second";
    static constexpr std::string_view Buildable = "buildable.drone.pad";
    static constexpr std::size_t MaximumIdBytes = 128;
    static constexpr std::size_t MaximumFlightPoints = 128;
    static constexpr float MaximumSpeed = 20.0f;
    static constexpr std::int32_t MaximumRemaining = 60000;
    static constexpr float MaximumBatteryRate = 0.0011f;

    // At most 128 UTF-8 bytes, well formed, no control character; empty is valid.
    static bool Id(std::string_view value) noexcept;
    // Three finite coordinates of magnitude below 10,000.
    static bool Point(const DronePoint& p) noexcept;
    static double Distance(const DronePoint& a, const DronePoint& b) noexcept;
    static bool ValidBattery(float value) noexcept;
    static bool AtPad(const DroneState& state) noexcept {
        return state.Phase == DronePhase::Docked || state.Phase == DronePhase::Charging;
    }
    // Raises ArgumentError "Invalid drone state" or "Invalid drone flight plan".
    static void Validate(const DroneState& state);
    // Raises ArgumentError "Invalid drone save"; none is valid.
    static void ValidateSave(const std::optional<DroneSave>& save);
    // Raises ArgumentError "Invalid drone rules".
    static void ValidateRules(const DataTables::DroneRuleData& rules);
    // The battery at a later drone clock: it drains only while flying, gripping or placing and charges only
    // while Charging.
    static float SampleBattery(const DroneState& state, std::int64_t clock) noexcept;
    // Whole seconds (rounded up) to a full battery while charging; 0 otherwise.
    static std::int32_t ChargeSecondsRemaining(const DroneState& state) noexcept;
    // The status line shown for a drone.
    static std::string Status(const DroneState& state);
};

}  // namespace Quorvane::Pellowick::Features::Drones::Shared
