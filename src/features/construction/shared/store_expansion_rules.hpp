#pragma once

// The store's floor as a chain of rectangular tiles: tile 0 is the base room at the storefront, tiles 1..N
// are expansions bought one after another. The rules check the tile table once, check saved progress
// against it, and turn a progress into the rules of the "store.main" area: the entrances, exits and reserved
// access cells are its protected passage, and the cells of the store's fixed scene features (delivery area,
// flyer rack, door panel) are blocked.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/rows/construction_rows.hpp"
#include "features/construction/shared/construction_grid_area_rules.hpp"
#include "features/construction/shared/store_expansion_progress.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

class StoreExpansionRules {
public:
    // Copies and sorts the rows by number and validates them; ArgumentError with the first failure's text,
    // ArgumentNullError "rows" when no rows are given.
    StoreExpansionRules(const std::vector<StoreExpansionData>* rows, std::optional<StoreSiteLimitsData> site,
                        std::vector<GridCell> fixedBlockedCells = {});
    StoreExpansionRules(std::vector<StoreExpansionData> rows, std::optional<StoreSiteLimitsData> site,
                        std::vector<GridCell> fixedBlockedCells = {});

    const std::vector<StoreExpansionData>& Rows() const noexcept { return _rows; }
    const std::optional<StoreSiteLimitsData>& Site() const noexcept { return _site; }
    // The cells of the fixed scene features, blocked in every store area.
    const std::vector<GridCell>& FixedBlockedCells() const noexcept { return _fixedBlockedCells; }
    // Number of expansions: rows minus the base room.
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(_rows.size()) - 1; }

    // ArgumentError unless the progress fits the table ("Invalid expansion progress.", or the geometry text
    // when its signature differs from that of the purchased tiles).
    void Validate(const StoreExpansionProgress* progress) const;

    // "n:MinX,MaxX,MinZ,MaxZ;" for tiles 0..purchased.
    std::string GeometrySignature(std::int32_t purchased) const;

    // The progress to run with after loading a save; a legacy progress when there is none.
    StoreExpansionProgress RestoreProgress(const std::optional<StoreExpansionProgress>& saved) const;

    // The "store.main" rules of the opened tiles, with reserved access, entrances and exits; those three form
    // the protected passage (in that order, without repeats) and the fixed feature cells are blocked.
    ConstructionGridAreaRules CreateArea(const StoreExpansionProgress& progress) const;

    // Whether the cell lies in one of the tiles 0..openedCount.
    bool IsInOpenedTiles(std::int32_t openedCount, std::int64_t cellX, std::int64_t cellZ) const noexcept;

    // The store's daily rent: the base rent plus the rent of each opened expansion. OverflowError past INT64_MAX,
    // ArgumentOutOfRangeError "openedCount" for a negative count.
    static std::int64_t DailyRentCents(std::int64_t baseRentCents, std::int64_t expansionRentCents,
                                       std::int32_t openedCount);

    // A permissive "store.main" area for importing a saved layout: -100..100 with MaxZ raised to the
    // largest MaxZ of all rows.
    ConstructionGridAreaRules CreateImportArea() const;

private:
    std::vector<StoreExpansionData> _rows;
    std::optional<StoreSiteLimitsData> _site;
    std::vector<GridCell> _fixedBlockedCells;
};

}  // namespace Quorvane::Pellowick::Construction::Shared
