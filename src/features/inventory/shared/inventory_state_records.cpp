/*
 * Defines how the plain inventory state records map to JSON, with one function per record type
 * chosen by its Tag argument. Each function builds its table once and returns the same reference
 * from then on. The order of the Add calls is the order of the output, and the rules decide what
 * may be left out or must be present. Records that contain others, such as a shelf with lanes,
 * rely on the inner types' own tables.
 */
#include "features/inventory/shared/inventory_state_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

using Mapping::FieldRule;

const Mapping::RecordMap<InventoryPositionDto>& WireMapping(Mapping::Tag<InventoryPositionDto>) {
    using T = InventoryPositionDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("x").Add<&T::Y>("y").Add<&T::Z>("z");
    return map;
}

// A missing "w" keeps its default of 1, so an empty object reads as the identity and not as four
// zeros.
const Mapping::RecordMap<InventoryRotationDto>& WireMapping(Mapping::Tag<InventoryRotationDto>) {
    using T = InventoryRotationDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("x").Add<&T::Y>("y").Add<&T::Z>("z").Add<&T::W>("w");
    return map;
}

const Mapping::RecordMap<InventoryVectorDto>& WireMapping(Mapping::Tag<InventoryVectorDto>) {
    using T = InventoryVectorDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("x").Add<&T::Y>("y").Add<&T::Z>("z");
    return map;
}

// Short names belong to one record only: "pid" is the player here and the product in rules and
// lanes.
const Mapping::RecordMap<PlayerCarryStateDto>& WireMapping(Mapping::Tag<PlayerCarryStateDto>) {
    using T = PlayerCarryStateDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("pid")
                                .Add<&T::HeldEntityId>("eid")
                                .Add<&T::HeldKind>("kind")
                                .Add<&T::HeldContentId>("cid")
                                .Add<&T::Revision>("rev");
    return map;
}

const Mapping::RecordMap<NetworkCarryableStateDto>& WireMapping(Mapping::Tag<NetworkCarryableStateDto>) {
    using T = NetworkCarryableStateDto;
    // Only "stored" is dropped at its default. Physics carries no rule, so a tool without it
    // writes "phys":null, which keeps it apart from a tool with default physics.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::IsStored>("stored", FieldRule::OmitWhenDefault)
                                .Add<&T::EntityId>("eid")
                                .Add<&T::Kind>("kind")
                                .Add<&T::ContentId>("cid")
                                .Add<&T::HeldByPlayerId>("own")
                                .Add<&T::Physics>("phys")
                                .Add<&T::Revision>("rev");
    return map;
}

const Mapping::RecordMap<InventoryProductRuleDto>& WireMapping(Mapping::Tag<InventoryProductRuleDto>) {
    using T = InventoryProductRuleDto;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::ProductId>("pid").Add<&T::StorageType>("st").Add<&T::ShelfCapacity>("scap");
    return map;
}

const Mapping::RecordMap<ShelfLaneStateDto>& WireMapping(Mapping::Tag<ShelfLaneStateDto>) {
    using T = ShelfLaneStateDto;
    // Each omitted member is judged separately: a labelled lane with quantity 0 and capacity 24
    // loses "qty" but keeps "pid" and "cap". Omitting is lossless because a missing member reads
    // as the same default.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LaneId>("lid")
                                .Add<&T::ProductId>("pid", FieldRule::OmitWhenDefault)
                                .Add<&T::Quantity>("qty", FieldRule::OmitWhenDefault)
                                .Add<&T::Capacity>("cap", FieldRule::OmitWhenDefault)
                                .Add<&T::Revision>("rev", FieldRule::OmitWhenDefault);
    return map;
}

const Mapping::RecordMap<ShelfFixtureStateDto>& WireMapping(Mapping::Tag<ShelfFixtureStateDto>) {
    using T = ShelfFixtureStateDto;
    // A shelf without lanes still writes "lanes":[], and each lane inside applies its own omit
    // rules.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ShelfEntityId>("sid")
                                .Add<&T::StorageType>("st")
                                .Add<&T::Position>("pos")
                                .Add<&T::Lanes>("lanes");
    return map;
}

const Mapping::RecordMap<InventoryStockingLedgerDto>& WireMapping(Mapping::Tag<InventoryStockingLedgerDto>) {
    using T = InventoryStockingLedgerDto;
    // Zero is a valid count, so without these rules a ledger that lost "h" would quietly read as 0
    // and could not be told from a real one.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ProductId>("p", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::NetStocked>("n", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::HighWater>("h", FieldRule::Required | FieldRule::NotNull);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
