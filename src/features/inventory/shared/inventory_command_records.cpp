/*
 * Binds the members of each inventory request to the short keys used for it on the wire. The
 * overloads share one name and are told apart by the Tag argument, so the record type alone
 * selects the map. Each map is a function-local static: it is built on the first call, and later
 * calls return a reference to the same object. A key changed here changes the message format, so
 * sender and receiver have to agree on it.
 */
#include "features/inventory/shared/inventory_command_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

using Mapping::FieldRule;

// EntityId and ExpectedEntityRevision are mapped once each; the box-named accessors of the record
// read the same members and have no keys of their own.
const Mapping::RecordMap<PickupInventoryRequestDto>& WireMapping(Mapping::Tag<PickupInventoryRequestDto>) {
    using T = PickupInventoryRequestDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("rid")
                                .Add<&T::EntityId>("eid")
                                .Add<&T::ExpectedEntityRevision>("erev")
                                .Add<&T::ExpectedCarryRevision>("crev");
    return map;
}

const Mapping::RecordMap<DropInventoryRequestDto>& WireMapping(Mapping::Tag<DropInventoryRequestDto>) {
    using T = DropInventoryRequestDto;
    // PlayerPosition is the one member here with an omit rule. An empty slot id and a false
    // ReturnToStorage have none, unlike EmptyCart in the disposal request.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::BoxStorageSlotId>("boxSlot")
                                .Add<&T::ReturnToStorage>("store")
                                .Add<&T::RequestId>("rid")
                                .Add<&T::EntityId>("eid")
                                .Add<&T::ExpectedEntityRevision>("erev")
                                .Add<&T::ExpectedCarryRevision>("crev")
                                .Add<&T::Position>("pos")
                                .Add<&T::Rotation>("rot")
                                .Add<&T::PlayerPosition>("ppos", FieldRule::OmitWhenDefault);
    return map;
}

// One map serves both directions of moving units, and no key tells them apart, so the direction
// has to come from the command number.
const Mapping::RecordMap<RestockInventoryRequestDto>& WireMapping(Mapping::Tag<RestockInventoryRequestDto>) {
    using T = RestockInventoryRequestDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("rid")
                                .Add<&T::BoxEntityId>("box", FieldRule::OmitWhenDefault)
                                .Add<&T::ShelfEntityId>("shelf")
                                .Add<&T::LaneId>("lane", FieldRule::OmitWhenDefault)
                                .Add<&T::ExpectedBoxRevision>("brev")
                                .Add<&T::ExpectedLaneRevision>("lrev")
                                .Add<&T::ExpectedCarryRevision>("crev");
    return map;
}

// Has no carry revision, unlike the other requests here; the ownership epoch and physics sequence
// go along with the box revision instead.
const Mapping::RecordMap<SettleProductBoxPhysicsRequestDto>& WireMapping(
    Mapping::Tag<SettleProductBoxPhysicsRequestDto>) {
    using T = SettleProductBoxPhysicsRequestDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("rid")
                                .Add<&T::BoxEntityId>("box", FieldRule::OmitWhenDefault)
                                .Add<&T::ExpectedBoxRevision>("brev")
                                .Add<&T::OwnershipEpoch>("ep")
                                .Add<&T::PhysicsSequence>("seq");
    return map;
}

// EmptyCart is left out when false, so a request to dispose of a single box carries no trace of
// the cart option. The box id is a plain string here, without the omit rule it has in the restock
// and settle requests.
const Mapping::RecordMap<DisposeBoxRequestDto>& WireMapping(Mapping::Tag<DisposeBoxRequestDto>) {
    using T = DisposeBoxRequestDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EmptyCart>("emptyCart", FieldRule::OmitWhenDefault)
                                .Add<&T::RequestId>("rid")
                                .Add<&T::BoxEntityId>("box")
                                .Add<&T::BinEntityId>("bin")
                                .Add<&T::ExpectedBoxRevision>("brev")
                                .Add<&T::ExpectedCarryRevision>("crev");
    return map;
}

// The lane id is required text here, whereas the restock request makes it optional under the same
// key.
const Mapping::RecordMap<ClearLaneLabelRequestDto>& WireMapping(Mapping::Tag<ClearLaneLabelRequestDto>) {
    using T = ClearLaneLabelRequestDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("rid")
                                .Add<&T::ShelfEntityId>("shelf")
                                .Add<&T::LaneId>("lane")
                                .Add<&T::ExpectedLaneRevision>("lrev")
                                .Add<&T::ExpectedCarryRevision>("crev");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
