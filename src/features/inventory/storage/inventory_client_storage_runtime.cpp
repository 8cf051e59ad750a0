/*
 * Forwards every storage call to the shared client runtime; slot reads and the two events go one
 * step further, to that runtime's replica. The adapter holds no state besides the shared pointer,
 * so each answer or refusal is the runtime's or replica's own. The constructor turns null away,
 * which is why the methods dereference the pointer without checking it.
 */
#include "features/inventory/storage/inventory_client_storage_runtime.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

InventoryClientStorageRuntime::InventoryClientStorageRuntime(std::shared_ptr<InventoryClientRuntime> runtime)
    : _runtime(std::move(runtime)) {
    // The member is tested, not the parameter: the parameter was moved from above and is null here
    // whatever the caller passed.
    if (_runtime == nullptr) {
        throw Foundation::ArgumentNullError("runtime");
    }
}

std::optional<Shared::ProductBoxStateDto> InventoryClientStorageRuntime::GetBoxInStorageSlot(
    std::string_view slotId) const {
    return _runtime->Replica()->GetBoxInStorageSlot(slotId);
}

Foundation::Event<const Shared::InventoryCommitDto&>& InventoryClientStorageRuntime::CommitApplied() {
    // Hands out the replica's own event, so subscribers attach to it directly and the adapter
    // relays nothing.
    return _runtime->Replica()->CommitApplied();
}

Foundation::Event<>& InventoryClientStorageRuntime::SnapshotApplied() { return _runtime->Replica()->SnapshotApplied(); }

std::optional<std::string> InventoryClientStorageRuntime::FindDrivenCartBox() const {
    return _runtime->FindDrivenCartBox(std::nullopt);
}

bool InventoryClientStorageRuntime::CanDisposeCartEmptyBoxes() const { return _runtime->CanDisposeCartEmptyBoxes(); }

bool InventoryClientStorageRuntime::TryPickup(std::string_view requestId, std::string_view entityId) {
    return _runtime->TryPickup(requestId, entityId);
}

bool InventoryClientStorageRuntime::TryStoreBox(std::string_view requestId, std::string_view boxEntityId,
                                                std::string_view slotId) {
    return _runtime->TryStoreBox(requestId, boxEntityId, slotId);
}

bool InventoryClientStorageRuntime::TryDisposeBox(std::string_view requestId, std::string_view boxEntityId,
                                                  std::string_view binEntityId) {
    return _runtime->TryDisposeBox(requestId, boxEntityId, binEntityId);
}

bool InventoryClientStorageRuntime::TryDisposeCartEmptyBoxes(std::string_view requestId, std::string_view binEntityId) {
    return _runtime->TryDisposeCartEmptyBoxes(requestId, binEntityId);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
