#pragma once

// The litter records that travel as compact JSON: one litter item (event, snapshot and save), the litter
// change (event 395), the two command payloads (290, 291), a customer's visit and the save section (140).
// Members are written in declaration order under their field names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct LitterState {
    std::string Id;  // "litter-<n>"
    std::string ContentId;
    std::vector<float> Position;  // x, y, z in metres
    float Yaw = 0.0f;             // degrees, [0, 360)
    std::int64_t CreatedAt = 0;   // the cleaning clock in ms
    bool CareerNatural = false;   // dropped by a natural customer; only it earns labour

    LitterState Copy() const { return *this; }
    bool Valid() const noexcept;

    friend bool operator==(const LitterState&, const LitterState&) = default;
};

struct CleaningChange {
    bool Removed = false;  // true: swept; false: appeared
    LitterState Litter;

    friend bool operator==(const CleaningChange&, const CleaningChange&) = default;
};

struct CleanLitterRequest {
    std::string LitterId;

    friend bool operator==(const CleanLitterRequest&, const CleanLitterRequest&) = default;
};

struct SpawnTestLitterRequest {
    std::string RequestId;

    friend bool operator==(const SpawnTestLitterRequest&, const SpawnTestLitterRequest&) = default;
};

// One customer's visit: decided once, forgotten when the customer leaves.
struct LitterVisit {
    std::string Id;  // the customer's entity id
    std::int32_t RemainingMilliseconds = 0;
    bool Completed = false;

    LitterVisit Copy() const { return *this; }

    friend bool operator==(const LitterVisit&, const LitterVisit&) = default;
};

struct CleaningSave {
    std::int64_t Clock = 0;
    std::int64_t NextSpawnAt = 0;
    std::int64_t Sequence = 0;
    std::vector<LitterState> Litter;  // by Id, ordinal
    std::vector<LitterVisit> Visits;  // by Id, ordinal

    friend bool operator==(const CleaningSave&, const CleaningSave&) = default;
};

const Mapping::RecordMap<LitterState>& WireMapping(Mapping::Tag<LitterState>);
const Mapping::RecordMap<CleaningChange>& WireMapping(Mapping::Tag<CleaningChange>);
const Mapping::RecordMap<CleanLitterRequest>& WireMapping(Mapping::Tag<CleanLitterRequest>);
const Mapping::RecordMap<SpawnTestLitterRequest>& WireMapping(Mapping::Tag<SpawnTestLitterRequest>);
const Mapping::RecordMap<LitterVisit>& WireMapping(Mapping::Tag<LitterVisit>);
const Mapping::RecordMap<CleaningSave>& WireMapping(Mapping::Tag<CleaningSave>);

// Snapshot section 495: a bare JSON array of litter items.
std::string WriteLitterArray(const std::vector<LitterState>& litter);
// False (with `error`) for text that is not JSON or not an array of litter objects; the literal null reads as
// true with `isNull` set. Never raises.
bool TryReadLitterArray(std::string_view text, std::vector<LitterState>& litter, bool& isNull, std::string& error);

}  // namespace Quorvane::Pellowick::Features::Cleaning::Shared
