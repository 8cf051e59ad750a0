/*
 * Mirrors the authority's litter by id and queues swept pieces until TryDequeueCleaned takes them.
 * Single changes go through Apply, which acts at once and returns an undo; snapshots are checked
 * by Stage and take effect in the stage's Commit. Both paths throw on bad input before they change
 * any state. Changes, replacements and undos all raise _version.
 */
#include "features/staff/cleaning/client/cleaning_replica.hpp"

#include <set>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Client {

using Shared::CleaningWire;
using Shared::LitterState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

namespace {

// One limit for the live litter, the snapshot size and the queue of swept pieces.
constexpr std::size_t Capacity = static_cast<std::size_t>(CleaningWire::MaximumLitter);

}  // namespace

// The object must belong to a shared_ptr from the start, as Register, Apply and Stage call
// shared_from_this.
std::shared_ptr<CleaningReplica> CleaningReplica::Create() {
    return std::shared_ptr<CleaningReplica>(new CleaningReplica());
}

void CleaningReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::vector<LitterState> CleaningReplica::Capture() const {
    std::vector<LitterState> litter;
    litter.reserve(_states.size());
    for (const auto& entry : _states) {
        litter.push_back(entry.second.Copy());
    }
    return litter;
}

// Hands out the oldest piece first; when the queue is empty, the argument stays as it was.
bool CleaningReplica::TryDequeueCleaned(LitterState& litter) {
    if (_cleaned.empty()) {
        return false;
    }
    litter = std::move(_cleaned.front());
    _cleaned.pop_front();
    return true;
}

// Also drops swept pieces still waiting, as they belong to the state being replaced.
void CleaningReplica::Replace(const std::vector<LitterState>& litter) {
    _cleaned.clear();
    _states.clear();
    for (const auto& item : litter) {
        _states.insert_or_assign(item.Id, item.Copy());
    }
    ++_version;
}

CleaningReplica::UndoAction CleaningReplica::Apply(std::string_view payload) {
    std::optional<Shared::CleaningChange> change;
    if (!RecordJson::TryRead(payload, change) || !change || !change->Litter.Valid()) {
        throw Foundation::InvalidOperationError("Invalid litter change.");
    }
    // Both copies are taken before the first change, so the undo can restore them.
    auto previous = Capture();
    auto previousCleaned = _cleaned;
    const auto& litter = change->Litter;
    if (change->Removed) {
        if (_states.erase(litter.Id) == 0) {
            throw Foundation::InvalidOperationError("Removed litter does not exist.");
        }
        // A full queue loses its oldest piece, so it stays bounded even if nobody reads it.
        if (_cleaned.size() >= Capacity) {
            _cleaned.pop_front();
        }
        _cleaned.push_back(litter.Copy());
    } else {
        if (_states.size() >= Capacity || _states.contains(litter.Id)) {
            throw Foundation::InvalidOperationError("Duplicate litter or capacity exceeded.");
        }
        _states.emplace(litter.Id, litter.Copy());
    }
    ++_version;
    // Replace empties the queue, so the queue is restored after it. The version still moves
    // forward: a change from 7 to 8 is undone as 9. Holding self keeps the replica alive as long
    // as the undo.
    return [self = shared_from_this(), previous = std::move(previous), previousCleaned = std::move(previousCleaned)] {
        self->Replace(previous);
        self->_cleaned = previousCleaned;
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> CleaningReplica::Stage(std::string_view payload) {
    std::vector<LitterState> litter;
    bool isNull = false;
    std::string error;
    if (!Shared::TryReadLitterArray(payload, litter, isNull, error) || isNull || litter.size() > Capacity) {
        throw Foundation::InvalidOperationError("Invalid litter snapshot.");
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& item : litter) {
        // The insert reports false for a repeated id, so one duplicate rejects the whole snapshot.
        if (!item.Valid() || !seen.insert(item.Id).second) {
            throw Foundation::InvalidOperationError("Invalid litter snapshot entity.");
        }
    }
    return std::make_unique<SnapshotStage>(shared_from_this(), std::move(litter));
}

CleaningReplica::SnapshotStage::SnapshotStage(std::shared_ptr<CleaningReplica> owner, std::vector<LitterState> staged)
    : _owner(std::move(owner)), _staged(std::move(staged)) {}

void CleaningReplica::SnapshotStage::Commit() {
    // Captured now and not in Stage, so changes applied in between are included.
    _previous = _owner->Capture();
    _owner->Replace(_staged);
}

void CleaningReplica::SnapshotStage::Rollback() {
    // Does nothing without a Commit, or when called a second time.
    if (_previous) {
        _owner->Replace(*_previous);
        _previous.reset();
    }
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::Client
