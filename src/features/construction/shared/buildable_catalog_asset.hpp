#pragma once

// The packaged form of the buildable catalog (data/construction/buildable_catalog.json): the definition
// entries, the stockroom yard and street regions, the store's fixed scene features, the ids of the balance
// tables it reads and its two materials. Tables are taken from a balance table set by id; a table left out stays
// unbound.
//
// {"schemaVersion":1, "name":"...", "buildablesTable":"buildables", "expansionsTable":"expansions",
//  "siteTable":"storeSite", "expansionWallMaterial":"...", "previewFrameMaterial":"...",
//  "stockroomArea":{area}, "outdoorRegions":[{area}...],
//  "fixedFeatures":[{"id", "minX", "maxX", "minZ", "maxZ"}...],
//  "definitions":[{"definitionId", "icon", "prefab", "iconViewAngles":[x,y,z], "iconMargin", "iconScale",
//                  "iconOffset":[x,y], "previewHeightMeters"}...]}
// An area: {"areaId", "minX", "maxX", "minZ", "maxZ", "blockedCells", "placementBlockedCells",
//  "criticalAccessCells", "allowedCells" (absent or null: no allowed set), "reservedAccessCells",
//  "entranceCells", "exitCells"}, cells as {"x","z"}. Unknown members are refused.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "content/data_tables/table_set_catalog.hpp"
#include "features/construction/shared/buildable_catalog.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

struct BuildableCatalogAsset {
    static constexpr std::string_view DefaultFileName = "buildable_catalog.json";
    static constexpr std::int32_t SchemaVersion = 1;

    // A catalog from the asset's text with its tables bound from `tables`. False (and no catalog) with a
    // message in `error` for text that is not the asset's form, a field out of its range or a table that
    // the set does not hold. Never raises; the catalog's own content checks run when it is used.
    static bool TryLoad(std::string_view text, const DataTables::TableSetCatalog& tables,
                        std::unique_ptr<BuildableCatalog>& catalog, std::string& error);

    // As TryLoad, from a file; "Buildable catalog '<path>' cannot be read." when it cannot be read.
    static bool TryLoadFile(const std::filesystem::path& path, const DataTables::TableSetCatalog& tables,
                            std::unique_ptr<BuildableCatalog>& catalog, std::string& error);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
