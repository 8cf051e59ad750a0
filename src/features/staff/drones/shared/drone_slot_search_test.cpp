/*
 * Pins the batch contents and the remembered state of both slot searches. The calls within a test
 * build on one another, because each Next moves the cursor or the sweep on; reordering them
 * changes the expected slots.
 */
#include "features/staff/drones/shared/drone_slot_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {
namespace {

std::vector<std::string> Slots(int count) {
    std::vector<std::string> slots;
    for (int i = 0; i < count; ++i) {
        slots.push_back("rack.slot." + std::to_string(i));
    }
    return slots;
}

std::vector<std::string> Pick(const std::vector<std::string>& slots, const std::vector<int>& indices) {
    std::vector<std::string> picked;
    for (const int i : indices) {
        picked.push_back(slots[static_cast<std::size_t>(i)]);
    }
    return picked;
}

TEST(DroneSlotSearchCursor, RotatesNineAtATimePerBox) {
    DroneSlotSearchCursor cursor;
    const auto ten = Slots(10);
    EXPECT_EQ(cursor.Next("box.1", ten), Pick(ten, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The second batch starts at slot 9 and wraps, so the third starts at (9 + 9) % 10 = 8.
    EXPECT_EQ(cursor.Next("box.1", ten), Pick(ten, {9, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(cursor.Next("box.1", ten).front(), ten[8]);
    EXPECT_EQ(cursor.Next("box.2", ten).front(), ten[0]);  // its own cursor

    const auto three = Slots(3);
    EXPECT_EQ(cursor.Next("box.3", three), three);
    EXPECT_EQ(cursor.Next("box.3", three), three);
    // An empty list leaves the stored cursor alone, so box.3 is still among the three boxes
    // tracked below.
    EXPECT_TRUE(cursor.Next("box.3", {}).empty());

    EXPECT_EQ(cursor.TrackedBoxCount(), 3u);
    cursor.Retain({"box.2"});
    EXPECT_EQ(cursor.TrackedBoxCount(), 1u);
    // Without the Retain above, the fourth batch for box.1 would start at (8 + 9) % 10 = 7.
    EXPECT_EQ(cursor.Next("box.1", ten).front(), ten[0]);
    EXPECT_THROW(cursor.Next("", ten), Foundation::ArgumentError);
}

TEST(DroneCargoStorageSearch, SweepsOnceWithThePreferredSlotInEveryBatch) {
    DroneCargoStorageSearch search;
    const auto twenty = Slots(20);
    // Starting from true lets the first EXPECT_FALSE show that Next writes the flag.
    bool complete = true;
    EXPECT_EQ(search.Next("box.1", "", twenty, complete).size(), 9u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(search.Next("box.1", "", twenty, complete), Pick(twenty, {9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_FALSE(complete);
    EXPECT_EQ(search.Next("box.1", "", twenty, complete), Pick(twenty, {18, 19}));
    EXPECT_TRUE(complete);
    EXPECT_EQ(search.Next("box.1", "", twenty, complete).front(), twenty[0]);  // a new sweep

    DroneCargoStorageSearch preferred;
    // The preferred slot takes one of the nine places and is marked first, so the sweep skips 5
    // and adds eight others.
    EXPECT_EQ(preferred.Next("box.1", twenty[5], twenty, complete), Pick(twenty, {5, 0, 1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(preferred.Next("box.1", twenty[5], twenty, complete).front(), twenty[5]);
    // A new held box starts again.
    EXPECT_EQ(preferred.Next("box.2", "", twenty, complete).front(), twenty[0]);
    EXPECT_THROW(preferred.Next("", "", twenty, complete), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::Shared
