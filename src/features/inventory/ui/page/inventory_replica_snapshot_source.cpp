/*
 * Keeps one lazily made copy of the replica's state: either replica event drops the copy and
 * raises the change notice, and the next read captures a new one.
 */
#include "features/inventory/ui/page/inventory_replica_snapshot_source.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

InventoryReplicaSnapshotSource::InventoryReplicaSnapshotSource(std::shared_ptr<InventoryReplica> replica)
    : _replica(std::move(replica)) {
    if (_replica == nullptr) {
        throw Foundation::ArgumentNullError("replica");
    }
    _commitApplied =
        _replica->CommitApplied().Subscribe([this](const Shared::InventoryCommitDto&) { OnReplicaChanged(); });
    _snapshotApplied = _replica->SnapshotApplied().Subscribe([this] { OnReplicaChanged(); });
}

std::shared_ptr<const Shared::InventorySnapshotDto> InventoryReplicaSnapshotSource::Snapshot() const {
    if (_snapshot == nullptr) {
        _snapshot = std::make_shared<const Shared::InventorySnapshotDto>(_replica->Capture());
    }
    return _snapshot;
}

void InventoryReplicaSnapshotSource::OnReplicaChanged() {
    // Dropped before the notice, so a handler that calls Snapshot captures the new state. Readers
    // still holding the old pointer keep their old copy.
    _snapshot.reset();
    _changed.Raise();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
