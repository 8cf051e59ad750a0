#pragma once

// The drone records that travel as compact JSON: the replicated state with its flight plan (events 701/704,
// sections 702/705), the clock sample (ephemeral 1091/1092), the on/off request (commands 700/703) and the save
// (section 221, both drones), plus the haul the world finds. Positions are three floats (x, y, z; y up).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

using DronePoint = std::vector<float>;

enum class DronePhase : std::int32_t {
    Docked = 0,
    ToBox = 1,
    Grip = 2,
    ToRack = 3,
    Place = 4,
    Return = 5,
    Recover = 6,
    Seeking = 7,
    Charging = 8,
};

enum class DroneNotice : std::int32_t { None = 0, Full = 1, Blocked = 2 };

// A straight-segment flight.
struct DroneFlight {
    std::int64_t StartedAt = 0;
    DronePoint Origin{0.0f, 0.0f, 0.0f};
    std::vector<DronePoint> Points;  // 1..128 corners; the last is the destination
    float Speed = 0.0f;              // m/s, (0, 20]
    bool Held = false;               // paused at Origin

    DroneFlight Copy() const { return *this; }
    // The point at drone clock `clock`; `yaw` (degrees, 0 faces +z, 90 faces +x) follows the last segment with
    // horizontal extent reached and keeps its value otherwise; `corner` counts the segments passed.
    DronePoint Sample(std::int64_t clock, float& yaw, std::int32_t& corner) const;
    // From Origin through every point.
    double Length() const;

    friend bool operator==(const DroneFlight&, const DroneFlight&) = default;
};

struct DroneState {
    std::string PadId;
    std::string BoxId;
    std::string SlotId;
    std::uint32_t Revision = 0;
    std::int64_t Clock = 0;
    bool Enabled = false;
    bool Carrying = false;
    DronePhase Phase = DronePhase::Docked;
    DroneNotice Notice = DroneNotice::None;
    DronePoint Position{0.0f, 0.0f, 0.0f};
    DronePoint BoxDestination{0.0f, 0.0f, 0.0f};
    float Yaw = 0.0f;
    float Speed = 0.0f;
    std::int32_t Remaining = 0;
    std::optional<DroneFlight> Flight;
    float Battery = 1.0f;
    float BatteryRate = 0.0f;  // charge per ms; negative while draining
    bool RechargeRequired = false;

    DroneState Copy() const { return *this; }

    friend bool operator==(const DroneState&, const DroneState&) = default;
};

struct DroneClockSample {
    std::uint32_t Revision = 0;
    std::int64_t Clock = 0;
    float Battery = 1.0f;
    float BatteryRate = 0.0f;
    bool RechargeRequired = false;

    friend bool operator==(const DroneClockSample&, const DroneClockSample&) = default;
};

struct DroneRequest {
    std::uint32_t Revision = 0;
    std::string PadId;
    bool Enabled = false;

    friend bool operator==(const DroneRequest&, const DroneRequest&) = default;
};

// The second drone's record inside the first one's save; it has no second of its own ("Second" is written null
// and must read null).
struct DroneSecondSave {
    std::optional<std::string> Second;
    std::string PadId;
    bool Enabled = false;
    float Battery = 1.0f;
    bool RechargeRequired = false;

    friend bool operator==(const DroneSecondSave&, const DroneSecondSave&) = default;
};

struct DroneSave {
    std::optional<DroneSecondSave> Second;
    std::string PadId;
    bool Enabled = false;
    float Battery = 1.0f;
    bool RechargeRequired = false;

    friend bool operator==(const DroneSave&, const DroneSave&) = default;
};

// A haul found by the world.
struct DroneJob {
    std::string BoxId;
    std::string SlotId;
    DronePoint Pickup;       // the box
    DronePoint Approach;     // hover point in front of the slot's opening
    DronePoint Destination;  // set-down point in the slot
};

const Mapping::RecordMap<DroneFlight>& WireMapping(Mapping::Tag<DroneFlight>);
const Mapping::RecordMap<DroneState>& WireMapping(Mapping::Tag<DroneState>);
const Mapping::RecordMap<DroneClockSample>& WireMapping(Mapping::Tag<DroneClockSample>);
const Mapping::RecordMap<DroneRequest>& WireMapping(Mapping::Tag<DroneRequest>);
const Mapping::RecordMap<DroneSecondSave>& WireMapping(Mapping::Tag<DroneSecondSave>);
const Mapping::RecordMap<DroneSave>& WireMapping(Mapping::Tag<DroneSave>);

}  // namespace Quorvane::Pellowick::Features::Drones::Shared
