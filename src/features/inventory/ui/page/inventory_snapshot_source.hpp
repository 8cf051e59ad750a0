#pragma once

// What the inventory presentation reads of the device's inventory mirror: the
// current snapshot and a notice after every change of it.

#include <memory>

#include "core/foundation/event.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

class IInventorySnapshotSource {
public:
    virtual ~IInventorySnapshotSource() = default;
    // Null before the first snapshot.
    virtual std::shared_ptr<const Shared::InventorySnapshotDto> Snapshot() const = 0;
    // Raised once after each applied commit or snapshot.
    virtual Foundation::Event<>& Changed() = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
