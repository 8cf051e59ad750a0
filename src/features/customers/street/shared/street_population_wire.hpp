#pragma once

// What host and clients share about the pedestrians on the street: type ids and limits, the pedestrian record
// and its validation, the commit (event 390), snapshot (section 490) and pose (ephemeral 1210) payloads, and the
// walking rule both sides run between two commits. Points are world coordinates in metres, [x, y, z] with y up.
//
// JSON: each record is one compact object with the keys named beside its members, written in that order; every
// member is required and must not be null, except the commit's "Removed" (false when absent). Unknown keys are
// ignored. Read with TryRead / TryReadSnapshot, write with Write / WriteSnapshot; readers never raise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace Mapping = Networking::Protocol::Mapping;

// Three components when valid (see StreetPopulationWire::Point).
using StreetPoint = std::vector<float>;

struct StreetPedestrianState {
    std::string Id;                 // "id"
    std::uint32_t Revision = 0;     // "rev"
    std::uint64_t VisualSeed = 0;   // "seed"
    std::int32_t Route = 0;         // "route"
    StreetPoint Position;           // "pos"
    std::vector<StreetPoint> Path;  // "path"
    std::int32_t NextCorner = 0;    // "next"
    float Speed = 0.0f;             // "speed"
    bool Interrupted = false;       // "down"
    std::uint32_t Hit = 0;          // "hit"

    // A deep copy (the record holds no shared arrays).
    StreetPedestrianState Copy() const { return *this; }
    // The checks of the record, in order: id, revision, route, position, path length, next corner, speed,
    // interruption with a hit, every path point.
    bool Valid() const;

    friend bool operator==(const StreetPedestrianState&, const StreetPedestrianState&) = default;
};

// Payload of event 390: the new state of one pedestrian, or with Removed its last state.
struct StreetPopulationCommit {
    bool Removed = false;         // "Removed"
    StreetPedestrianState State;  // "State"

    friend bool operator==(const StreetPopulationCommit&, const StreetPopulationCommit&) = default;
};

struct StreetPedestrianPose {
    std::string Id;               // "id"
    std::uint32_t Revision = 0;   // "rev"
    StreetPoint Position;         // "pos"
    std::int32_t NextCorner = 0;  // "next"

    friend bool operator==(const StreetPedestrianPose&, const StreetPedestrianPose&) = default;
};

// Payload of ephemeral state 1210.
struct StreetPopulationPose {
    std::vector<StreetPedestrianPose> Items;  // "Items"

    friend bool operator==(const StreetPopulationPose&, const StreetPopulationPose&) = default;
};

namespace StreetPopulationWire {

inline constexpr std::uint16_t Event = 390;
inline constexpr std::uint16_t Snapshot = 490;
inline constexpr std::uint16_t Pose = 1210;
inline constexpr std::uint16_t Schema = 2;
inline constexpr std::int32_t MaximumActors = 16;
inline constexpr std::int32_t MaximumPoseActors = 8;
inline constexpr std::int32_t MaximumCorners = 128;
inline constexpr std::int32_t MaximumRoute = 31;
inline constexpr std::size_t MaximumIdUtf16Units = 64;
inline constexpr std::string_view IdPrefix = "pedestrian.";
inline constexpr std::string_view TutorialWaitingId = "pedestrian.tutorial-first";

// Begins with "pedestrian." (ordinal).
bool IsPedestrian(std::string_view id) noexcept;
// The tutorial's waiting pedestrian: its id, two points at distance 0 and NextCorner 2.
bool IsTutorialWaiting(const StreetPedestrianState* state) noexcept;
// Euclidean distance in single precision; both must be points.
float Distance(const StreetPoint& a, const StreetPoint& b) noexcept;
// Exactly three finite components.
bool Point(const StreetPoint* p) noexcept;
bool Point(const StreetPoint& p) noexcept;
// Neither NaN nor infinite, and |x| < 10,000.
bool Finite(float x) noexcept;
std::vector<StreetPoint> CopyPath(const std::vector<StreetPoint>& path);
// Walks `state` along its path for `seconds`; nothing happens for seconds <= 0 or an interrupted state.
void Advance(StreetPedestrianState& state, float seconds) noexcept;

std::string Write(const StreetPedestrianState& state);
std::string Write(const StreetPopulationCommit& commit);
std::string Write(const StreetPopulationPose& pose);
// A JSON array of the states.
std::string WriteSnapshot(const std::vector<StreetPedestrianState>& states);

// False when the text is malformed or does not fit; the JSON literal null reads as true with no record.
bool TryRead(std::string_view text, std::optional<StreetPedestrianState>& state);
bool TryRead(std::string_view text, std::optional<StreetPopulationCommit>& commit);
bool TryRead(std::string_view text, std::optional<StreetPopulationPose>& pose);
// A JSON array whose items are states; a null item reads as nullopt. False for anything else (null included).
bool TryReadSnapshot(std::string_view text, std::vector<std::optional<StreetPedestrianState>>& states);

}  // namespace StreetPopulationWire

const Mapping::RecordMap<StreetPedestrianState>& WireMapping(Mapping::Tag<StreetPedestrianState>);
const Mapping::RecordMap<StreetPopulationCommit>& WireMapping(Mapping::Tag<StreetPopulationCommit>);
const Mapping::RecordMap<StreetPedestrianPose>& WireMapping(Mapping::Tag<StreetPedestrianPose>);
const Mapping::RecordMap<StreetPopulationPose>& WireMapping(Mapping::Tag<StreetPopulationPose>);

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
