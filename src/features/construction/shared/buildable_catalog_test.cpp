/*
 * Checks the buildable catalog against small JSON tables assembled in memory, then checks the
 * asset loader against the packaged file and against asset texts written inline. CatalogParts
 * holds the inputs of a consistent catalog; a test alters some of them, calls Make, and compares
 * the result or the message that ErrorOf takes from the thrown error. Binding inconsistent data is
 * not expected to fail by itself: the errors surface later, from Definitions, ValidateData or the
 * area and expansion getters. The packaged tests also compile rules and place a building on a
 * grid, so they tie the asset to the placement code.
 */
#include "features/construction/shared/buildable_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/construction/shared/buildable_catalog_asset.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// The rows go in as raw JSON, separated by commas; an empty string gives a valid table without
// rows.
std::string Table(const std::string& rows) { return R"({"schemaVersion":1,"rows":[)" + rows + "]}"; }

// The 2 by 1 footprint covers the cells (-1, 0) and (0, 0), which the service area cases below
// rely on. The serviceAreas text is spliced into a JSON array, so it must be empty or a
// comma-separated list of objects.
std::string BuildableRow(const std::string& id, const std::string& serviceAreas = "") {
    return R"({"DefinitionId":")" + id +
           R"(","DisplayName":"装饰","Category":2,"FootprintWidthCells":2,"FootprintDepthCells":1,)"
           R"("BackAccessDepthCells":0,"FrontAccessDepthCells":1,"PurchasePriceCents":500,"RefundPercent":50,)"
           R"("UnlockId":"","FeatureBindings":[],"DailyElectricityCents":0,"ServiceAreas":[)" +
           serviceAreas + R"(],"Retired":false,"MaximumInstances":0})";
}

// The ranges are inclusive: tile 0 ends at z 9 and tile 1 begins at z 10, so they touch without
// sharing a cell. Tile 0 is the part that is open from the start.
std::string ExpansionRows() {
    return Table(
        R"({"Number":0,"MinX":0,"MaxX":9,"MinZ":0,"MaxZ":9,"PriceCents":0,"UnlockId":"","IsPlaceholder":false,)"
        R"("ReservedAccess":[]},)"
        R"({"Number":1,"MinX":0,"MaxX":9,"MinZ":10,"MaxZ":19,"PriceCents":100,"UnlockId":"",)"
        R"("IsPlaceholder":false,"ReservedAccess":[]})");
}

// Both arguments are complete JSON arrays, so "[]" means none. The defaults sit on the two front
// corners of tile 0 and therefore inside the initially opened store.
std::string SiteRow(const std::string& entrances = R"([{"X":0,"Z":0}])",
                    const std::string& exits = R"([{"X":9,"Z":0}])") {
    return Table(R"({"MinX":-10,"MaxX":20,"FrontZ":0,"MaxZ":40,"MaximumCells":1000,"Entrances":)" + entrances +
                 R"(,"Exits":)" + exits + "}");
}

// A catalog of two decorations, "buildable.a" and "buildable.b", over a two-tile store.
struct CatalogParts {
    // Entries are the ids the catalog lists and Rows are the table it is joined with; the two must
    // name the same ids for validation to pass.
    std::vector<std::string> Entries{"buildable.a", "buildable.b"};
    std::string Rows = BuildableRow("buildable.a") + "," + BuildableRow("buildable.b");
    // An empty optional leaves the table unbound, which is a different case from binding a table
    // without rows.
    std::optional<std::string> Expansions = ExpansionRows();
    std::optional<std::string> Site = SiteRow();
    // When false, every definition gets an empty prefab key, which means it has none.
    bool Prefabs = true;
    std::optional<ConstructionGridAreaRules> Stockroom;
    std::vector<ConstructionGridAreaRules> Street;
    std::vector<FixedSceneFeature> Features;

    // Builds a new catalog from the current parts and leaves them unchanged, so one set of parts
    // can be built repeatedly. The stockroom is set only when given, which keeps the catalog's own
    // default area otherwise.
    std::unique_ptr<BuildableCatalog> Make() const {
        auto catalog = std::make_unique<BuildableCatalog>("SO_Test");
        catalog->BindJson(DataTables::MakeTableText("buildables.json", Table(Rows)));
        if (Expansions) {
            catalog->BindExpansionJson(DataTables::MakeTableText("expansions.json", *Expansions));
        }
        if (Site) {
            catalog->BindSiteJson(DataTables::MakeTableText("store-site.json", *Site));
        }
        std::vector<std::shared_ptr<BuildableDefinition>> definitions;
        for (const auto& id : Entries) {
            // The id "<null>" is a marker of this fixture that becomes a null pointer in the list,
            // a case that no real id could express.
            definitions.push_back(id == "<null>" ? nullptr
                                                 : std::make_shared<BuildableDefinition>(id, Prefabs ? "prefab" : ""));
        }
        catalog->SetDefinitions(std::move(definitions));
        if (Stockroom) {
            catalog->SetStockroomArea(*Stockroom);
        }
        catalog->SetOutdoorRegions(Street);
        catalog->SetFixedFeatures(Features);
        return catalog;
    }
};

// Bounds are inclusive on both sides; the allowed, blocked and entrance cells keep their defaults.
ConstructionGridAreaRules Rect(std::string id, std::int32_t minX, std::int32_t maxX, std::int32_t minZ,
                               std::int32_t maxZ) {
    ConstructionGridAreaRules area;
    area.AreaId = std::move(id);
    area.MinX = minX;
    area.MaxX = maxX;
    area.MinZ = minZ;
    area.MaxZ = maxZ;
    return area;
}

// Returns the message of a Foundation::Error, or "ok" when nothing is thrown. Any other exception
// type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::Error& error) {
        return error.Message();
    }
    return "ok";
}

TEST(BuildableCatalogTest, ResolvesDefinitionsInRowOrder) {
    CatalogParts parts;
    // The entries are listed in the reverse order of the table rows, so the order expected below
    // can only come from the rows.
    parts.Entries = {"buildable.b", "buildable.a"};
    auto catalog = parts.Make();
    const auto& definitions = catalog->Definitions();
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0]->DefinitionId(), "buildable.a");
    EXPECT_EQ(definitions[0]->DisplayName(), "装饰");
    std::shared_ptr<BuildableDefinition> found;
    EXPECT_TRUE(catalog->TryGet("buildable.b", found));
    EXPECT_EQ(found, definitions[1]);
    // Ids are compared with case. The pointer still holds buildable.b from the lookup before, so
    // the next check shows that a miss clears it.
    EXPECT_FALSE(catalog->TryGet("Buildable.b", found));
    EXPECT_EQ(found, nullptr);
    // The same address on a second call shows that the resolved list is kept and not built again.
    EXPECT_EQ(&catalog->Definitions(), &definitions);
    EXPECT_NO_THROW(catalog->ValidateData());
    // A copy lists the same entries and passes the same check.
    const auto copy = catalog->Copy();
    // The elements are compared as pointers, so the copy has to share the definition objects
    // instead of cloning them.
    EXPECT_EQ(copy->Definitions(), definitions);
    EXPECT_NO_THROW(copy->ValidateData());
}

TEST(BuildableCatalogTest, RefusesInconsistentContent) {
    // Two results are expected per case because Definitions only joins entries with rows, while
    // ValidateData goes on to prefabs, service areas, expansion tiles, passages, placement areas
    // and fixed features.
    struct Case {
        std::string Name;
        std::function<void(CatalogParts&)> Change;
        std::string DefinitionsResult;
        std::string ValidateResult;
    };
    // The standing point has x 1 while the rectangle covers only x 0, so the area is refused for
    // its own shape, without regard to the footprint.
    const std::string badService = R"({"Label":"x","MinX":0,"MaxX":0,"MinZ":-1,"MaxZ":-1,"StandX":1,"StandZ":-1,)"
                                   R"("QuarterTurns":0})";
    // This area is well formed in itself, but its one cell (0, 0) belongs to the 2 by 1 footprint.
    const std::string overlap = R"({"Label":"x","MinX":0,"MaxX":0,"MinZ":0,"MaxZ":0,"StandX":0,"StandZ":0,)"
                                R"("QuarterTurns":0})";
    // Each change starts from a consistent catalog, so the message can be traced to that change.
    // The stockroom case at x 5..12, z 15..16 collides with tile 1 before anyone has opened it,
    // which shows that placement areas are checked against the fully expanded store.
    const Case cases[] = {
        {"consistent", [](CatalogParts&) {}, "ok", "ok"},
        {"row without entry", [](CatalogParts& p) { p.Entries = {"buildable.a"}; },
         "SO_Test: missing building resource buildable.b", "SO_Test: missing building resource buildable.b"},
        {"entry without row", [](CatalogParts& p) { p.Entries.push_back("buildable.c"); }, "ok",
         "Remove building resource IDs absent from JSON"},
        {"duplicate entry", [](CatalogParts& p) { p.Entries.push_back("buildable.a"); },
         "SO_Test: duplicate/empty building resource ID", "SO_Test: duplicate/empty building resource ID"},
        {"blank entry", [](CatalogParts& p) { p.Entries.push_back(" "); },
         "SO_Test: duplicate/empty building resource ID", "SO_Test: duplicate/empty building resource ID"},
        {"null entry", [](CatalogParts& p) { p.Entries.push_back("<null>"); },
         "SO_Test: duplicate/empty building resource ID", "SO_Test: duplicate/empty building resource ID"},
        {"missing prefab", [](CatalogParts& p) { p.Prefabs = false; }, "ok", "buildable.a: missing prefab"},
        {"bad service area",
         [&](CatalogParts& p) { p.Rows = BuildableRow("buildable.a") + "," + BuildableRow("buildable.b", badService); },
         "ok", "buildable.b: invalid service area/standing point"},
        {"service area on the footprint",
         [&](CatalogParts& p) { p.Rows = BuildableRow("buildable.a", overlap) + "," + BuildableRow("buildable.b"); },
         "ok", "buildable.a: service area overlaps solid"},
        {"no expansion table", [](CatalogParts& p) { p.Expansions.reset(); }, "ok", "Missing expansion JSON binding."},
        {"no site table", [](CatalogParts& p) { p.Site.reset(); }, "ok", "Missing site JSON binding."},
        {"no exits", [](CatalogParts& p) { p.Site = SiteRow(R"([{"X":0,"Z":0}])", "[]"); }, "ok",
         "Store requires configured entrances and exits."},
        {"no entrances", [](CatalogParts& p) { p.Site = SiteRow("[]"); }, "ok",
         "Store requires configured entrances and exits."},
        {"entrance in an unopened tile", [](CatalogParts& p) { p.Site = SiteRow(R"([{"X":0,"Z":10}])"); }, "ok",
         "Entrance/exit must lie in the initial opened store."},
        {"exit outside the store",
         [](CatalogParts& p) { p.Site = SiteRow(R"([{"X":9,"Z":9}])", R"([{"X":10,"Z":0}])"); }, "ok",
         "Entrance/exit must lie in the initial opened store."},
        {"overlapping tiles",
         [](CatalogParts& p) {
             // Tile 1 now starts at z 9, the last row of tile 0, so both tiles claim that row for
             // x 0..9.
             p.Expansions = Table(R"({"Number":0,"MinX":0,"MaxX":9,"MinZ":0,"MaxZ":9,"PriceCents":0,"UnlockId":"",)"
                                  R"("IsPlaceholder":false,"ReservedAccess":[]},)"
                                  R"({"Number":1,"MinX":0,"MaxX":9,"MinZ":9,"MaxZ":19,"PriceCents":100,)"
                                  R"("UnlockId":"","IsPlaceholder":false,"ReservedAccess":[]})");
         },
         "ok", "Expansion tiles overlap."},
        {"stockroom over an expansion", [](CatalogParts& p) { p.Stockroom = Rect("stockroom.yard", 5, 12, 15, 16); },
         "ok", "Placement areas store.main and stockroom.yard overlap at cell (5, 15)."},
        {"street over the store", [](CatalogParts& p) { p.Street = {Rect("street.begging", -3, 0, -2, 0)}; }, "ok",
         "Placement areas store.main and street.begging overlap at cell (0, 0)."},
        {"street under the stockroom",
         [](CatalogParts& p) {
             // Both areas stay clear of the store and meet each other only at x 22, z 0, the cell
             // named in the message.
             p.Stockroom = Rect("stockroom.yard", 20, 22, 0, 0);
             p.Street = {Rect("street.begging", 22, 23, 0, 1)};
         },
         "ok", "Placement areas street.begging and stockroom.yard overlap at cell (22, 0)."},
        {"areas side by side",
         [](CatalogParts& p) {
             // The stockroom starts at x 10 where the store ends at x 9, and the street ends at z
             // -1 where the store starts at z 0. Touching edges are accepted; only a shared cell
             // is an overlap.
             p.Stockroom = Rect("stockroom.yard", 10, 12, 0, 9);
             p.Street = {Rect("street.begging", 0, 9, -3, -1)};
         },
         "ok", "ok"},
        {"fixed feature on the entrance",
         [](CatalogParts& p) {
             // The cell (0, 0) is inside the base room, so it is refused for being the configured
             // entrance.
             p.Features = {{"door.panel", 0, 0, 0, 0}};
         },
         "ok", "Fixed scene feature door.panel must lie in the base room off its protected passage."},
        {"fixed feature in an expansion",
         [](CatalogParts& p) {
             // Row z 12 lies in tile 1, which is not part of the base room even though the store
             // can grow over it.
             p.Features = {{"flyer.rack", 3, 3, 12, 12}};
         },
         "ok", "Fixed scene feature flyer.rack must lie in the base room off its protected passage."},
        {"inverted fixed feature",
         [](CatalogParts& p) {
             // The numbers are MinX, MaxX, MinZ and MaxZ, so 3 and 2 give an inverted range.
             p.Features = {{"x", 3, 2, 4, 4}};
         },
         "ok", "Invalid fixed scene feature x."},
        {"repeated fixed feature",
         [](CatalogParts& p) {
             // Both rectangles are valid and apart from each other; the repeated id alone makes
             // the second one invalid.
             p.Features = {{"x", 3, 3, 4, 4}, {"x", 5, 5, 4, 4}};
         },
         "ok", "Invalid fixed scene feature x."},
    };
    for (const auto& c : cases) {
        CatalogParts parts;
        c.Change(parts);
        // Definitions and ValidateData each run on a freshly made catalog, so nothing cached or
        // left over from the first call can affect the second result.
        EXPECT_EQ(ErrorOf([&] { parts.Make()->Definitions(); }), c.DefinitionsResult) << c.Name;
        EXPECT_EQ(ErrorOf([&] { parts.Make()->ValidateData(); }), c.ValidateResult) << c.Name;
    }

    // With no table bound at all, the two calls report different messages, and both are fixed
    // here.
    BuildableCatalog unbound("SO_Empty");
    EXPECT_EQ(ErrorOf([&] { unbound.ValidateData(); }), "SO_Empty: missing JSON reference");
    EXPECT_EQ(ErrorOf([&] { unbound.Definitions(); }), "SO_Empty: missing buildables JSON reference");
    CatalogParts badRow;
    // The row lacks its other members. Only the fact of an error is checked, so the wording used
    // by the table reader may change.
    badRow.Rows = R"({"DefinitionId":"buildable.a"})";
    EXPECT_NE(ErrorOf([&] { badRow.Make()->Definitions(); }), "ok");
}

TEST(BuildableCatalogTest, RebindingDropsTheCaches) {
    CatalogParts parts;
    auto catalog = parts.Make();
    ASSERT_EQ(catalog->Definitions().size(), 2u);
    // Two tiles are bound but the count is 1: tile 0 is open from the start and does not count as
    // an expansion.
    EXPECT_EQ(catalog->ExpansionRules().Count(), 1);
    // The caches have to be filled by the calls above before this rebind can prove anything. The
    // catalog still lists buildable.a, but the new table has no row for it, so only buildable.b
    // remains.
    catalog->BindJson(DataTables::MakeTableText("buildables.json", Table(BuildableRow("buildable.b"))));
    ASSERT_EQ(catalog->Definitions().size(), 1u);
    EXPECT_EQ(catalog->Definitions()[0]->DefinitionId(), "buildable.b");
    // A null table removes the binding. If the expansion rules cached above survived it, the next
    // call would return them instead of throwing.
    catalog->BindExpansionJson(nullptr);
    EXPECT_EQ(ErrorOf([&] { catalog->ExpansionRules(); }), "Missing expansion JSON binding.");
}

TEST(BuildableCatalogTest, AreasAndStockroom) {
    auto catalog = CatalogParts{}.Make();
    EXPECT_EQ(catalog->BaseStockroomArea().AreaId, "stockroom.yard");
    EXPECT_FALSE(catalog->StockroomArea().Contains(GridCell{0, 0}));  // empty by default
    EXPECT_FALSE(catalog->OutdoorArea().Contains(GridCell{0, 0}));    // no regions: nothing to place on

    ConstructionGridAreaRules stockroom;
    stockroom.AreaId = "stockroom.yard";
    stockroom.MinX = 24;
    // An area that already reaches x 70 keeps that edge when expanded, while the one ending at x
    // 47 below grows to x 63.
    stockroom.MaxX = 70;
    catalog->SetStockroomArea(stockroom);
    EXPECT_EQ(catalog->ExpandedStockroomArea().MaxX, 70);
    stockroom.MaxX = 47;
    catalog->SetStockroomArea(stockroom);
    EXPECT_EQ(catalog->ExpandedStockroomArea().MaxX, 63);
    // Expansion is computed beside the base area, which stays at x 47; StockroomArea returns one
    // or the other according to the flag.
    EXPECT_EQ(catalog->BaseStockroomArea().MaxX, 47);
    EXPECT_EQ(catalog->StockroomArea().MaxX, 47);
    catalog->SetShowExpandedStockroom(true);
    EXPECT_EQ(catalog->StockroomArea().MaxX, 63);
    // A device's copy shows its own stockroom: unexpanded until told, whatever the catalog it came from shows.
    const auto copy = catalog->Copy();
    EXPECT_FALSE(copy->ShowExpandedStockroom());
    EXPECT_EQ(copy->StockroomArea().MaxX, 47);
    EXPECT_EQ(copy->ExpandedStockroomArea().MaxX, 63);
    // The two flags are now set to opposite values, so a flag shared between the catalog and its
    // copy would fail one of the next two checks.
    copy->SetShowExpandedStockroom(true);
    catalog->SetShowExpandedStockroom(false);
    EXPECT_EQ(copy->StockroomArea().MaxX, 63);
    EXPECT_EQ(catalog->StockroomArea().MaxX, 47);
    // Turned on again because the list from Areas further down is expected to hold the expanded
    // stockroom, up to x 63.
    catalog->SetShowExpandedStockroom(true);

    ConstructionGridAreaRules region;
    // MinX 1 above MaxX 0 is an inverted region. Setting it is accepted; the error comes when
    // OutdoorArea combines the regions.
    region.MinX = 1;
    region.MaxX = 0;
    catalog->SetOutdoorRegions({region});
    EXPECT_EQ(ErrorOf([&] { catalog->OutdoorArea(); }), "Invalid outdoor placement region.");
    region.MaxX = 3;
    region.MinZ = region.MaxZ = -2;
    catalog->SetOutdoorRegions({region});

    StoreExpansionProgress progress;
    // The order of the result is fixed: store, street, stockroom. With no tile opened the store
    // ends at z 9, the back row of tile 0.
    const auto areas = catalog->Areas(progress);
    EXPECT_EQ(areas[0].AreaId, "store.main");
    EXPECT_EQ(areas[0].MaxZ, 9);
    // The region above kept the default AreaId "store.main", so the street id has to come from the
    // combination and not from the region.
    EXPECT_EQ(areas[1].AreaId, "street.begging");
    EXPECT_TRUE(areas[1].Contains(GridCell{2, -2}));
    EXPECT_EQ(areas[2].MaxX, 63);
    // Two opened tiles are more than the one expansion in the table, and also more than the
    // purchased count, which is still 0.
    progress.OpenedCount = 2;
    EXPECT_THROW(catalog->Areas(progress), Foundation::ArgumentError);

    catalog->SetFixedFeatures({{"flyer.rack", 4, 5, 4, 4}});
    // The feature spans x 4..5 at z 4, and its inclusive rectangle unrolls into two cells.
    EXPECT_EQ(catalog->FixedFeatureCells(), (std::vector<GridCell>{{4, 4}, {5, 4}}));
    // Fixed features reach the placement rules as blocked cells of the store area, which is what
    // keeps buildings off them.
    EXPECT_EQ(catalog->Areas(StoreExpansionProgress{})[0].BlockedCells, catalog->FixedFeatureCells());
}

TEST(BuildableCatalogAssetTest, PackagedCatalogIsConsistent) {
    auto catalog = Testing::DefaultBuildableCatalog();
    EXPECT_EQ(catalog->Name(), "SO_BuildableCatalog");
    ASSERT_NO_THROW(catalog->ValidateData());
    // Entries without a row are left out of Definitions, so equal sizes mean that every packaged
    // entry found its row.
    EXPECT_EQ(catalog->Definitions().size(), catalog->StoredDefinitions().size());
    EXPECT_FALSE(catalog->ExpansionWallMaterial().empty());
    EXPECT_FALSE(catalog->PreviewFrameMaterial().empty());

    // Every shelf a building carries is a shelf of the inventory's catalog.
    auto shelves = Features::Inventory::Shared::Testing::DefaultShelfCatalog();
    for (const auto& definition : catalog->Definitions()) {
        for (const auto& binding : definition->FeatureBindings()) {
            if (binding.FeatureType == BuildableFeatureType::InventoryShelf) {
                const Features::Inventory::Shared::ShelfDefinition* shelf = nullptr;
                EXPECT_TRUE(shelves->TryGet(binding.DefinitionId, shelf)) << binding.DefinitionId;
            }
        }
    }

    // The starter buildings stand inside the stockroom yard with their whole footprint.
    const auto& yard = catalog->BaseStockroomArea();
    // The starters are created in code while the yard and the footprints come from packaged data,
    // so a change on either side can push a starter out of the yard.
    for (const auto& starter :
         {StockroomConstruction::CreateStarterRack(), StockroomConstruction::CreateStarterDrone()}) {
        std::shared_ptr<BuildableDefinition> definition;
        ASSERT_TRUE(catalog->TryGet(starter.DefinitionId, definition));
        const auto rule = BuildableRuleCompiler::CompileRule(*definition);
        EXPECT_EQ(rule->PlacementAreaId, "stockroom.yard");
        for (const auto& cell : rule->SolidCells) {
            // Solid cells are offsets from the pose cell, so adding the pose gives the grid cell.
            // No rotation is applied here.
            EXPECT_TRUE(yard.Contains(GridCell{starter.Pose.CellX + cell.X, starter.Pose.CellZ + cell.Z}))
                << starter.InstanceId;
        }
    }
    // The combined outdoor area carries its cells as an explicit allowed set, which is why the
    // optional can be dereferenced.
    EXPECT_FALSE(catalog->OutdoorArea().AllowedCells->empty());
}

TEST(BuildableCatalogAssetTest, PackagedFixedFeaturesAreBlockedInTheStore) {
    auto catalog = Testing::DefaultBuildableCatalog();
    std::vector<std::string> ids;
    for (const auto& feature : catalog->FixedFeatures()) {
        ids.push_back(feature.Id);
    }
    // This pins both the ids and their order, so adding, removing or reordering a packaged feature
    // has to be matched here.
    EXPECT_EQ(ids, (std::vector<std::string>{"delivery.area", "flyer.rack", "door.panel"}));
    std::shared_ptr<BuildableDefinition> plant;
    ASSERT_TRUE(catalog->TryGet("buildable.decor.plant", plant));
    const auto rule = BuildableRuleCompiler::CompileRule(*plant);
    // Runs from no opened tile up to and including all of them, because the features must stay
    // blocked at each stage of the store's growth.
    for (std::int32_t opened = 0; opened <= catalog->ExpansionRules().Count(); ++opened) {
        StoreExpansionProgress progress;
        progress.OpenedCount = progress.PurchasedCount = opened;
        const auto areas = catalog->Areas(progress);
        ConstructionGrid grid({std::make_shared<ConstructionGridAreaRules>(areas[0])});
        for (const auto& cell : catalog->FixedFeatureCells()) {
            // A footprint contains its pose cell, since its offsets run from -(width / 2) and
            // include 0. Putting the pose on a fixed cell is therefore enough to cover it,
            // whatever else the plant touches.
            EXPECT_EQ(grid.Validate(rule.get(), GridPoseDto("store.main", cell.X, cell.Z, 0), {}, false),
                      ConstructionPlacementError::BlockedCell)
                << cell.X << "," << cell.Z;
        }
        for (const auto& cell : areas[0].EntranceCells) {
            // An entrance cell has to be refused with its own error, distinct from that of a
            // blocked cell, so the two reasons can be told apart.
            EXPECT_EQ(grid.Validate(rule.get(), GridPoseDto("store.main", cell.X, cell.Z, 0), {}, false),
                      ConstructionPlacementError::ProtectedPassage);
        }
    }
}

TEST(BuildableCatalogAssetTest, RefusesMalformedAssets) {
    const auto& tables = DataTables::Testing::DefaultCatalog();
    // The bounds are inverted on purpose: the loader accepts a stockroom area that contains no
    // cell, whereas an inverted outdoor region is an error once the regions are combined.
    const std::string area = R"({"areaId":"stockroom.yard","minX":1,"maxX":0,"minZ":1,"maxZ":0})";
    // The extra text is placed directly after the definitions array, so it must begin with a
    // comma; the definition argument replaces the single list element.
    auto asset = [&](const std::string& extra, const std::string& definition = R"({"definitionId":"buildable.a"})") {
        return R"({"schemaVersion":1,"name":"SO_X","stockroomArea":)" + area + R"(,"definitions":[)" + definition +
               "]" + extra + "}";
    };
    std::unique_ptr<BuildableCatalog> catalog;
    std::string error;
    // The asset names no tables, and that is no load error. The catalog is created unbound and the
    // next two checks get their errors on use.
    ASSERT_TRUE(BuildableCatalogAsset::TryLoad(asset(""), tables, catalog, error)) << error;
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(ErrorOf([&] { catalog->Definitions(); }), "SO_X: missing buildables JSON reference");
    EXPECT_EQ(ErrorOf([&] { catalog->ExpansionRules(); }), "Missing expansion JSON binding.");

    // Each pair holds an asset text and a fragment that the error must contain. The empty fragment
    // of the first pair matches any message, so the wording for broken JSON is left open. Paths
    // such as "$.definitions[0].definitionId" fix that the error names the exact element.
    const std::pair<std::string, std::string> cases[] = {
        {"{", ""},
        {asset(R"(,"colour":1)"), "unknown member \"colour\""},
        {R"({"schemaVersion":2,"name":"SO_X","stockroomArea":)" + area + R"(,"definitions":[]})",
         "unsupported schemaVersion 2"},
        {R"({"schemaVersion":1,"name":"SO_X","stockroomArea":)" + area + "}", "$.definitions"},
        {asset(R"(,"buildablesTable":"nope")"), "no single table \"nope\""},
        {asset("", R"({"definitionId":"b","iconMargin":0.4})"), "out of range"},
        {asset("", R"({"definitionId":"b","iconScale":0.49})"), "out of range"},
        {asset("", R"({"definitionId":"b","previewHeightMeters":-1})"), "out of range"},
        {asset("", R"({"definitionId":"b","iconOffset":[1]})"), "iconOffset"},
        {asset("", R"({"definitionId":null})"), "$.definitions[0].definitionId"},
        {asset(R"(,"outdoorRegions":[{"areaId":"street.begging","minX":0,"maxX":1,"minZ":0,"maxZ":1,"allowed":[]}])"),
         "unknown member"},
        {asset(R"(,"outdoorRegions":[{"areaId":"street.begging","minX":0,"maxX":1,"minZ":0,"maxZ":1,)"
               R"("blockedCells":[{"x":1}]}])"),
         "$.outdoorRegions[0].blockedCells[0].z"},
        {asset(R"(,"fixedFeatures":[{"id":"a","minX":0,"maxX":0,"minZ":0}])"), "$.fixedFeatures[0].maxZ"},
        {asset(R"(,"fixedFeatures":[{"id":"a","minX":0,"maxX":0,"minZ":0,"maxZ":0,"kind":1}])"), "unknown member"},
    };
    for (const auto& [text, part] : cases) {
        // The output starts out non-null in every round, so the null check below shows that a
        // failed load clears it.
        catalog = std::make_unique<BuildableCatalog>();
        EXPECT_FALSE(BuildableCatalogAsset::TryLoad(text, tables, catalog, error)) << text;
        EXPECT_EQ(catalog, nullptr);
        EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    // An unreadable file is reported through the return value and the error text, not by an
    // exception.
    EXPECT_FALSE(BuildableCatalogAsset::TryLoadFile("/nonexistent/catalog.json", tables, catalog, error));
    EXPECT_EQ(error, "Buildable catalog '/nonexistent/catalog.json' cannot be read.");
}

TEST(BuildableCatalogAssetTest, AreaFormKeepsTheAllowedSetOptional) {
    const auto& tables = DataTables::Testing::DefaultCatalog();
    // The two areas contrast the forms of the optional set: the stockroom lists one allowed cell,
    // and the street region gives an explicit null.
    const std::string text =
        R"({"schemaVersion":1,"name":"SO_X","definitions":[],"stockroomArea":{"areaId":"stockroom.yard","minX":0,)"
        R"("maxX":5,"minZ":0,"maxZ":5,"allowedCells":[{"x":1,"z":1}],"entranceCells":[{"x":0,"z":0}]},)"
        R"("outdoorRegions":[{"areaId":"street.begging","minX":0,"maxX":1,"minZ":0,"maxZ":0,"allowedCells":null}]})";
    std::unique_ptr<BuildableCatalog> catalog;
    std::string error;
    ASSERT_TRUE(BuildableCatalogAsset::TryLoad(text, tables, catalog, error)) << error;
    EXPECT_TRUE(catalog->BaseStockroomArea().Contains(GridCell{1, 1}));
    // The cell (0, 0) is within the bounds and is listed as an entrance, but it is missing from
    // the allowed set. Being an entrance does not make a cell part of the area.
    EXPECT_FALSE(catalog->BaseStockroomArea().Contains(GridCell{0, 0}));
    EXPECT_EQ(catalog->BaseStockroomArea().EntranceCells, (std::vector<GridCell>{{0, 0}}));
    // Null must load as no set at all. An empty set would instead allow no cell, and the check on
    // (1, 0) below would fail.
    EXPECT_FALSE(catalog->OutdoorRegions()[0].AllowedCells.has_value());
    EXPECT_TRUE(catalog->OutdoorArea().Contains(GridCell{1, 0}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
