/*
 * Parses flyer payloads and installs them by two routes: Apply for single events, which returns an
 * undo, and Stage for snapshots, which waits for Commit and can be rolled back. Both parse before
 * touching anything and strip the rack recipients from the stored state.
 */
#include "features/flyers/client/flyer_replica.hpp"

#include <utility>

#include "features/flyers/shared/flyer_json.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

using Shared::FlyerState;

std::shared_ptr<FlyerReplica> FlyerReplica::Create() { return std::shared_ptr<FlyerReplica>(new FlyerReplica()); }

void FlyerReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::vector<FlyerState> FlyerReplica::DrainFeedback() {
    auto drained = std::move(_feedback);
    _feedback.clear();
    return drained;
}

FlyerState FlyerReplica::Parse(std::string_view payload) {
    auto read = Json::Read(payload);
    if (!read.Ok()) {
        throw Foundation::InvalidDataError(read.Detail);
    }
    FlyerState state;
    std::string error;
    if (read.Root->IsNull() || !Networking::Protocol::Mapping::FromJsonValue(*read.Root, state, error)) {
        throw Foundation::ArgumentError("Invalid flyer state.", "payload");
    }
    Shared::FlyerWire::Validate(state);
    return state;
}

FlyerReplica::UndoAction FlyerReplica::Apply(std::string_view payload) {
    auto next = Parse(payload);
    // An equal revision is refused too, so a fresh replica at revision 0 first accepts revision 1
    // or higher.
    if (_state.Revision >= next.Revision) {
        throw Foundation::InvalidOperationError("Stale flyer state.");
    }
    auto previous = _state;
    auto previousFeedback = _feedback;
    // Queue the copy before the reset below, or the feedback would lose its rack recipients. A
    // state with neither recipients nor a target is a plain refresh and queues nothing.
    if (next.RackRecipients || !next.Target.empty()) {
        _feedback.push_back(next);
    }
    next.RackRecipients.reset();
    _state = std::move(next);
    // Holding self keeps the replica alive as long as the undo. The saved copies are moved back,
    // so the undo is good for one call.
    return [self = shared_from_this(), previous = std::move(previous),
            previousFeedback = std::move(previousFeedback)]() mutable {
        self->_state = std::move(previous);
        self->_feedback = std::move(previousFeedback);
    };
}

// Unlike Apply, this compares no revisions: a snapshot replaces the state whatever its number.
std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> FlyerReplica::Stage(std::string_view payload) {
    auto next = Parse(payload);
    next.RackRecipients.reset();
    return std::make_unique<StageState>(shared_from_this(), std::move(next));
}

FlyerReplica::StageState::StageState(std::shared_ptr<FlyerReplica> owner, FlyerState next)
    : _owner(std::move(owner)), _next(std::move(next)) {}

void FlyerReplica::StageState::Commit() {
    _previous = _owner->_state;
    _previousFeedback = _owner->_feedback;
    _owner->_state = _next;
    _owner->_feedback.clear();
}

void FlyerReplica::StageState::Rollback() {
    if (!_previous) {
        return;
    }
    _owner->_state = std::move(*_previous);
    _owner->_feedback = std::move(_previousFeedback);
    // Clearing the saved state makes a second Rollback do nothing.
    _previous.reset();
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
