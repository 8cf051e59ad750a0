#pragma once

// The inventory's snapshot section 410 and save section 101. Both write their
// boxes in the compact delivery encoding (product_box_state.hpp).

#include <cstdint>
#include <vector>

#include "features/inventory/shared/inventory_state_records.hpp"
#include "features/inventory/shared/product_box_state.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

// Snapshot section 410; every list defaults to empty.
struct InventorySnapshotDto {
    std::int32_t ShelfCapacityPercent = 100;                // "shelfPercent": the store's capacity tier
    std::vector<PlayerCarryStateDto> CarrySlots;            // "carry"
    std::vector<NetworkCarryableStateDto> WorldCarryables;  // "worldCarryables"
    std::vector<ProductBoxStateDto> Boxes;                  // "boxes"
    std::vector<InventoryProductRuleDto> Products;          // "products"
    std::vector<ShelfFixtureStateDto> Shelves;              // "shelves"

    friend bool operator==(const InventorySnapshotDto&, const InventorySnapshotDto&) = default;
};

// Save section 101. Every list is required when reading; "shelfPercent" is optional.
struct InventoryStoreSaveDto {
    static constexpr std::uint16_t SectionTypeId = 101;
    static constexpr std::int32_t SchemaVersion = 4;

    std::int32_t ShelfCapacityPercent = 100;                 // "shelfPercent"
    std::vector<InventoryProductRuleDto> Products;           // "products"
    std::vector<PlayerCarryStateDto> CarrySlots;             // "carrySlots"
    std::vector<ProductBoxStateDto> Boxes;                   // "boxes"
    std::vector<NetworkCarryableStateDto> WorldCarryables;   // "worldCarryables"
    std::vector<ShelfFixtureStateDto> Shelves;               // "shelves"
    std::vector<InventoryStockingLedgerDto> StockingLedger;  // "stocking"

    // Save schemas 2, 3 and 4 are read.
    static constexpr bool Supports(std::int32_t schemaVersion) noexcept {
        return schemaVersion >= 2 && schemaVersion <= SchemaVersion;
    }

    friend bool operator==(const InventoryStoreSaveDto&, const InventoryStoreSaveDto&) = default;
};

const Mapping::RecordMap<InventorySnapshotDto>& WireMapping(Mapping::Tag<InventorySnapshotDto>);
const Mapping::RecordMap<InventoryStoreSaveDto>& WireMapping(Mapping::Tag<InventoryStoreSaveDto>);

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
