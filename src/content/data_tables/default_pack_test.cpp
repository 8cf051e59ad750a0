// The shipped tables must load, and must also pass the checks that the
// feature catalogs and rule objects make when they are built from them:
// licence coverage, shelf and buildable references, the expansion tiles, the
// level curve, employee levels, every nested store rule and the wardrobe.

#include "content/data_tables/all_row_records.hpp"
#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/foundation/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace Quorvane::Pellowick::DataTables {
namespace {

using namespace Features::Inventory::Shared;
using namespace Features::Customers::Shared;
using namespace Construction::Shared;

// Holds one loaded copy of the tables that the checks share. The checks take it by const reference
// and build lookup maps that point into its vectors, so it must outlive them unchanged.
struct Pack {
    std::vector<ProductData> Products;
    std::vector<ShelfDefinition> Shelves;
    CustomerBalanceData Customers;
    std::vector<BuildableData> Buildables;
    StoreBalanceData Store;
    std::vector<StoreExpansionData> Expansions;
    std::vector<EmployeeRuleData> Employees;
    std::vector<ProductLicenseData> Licenses;
    StoreProgressionData Progression;
    StoreSiteLimitsData Site;
    std::vector<RandomEventRuleData> RandomEvents;
    std::vector<ThiefEventData> ThiefEvents;
    CleaningRuleData Cleaning;
    std::vector<WardrobeItemData> Wardrobe;
};

// Loads each table by its name in the catalog. Tables read with at(0) are taken as a single row;
// an empty one throws, which the test reports as a failed load before any check runs.
Pack LoadPack() {
    const TableSetCatalog& catalog = Testing::DefaultCatalog();
    Pack pack;
    pack.Products = catalog.Load<ProductData>("products");
    pack.Shelves = catalog.Load<ShelfDefinition>("shelves");
    pack.Customers = catalog.Load<CustomerBalanceData>("customers").at(0);
    pack.Buildables = catalog.Load<BuildableData>("buildables");
    pack.Store = catalog.Load<StoreBalanceData>("store").at(0);
    pack.Expansions = catalog.Load<StoreExpansionData>("expansions");
    pack.Employees = catalog.Load<EmployeeRuleData>("employees");
    pack.Licenses = catalog.Load<ProductLicenseData>("licenses");
    pack.Progression = catalog.Load<StoreProgressionData>("progression").at(0);
    pack.Site = catalog.Load<StoreSiteLimitsData>("storeSite").at(0);
    pack.RandomEvents = catalog.Load<RandomEventRuleData>("randomEvents");
    pack.ThiefEvents = catalog.Load<ThiefEventData>("thiefEvents");
    pack.Cleaning = catalog.Load<CleaningRuleData>("cleaning").at(0);
    pack.Wardrobe = catalog.Load<WardrobeItemData>("wardrobe");
    return pack;
}

// The stable-id rule of the wire: 1 to 128 UTF-8 bytes, no controls, quotes, backslashes, white space.
bool IsStableId(const std::string& id) {
    // The limit counts bytes, not characters: 42 Chinese characters of three bytes each make 126
    // and fit, 43 make 129 and fail.
    if (id.empty() || id.size() > 128 || !Foundation::Text::IsValidUtf8(id)) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < id.size()) {
        // The result is dereferenced without a test because IsValidUtf8 has already passed for the
        // whole id.
        const char32_t c = *Foundation::Text::DecodeNext(id, offset);
        if (Foundation::Text::IsControl(c) || Foundation::Text::IsWhiteSpace(c) || c == U'"' || c == U'\\' ||
            c == 0x2028 || c == 0x2029) {
            return false;
        }
    }
    return true;
}

// One character from U+4E00 to U+9FFF is enough, so a name that mixes Chinese with Latin letters
// or digits passes.
bool HasChinese(const std::string& text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto c = Foundation::Text::DecodeNext(text, offset);
        if (c && *c >= 0x4E00 && *c <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

// Indexes rows by the id member that the caller names. The map holds pointers into the vector, so
// the vector must outlive the map and must not grow. When two rows share an id, emplace keeps the
// first and ignores the second without reporting it.
template <class T, class Id>
std::map<std::string, const T*> ById(const std::vector<T>& rows, Id T::*id) {
    std::map<std::string, const T*> map;
    for (const auto& row : rows) {
        map.emplace(row.*id, &row);
    }
    return map;
}

// Gathers the product ids and categories first, because the licence half then compares its lists
// with that set. Together the two halves prove that each product has one licence and that no
// licence names an unknown product.
void CheckProductsAndLicences(const Pack& pack) {
    SCOPED_TRACE("products and licences");
    EXPECT_GE(pack.Products.size(), 30u);
    EXPECT_LE(pack.Products.size(), 60u);
    std::set<ProductCategory> categories;
    std::set<std::string> productIds;
    for (const auto& product : pack.Products) {
        SCOPED_TRACE(product.ProductId);
        EXPECT_TRUE(IsStableId(product.ProductId));
        EXPECT_TRUE(product.ProductId.starts_with("product."));
        EXPECT_TRUE(HasChinese(product.DisplayName));
        EXPECT_GE(product.MarketPriceCents, 10);  // shelf prices are 10 to 999,999 cents
        EXPECT_LE(product.MarketPriceCents, 999999);
        // Strictly greater, so selling at market price leaves at least one cent of margin on every
        // product.
        EXPECT_GT(product.MarketPriceCents, product.UnitCostCents);
        categories.insert(product.Category);
        productIds.insert(product.ProductId);
    }
    // The products must span exactly five categories; a category that loses its last product fails
    // here even when the product count stays in range.
    EXPECT_EQ(categories.size(), 5u);
    for (const char* id : {"product.water", "product.cola", "product.bread", "product.chips", "product.juice",
                           "product.apple_juice", "product.milk", "product.yogurt", "product.folding_chair",
                           "product.side_table", "product.bar_stool"}) {
        EXPECT_TRUE(productIds.contains(id)) << id;
    }
    for (const char* id : {"product.folding_chair", "product.side_table", "product.bar_stool"}) {
        const auto it = std::find_if(pack.Products.begin(), pack.Products.end(), [&](const auto& p) { return p.ProductId == id; });
        // ASSERT leaves only this function, since the next line dereferences the iterator. The
        // test still goes on to the other checks.
        ASSERT_NE(it, pack.Products.end());
        EXPECT_EQ(it->ShelfCapacity, 2) << id;
    }

    // Licence rules: every product belongs to exactly one valid licence.
    EXPECT_GE(pack.Licenses.size(), 1u);
    EXPECT_LE(pack.Licenses.size(), 64u);
    // Maps each product to the first licence that claims it. A second claim makes emplace return
    // false, also when one licence lists the same product twice.
    std::map<std::string, std::string> owner;
    bool starterOwned = false;
    for (const auto& licence : pack.Licenses) {
        SCOPED_TRACE(licence.LicenseId);
        EXPECT_TRUE(IsStableId(licence.LicenseId));
        EXPECT_FALSE(Foundation::Text::IsNullOrWhiteSpace(licence.DisplayName));
        // Counts UTF-16 units, not bytes: a common Chinese character counts as one, though it
        // takes three bytes in UTF-8.
        EXPECT_LE(Foundation::Text::Utf16Length(licence.DisplayName), 80u);
        // The number of levels stands for the top level here, which holds because CheckProgression
        // requires levels numbered from 1 without gaps.
        EXPECT_LE(licence.RequiredLevel, static_cast<int>(pack.Progression.Levels.size()));
        for (const auto& productId : licence.ProductIds) {
            EXPECT_TRUE(productIds.contains(productId)) << productId;
            EXPECT_TRUE(owner.emplace(productId, licence.LicenseId).second) << productId << " covered twice";
        }
        if (licence.LicenseId == "license.starter") {
            // Stays false when no row has this id, so the expectation at the end covers both a
            // missing starter licence and one that costs money or is not owned at the start.
            starterOwned = licence.InitiallyOwned && licence.PriceCents == 0;
        }
    }
    // Equal sizes prove coverage only together with the check that licences name known products.
    // With 40 products and 39 owners, one product could never be unlocked.
    EXPECT_EQ(owner.size(), productIds.size()) << "products missing licence coverage";
    EXPECT_TRUE(starterOwned);
}

// The storage type must match in either case. An empty list then accepts every product of that
// type, while a filled list narrows it to the products named.
bool Accepts(const ShelfDefinition& shelf, const ProductData& product) {
    const auto& allowed = shelf.AllowedProductIds;
    return shelf.StorageType == product.ShelfStorageType &&
           (allowed.empty() || std::find(allowed.begin(), allowed.end(), product.ProductId) != allowed.end());
}

// Follows the references in both directions: shelves to products and products to shelves, then
// buildables to shelves and shelves to buildables. Either direction alone would miss a row that
// nothing points to.
void CheckShelvesAndBuildables(const Pack& pack) {
    SCOPED_TRACE("shelves and buildables");
    const auto products = ById(pack.Products, &ProductData::ProductId);
    const auto shelves = ById(pack.Shelves, &ShelfDefinition::ShelfDefinitionId);
    for (const auto& shelf : pack.Shelves) {
        for (const auto& id : shelf.AllowedProductIds) {
            // Stops this function on an unknown id, because at() on the next line would throw for
            // it.
            ASSERT_TRUE(products.contains(id)) << shelf.ShelfDefinitionId << " names " << id;
            EXPECT_EQ(products.at(id)->ShelfStorageType, shelf.StorageType) << id;
        }
    }
    for (const auto& product : pack.Products) {
        // A product with no accepting shelf could be bought but not shown, for example when every
        // shelf of its storage type has a list that omits it.
        EXPECT_TRUE(std::any_of(pack.Shelves.begin(), pack.Shelves.end(), [&](const auto& s) { return Accepts(s, product); }))
            << product.ProductId << " fits no shelf";
    }

    const auto buildables = ById(pack.Buildables, &BuildableData::DefinitionId);
    for (const char* id : {"buildable.checkout.basic", "buildable.storage.box_rack", "buildable.drone.pad",
                           "buildable.begging.stall", "buildable.shelf.ambient.basic", "buildable.shelf.refrigerated.basic",
                           "buildable.shelf.ambient.produce", "buildable.shelf.ambient.bakery", "buildable.shelf.frozen.chest",
                           "buildable.shelf.ambient.aisle", "buildable.shelf.refrigerated.deli"}) {
        EXPECT_TRUE(buildables.contains(id)) << id;
    }
    std::set<std::string> shelvesWithBuildable;
    for (const auto& buildable : pack.Buildables) {
        SCOPED_TRACE(buildable.DefinitionId);
        EXPECT_TRUE(IsStableId(buildable.DefinitionId));
        EXPECT_TRUE(HasChinese(buildable.DisplayName));
        int shelfBindings = 0;
        for (const auto& binding : buildable.FeatureBindings) {
            // Other kinds of binding are passed over. The category is tested in one direction
            // only: a shelf binding requires the Shelf category, but a buildable of that category
            // needs no shelf binding to pass.
            if (binding.FeatureType == BuildableFeatureType::InventoryShelf) {
                ++shelfBindings;
                EXPECT_TRUE(shelves.contains(binding.DefinitionId)) << binding.DefinitionId;
                shelvesWithBuildable.insert(binding.DefinitionId);
                EXPECT_EQ(buildable.Category, BuildableCategory::Shelf);
            }
        }
        EXPECT_LE(shelfBindings, 1);
        // The footprint lies around the origin cell, and integer division drops the half: width 3
        // covers cells -1 to 1, width 4 covers -2 to 1. The overlap test below depends on this
        // same rounding.
        const int x0 = -(buildable.FootprintWidthCells / 2);
        const int z0 = -(buildable.FootprintDepthCells / 2);
        for (const auto& area : buildable.ServiceAreas) {
            EXPECT_FALSE(Foundation::Text::IsNullOrWhiteSpace(area.Label));
            EXPECT_LE(area.MinX, area.MaxX);
            EXPECT_LE(area.MinZ, area.MaxZ);
            // Bounds are inclusive, hence the + 1 on both sides; an area from 0 to 31 on each axis
            // has 32 by 32 cells and just reaches the limit.
            EXPECT_LE((area.MaxX - area.MinX + 1) * (area.MaxZ - area.MinZ + 1), 1024);
            EXPECT_TRUE(area.StandX >= area.MinX && area.StandX <= area.MaxX && area.StandZ >= area.MinZ && area.StandZ <= area.MaxZ);
            EXPECT_TRUE(area.QuarterTurns >= 0 && area.QuarterTurns <= 3);
            // Sharing columns or rows alone is fine, as an area in front of the fixture does; only
            // both together mean a common cell. With width 4 the footprint ends at 1, so an area
            // from MinX 2 is clear.
            const bool overlapsX = area.MaxX >= x0 && area.MinX <= x0 + buildable.FootprintWidthCells - 1;
            const bool overlapsZ = area.MaxZ >= z0 && area.MinZ <= z0 + buildable.FootprintDepthCells - 1;
            EXPECT_FALSE(overlapsX && overlapsZ) << area.Label << " overlaps the footprint";
        }
    }
    // A missing row makes at() throw, because the id list above only records its failure and lets
    // the function continue.
    const BuildableData& checkout = *buildables.at("buildable.checkout.basic");
    EXPECT_TRUE(std::any_of(checkout.FeatureBindings.begin(), checkout.FeatureBindings.end(),
                            [](const auto& b) { return b.FeatureType == BuildableFeatureType::Checkout; }));
    EXPECT_FALSE(checkout.ServiceAreas.empty());
    // The set drops repeats, so several buildables for one shelf count once. Ids that match no
    // shelf were already reported in the loop, which leaves equal sizes to mean that each shelf
    // can be built.
    EXPECT_EQ(shelvesWithBuildable.size(), pack.Shelves.size()) << "a shelf definition nobody can build";
}

// Both bounds belong to the tile, as in the other cell rectangles of this test.
bool Inside(const StoreExpansionData& tile, int x, int z) {
    return x >= tile.MinX && x <= tile.MaxX && z >= tile.MinZ && z <= tile.MaxZ;
}

// Treats tiles as cell rectangles with inclusive bounds and compares each one with those numbered
// before it, which covers every pair once. Since each tile must touch an earlier one, buying them
// in number order keeps the store in one piece.
void CheckExpansions(const Pack& pack) {
    SCOPED_TRACE("expansions and site");
    const auto& site = pack.Site;
    EXPECT_LT(site.MinX, site.MaxX);
    EXPECT_LT(site.FrontZ, site.MaxZ);
    auto tiles = pack.Expansions;
    // Sorts a copy, so the row order in the table does not matter and the index can be compared
    // with the tile number.
    std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
    std::int64_t cells = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& tile = tiles[i];
        SCOPED_TRACE(tile.Number);
        EXPECT_EQ(tile.Number, static_cast<int>(i)) << "tile numbers must be contiguous from 0";
        EXPECT_LE(tile.MinX, tile.MaxX);
        EXPECT_LE(tile.MinZ, tile.MaxZ);
        // Works both ways: tile 0 must be free, and a later tile with price 0 fails too.
        EXPECT_EQ(tile.PriceCents == 0, i == 0);
        EXPECT_TRUE(tile.MinX >= site.MinX && tile.MaxX <= site.MaxX && tile.MinZ >= site.FrontZ && tile.MaxZ <= site.MaxZ);
        bool touches = false;
        for (std::size_t j = 0; j < i; ++j) {
            const auto& other = tiles[j];
            // These tell whether the two tiles share a range of columns or of rows; both at once
            // mean that they overlap.
            const bool columns = tile.MinX <= other.MaxX && other.MinX <= tile.MaxX;
            const bool rows = tile.MinZ <= other.MaxZ && other.MinZ <= tile.MaxZ;
            EXPECT_FALSE(columns && rows) << "overlaps tile " << j;
            // Tiles touch along an edge, not at a corner, so they must share a range on one axis
            // and be adjacent on the other. Tile 0 ends at z 7 and tile 1 starts at z 8 with the
            // same columns, so they touch.
            touches = touches || (rows && (tile.MinX == other.MaxX + 1 || other.MinX == tile.MaxX + 1)) ||
                      (columns && (tile.MinZ == other.MaxZ + 1 || other.MinZ == tile.MaxZ + 1));
        }
        EXPECT_TRUE(i == 0 || touches) << "must connect to an earlier tile";
        // The cast widens the first factor, so the product is computed in 64 bits. Tile 0 is 47 by
        // 27 cells and adds 1269; tile 1 is 47 by 12 and adds 564.
        cells += static_cast<std::int64_t>(tile.MaxX - tile.MinX + 1) * (tile.MaxZ - tile.MinZ + 1);
    }
    EXPECT_LE(cells, site.MaximumCells);
    // The lines below index tiles 0 and 1 directly.
    ASSERT_GE(tiles.size(), 2u);
    // Saves made before the tile table know only this geometry of tiles 0 and 1.
    EXPECT_EQ(std::tie(tiles[0].MinX, tiles[0].MaxX, tiles[0].MinZ, tiles[0].MaxZ), std::make_tuple(-23, 23, -19, 7));
    EXPECT_EQ(std::tie(tiles[1].MinX, tiles[1].MaxX, tiles[1].MinZ, tiles[1].MaxZ), std::make_tuple(-23, 23, 8, 19));
    EXPECT_EQ(tiles[0].MinZ, site.FrontZ);
    EXPECT_FALSE(site.Entrances.empty());
    EXPECT_FALSE(site.Exits.empty());
    // Doors must lie in tile 0, the only free tile, so they work before anything has been bought.
    for (const auto& points : {site.Entrances, site.Exits}) {
        for (const auto& point : points) {
            EXPECT_TRUE(Inside(tiles[0], point.X, point.Z)) << point.X << "," << point.Z;
        }
    }
    // The preset full store places fixtures at these cells; the full store must hold them.
    for (const auto& [x, z] : std::vector<std::pair<int, int>>{{3, -12}, {13, -12}, {15, -12}, {17, -4}, {-11, 0}, {-11, 32},
                                                                {0, 8}, {7, 29}, {15, 24}, {0, 35}}) {
        // Any tile may hold a cell. Tiles 0 and 1 end at z 19, so the cells from z 24 to 35 need
        // later tiles to reach that far back.
        EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(), [&](const auto& t) { return Inside(t, x, z); })) << x << "," << z;
    }
}

// Checks the current level curve, then the previous one, then the curves that older progress is
// moved from. The loop over levels comes first because other checks use the size of that list as
// the top level.
void CheckProgression(const Pack& pack) {
    SCOPED_TRACE("progression");
    const auto& p = pack.Progression;
    ASSERT_FALSE(p.Levels.empty());
    EXPECT_LE(p.Levels.size(), 100u);
    for (std::size_t i = 0; i < p.Levels.size(); ++i) {
        const auto& level = p.Levels[i];
        // Requires levels 1, 2, 3 and so on in table order, which makes the list size equal to the
        // highest level.
        EXPECT_EQ(level.Level, static_cast<int>(i + 1));
        EXPECT_TRUE(level.EmployeeSlotsPerRole >= 0 && level.EmployeeSlotsPerRole <= 8);
        if (i == 0) {
            EXPECT_EQ(level.RequiredExperience, 0);
        } else {
            const auto& previous = p.Levels[i - 1];
            // Experience must rise strictly, so that no two levels start at the same total. The
            // limits after it may stay level but must not fall, or a level gained would take
            // something away.
            EXPECT_GT(level.RequiredExperience, previous.RequiredExperience);
            EXPECT_GE(level.EmployeeSlotsPerRole, previous.EmployeeSlotsPerRole);
            EXPECT_GE(level.MaximumExpansionSequence, previous.MaximumExpansionSequence);
        }
    }
    // Expansion numbers start at 0, so with 5 tiles the top level must allow number 4 exactly.
    EXPECT_EQ(p.Levels.back().MaximumExpansionSequence, static_cast<int>(pack.Expansions.size()) - 1)
        << "every expansion can be bought at the top level";
    EXPECT_EQ(p.InitialLevel, 1);
    EXPECT_EQ(p.InitialExperience, 0);
    EXPECT_LE(p.PreviousCurveVersion, p.CurveVersion);
    // Equal version numbers are accepted only while no previous thresholds are given; once they
    // are, the old curve needs a version of its own.
    if (!p.PreviousCurveThresholds.empty()) {
        EXPECT_NE(p.PreviousCurveVersion, p.CurveVersion);
        EXPECT_EQ(p.PreviousCurveThresholds.size(), p.Levels.size());
        EXPECT_EQ(p.PreviousCurveThresholds.front(), 0);
        // Looks for the first neighbour that is not larger than the one before it; finding none
        // means a strictly rising list. 0, 100, 100 fails at the second pair.
        EXPECT_TRUE(std::adjacent_find(p.PreviousCurveThresholds.begin(), p.PreviousCurveThresholds.end(),
                                       std::greater_equal<>()) == p.PreviousCurveThresholds.end());
    }
    std::set<int> versions;
    for (const auto& migration : p.MigrationCurves) {
        // A migration may start only from an older curve, and the set allows one migration for
        // each version.
        EXPECT_TRUE(migration.CurveVersion >= 0 && migration.CurveVersion < p.CurveVersion);
        EXPECT_TRUE(versions.insert(migration.CurveVersion).second);
        // The loop below reads both lists with one index, and front() needs them filled, so these
        // two stop the function.
        ASSERT_EQ(migration.Thresholds.size(), migration.TargetLevels.size());
        ASSERT_FALSE(migration.Thresholds.empty());
        EXPECT_EQ(migration.Thresholds.front(), 0);
        EXPECT_EQ(migration.TargetLevels.front(), 1);
        for (std::size_t k = 1; k < migration.Thresholds.size(); ++k) {
            // Old thresholds rise strictly, but target levels may repeat, so several old levels
            // can lead to the same new one. Starting at 1 and never falling, the targets stay
            // between 1 and the top level.
            EXPECT_GT(migration.Thresholds[k], migration.Thresholds[k - 1]);
            EXPECT_GE(migration.TargetLevels[k], migration.TargetLevels[k - 1]);
            EXPECT_LE(migration.TargetLevels[k], static_cast<int>(p.Levels.size()));
        }
    }
}

// Checks each role's row against the store levels, then its training steps against one another.
// The role numbers collected on the way also serve to find missing roles at the end.
void CheckEmployees(const Pack& pack) {
    SCOPED_TRACE("employees");
    std::set<int> roles;
    for (const auto& row : pack.Employees) {
        SCOPED_TRACE(row.DefinitionId);
        EXPECT_TRUE(IsStableId(row.DefinitionId));
        EXPECT_TRUE(roles.insert(row.Role).second) << "two rows for one role";
        EXPECT_LE(row.RequiredLevel, static_cast<int>(pack.Progression.Levels.size()));
        // One entry is needed for each hire after the first, so a MaximumCount of 3 needs at least
        // two. More entries are allowed, and equal neighbouring levels pass the order test below.
        EXPECT_GE(static_cast<int>(row.AdditionalHireLevels.size()), row.MaximumCount - 1);
        EXPECT_TRUE(std::is_sorted(row.AdditionalHireLevels.begin(), row.AdditionalHireLevels.end()));
        // Cost and length of a trial are either both zero or both set; a free trial or a paid one
        // of no length fails.
        EXPECT_EQ(row.TrialCouponCost == 0, row.TrialSeconds == 0);
        for (std::size_t i = 0; i < row.TrainingLevels.size(); ++i) {
            const auto& level = row.TrainingLevels[i];
            EXPECT_EQ(level.Level, static_cast<int>(i + 1));
            // Training may not ask for a lower store level than the hire itself does.
            EXPECT_GE(level.RequiredStoreLevel, row.RequiredLevel);
            // The first training level is where an employee starts, so it costs neither experience
            // nor money; each later one must cost at least one cent.
            if (i == 0) {
                EXPECT_EQ(level.RequiredExperience, 0);
                EXPECT_EQ(level.TrainingPriceCents, 0);
            } else {
                EXPECT_GT(level.RequiredExperience, row.TrainingLevels[i - 1].RequiredExperience);
                EXPECT_GE(level.RequiredStoreLevel, row.TrainingLevels[i - 1].RequiredStoreLevel);
                EXPECT_GE(level.TrainingPriceCents, 1);
            }
            if (row.Role == 4) {  // the guard dog's profile
                EXPECT_GT(level.DogWalkSpeed, 0.0f);
                EXPECT_TRUE(level.DogRunSpeed >= level.DogWalkSpeed && level.DogRunSpeed <= 8.0f);
                EXPECT_TRUE(level.DogDetectionMeters >= 1.0f && level.DogDetectionMeters <= 20.0f);
                // Each duration lies between a tenth of a second and two minutes. Rows of other
                // roles may hold anything in the dog fields, since this block is skipped for them.
                for (int ms : {level.DogBarkMilliseconds, level.DogAttackMilliseconds, level.DogIdleMilliseconds}) {
                    EXPECT_TRUE(ms >= 100 && ms <= 120000);
                }
            }
        }
        if (row.Role == 5) {
            EXPECT_EQ(row.TrialCouponCost, 0) << "pickers have no coupon trial";
        }
    }
    EXPECT_TRUE(roles.contains(1) && roles.contains(2)) << "cashier and restocker rows are required";
    const auto& growth = pack.Store.EmployeeGrowth;
    EXPECT_LE(growth.GuardDutyDailyExperienceCap, growth.DailyExperienceCap);
}

// Rebuilds the largest possible day from the table numbers, so adding products or raising a
// percentage fails here when the plan limit is not raised with it.
void CheckCustomers(const Pack& pack) {
    SCOPED_TRACE("customers");
    const auto& c = pack.Customers;
    // The largest day the planner can make must fit the plan budget.
    const double base = c.BaseDailyCustomerCount +
                        c.AdditionalProductCustomers * (static_cast<int>(pack.Products.size()) - c.BaselineProductTypes);
    const double largest = base * (100 + c.DailyCustomerVariationPercent) / 100.0 *
                           (100 + c.ReputationMaximumTrafficPercent) / 100.0;
    int extraCustomers = 0;
    for (const auto& node : pack.Store.BusinessGrowth.Projects) {
        if (node.Id.starts_with("tree.customers.") && node.Route == 3) {
            // Takes the strongest node, not the sum: effects of 5 and 10 add 10 customers.
            extraCustomers = std::max(extraCustomers, node.Effect);
        }
    }
    // A fraction counts as a whole customer, so 60.2 needs room for 61 before the extra ones are
    // added.
    EXPECT_LE(std::ceil(largest) + extraCustomers, c.MaximumDailyPlan);
    // The comparison is exact, and the f suffix matters: the double 0.7 is a different number from
    // the float.
    EXPECT_EQ(c.CheckoutPlaceInterval, 0.7f) << "matches the counter's default place time";
}

// Tests the ranges of the smaller store rules one group at a time. Many expectations join several
// conditions, so a failure tells which line broke but not which part of it.
void CheckStoreServices(const Pack& pack) {
    SCOPED_TRACE("store services");
    const auto& s = pack.Store;
    std::set<std::string> offers;
    for (const auto& offer : s.LoanOffers) {
        // The insert runs only for a valid id and returns false for one already seen, so a single
        // expectation covers both form and uniqueness.
        EXPECT_TRUE(IsStableId(offer.OfferId) && offers.insert(offer.OfferId).second);
        // Interest may be zero but not negative, and one daily payment may not exceed the whole
        // debt.
        EXPECT_GE(offer.TotalRepaymentCents, offer.PrincipalCents);
        EXPECT_LE(offer.DailyRepaymentCents, offer.TotalRepaymentCents);
    }
    EXPECT_TRUE(0 < s.DeliveryNormalSpeed && s.DeliveryNormalSpeed < s.DeliveryExpressSpeed && s.DeliveryExpressSpeed <= 60);
    // The tutorial speed may equal the normal one but must stay below express.
    EXPECT_TRUE(s.DeliveryTutorialSpeed >= s.DeliveryNormalSpeed && s.DeliveryTutorialSpeed < s.DeliveryExpressSpeed);

    const auto& curb = s.Curbside;
    EXPECT_GE(curb.UnlockDay, 2);
    EXPECT_LT(curb.FirstArrivalMilliseconds, curb.SpawnCutoffMilliseconds);
    // The day length is given in seconds, so it is scaled first: a day of 600 seconds gives
    // 600000. Together with the line before, the first arrival, the cutoff and the end of day come
    // in that order.
    EXPECT_LT(curb.SpawnCutoffMilliseconds, pack.Customers.BusinessDayDurationSeconds * 1000);
    EXPECT_TRUE(curb.DailyMaximumOrders >= curb.FirstDayMaximumOrders && curb.DailyMaximumOrders <= 100);
    EXPECT_LE(curb.BaseWaitMilliseconds, curb.MaximumWaitMilliseconds);
    EXPECT_GE(curb.FirstOrderWaitPercent, 100);
    // The limits for the first order must lie within the general ones, so raising only the
    // first-order value can fail here.
    EXPECT_TRUE(curb.FirstOrderMaximumKinds <= curb.MaximumKinds && curb.MaximumKinds <= 3);
    EXPECT_TRUE(curb.FirstOrderMaximumUnits >= 2 && curb.FirstOrderMaximumUnits <= curb.MaximumUnits && curb.MaximumUnits <= 8);

    const auto& dog = s.Dog;
    EXPECT_TRUE(0 < dog.WalkSpeed && dog.WalkSpeed <= dog.RunSpeed && dog.RunSpeed <= 8);
    EXPECT_TRUE(dog.AttackMeters <= dog.DetectionMeters && dog.InteractionMeters <= dog.ServerInteractionMeters);
    for (int ms : {dog.PetMilliseconds, dog.BarkMilliseconds, dog.AttackMilliseconds, dog.IdleMilliseconds,
                   dog.CompanionMilliseconds, dog.SocialCooldownMilliseconds}) {
        EXPECT_TRUE(ms >= 100 && ms <= 120000);
    }
    const auto& drone = s.Drone;
    EXPECT_TRUE(drone.EmptySpeed > 0 && drone.EmptySpeed <= 10 && drone.LoadedSpeed <= drone.EmptySpeed);
    EXPECT_TRUE(drone.CruiseHeight >= 2.5f && drone.CruiseHeight <= 8 && drone.LiftOffset >= 0.5f && drone.LiftOffset <= 1.5f);
    EXPECT_TRUE(drone.GripMilliseconds <= 5000 && drone.PlaceMilliseconds <= 5000 && drone.RetryMilliseconds >= 500 &&
                drone.RetryMilliseconds <= 10000);

    const auto& claw = s.Claw;
    // Rotation is counted on top of a full stock: with room for 40 items, at most 8 may rotate in
    // a day.
    EXPECT_TRUE(claw.DailyRotation <= claw.MaximumStock && claw.DailyRestock <= claw.MaximumStock &&
                claw.InitialStock <= claw.MaximumStock && claw.MaximumStock + claw.DailyRotation <= 48);

    const auto& cleaning = pack.Cleaning;
    EXPECT_LE(cleaning.MinimumDelayMilliseconds, cleaning.MaximumDelayMilliseconds);
    // The server's reach may be larger than the cleaning reach but not smaller, or an action begun
    // at the edge would lie outside it.
    EXPECT_TRUE(cleaning.ServerReachMeters >= cleaning.CleanReachMeters && cleaning.ServerReachMeters <= 10);
    EXPECT_LE(cleaning.DirtCountThreshold, cleaning.MaximumLitter);
    EXPECT_LE(cleaning.Kinds.size(), 16u);
    std::set<std::string> kinds;
    for (const auto& kind : cleaning.Kinds) {
        EXPECT_TRUE(IsStableId(kind.ContentId) && kinds.insert(kind.ContentId).second);
    }
    EXPECT_GE(pack.Store.RewardedAds.TicketLifetimeSeconds, 60);
}

// Checks three lists that must each be ordered: milestones by views, drone levels by number and
// customer tiers by level.
void CheckCoupons(const Pack& pack) {
    SCOPED_TRACE("advert coupons");
    const auto& c = pack.Store.AdCoupons;
    const auto wardrobe = ById(pack.Wardrobe, &WardrobeItemData::Id);
    EXPECT_EQ(c.ClawRetryCost, 1);
    ASSERT_FALSE(c.MilestoneRewards.empty());
    EXPECT_LE(c.MilestoneRewards.size(), 6u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < c.MilestoneRewards.size(); ++i) {
        const auto& milestone = c.MilestoneRewards[i];
        EXPECT_TRUE(IsStableId(milestone.Id) && ids.insert(milestone.Id).second);
        EXPECT_TRUE(!Foundation::Text::IsNullOrWhiteSpace(milestone.Label) && Foundation::Text::Utf16Length(milestone.Label) <= 20);
        // Without an outfit the milestone must give tickets. With one, the outfit must be in the
        // wardrobe table, and the ticket count is not looked at.
        EXPECT_TRUE(milestone.OutfitId.empty() ? milestone.Tickets > 0 : wardrobe.contains(milestone.OutfitId)) << milestone.Id;
        if (i > 0) {
            EXPECT_GT(milestone.Views, c.MilestoneRewards[i - 1].Views);
        }
    }
    ASSERT_FALSE(c.DroneLevels.empty());
    for (std::size_t i = 0; i < c.DroneLevels.size(); ++i) {
        const auto& tier = c.DroneLevels[i];
        const bool last = i + 1 == c.DroneLevels.size();
        EXPECT_EQ(tier.Level, static_cast<int>(i + 1));
        // Only the last level may have both times at zero; a single zero fails on every level.
        EXPECT_TRUE((tier.WorkSeconds > 0 && tier.ChargeSeconds > 0) || (last && tier.WorkSeconds == 0 && tier.ChargeSeconds == 0));
        if (i > 0) {
            EXPECT_GE(tier.RequiredStoreLevel, c.DroneLevels[i - 1].RequiredStoreLevel);
            EXPECT_GE(tier.SpeedPercent, c.DroneLevels[i - 1].SpeedPercent);
        }
    }
    ASSERT_FALSE(c.CustomerTiers.empty());
    // Starting at 1 gives every level a tier at or below it, so the loop can allow gaps such as 1,
    // 5, 10.
    EXPECT_EQ(c.CustomerTiers.front().Level, 1);
    for (std::size_t i = 1; i < c.CustomerTiers.size(); ++i) {
        EXPECT_GT(c.CustomerTiers[i].Level, c.CustomerTiers[i - 1].Level);
    }
}

// Checks the project nodes as a tree, then the ids that licences, stages and challenges share. The
// first loop indexes all nodes before the second follows parents, so a child may stand before its
// parent in the table.
void CheckBusinessGrowth(const Pack& pack) {
    SCOPED_TRACE("business growth");
    const auto& b = pack.Store.BusinessGrowth;
    ASSERT_TRUE(b.Enabled);
    ASSERT_LE(b.Projects.size(), 24u);
    std::map<std::string, const BusinessProjectData*> nodes;
    int roots = 0;
    for (const auto& node : b.Projects) {
        EXPECT_TRUE(nodes.emplace(node.Id, &node).second) << node.Id;
        // Adds 1 for a node that is on route 0 and has no parent; the count must end at one.
        roots += node.Route == 0 && node.ParentId.empty();
    }
    EXPECT_EQ(roots, 1);
    std::map<int, std::vector<int>> tiers;
    for (const auto& node : b.Projects) {
        SCOPED_TRACE(node.Id);
        EXPECT_TRUE(node.TaskKind >= 0 && node.TaskKind <= 3);
        EXPECT_LE(node.CashTarget, node.Target);
        // The condition splits on the kind: kind 0 must have no target, while kinds 1 to 3 must
        // have a positive target and no price. No node can ask for both.
        EXPECT_TRUE(node.TaskKind == 0 ? node.Target == 0 : node.PriceCents == 0 && node.Target > 0);
        // Nodes on route 0 end here, so neither their parent nor their tier is checked.
        if (node.Route == 0) {
            continue;
        }
        ASSERT_TRUE(nodes.contains(node.ParentId)) << node.ParentId;
        const auto& parent = *nodes.at(node.ParentId);
        // Tier 0 is a side node: it hangs from a node of its own route with a lower level and is
        // left out of the tier list. Tier 1 starts a route from route 0, and each higher tier
        // follows the tier just below it.
        if (node.Tier == 0) {
            EXPECT_TRUE(parent.Route == node.Route && parent.RequiredLevel < node.RequiredLevel);
        } else if (node.Tier == 1) {
            EXPECT_EQ(parent.Route, 0);
            tiers[node.Route].push_back(node.Tier);
        } else {
            EXPECT_TRUE(parent.Route == node.Route && parent.Tier == node.Tier - 1);
            tiers[node.Route].push_back(node.Tier);
        }
    }
    for (int route = 1; route <= 4; ++route) {
        auto routeTiers = tiers[route];
        std::sort(routeTiers.begin(), routeTiers.end());
        // Each route needs tiers 1 to 4 exactly once; 1, 2, 2, 3, 4 fails as well as a gap. A
        // route without nodes gets an empty list from the map and fails too.
        EXPECT_EQ(routeTiers, (std::vector<int>{1, 2, 3, 4})) << "route " << route;
    }
    for (const char* id : {"tree.root", "tree.checkout.1", "tree.checkout.2", "tree.checkout.3", "tree.customers.1",
                           "tree.customers.2", "tree.customers.3", "tree.customers.4", "tree.storage.1", "tree.storage.2",
                           "tree.storage.3", "tree.storage.4", "tree.cart.1", "tree.yard", "tree.restock", "tree.flyers"}) {
        EXPECT_TRUE(nodes.contains(id)) << id;
    }
    // The inventory takes only the capacity tiers 100, 125 and 150; a rack has at most 18 slots.
    for (const char* id : {"tree.storage.1", "tree.storage.4"}) {
        // Effect is added to 100, so only 25 and 50 pass.
        const int percent = 100 + nodes.at(id)->Effect;
        EXPECT_TRUE(percent == 125 || percent == 150) << id;
    }
    // For this node Effect is a number of slots, whereas tree.storage.4 keeps its slots in
    // SecondaryEffect and a percentage in Effect.
    EXPECT_LE(nodes.at("tree.storage.2")->Effect, 18);
    EXPECT_LE(nodes.at("tree.storage.4")->SecondaryEffect, 18);

    std::set<std::string> licences;
    for (const auto& licence : pack.Licenses) {
        licences.insert(licence.LicenseId);
    }
    std::set<std::string> stages;
    for (const auto& stage : b.Stages) {
        EXPECT_TRUE(licences.contains(stage.LicenseId)) << stage.LicenseId;
        stages.insert(stage.LicenseId);
    }
    ASSERT_FALSE(b.Challenges.empty());
    for (const auto& challenge : b.Challenges) {
        // A challenge must use the licence of a stage, not just any existing licence, which is why
        // the stage ids are collected first.
        EXPECT_TRUE(stages.contains(challenge.LicenseId)) << challenge.Id;
        // CategoryId must name a licence only for kind 1; other kinds pass without a look at it.
        EXPECT_TRUE(challenge.Kind != 1 || licences.contains(challenge.CategoryId)) << challenge.Id;
    }
    const auto& w = b.Welfare;  // the only values the business rules accept
    // Values are paired by position, so the two lists must keep the same order: 1, 150 and 600000
    // (ten minutes) belong to experience, then three each to training and procurement, and the
    // last to promotion.
    EXPECT_EQ(std::tie(w.ExperienceCost, w.ExperiencePercent, w.ExperienceMilliseconds, w.TrainingCost, w.TrainingExperience,
                       w.TrainingPerDay, w.ProcurementCost, w.ProcurementDiscountPercent, w.ProcurementProfitCapPercent,
                       w.PromotionCost),
              std::make_tuple(1, 150, 600000, 1, 100, 3, 1, 10, 20, 1));
}

// Joins random events to their thief rows, then checks the timing of each special event against
// the length of the business day.
void CheckEvents(const Pack& pack) {
    SCOPED_TRACE("events");
    int chance = 0;
    int enabledThieves = 0;
    for (const auto& event : pack.RandomEvents) {
        // The cast is needed because std::isalnum is undefined for negative char values, which
        // bytes of non-ASCII text can be.
        EXPECT_TRUE(std::all_of(event.EventId.begin(), event.EventId.end(),
                                [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }));
        EXPECT_TRUE(std::count_if(pack.ThiefEvents.begin(), pack.ThiefEvents.end(),
                                  [&](const auto& t) { return t.EventId == event.EventId; }) == 1)
            << event.EventId << " needs one thief row";
        // Only enabled events count. Chances are in basis points, so 10000 is 100 percent: 6000
        // and 5000 together would fail.
        chance += event.Enabled ? event.ChanceBasisPoints : 0;
        enabledThieves += event.Enabled;
    }
    EXPECT_LE(chance, 10000);
    EXPECT_EQ(enabledThieves, 1) << "thief waves of special events run the one enabled thief event";
    EXPECT_TRUE(std::any_of(pack.RandomEvents.begin(), pack.RandomEvents.end(), [](const auto& e) { return e.EventId == "event.thief"; }));
    for (const auto& thief : pack.ThiefEvents) {
        EXPECT_LE(thief.WalkSpeedMillimetersPerSecond, thief.EscapeSpeedMillimetersPerSecond);
    }

    const auto& schedule = pack.Store.SpecialEventSchedule;
    EXPECT_LE(schedule.MinimumQuietDays, schedule.MaximumQuietDays);
    const auto& events = pack.Store.SpecialEvents;
    EXPECT_LE(events.size(), 32u);
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return e.EventId == "special.halloween"; }));
    // The LL suffix makes the product 64 bits wide, which suits the wave times computed below.
    const std::int64_t dayMilliseconds = pack.Customers.BusinessDayDurationSeconds * 1000LL;
    for (const auto& event : events) {
        SCOPED_TRACE(event.EventId);
        EXPECT_TRUE(event.EventId.starts_with("special.") && event.EventId.size() <= 128);
        EXPECT_TRUE(Foundation::Text::Utf16Length(event.DisplayName) <= 64 && Foundation::Text::Utf16Length(event.Description) <= 256);
        EXPECT_TRUE(!event.Effects.empty() && event.Effects.size() <= 8);
        std::set<std::string> effectIds;
        std::set<std::string> kinds;
        for (const auto& effect : event.Effects) {
            // An event may hold each effect id and each kind once. With two kinds accepted, more
            // than two effects fail here although the size limit above is 8.
            EXPECT_TRUE(effectIds.insert(effect.EffectId).second && kinds.insert(effect.Kind).second);
            EXPECT_TRUE(effect.Kind == "seasonal-atmosphere" || effect.Kind == "store-business") << effect.Kind;
            if (effect.Kind == "seasonal-atmosphere") {
                // Stops the function before the optional is dereferenced, so the events after this
                // one go unchecked until the row is mended.
                ASSERT_TRUE(effect.Atmosphere.has_value());
                const auto& a = *effect.Atmosphere;
                EXPECT_EQ(a.ProfileId, "seasonal.halloween");
                EXPECT_TRUE(a.CustomerStartHour >= 8 && a.CustomerStartHour <= 20 && a.StreetStartHour >= 8 && a.StreetStartHour <= 20);
                EXPECT_LE(a.PumpkinPercent + a.GhostPercent, 100);
            }
            if (effect.Kind == "store-business") {
                ASSERT_TRUE(effect.Business.has_value());
                const auto& b = *effect.Business;
                // A purchase bonus and the number of products it applies to are set together or
                // both left at zero.
                EXPECT_EQ(b.PurchasePercent == 0, b.ProductCount == 0);
                EXPECT_TRUE(b.PurchasePercent == 0 || (b.PurchasePercent >= 50 && b.PurchasePercent <= 200));
                if (b.ThiefMaximum > 0) {
                    EXPECT_LT(b.ThiefStartMilliseconds, b.ThiefEndMilliseconds);
                    EXPECT_LE(b.ThiefEndMilliseconds, dayMilliseconds);
                }
                // Wave sizes are optional; when they are absent or empty, only the window above is
                // checked.
                if (b.ThiefWaveSizes && !b.ThiefWaveSizes->empty()) {
                    const auto& waves = *b.ThiefWaveSizes;
                    EXPECT_LE(waves.size(), 8u);
                    // The waves must use up the whole maximum: sizes 2, 3 and 4 need a
                    // ThiefMaximum of 9.
                    EXPECT_EQ(std::accumulate(waves.begin(), waves.end(), 0), b.ThiefMaximum);
                    for (int size : waves) {
                        EXPECT_TRUE(size >= 1 && size <= 16);
                        // The last thief of a wave must come before the next wave begins. With 4
                        // thieves 5000 ms apart the last comes after 15000 ms, so waves must lie
                        // more than that apart.
                        EXPECT_LT(static_cast<std::int64_t>(b.ThiefMemberIntervalMilliseconds) * (size - 1), b.ThiefIntervalMilliseconds);
                    }
                    // Finds the arrival of the very last thief. Starting at 60000 with three waves
                    // 30000 apart and a final wave of 4 at 5000, it is 60000 + 60000 + 15000 =
                    // 135000, which must lie before the end.
                    EXPECT_LT(b.ThiefStartMilliseconds + static_cast<std::int64_t>(waves.size() - 1) * b.ThiefIntervalMilliseconds +
                                  static_cast<std::int64_t>(b.ThiefMemberIntervalMilliseconds) * (waves.back() - 1),
                              b.ThiefEndMilliseconds);
                }
            }
        }
    }
}

// Checks the career rules first, because each item's specialties and tiers are then compared with
// the known actions and the number of thresholds.
void CheckWardrobeAndCareers(const Pack& pack) {
    SCOPED_TRACE("wardrobe and careers");
    const auto items = ById(pack.Wardrobe, &WardrobeItemData::Id);
    ASSERT_GE(pack.Wardrobe.size(), 2u);
    for (const char* id : {"player-beggar", "headwear-none"}) {
        ASSERT_TRUE(items.contains(id));
        EXPECT_TRUE(items.at(id)->DefaultOwned) << id;
    }
    const auto& career = pack.Store.CareerProgress;
    ASSERT_EQ(career.TierExperienceThresholds.size(), 3u);
    // With less_equal as the comparison, equal neighbours count as out of order, so the thresholds
    // must rise strictly.
    EXPECT_TRUE(std::is_sorted(career.TierExperienceThresholds.begin(), career.TierExperienceThresholds.end(), std::less_equal<>()));
    std::set<std::string> actions;
    for (const auto& action : career.ActionExperience) {
        actions.insert(action.Action);
    }
    const std::set<std::string> allActions = {"Restock", "Scan", "Checkout", "Clean", "OrderPack", "OrderDelivery",
                                              "CatchThief", "Flyer", "Performance"};
    // The count is needed beside the set, which would hide a repeated action. Nine rows and nine
    // different names mean one row for each.
    EXPECT_EQ(career.ActionExperience.size(), 9u);
    EXPECT_EQ(actions, allActions);
    std::set<int> rarities;
    for (const auto& reward : career.DuplicateRewards) {
        rarities.insert(reward.Rarity);
    }
    // Duplicate rewards cover rarities 0 to 3, again once each through the count below; rarity 4
    // has none.
    EXPECT_EQ(rarities, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(career.DuplicateRewards.size(), 4u);

    int clawCandidates = 0;
    for (const auto& item : pack.Wardrobe) {
        SCOPED_TRACE(item.Id);
        EXPECT_TRUE(IsStableId(item.Id));
        EXPECT_TRUE(item.Rarity != 4 || item.DropWeight == 0) << "legendary items are not drawn";
        if (item.DefaultOwned) {
            EXPECT_TRUE(item.PriceCents == 0 && !item.BetaUnlockLocked && !item.Hidden);
        }
        if (item.Id.starts_with("player-") && item.Id != "player-beggar") {
            EXPECT_TRUE(item.Hidden) << "retired outfit";
        }
        // Adds 1 for each item that passes every condition. RequiredLevel is limited to 1 so that
        // the prizes counted exist for a new store.
        clawCandidates += item.Available && !item.Hidden && !item.BetaUnlockLocked && item.Category != 2 &&
                          item.DropWeight >= 1 && item.RequiredLevel <= 1;
        const auto& c = item.Career;
        for (const auto& specialty : c.Specialties) {
            EXPECT_TRUE(allActions.contains(specialty)) << specialty;
        }
        // A career belongs only to a category 1 item that can be obtained; items owned from the
        // start are excluded.
        const bool usable = item.Category == 1 && !item.DefaultOwned && !item.Hidden && item.Available;
        // Three cases exclude one another: the top tier is granted outright and no growth data is
        // given, growth is enabled with a full set of tiers, or the item has no career and must
        // carry no leftover specialties or tiers.
        if (c.GrantedMaxTier) {
            EXPECT_TRUE(!c.Enabled && usable && c.Specialties.empty() && c.Tiers.empty());
        } else if (c.Enabled) {
            EXPECT_TRUE(usable && !c.Specialties.empty());
            ASSERT_EQ(c.Tiers.size(), career.TierExperienceThresholds.size());
            // Starts from the item's own bonuses, so even the first tier may not be weaker than
            // the plain item. The values are matched by position, so a change in the field order
            // of CareerGrowthTierData must be repeated here.
            CareerGrowthTierData previous{item.MoveSpeedBonusPercent, item.CarrySpeedBonusPercent, item.ProductReachBonusPercent,
                                          item.RecoveryReductionPercent, item.BeggingDirectTransferPercent,
                                          item.BeggingAmountBonusPercent, item.CanArrestBarehanded, item.CanCleanBarehanded,
                                          item.DoubleScanChancePercent, c.BaseRestockUnitsPerAction,
                                          c.BaseRestockExtraChancePercent, c.BaseCleaningHoldMilliseconds};
            for (const auto& tier : c.Tiers) {
                EXPECT_TRUE(tier.MoveSpeedBonusPercent >= previous.MoveSpeedBonusPercent &&
                            tier.CarrySpeedBonusPercent >= previous.CarrySpeedBonusPercent &&
                            tier.ProductReachBonusPercent >= previous.ProductReachBonusPercent &&
                            tier.RecoveryReductionPercent >= previous.RecoveryReductionPercent &&
                            tier.BeggingDirectTransferPercent >= previous.BeggingDirectTransferPercent &&
                            tier.BeggingAmountBonusPercent >= previous.BeggingAmountBonusPercent &&
                            tier.DoubleScanChancePercent >= previous.DoubleScanChancePercent)
                    << "a tier must keep every bonus of the tier before";
                // An ability may be gained at a tier but not lost at a later one.
                EXPECT_TRUE((!previous.CanArrestBarehanded || tier.CanArrestBarehanded) &&
                            (!previous.CanCleanBarehanded || tier.CanCleanBarehanded));
                // Compares the average yield in hundredths of a unit: one unit with a 50 percent
                // extra chance is 150, two units without one are 200, so the chance may drop when
                // the units rise. Cleaning time runs the other way and must not grow.
                EXPECT_TRUE(tier.RestockUnitsPerAction >= previous.RestockUnitsPerAction &&
                            tier.RestockExtraChancePercent + 100 * tier.RestockUnitsPerAction >=
                                previous.RestockExtraChancePercent + 100 * previous.RestockUnitsPerAction &&
                            tier.CleaningHoldMilliseconds <= previous.CleaningHoldMilliseconds);
                // Each tier is compared with the one just before it, which is enough to keep the
                // whole chain from falling.
                previous = tier;
            }
        } else {
            EXPECT_TRUE(c.Specialties.empty() && c.Tiers.empty());
        }
    }
    EXPECT_GT(clawCandidates, 0) << "claw machines need prizes from the first level";
}

// Only a failed load ends the test at once. A failed ASSERT inside a check ends that check alone,
// so one run can report problems from several tables. The pack is declared outside the macro so
// that it is still in scope for the checks.
TEST(DefaultTables, LoadAndPassTheFeatureChecks) {
    Pack pack;
    ASSERT_NO_THROW(pack = LoadPack());
    CheckProductsAndLicences(pack);
    CheckShelvesAndBuildables(pack);
    CheckExpansions(pack);
    CheckProgression(pack);
    CheckEmployees(pack);
    CheckCustomers(pack);
    CheckStoreServices(pack);
    CheckCoupons(pack);
    CheckBusinessGrowth(pack);
    CheckEvents(pack);
    CheckWardrobeAndCareers(pack);
}

}  // namespace
}  // namespace Quorvane::Pellowick::DataTables
