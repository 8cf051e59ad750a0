#pragma once

// The store's shared radio: wire ids, the six tracks and the two payload records (`RadioRequest` for command
// 750; `RadioState` for event 751 and snapshot section 752).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Radio::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct RadioWire {
    RadioWire() = delete;

    static constexpr std::uint16_t Command = 750;
    static constexpr std::uint16_t Event = 751;
    static constexpr std::uint16_t Snapshot = 752;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view StartTrack = "radio.193011";
    static constexpr std::array<std::string_view, 6> Tracks = {"radio.193011", "radio.249202", "radio.582876",
                                                               "radio.573876", "radio.573647", "radio.139549"};

    // The empty id (off) or one of Tracks, case-sensitive.
    static bool ValidTrack(std::string_view id);
};

struct RadioRequest {
    std::string TrackId;  // "" turns the radio off
    std::int64_t ExpectedRevision = 0;

    friend bool operator==(const RadioRequest&, const RadioRequest&) = default;
};

struct RadioState {
    std::string TrackId;
    std::int64_t Revision = 0;     // raised by exactly 1 with every change
    double PositionSeconds = 0.0;  // played since the track started; 0 when off

    RadioState Copy() const { return *this; }
    // ArgumentError "Invalid radio state." unless the track is valid, the revision not negative and the
    // position finite, not negative and 0 when off.
    void Validate() const;
    // ArgumentError "Missing radio state." for null, InvalidDataError for text that is not JSON, then Validate.
    static RadioState Decode(std::string_view payload);

    friend bool operator==(const RadioState&, const RadioState&) = default;
};

const Mapping::RecordMap<RadioRequest>& WireMapping(Mapping::Tag<RadioRequest>);
const Mapping::RecordMap<RadioState>& WireMapping(Mapping::Tag<RadioState>);

}  // namespace Quorvane::Pellowick::Features::Radio::Shared
