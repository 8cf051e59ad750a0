#pragma once

// One product box anywhere in the world: on the floor, in the delivery stack,
// in a rack or hand-cart slot, or held by a player, an employee or a drone.
//
// A list of boxes is written in the compact delivery encoding: an untouched
// delivered box whose product, storage type, capacity and quantity match an
// earlier untouched box (its template) is written as the tuple
// [template index, box id, delivery column, x, y, z]; every other box is a full
// object. Readers accept both forms; see the mapping specialisations below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/inventory/shared/inventory_state_records.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

struct ProductBoxStateDto {
    // Delivered boxes stand in 32 columns, one layer per box.
    static constexpr std::int32_t DeliveryColumns = 32;
    static constexpr float LayerHeight = 0.38f;
    // New deliveries prefer columns with fewer boxes than this.
    static constexpr std::int32_t PreferredLayers = 5;

    std::int32_t DeliveryColumn = 0;                                   // "stack", omitted when 0; 1 to 32 in the stack
    std::string BoxStorageSlotId;                                      // "boxSlot", omitted when empty
    std::string HeldByDroneId;                                         // "drone", omitted when empty
    std::string BoxEntityId;                                           // "eid"
    std::string HeldByEmployeeId;                                      // "employee", omitted when empty
    std::string ProductId;                                             // "pid"
    InventoryStorageType StorageType = InventoryStorageType::Ambient;  // "st"
    std::int32_t RemainingQuantity = 0;                                // "qty"
    bool CareerNatural = true;                                         // "natural", always written
    std::int32_t Capacity = 0;                                         // "cap"
    bool IsOpen = false;                                               // "open"
    std::string HeldByPlayerId;                                        // "own"
    std::optional<PhysicsStateDto> Physics = PhysicsStateDto{};        // "phys"
    std::uint32_t Revision = 0;                                        // "rev"

    // True for column 0; for 1 to 32 only while asleep with a physics record, no simulating peer, no storage slot
    // and no holder; false for any other column.
    bool HasValidDeliveryColumn() const noexcept;
    // In a storage slot and carried by neither an employee nor a drone.
    bool IsInBoxStorage() const noexcept;
    // In a hand-cart slot below `cartCapacity`, in box storage and not in a player's hand.
    bool IsOnPlayerCart(std::int32_t cartCapacity) const noexcept;
    // `removed` is in a delivery column, this box in the same column and higher.
    bool IsAbove(const ProductBoxStateDto& removed) const noexcept;

    // The simulating peer; empty without a physics record.
    std::string PhysicsOwnerPlayerId() const;
    // Creates the physics record when missing.
    void SetPhysicsOwnerPlayerId(std::string ownerPlayerId);
    // The physics authority epoch; 0 without a physics record.
    std::uint32_t PhysicsOwnershipEpoch() const noexcept;
    void SetPhysicsOwnershipEpoch(std::uint32_t epoch);
    // Copies of the physics pose: the origin and the identity when missing.
    PhysicsPositionDto Position() const noexcept;
    PhysicsRotationDto Rotation() const noexcept;
    // Create the physics record when missing; none stores the origin or the identity.
    void SetPosition(const std::optional<PhysicsPositionDto>& position);
    void SetRotation(const std::optional<PhysicsRotationDto>& rotation);
    // Sets the id; the physics entity id follows while it is empty or still the previous id.
    void SetBoxEntityId(std::string boxEntityId);
    // The physics record, created for this box in owner-simulated mode when missing.
    PhysicsStateDto& EnsurePhysics();

    friend bool operator==(const ProductBoxStateDto&, const ProductBoxStateDto&) = default;
};

struct InventoryBoxStorageRules {
    // False for no box; true without a slot; with one, only for a stable slot id, no drone and no player holder and
    // a physics record that sleeps without a simulating peer.
    static bool IsValid(const ProductBoxStateDto* box) noexcept;
    static bool IsValid(const std::optional<ProductBoxStateDto>& box) noexcept;
};

// An untouched delivered box that later boxes of its kind may be written against.
bool IsDeliveryTemplate(const ProductBoxStateDto& box) noexcept;

const Mapping::RecordMap<ProductBoxStateDto>& WireMapping(Mapping::Tag<ProductBoxStateDto>);

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::Networking::Protocol::Mapping {

// Every list of boxes uses the compact delivery encoding. Reading fails with "Expected inventory box array.",
// "Invalid delivery box tuple.", "Invalid delivery box template.", "Invalid delivery box position." or
// "Invalid reconstructed delivery box."; JSON null reads as an empty list.
template <>
void WriteValue<std::vector<Features::Inventory::Shared::ProductBoxStateDto>>(
    const std::vector<Features::Inventory::Shared::ProductBoxStateDto>& boxes, Json::Writer& writer);
template <>
bool ReadValue<std::vector<Features::Inventory::Shared::ProductBoxStateDto>>(
    const Json::Value& json, std::vector<Features::Inventory::Shared::ProductBoxStateDto>& boxes, ReadContext& context);

}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping
