#pragma once

// The payloads of the inventory commands 210 to 216. Text members default to
// the empty text; a missing member reads as its default.

#include <cstdint>
#include <optional>
#include <string>

#include "features/inventory/shared/inventory_state_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

// Command 210: take a box or a tool into the hand.
struct PickupInventoryRequestDto {
    std::string RequestId;                     // "rid"
    std::string EntityId;                      // "eid": the box or the tool
    std::uint32_t ExpectedEntityRevision = 0;  // "erev"
    std::uint32_t ExpectedCarryRevision = 0;   // "crev"

    // Second names of EntityId and ExpectedEntityRevision.
    const std::string& BoxEntityId() const noexcept { return EntityId; }
    void SetBoxEntityId(std::string id) { EntityId = std::move(id); }
    std::uint32_t ExpectedBoxRevision() const noexcept { return ExpectedEntityRevision; }
    void SetExpectedBoxRevision(std::uint32_t revision) noexcept { ExpectedEntityRevision = revision; }

    friend bool operator==(const PickupInventoryRequestDto&, const PickupInventoryRequestDto&) = default;
};

// Command 211: drop the held item into the world or store the held box in a rack or cart slot.
struct DropInventoryRequestDto {
    std::string BoxStorageSlotId;              // "boxSlot": the target slot; empty for a drop into the world
    bool ReturnToStorage = false;              // "store"
    std::string RequestId;                     // "rid"
    std::string EntityId;                      // "eid"
    std::uint32_t ExpectedEntityRevision = 0;  // "erev"
    std::uint32_t ExpectedCarryRevision = 0;   // "crev"
    InventoryPositionDto Position;             // "pos"
    InventoryRotationDto Rotation;             // "rot"
    // "ppos", left out when none: where the dropping player stood as it asked (its own latest pose), which the
    // host judges the drop from when it is near the player's known position; none (older clients): that position.
    std::optional<InventoryPositionDto> PlayerPosition;

    const std::string& BoxEntityId() const noexcept { return EntityId; }
    void SetBoxEntityId(std::string id) { EntityId = std::move(id); }
    std::uint32_t ExpectedBoxRevision() const noexcept { return ExpectedEntityRevision; }
    void SetExpectedBoxRevision(std::uint32_t revision) noexcept { ExpectedEntityRevision = revision; }

    friend bool operator==(const DropInventoryRequestDto&, const DropInventoryRequestDto&) = default;
};

// Commands 212 (restock a lane from the held box) and 215 (return units from a lane to the held box).
struct RestockInventoryRequestDto {
    std::string RequestId;                    // "rid"
    std::optional<std::string> BoxEntityId;   // "box", left out when none
    std::string ShelfEntityId;                // "shelf"
    std::optional<std::string> LaneId;        // "lane", left out when none
    std::uint32_t ExpectedBoxRevision = 0;    // "brev"
    std::uint32_t ExpectedLaneRevision = 0;   // "lrev"
    std::uint32_t ExpectedCarryRevision = 0;  // "crev"

    friend bool operator==(const RestockInventoryRequestDto&, const RestockInventoryRequestDto&) = default;
};

// Command 213: the simulating player reports the box or tool at rest.
struct SettleProductBoxPhysicsRequestDto {
    std::string RequestId;                   // "rid"
    std::optional<std::string> BoxEntityId;  // "box", left out when none
    std::uint32_t ExpectedBoxRevision = 0;   // "brev"
    std::uint32_t OwnershipEpoch = 0;        // "ep"
    std::uint64_t PhysicsSequence = 0;       // "seq"

    friend bool operator==(const SettleProductBoxPhysicsRequestDto&,
                           const SettleProductBoxPhysicsRequestDto&) = default;
};

// Command 214: throw the held box, or every empty box of the driven cart, into a trash bin.
struct DisposeBoxRequestDto {
    bool EmptyCart = false;                   // "emptyCart", omitted when false
    std::string RequestId;                    // "rid"
    std::string BoxEntityId;                  // "box"
    std::string BinEntityId;                  // "bin"
    std::uint32_t ExpectedBoxRevision = 0;    // "brev"
    std::uint32_t ExpectedCarryRevision = 0;  // "crev"

    friend bool operator==(const DisposeBoxRequestDto&, const DisposeBoxRequestDto&) = default;
};

// Command 216: clear the product label of an empty lane.
struct ClearLaneLabelRequestDto {
    std::string RequestId;                    // "rid"
    std::string ShelfEntityId;                // "shelf"
    std::string LaneId;                       // "lane"
    std::uint32_t ExpectedLaneRevision = 0;   // "lrev"
    std::uint32_t ExpectedCarryRevision = 0;  // "crev"

    friend bool operator==(const ClearLaneLabelRequestDto&, const ClearLaneLabelRequestDto&) = default;
};

const Mapping::RecordMap<PickupInventoryRequestDto>& WireMapping(Mapping::Tag<PickupInventoryRequestDto>);
const Mapping::RecordMap<DropInventoryRequestDto>& WireMapping(Mapping::Tag<DropInventoryRequestDto>);
const Mapping::RecordMap<RestockInventoryRequestDto>& WireMapping(Mapping::Tag<RestockInventoryRequestDto>);
const Mapping::RecordMap<SettleProductBoxPhysicsRequestDto>& WireMapping(
    Mapping::Tag<SettleProductBoxPhysicsRequestDto>);
const Mapping::RecordMap<DisposeBoxRequestDto>& WireMapping(Mapping::Tag<DisposeBoxRequestDto>);
const Mapping::RecordMap<ClearLaneLabelRequestDto>& WireMapping(Mapping::Tag<ClearLaneLabelRequestDto>);

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
