/*
 * Exercises the placement grid and the player overlap test through small hand-built areas. The
 * helpers make rules, areas, poses and instances; a test adds instances to a grid, then asks for
 * validation results, service availability or rejection texts. Many expectations depend on what
 * earlier lines of the same test placed, moved or suspended, so statements within a test cannot be
 * reordered freely. Each test builds its own grids, and no state passes from one test to the next.
 */
#include "features/construction/shared/construction_grid.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

using Cells = std::vector<GridCell>;
using Error = ConstructionPlacementError;

// With the default maximum of 0 a rule sets no instance limit, which lets most tests place pieces
// without counting them.
RulePtr Rule(std::string id, Cells solid, Cells access = {}, std::int32_t maximum = 0, std::string area = "") {
    auto rule = std::make_shared<BuildableRuntimeRule>();
    rule->DefinitionId = std::move(id);
    rule->SolidCells = std::move(solid);
    rule->AccessCells = std::move(access);
    rule->MaximumInstances = maximum;
    rule->PlacementAreaId = std::move(area);
    return rule;
}

// Returns a mutable area so that a test can still set blocked, critical, exit or allowed cells,
// which it does before handing the area to a grid.
std::shared_ptr<ConstructionGridAreaRules> Area(std::string id, std::int32_t minX, std::int32_t maxX, std::int32_t minZ,
                                                std::int32_t maxZ, Cells entrances = {}) {
    auto area = std::make_shared<ConstructionGridAreaRules>();
    area->AreaId = std::move(id);
    area->MinX = minX;
    area->MaxX = maxX;
    area->MinZ = minZ;
    area->MaxZ = maxZ;
    area->EntranceCells = std::move(entrances);
    return area;
}

// The pose constructor folds turns into 0..3, so the raw count is assigned afterwards. That is how
// values such as -1, 5 and 7 reach the grid unfolded.
GridPoseDto Pose(std::int32_t x, std::int32_t z, std::int32_t turns = 0, std::string area = "store.main") {
    GridPoseDto pose(std::move(area), x, z, 0);
    pose.QuarterTurns = turns;  // as read from the wire
    return pose;
}

BuildableInstanceDto Instance(std::string id, std::string definition, GridPoseDto pose) {
    return {std::move(id), std::move(definition), std::move(pose)};
}

// One turn maps (x, z) to (z, -x): (-1, 0) becomes (0, 1), and the offset (5, 5) gives (5, 6).
// Turn counts work modulo 4, so -1, 3 and 7 agree. The output keeps footprint order and drops
// repeated cells.
TEST(ConstructionGridTest, TransformTurnsThenOffsets) {
    EXPECT_EQ(ConstructionGrid::Transform({{-1, 0}, {0, 0}}, Pose(5, 5, 1)), (Cells{{5, 6}, {5, 5}}));
    const Cells footprint{{-1, -1}, {0, -1}, {0, 0}, {1, 0}};
    const auto three = ConstructionGrid::Transform(footprint, Pose(2, 3, 3));
    EXPECT_EQ(ConstructionGrid::Transform(footprint, Pose(2, 3, -1)), three);
    EXPECT_EQ(ConstructionGrid::Transform(footprint, Pose(2, 3, 7)), three);
    EXPECT_EQ(ConstructionGrid::Transform(footprint, Pose(2, 3, 2)), (Cells{{3, 4}, {2, 4}, {2, 3}, {1, 3}}));
    EXPECT_TRUE(ConstructionGrid::Transform({}, Pose(1, 1)).empty());
    EXPECT_EQ(ConstructionGrid::Transform({{0, 0}, {0, 0}}, Pose(1, 1)), (Cells{{1, 1}}));
}

// The grid is also given a null area and one with a blank id; neither may break construction, and
// a pose naming the blank id is still an unknown area.
TEST(ConstructionGridTest, ValidateOrderOfChecks) {
    auto store = Area("store.main", 0, 9, 0, 9);
    store->BlockedCells = {{5, 5}};
    store->PlacementBlockedCells = {{7, 7}};
    ConstructionGrid grid({store, Area("stockroom.yard", 0, 9, 0, 9), nullptr, Area(" ", 0, 1, 0, 1)});
    const auto two = Rule("buildable.two", {{-1, 0}, {0, 0}});
    // Instance "a" covers (0, 0) and (1, 0). The object passed in lives only for this statement,
    // yet the Occupied case below still expects its cells to be taken.
    ASSERT_EQ(
        grid.Add(std::make_unique<BuildableInstanceDto>(Instance("a", "buildable.two", Pose(1, 0))).get(), two, false),
        Error::None);
    struct Case {
        RulePtr Rule;
        GridPoseDto Pose;
        bool Restoring;
        Error Result;
    };
    // The footprint of `two` reaches one cell to the left of its pose, so Pose(6, 5) hits the
    // blocked (5, 5), Pose(8, 7) the passage cell (7, 7), and Pose(2, 0) the occupied (1, 0). A
    // rule naming an area is accepted in that area alone, while `two` names none and fits both.
    // Restoring lifts the passage check.
    const Case cases[] = {
        {nullptr, Pose(3, 3), false, Error::UnknownArea},
        {two, Pose(3, 3, 0, "street.begging"), false, Error::UnknownArea},
        {two, Pose(3, 3, 0, " "), false, Error::UnknownArea},
        {Rule("r", {{0, 0}}, {}, 0, "stockroom.yard"), Pose(3, 3), false, Error::UnknownArea},
        {Rule("r", {{0, 0}}, {}, 0, "stockroom.yard"), Pose(3, 3, 0, "stockroom.yard"), false, Error::None},
        {two, Pose(3, 3), false, Error::None},
        {two, Pose(0, 3), false, Error::OutOfBounds},
        {two, Pose(0, 0), false, Error::OutOfBounds},  // also on "a": bounds decide first
        {two, Pose(6, 5), false, Error::BlockedCell},
        {two, Pose(8, 7), false, Error::ProtectedPassage},
        {two, Pose(8, 7), true, Error::None},
        {two, Pose(2, 0), false, Error::Occupied},
        {two, Pose(1, 0, 0, "stockroom.yard"), false, Error::None},  // other areas do not collide
        {two, Pose(INT32_MAX, INT32_MAX), false, Error::OutOfBounds},
        {two, Pose(INT32_MIN, 0, 5), false, Error::OutOfBounds},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(grid.Validate(cases[i].Rule.get(), cases[i].Pose, {}, cases[i].Restoring), cases[i].Result)
            << "case " << i;
    }
    // Of cells failing differently, the first in footprint order decides.
    EXPECT_EQ(grid.Validate(Rule("r", {{0, 0}, {1, 0}}).get(), Pose(5, 5), {}, false), Error::BlockedCell);
    // The first footprint cell lands on (10, 5), one past MaxX 9, although the second, (9, 5),
    // would be free.
    EXPECT_EQ(grid.Validate(Rule("r", {{1, 0}, {0, 0}}).get(), Pose(9, 5), {}, false), Error::OutOfBounds);
}

// Pins the order of the checks in Add: the instance id comes first, then the limit, then the
// cells. With a limit of 1 already used up, a repeated, null or blank instance still reports
// DuplicateInstance rather than InstanceLimit.
TEST(ConstructionGridTest, InstanceLimitAndBookkeeping) {
    ConstructionGrid grid({Area("store.main", 0, 9, 0, 9)});
    const auto limited = Rule("buildable.one", {{0, 0}}, {}, 1);
    const auto first = Instance("a", "buildable.one", Pose(1, 1));
    EXPECT_EQ(grid.Add(&first, limited, false), Error::None);
    EXPECT_EQ(grid.Add(&first, limited, false), Error::DuplicateInstance);
    EXPECT_EQ(grid.Add(nullptr, limited, false), Error::DuplicateInstance);
    const auto blank = Instance(" ", "buildable.one", Pose(2, 2));
    EXPECT_EQ(grid.Add(&blank, limited, false), Error::DuplicateInstance);
    const auto second = Instance("b", "buildable.one", Pose(50, 50));  // also out of bounds
    EXPECT_EQ(grid.Add(&second, limited, false), Error::InstanceLimit);
    // A move does not count the instance against its own limit, otherwise a rule with a maximum of
    // 1 could never be moved.
    EXPECT_EQ(grid.Move("a", Pose(4, 4)), Error::None);
    EXPECT_EQ(grid.Move("a", Pose(40, 4)), Error::OutOfBounds);
    EXPECT_EQ(grid.Move("zz", Pose(4, 4)), Error::MissingInstance);

    std::optional<BuildableInstanceDto> instance;
    RulePtr rule;
    ASSERT_TRUE(grid.TryGet("a", instance, rule));
    // The refused move to (40, 4) left the pose of the last successful move in place.
    EXPECT_EQ(instance->Pose, Pose(4, 4));
    EXPECT_EQ(rule, limited);
    EXPECT_EQ(grid.Instances(), (std::vector<BuildableInstanceDto>{Instance("a", "buildable.one", Pose(4, 4))}));
    EXPECT_TRUE(grid.CreateEmptyWithSameAreas().Instances().empty());
    // The new grid takes over the areas but neither the instances nor their count, so (4, 4) is
    // free again and the limit of 1 is unused.
    EXPECT_EQ(grid.CreateEmptyWithSameAreas().Validate(limited.get(), Pose(4, 4), {}, false), Error::None);

    // Import skips both the limit, already reached by "a", and the bounds, since 90 lies far past
    // 9. A repeated id is still refused, by an exception instead of an error value.
    grid.ImportValidated(Instance("far", "buildable.one", Pose(90, 90)), limited);  // no checks
    EXPECT_THROW(grid.ImportValidated(Instance("far", "buildable.one", Pose(1, 1)), limited),
                 Foundation::ArgumentError);
    ASSERT_TRUE(grid.Remove("far", instance, rule));
    EXPECT_EQ(instance->Pose, Pose(90, 90));
    ASSERT_TRUE(grid.Remove("a", instance, rule));
    // A failed Remove clears both outputs, so the values left by the previous successful call
    // cannot be mistaken for a result.
    EXPECT_FALSE(grid.Remove("a", instance, rule));
    EXPECT_FALSE(instance.has_value());
    EXPECT_EQ(rule, nullptr);
    EXPECT_FALSE(grid.TryGet("a", instance, rule));
    // With "a" and "far" gone the limit no longer applies, and the same instance that reported
    // InstanceLimit above now gets as far as the bounds check.
    EXPECT_EQ(grid.Add(&second, limited, false), Error::OutOfBounds);
}

// The flood starts from the entrances and spreads over cells that are neither solid nor outside
// the area. The wall fills column 1, so from (0, 0) only column 0 is reached.
TEST(ConstructionGridTest, FloodSeedsAndReach) {
    auto area = Area("store.main", 0, 2, 0, 2, {{0, 0}});
    const std::unordered_set<GridCell> wall{{1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(ConstructionGrid::Flood(*area, wall, {}), (std::unordered_set<GridCell>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_TRUE(ConstructionGrid::Flood(*area, {{0, 0}}, {}).empty());  // the only seed is solid

    auto critical = Area("store.main", 0, 2, 0, 0);
    critical->CriticalAccessCells = {{2, 0}, {0, 0}};
    // Without entrances only the first critical cell, (2, 0), is a seed. The third argument blocks
    // (1, 0) just as a solid cell would, so (0, 0) stays unreached although it is also listed as
    // critical.
    EXPECT_EQ(ConstructionGrid::Flood(*critical, {}, {{1, 0}}), (std::unordered_set<GridCell>{{2, 0}}));

    auto open = Area("store.main", 0, 2, 0, 0);
    // With neither entrances nor critical cells, the open cells themselves are the result. (5, 5)
    // is allowed but outside the bounds, (1, 0) is inside but not allowed, and (2, 0) is solid,
    // which leaves (0, 0).
    open->AllowedCells = std::unordered_set<GridCell>{{0, 0}, {2, 0}, {5, 5}};
    EXPECT_EQ(ConstructionGrid::Flood(*open, {{2, 0}}, {}), (std::unordered_set<GridCell>{{0, 0}}));
}

// Follows one checkout through the availability states as a wall is added, suspended and moved. A
// facility is ServiceBlocked when its access cell is covered or outside the area, and Disconnected
// when that cell is free but the flood from the entrance cannot reach it.
TEST(ConstructionGridTest, ServiceEvaluation) {
    // A 1-wide corridor store: entrance at (0, 0), rows z 0..4.
    ConstructionGrid grid({Area("store.main", 0, 0, 0, 4, {{0, 0}}), Area("stockroom.yard", 0, 9, 0, 9)});
    // The access cell lies at z - 1 from the pose, so a checkout at (0, 4) is served from (0, 3).
    const auto checkout = Rule("buildable.checkout", {{0, 0}}, {{0, -1}});
    const auto block = Rule("buildable.block", {{0, 0}});
    const auto front = Instance("checkout.1", "buildable.checkout", Pose(0, 4));  // served from (0, 3)
    ASSERT_EQ(grid.Add(&front, checkout, false), Error::None);
    EXPECT_EQ(grid.Availability("checkout.1"), FacilityAvailability::Available);

    const auto wall = Instance("block.1", "buildable.block", Pose(0, 1));
    ASSERT_EQ(grid.Add(&wall, block, false), Error::None);
    EXPECT_EQ(grid.Availability("checkout.1"), FacilityAvailability::Disconnected);
    // A rule without access cells needs no service, so the wall itself stays available while it
    // cuts off the checkout.
    EXPECT_EQ(grid.Availability("block.1"), FacilityAvailability::Available);
    // Suspending takes the wall's cells out of the evaluation without removing the instance, and
    // lifting the suspension brings the blockage back.
    grid.SetSuspended("block.1", true);
    EXPECT_EQ(grid.Availability("checkout.1"), FacilityAvailability::Available);
    EXPECT_EQ(grid.Availability("block.1"), FacilityAvailability::Available);
    grid.SetSuspended("block.1", false);
    EXPECT_EQ(grid.Availability("checkout.1"), FacilityAvailability::Disconnected);

    // A preview on the checkout's access cell blocks it; the preview is evaluated under its own id.
    auto preview = grid.EvaluateServices(block.get(), Pose(0, 3), {});
    // The wall at (0, 1) is still standing, so (0, 3) is both covered and unreachable;
    // ServiceBlocked takes precedence over Disconnected.
    EXPECT_EQ(preview.at("checkout.1"), FacilityAvailability::ServiceBlocked);
    EXPECT_EQ(preview.at("construction.preview"), FacilityAvailability::Available);
    // Moving the wall away (evaluated under its id) frees the checkout.
    auto moved = grid.EvaluateServices(block.get(), Pose(3, 3, 0, "stockroom.yard"), "block.1");
    // Passing the id "block.1" leaves out the wall's old cell (0, 1), so the corridor is open
    // again. Nothing is moved in the grid itself.
    EXPECT_EQ(moved.at("checkout.1"), FacilityAvailability::Available);
    EXPECT_EQ(moved.at("block.1"), FacilityAvailability::Available);

    // Access outside the area blocks service; an area without seeds never disconnects.
    const auto edge = Instance("checkout.2", "buildable.checkout", Pose(0, 0, 0, "stockroom.yard"));
    ASSERT_EQ(grid.Add(&edge, checkout, false), Error::None);
    // The access cell would be (0, -1), below MinZ 0.
    EXPECT_EQ(grid.Availability("checkout.2"), FacilityAvailability::ServiceBlocked);
    const auto inside = Instance("checkout.3", "buildable.checkout", Pose(5, 5, 0, "stockroom.yard"));
    ASSERT_EQ(grid.Add(&inside, checkout, false), Error::None);
    EXPECT_EQ(grid.Availability("checkout.3"), FacilityAvailability::Available);
    // An id the grid does not hold is reported as available, so this answer is no proof that the
    // instance exists.
    EXPECT_EQ(grid.Availability("missing"), FacilityAvailability::Available);
}

// Placement must leave a way from the entrance to the exit. The first bar fills two of the three
// cells in row 2, which makes (2, 2) the only gap.
TEST(ConstructionGridTest, PlacementThatCutsOffAnExitIsRefused) {
    // A 3-wide corridor: entrance at the bottom left, exit at the top right.
    auto store = Area("store.main", 0, 2, 0, 4, {{0, 0}});
    store->ExitCells = {{2, 4}};
    ConstructionGrid grid({store});
    const auto bar = Rule("buildable.bar", {{-1, 0}, {0, 0}});  // two cells wide
    const auto left = Instance("left", "buildable.bar", Pose(1, 2));
    ASSERT_EQ(grid.Add(&left, bar, false), Error::None);                      // (0, 2) and (1, 2): (2, 2) still open
    EXPECT_EQ(grid.Validate(bar.get(), Pose(1, 4), {}, false), Error::None);  // beside the exit, the way stays open
    const auto plug = Rule("buildable.plug", {{0, 0}});
    // The plug collides with nothing; it is refused only because it closes the last gap in row 2.
    EXPECT_EQ(grid.Validate(plug.get(), Pose(2, 2), {}, false), Error::CriticalAccessDisconnected);
    EXPECT_EQ(grid.DescribeRejection(plug.get(), Pose(2, 2), {}),
              "CriticalAccessDisconnected: critical access connectivity failed");
    // A restored layout is taken as it was; moving the blocker away validates against its own absence.
    EXPECT_EQ(grid.Validate(plug.get(), Pose(2, 2), {}, true), Error::None);
    // The moved bar covers (1, 2) and (2, 2) and reopens (0, 2). Without "left" being ignored, (1,
    // 2) would count as occupied by the bar's own old position.
    EXPECT_EQ(grid.Validate(bar.get(), Pose(2, 2), "left", false), Error::None);
    // Without exits (or without entrances) nothing is required.
    ConstructionGrid open({Area("store.main", 0, 2, 0, 4, {{0, 0}})});
    ASSERT_EQ(open.Add(&left, bar, false), Error::None);
    EXPECT_EQ(open.Validate(plug.get(), Pose(2, 2), {}, false), Error::None);
}

// The area sits at the lowest 32-bit columns, exactly where INT32_MAX + 1 would land if it
// wrapped. A plain 32-bit sum would therefore put the second cell inside the area.
TEST(ConstructionGridTest, FarPosesNeverWrapIntoAnArea) {
    // Cells are summed in 64 bits: a footprint reaching past the 32-bit range is pinned there, far outside.
    ConstructionGrid grid({Area("store.main", INT32_MIN, INT32_MIN + 4, 0, 4)});
    const auto wide = Rule("buildable.wide", {{0, 0}, {1, 0}});
    EXPECT_EQ(ConstructionGrid::Transform(wide->SolidCells, Pose(INT32_MAX, 0)),
              (Cells{{INT32_MAX, 0}}));  // both cells pinned to the same column
    // The pinned column INT32_MAX is still far outside the bounds, so pinning cannot make a pose
    // valid here.
    EXPECT_EQ(grid.Validate(wide.get(), Pose(INT32_MAX, 1), {}, false), Error::OutOfBounds);
    EXPECT_EQ(ConstructionGrid::Transform({{0, 1}}, Pose(0, INT32_MIN, 1)), (Cells{{1, INT32_MIN}}));
    // INT32_MIN has no 32-bit negation, so the first turn pins it to INT32_MAX; the third negates
    // that again and ends at -INT32_MAX, one above INT32_MIN.
    EXPECT_EQ(ConstructionGrid::Transform({{INT32_MIN, 0}}, Pose(0, 0, 3)), (Cells{{0, -INT32_MAX}}));
}

TEST(ConstructionGridTest, DescribeRejection) {
    auto store = Area("store.main", 0, 9, 0, 9);
    store->BlockedCells = {{5, 5}};
    store->PlacementBlockedCells = {{7, 7}};
    ConstructionGrid grid({store});
    // The maximum of 2 leaves room while only "a" is placed, so the cell texts can be checked
    // first; adding "b" then uses it up for the last expectation.
    const auto one = Rule("buildable.one", {{0, 0}}, {}, 2);
    const auto a = Instance("a", "buildable.one", Pose(1, 1));
    ASSERT_EQ(grid.Add(&a, one, false), Error::None);
    EXPECT_EQ(grid.DescribeRejection(one.get(), Pose(2, 2), {}), "");
    EXPECT_EQ(grid.DescribeRejection(nullptr, Pose(2, 2), {}), "UnknownArea: missing rule or area");
    EXPECT_EQ(grid.DescribeRejection(one.get(), Pose(10, 2), {}), "OutOfBounds: Solid outside opened area cell=(10,2)");
    EXPECT_EQ(grid.DescribeRejection(one.get(), Pose(5, 5), {}), "BlockedCell: Solid overlaps BlockedCell cell=(5,5)");
    EXPECT_EQ(grid.DescribeRejection(one.get(), Pose(7, 7), {}),
              "ProtectedPassage: Solid overlaps protected passage cell=(7,7)");
    EXPECT_EQ(grid.DescribeRejection(one.get(), Pose(1, 1), {}),
              "Occupied: Solid overlaps Solid cell=(1,1) blockerInstance=a blockerDefinition=buildable.one");
    const auto b = Instance("b", "buildable.one", Pose(3, 3));
    ASSERT_EQ(grid.Add(&b, one, false), Error::None);
    EXPECT_EQ(grid.DescribeRejection(one.get(), Pose(4, 4), {}), "InstanceLimit: critical access connectivity failed");
}

// A cell at (2, 2) with size 0.5 is centred at (1.0, 1.0). Its half size 0.25 and the default
// radius 0.35 add up to a reach of 0.6.
TEST(ConstructionPlayerOccupancyTest, SquareTestAtItsEdge) {
    const auto rule = Rule("r", {{0, 0}});
    const float reach = 0.25F + 0.35F;
    struct Case {
        float X, Z;
        bool Touches;
    };
    // Each axis is compared on its own and the edge counts as touching, so the corner at (1.6,
    // 1.6) is a hit although a circle of radius 0.35 there would miss the cell. Positions that are
    // not finite never touch.
    const Case cases[] = {
        {1.0F, 1.0F, true},
        {1.0F + reach, 1.0F + reach, true},
        {1.0F + reach + 0.001F, 1.0F, false},
        {1.0F, 1.0F - reach - 0.001F, false},
        {std::nanf(""), 1.0F, false},
        {INFINITY, 1.0F, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConstructionPlayerOccupancy::IntersectsSolid(rule.get(), Pose(2, 2), c.X, c.Z, 0.0F, 0.0F, 0.5F),
                  c.Touches)
            << c.X << "," << c.Z;
    }
    EXPECT_FALSE(ConstructionPlayerOccupancy::IntersectsSolid(nullptr, Pose(2, 2), 1.0F, 1.0F, 0, 0, 0.5F));
    // A cell size of 0 gives no area to touch, even with the player at the centre used above.
    EXPECT_FALSE(ConstructionPlayerOccupancy::IntersectsSolid(rule.get(), Pose(2, 2), 1.0F, 1.0F, 0, 0, 0.0F));
    // Negative radius counts as 0; the turn applies before the offset.
    EXPECT_FALSE(ConstructionPlayerOccupancy::IntersectsSolid(rule.get(), Pose(2, 2), 1.3F, 1.0F, 0, 0, 0.5F, -1.0F));
    const auto wide = Rule("r", {{1, 0}});
    // One turn maps the cell (1, 0) to (0, -1), centred at (0.0, -0.5). Unturned it would be
    // centred at (0.5, 0.0), and with radius 0 this point would miss it.
    EXPECT_TRUE(ConstructionPlayerOccupancy::IntersectsSolid(wide.get(), Pose(0, 0, 1), 0.0F, -0.5F, 0, 0, 0.5F, 0));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
