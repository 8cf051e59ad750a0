#pragma once

// Pure clamps of construction mode: a preview pose moved to the nearest cell where its whole footprint fits in
// its area, and the overhead camera's focus kept over the build areas.

#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid_area_rules.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

// A world position in metres (y up).
struct WorldPoint {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

struct ConstructionMovementBounds {
    // Inside the inclusive bounds and, when the area has an allowed set, in it.
    static bool Contains(const Shared::ConstructionGridAreaRules& area, std::int64_t x, std::int64_t z);

    // The request itself when its turned footprint fits there; otherwise the nearest fitting cell (scan Z then
    // X, first of equal distance) with the area's id and the requested turns. False, result = request, when
    // nothing fits.
    static bool TryClampPose(const Shared::ConstructionGridAreaRules& area, const Shared::BuildableRuntimeRule& rule,
                             const Shared::GridPoseDto& requested, Shared::GridPoseDto& result);

    // The world point at the origin's height when its cell is in the area, else the nearest point of the
    // nearest allowed cell's square; the origin when the area allows no cell.
    static WorldPoint ClampFocus(const Shared::ConstructionGridAreaRules& area, WorldPoint world, WorldPoint origin,
                                 float cellSize);

    // One quarter turn maps (x, z) to (z, −x); none for zero or negative turns.
    static Shared::GridCell Turn(Shared::GridCell cell, std::int32_t quarterTurns);
};

}  // namespace Quorvane::Pellowick::Construction::Mode
