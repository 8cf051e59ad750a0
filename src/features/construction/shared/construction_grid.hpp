#pragma once

// The placed buildings of the store on its placement areas: whether a buildable may stand at a pose, and
// which placed facilities can still be served (their access cells free and reachable from the entrances).
// Placement problems come back as error values; nothing here raises for them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/foundation/text.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid_area_rules.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

enum class ConstructionPlacementError : std::int32_t {
    None = 0,
    UnknownArea = 1,
    OutOfBounds = 2,
    BlockedCell = 3,
    Occupied = 4,
    AccessBlocked = 5,               // not returned by validation
    CriticalAccessDisconnected = 6,  // an exit would no longer be reachable from the entrances
    DuplicateInstance = 7,
    MissingInstance = 8,
    InstanceLimit = 9,
    ProtectedPassage = 10,
};

std::string_view ToString(ConstructionPlacementError error) noexcept;

enum class FacilityAvailability : std::int32_t {
    Available = 0,
    ServiceBlocked = 1,  // an access cell is outside the area, blocked or covered
    Disconnected = 2,    // an access cell cannot be reached from the entrances
};

using AreaRulesPtr = std::shared_ptr<const ConstructionGridAreaRules>;
using RulePtr = std::shared_ptr<const BuildableRuntimeRule>;
using AvailabilityMap = std::map<std::string, FacilityAvailability, Foundation::Text::Utf16OrdinalLess>;

class ConstructionGrid {
public:
    static constexpr std::string_view PreviewInstanceId = "construction.preview";

    struct Placed {
        BuildableInstanceDto Instance;
        RulePtr Rule;
    };

    // Every non-null area with a non-blank id, under that id; a later area replaces an earlier one.
    explicit ConstructionGrid(const std::vector<AreaRulesPtr>& areas = {});

    // A grid sharing this grid's areas, without placements.
    ConstructionGrid CreateEmptyWithSameAreas() const;

    // Copies of the placed instances in id order.
    std::vector<BuildableInstanceDto> Instances() const;
    // Calls `visit(const BuildableInstanceDto&)` for each placed instance in id order, without copying them; the
    // grid must not change while it runs.
    template <class Visit>
    void VisitInstances(Visit&& visit) const {
        for (const auto& entry : _placed) {
            visit(entry.second.Instance);
        }
    }
    bool TryGet(std::string_view instanceId, std::optional<BuildableInstanceDto>& instance, RulePtr& rule) const;
    // The placed instance read in place (valid until the grid next changes), or null.
    const BuildableInstanceDto* Find(std::string_view instanceId) const;

    ConstructionPlacementError Add(const BuildableInstanceDto* instance, RulePtr rule, bool restoringLayout);
    // Stores without any check; the caller guarantees validity. ArgumentError for an id already placed.
    void ImportValidated(const BuildableInstanceDto& instance, RulePtr rule);
    ConstructionPlacementError Move(std::string_view instanceId, const GridPoseDto& pose);
    bool Remove(std::string_view instanceId, std::optional<BuildableInstanceDto>& removed, RulePtr& rule);
    void ReplaceArea(AreaRulesPtr area);
    void SetSuspended(std::string_view instanceId, bool suspended);

    // The first failing check: rule and area, instance limit, each solid cell (bounds, blocked, protected passage
    // unless restoring), overlap, and, unless restoring, that every exit of an area with entrances and exits stays
    // reachable from them with the building in place (CriticalAccessDisconnected).
    ConstructionPlacementError Validate(const BuildableRuntimeRule* rule, const GridPoseDto& pose,
                                        std::string_view ignoredInstanceId, bool restoringLayout) const;

    // The cells turned by the pose's quarter turns and offset by its cell, without repeats, in first-seen order.
    // Sums are taken in 64 bits and pinned to the 32-bit range, so no cell wraps round into an area.
    static std::vector<GridCell> Transform(const std::vector<GridCell>& cells, const GridPoseDto& pose);
    static bool Contains(const ConstructionGridAreaRules& area, GridCell cell) { return area.Contains(cell); }
    // The cells reachable from the area's entrances (or its first critical access cell); every free cell of
    // the area when it has neither.
    static std::unordered_set<GridCell> Flood(const ConstructionGridAreaRules& area,
                                              const std::unordered_set<GridCell>& solid,
                                              const std::unordered_set<GridCell>& blocked);

    // The availability of every evaluated facility, with an optional candidate at `pose` standing in for
    // `replacedInstanceId` (or the preview id).
    AvailabilityMap EvaluateServices(const BuildableRuntimeRule* candidate, const GridPoseDto& pose,
                                     std::string_view replacedInstanceId) const;
    // From a full evaluation without candidate, cached until the grid changes; Available for ids it lacks.
    FacilityAvailability Availability(std::string_view instanceId) const;

    // Why Validate fails, for diagnostics; "" when it does not.
    std::string DescribeRejection(const BuildableRuntimeRule* rule, const GridPoseDto& pose,
                                  std::string_view ignoredInstanceId) const;
    static std::string DescribeCell(ConstructionPlacementError error, std::string_view reason, GridCell cell);

private:
    const ConstructionGridAreaRules* FindArea(std::string_view areaId) const;
    void Changed() { _availability.reset(); }

    std::map<std::string, AreaRulesPtr, Foundation::Text::Utf16OrdinalLess> _areas;
    std::map<std::string, Placed, Foundation::Text::Utf16OrdinalLess> _placed;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _suspended;
    mutable std::optional<AvailabilityMap> _availability;
};

struct ConstructionPlayerOccupancy {
    static constexpr float DefaultPlayerRadiusMeters = 0.35F;

    // Whether a player at the ground position touches one of the rule's solid cells at the pose (a square
    // test: both axis distances from a cell centre at most half a cell plus the radius).
    static bool IntersectsSolid(const BuildableRuntimeRule* rule, const GridPoseDto& pose, float playerX, float playerZ,
                                float originX, float originZ, float cellSize,
                                float playerRadius = DefaultPlayerRadiusMeters);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
