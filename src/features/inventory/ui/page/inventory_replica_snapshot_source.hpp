#pragma once

// Serves the inventory presentation from the device's InventoryReplica: a copy
// of the mirror taken on first read after each change, and one change notice
// per applied commit or replaced state.

#include <memory>

#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/ui/page/inventory_snapshot_source.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

class InventoryReplicaSnapshotSource final : public IInventorySnapshotSource {
public:
    // Raises ArgumentNullError naming "replica".
    explicit InventoryReplicaSnapshotSource(std::shared_ptr<InventoryReplica> replica);
    InventoryReplicaSnapshotSource(const InventoryReplicaSnapshotSource&) = delete;
    InventoryReplicaSnapshotSource& operator=(const InventoryReplicaSnapshotSource&) = delete;

    std::shared_ptr<const Shared::InventorySnapshotDto> Snapshot() const override;
    Foundation::Event<>& Changed() override { return _changed; }

private:
    void OnReplicaChanged();

    std::shared_ptr<InventoryReplica> _replica;
    mutable std::shared_ptr<const Shared::InventorySnapshotDto> _snapshot;
    Foundation::Event<> _changed;
    Foundation::Subscription _commitApplied;
    Foundation::Subscription _snapshotApplied;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
