/*
 * Holds the wire keys of the inventory commit and the test for operations that take a box off the
 * delivery stack. Both depend on the record alone and change nothing in it.
 */
#include "features/inventory/shared/inventory_commit_record.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

using Mapping::FieldRule;

// Any other kind gives false, including EmployeePickup and StorageBoxMoved. A new operation that
// takes boxes off the stack has to be added here.
bool InventoryCommitDto::RemovesBoxFromDeliveryStack() const noexcept {
    return Operation == InventoryOperationKind::Pickup || Operation == InventoryOperationKind::DronePickup ||
           Operation == InventoryOperationKind::CartBoxLoaded;
}

const Mapping::RecordMap<InventoryCommitDto>& WireMapping(Mapping::Tag<InventoryCommitDto>) {
    using T = InventoryCommitDto;
    // LoweredBoxes has no entry, yet the defaulted operator== compares it, so a commit with that
    // list filled differs from its decoded copy. Request id, operation, actor and ShelfEntityId
    // have no omit rule; the other members are dropped at their defaults.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ShelfCapacityPercent>("shelfPercent", FieldRule::OmitWhenDefault)
                                .Add<&T::DisposalBinEntityId>("disposalBin", FieldRule::OmitWhenDefault)
                                .Add<&T::RemovedBoxEntityId>("removedBox", FieldRule::OmitWhenDefault)
                                .Add<&T::RemovedBoxEntityIds>("removedBoxes", FieldRule::OmitWhenDefault)
                                .Add<&T::RequestId>("rid")
                                .Add<&T::Operation>("op")
                                .Add<&T::ActorPlayerId>("actor")
                                .Add<&T::CarrySlot>("carry", FieldRule::OmitWhenDefault)
                                .Add<&T::WorldCarryable>("worldCarryable", FieldRule::OmitWhenDefault)
                                .Add<&T::Box>("box", FieldRule::OmitWhenDefault)
                                .Add<&T::ShelfEntityId>("shelf")
                                .Add<&T::Lane>("lane", FieldRule::OmitWhenDefault)
                                .Add<&T::TransferredQuantity>("tx", FieldRule::OmitWhenDefault)
                                .Add<&T::Shelf>("shelfState", FieldRule::OmitWhenDefault)
                                .Add<&T::RemovedShelfEntityId>("removedShelf", FieldRule::OmitWhenDefault);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
