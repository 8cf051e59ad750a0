/*
 * Holds a client's copy of the traffic clock with its car instructions and decides which incoming
 * payload may replace it. Events go by revision, snapshots by source and time, whole clocks by
 * time, and light time samples move only the milliseconds. Events and snapshots can be taken back;
 * the two Receive methods leave nothing to undo.
 */
#include "features/events/client/traffic_replica.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Client {

using Shared::TrafficClock;
using Shared::TrafficTimeSample;
using Shared::TrafficWire;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

class TrafficReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<TrafficReplica> owner, TrafficClock next, Source source)
        : _owner(std::move(owner)), _next(std::move(next)), _source(std::move(source)) {}
    void Commit() override {
        // All three fields are saved even if the clock is then kept, so Rollback restores the
        // exact earlier state.
        _previous = _owner->_clock;
        _previousInitialized = _owner->_initialized;
        _previousSource = _owner->_source;
        // An older clock of the same authority and epoch is kept; another authority's clock starts from its own.
        if (!_owner->_initialized || _source != _owner->_source || _next.Milliseconds >= _owner->_clock.Milliseconds) {
            // With 5000 ms mirrored, a snapshot at 4000 from the same source is passed over, but
            // one from a new epoch is taken. Equal times go to the snapshot.
            _owner->_clock = _next;
        }
        _owner->_initialized = true;
        _owner->_source = _source;
    }
    void Rollback() override {
        // Without an earlier Commit there is nothing to put back.
        if (_previous) {
            _owner->_clock = *_previous;
            _owner->_initialized = _previousInitialized;
            _owner->_source = _previousSource;
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<TrafficReplica> _owner;
    TrafficClock _next;
    Source _source;
    std::optional<TrafficClock> _previous;
    bool _previousInitialized = false;
    Source _previousSource;
};

std::shared_ptr<TrafficReplica> TrafficReplica::Create() { return std::shared_ptr<TrafficReplica>(new TrafficReplica()); }

void TrafficReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
    // Held as a plain pointer that Stage reads later, so the registry must still exist whenever
    // Stage runs.
    _registry = registry;
}

Replication::UndoAction TrafficReplica::Apply(std::string_view payload) {
    auto next = TrafficClock::Decode(payload);
    // Gaps are allowed: after revision 3, 7 is accepted and 3 is refused. Decoding and this check
    // come before any change, so a refused payload leaves the mirror as it was.
    if (next.Revision <= _clock.Revision) {
        throw Foundation::InvalidOperationError("Stale traffic instruction.");
    }
    auto previous = std::exchange(_clock, std::move(next));
    const bool wasInitialized = std::exchange(_initialized, true);
    // Undo puts back the whole earlier clock, dropping time samples received since. Apply leaves
    // _source alone, so it needs no restoring.
    return [self = shared_from_this(), previous = std::move(previous), wasInitialized] {
        self->_clock = previous;
        self->_initialized = wasInitialized;
    };
}

std::unique_ptr<Replication::IClientSnapshotStage> TrafficReplica::Stage(std::string_view payload) {
    Source source;
    if (_registry != nullptr) {
        // The source is read at staging, so the commit compares the session and epoch that were
        // expected then.
        source = {_registry->ExpectedSessionId(), _registry->ExpectedAuthorityEpoch()};
    }
    return std::make_unique<StageState>(shared_from_this(), TrafficClock::Decode(payload), std::move(source));
}

void TrafficReplica::ReceiveTime(std::string_view payload) {
    // This first parse only separates text that is not JSON from JSON that is no valid sample, as
    // the two raise different errors.
    const auto json = ::Quorvane::Pellowick::Json::Read(payload);
    if (!json.Ok()) {
        throw Foundation::InvalidDataError("Unreadable traffic time: " + json.Detail);
    }
    std::optional<TrafficTimeSample> sample;
    if (!Mapping::RecordJson::TryRead(payload, sample) || !sample || sample->Milliseconds < 0 || sample->Milliseconds > TrafficWire::MaximumMilliseconds) {
        throw Foundation::InvalidOperationError("Invalid traffic time.");
    }
    // A sample for another revision, or one not later than the mirrored time, is ignored without
    // an error, so samples cannot turn the clock back.
    if (_initialized && sample->Revision == _clock.Revision && sample->Milliseconds > _clock.Milliseconds) {
        _clock.Milliseconds = sample->Milliseconds;
    }
}

void TrafficReplica::Receive(std::string_view payload) {
    auto next = TrafficClock::Decode(payload);
    // Unlike a snapshot, a clock with an equal time is dropped here once one is held.
    if (!_initialized || next.Milliseconds > _clock.Milliseconds) {
        _clock = std::move(next);
    }
    _initialized = true;
}

}  // namespace Quorvane::Pellowick::Features::Traffic::Client
