/*
 * Keeps the client's copy of the street in step with the host by two routes. Apply takes one
 * pedestrian's change at once and returns an undo that goes through Restore; Stage builds a whole
 * new street on the side, which Replace puts in at Commit and takes back out at Rollback. Payloads
 * are checked before _states is touched. A change raises _version before the events, so listeners
 * see the new number.
 */
#include "features/customers/street/client/street_population_replica.hpp"

#include <set>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

namespace Wire = Shared::StreetPopulationWire;

}  // namespace

// Holds its owner by reference, so the replica must outlive the stage.
class StreetPopulationReplica::SnapshotStage final : public Replication::IClientSnapshotStage {
public:
    SnapshotStage(StreetPopulationReplica& owner, StateMap next) : _owner(owner), _next(std::move(next)) {}

    void Commit() override {
        // Saved at commit rather than at staging, so a rollback keeps events applied in between.
        _old = _owner._states;
        _owner.Replace(_next);
        _committed = true;
    }
    void Rollback() override {
        // Without a commit _old is empty, and replacing with it would clear the street.
        if (_committed) {
            _committed = false;
            _owner.Replace(_old);
        }
    }
    void Dispose() override {}

private:
    StreetPopulationReplica& _owner;
    StateMap _next;
    StateMap _old;
    bool _committed = false;
};

void StreetPopulationReplica::Register(Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

Replication::UndoAction StreetPopulationReplica::Apply(std::string_view payload) {
    std::optional<Shared::StreetPopulationCommit> commit;
    if (!Wire::TryRead(payload, commit) || !commit || !commit->State.Valid()) {
        throw Foundation::InvalidOperationError("Invalid pedestrian event.");
    }
    auto& state = commit->State;
    const auto existing = _states.find(state.Id);
    // With revision 3 stored, 4 passes and 3 or 5 is refused. Removals and unknown ids skip this
    // test.
    if (!commit->Removed && existing != _states.end() && state.Revision != existing->second.Revision + 1) {
        throw Foundation::InvalidOperationError("Pedestrian revision gap.");
    }
    if (!commit->Removed && existing == _states.end() &&
        _states.size() >= static_cast<std::size_t>(Wire::MaximumActors)) {
        // Checked before the change, so the street stays exactly as it was.
        throw Foundation::InvalidOperationError("Too many pedestrians.");
    }
    // Only this pedestrian changes: the undo keeps it as it was (none when it is new), not the whole street.
    std::optional<Shared::StreetPedestrianState> before;
    // Copied before state is moved away, because the undo still needs it.
    std::string id = state.Id;
    if (existing == _states.end()) {
        // Removing an unknown id leaves the map alone but still counts as a change below: the
        // version rises and Changed is raised.
        if (!commit->Removed) {
            _states.emplace(id, std::move(state));
        }
    } else if (commit->Removed) {
        before = std::move(existing->second);
        _states.erase(existing);
    } else {
        before = std::exchange(existing->second, std::move(state));
    }
    ++_version;
    _changed.Raise();
    return [this, id = std::move(id), before = std::move(before)] { Restore(id, before); };
}

void StreetPopulationReplica::Restore(const std::string& id,
                                      const std::optional<Shared::StreetPedestrianState>& state) {
    // Erased first because emplace does not overwrite an entry that exists.
    _states.erase(id);
    if (state) {
        _states.emplace(id, state->Copy());
    }
    ++_version;
    _snapshotApplied.Raise();
    _changed.Raise();
}

std::unique_ptr<Replication::IClientSnapshotStage> StreetPopulationReplica::Stage(std::string_view payload) {
    std::vector<std::optional<Shared::StreetPedestrianState>> items;
    if (!Wire::TryReadSnapshot(payload, items) || items.size() > static_cast<std::size_t>(Wire::MaximumActors)) {
        throw Foundation::InvalidOperationError("Invalid street snapshot.");
    }
    // Filled apart from _states, so a bad item anywhere in the list leaves the street as it was.
    StateMap next;
    for (auto& item : items) {
        if (!item || !item->Valid() || next.contains(item->Id)) {
            throw Foundation::InvalidOperationError("Invalid pedestrian.");
        }
        auto id = item->Id;
        next.emplace(std::move(id), std::move(*item));
    }
    return std::make_unique<SnapshotStage>(*this, std::move(next));
}

std::vector<Shared::StreetPedestrianState> StreetPopulationReplica::Capture() const {
    std::vector<Shared::StreetPedestrianState> states;
    for (const auto& [id, state] : _states) {
        states.push_back(state.Copy());
    }
    return states;
}

std::optional<Shared::StreetPedestrianState> StreetPopulationReplica::TryGet(std::string_view id) const {
    const auto* found = Find(id);
    return found == nullptr ? std::nullopt : std::optional(found->Copy());
}

const Shared::StreetPedestrianState* StreetPopulationReplica::Find(std::string_view id) const {
    const auto found = _states.find(id);
    return found == _states.end() ? nullptr : &found->second;
}

void StreetPopulationReplica::Replace(const StateMap& states) {
    // Replace must not be given _states itself, which this would empty before the copy.
    _states.clear();
    for (const auto& [id, state] : states) {
        _states.emplace(id, state.Copy());
    }
    ++_version;
    _snapshotApplied.Raise();
    _changed.Raise();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
