/*
 * Checks how table rows become runtime rules, along with the small types that the compiler and the
 * placement grid build on: refunds, cells and their hash, stockroom slots, starter buildings,
 * outdoor regions and area bounds. Rows are built in code by Row and Service, then compiled
 * through Compile, or through CompileError where a refusal is expected. Cell lists are compared as
 * vectors, so their order is part of what is tested.
 */
#include <gtest/gtest.h>

#include <climits>
#include <unordered_set>

#include "features/construction/shared/buildable_definition.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// The refund of 40 percent differs from the rule's default of 50, so a value that was not copied
// shows up in the comparison.
BuildableData Row(std::string id, std::int32_t width, std::int32_t depth, std::int32_t front = 0,
                  std::int32_t back = 0) {
    BuildableData row;
    row.DefinitionId = std::move(id);
    row.DisplayName = "货架";
    row.FootprintWidthCells = width;
    row.FootprintDepthCells = depth;
    row.FrontAccessDepthCells = front;
    row.BackAccessDepthCells = back;
    row.PurchasePriceCents = 1000;
    row.RefundPercent = 40;
    row.MaximumInstances = 3;
    row.Retired = true;
    return row;
}

// The arguments put the rectangle first and the label last, while the struct takes the label
// first; the default turns and label are valid, so a case needs to give only what it tests.
FacilityServiceData Service(std::int32_t minX, std::int32_t maxX, std::int32_t minZ, std::int32_t maxZ,
                            std::int32_t standX, std::int32_t standZ, std::int32_t turns = 0,
                            std::string label = "排队") {
    return FacilityServiceData{std::move(label), minX, maxX, minZ, maxZ, standX, standZ, turns};
}

std::shared_ptr<const BuildableRuntimeRule> Compile(const BuildableData& row) {
    // The temporary definition copies the row and the rule copies what it needs, so the returned
    // rule outlives both.
    return BuildableRuleCompiler::CompileRule(BuildableDefinition(&row));
}

// Only InvalidOperationError becomes text; "compiled" stands for success, so accepted and refused
// cases can share one table.
std::string CompileError(const BuildableData& row) {
    try {
        Compile(row);
    } catch (const Foundation::InvalidOperationError& error) {
        return error.Message();
    }
    return "compiled";
}

using Cells = std::vector<GridCell>;

TEST(BuildableRuleCompilerTest, FootprintAndCopiedValues) {
    const auto rule = Compile(Row("buildable.x", 2, 3));
    // Width 2 starts at x -1 and depth 3 at z -1. The outer loop runs over x and the inner one
    // over z, which gives this order.
    EXPECT_EQ(rule->SolidCells, (Cells{{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}}));
    EXPECT_TRUE(rule->AccessCells.empty());
    EXPECT_EQ(rule->DefinitionId, "buildable.x");
    EXPECT_TRUE(rule->Retired);
    EXPECT_EQ(rule->MaximumInstances, 3);
    EXPECT_EQ(rule->PurchasePriceCents, 1000);
    EXPECT_EQ(rule->RefundPercent, 40);
    // 1000 / 100 * 40 = 400, with no remainder to add.
    EXPECT_EQ(rule->RefundCents(), 400);

    const auto row = Row("buildable.x", 2, 3);
    // Width 2 gives 0.5 - 1 = -0.5 and depth 3 gives 1 - 1 = 0.
    EXPECT_EQ(BuildableDefinition(&row).FootprintCenterCells(), (std::array<float, 2>{-0.5F, 0.0F}));
    const auto odd = Row("buildable.x", 3, 4);
    EXPECT_EQ(BuildableDefinition(&odd).FootprintCenterCells(), (std::array<float, 2>{0.0F, -0.5F}));
}

TEST(BuildableRuleCompilerTest, FrontAndBackAccessFollowEachColumn) {
    // Within a column the front cells come first, nearest to the footprint first, and then the
    // back cells.
    EXPECT_EQ(Compile(Row("b", 1, 1, 2, 1))->AccessCells, (Cells{{0, -1}, {0, -2}, {0, 1}}));
    // Width 2, depth 2: x0 = -1, z0 = -1; front at z -2, back at z 1.
    EXPECT_EQ(Compile(Row("b", 2, 2, 1, 1))->AccessCells, (Cells{{-1, -2}, {-1, 1}, {0, -2}, {0, 1}}));
}

TEST(BuildableRuleCompilerTest, ServiceAreasReplaceFrontAndBackAccess) {
    // Front and back depths of 3 are set on purpose: none of their cells may appear in the result.
    auto row = Row("b", 2, 1, 3, 3);
    // The first area contributes four cells, x -1..0 by z -2..-1. The second covers (0, -1) and
    // (1, -1) and adds only the latter.
    row.ServiceAreas = {Service(-1, 0, -2, -1, 0, -1), Service(0, 1, -1, -1, 1, -1, 3)};
    // The second area repeats (0, -1); x 1 lies beside the footprint (x -1..0).
    EXPECT_EQ(Compile(row)->AccessCells, (Cells{{-1, -2}, {-1, -1}, {0, -2}, {0, -1}, {1, -1}}));
}

TEST(BuildableRuleCompilerTest, ServiceAreaLimits) {
    struct Case {
        FacilityServiceData Area;
        std::string Result;
    };
    const std::string invalid = "b: invalid service area/standing point";
    // The footprint is the single cell (0, 0), so areas from x 1 on stay clear of it. The
    // full-range case crosses that cell too, but is refused for its size first.
    const Case cases[] = {
        {Service(1, 32, 0, 31, 1, 0), "compiled"},    // 1,024 cells
        {Service(1, 1025, 0, 0, 1, 0), invalid},      // 1,025 cells
        {Service(1, 32, 0, 31, 32, 31), "compiled"},  // stand on the far corner
        {Service(1, 3, 0, 0, 0, 0), invalid},         // stand left of the rectangle
        {Service(1, 3, 0, 0, 2, 1), invalid},         // stand behind it
        {Service(3, 1, 0, 0, 2, 0), invalid},         // inverted columns
        {Service(1, 3, 1, 0, 2, 0), invalid},         // inverted rows
        {Service(1, 3, 0, 0, 2, 0, 3), "compiled"},
        {Service(1, 3, 0, 0, 2, 0, 4), invalid},
        {Service(1, 3, 0, 0, 2, 0, -1), invalid},
        {Service(1, 3, 0, 0, 2, 0, 0, " "), invalid},
        {Service(1, 3, 0, 0, 2, 0, 0, ""), invalid},
        {Service(INT32_MIN, INT32_MAX, 0, 0, 0, 0), invalid},  // cell count beyond 32 bits
        {Service(0, 1, 0, 0, 1, 0), "b: service area overlaps solid"},
    };
    for (const auto& c : cases) {
        auto row = Row("b", 1, 1);
        row.ServiceAreas = {c.Area};
        EXPECT_EQ(CompileError(row), c.Result) << c.Area.MinX << ".." << c.Area.MaxX;
    }
}

TEST(BuildableRuleCompilerTest, PlacementAreaFollowsTheDefinition) {
    // Ids are matched with case: the capital B in the last one makes it an ordinary store
    // building.
    const std::pair<std::string, std::string> cases[] = {
        {"buildable.storage.box_rack", "stockroom.yard"},
        {"buildable.drone.pad", "stockroom.yard"},
        {"buildable.begging.stall", "street.begging"},
        {"buildable.decor.plant", "store.main"},
        {"Buildable.drone.pad", "store.main"},
    };
    for (const auto& [id, area] : cases) {
        EXPECT_EQ(Compile(Row(id, 1, 1))->PlacementAreaId, area) << id;
    }
}

TEST(BuildableRuntimeRuleTest, RefundCentsClampsAndTruncates) {
    struct Case {
        std::int64_t Price;
        std::int32_t Percent;
        std::int64_t Refund;
    };
    // Small prices show the truncation: 1 at 99 percent gives 0 + 99 / 100 = 0. LLONG_MAX has the
    // remainder 7 after division by 100, so at 50 percent 350 / 100 adds 3 to 4611686018427387900.
    // Multiplying the whole price by the percentage first would overflow.
    const Case cases[] = {
        {1000, 50, 500},
        {999, 50, 499},
        {1, 99, 0},
        {1000, 150, 1000},
        {1000, -5, 0},
        {0, 100, 0},
        {1000, 100, 1000},
        {LLONG_MAX, 100, LLONG_MAX},
        {LLONG_MAX, 50, 4611686018427387903},
    };
    for (const auto& c : cases) {
        BuildableRuntimeRule rule;
        rule.PurchasePriceCents = c.Price;
        rule.RefundPercent = c.Percent;
        EXPECT_EQ(rule.RefundCents(), c.Refund) << c.Price << " " << c.Percent;
    }
    EXPECT_EQ(BuildableRuntimeRule{}.RefundPercent, 50);
}

TEST(BuildableDefinitionTest, UnboundDefinitionRefusesRowValues) {
    // Only the id is given, so there is no row; the values checked at the end are packaged
    // defaults that can be read without one.
    BuildableDefinition definition("buildable.x");
    try {
        (void)definition.DisplayName();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Building is not bound to JSON: buildable.x");
    }
    EXPECT_THROW(BuildableDefinition(static_cast<const BuildableData*>(nullptr)), Foundation::ArgumentNullError);
    EXPECT_EQ(definition.IconViewAngles(), (std::array<float, 3>{25.0F, -35.0F, 0.0F}));
    EXPECT_FLOAT_EQ(definition.IconPadding(), 0.12F);
}

TEST(GridCellTest, EqualityAndHash) {
    EXPECT_EQ((GridCell{1, 2}), (GridCell{1, 2}));
    EXPECT_NE((GridCell{1, 2}), (GridCell{2, 1}));
    // Fixes the exact hash of one cell, 397 ^ 2 = 399, so a change of the formula is noticed here.
    EXPECT_EQ(std::hash<GridCell>{}(GridCell{1, 2}), static_cast<std::size_t>(397 ^ 2));
}

TEST(StockroomConstructionTest, TryParseSlot) {
    struct Case {
        std::string Slot;
        bool Ok;
        std::string Rack;
        std::int32_t Index;
    };
    // Slot numbers in the text run from 1 to 18 and become indexes 0 to 17. Only the plain decimal
    // form is accepted: no leading zero, sign or blank, and a number too large for the type is
    // refused. The last case shows that the split is at the final ".slot.", so a rack id may
    // contain that text itself.
    const Case cases[] = {
        {"rack.a.slot.18", true, "rack.a", 17},
        {"rack.a.slot.1", true, "rack.a", 0},
        {"rack.a.slot.19", false, "", -1},
        {"rack.a.slot.0", false, "", -1},
        {"rack.a.slot.07", false, "", -1},
        {"rack.a.slot.+7", false, "", -1},
        {"rack.a.slot. 7", false, "", -1},
        {"rack.a.slot.7 ", false, "", -1},
        {"rack.a.slot.", false, "", -1},
        {"rack.a.slot.99999999999", false, "", -1},
        {".slot.3", false, "", -1},
        {"rack.a", false, "", -1},
        {"", false, "", -1},
        {"rack.slot.4.slot.2", true, "rack.slot.4", 1},
    };
    for (const auto& c : cases) {
        // Both outputs start with leftover values, so the failing cases show that they are reset
        // to an empty rack and -1.
        std::string rack = "stale";
        std::int32_t index = 5;
        EXPECT_EQ(StockroomConstruction::TryParseSlot(c.Slot, rack, index), c.Ok) << c.Slot;
        EXPECT_EQ(rack, c.Rack) << c.Slot;
        EXPECT_EQ(index, c.Index) << c.Slot;
    }
}

TEST(StockroomConstructionTest, StarterBuildings) {
    // The ids and positions are fixed here as literals, so moving a starter building means
    // changing this test too.
    EXPECT_EQ(StockroomConstruction::CreateStarterRack(),
              (BuildableInstanceDto{"stockroom.starter.rack", "buildable.storage.box_rack",
                                    GridPoseDto("stockroom.yard", 28, 0, 0)}));
    EXPECT_EQ(StockroomConstruction::CreateStarterDrone(),
              (BuildableInstanceDto{"stockroom.starter.drone", "buildable.drone.pad",
                                    GridPoseDto("stockroom.yard", 36, -4, 0)}));
}

ConstructionGridAreaRules Region(std::int32_t minX, std::int32_t maxX, std::int32_t minZ, std::int32_t maxZ) {
    ConstructionGridAreaRules region;
    region.AreaId = "street.begging";
    region.MinX = minX;
    region.MaxX = maxX;
    region.MinZ = minZ;
    region.MaxZ = maxZ;
    return region;
}

TEST(OutdoorConstructionTest, CombineJoinsRegions) {
    auto left = Region(0, 2, 0, 0);
    // (1, 0) is a cell of this region, while (5, 0) lies outside it and belongs to the second one.
    left.BlockedCells = {{1, 0}, {5, 0}};
    left.PlacementBlockedCells = {{0, 0}};
    auto right = Region(5, 6, -1, 0);
    // (0, 0) is repeated from the first region and must appear only once in the combined list.
    right.PlacementBlockedCells = {{0, 0}, {6, 0}};
    auto covering = Region(1, 1, 0, 0);  // covers a cell blocked by `left`

    const auto area = OutdoorConstruction::Combine({left, right, covering});
    EXPECT_EQ(area.AreaId, "street.begging");
    // The bounds enclose all regions, so they also include gaps such as (3, 0); the allowed set is
    // what keeps those out.
    EXPECT_EQ((std::array{area.MinX, area.MaxX, area.MinZ, area.MaxZ}), (std::array{0, 6, -1, 0}));
    EXPECT_EQ(area.PlacementBlockedCells, (Cells{{0, 0}, {6, 0}}));
    // Blocked cells are already taken out of the allowed set, so none are passed on.
    EXPECT_TRUE(area.BlockedCells.empty());
    // (1, 0) is present because the third region offers it, and (5, 0) because the second does. A
    // region's blocked cells remove only what that region itself contributes.
    const std::unordered_set<GridCell> expected{{0, 0}, {1, 0}, {2, 0}, {5, -1}, {5, 0}, {6, -1}, {6, 0}};
    EXPECT_EQ(*area.AllowedCells, expected);
    EXPECT_FALSE(area.Contains(GridCell{3, 0}));
    // Without the covering region nothing offers (1, 0), so the block on it takes effect.
    EXPECT_FALSE(OutdoorConstruction::Combine({left, right}).Contains(GridCell{1, 0}));
}

TEST(OutdoorConstructionTest, CombineEdges) {
    const auto empty = OutdoorConstruction::Combine({});
    // The extreme cells are included to show that the empty result has no bounds that would admit
    // them.
    for (const auto cell : {GridCell{0, 0}, GridCell{INT32_MAX, INT32_MAX}, GridCell{INT32_MIN, INT32_MIN}}) {
        EXPECT_FALSE(empty.Contains(cell));
    }
    // 100 by 100 gives 10,000 cells, which is accepted; the first bad region below has 10,001.
    EXPECT_EQ(OutdoorConstruction::Combine({Region(0, 99, 0, 99)}).AllowedCells->size(), 10000u);
    for (const auto& bad :
         {Region(0, 10000, 0, 0), Region(1, 0, 0, 0), Region(0, 0, 1, 0), Region(INT32_MIN, INT32_MAX, 0, 0)}) {
        try {
            // A valid region comes first, so the check has to reach the later ones as well.
            OutdoorConstruction::Combine({Region(0, 1, 0, 1), bad});
            ADD_FAILURE() << bad.MinX << ".." << bad.MaxX;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.Message(), "Invalid outdoor placement region.");
        }
    }
}

TEST(ConstructionGridAreaRulesTest, ContainsAndStoreMain) {
    // The defaults span 0..39 on both axes, with both ends included.
    ConstructionGridAreaRules rules;
    EXPECT_EQ(rules.AreaId, "store.main");
    EXPECT_TRUE(rules.Contains(GridCell{0, 0}));
    EXPECT_TRUE(rules.Contains(GridCell{39, 39}));
    EXPECT_FALSE(rules.Contains(GridCell{40, 0}));
    EXPECT_FALSE(rules.Contains(GridCell{0, -1}));
    // With an allowed set, a cell must be both in the set and within the bounds.
    rules.AllowedCells = std::unordered_set<GridCell>{{1, 1}, {50, 50}};
    EXPECT_TRUE(rules.Contains(GridCell{1, 1}));
    EXPECT_FALSE(rules.Contains(GridCell{0, 0}));
    EXPECT_FALSE(rules.Contains(GridCell{50, 50}));  // allowed but outside the bounds

    const auto store = ConstructionGridAreaRules::CreateStoreMain();
    // The store's own rules reach to negative x, unlike the defaults, and x -100 is the last
    // column on that side.
    EXPECT_TRUE(store.Contains(GridCell{-100, 100}));
    EXPECT_FALSE(store.Contains(GridCell{-101, 0}));
    EXPECT_FALSE(store.AllowedCells.has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
