#pragma once

// The packaged buildable catalog: the definition entries joined with the rows of the "buildables" table,
// the stockroom yard and street regions, the store's fixed scene features, the texts of the "expansions" and
// "storeSite" tables and the two construction materials. Content problems are configuration errors and raise
// InvalidOperationError.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/json_table_asset.hpp"
#include "features/construction/shared/buildable_definition.hpp"
#include "features/construction/shared/construction_grid_area_rules.hpp"
#include "features/construction/shared/store_expansion_rules.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

// A feature the gameplay scene places in the store at a fixed spot (the delivery area, the flyer rack, the
// door panel): its inclusive cells are blocked for building in "store.main".
struct FixedSceneFeature {
    std::string Id;
    std::int32_t MinX = 0;
    std::int32_t MaxX = 0;
    std::int32_t MinZ = 0;
    std::int32_t MaxZ = 0;

    friend bool operator==(const FixedSceneFeature&, const FixedSceneFeature&) = default;
};

class BuildableCatalog final : public DataTables::JsonTableAsset {
public:
    static constexpr std::int32_t ExpandedStockroomMaxX = 63;

    explicit BuildableCatalog(std::string name = "BuildableCatalog");

    std::string_view TableId() const override { return "buildables"; }

    // Stored asset values; each setter drops the caches.
    void SetDefinitions(std::vector<std::shared_ptr<BuildableDefinition>> definitions);
    void SetOutdoorRegions(std::vector<ConstructionGridAreaRules> regions);
    void SetStockroomArea(ConstructionGridAreaRules area);
    void SetFixedFeatures(std::vector<FixedSceneFeature> features);
    void BindExpansionJson(DataTables::TableText json);
    void BindSiteJson(DataTables::TableText json);
    void SetMaterials(std::string expansionWallMaterial, std::string previewFrameMaterial);

    const std::vector<std::shared_ptr<BuildableDefinition>>& StoredDefinitions() const noexcept { return _stored; }
    const std::vector<ConstructionGridAreaRules>& OutdoorRegions() const noexcept { return _outdoorRegions; }
    const std::vector<FixedSceneFeature>& FixedFeatures() const noexcept { return _fixedFeatures; }
    // The cells of every fixed feature, feature by feature, rows of x inside z.
    std::vector<GridCell> FixedFeatureCells() const;
    const std::string& ExpansionWallMaterial() const noexcept { return _expansionWallMaterial; }
    const std::string& PreviewFrameMaterial() const noexcept { return _previewFrameMaterial; }

    bool ShowExpandedStockroom() const noexcept { return _showExpandedStockroom; }
    void SetShowExpandedStockroom(bool value) noexcept { _showExpandedStockroom = value; }
    // A catalog of one device's own over the same entries, tables, areas and materials (the definitions are shared,
    // resolved here first), so its ShowExpandedStockroom follows that device's store alone; it starts unexpanded.
    std::shared_ptr<BuildableCatalog> Copy();

    // The entries that have a table row, bound to it, in row order; resolved once. Raises
    // "<name>: duplicate/empty building resource ID" and "<name>: missing building resource <id>".
    const std::vector<std::shared_ptr<BuildableDefinition>>& Definitions();

    // The first resolved definition with exactly this id; false and null otherwise.
    bool TryGet(std::string_view definitionId, std::shared_ptr<BuildableDefinition>& definition);

    // The street area of the outdoor regions, computed on every call.
    ConstructionGridAreaRules OutdoorArea() const;
    const ConstructionGridAreaRules& BaseStockroomArea() const noexcept { return _stockroomArea; }
    // The stored stockroom area with MaxX raised to at least 63; made once.
    const ConstructionGridAreaRules& ExpandedStockroomArea();
    const ConstructionGridAreaRules& StockroomArea();

    // Built once from the two tables and the fixed features; "Missing expansion JSON binding." / "Missing site
    // JSON binding." when a text is unbound, then the tables' and the rules' own errors.
    const StoreExpansionRules& ExpansionRules();

    // The store area for the progress, the street area and the stockroom area, in that order.
    std::array<ConstructionGridAreaRules, 3> Areas(const StoreExpansionProgress& progress);

    void Invalidate() override;

    // The whole-catalog check: the table, the store's entrances and exits, the three placement areas disjoint
    // (every tile of the store, the street and the expanded stockroom), the fixed features inside the base room
    // and off its protected passage, every definition's template and rule, and no entry without a row.
    void ValidateData() override;

private:
    void ValidateAreasDisjoint();
    void ValidateFixedFeatures();

    std::vector<std::shared_ptr<BuildableDefinition>> _stored;
    std::vector<ConstructionGridAreaRules> _outdoorRegions;
    ConstructionGridAreaRules _stockroomArea;
    std::vector<FixedSceneFeature> _fixedFeatures;
    DataTables::TableText _expansionJson;
    DataTables::TableText _siteJson;
    std::string _expansionWallMaterial;
    std::string _previewFrameMaterial;
    bool _showExpandedStockroom = false;

    std::optional<std::vector<std::shared_ptr<BuildableDefinition>>> _resolved;
    std::optional<StoreExpansionRules> _expansionRules;
    std::optional<ConstructionGridAreaRules> _expandedStockroom;
};

}  // namespace Quorvane::Pellowick::Construction::Shared
