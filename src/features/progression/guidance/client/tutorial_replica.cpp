#include "features/progression/guidance/client/tutorial_replica.hpp"

#include <optional>

#include "core/foundation/errors.hpp"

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

class TutorialReplica::StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<TutorialReplica> owner, TutorialMilestone next)
        : _owner(std::move(owner)), _next(next) {}

    void Commit() override {
        _previous = _owner->_progress;
        _ready = _owner->_ready;
        _owner->_progress = _next;
        _owner->_ready = true;
        _committed = true;
    }
    void Rollback() override {
        if (!_committed) {
            return;
        }
        _owner->_progress = _previous;
        _owner->_ready = _ready;
        _committed = false;
    }
    void Dispose() override {}

private:
    std::shared_ptr<TutorialReplica> _owner;
    TutorialMilestone _next;
    TutorialMilestone _previous = TutorialMilestone::None;
    bool _ready = false;
    bool _committed = false;
};

std::shared_ptr<TutorialReplica> TutorialReplica::Create() {
    return std::shared_ptr<TutorialReplica>(new TutorialReplica());
}

void TutorialReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

TutorialReplica::UndoAction TutorialReplica::Apply(std::string_view payload) {
    const TutorialMilestone next = ReadTutorialState(payload);
    if ((static_cast<std::int32_t>(_progress) & ~static_cast<std::int32_t>(next)) != 0) {
        throw Foundation::InvalidOperationError("Tutorial progress cannot regress.");
    }
    const TutorialMilestone previous = _progress;
    _progress = next;
    return [self = shared_from_this(), previous] { self->_progress = previous; };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> TutorialReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(shared_from_this(), ReadTutorialState(payload));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
