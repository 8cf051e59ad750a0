#include "features/construction/shared/store_room_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "features/construction/shared/buildable_catalog_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

using Wall = StoreRoomLayout::Wall;

StoreExpansionData Tile(std::int32_t number, std::int32_t minX, std::int32_t maxX, std::int32_t minZ,
                        std::int32_t maxZ) {
    StoreExpansionData tile;
    tile.Number = number;
    tile.MinX = minX;
    tile.MaxX = maxX;
    tile.MinZ = minZ;
    tile.MaxZ = maxZ;
    tile.PriceCents = number == 0 ? 0 : 100;
    return tile;
}

TEST(StoreRoomLayoutTest, TilesStackedAlongZ) {
    // Two 1 x 1 m tiles, one behind the other: side walls merge over both, one wall between them.
    const StoreExpansionRules rules({Tile(0, 0, 1, 0, 1), Tile(1, 0, 1, 2, 3)}, std::nullopt);
    const std::vector<Wall> expected = {
        {false, -0.25F, -0.25F, 1.75F, -1, 0},  // west
        {false, 0.75F, -0.25F, 1.75F, 1, 0},    // east
        {true, -0.25F, -0.25F, 0.75F, -1, 0},   // front
        {true, 0.75F, -0.25F, 0.75F, 1, 1},     // between the tiles, until tile 1 opens
        {true, 1.75F, -0.25F, 0.75F, 1, 0},     // rear
    };
    EXPECT_EQ(StoreRoomLayout::Walls(rules), expected);
}

TEST(StoreRoomLayoutTest, TouchingTilesShareOneInnerWallAndOutlineTheirUnion) {
    // Tile 1 beside tile 0 along x, half as deep: the inner wall covers only the shared edge.
    const StoreExpansionRules rules({Tile(0, 0, 3, 0, 3), Tile(1, 4, 5, 0, 1)}, std::nullopt);
    const auto walls = StoreRoomLayout::Walls(rules);
    std::size_t inner = 0;
    for (const auto& wall : walls) {
        if (wall.OpensAt == 1) {
            ++inner;
            EXPECT_EQ(wall, (Wall{false, 1.75F, -0.25F, 0.75F, 1, 1}));
        }
    }
    EXPECT_EQ(inner, 1u);
    // Tile 0's east wall above tile 1 is an outside wall; tile 1's east and rear walls close the outline.
    EXPECT_NE(std::find(walls.begin(), walls.end(), Wall{false, 1.75F, 0.75F, 1.75F, 1, 0}), walls.end());
    EXPECT_NE(std::find(walls.begin(), walls.end(), Wall{false, 2.75F, -0.25F, 0.75F, 1, 0}), walls.end());
    EXPECT_NE(std::find(walls.begin(), walls.end(), Wall{true, 0.75F, 1.75F, 2.75F, 1, 0}), walls.end());
    // Front walls of both tiles merge into one run.
    EXPECT_NE(std::find(walls.begin(), walls.end(), Wall{true, -0.25F, -0.25F, 2.75F, -1, 0}), walls.end());
}

TEST(StoreRoomLayoutTest, ButtJointsGrowOuterAndShrinkInnerCorners) {
    const StoreExpansionRules rules({Tile(0, 0, 3, 0, 3), Tile(1, 4, 5, 0, 1)}, std::nullopt);
    const auto joined = StoreRoomLayout::WithButtJoints(StoreRoomLayout::Walls(rules), 0.2F);
    const auto find = [&](bool horizontal, float line, float start) {
        for (const auto& wall : joined) {
            if (wall.Horizontal == horizontal && wall.Line == line && wall.Start == start) {
                return wall;
            }
        }
        return Wall{};
    };
    // Outer corners: the front wall grows at both ends; vertical walls keep their length.
    EXPECT_FLOAT_EQ(find(true, -0.25F, -0.45F).End, 2.95F);
    EXPECT_FLOAT_EQ(find(false, -0.25F, -0.25F).End, 1.75F);
    // Tile 1's rear wall (1.75 to 2.75) shrinks at the inner corner with tile 0's east wall and grows at its
    // outer east corner.
    const auto rear = find(true, 0.75F, 1.75F + 0.2F);
    EXPECT_FLOAT_EQ(rear.End, 2.95F);
    // The inner wall is not an outside wall and keeps its extent.
    EXPECT_FLOAT_EQ(find(false, 1.75F, -0.25F).End, 0.75F);
    // A wall joined down to nothing is dropped.
    EXPECT_TRUE(
        StoreRoomLayout::WithButtJoints({Wall{true, 0.0F, 0.0F, 0.3F, 1, 0}, Wall{false, 0.0F, -1.0F, 0.0F, 1, 0},
                                         Wall{false, 0.3F, -1.0F, 0.0F, -1, 0}},
                                        0.2F)
            .size() == 2u);
}

TEST(StoreRoomLayoutTest, PackagedTableGivesClosedOutline) {
    auto catalog = Testing::DefaultBuildableCatalog();
    const auto walls = StoreRoomLayout::Walls(catalog->ExpansionRules());
    // Each expansion is closed off from the tiles before it by at least one connection wall.
    for (std::int32_t n = 1; n <= catalog->ExpansionRules().Count(); ++n) {
        EXPECT_TRUE(std::any_of(walls.begin(), walls.end(), [&](const Wall& wall) { return wall.OpensAt == n; })) << n;
    }
    // Every cell column of the table has exactly one front and one rear outside edge.
    float horizontal = 0.0F;
    for (const auto& wall : walls) {
        if (wall.Horizontal && wall.OpensAt == 0) {
            horizontal += wall.End - wall.Start;
        }
    }
    EXPECT_FLOAT_EQ(horizontal, 2.0F * 0.5F * (39 + 23 + 1));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
