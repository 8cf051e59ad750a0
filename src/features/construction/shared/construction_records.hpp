#pragma once

// The construction payload records. Each maps to a compact JSON object whose members carry the field names
// below, in declaration order; enumerations are numbers and absent values null. Unknown members are ignored,
// missing ones keep the defaults, and members marked required refuse a record that lacks them or holds null.
// Read them with ConstructionJson::TryRead, write them with ConstructionJson::Write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/construction/shared/store_expansion_progress.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

// Where a building stands. The constructor keeps a null area id as "" and brings the turns into 0..3; a pose
// read from JSON keeps the turns as sent (consumers take them modulo 4).
struct GridPoseDto {
    std::string AreaId;
    std::int32_t CellX = 0;
    std::int32_t CellZ = 0;
    std::int32_t QuarterTurns = 0;

    GridPoseDto() = default;
    GridPoseDto(std::string areaId, std::int32_t cellX, std::int32_t cellZ, std::int32_t quarterTurns);

    friend bool operator==(const GridPoseDto&, const GridPoseDto&) = default;
};

// One placed building. PaidCents is what the store paid for it, the base of its refund: 0 for starter and
// adopted buildings; none in layouts saved before it was recorded.
struct BuildableInstanceDto {
    std::string InstanceId;
    std::string DefinitionId;
    GridPoseDto Pose;
    std::optional<std::int64_t> PaidCents = std::nullopt;

    friend bool operator==(const BuildableInstanceDto&, const BuildableInstanceDto&) = default;
};

// One move lease as every device sees it.
struct ConstructionMovePreviewDto {
    std::optional<std::string> InstanceId;
    std::optional<std::string> OwnerPlayerId;
    std::optional<std::string> LeaseId;  // chosen by the owner's client

    friend bool operator==(const ConstructionMovePreviewDto&, const ConstructionMovePreviewDto&) = default;
};

enum class ConstructionCommitKind : std::int32_t {
    Placed = 0,
    Moved = 1,
    Sold = 2,
    ExpansionChanged = 3,
    MovePreviewChanged = 4,
};

// Event 330. Members not set for the kind keep their defaults.
struct ConstructionCommitDto {
    std::optional<std::vector<ConstructionMovePreviewDto>> MovePreviews;  // Moved, Sold, MovePreviewChanged
    std::optional<StoreExpansionProgress> Expansion;                      // ExpansionChanged
    std::uint32_t Revision = 0;
    ConstructionCommitKind Kind = ConstructionCommitKind::Placed;
    std::optional<BuildableInstanceDto> Instance;  // Placed, Moved
    std::string RemovedInstanceId;                 // Sold

    friend bool operator==(const ConstructionCommitDto&, const ConstructionCommitDto&) = default;
};

// Snapshot section 440: the authoritative construction state.
struct ConstructionSnapshotDto {
    std::vector<ConstructionMovePreviewDto> MovePreviews;  // sorted by instance id
    std::optional<StoreExpansionProgress> Expansion;       // none without an expansion table
    std::uint32_t Revision = 0;
    std::vector<BuildableInstanceDto> Instances;  // sorted by instance id

    friend bool operator==(const ConstructionSnapshotDto&, const ConstructionSnapshotDto&) = default;
};

// Save section 110; "Revision" and "Instances" are required. Leases are not saved.
struct ConstructionStoreSaveDto {
    static constexpr std::uint16_t SchemaVersion = 1;

    std::optional<StoreExpansionProgress> Expansion;  // none in saves made before expansions
    std::uint32_t Revision = 0;
    std::vector<BuildableInstanceDto> Instances;

    friend bool operator==(const ConstructionStoreSaveDto&, const ConstructionStoreSaveDto&) = default;
};

// Command 240.
struct PlaceBuildableRequest {
    std::string RequestId;
    std::string DefinitionId;
    GridPoseDto Pose;

    friend bool operator==(const PlaceBuildableRequest&, const PlaceBuildableRequest&) = default;
};

// Command 241; LeaseId is empty when the sender holds no lease.
struct MoveBuildableRequest {
    std::string LeaseId;
    std::string RequestId;
    std::string InstanceId;
    GridPoseDto Pose;

    friend bool operator==(const MoveBuildableRequest&, const MoveBuildableRequest&) = default;
};

// Command 242.
struct SellBuildableRequest {
    std::string LeaseId;
    std::string RequestId;
    std::string InstanceId;

    friend bool operator==(const SellBuildableRequest&, const SellBuildableRequest&) = default;
};

// Command 243.
struct PurchaseExpansionRequest {
    std::optional<std::string> RequestId;
    std::int32_t Number = 0;

    friend bool operator==(const PurchaseExpansionRequest&, const PurchaseExpansionRequest&) = default;
};

// Command 244: Active false releases the lease; Renew extends a held one.
struct ConstructionMovePreviewRequest {
    std::optional<std::string> RequestId;
    std::optional<std::string> InstanceId;
    std::optional<std::string> LeaseId;
    bool Active = false;
    bool Renew = true;

    friend bool operator==(const ConstructionMovePreviewRequest&, const ConstructionMovePreviewRequest&) = default;
};

// Command 245 (schema 1); both members required.
struct TrailerPresetRequest {
    std::string RequestId;
    std::int32_t Stage = 0;

    friend bool operator==(const TrailerPresetRequest&, const TrailerPresetRequest&) = default;
};

const Mapping::RecordMap<GridPoseDto>& WireMapping(Mapping::Tag<GridPoseDto>);
const Mapping::RecordMap<BuildableInstanceDto>& WireMapping(Mapping::Tag<BuildableInstanceDto>);
const Mapping::RecordMap<ConstructionMovePreviewDto>& WireMapping(Mapping::Tag<ConstructionMovePreviewDto>);
const Mapping::RecordMap<ConstructionCommitDto>& WireMapping(Mapping::Tag<ConstructionCommitDto>);
const Mapping::RecordMap<ConstructionSnapshotDto>& WireMapping(Mapping::Tag<ConstructionSnapshotDto>);
const Mapping::RecordMap<ConstructionStoreSaveDto>& WireMapping(Mapping::Tag<ConstructionStoreSaveDto>);
const Mapping::RecordMap<PlaceBuildableRequest>& WireMapping(Mapping::Tag<PlaceBuildableRequest>);
const Mapping::RecordMap<MoveBuildableRequest>& WireMapping(Mapping::Tag<MoveBuildableRequest>);
const Mapping::RecordMap<SellBuildableRequest>& WireMapping(Mapping::Tag<SellBuildableRequest>);
const Mapping::RecordMap<PurchaseExpansionRequest>& WireMapping(Mapping::Tag<PurchaseExpansionRequest>);
const Mapping::RecordMap<ConstructionMovePreviewRequest>& WireMapping(Mapping::Tag<ConstructionMovePreviewRequest>);
const Mapping::RecordMap<TrailerPresetRequest>& WireMapping(Mapping::Tag<TrailerPresetRequest>);

}  // namespace Quorvane::Pellowick::Construction::Shared
