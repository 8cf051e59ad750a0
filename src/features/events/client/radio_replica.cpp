/*
 * Mirrors the shared radio on a client and keeps its playback position moving between updates.
 * Events and snapshots both end in Replace, which restarts the time the position is measured from.
 * An event hands back an undo action and a snapshot a stage with a rollback. A snapshot has to be
 * committed first, because events are refused until then.
 */
#include "features/events/client/radio_replica.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Radio::Client {

using Shared::RadioState;

class RadioReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<RadioReplica> owner, RadioState next) : _owner(std::move(owner)), _next(std::move(next)) {}
    void Commit() override {
        // Capture is used because Replace restarts the timing: a position of 10 received 4 s ago
        // is saved as 14, and a rollback resumes from there.
        _previous = _owner->Capture();
        _previousReady = _owner->_ready;
        _owner->Replace(_next, true);
    }
    void Rollback() override {
        if (_previous) {
            _owner->Replace(*_previous, _previousReady);
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<RadioReplica> _owner;
    RadioState _next;
    std::optional<RadioState> _previous;
    bool _previousReady = false;
};

std::shared_ptr<RadioReplica> RadioReplica::Create(Clock clock) {
    if (!clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    return std::shared_ptr<RadioReplica>(new RadioReplica(std::move(clock)));
}

void RadioReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

RadioState RadioReplica::Capture() const {
    auto state = _state.Copy();
    if (!state.TrackId.empty()) {
        // The floor of 0 keeps the position from moving back if the clock reads earlier than at
        // arrival.
        state.PositionSeconds += std::max(0.0, _clock() - _receivedAt);
    }
    return state;
}

void RadioReplica::Replace(const RadioState& state, bool ready) {
    _state = state.Copy();
    _receivedAt = _clock();
    _ready = ready;
    ++_version;
}

Replication::UndoAction RadioReplica::Apply(std::string_view payload) {
    const auto next = RadioState::Decode(payload);
    // The test for the largest value comes before the + 1, which would otherwise overflow.
    if (!_ready || _state.Revision == std::numeric_limits<std::int64_t>::max() || next.Revision != _state.Revision + 1) {
        throw Foundation::InvalidOperationError("Radio revision gap.");
    }
    auto previous = Capture();
    const bool wasReady = _ready;
    Replace(next, true);
    // The action shares ownership, so the replica lives as long as its undo.
    return [self = shared_from_this(), previous = std::move(previous), wasReady] { self->Replace(previous, wasReady); };
}

std::unique_ptr<Replication::IClientSnapshotStage> RadioReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(shared_from_this(), RadioState::Decode(payload));
}

}  // namespace Quorvane::Pellowick::Features::Radio::Client
