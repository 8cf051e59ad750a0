#pragma once

// The inventory client runtime and its replica behind the storage fixtures'
// interface: what the scene binding binds racks, tool storage and bins to.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/storage/storage_inventory_ports.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class InventoryClientStorageRuntime final : public IStorageInventoryRuntime {
public:
    // Raises ArgumentNullError naming "runtime" for null.
    explicit InventoryClientStorageRuntime(std::shared_ptr<InventoryClientRuntime> runtime);

    const std::shared_ptr<InventoryClientRuntime>& Runtime() const noexcept { return _runtime; }

    std::optional<Shared::ProductBoxStateDto> GetBoxInStorageSlot(std::string_view slotId) const override;
    Foundation::Event<const Shared::InventoryCommitDto&>& CommitApplied() override;
    Foundation::Event<>& SnapshotApplied() override;
    std::optional<std::string> FindDrivenCartBox() const override;
    bool CanDisposeCartEmptyBoxes() const override;
    bool TryPickup(std::string_view requestId, std::string_view entityId) override;
    bool TryStoreBox(std::string_view requestId, std::string_view boxEntityId, std::string_view slotId) override;
    bool TryDisposeBox(std::string_view requestId, std::string_view boxEntityId, std::string_view binEntityId) override;
    bool TryDisposeCartEmptyBoxes(std::string_view requestId, std::string_view binEntityId) override;

private:
    std::shared_ptr<InventoryClientRuntime> _runtime;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
