/*
 * Turns tutorial payloads into the flags a device holds, along two paths. Events go through Apply,
 * which changes the flags at once and returns an undo; snapshots go through Stage, which passes
 * the parsed flags to a replacing stage. Both parse and validate with ReadTutorialState first, so
 * a bad payload throws before any flag changes.
 */
#include "features/progression/guidance/client/tutorial_replica.hpp"

#include <optional>

#include "core/foundation/errors.hpp"
#include "features/progression/guidance/client/replacing_snapshot_stage.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

using Shared::TutorialMilestone;

TutorialMilestone ReadTutorialState(std::string_view payload) {
    std::optional<Shared::TutorialState> state;
    if (!Shared::TutorialJson::TryRead(payload, state) || !state) {
        throw Foundation::ArgumentError("Missing tutorial state.", "payload");
    }
    Shared::TutorialWire::Validate(state->Milestones);
    return state->Milestones;
}

std::shared_ptr<TutorialReplica> TutorialReplica::Create() {
    return std::shared_ptr<TutorialReplica>(new TutorialReplica());
}

void TutorialReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

TutorialReplica::UndoAction TutorialReplica::Apply(std::string_view payload) {
    const TutorialMilestone next = ReadTutorialState(payload);
    // The mask keeps flags held now but absent from next: holding 011, a payload of 001 leaves 010
    // and is refused, while 111 or a repeated 011 passes.
    if ((static_cast<std::int32_t>(_progress) & ~static_cast<std::int32_t>(next)) != 0) {
        throw Foundation::InvalidOperationError("Tutorial progress cannot regress.");
    }
    const TutorialMilestone previous = _progress;
    _progress = next;
    // The undo shares ownership of the replica, so it can run even after other owners let go.
    return [self = shared_from_this(), previous] { self->_progress = previous; };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> TutorialReplica::Stage(std::string_view payload) {
    return std::make_unique<ReplacingSnapshotStage<TutorialMilestone>>(shared_from_this(), _progress, _ready,
                                                                       ReadTutorialState(payload));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
