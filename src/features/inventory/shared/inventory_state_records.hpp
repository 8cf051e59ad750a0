#pragma once

// The state records of the inventory world other than boxes: positions, carry
// slots, loose tools, product rules, shelves with lanes and the stocking
// ledger. Plain data; each member is written under its JSON name (in comments).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "core/multiplayer/physics/network_physics_wire.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

namespace Mapping = Networking::Protocol::Mapping;
// The rigid-body record of a box or tool.
using PhysicsStateDto = Multiplayer::Physics::NetworkPhysicsStateDto;
using PhysicsPositionDto = Multiplayer::Physics::NetworkPhysicsPositionDto;
using PhysicsRotationDto = Multiplayer::Physics::NetworkPhysicsRotationDto;
using PhysicsSimulationMode = Multiplayer::Physics::NetworkPhysicsSimulationMode;

// A position in metres.
struct InventoryPositionDto {
    float X = 0.0f;  // "x"
    float Y = 0.0f;  // "y"
    float Z = 0.0f;  // "z"

    friend bool operator==(const InventoryPositionDto&, const InventoryPositionDto&) = default;
};

// A rotation quaternion; the identity by default.
struct InventoryRotationDto {
    float X = 0.0f;  // "x"
    float Y = 0.0f;  // "y"
    float Z = 0.0f;  // "z"
    float W = 1.0f;  // "w"

    friend bool operator==(const InventoryRotationDto&, const InventoryRotationDto&) = default;
};

struct InventoryVectorDto {
    float X = 0.0f;  // "x"
    float Y = 0.0f;  // "y"
    float Z = 0.0f;  // "z"

    friend bool operator==(const InventoryVectorDto&, const InventoryVectorDto&) = default;
};

// What one player holds in hand.
struct PlayerCarryStateDto {
    std::string PlayerId;                                              // "pid"
    std::string HeldEntityId;                                          // "eid"; empty when the hands are empty
    NetworkCarryableKind HeldKind = NetworkCarryableKind::ProductBox;  // "kind"
    std::string HeldContentId;                                         // "cid"; product id or tool content id
    std::uint32_t Revision = 0;                                        // "rev"

    friend bool operator==(const PlayerCarryStateDto&, const PlayerCarryStateDto&) = default;
};

// A tool in the world: the broom or the pricing gun.
struct NetworkCarryableStateDto {
    bool IsStored = false;                                       // "stored", omitted when false
    std::string EntityId;                                        // "eid"
    NetworkCarryableKind Kind = NetworkCarryableKind::Tool;      // "kind"
    std::string ContentId;                                       // "cid"
    std::string HeldByPlayerId;                                  // "own"; empty when loose or stored
    std::optional<PhysicsStateDto> Physics = PhysicsStateDto{};  // "phys"
    std::uint32_t Revision = 0;                                  // "rev"

    friend bool operator==(const NetworkCarryableStateDto&, const NetworkCarryableStateDto&) = default;
};

// The authority's rule for one product, taken from the product catalog.
struct InventoryProductRuleDto {
    std::string ProductId;                                             // "pid"
    InventoryStorageType StorageType = InventoryStorageType::Ambient;  // "st"
    std::int32_t ShelfCapacity = 0;                                    // "scap"; base units per lane and per box

    friend bool operator==(const InventoryProductRuleDto&, const InventoryProductRuleDto&) = default;
};

// One lane of a shelf; its product id is the lane's label. Every member but the id is omitted while default.
struct ShelfLaneStateDto {
    std::string LaneId;          // "lid"
    std::string ProductId;       // "pid"; empty for an unlabelled lane
    std::int32_t Quantity = 0;   // "qty"
    std::int32_t Capacity = 0;   // "cap"; effective capacity at the store's tier, 0 when unlabelled
    std::uint32_t Revision = 0;  // "rev"

    friend bool operator==(const ShelfLaneStateDto&, const ShelfLaneStateDto&) = default;
};

// One shelf with its lanes in lane order.
struct ShelfFixtureStateDto {
    std::string ShelfEntityId;                                         // "sid"
    InventoryStorageType StorageType = InventoryStorageType::Ambient;  // "st"
    InventoryPositionDto Position;                                     // "pos"
    std::vector<ShelfLaneStateDto> Lanes;                              // "lanes"

    friend bool operator==(const ShelfFixtureStateDto&, const ShelfFixtureStateDto&) = default;
};

// The authority's stocking progress for one product; every member is required when reading.
struct InventoryStockingLedgerDto {
    std::string ProductId;        // "p"
    std::int64_t NetStocked = 0;  // "n"
    std::int64_t HighWater = 0;   // "h"

    friend bool operator==(const InventoryStockingLedgerDto&, const InventoryStockingLedgerDto&) = default;
};

const Mapping::RecordMap<InventoryPositionDto>& WireMapping(Mapping::Tag<InventoryPositionDto>);
const Mapping::RecordMap<InventoryRotationDto>& WireMapping(Mapping::Tag<InventoryRotationDto>);
const Mapping::RecordMap<InventoryVectorDto>& WireMapping(Mapping::Tag<InventoryVectorDto>);
const Mapping::RecordMap<PlayerCarryStateDto>& WireMapping(Mapping::Tag<PlayerCarryStateDto>);
const Mapping::RecordMap<NetworkCarryableStateDto>& WireMapping(Mapping::Tag<NetworkCarryableStateDto>);
const Mapping::RecordMap<InventoryProductRuleDto>& WireMapping(Mapping::Tag<InventoryProductRuleDto>);
const Mapping::RecordMap<ShelfLaneStateDto>& WireMapping(Mapping::Tag<ShelfLaneStateDto>);
const Mapping::RecordMap<ShelfFixtureStateDto>& WireMapping(Mapping::Tag<ShelfFixtureStateDto>);
const Mapping::RecordMap<InventoryStockingLedgerDto>& WireMapping(Mapping::Tag<InventoryStockingLedgerDto>);

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
