/*
 * Takes in two kinds of events, the special event state and checkout tips, and snapshots that
 * replace the state and empty the tip queue. Payloads are read and validated before the replica
 * changes, so a refused one has no effect. Each accepted event returns an undo that restores just
 * the part it changed, while a snapshot's rollback restores both.
 */
#include "features/events/client/event_day_replica.hpp"

#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Client {

using Shared::SpecialEventState;
using Shared::SpecialTipFeedback;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// An applier answers for one event type, and the replica itself already answers for the state, so
// tips need this second object. It forwards to ApplyTip and keeps the replica alive while
// registered.
class SpecialEventReplica::TipApplier final : public Replication::IClientDomainEventApplier {
public:
    explicit TipApplier(std::shared_ptr<SpecialEventReplica> owner) : _owner(std::move(owner)) {}
    std::uint16_t EventTypeId() const override { return Shared::SpecialEventWire::TipFeedback; }
    std::uint16_t SchemaVersion() const override { return Shared::SpecialEventWire::Schema; }
    Replication::UndoAction Apply(std::string_view payload) override { return _owner->ApplyTip(payload); }

private:
    std::shared_ptr<SpecialEventReplica> _owner;
};

class SpecialEventReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<SpecialEventReplica> owner, SpecialEventState next)
        : _owner(std::move(owner)), _next(std::move(next)) {}
    void Commit() override {
        // State and tips are saved together at commit time, not at staging, so a rollback returns
        // to what the commit really replaced. Without a commit there is nothing saved and Rollback
        // does nothing.
        _previous.emplace(_owner->_state.Copy(), _owner->_tips);
        // Copied rather than moved, so the staged state stays intact.
        _owner->_state = _next.Copy();
        _owner->_tips.clear();
    }
    void Rollback() override {
        if (_previous) {
            _owner->_state = _previous->first.Copy();
            _owner->_tips = _previous->second;
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<SpecialEventReplica> _owner;
    SpecialEventState _next;
    std::optional<std::pair<SpecialEventState, std::deque<SpecialTipFeedback>>> _previous;
};

std::shared_ptr<SpecialEventReplica> SpecialEventReplica::Create() {
    return std::shared_ptr<SpecialEventReplica>(new SpecialEventReplica());
}

void SpecialEventReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
    registry->RegisterEventApplier(std::make_shared<TipApplier>(shared_from_this()));
}

// Shared by Apply and Stage. Unreadable JSON and a payload without a state raise the same error;
// Validate raises its own.
SpecialEventState SpecialEventReplica::Read(std::string_view payload) {
    std::optional<SpecialEventState> state;
    if (!Mapping::RecordJson::TryRead(payload, state) || !state) {
        throw Foundation::ArgumentError("Missing event state.", "payload");
    }
    state->Validate();
    return *state;
}

Replication::UndoAction SpecialEventReplica::Apply(std::string_view payload) {
    auto next = Read(payload);
    // Read has already succeeded here, so the swap can't leave a half-checked state behind.
    auto previous = std::exchange(_state, std::move(next));
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Replication::IClientSnapshotStage> SpecialEventReplica::Stage(std::string_view payload) {
    // Reading happens now, so a bad snapshot raises while staging and the mirror stays untouched
    // until Commit.
    return std::make_unique<StageState>(shared_from_this(), Read(payload));
}

Replication::UndoAction SpecialEventReplica::ApplyTip(std::string_view payload) {
    std::optional<SpecialTipFeedback> tip;
    if (!Mapping::RecordJson::TryRead(payload, tip) || !tip) {
        throw Foundation::ArgumentError("Missing tip feedback.", "payload");
    }
    tip->Validate();
    // The whole queue is copied, because undoing must also bring back a tip dropped for space, not
    // just remove the new one.
    auto previous = _tips;
    // Room is made before adding: with 64 tips waiting, the 65th pushes out the oldest and the
    // size stays 64.
    if (_tips.size() >= MaximumTips) {
        _tips.pop_front();
    }
    _tips.push_back(std::move(*tip));
    return [self = shared_from_this(), previous = std::move(previous)] { self->_tips = previous; };
}

std::vector<SpecialTipFeedback> SpecialEventReplica::DrainTips() {
    // Tips come out oldest first, and a second call without new tips returns an empty list.
    std::vector<SpecialTipFeedback> drained(_tips.begin(), _tips.end());
    _tips.clear();
    return drained;
}

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Client
