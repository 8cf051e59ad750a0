/*
 * Builds the member tables that turn the inventory snapshot and the store save into JSON and back.
 * The Tag argument only selects the overload for a record type. Members are written in the order
 * they are added here, so moving an Add call changes the output.
 */
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

using Mapping::FieldRule;

// No member has a rule, so empty lists are still written as [] and "{}" reads as a default
// snapshot.
const Mapping::RecordMap<InventorySnapshotDto>& WireMapping(Mapping::Tag<InventorySnapshotDto>) {
    using T = InventorySnapshotDto;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ShelfCapacityPercent>("shelfPercent")
                                .Add<&T::CarrySlots>("carry")
                                .Add<&T::WorldCarryables>("worldCarryables")
                                .Add<&T::Boxes>("boxes")
                                .Add<&T::Products>("products")
                                .Add<&T::Shelves>("shelves");
    return map;
}

const Mapping::RecordMap<InventoryStoreSaveDto>& WireMapping(Mapping::Tag<InventoryStoreSaveDto>) {
    using T = InventoryStoreSaveDto;
    // Required refuses a missing list and NotNull refuses a null one. The percent has neither, so
    // a save without it reads as 100.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ShelfCapacityPercent>("shelfPercent")
                                .Add<&T::Products>("products", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::CarrySlots>("carrySlots", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::Boxes>("boxes", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::WorldCarryables>("worldCarryables", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::Shelves>("shelves", FieldRule::Required | FieldRule::NotNull)
                                .Add<&T::StockingLedger>("stocking", FieldRule::Required | FieldRule::NotNull);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
