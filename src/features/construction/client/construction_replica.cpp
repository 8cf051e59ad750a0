/*
 * Keeps the client's mirror of construction state: instances by id, move previews, expansion and
 * revision. Commits advance it one revision at a time, while snapshots and Restore replace it
 * whole through Install, with no revision check. Successful changes raise _changed after the
 * fields are set, so listeners read the finished state.
 */
#include "features/construction/client/construction_replica.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Client {

std::optional<Shared::BuildableInstanceDto> ConstructionReplica::TryGet(std::string_view instanceId) const {
    const auto found = _instances.find(instanceId);
    if (found == _instances.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool ConstructionReplica::IsMoving(std::string_view instanceId) const {
    return std::any_of(_previews.begin(), _previews.end(), [&](const Shared::ConstructionMovePreviewDto& preview) {
        // A preview without an instance id matches nothing.
        return preview.InstanceId && *preview.InstanceId == instanceId;
    });
}

Shared::ConstructionSnapshotDto ConstructionReplica::Capture() const {
    Shared::ConstructionSnapshotDto snapshot;
    snapshot.MovePreviews = _previews;
    snapshot.Expansion = _expansion;
    snapshot.Revision = _revision;
    for (const auto& [id, instance] : _instances) {
        snapshot.Instances.push_back(instance);
    }
    return snapshot;
}

bool ConstructionReplica::ApplyCommit(const Shared::ConstructionCommitDto* commit) {
    // At revision 7 only a commit with revision 8 passes; a repeated 7 or a 9 that skips one is
    // refused. The casts make the addition unsigned and 64 bits wide.
    if (!commit || static_cast<std::uint64_t>(commit->Revision) != static_cast<std::uint64_t>(_revision) + 1) {
        return false;
    }
    using Kind = Shared::ConstructionCommitKind;
    // Each case checks the part it needs before writing, so a false return leaves the replica
    // unchanged and raises nothing.
    switch (commit->Kind) {
        case Kind::Sold:
            // Erasing an id that is not held does nothing, and the commit still advances the
            // revision.
            _instances.erase(commit->RemovedInstanceId);
            break;
        case Kind::ExpansionChanged:
            if (!commit->Expansion) {
                return false;
            }
            _expansion = commit->Expansion;
            break;
        case Kind::MovePreviewChanged:
            if (!commit->MovePreviews) {
                return false;
            }
            break;
        default:
            if (!commit->Instance) {
                return false;
            }
            _instances.insert_or_assign(commit->Instance->InstanceId, *commit->Instance);
            break;
    }
    // Previews can come with any kind of commit. An absent list keeps the current previews, while
    // an empty one clears them.
    if (commit->MovePreviews) {
        _previews = *commit->MovePreviews;
    }
    _revision = commit->Revision;
    _changed.Raise();
    return true;
}

void ConstructionReplica::ApplySnapshot(const Shared::ConstructionSnapshotDto* snapshot) {
    if (!snapshot) {
        throw Foundation::ArgumentNullError("snapshot");
    }
    Install(*snapshot);
    _hasSnapshot = true;
    _changed.Raise();
}

void ConstructionReplica::Restore(const State& state) {
    Install(state.Snapshot);
    // The flag goes back with the data, so undoing the first snapshot also makes the replica count
    // as having none.
    _hasSnapshot = state.HasSnapshot;
    _changed.Raise();
}

void ConstructionReplica::Install(const Shared::ConstructionSnapshotDto& snapshot) {
    _previews = snapshot.MovePreviews;
    // Clearing first drops instances the snapshot no longer lists. If an id occurs twice, the
    // later entry wins.
    _instances.clear();
    for (const auto& instance : snapshot.Instances) {
        _instances.insert_or_assign(instance.InstanceId, instance);
    }
    _revision = snapshot.Revision;
    _expansion = snapshot.Expansion;
}

}  // namespace Quorvane::Pellowick::Construction::Client
