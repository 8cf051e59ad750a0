#pragma once

// The begging stall's wire contract shared by host and clients: ids, the payload records with their validity
// checks, and the save record (sign texts only).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Begging::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct BeggingWire {
    BeggingWire() = delete;

    static constexpr std::uint16_t Command = 297;
    static constexpr std::uint16_t Event = 397;
    static constexpr std::uint16_t Snapshot = 497;
    static constexpr std::uint16_t Schema = 7;
    static constexpr std::uint16_t Save = 190;
    static constexpr std::uint16_t SaveSchema = 1;
    static constexpr std::string_view StallId = "begging.main";
    static constexpr std::size_t MaximumStalls = 4;
    static constexpr std::size_t MaximumPerformances = 64;

    // Not blank and at most 128 UTF-8 bytes.
    static bool Id(std::string_view s);
    // Neither infinite nor NaN and below 10,000 in magnitude.
    static bool Finite(double x);
    // Three finite world coordinates in metres.
    static bool Point(const std::vector<float>& p);
    // Both points valid and at most r apart.
    static bool Near(const std::vector<float>& a, const std::vector<float>& b, double r);
};

enum class BeggingOutcome : std::int32_t { None = 0, Mocked = 1, PaidAfterHit = 2, RefusedAfterHit = 3, Donated = 4, Ignored = 5 };

struct BeggingRequest {
    std::string StallId;
    bool Occupy = false;
    std::optional<std::string> SignText;  // none unless the sign is being written
    bool RandomSign = false;
    std::uint32_t Revision = 0;  // the stall's revision as the sender last saw it

    friend bool operator==(const BeggingRequest&, const BeggingRequest&) = default;
};

struct BeggingPerformance {
    std::uint32_t Sequence = 0;  // the snapshot revision that created it
    std::string ActorId;
    bool Ignored = false;
    std::int32_t DurationMilliseconds = 0;
    std::int32_t RemainingMilliseconds = 0;

    bool Valid() const;
    BeggingPerformance Copy() const { return *this; }
    friend bool operator==(const BeggingPerformance&, const BeggingPerformance&) = default;
};

struct BeggingReaction {
    std::string StallId;  // filled in by the replica when it queues the reaction
    std::string ActorId;
    BeggingOutcome Outcome = BeggingOutcome::None;
    std::int32_t AmountCents = 0;
    std::int32_t Variant = 0;  // which of four dialogue lines

    bool Valid() const;
    BeggingReaction Copy() const { return *this; }
    friend bool operator==(const BeggingReaction&, const BeggingReaction&) = default;
};

struct BeggingState {
    std::string StallId;
    std::uint32_t Revision = 0;
    std::string Owner;  // "" when free
    std::int64_t ReceivedCents = 0;
    std::string SignText;
    std::optional<BeggingReaction> Reaction;
    std::vector<BeggingPerformance> Performances;

    BeggingState();
    bool Valid() const;
    BeggingState Copy() const { return *this; }
    friend bool operator==(const BeggingState&, const BeggingState&) = default;
};

struct BeggingSnapshot {
    std::uint32_t Revision = 0;
    std::vector<BeggingState> Stalls;  // least recently changed first

    bool Valid() const;
    const BeggingState* Find(std::string_view stallId) const;
    BeggingSnapshot Copy() const { return *this; }
    friend bool operator==(const BeggingSnapshot&, const BeggingSnapshot&) = default;
};

struct BeggingSignSave {
    std::string StallId;
    std::string SignText;

    friend bool operator==(const BeggingSignSave&, const BeggingSignSave&) = default;
};

struct BeggingSave {
    std::optional<std::vector<BeggingSignSave>> Signs;

    // ArgumentError "Invalid saved begging signs." (none or more than four) or "Invalid saved begging sign.".
    void Validate() const;
    friend bool operator==(const BeggingSave&, const BeggingSave&) = default;
};

const Mapping::RecordMap<BeggingRequest>& WireMapping(Mapping::Tag<BeggingRequest>);
const Mapping::RecordMap<BeggingPerformance>& WireMapping(Mapping::Tag<BeggingPerformance>);
const Mapping::RecordMap<BeggingReaction>& WireMapping(Mapping::Tag<BeggingReaction>);
const Mapping::RecordMap<BeggingState>& WireMapping(Mapping::Tag<BeggingState>);
const Mapping::RecordMap<BeggingSnapshot>& WireMapping(Mapping::Tag<BeggingSnapshot>);
const Mapping::RecordMap<BeggingSignSave>& WireMapping(Mapping::Tag<BeggingSignSave>);
const Mapping::RecordMap<BeggingSave>& WireMapping(Mapping::Tag<BeggingSave>);

}  // namespace Quorvane::Pellowick::Features::Begging::Shared
