/*
 * Cell arithmetic that keeps a building preview and the camera focus inside an area. Contains is
 * the one membership test, and both clamps first try the requested spot, then scan the whole
 * bounding rectangle for the closest alternative. TryClampPose turns the footprint once, merges
 * the two blocked sets and tests candidates through Fits, while ClampFocus ignores blocked cells
 * and works in fractional cell units. There is no state between calls, and the cost of a scan
 * grows with the rectangle's area.
 */
#include "features/construction/mode/construction_movement_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace Quorvane::Pellowick::Construction::Mode {
namespace {

using Shared::GridCell;

// Expects a footprint that is already turned. An empty one fits anywhere, so TryClampPose checks
// the anchor cell with Contains separately.
bool Fits(const Shared::ConstructionGridAreaRules& area, const std::vector<GridCell>& footprint,
          const std::unordered_set<GridCell>& blocked, std::int64_t x, std::int64_t z) {
    for (const GridCell& cell : footprint) {
        const std::int64_t cx = x + cell.X;
        const std::int64_t cz = z + cell.Z;
        // The sums are 64-bit so that a far-off request cannot overflow. Contains must run first,
        // because the cast to 32 bits keeps the value only for a cell inside the bounds.
        if (!ConstructionMovementBounds::Contains(area, cx, cz) ||
            blocked.contains(GridCell{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)})) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ConstructionMovementBounds::Contains(const Shared::ConstructionGridAreaRules& area, std::int64_t x,
                                          std::int64_t z) {
    if (x < area.MinX || x > area.MaxX || z < area.MinZ || z > area.MaxZ) {
        return false;
    }
    return !area.AllowedCells ||
           area.AllowedCells->contains(GridCell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
}

GridCell ConstructionMovementBounds::Turn(GridCell cell, std::int32_t quarterTurns) {
    if (quarterTurns <= 0) {
        return cell;
    }
    // Four turns are the identity, so 5 turns cost one pass. Two turns take (1, 0) through (0, −1)
    // to (−1, 0). The negation is done in 64 bits because the smallest 32-bit value has no
    // positive counterpart.
    for (std::int32_t i = 0; i < quarterTurns % 4; ++i) {
        cell = GridCell{cell.Z, static_cast<std::int32_t>(-static_cast<std::int64_t>(cell.X))};
    }
    return cell;
}

bool ConstructionMovementBounds::TryClampPose(const Shared::ConstructionGridAreaRules& area,
                                              const Shared::BuildableRuntimeRule& rule,
                                              const Shared::GridPoseDto& requested, Shared::GridPoseDto& result) {
    std::unordered_set<GridCell> blocked(area.BlockedCells.begin(), area.BlockedCells.end());
    blocked.insert(area.PlacementBlockedCells.begin(), area.PlacementBlockedCells.end());
    std::vector<GridCell> footprint;
    footprint.reserve(rule.SolidCells.size());
    for (const GridCell& cell : rule.SolidCells) {
        footprint.push_back(Turn(cell, requested.QuarterTurns));
    }
    // Set before any test, so the caller gets the request back both when it fits and when the scan
    // finds nothing.
    result = requested;
    if (Contains(area, requested.CellX, requested.CellZ) &&
        Fits(area, footprint, blocked, requested.CellX, requested.CellZ)) {
        return true;
    }
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    for (std::int64_t z = area.MinZ; z <= area.MaxZ; ++z) {
        for (std::int64_t x = area.MinX; x <= area.MaxX; ++x) {
            const double dx = static_cast<double>(x) - requested.CellX;
            const double dz = static_cast<double>(z) - requested.CellZ;
            const double distance = dx * dx + dz * dz;
            // The cheap distance test comes first and spares the footprint test for cells that
            // cannot win. With >= a later tie loses: around a blocked (1, 1), cell (1, 0) at
            // distance 1 is met first and (0, 1), (2, 1) and (1, 2) do not replace it.
            if (distance >= best || !Contains(area, x, z) || !Fits(area, footprint, blocked, x, z)) {
                continue;
            }
            best = distance;
            found = true;
            result = Shared::GridPoseDto(area.AreaId, static_cast<std::int32_t>(x), static_cast<std::int32_t>(z),
                                         requested.QuarterTurns);
            if (distance == 0.0) {
                return true;
            }
        }
    }
    return found;
}

WorldPoint ConstructionMovementBounds::ClampFocus(const Shared::ConstructionGridAreaRules& area, WorldPoint world,
                                                  WorldPoint origin, float cellSize) {
    const double fx = (static_cast<double>(world.X) - origin.X) / cellSize;
    const double fz = (static_cast<double>(world.Z) - origin.Z) / cellSize;
    const double rx = std::nearbyint(fx);
    const double rz = std::nearbyint(fz);
    // Converting a non-finite or huge double to an integer is undefined, hence the range test
    // before the casts. A NaN or infinite coordinate also loses each comparison in the scan below
    // and ends at the origin.
    if (std::isfinite(rx) && std::isfinite(rz) && std::fabs(rx) < 2e9 && std::fabs(rz) < 2e9 &&
        Contains(area, static_cast<std::int64_t>(rx), static_cast<std::int64_t>(rz))) {
        return WorldPoint{world.X, origin.Y, world.Z};
    }
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    double bestX = 0.0;
    double bestZ = 0.0;
    for (std::int64_t z = area.MinZ; z <= area.MaxZ; ++z) {
        for (std::int64_t x = area.MinX; x <= area.MaxX; ++x) {
            if (!Contains(area, x, z)) {
                continue;
            }
            // Cells are centred on whole numbers and reach half a cell each way. With cell size
            // 0.5 and origin 0, x = 5 is 10 cells; clamped to cell 1 it becomes 1.5, which is 0.75
            // in the world.
            const double px = std::clamp(fx, static_cast<double>(x) - 0.5, static_cast<double>(x) + 0.5);
            const double pz = std::clamp(fz, static_cast<double>(z) - 0.5, static_cast<double>(z) + 0.5);
            const double distance = (px - fx) * (px - fx) + (pz - fz) * (pz - fz);
            if (distance < best) {
                best = distance;
                bestX = px;
                bestZ = pz;
                found = true;
                // Reached when a point on a shared edge was rounded to a disallowed neighbour, as
                // 1.5 rounds to 2 while cell 1 also touches it. This break leaves the X loop, and
                // the check after it ends the Z loop.
                if (distance == 0.0) {
                    break;
                }
            }
        }
        if (found && best == 0.0) {
            break;
        }
    }
    if (!found) {
        return origin;
    }
    return WorldPoint{static_cast<float>(origin.X + cellSize * bestX), origin.Y,
                      static_cast<float>(origin.Z + cellSize * bestZ)};
}

}  // namespace Quorvane::Pellowick::Construction::Mode
