/*
 * Keeps a client's copy of all checkout stations under one revision number. It changes in two
 * ways: Apply takes an event for a single station that must be exactly the next revision, while
 * Stage prepares a whole snapshot that replaces the copy on Commit. Both decode and validate
 * before touching `_state`, so a bad payload throws and leaves the copy as it was. Each
 * replacement raises Changed, and both ways can be taken back.
 */
#include "features/checkout/client/checkout_station_replica.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "features/checkout/shared/checkout_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Shared::CheckoutStationsSnapshotDto;
using Shared::CheckoutStationStateDto;
using Shared::CheckoutStationWireContract;

namespace {

constexpr const char* InvalidSnapshot = "Invalid checkout station snapshot.";
constexpr const char* InvalidState = "Invalid checkout station state.";
constexpr const char* InvalidOrDuplicate = "Invalid or duplicate checkout station.";

// Gives the stations one fixed order by id, whatever order their events arrived in.
bool OrdinalLess(const CheckoutStationStateDto& a, const CheckoutStationStateDto& b) noexcept {
    return Foundation::Text::Utf16OrdinalCompare(a.StationId, b.StationId) < 0;
}

// Reads a record, raising `message` (with the reader's error inside) when the text does not fit it.
template <class T>
std::optional<T> ReadOrThrow(std::string_view payload, const char* message) {
    // A successful read may still leave the record empty, so both callers test it before use.
    std::optional<T> record;
    std::string error;
    if (!Shared::CheckoutJson::TryRead(payload, record, &error)) {
        throw Foundation::InvalidOperationError(message, std::make_exception_ptr(Foundation::InvalidDataError(error)));
    }
    return record;
}

// Raises Changed without letting a handler's error hide the one being reported.
void RaiseQuietly(Foundation::Event<>& changed) noexcept {
    try {
        changed.Raise();
    } catch (...) {
    }
}

}  // namespace

CheckoutStationReplica::StageState::StageState(std::shared_ptr<CheckoutStationReplica> owner,
                                               CheckoutStationsSnapshotDto next)
    : _owner(std::move(owner)), _next(std::move(next)) {}

void CheckoutStationReplica::StageState::Commit() {
    // The old state is saved before anything changes. If a handler throws from Raise, the new
    // state is already in place and Rollback can still restore the old one. `_next` is copied, not
    // moved, so the stage keeps its snapshot.
    _previous = _owner->_state;
    _owner->_state = _next;
    _owner->_changed.Raise();
}

void CheckoutStationReplica::StageState::Rollback() {
    // Nothing to restore before a Commit or after an earlier Rollback.
    if (!_previous) {
        return;
    }
    _owner->_state = std::move(*_previous);
    _previous.reset();
    _owner->_changed.Raise();
}

std::shared_ptr<CheckoutStationReplica> CheckoutStationReplica::Create() {
    // Register and Stage call shared_from_this, which needs the replica to be owned by a
    // shared_ptr from the start.
    return std::shared_ptr<CheckoutStationReplica>(new CheckoutStationReplica());
}

CheckoutStationReplica::CheckoutStationReplica() {
    // Until the first snapshot arrives the copy holds one default station, not an empty list.
    _state.Stations.push_back(CheckoutStationStateDto{});
}

void CheckoutStationReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

CheckoutStationStateDto CheckoutStationReplica::Capture(std::string_view stationId) const {
    for (const auto& station : _state.Stations) {
        if (station.StationId == stationId) {
            return station;
        }
    }
    // An unknown id does not fail: the caller gets an unowned record marked as removed, carrying
    // the copy's current revision. Nothing is stored.
    return CheckoutStationStateDto{std::string(stationId), true, _state.Revision, "", ""};
}

bool CheckoutStationReplica::ValidateStation(const CheckoutStationStateDto& state) noexcept {
    using Multiplayer::Core::NetworkIdentityRules;
    if (!NetworkIdentityRules::IsValidStableId(state.StationId)) {
        return false;
    }
    // Owner and lease come as a pair: both set or both empty. An occupied station also cannot be a
    // removed one.
    if (state.OwnerPlayerId.empty() != state.LeaseId.empty()) {
        return false;
    }
    if (state.OwnerPlayerId.empty()) {
        return true;
    }
    return !state.Removed && NetworkIdentityRules::IsValidStableId(state.OwnerPlayerId) &&
           CheckoutStationWireContract::IsValidLeaseId(state.LeaseId);
}

void CheckoutStationReplica::ValidateSnapshot(const CheckoutStationsSnapshotDto& snapshot) {
    if (snapshot.Stations.size() > static_cast<std::size_t>(CheckoutStationWireContract::MaximumStations)) {
        throw Foundation::InvalidOperationError(InvalidSnapshot);
    }
    std::set<std::string> ids;
    std::set<std::string> owners;
    for (const auto& station : snapshot.Stations) {
        if (!ValidateStation(station)) {
            throw Foundation::InvalidOperationError(InvalidState);
        }
        // A full state lists only existing stations, none newer than the state itself: with
        // snapshot revision 7, a station at 8 is refused. The set inserts double as duplicate
        // checks, for ids and for owners, so a player can hold one station at most.
        if (station.Removed || station.Revision > snapshot.Revision || !ids.insert(station.StationId).second ||
            (!station.OwnerPlayerId.empty() && !owners.insert(station.OwnerPlayerId).second)) {
            throw Foundation::InvalidOperationError(InvalidOrDuplicate);
        }
    }
}

CheckoutStationsSnapshotDto CheckoutStationReplica::DecodeSnapshot(std::string_view payload) {
    const auto snapshot = ReadOrThrow<CheckoutStationsSnapshotDto>(payload, InvalidSnapshot);
    if (!snapshot) {
        throw Foundation::InvalidOperationError(InvalidSnapshot);
    }
    ValidateSnapshot(*snapshot);
    return *snapshot;
}

CheckoutStationReplica::UndoAction CheckoutStationReplica::Apply(std::string_view payload) {
    const auto change = ReadOrThrow<CheckoutStationStateDto>(payload, InvalidState);
    if (!change || !ValidateStation(*change)) {
        throw Foundation::InvalidOperationError(InvalidState);
    }
    // At revision 7 only an event numbered 8 passes; a repeated 7 or an early 9 throws. The
    // maximum is tested first because adding 1 would wrap to 0 and let an event numbered 0
    // through.
    if (_state.Revision == std::numeric_limits<std::uint32_t>::max() || change->Revision != _state.Revision + 1) {
        throw Foundation::InvalidOperationError("Checkout revision gap.");
    }

    // All edits go to a copy, so any throw up to the exchange below leaves `_state` untouched.
    CheckoutStationsSnapshotDto next = _state;
    next.Revision = change->Revision;
    const auto found = std::find_if(next.Stations.begin(), next.Stations.end(),
                                    [&](const auto& station) { return station.StationId == change->StationId; });
    if (change->Removed) {
        if (found == next.Stations.end()) {
            throw Foundation::InvalidOperationError("Removed checkout station does not exist.");
        }
        next.Stations.erase(found);
    } else if (found == next.Stations.end()) {
        // A station has to appear free first; an owner can only come with a later event for a
        // known id.
        if (!change->OwnerPlayerId.empty()) {
            throw Foundation::InvalidOperationError("New checkout station must be unoccupied.");
        }
        next.Stations.push_back(*change);
    } else {
        *found = *change;
    }
    std::stable_sort(next.Stations.begin(), next.Stations.end(), OrdinalLess);
    // The event was valid by itself, but only the whole list shows whether its owner already holds
    // another station or there are now too many.
    ValidateSnapshot(next);

    CheckoutStationsSnapshotDto previous = std::exchange(_state, std::move(next));
    try {
        _changed.Raise();
    } catch (...) {
        // A failing handler fails the event: the copy goes back to what it was.
        _state = previous;
        // Handlers that ran before the failure have seen the new state, so they are told again
        // after the restore. The bare `throw` then passes on the first error.
        RaiseQuietly(_changed);
        throw;
    }
    // The weak pointer means a kept undo does not keep the replica alive, and does nothing once it
    // is gone. It restores the entire earlier state, so several undos must run newest first:
    // undoing 8 while 9 is applied would drop both.
    return [weak = weak_from_this(), previous = std::move(previous)] {
        if (const auto replica = weak.lock()) {
            replica->_state = previous;
            replica->_changed.Raise();
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> CheckoutStationReplica::Stage(
    std::string_view payload) {
    // Decoding happens now, so an invalid snapshot throws at staging and never reaches Commit.
    return std::make_unique<StageState>(shared_from_this(), DecodeSnapshot(payload));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
