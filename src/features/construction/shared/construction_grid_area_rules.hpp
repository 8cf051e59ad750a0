#pragma once

// The rules of one placement area: its inclusive cell bounds, the cells it excludes or protects, and the
// cells that seed and anchor its connectivity checks.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "features/construction/shared/grid_cell.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

class ConstructionGridAreaRules {
public:
    std::string AreaId = "store.main";
    std::int32_t MinX = 0;
    std::int32_t MaxX = 39;
    std::int32_t MinZ = 0;
    std::int32_t MaxZ = 39;
    std::vector<GridCell> BlockedCells;           // no solid cell may cover these
    std::vector<GridCell> PlacementBlockedCells;  // the protected passage; free except while restoring a layout
    std::vector<GridCell> CriticalAccessCells;    // the first seeds the flood when there are no entrances
    std::optional<std::unordered_set<GridCell>> AllowedCells;  // present: only these cells of the bounds count
    std::vector<GridCell> ReservedAccessCells;
    std::vector<GridCell> EntranceCells;
    std::vector<GridCell> ExitCells;

    // Inside the bounds and, when an allowed set is present, a member of it.
    bool Contains(GridCell cell) const;

    // "store.main" with bounds -100..100 on both axes and no allowed set.
    static ConstructionGridAreaRules CreateStoreMain();

    friend bool operator==(const ConstructionGridAreaRules&, const ConstructionGridAreaRules&) = default;
};

}  // namespace Quorvane::Pellowick::Construction::Shared
