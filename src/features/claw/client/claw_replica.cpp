/*
 * Holds one claw snapshot and changes it in two ways: a staged section replaces it whole on
 * commit, and an event is merged into a copy that is swapped in once every check has passed. Both
 * ways can be taken back, the first by the stage's rollback, the second by the undo action that
 * Apply returns. Each undo restores the entire earlier snapshot, so undos have to run newest
 * first. Stages and undo actions share ownership of the replica, which therefore has to live in a
 * shared_ptr.
 */
#include "features/claw/client/claw_replica.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::ClawSnapshot;
using Shared::ClawState;

namespace {

[[noreturn]] void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

}  // namespace

class ClawReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<ClawReplica> owner, ClawSnapshot next)
        : _owner(std::move(owner)), _next(std::move(next)) {}
    void Commit() override {
        // The old snapshot is saved before it is overwritten; a rollback without a commit finds
        // none saved and changes nothing.
        _previous = _owner->_state;
        _owner->_state = _next;
    }
    void Rollback() override {
        if (_previous) {
            _owner->_state = *_previous;
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<ClawReplica> _owner;
    ClawSnapshot _next;
    std::optional<ClawSnapshot> _previous;
};

// The constructor is private, so make_shared could not reach it.
std::shared_ptr<ClawReplica> ClawReplica::Create() { return std::shared_ptr<ClawReplica>(new ClawReplica()); }

void ClawReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::optional<ClawState> ClawReplica::Find(std::string_view machineId) const {
    const auto* machine = Machine(machineId);
    return machine != nullptr ? std::optional(machine->Copy()) : std::nullopt;
}

const ClawState* ClawReplica::Machine(std::string_view machineId) const {
    for (const auto& machine : _state.Machines) {
        if (machine.Id == machineId) {
            return &machine;
        }
    }
    return nullptr;
}

std::optional<ClawState> ClawReplica::Owned(std::string_view playerId) const {
    if (playerId.empty()) {
        return std::nullopt;
    }
    // The first match is enough: Apply and Stage both refuse a snapshot whose Valid() fails, as it
    // does when one player owns two machines.
    for (const auto& machine : _state.Machines) {
        if (machine.Owner == playerId) {
            return machine.Copy();
        }
    }
    return std::nullopt;
}

Replication::UndoAction ClawReplica::Apply(std::string_view payload) {
    std::optional<ClawSnapshot> update;
    if (!Mapping::RecordJson::TryRead(payload, update) || !update ||
        update->Machines.size() > Shared::ClawWire::MaximumMachines) {
        Fail("Invalid claw update.");
    }
    auto next = _state.Copy();
    for (auto& machine : update->Machines) {
        if (machine.Poses.size() > Shared::ClawWire::MaximumSlots) {
            Fail("Invalid claw pose update.");
        }
        auto held = std::find_if(next.Machines.begin(), next.Machines.end(),
                                 [&](const auto& state) { return state.Id == machine.Id; });
        // A machine not held yet skips the merge and is added with its poses as sent. One listed
        // twice in an update meets its own earlier entry here, so the second needs a higher
        // revision still.
        if (held != next.Machines.end()) {
            if (machine.Revision <= held->Revision) {
                Fail("Stale claw update.");
            }
            // Starts from the held poses, so those the event leaves out survive: with 0, 1 and 2
            // held and only 1 sent, 0 and 2 stay. Pose ids index this list, hence the range check;
            // a repeated id is refused.
            auto merged = held->Poses;
            std::set<std::int32_t> seen;
            for (const auto& pose : machine.Poses) {
                if (!pose.Valid() || pose.Id >= static_cast<std::int32_t>(merged.size()) ||
                    !seen.insert(pose.Id).second) {
                    Fail("Invalid claw pose.");
                }
                merged[static_cast<std::size_t>(pose.Id)] = pose;
            }
            machine.Poses = std::move(merged);
            // The merged machine goes to the end of the list, so the order of machines can change
            // with an update.
            next.Machines.erase(held);
        }
        next.Machines.push_back(std::move(machine));
    }
    if (!next.Valid()) {
        Fail("Conflicting claw ownership.");
    }
    auto previous = std::move(_state);
    _state = std::move(next);
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Replication::IClientSnapshotStage> ClawReplica::Stage(std::string_view payload) {
    std::optional<ClawSnapshot> snapshot;
    if (!Mapping::RecordJson::TryRead(payload, snapshot) || !snapshot || !snapshot->Valid()) {
        Fail("Invalid claw state.");
    }
    return std::make_unique<StageState>(shared_from_this(), std::move(*snapshot));
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
