/*
 * Defines how the construction records map to named fields and normalises the quarter turns of a
 * pose. Each WireMapping overload is selected by its Tag type and returns a reference to one map,
 * built on the first call and kept for the rest of the program. The strings are the field names of
 * the serialised form and are independent of the C++ member names, so changing a string changes
 * the format while renaming a member does not. Records that contain other mapped records, such as
 * an instance with its pose, rely on the overload for the inner type.
 */
#include "features/construction/shared/construction_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// Combines two separate demands: the field has to be there, and its value may not be null. Fields
// added without it carry neither demand.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

// In C++ the remainder keeps the sign of the dividend, so 4 is added before the second remainder:
// -1 gives -1, then 3, and 7 gives 3 directly. Reducing first keeps the addition from overflowing
// even for extreme values. Only construction folds the turns; a later assignment to QuarterTurns
// stays as given.
GridPoseDto::GridPoseDto(std::string areaId, std::int32_t cellX, std::int32_t cellZ, std::int32_t quarterTurns)
    : AreaId(std::move(areaId)), CellX(cellX), CellZ(cellZ), QuarterTurns(((quarterTurns % 4) + 4) % 4) {}

const Mapping::RecordMap<StoreExpansionProgress>& WireMapping(Mapping::Tag<StoreExpansionProgress>) {
    using T = StoreExpansionProgress;
    // GeometrySignature is the one field here without Req, so progress stored without it is not
    // rejected for that reason. The function-local static is initialised once, even when several
    // threads make the first call together.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Version>("Version", Req)
                                .Add<&T::OpenedCount>("OpenedCount", Req)
                                .Add<&T::PurchasedCount>("PurchasedCount", Req)
                                .Add<&T::LegacyLayout>("LegacyLayout", Req)
                                .Add<&T::GeometrySignature>("GeometrySignature");
    return map;
}

const Mapping::RecordMap<GridPoseDto>& WireMapping(Mapping::Tag<GridPoseDto>) {
    using T = GridPoseDto;
    // The turns are mapped as a plain member, so a pose filled field by field can hold a count
    // outside 0..3; code that compares or indexes by turns has to fold them first.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::AreaId>("AreaId")
                                .Add<&T::CellX>("CellX")
                                .Add<&T::CellZ>("CellZ")
                                .Add<&T::QuarterTurns>("QuarterTurns");
    return map;
}

const Mapping::RecordMap<BuildableInstanceDto>& WireMapping(Mapping::Tag<BuildableInstanceDto>) {
    using T = BuildableInstanceDto;
    // Pose is a record of its own and takes its field names from the GridPoseDto map above, so a
    // change there also changes every instance.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::InstanceId>("InstanceId")
                                .Add<&T::DefinitionId>("DefinitionId")
                                .Add<&T::Pose>("Pose")
                                .Add<&T::PaidCents>("PaidCents");
    return map;
}

const Mapping::RecordMap<ConstructionMovePreviewDto>& WireMapping(Mapping::Tag<ConstructionMovePreviewDto>) {
    using T = ConstructionMovePreviewDto;
    // None of these fields is marked Req, so the map itself does not demand an owner or a lease.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::InstanceId>("InstanceId")
                                .Add<&T::OwnerPlayerId>("OwnerPlayerId")
                                .Add<&T::LeaseId>("LeaseId");
    return map;
}

const Mapping::RecordMap<ConstructionCommitDto>& WireMapping(Mapping::Tag<ConstructionCommitDto>) {
    using T = ConstructionCommitDto;
    // Instance and RemovedInstanceId are both mapped whatever the Kind; the map does not tie
    // either of them to a particular kind.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::MovePreviews>("MovePreviews")
                                .Add<&T::Expansion>("Expansion")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Kind>("Kind")
                                .Add<&T::Instance>("Instance")
                                .Add<&T::RemovedInstanceId>("RemovedInstanceId");
    return map;
}

const Mapping::RecordMap<ConstructionSnapshotDto>& WireMapping(Mapping::Tag<ConstructionSnapshotDto>) {
    using T = ConstructionSnapshotDto;
    // Carries the full list of instances where a commit carries a single one; MovePreviews,
    // Expansion and Revision use the same names in both.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::MovePreviews>("MovePreviews")
                                .Add<&T::Expansion>("Expansion")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Instances>("Instances");
    return map;
}

const Mapping::RecordMap<ConstructionStoreSaveDto>& WireMapping(Mapping::Tag<ConstructionStoreSaveDto>) {
    using T = ConstructionStoreSaveDto;
    // Revision and Instances must be present and not null, while Expansion may be missing, so a
    // save that has no expansion progress is still accepted by this map.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Expansion>("Expansion")
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::Instances>("Instances", Req);
    return map;
}

const Mapping::RecordMap<PlaceBuildableRequest>& WireMapping(Mapping::Tag<PlaceBuildableRequest>) {
    using T = PlaceBuildableRequest;
    // Names a definition and a pose but no instance id, unlike the move and sell requests below,
    // which refer to an existing instance.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::DefinitionId>("DefinitionId")
                                .Add<&T::Pose>("Pose");
    return map;
}

const Mapping::RecordMap<MoveBuildableRequest>& WireMapping(Mapping::Tag<MoveBuildableRequest>) {
    using T = MoveBuildableRequest;
    // The pose is the target of the move and uses the same nested map as a stored instance.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LeaseId>("LeaseId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::InstanceId>("InstanceId")
                                .Add<&T::Pose>("Pose");
    return map;
}

const Mapping::RecordMap<SellBuildableRequest>& WireMapping(Mapping::Tag<SellBuildableRequest>) {
    using T = SellBuildableRequest;
    // Has the same lease, request and instance fields as a move, without a pose.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LeaseId>("LeaseId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::InstanceId>("InstanceId");
    return map;
}

const Mapping::RecordMap<PurchaseExpansionRequest>& WireMapping(Mapping::Tag<PurchaseExpansionRequest>) {
    using T = PurchaseExpansionRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId").Add<&T::Number>("Number");
    return map;
}

const Mapping::RecordMap<ConstructionMovePreviewRequest>& WireMapping(Mapping::Tag<ConstructionMovePreviewRequest>) {
    using T = ConstructionMovePreviewRequest;
    // Active and Renew are mapped as separate fields, and neither is marked Req, so a request
    // lacking one is not refused by the map.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::InstanceId>("InstanceId")
                                .Add<&T::LeaseId>("LeaseId")
                                .Add<&T::Active>("Active")
                                .Add<&T::Renew>("Renew");
    return map;
}

const Mapping::RecordMap<TrailerPresetRequest>& WireMapping(Mapping::Tag<TrailerPresetRequest>) {
    using T = TrailerPresetRequest;
    // Both fields are Req here, whereas the other request maps above leave all their fields
    // without it; a request lacking its id or stage does not meet this map's rules.
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId", Req).Add<&T::Stage>("Stage", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
