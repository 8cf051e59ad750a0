#pragma once

// The store's floor as a chain of rectangular tiles: tile 0 is the base room at the storefront, tiles 1..N
// are expansions bought one after another. The rules check the tile table once, check saved progress
// against it, and turn a progress into the rules of the "store.main" area.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/construction/shared/construction_grid_area_rules.hpp"
#include "features/construction/shared/store_expansion_progress.hpp"
#include "content/data_tables/rows/construction_rows.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

class StoreExpansionRules {
public:
    // Copies and sorts the rows by number and validates them; ArgumentError with the first failure's text,
    // ArgumentNullError "rows" when no rows are given.
    StoreExpansionRules(const std::vector<StoreExpansionData>* rows, std::optional<StoreSiteLimitsData> site);
    StoreExpansionRules(std::vector<StoreExpansionData> rows, std::optional<StoreSiteLimitsData> site);

    const std::vector<StoreExpansionData>& Rows() const noexcept { return _rows; }
    const std::optional<StoreSiteLimitsData>& Site() const noexcept { return _site; }
    // Number of expansions: rows minus the base room.
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(_rows.size()) - 1; }

    // ArgumentError unless the progress fits the table ("Invalid expansion progress.", or the geometry text
    // when its signature differs from that of the purchased tiles).
    void Validate(const StoreExpansionProgress* progress) const;

    // "n:MinX,MaxX,MinZ,MaxZ;" for tiles 0..purchased.
    std::string GeometrySignature(std::int32_t purchased) const;

    // The progress to run with after loading a save; a legacy progress when there is none.
    StoreExpansionProgress RestoreProgress(const std::optional<StoreExpansionProgress>& saved) const;

    // The "store.main" rules of the opened tiles, with reserved access, entrances and exits.
    ConstructionGridAreaRules CreateArea(const StoreExpansionProgress& progress) const;

    // A permissive "store.main" area for importing a saved layout: -100..100 with MaxZ raised to the
    // largest MaxZ of all rows.
    ConstructionGridAreaRules CreateImportArea() const;

private:
    std::vector<StoreExpansionData> _rows;
    std::optional<StoreSiteLimitsData> _site;
};

}  // namespace Quorvane::Pellowick::Construction::Shared
