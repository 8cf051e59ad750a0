/*
 * Mirrors the guard dogs in a map keyed by employee id, which changes by three routes: single
 * events through Apply, whole rosters through Stage and Commit, and pose samples through
 * ReceivePose. Payloads are parsed and validated before the map is touched, so a rejected one
 * leaves the set as it was. Events and snapshots can be taken back, poses cannot. Undo steps must
 * run newest first, because each restores what it found when it was applied.
 */
#include "features/staff/guard_dog/client/dog_replica.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Client {

using Shared::DogState;
using Shared::DogWire;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

std::shared_ptr<StoreDogReplica> StoreDogReplica::Create() {
    // The private constructor rules out make_shared. The object must be owned by a shared_ptr from
    // the start, or shared_from_this in Register, Apply and Stage would throw.
    return std::shared_ptr<StoreDogReplica>(new StoreDogReplica());
}

void StoreDogReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::optional<DogState> StoreDogReplica::Capture(std::string_view employeeId) const {
    const auto found = _dogs.find(employeeId);
    return found == _dogs.end() ? std::nullopt : std::optional(found->second.Copy());
}

std::vector<DogState> StoreDogReplica::CaptureAll() const {
    std::vector<DogState> all;
    for (const auto& entry : _dogs) {
        all.push_back(entry.second.Copy());
    }
    return all;
}

// Builds a separate map, so one bad entry rejects the whole roster. Too many dogs or a repeated
// employee id also throw.
StoreDogReplica::DogMap StoreDogReplica::ParseRoster(std::string_view payload) {
    Shared::DogSnapshot snapshot;
    if (!RecordJson::TryReadObject(payload, snapshot) || snapshot.Dogs.size() > DogWire::MaximumDogs) {
        throw Foundation::ArgumentError("Invalid dog roster", "payload");
    }
    DogMap dogs;
    for (auto& state : snapshot.Dogs) {
        DogWire::Validate(state);
        // Copied first because the state is moved into the map in the same call that needs its id
        // as the key.
        const auto id = state.EmployeeId;
        if (!dogs.emplace(id, std::move(state)).second) {
            throw Foundation::ArgumentError("Invalid dog roster", "payload");
        }
    }
    return dogs;
}

StoreDogReplica::UndoAction StoreDogReplica::Apply(std::string_view payload) {
    DogState state;
    if (!RecordJson::TryReadObject(payload, state)) {
        throw Foundation::ArgumentError("Invalid dog state.", "payload");
    }
    DogWire::Validate(state);
    const auto found = _dogs.find(state.EmployeeId);
    // An equal revision is stale too: with 2 held, 2 is refused and 3 accepted. A dog that has
    // left the map has no revision to compare, so any is accepted for it.
    if (found != _dogs.end() && found->second.Revision >= state.Revision) {
        throw Foundation::InvalidOperationError("Stale dog commit");
    }
    std::optional<DogState> previous;
    if (found != _dogs.end()) {
        previous = found->second;
    }
    const auto id = state.EmployeeId;
    if (state.Spawned) {
        _dogs.insert_or_assign(id, std::move(state));
    } else {
        _dogs.erase(id);
    }
    // Holds the replica alive and restores the entry as it was before this event, or removes it if
    // there was none. Pose samples received in between are lost with it.
    return [self = shared_from_this(), id, previous = std::move(previous)] {
        if (previous) {
            self->_dogs.insert_or_assign(id, *previous);
        } else {
            self->_dogs.erase(id);
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> StoreDogReplica::Stage(std::string_view payload) {
    return std::make_unique<Snapshot>(shared_from_this(), ParseRoster(payload));
}

StoreDogReplica::Snapshot::Snapshot(std::shared_ptr<StoreDogReplica> owner, DogMap next)
    : _owner(std::move(owner)), _next(std::move(next)) {}

// Copies _next in and keeps the old set for Rollback.
void StoreDogReplica::Snapshot::Commit() { _replaced = std::exchange(_owner->_dogs, _next); }

void StoreDogReplica::Snapshot::Rollback() {
    // Does nothing before a Commit or on a second call, as the saved set is used once.
    if (_replaced) {
        _owner->_dogs = std::move(*_replaced);
        _replaced.reset();
    }
}

void StoreDogReplica::ReceivePose(std::string_view payload) {
    for (const auto& [id, sample] : ParseRoster(payload)) {
        const auto found = _dogs.find(id);
        if (found == _dogs.end()) {
            continue;
        }
        auto& mirrored = found->second;
        // A sample counts only for the exact commit it was taken under and only if its clock is
        // newer, so late or repeated samples cannot pull a dog back.
        if (mirrored.Spawned && sample.Spawned && mirrored.Revision == sample.Revision &&
            mirrored.Activity == sample.Activity && sample.Clock > mirrored.Clock) {
            mirrored.Position = sample.Position;
            mirrored.Yaw = sample.Yaw;
            mirrored.Speed = sample.Speed;
            mirrored.Clock = sample.Clock;
            mirrored.Remaining = sample.Remaining;
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Client
