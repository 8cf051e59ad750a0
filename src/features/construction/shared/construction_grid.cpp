/*
 * Keeps placed buildings on cell grids, one per area, decides whether a building may stand at a
 * pose, and works out which placed ones can be served. Transform turns a rule's relative cells
 * into area cells; Validate and EvaluateServices both hand the solid ones to Flood as walls. Add
 * and Move store a change only when Validate returns None, while ImportValidated stores unchecked.
 * Changes to placements, areas or suspensions drop the cached availability, and the next
 * Availability call rebuilds it. The player test at the end reuses Transform for the rotation and
 * then works in world units.
 */
#include "features/construction/shared/construction_grid.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// The remainder takes the sign of the dividend in C++, so -1 % 4 is -1; adding 4 and reducing
// again gives 3, and 5 gives 1.
std::int32_t NormalTurns(std::int32_t turns) { return ((turns % 4) + 4) % 4; }

// Cell sums are taken in 64 bits and pinned to the 32-bit range: a pose far outside every area stays far outside
// (no area reaches the range's ends) instead of wrapping round into one.
std::int32_t Pin(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::unordered_set<GridCell> SetOf(const std::vector<GridCell>& cells) { return {cells.begin(), cells.end()}; }

}  // namespace

// The views point at string literals, so they stay valid after the call. A value outside the
// enumerators falls through to "Unknown".
std::string_view ToString(ConstructionPlacementError error) noexcept {
    switch (error) {
        case ConstructionPlacementError::None:
            return "None";
        case ConstructionPlacementError::UnknownArea:
            return "UnknownArea";
        case ConstructionPlacementError::OutOfBounds:
            return "OutOfBounds";
        case ConstructionPlacementError::BlockedCell:
            return "BlockedCell";
        case ConstructionPlacementError::Occupied:
            return "Occupied";
        case ConstructionPlacementError::AccessBlocked:
            return "AccessBlocked";
        case ConstructionPlacementError::CriticalAccessDisconnected:
            return "CriticalAccessDisconnected";
        case ConstructionPlacementError::DuplicateInstance:
            return "DuplicateInstance";
        case ConstructionPlacementError::MissingInstance:
            return "MissingInstance";
        case ConstructionPlacementError::InstanceLimit:
            return "InstanceLimit";
        case ConstructionPlacementError::ProtectedPassage:
            return "ProtectedPassage";
    }
    return "Unknown";
}

ConstructionGrid::ConstructionGrid(const std::vector<AreaRulesPtr>& areas) {
    for (const auto& area : areas) {
        // This null test and the one in ReplaceArea keep null out of _areas, which
        // EvaluateServices relies on when it dereferences the stored areas unchecked.
        if (area && !Foundation::Text::IsNullOrWhiteSpace(area->AreaId)) {
            _areas[area->AreaId] = area;
        }
    }
}

ConstructionGrid ConstructionGrid::CreateEmptyWithSameAreas() const {
    ConstructionGrid grid;
    // Only the area pointers are copied; suspended ids and the cached availability stay behind
    // with the placements.
    grid._areas = _areas;
    return grid;
}

std::vector<BuildableInstanceDto> ConstructionGrid::Instances() const {
    std::vector<BuildableInstanceDto> instances;
    instances.reserve(_placed.size());
    for (const auto& [id, placed] : _placed) {
        instances.push_back(placed.Instance);
    }
    return instances;
}

// On a miss both outputs are cleared, so no value from an earlier call survives. The returned rule
// shares ownership and outlives a later removal of the instance.
bool ConstructionGrid::TryGet(std::string_view instanceId, std::optional<BuildableInstanceDto>& instance,
                              RulePtr& rule) const {
    const auto found = _placed.find(instanceId);
    if (found == _placed.end()) {
        instance.reset();
        rule.reset();
        return false;
    }
    instance = found->second.Instance;
    rule = found->second.Rule;
    return true;
}

const BuildableInstanceDto* ConstructionGrid::Find(std::string_view instanceId) const {
    const auto found = _placed.find(instanceId);
    return found == _placed.end() ? nullptr : &found->second.Instance;
}

// A null instance, a blank id and an id already placed all come back as DuplicateInstance, ahead
// of any check of the pose.
ConstructionPlacementError ConstructionGrid::Add(const BuildableInstanceDto* instance, RulePtr rule,
                                                 bool restoringLayout) {
    if (!instance || Foundation::Text::IsNullOrWhiteSpace(instance->InstanceId) ||
        _placed.contains(instance->InstanceId)) {
        return ConstructionPlacementError::DuplicateInstance;
    }
    // The empty ignored id marks this as a new building, which is what makes Validate apply the
    // instance limit.
    const auto result = Validate(rule.get(), instance->Pose, {}, restoringLayout);
    if (result == ConstructionPlacementError::None) {
        // The rule is moved only after Validate has read it through the raw pointer. None also
        // proves it is non-null, since Validate rejects a null rule.
        _placed.emplace(instance->InstanceId, Placed{*instance, std::move(rule)});
        Changed();
    }
    return result;
}

void ConstructionGrid::ImportValidated(const BuildableInstanceDto& instance, RulePtr rule) {
    // A failed emplace leaves the existing placement untouched. This is the one path that can
    // store a null rule, hence the tests of placed.Rule in the loops over _placed.
    if (!_placed.emplace(instance.InstanceId, Placed{instance, std::move(rule)}).second) {
        throw Foundation::ArgumentError("Instance " + instance.InstanceId + " is already placed.", "instance");
    }
    Changed();
}

ConstructionPlacementError ConstructionGrid::Move(std::string_view instanceId, const GridPoseDto& pose) {
    const auto found = _placed.find(instanceId);
    if (found == _placed.end()) {
        return ConstructionPlacementError::MissingInstance;
    }
    // Passing the building's own id keeps its old footprint from blocking it, as when a two-cell
    // building shifts by one cell onto itself, and skips the instance limit, since a move adds
    // nothing.
    const auto result = Validate(found->second.Rule.get(), pose, instanceId, false);
    if (result == ConstructionPlacementError::None) {
        found->second.Instance.Pose = pose;
        Changed();
    }
    return result;
}

bool ConstructionGrid::Remove(std::string_view instanceId, std::optional<BuildableInstanceDto>& removed,
                              RulePtr& rule) {
    const auto found = _placed.find(instanceId);
    if (found == _placed.end()) {
        removed.reset();
        rule.reset();
        return false;
    }
    // Both values are moved out before the node is erased. Erasing by iterator means instanceId is
    // not read again, which matters if it views the string just moved.
    removed = std::move(found->second.Instance);
    rule = std::move(found->second.Rule);
    _placed.erase(found);
    Changed();
    return true;
}

void ConstructionGrid::ReplaceArea(AreaRulesPtr area) {
    if (area) {
        // std::move is only a cast here; the pointer is taken over inside the assignment, after
        // AreaId has been read for the key. Buildings already in the area are kept without being
        // validated again.
        _areas[area->AreaId] = std::move(area);
        Changed();
    }
}

// The id need not be placed. A suspended building drops out of EvaluateServices, both as a wall
// and as a facility, but Validate still treats its cells as occupied.
void ConstructionGrid::SetSuspended(std::string_view instanceId, bool suspended) {
    if (suspended) {
        _suspended.emplace(instanceId);
    } else if (const auto found = _suspended.find(instanceId); found != _suspended.end()) {
        _suspended.erase(found);
    }
    Changed();
}

const ConstructionGridAreaRules* ConstructionGrid::FindArea(std::string_view areaId) const {
    const auto found = _areas.find(areaId);
    return found == _areas.end() ? nullptr : found->second.get();
}

// Access cells are not examined here: a building whose access is covered can still be placed, and
// the problem shows up in EvaluateServices instead.
ConstructionPlacementError ConstructionGrid::Validate(const BuildableRuntimeRule* rule, const GridPoseDto& pose,
                                                      std::string_view ignoredInstanceId, bool restoringLayout) const {
    const ConstructionGridAreaRules* area = FindArea(pose.AreaId);
    // An empty PlacementAreaId accepts any known area. The null test of the rule must come first,
    // as the last condition dereferences it.
    if (!rule || !area || (!rule->PlacementAreaId.empty() && rule->PlacementAreaId != pose.AreaId)) {
        return ConstructionPlacementError::UnknownArea;
    }
    // The count spans all areas and excludes the new building: with a limit of 2, one placed
    // building lets another in and two refuse it. Restoring a layout does not lift the limit.
    if (rule->MaximumInstances >= 1 && ignoredInstanceId.empty()) {
        const auto count = std::count_if(_placed.begin(), _placed.end(), [&](const auto& entry) {
            return entry.second.Instance.DefinitionId == rule->DefinitionId;
        });
        if (count >= rule->MaximumInstances) {
            return ConstructionPlacementError::InstanceLimit;
        }
    }
    const auto solid = Transform(rule->SolidCells, pose);
    const auto blocked = SetOf(area->BlockedCells);
    const auto passage = SetOf(area->PlacementBlockedCells);
    // All cells pass through this loop before overlap is looked at, so a bounds, blocked or
    // passage problem in the last cell is reported ahead of an overlap in the first.
    for (const auto& cell : solid) {
        if (!area->Contains(cell)) {
            return ConstructionPlacementError::OutOfBounds;
        }
        if (blocked.contains(cell)) {
            return ConstructionPlacementError::BlockedCell;
        }
        if (!restoringLayout && passage.contains(cell)) {
            return ConstructionPlacementError::ProtectedPassage;
        }
    }
    std::unordered_set<GridCell> occupied;
    for (const auto& [id, placed] : _placed) {
        // Cell coordinates belong to one area, so equal cells in different areas do not collide.
        if (id != ignoredInstanceId && placed.Instance.Pose.AreaId == pose.AreaId && placed.Rule) {
            for (const auto& cell : Transform(placed.Rule->SolidCells, placed.Instance.Pose)) {
                occupied.insert(cell);
            }
        }
    }
    for (const auto& cell : solid) {
        if (occupied.contains(cell)) {
            return ConstructionPlacementError::Occupied;
        }
    }
    // Every exit must stay reachable from the entrances with the building in place.
    if (!restoringLayout && !area->EntranceCells.empty() && !area->ExitCells.empty()) {
        // The new footprint joins the walls only now, after the overlap test, which would
        // otherwise find the building colliding with itself. Protected passage cells are not
        // walls; they can be walked but not built on. An exit covered by the building counts as
        // unreached.
        occupied.insert(solid.begin(), solid.end());
        const auto reached = Flood(*area, occupied, blocked);
        for (const auto& exit : area->ExitCells) {
            if (!reached.contains(exit)) {
                return ConstructionPlacementError::CriticalAccessDisconnected;
            }
        }
    }
    return ConstructionPlacementError::None;
}

std::vector<GridCell> ConstructionGrid::Transform(const std::vector<GridCell>& cells, const GridPoseDto& pose) {
    const std::int32_t turns = NormalTurns(pose.QuarterTurns);
    std::vector<GridCell> result;
    std::unordered_set<GridCell> seen;
    for (GridCell cell : cells) {
        for (std::int32_t i = 0; i < turns; ++i) {
            // One quarter turn maps (x, z) to (z, -x) about the pose cell, so turning must precede
            // the offset. Cell (1, 0) with one turn becomes (0, -1), and at pose cell (5, 5) lands
            // on (5, 4). Negating in 64 bits matters for the lowest 32-bit value, whose negation
            // does not fit in 32 bits.
            cell = GridCell{cell.Z, Pin(-static_cast<std::int64_t>(cell.X))};
        }
        const GridCell placed{Pin(static_cast<std::int64_t>(cell.X) + pose.CellX),
                              Pin(static_cast<std::int64_t>(cell.Z) + pose.CellZ)};
        // Repeats can come from the input or from pinning, which may fold several far cells onto
        // the same end of the range.
        if (seen.insert(placed).second) {
            result.push_back(placed);
        }
    }
    return result;
}

// A breadth-first search over the four side neighbours; cells that touch only at a corner do not
// connect.
std::unordered_set<GridCell> ConstructionGrid::Flood(const ConstructionGridAreaRules& area,
                                                     const std::unordered_set<GridCell>& solid,
                                                     const std::unordered_set<GridCell>& blocked) {
    const auto free = [&](GridCell cell) {
        return area.Contains(cell) && !solid.contains(cell) && !blocked.contains(cell);
    };
    std::vector<GridCell> seeds = area.EntranceCells;
    if (seeds.empty() && !area.CriticalAccessCells.empty()) {
        seeds.push_back(area.CriticalAccessCells.front());
    }
    std::unordered_set<GridCell> reached;
    // Having no seeds differs from having seeds that are all covered: the first yields every free
    // cell, the second an empty set.
    if (seeds.empty()) {
        if (area.AllowedCells) {
            for (const auto& cell : *area.AllowedCells) {
                if (free(cell)) {
                    reached.insert(cell);
                }
            }
        } else {
            // The 64-bit counters let the loops end when a maximum is the largest 32-bit value,
            // where a 32-bit counter would overflow on its last step.
            for (std::int64_t x = area.MinX; x <= area.MaxX; ++x) {
                for (std::int64_t z = area.MinZ; z <= area.MaxZ; ++z) {
                    const GridCell cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
                    if (free(cell)) {
                        reached.insert(cell);
                    }
                }
            }
        }
        return reached;
    }
    std::deque<GridCell> queue;
    const auto visit = [&](GridCell cell) {
        // Cells are marked as reached when queued, not when taken out, so none enters the queue
        // twice and the search ends.
        if (free(cell) && reached.insert(cell).second) {
            queue.push_back(cell);
        }
    };
    for (const auto& seed : seeds) {
        visit(seed);
    }
    while (!queue.empty()) {
        const GridCell cell = queue.front();
        queue.pop_front();
        // Neighbours beyond the 32-bit range cannot belong to an area.
        if (cell.X < INT32_MAX) visit(GridCell{cell.X + 1, cell.Z});
        if (cell.X > INT32_MIN) visit(GridCell{cell.X - 1, cell.Z});
        if (cell.Z < INT32_MAX) visit(GridCell{cell.X, cell.Z + 1});
        if (cell.Z > INT32_MIN) visit(GridCell{cell.X, cell.Z - 1});
    }
    return reached;
}

// A candidate with a replaced id answers what a move would do; without a candidate, a replaced id
// is simply left out. Suspended buildings and those in unknown areas get no entry.
AvailabilityMap ConstructionGrid::EvaluateServices(const BuildableRuntimeRule* candidate, const GridPoseDto& pose,
                                                   std::string_view replacedInstanceId) const {
    AvailabilityMap result;
    for (const auto& [areaId, area] : _areas) {
        // The pointers refer into _placed and to the caller's candidate and pose, so they are good
        // only within this call.
        struct Building {
            std::string Id;
            const BuildableRuntimeRule* Rule;
            const GridPoseDto* Pose;
        };
        std::vector<Building> buildings;
        for (const auto& [id, placed] : _placed) {
            if (id != replacedInstanceId && !_suspended.contains(id) && placed.Instance.Pose.AreaId == areaId &&
                placed.Rule) {
                buildings.push_back(Building{id, placed.Rule.get(), &placed.Instance.Pose});
            }
        }
        if (candidate && pose.AreaId == areaId) {
            buildings.push_back(
                Building{replacedInstanceId.empty() ? std::string(PreviewInstanceId) : std::string(replacedInstanceId),
                         candidate, &pose});
        }
        // All footprints are collected before any access cell is tested, because a building later
        // in the list can cover the access of an earlier one.
        std::unordered_set<GridCell> solid;
        for (const auto& building : buildings) {
            for (const auto& cell : Transform(building.Rule->SolidCells, *building.Pose)) {
                solid.insert(cell);
            }
        }
        const auto blocked = SetOf(area->BlockedCells);
        const auto reachable = Flood(*area, solid, blocked);
        for (const auto& building : buildings) {
            auto status = FacilityAvailability::Available;
            for (const auto& cell : Transform(building.Rule->AccessCells, *building.Pose)) {
                // ServiceBlocked outranks Disconnected and ends the loop. An unreachable cell does
                // not end it, since a later one may be covered: an unreachable cell followed by a
                // covered one gives ServiceBlocked. A building without access cells stays
                // Available.
                if (!area->Contains(cell) || blocked.contains(cell) || solid.contains(cell)) {
                    status = FacilityAvailability::ServiceBlocked;
                    break;
                }
                if (!reachable.contains(cell)) {
                    status = FacilityAvailability::Disconnected;
                }
            }
            result[building.Id] = status;
        }
    }
    return result;
}

// This const method fills the mutable cache, so calls from several threads on one grid need
// outside locking. Suspended and unknown ids also read as Available.
FacilityAvailability ConstructionGrid::Availability(std::string_view instanceId) const {
    if (!_availability) {
        _availability = EvaluateServices(nullptr, GridPoseDto{}, {});
    }
    const auto found = _availability->find(instanceId);
    return found == _availability->end() ? FacilityAvailability::Available : found->second;
}

// The result looks like "Occupied: Solid overlaps Solid cell=(3,-2)".
std::string ConstructionGrid::DescribeCell(ConstructionPlacementError error, std::string_view reason, GridCell cell) {
    return std::string(ToString(error)) + ": " + std::string(reason) + " cell=(" + std::to_string(cell.X) + "," +
           std::to_string(cell.Z) + ")";
}

std::string ConstructionGrid::DescribeRejection(const BuildableRuntimeRule* rule, const GridPoseDto& pose,
                                                std::string_view ignoredInstanceId) const {
    // Checks as for a new or moved building, so passage and exit rules apply even if the caller is
    // restoring a layout.
    const auto error = Validate(rule, pose, ignoredInstanceId, false);
    if (error == ConstructionPlacementError::None) {
        return "";
    }
    const ConstructionGridAreaRules* area = FindArea(pose.AreaId);
    // Validate reports a null rule or unknown area as an error value, so both must be caught here
    // before they are dereferenced below.
    if (!rule || !area) {
        return "UnknownArea: missing rule or area";
    }
    const auto solid = Transform(rule->SolidCells, pose);
    const auto blocked = SetOf(area->BlockedCells);
    const auto passage = SetOf(area->PlacementBlockedCells);
    // Same order of tests as in Validate, so for a bounds, blocked or passage rejection the cell
    // named is the one that stopped it.
    for (const auto& cell : solid) {
        if (!area->Contains(cell)) {
            return DescribeCell(error, "Solid outside opened area", cell);
        }
        if (blocked.contains(cell)) {
            return DescribeCell(error, "Solid overlaps BlockedCell", cell);
        }
        if (passage.contains(cell)) {
            return DescribeCell(error, "Solid overlaps protected passage", cell);
        }
    }
    for (const auto& [id, placed] : _placed) {
        if (id == ignoredInstanceId || placed.Instance.Pose.AreaId != pose.AreaId || !placed.Rule) {
            continue;
        }
        // One set per building, rather than Validate's joint set, so that the blocker can be
        // named; with several, the first in id order is.
        const auto other = SetOf(Transform(placed.Rule->SolidCells, placed.Instance.Pose));
        for (const auto& cell : solid) {
            if (other.contains(cell)) {
                return DescribeCell(error, "Solid overlaps Solid", cell) + " blockerInstance=" + id +
                       " blockerDefinition=" + placed.Instance.DefinitionId;
            }
        }
    }
    return std::string(ToString(error)) + ": critical access connectivity failed";
}

bool ConstructionPlayerOccupancy::IntersectsSolid(const BuildableRuntimeRule* rule, const GridPoseDto& pose,
                                                  float playerX, float playerZ, float originX, float originZ,
                                                  float cellSize, float playerRadius) {
    // Writing the size test as a negated comparison also turns away NaN, which a plain "at most
    // zero" test would let through.
    if (!rule || rule->SolidCells.empty() || !(cellSize > 0.0F) || !std::isfinite(playerX) || !std::isfinite(playerZ)) {
        return false;
    }
    // Cell centres lie at whole multiples of cellSize from the origin. With size 1 and radius 0.35
    // the reach is 0.85, so for a centre at 2 a player at 1.2 touches and one at 1.1 does not. A
    // negative radius counts as zero.
    const float reach = cellSize / 2.0F + std::max(0.0F, playerRadius);
    // Transform does only the turning here. The pose's cell is added below in 64 bits without
    // pinning, so a distant footprint keeps its true position.
    const GridPoseDto turnedOnly("", 0, 0, pose.QuarterTurns);
    for (const auto& cell : ConstructionGrid::Transform(rule->SolidCells, turnedOnly)) {
        const float centerX = static_cast<float>(static_cast<std::int64_t>(cell.X) + pose.CellX) * cellSize + originX;
        const float centerZ = static_cast<float>(static_cast<std::int64_t>(cell.Z) + pose.CellZ) * cellSize + originZ;
        if (std::abs(playerX - centerX) <= reach && std::abs(playerZ - centerZ) <= reach) {
            return true;
        }
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
