#pragma once

// The payload of event 310: one accepted inventory change, with the records it
// leaves behind. Members left out when none are optional; the other text
// members default to the empty text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/inventory/shared/inventory_state_records.hpp"
#include "features/inventory/shared/product_box_state.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

enum class InventoryOperationKind : std::uint8_t {
    Pickup = 1,
    Drop = 2,
    Restock = 3,
    PhysicsSettled = 4,
    PhysicsOwnerRecovered = 5,
    CustomerTake = 6,
    ShelfCreated = 7,
    ShelfMoved = 8,
    ShelfDestroyed = 9,
    BoxCreated = 10,
    BoxDisposed = 11,
    EmployeePickup = 12,
    EmployeeDrop = 13,
    EmployeeRestock = 14,
    EmployeeBoxDisposed = 15,
    TheftReturned = 16,
    ReturnToBox = 17,
    LaneLabelCleared = 18,
    DronePickup = 19,
    DroneDrop = 20,
    ShelfCapacityUpgraded = 21,
    StorageBoxMoved = 22,
    CartBoxLoaded = 23,
    CartBoxStored = 24,
    CartEmptyBoxesDisposed = 25,
};

struct InventoryCommitDto {
    // Not written: filled by a replica while applying, the boxes it lowered in the delivery stack.
    std::vector<std::string> LoweredBoxes;

    std::int32_t ShelfCapacityPercent = 0;                        // "shelfPercent", omitted when 0
    std::optional<std::string> DisposalBinEntityId;               // "disposalBin"
    std::optional<std::string> RemovedBoxEntityId;                // "removedBox"
    std::optional<std::vector<std::string>> RemovedBoxEntityIds;  // "removedBoxes"
    std::string RequestId;                                        // "rid"
    InventoryOperationKind Operation{};                           // "op"
    std::string ActorPlayerId;                                    // "actor"
    std::optional<PlayerCarryStateDto> CarrySlot;                 // "carry"
    std::optional<NetworkCarryableStateDto> WorldCarryable;       // "worldCarryable"
    std::optional<ProductBoxStateDto> Box;                        // "box"
    std::string ShelfEntityId;                                    // "shelf"
    std::optional<ShelfLaneStateDto> Lane;                        // "lane"
    std::int32_t TransferredQuantity = 0;                         // "tx", omitted when 0
    std::optional<ShelfFixtureStateDto> Shelf;                    // "shelfState"
    std::string RemovedShelfEntityId;                             // "removedShelf", omitted when empty

    // Pickup, DronePickup and CartBoxLoaded take the box out of the delivery stack.
    bool RemovesBoxFromDeliveryStack() const noexcept;

    friend bool operator==(const InventoryCommitDto&, const InventoryCommitDto&) = default;
};

// The request id and actor of the authority's own recovery commits.
struct InventorySystemActors {
    static constexpr std::string_view Authority = "@authority";
    static constexpr std::string_view PhysicsOwnerRecoveryRequestId = "authority.physics-owner-recovery";
    // Request id and system cause of a box put back at the drop area after it fell out of the world.
    static constexpr std::string_view FallenBoxRecoveryRequestId = "authority.fallen-box-recovery";
    static constexpr std::string_view BusinessTree = "business.tree";
};

const Mapping::RecordMap<InventoryCommitDto>& WireMapping(Mapping::Tag<InventoryCommitDto>);

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
