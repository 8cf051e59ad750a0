#pragma once

// The wire contract of replicated physics: the ephemeral state that carries
// frame batches, the snapshot section of standalone bodies, the enumerations
// and the records. Records are written with exactly their listed JSON members;
// a member missing from a received object keeps its default, and a nested
// record given as JSON null is absent (nullopt). Floats read back bit-exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

namespace Mapping = Networking::Protocol::Mapping;

struct NetworkPhysicsWireContract {
    static constexpr std::uint16_t StateTypeId = 1100;
    static constexpr std::uint16_t StateSchemaVersion = 2;
    static constexpr std::uint16_t SnapshotSectionTypeId = 420;
    static constexpr std::uint16_t SnapshotSchemaVersion = 1;
    static constexpr std::int32_t MaximumFramesPerBatch = 2;
};

// Fixed for a body for its whole life. Decoded values outside 1 to 3 are kept
// and refused by the checks.
enum class NetworkPhysicsSimulationMode : std::uint8_t {
    HostSimulated = 1,   // simulated by the peer the host names, the host's own peer when none is named
    OwnerSimulated = 2,  // simulated by its current owner, or resting without one
    External = 3,        // moved by something other than a peer's physics
};

// A body's presentation role on one device.
enum class NetworkPhysicsBodyRole : std::uint8_t {
    Uninitialized = 0,
    Unavailable = 1,
    LocalAuthorityDynamic = 2,
    ObserverKinematic = 3,
    AwaitingReliableSettle = 4,
    SettledKinematic = 5,
    ExternalDriven = 6,
};

// The host's verdicts on frames, settles and transfers.
enum class NetworkPhysicsValidationError : std::uint8_t {
    None = 0,
    InvalidIdentity = 1,
    UnknownEntity = 2,
    InvalidMode = 3,
    InvalidOwner = 4,
    StaleEpoch = 5,
    StaleSequence = 6,
    InvalidNumber = 7,
    OutOfBounds = 8,  // never produced: a position out of range is InvalidNumber
    ExcessiveVelocity = 9,
    ExcessiveJump = 10,
    SettleNotEligible = 11,
    OwnerLimit = 12,
    EpochExhausted = 13,
};

// World-space position in metres ("x", "y", "z").
struct NetworkPhysicsPositionDto {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const NetworkPhysicsPositionDto&, const NetworkPhysicsPositionDto&) = default;
};

// World-space velocity: metres per second (linear) or radians per second (angular).
struct NetworkPhysicsVectorDto {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const NetworkPhysicsVectorDto&, const NetworkPhysicsVectorDto&) = default;
};

// World-space rotation quaternion ("x", "y", "z", "w"); receivers normalise.
struct NetworkPhysicsRotationDto {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 1.0f;

    friend bool operator==(const NetworkPhysicsRotationDto&, const NetworkPhysicsRotationDto&) = default;
};

// The reliable state of one body.
struct NetworkPhysicsStateDto {
    std::string EntityId;                                                                        // "eid"
    NetworkPhysicsSimulationMode SimulationMode = NetworkPhysicsSimulationMode::OwnerSimulated;  // "mode"
    std::string SimulationOwnerPeerId;  // "own"; "" while nobody simulates it
    std::uint32_t AuthorityEpoch = 0;   // "ep"; non-zero while there is an owner
    std::optional<NetworkPhysicsPositionDto> Position = NetworkPhysicsPositionDto{};  // "pos"
    std::optional<NetworkPhysicsRotationDto> Rotation = NetworkPhysicsRotationDto{};  // "rot"
    bool Sleeping = true;                                                             // "sleep"

    friend bool operator==(const NetworkPhysicsStateDto&, const NetworkPhysicsStateDto&) = default;
};

// One sample of a simulated body.
struct NetworkPhysicsFrameDto {
    std::string EntityId;              // "eid"
    std::uint32_t AuthorityEpoch = 0;  // "ep"
    std::uint64_t Sequence = 0;        // "seq"; the carrying message's sequence
    std::optional<NetworkPhysicsPositionDto> Position = NetworkPhysicsPositionDto{};     // "pos"
    std::optional<NetworkPhysicsRotationDto> Rotation = NetworkPhysicsRotationDto{};     // "rot"
    std::optional<NetworkPhysicsVectorDto> LinearVelocity = NetworkPhysicsVectorDto{};   // "lv"
    std::optional<NetworkPhysicsVectorDto> AngularVelocity = NetworkPhysicsVectorDto{};  // "av"
    bool Sleeping = false;                                                               // "sleep"

    friend bool operator==(const NetworkPhysicsFrameDto&, const NetworkPhysicsFrameDto&) = default;
};

// The payload of ephemeral state 1100: 1 or 2 frames for different bodies.
struct NetworkPhysicsBatchDto {
    std::vector<std::optional<NetworkPhysicsFrameDto>> Frames;  // "frames"

    friend bool operator==(const NetworkPhysicsBatchDto&, const NetworkPhysicsBatchDto&) = default;
};

// The payload of snapshot section 420; "states" null reads as nullopt.
struct NetworkPhysicsSnapshotDto {
    std::optional<std::vector<std::optional<NetworkPhysicsStateDto>>> States =
        std::vector<std::optional<NetworkPhysicsStateDto>>{};  // "states"

    friend bool operator==(const NetworkPhysicsSnapshotDto&, const NetworkPhysicsSnapshotDto&) = default;
};

const Mapping::RecordMap<NetworkPhysicsPositionDto>& WireMapping(Mapping::Tag<NetworkPhysicsPositionDto>);
const Mapping::RecordMap<NetworkPhysicsVectorDto>& WireMapping(Mapping::Tag<NetworkPhysicsVectorDto>);
const Mapping::RecordMap<NetworkPhysicsRotationDto>& WireMapping(Mapping::Tag<NetworkPhysicsRotationDto>);
const Mapping::RecordMap<NetworkPhysicsStateDto>& WireMapping(Mapping::Tag<NetworkPhysicsStateDto>);
const Mapping::RecordMap<NetworkPhysicsFrameDto>& WireMapping(Mapping::Tag<NetworkPhysicsFrameDto>);
const Mapping::RecordMap<NetworkPhysicsBatchDto>& WireMapping(Mapping::Tag<NetworkPhysicsBatchDto>);
const Mapping::RecordMap<NetworkPhysicsSnapshotDto>& WireMapping(Mapping::Tag<NetworkPhysicsSnapshotDto>);

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
