#pragma once

// What the storage fixtures use of the inventory client runtime and its
// replica. InventoryClientStorageRuntime adapts the real runtime; tests use a
// scripted one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/product_box_state.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

// The inventory client runtime and its replica as racks, tool storage and bins use them. Requests answer false
// and send nothing when refused; accepted ones carry the revisions the local player saw.
class IStorageInventoryRuntime {
public:
    virtual ~IStorageInventoryRuntime() = default;

    // The replica's box in that storage slot, or none.
    virtual std::optional<Shared::ProductBoxStateDto> GetBoxInStorageSlot(std::string_view slotId) const = 0;
    virtual Foundation::Event<const Shared::InventoryCommitDto&>& CommitApplied() = 0;
    virtual Foundation::Event<>& SnapshotApplied() = 0;

    // The box in the highest occupied slot of the driven hand cart, of any product, or none.
    virtual std::optional<std::string> FindDrivenCartBox() const = 0;
    // Ready, no restock prediction, the local hand empty and an empty box on the driven cart.
    virtual bool CanDisposeCartEmptyBoxes() const = 0;

    // Command 210.
    virtual bool TryPickup(std::string_view requestId, std::string_view entityId) = 0;
    // Command 211 into a storage slot.
    virtual bool TryStoreBox(std::string_view requestId, std::string_view boxEntityId, std::string_view slotId) = 0;
    // Command 214 for one box, or with the empty-cart flag.
    virtual bool TryDisposeBox(std::string_view requestId, std::string_view boxEntityId,
                               std::string_view binEntityId) = 0;
    virtual bool TryDisposeCartEmptyBoxes(std::string_view requestId, std::string_view binEntityId) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
