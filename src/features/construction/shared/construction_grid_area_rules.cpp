/*
 * Answers whether a cell belongs to a placement area and builds the store's default area, whose
 * bounds are wider than the member defaults of 0..39.
 */
#include "features/construction/shared/construction_grid_area_rules.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

bool ConstructionGridAreaRules::Contains(GridCell cell) const {
    if (cell.X < MinX || cell.X > MaxX || cell.Z < MinZ || cell.Z > MaxZ) {
        return false;
    }
    // An allowed set can only narrow the bounds; one that is present but empty admits no cell.
    return !AllowedCells || AllowedCells->contains(cell);
}

ConstructionGridAreaRules ConstructionGridAreaRules::CreateStoreMain() {
    ConstructionGridAreaRules rules;
    rules.AreaId = "store.main";
    rules.MinX = -100;
    rules.MaxX = 100;
    rules.MinZ = -100;
    rules.MaxZ = 100;
    return rules;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
