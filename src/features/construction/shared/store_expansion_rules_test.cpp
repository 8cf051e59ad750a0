/*
 * Tests the expansion rules on small hand-made tile tables. The helpers build tiles and a site,
 * and turn a thrown ArgumentError into its text, so that a table of cases can compare results as
 * strings with "ok" for success. The tests then cover table validation, progress and signatures,
 * restoring a save, the generated areas and the daily rent. Several build a second rules object
 * with one tile changed, to show which edits a save survives.
 */
#include "features/construction/shared/store_expansion_rules.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// A negative price selects a valid default: 0 for tile 0 and 1000 for the others. Cases about
// pricing pass 5 or 0 explicitly.
StoreExpansionData Tile(std::int32_t number, std::int32_t minX, std::int32_t maxX, std::int32_t minZ, std::int32_t maxZ,
                        std::int64_t price = -1) {
    StoreExpansionData tile;
    tile.Number = number;
    tile.MinX = minX;
    tile.MaxX = maxX;
    tile.MinZ = minZ;
    tile.MaxZ = maxZ;
    tile.PriceCents = price >= 0 ? price : (number == 0 ? 0 : 1000);
    return tile;
}

// The two rectangles that RestoreProgress accepts for progress without a signature.
std::vector<StoreExpansionData> Legacy() { return {Tile(0, -23, 23, -19, 7), Tile(1, -23, 23, 8, 19)}; }

// FrontZ equals the base room's MinZ of -19, as validation demands, and both doors lie in that
// front row.
StoreSiteLimitsData Site() {
    StoreSiteLimitsData site;
    site.MinX = -30;
    site.MaxX = 30;
    site.FrontZ = -19;
    site.MaxZ = 60;
    site.MaximumCells = 5000;
    site.Entrances = {{0, -19}};
    site.Exits = {{1, -19}};
    return site;
}

// Gives the message of an ArgumentError, or "ok" when nothing is thrown. Errors of unrelated types
// pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::ArgumentError& error) {
        return error.Message();
    }
    return "ok";
}

std::string Build(std::vector<StoreExpansionData> rows, std::optional<StoreSiteLimitsData> site = std::nullopt) {
    return ErrorOf([&] { StoreExpansionRules rules(std::move(rows), site); });
}

TEST(StoreExpansionRulesTest, TableValidation) {
    const std::string sequence = "Expansion sequence requires base and 1..32 steps.";
    const std::string geometry = "Invalid expansion sequence or geometry.";
    std::vector<StoreExpansionData> many;
    // One-cell tiles stacked along Z, each touching the one before. The first 33 are the longest
    // table allowed, a base and 32 steps; all 34 are one too many.
    for (int i = 0; i < 34; ++i) {
        many.push_back(Tile(i, 0, 0, i, i));
    }
    auto site = Site();
    auto badSite = Site();
    // Equal bounds are already refused, as the site must have MinX below MaxX.
    badSite.MinX = badSite.MaxX;
    struct Case {
        std::vector<StoreExpansionData> Rows;
        std::optional<StoreSiteLimitsData> Site;
        std::string Result;
    };
    // The expected text also pins the order of the checks. The two tiles that meet only at a
    // corner fail to connect, while the pair side by side passes. The last two cases sit on either
    // side of the default budget: 100 * 100 + 100 * 1900 is exactly 200,000 cells, and one more
    // row of 100 exceeds it.
    const Case cases[] = {
        {Legacy(), std::nullopt, "ok"},
        {Legacy(), site, "ok"},
        {{Tile(1, 0, 9, 10, 19), Tile(0, 0, 9, 0, 9)}, std::nullopt, "ok"},  // sorted
        {{Tile(0, 0, 9, 0, 9)}, std::nullopt, sequence},
        {std::vector<StoreExpansionData>(many.begin(), many.begin() + 33), std::nullopt, "ok"},
        {many, std::nullopt, sequence},
        {{Tile(0, 0, 9, 0, 9), Tile(1, 0, 9, 10, 19), Tile(3, 0, 9, 20, 29)}, std::nullopt, geometry},
        {{Tile(0, 0, 9, 0, 9, 5), Tile(1, 0, 9, 10, 19)}, std::nullopt, geometry},
        {{Tile(0, 0, 9, 0, 9), Tile(1, 0, 9, 10, 19, 0)}, std::nullopt, geometry},
        {{Tile(0, 0, 9, 0, 9), Tile(1, 9, 0, 10, 19)}, std::nullopt, geometry},
        {{Tile(0, -101, 9, 0, 9), Tile(1, 0, 9, 10, 19)}, std::nullopt, geometry},
        {{Tile(0, 0, 9, 0, 9), Tile(1, 0, 9, 10, 2001)}, std::nullopt, geometry},
        {{Tile(0, 0, 9, 0, 9), Tile(1, 10, 19, 10, 19)}, std::nullopt, "Expansion must connect to an earlier tile."},
        {{Tile(0, 0, 9, 0, 9), Tile(1, 10, 19, 0, 9)}, std::nullopt, "ok"},  // beside
        {{Tile(0, 0, 9, 0, 9), Tile(1, 5, 14, 9, 19)}, std::nullopt, "Expansion tiles overlap."},
        {Legacy(), badSite, "Invalid store site limits."},
        {{Tile(0, -23, 23, -18, 7), Tile(1, -23, 23, 8, 19)}, site, "Base room must meet the fixed storefront."},
        {{Tile(0, -23, 23, -19, 7), Tile(1, -23, 31, 8, 19)},
         site,
         "Expansion 1 exceeds neighbour or site boundaries."},
        {{Tile(0, 0, 99, 0, 99), Tile(1, 0, 99, 100, 1999)}, std::nullopt, "ok"},  // 200,000 cells
        {{Tile(0, 0, 99, 0, 99), Tile(1, 0, 99, 100, 2000)},
         std::nullopt,
         "Expansion geometry exceeds the cell budget."},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Build(cases[i].Rows, cases[i].Site), cases[i].Result) << "case " << i;
    }
    auto budget = Site();
    // The exact size of both tiles, 1269 + 564 = 1833 cells. The budget is inclusive, so this
    // passes and 1832 does not.
    budget.MaximumCells = 47 * 27 + 47 * 12;
    EXPECT_EQ(Build(Legacy(), budget), "ok");
    budget.MaximumCells -= 1;
    EXPECT_EQ(Build(Legacy(), budget), "Expansion geometry exceeds the cell budget.");
    // The cast selects the pointer overload, the one that can receive null rows.
    EXPECT_THROW(StoreExpansionRules(static_cast<const std::vector<StoreExpansionData>*>(nullptr), std::nullopt),
                 Foundation::ArgumentNullError);
}

TEST(StoreExpansionRulesTest, ProgressValidationAndSignature) {
    const StoreExpansionRules rules({Tile(0, -23, 23, -19, 7), Tile(1, -23, 23, 8, 19), Tile(2, -23, 23, 20, 30)},
                                    std::nullopt);
    EXPECT_EQ(rules.GeometrySignature(1), "0:-23,23,-19,7;1:-23,23,8,19;");
    const std::string invalid = "Invalid expansion progress.";
    auto progress = [](std::int32_t opened, std::int32_t purchased, std::int32_t version = 1) {
        StoreExpansionProgress p;
        p.Version = version;
        p.OpenedCount = opened;
        p.PurchasedCount = purchased;
        return p;
    };
    // The table has two expansions. 0/2 fails because two purchases are waiting to open, 1/0
    // because more is open than bought, and 2/3 because there is no tile 3.
    const std::pair<StoreExpansionProgress, std::string> cases[] = {
        {progress(0, 0), "ok"},     {progress(1, 2), "ok"},    {progress(2, 2), "ok"},    {progress(0, 2), invalid},
        {progress(-1, 0), invalid}, {progress(1, 0), invalid}, {progress(2, 3), invalid}, {progress(0, 0, 2), invalid},
    };
    for (const auto& [p, result] : cases) {
        EXPECT_EQ(ErrorOf([&] { rules.Validate(&p); }), result) << p.OpenedCount << "/" << p.PurchasedCount;
    }
    EXPECT_EQ(ErrorOf([&] { rules.Validate(nullptr); }), invalid);

    auto signed1 = progress(1, 1);
    signed1.GeometrySignature = rules.GeometrySignature(1);
    // Changing a tile not yet bought keeps the save; changing a bought one refuses it.
    const StoreExpansionRules unbought({Tile(0, -23, 23, -19, 7), Tile(1, -23, 23, 8, 19), Tile(2, -23, 23, 20, 40)},
                                       std::nullopt);
    EXPECT_EQ(ErrorOf([&] { unbought.Validate(&signed1); }), "ok");
    // Tile 1 ends at X 22 instead of 23, and it is part of the signed geometry.
    const StoreExpansionRules bought({Tile(0, -23, 23, -19, 7), Tile(1, -23, 22, 8, 19)}, std::nullopt);
    EXPECT_EQ(ErrorOf([&] { bought.Validate(&signed1); }),
              "Owned room geometry changed. Restore the previous table or explicitly migrate the save.");
}

TEST(StoreExpansionRulesTest, RestoreProgress) {
    const StoreExpansionRules legacy(Legacy(), std::nullopt);
    const auto restored = legacy.RestoreProgress(std::nullopt);
    EXPECT_EQ(restored.OpenedCount, 1);
    EXPECT_EQ(restored.PurchasedCount, 1);
    EXPECT_TRUE(restored.LegacyLayout);
    EXPECT_EQ(restored.GeometrySignature, "0:-23,23,-19,7;1:-23,23,8,19;");

    // Tile 1 ends at Z 20 instead of 19. Restoring without a save assumes that tile was bought, so
    // it is refused.
    const StoreExpansionRules moved({Tile(0, -23, 23, -19, 7), Tile(1, -23, 23, 8, 20)}, std::nullopt);
    EXPECT_EQ(ErrorOf([&] { moved.RestoreProgress(std::nullopt); }),
              "Legacy save needs its original purchased room geometry.");
    // With nothing purchased only tile 0 is compared, so the changed tile 1 does no harm and the
    // signature covers the base room alone.
    StoreExpansionProgress baseOnly;
    EXPECT_EQ(moved.RestoreProgress(baseOnly).GeometrySignature, "0:-23,23,-19,7;");
}

TEST(StoreExpansionRulesTest, CreateAreaCoversOpenedTiles) {
    auto rows = Legacy();
    // The members run MinX, MaxX, MinZ, MaxZ. The rectangles share the cell (0, -19), which is
    // also the entrance, so it reaches the passage from three places.
    rows[0].ReservedAccess = {{-1, 0, -19, -19}, {0, 0, -19, -18}};
    const StoreExpansionRules rules(rows, Site());
    StoreExpansionProgress progress;
    progress.PurchasedCount = 1;  // bought, not yet open
    const auto area = rules.CreateArea(progress);
    EXPECT_EQ(area.AreaId, "store.main");
    EXPECT_EQ((std::array{area.MinX, area.MaxX, area.MinZ, area.MaxZ}), (std::array{-23, 23, -19, 7}));
    EXPECT_EQ(area.AllowedCells->size(), 47u * 27u);
    EXPECT_TRUE(area.Contains(GridCell{23, 7}));
    EXPECT_FALSE(area.Contains(GridCell{0, 8}));
    // The reserved list keeps the shared cell twice; only the passage below drops repeats.
    EXPECT_EQ(area.ReservedAccessCells, (std::vector<GridCell>{{-1, -19}, {0, -19}, {0, -19}, {0, -18}}));
    EXPECT_EQ(area.EntranceCells, (std::vector<GridCell>{{0, -19}}));
    EXPECT_EQ(area.ExitCells, (std::vector<GridCell>{{1, -19}}));
    // Entrances, exits and reserved access are the protected passage, each cell once.
    EXPECT_EQ(area.PlacementBlockedCells, (std::vector<GridCell>{{0, -19}, {1, -19}, {-1, -19}, {0, -18}}));
    EXPECT_TRUE(area.BlockedCells.empty());
    const StoreExpansionRules fixed(rows, Site(), {{5, -10}, {6, -10}});
    EXPECT_EQ(fixed.CreateArea(progress).BlockedCells, (std::vector<GridCell>{{5, -10}, {6, -10}}));
    // Tile 0 ends at Z 7 and tile 1 starts at Z 8, so (0, 8) counts only once one expansion is
    // open. X 24 lies past both tiles.
    EXPECT_TRUE(fixed.IsInOpenedTiles(0, 23, 7));
    EXPECT_FALSE(fixed.IsInOpenedTiles(0, 0, 8));
    EXPECT_TRUE(fixed.IsInOpenedTiles(1, 0, 8));
    EXPECT_FALSE(fixed.IsInOpenedTiles(1, 24, 8));

    progress.OpenedCount = 1;
    EXPECT_EQ(rules.CreateArea(progress).MaxZ, 19);
    // Two opened against one purchased: CreateArea validates the progress itself and refuses it.
    progress.OpenedCount = 2;
    EXPECT_THROW(rules.CreateArea(progress), Foundation::ArgumentError);
    // The rows end at Z 19, below the default of 100, so MaxZ stays as it was.
    const auto import = rules.CreateImportArea();
    EXPECT_EQ((std::array{import.MinX, import.MaxX, import.MinZ, import.MaxZ}), (std::array{-100, 100, -100, 100}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// The last two expectations overflow at different steps: INT64_MAX + 1 in the sum, and INT64_MAX *
// 2 already in the product.
TEST(StoreExpansionRulesTest, DailyRentGrowsWithTheOpenedExpansions) {
    EXPECT_EQ(StoreExpansionRules::DailyRentCents(20000, 8000, 0), 20000);
    EXPECT_EQ(StoreExpansionRules::DailyRentCents(20000, 8000, 3), 44000);
    EXPECT_THROW(StoreExpansionRules::DailyRentCents(20000, 8000, -1), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(StoreExpansionRules::DailyRentCents(INT64_MAX, 1, 1), Foundation::OverflowError);
    EXPECT_THROW(StoreExpansionRules::DailyRentCents(0, INT64_MAX, 2), Foundation::OverflowError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
