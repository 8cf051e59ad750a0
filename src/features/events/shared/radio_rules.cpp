/*
 * Validates and decodes the shared radio's records and gives their fields the names used on the
 * wire. Decoding hands a state back only after its validation has accepted it.
 */
#include "features/events/shared/radio_rules.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Radio::Shared {

bool RadioWire::ValidTrack(std::string_view id) {
    return id.empty() || std::find(Tracks.begin(), Tracks.end(), id) != Tracks.end();
}

const Mapping::RecordMap<RadioRequest>& WireMapping(Mapping::Tag<RadioRequest>) {
    using T = RadioRequest;
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::TrackId>("TrackId").Add<&T::ExpectedRevision>("ExpectedRevision");
    return map;
}

const Mapping::RecordMap<RadioState>& WireMapping(Mapping::Tag<RadioState>) {
    using T = RadioState;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::TrackId>("TrackId")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::PositionSeconds>("PositionSeconds");
    return map;
}

void RadioState::Validate() const {
    // An infinite position would pass the >= 0 test, hence isfinite. With the radio off, position
    // 0 passes and 1.5 is refused.
    const bool valid = RadioWire::ValidTrack(TrackId) && Revision >= 0 && std::isfinite(PositionSeconds) &&
                       PositionSeconds >= 0.0 && (!TrackId.empty() || PositionSeconds == 0.0);
    if (!valid) {
        throw Foundation::ArgumentError("Invalid radio state.", "state");
    }
}

RadioState RadioState::Decode(std::string_view payload) {
    std::optional<RadioState> state;
    std::string error;
    if (!Mapping::RecordJson::TryRead(payload, state, &error)) {
        throw Foundation::InvalidDataError("Unreadable radio state: " + error);
    }
    // A JSON null is read without an error but leaves the optional empty, so it needs its own
    // check before the dereference.
    if (!state) {
        throw Foundation::ArgumentError("Missing radio state.", "payload");
    }
    state->Validate();
    return *state;
}

}  // namespace Quorvane::Pellowick::Features::Radio::Shared
