/*
 * Joins the stored building entries with their table rows and derives the placement areas and
 * expansion rules from the stored values. The content setters just store a value and call
 * Invalidate, which drops three caches; Definitions, ExpandedStockroomArea and ExpansionRules
 * refill them on first use. Faulty content therefore surfaces at that first use or in
 * ValidateData, not in the setter. References handed out from the caches last until the next
 * Invalidate, so callers must not hold them across a setter.
 */
#include "features/construction/shared/buildable_catalog.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

using Foundation::InvalidOperationError;

// Builds the default yard with no cells, each minimum being 1 and each maximum 0. It stays empty
// when expanded: ExpandedStockroomArea raises MaxX to 63 but leaves MinZ 1 above MaxZ 0, so
// ValidateAreasDisjoint skips its stockroom checks.
ConstructionGridAreaRules EmptyStockroom() {
    ConstructionGridAreaRules area;
    area.AreaId = std::string(StockroomConstruction::AreaId);
    area.MinX = 1;
    area.MaxX = 0;
    area.MinZ = 1;
    area.MaxZ = 0;
    return area;
}

}  // namespace

BuildableCatalog::BuildableCatalog(std::string name)
    : JsonTableAsset(std::move(name)), _stockroomArea(EmptyStockroom()) {}

void BuildableCatalog::SetDefinitions(std::vector<std::shared_ptr<BuildableDefinition>> definitions) {
    _stored = std::move(definitions);
    Invalidate();
}

void BuildableCatalog::SetOutdoorRegions(std::vector<ConstructionGridAreaRules> regions) {
    _outdoorRegions = std::move(regions);
    Invalidate();
}

void BuildableCatalog::SetStockroomArea(ConstructionGridAreaRules area) {
    _stockroomArea = std::move(area);
    Invalidate();
}

void BuildableCatalog::SetFixedFeatures(std::vector<FixedSceneFeature> features) {
    _fixedFeatures = std::move(features);
    Invalidate();
}

// Both bounds are included, so X 2 to 3 with Z 5 to 5 gives (2, 5) and (3, 5). Reversed bounds add
// no cells here and are refused by ValidateFixedFeatures; a cell shared by two features is listed
// twice.
std::vector<GridCell> BuildableCatalog::FixedFeatureCells() const {
    std::vector<GridCell> cells;
    for (const auto& feature : _fixedFeatures) {
        for (std::int32_t x = feature.MinX; x <= feature.MaxX; ++x) {
            for (std::int32_t z = feature.MinZ; z <= feature.MaxZ; ++z) {
                cells.push_back(GridCell{x, z});
            }
        }
    }
    return cells;
}

void BuildableCatalog::BindExpansionJson(DataTables::TableText json) {
    _expansionJson = std::move(json);
    Invalidate();
}

void BuildableCatalog::BindSiteJson(DataTables::TableText json) {
    _siteJson = std::move(json);
    Invalidate();
}

// No Invalidate is needed, because none of the three caches is built from the material names.
void BuildableCatalog::SetMaterials(std::string expansionWallMaterial, std::string previewFrameMaterial) {
    _expansionWallMaterial = std::move(expansionWallMaterial);
    _previewFrameMaterial = std::move(previewFrameMaterial);
}

// Indexes the entries by id, then looks up the entry for each table row. With entries A, B and
// rows B, A the result is B, A. A stored entry without a row is left out silently; ValidateData
// finds it by comparing sizes.
const std::vector<std::shared_ptr<BuildableDefinition>>& BuildableCatalog::Definitions() {
    if (_resolved) {
        return *_resolved;
    }
    std::map<std::string, std::shared_ptr<BuildableDefinition>, std::less<>> byId;
    for (const auto& entry : _stored) {
        if (!entry || Foundation::Text::IsNullOrWhiteSpace(entry->DefinitionId()) ||
            !byId.emplace(entry->DefinitionId(), entry).second) {
            throw InvalidOperationError(Name() + ": duplicate/empty building resource ID");
        }
    }
    std::vector<std::shared_ptr<BuildableDefinition>> resolved;
    for (const auto& row : ReadRows<BuildableData>()) {
        const auto found = byId.find(row.DefinitionId);
        if (found == byId.end()) {
            throw InvalidOperationError(Name() + ": missing building resource " + row.DefinitionId);
        }
        // Binding changes the shared entry itself, so other catalogs holding it see the new row.
        // If a later row has no entry, the throw leaves the earlier entries bound and _resolved
        // empty, and the next call starts over.
        found->second->Bind(row);
        resolved.push_back(found->second);
    }
    return _resolved.emplace(std::move(resolved));
}

// Stored values are copied first and the caches filled last, since an Invalidate on the copy after
// that point would empty them again.
std::shared_ptr<BuildableCatalog> BuildableCatalog::Copy() {
    auto copy = std::make_shared<BuildableCatalog>(Name());
    copy->_stored = _stored;
    copy->_outdoorRegions = _outdoorRegions;
    copy->_stockroomArea = _stockroomArea;
    copy->_fixedFeatures = _fixedFeatures;
    copy->BindJson(Json());
    copy->_expansionJson = _expansionJson;
    copy->_siteJson = _siteJson;
    copy->_expansionWallMaterial = _expansionWallMaterial;
    copy->_previewFrameMaterial = _previewFrameMaterial;
    // The entries keep the rows this catalog bound them to: the copy does not bind them again.
    copy->_resolved = Definitions();
    // Either of these may still be empty; the copy then builds its own from the same stored values
    // on first use.
    copy->_expansionRules = _expansionRules;
    copy->_expandedStockroom = _expandedStockroom;
    return copy;
}

// Searches the resolved list, so a stored entry without a table row is not found. The first call
// may have to resolve that list and can raise its errors.
bool BuildableCatalog::TryGet(std::string_view definitionId, std::shared_ptr<BuildableDefinition>& definition) {
    for (const auto& entry : Definitions()) {
        if (entry->DefinitionId() == definitionId) {
            definition = entry;
            return true;
        }
    }
    definition.reset();
    return false;
}

ConstructionGridAreaRules BuildableCatalog::OutdoorArea() const {
    return OutdoorConstruction::Combine(_outdoorRegions);
}

// Moves MaxX alone: a yard ending at 40 grows to 63, one ending at 70 keeps 70. The base area is
// left untouched, so the show flag can be switched either way without dropping a cache.
const ConstructionGridAreaRules& BuildableCatalog::ExpandedStockroomArea() {
    if (!_expandedStockroom) {
        ConstructionGridAreaRules expanded = _stockroomArea;
        expanded.MaxX = std::max(expanded.MaxX, ExpandedStockroomMaxX);
        _expandedStockroom = std::move(expanded);
    }
    return *_expandedStockroom;
}

const ConstructionGridAreaRules& BuildableCatalog::StockroomArea() {
    return _showExpandedStockroom ? ExpandedStockroomArea() : _stockroomArea;
}

const StoreExpansionRules& BuildableCatalog::ExpansionRules() {
    if (_expansionRules) {
        return *_expansionRules;
    }
    if (!_expansionJson) {
        throw InvalidOperationError("Missing expansion JSON binding.");
    }
    if (!_siteJson) {
        throw InvalidOperationError("Missing site JSON binding.");
    }
    auto rows = DataTables::TableJson::Load<StoreExpansionData>(_expansionJson->Text, "expansions");
    auto sites = DataTables::TableJson::Load<StoreSiteLimitsData>(_siteJson->Text, "storeSite");
    // The first site row is the one used. An empty table leaves the site unset, which ValidateData
    // refuses.
    std::optional<StoreSiteLimitsData> site;
    if (!sites.empty()) {
        site = std::move(sites.front());
    }
    // The feature cells become part of the built rules, which is why SetFixedFeatures has to drop
    // this cache.
    return _expansionRules.emplace(std::move(rows), std::move(site), FixedFeatureCells());
}

std::array<ConstructionGridAreaRules, 3> BuildableCatalog::Areas(const StoreExpansionProgress& progress) {
    return {ExpansionRules().CreateArea(progress), OutdoorArea(), StockroomArea()};
}

// All three caches go together, so no setter has to know which of them depends on its value.
void BuildableCatalog::Invalidate() {
    JsonTableAsset::Invalidate();
    _resolved.reset();
    _expansionRules.reset();
    _expandedStockroom.reset();
}

void BuildableCatalog::ValidateData() {
    JsonTableAsset::ValidateData();
    const StoreExpansionRules& rules = ExpansionRules();
    // Default progress gives the store as it first opens. An entrance on a tile added by a later
    // expansion is therefore refused.
    const ConstructionGridAreaRules store = rules.CreateArea(StoreExpansionProgress{});
    const auto& site = rules.Site();
    if (!site || site->Entrances.empty() || site->Exits.empty()) {
        throw InvalidOperationError("Store requires configured entrances and exits.");
    }
    for (const auto* points : {&site->Entrances, &site->Exits}) {
        for (const auto& point : *points) {
            if (!store.AllowedCells || !store.AllowedCells->contains(GridCell{point.X, point.Z})) {
                throw InvalidOperationError("Entrance/exit must lie in the initial opened store.");
            }
        }
    }
    ValidateAreasDisjoint();
    ValidateFixedFeatures();
    for (const auto& definition : Definitions()) {
        if (definition->Prefab().empty()) {
            throw InvalidOperationError(definition->DefinitionId() + ": missing prefab");
        }
        // Called for the errors it may raise; no result is kept.
        BuildableRuleCompiler::CompileRule(*definition);
    }
    // The resolved list has one item per row, so 5 stored entries against 4 rows means one entry
    // that no row names.
    if (_stored.size() != Definitions().size()) {
        throw InvalidOperationError("Remove building resource IDs absent from JSON");
    }
}

// Puts the store tiles in a set and looks the street and yard cells up in it. Using every tile and
// the widest yard means that no later expansion can make two areas meet.
void BuildableCatalog::ValidateAreasDisjoint() {
    std::unordered_set<GridCell> store;
    for (const auto& tile : ExpansionRules().Rows()) {
        for (std::int32_t x = tile.MinX; x <= tile.MaxX; ++x) {
            for (std::int32_t z = tile.MinZ; z <= tile.MaxZ; ++z) {
                store.insert(GridCell{x, z});
            }
        }
    }
    const ConstructionGridAreaRules street = OutdoorArea();
    const ConstructionGridAreaRules& stockroom = ExpandedStockroomArea();
    // Throws on every call, so the loops below end at the first shared cell.
    const auto overlap = [](std::string_view a, std::string_view b, GridCell cell) {
        throw InvalidOperationError("Placement areas " + std::string(a) + " and " + std::string(b) +
                                    " overlap at cell (" + std::to_string(cell.X) + ", " + std::to_string(cell.Z) +
                                    ").");
    };
    for (const auto& cell : *street.AllowedCells) {
        if (store.contains(cell)) {
            overlap("store.main", street.AreaId, cell);
        }
    }
    // An empty yard cannot overlap anything, and leaving here keeps reversed bounds out of the
    // size product below.
    if (stockroom.MinX > stockroom.MaxX || stockroom.MinZ > stockroom.MaxZ) {
        return;
    }
    // Widening to 64 bits before subtracting keeps extreme bounds from overflowing. The test
    // limits the work of the loop below: with X from 0 to 63, 3125 rows make exactly 200000 cells
    // and pass, while 3126 rows fail.
    if ((static_cast<std::int64_t>(stockroom.MaxX) - stockroom.MinX + 1) *
            (static_cast<std::int64_t>(stockroom.MaxZ) - stockroom.MinZ + 1) >
        200'000) {
        throw InvalidOperationError("The stockroom area is too large.");
    }
    for (std::int32_t x = stockroom.MinX; x <= stockroom.MaxX; ++x) {
        for (std::int32_t z = stockroom.MinZ; z <= stockroom.MaxZ; ++z) {
            const GridCell cell{x, z};
            // Cells inside the rectangle that the area itself excludes may belong to another area.
            if (!stockroom.Contains(cell)) {
                continue;
            }
            if (store.contains(cell)) {
                overlap("store.main", stockroom.AreaId, cell);
            }
            if (street.AllowedCells->contains(cell)) {
                overlap(street.AreaId, stockroom.AreaId, cell);
            }
        }
    }
}

void BuildableCatalog::ValidateFixedFeatures() {
    const ConstructionGridAreaRules base = ExpansionRules().CreateArea(StoreExpansionProgress{});
    const std::unordered_set<GridCell> passage(base.PlacementBlockedCells.begin(), base.PlacementBlockedCells.end());
    std::unordered_set<std::string> ids;
    for (const auto& feature : _fixedFeatures) {
        // Reversed bounds must be refused before the product is taken: extents of -4 and -4 would
        // multiply to 16 and pass the limit. The limit counts cells, so 32 by 32 (1024) passes and
        // 33 by 32 (1056) fails.
        if (Foundation::Text::IsNullOrWhiteSpace(feature.Id) || !ids.insert(feature.Id).second ||
            feature.MinX > feature.MaxX || feature.MinZ > feature.MaxZ ||
            (static_cast<std::int64_t>(feature.MaxX) - feature.MinX + 1) *
                    (static_cast<std::int64_t>(feature.MaxZ) - feature.MinZ + 1) >
                1024) {
            throw InvalidOperationError("Invalid fixed scene feature " + feature.Id + ".");
        }
        for (std::int32_t x = feature.MinX; x <= feature.MaxX; ++x) {
            for (std::int32_t z = feature.MinZ; z <= feature.MaxZ; ++z) {
                if (!base.Contains(GridCell{x, z}) || passage.contains(GridCell{x, z})) {
                    throw InvalidOperationError("Fixed scene feature " + feature.Id +
                                                " must lie in the base room off its protected passage.");
                }
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Construction::Shared
