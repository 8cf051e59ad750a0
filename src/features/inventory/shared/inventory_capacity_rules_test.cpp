/*
 * Checks the capacity arithmetic on its own and then the walk over shelves. The first tests call
 * ValidPercent and Effective with plain numbers, including the values on both sides of the 32-bit
 * limit. The fixture tests run Apply on two small shelves held in the fixture and compare whole
 * lanes, so an unexpected change to quantity, label or revision also fails. GoogleTest builds a
 * new fixture for each test, so edits to the shelves do not carry over.
 */
#include "features/inventory/shared/inventory_capacity_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
namespace {

// The last revision a lane can hold; one more increment would wrap to 0.
constexpr std::uint32_t MaxRevision = std::numeric_limits<std::uint32_t>::max();

TEST(InventoryCapacityRulesTest, ValidPercentsAreExactlyTheThreeTiers) {
    for (const std::int32_t percent : {100, 125, 150}) {
        EXPECT_TRUE(InventoryCapacityRules::ValidPercent(percent)) << percent;
    }
    // Covers the neighbours of each tier, so a range check in place of the exact comparison would
    // fail here.
    for (const std::int32_t percent : {0, 99, 101, 120, 124, 126, 149, 151, 200, -100}) {
        EXPECT_FALSE(InventoryCapacityRules::ValidPercent(percent)) << percent;
    }
}

TEST(InventoryCapacityRulesTest, EffectiveRoundsUpExactly) {
    struct Case {
        std::int32_t Base, Percent, Expected;
    };
    // Mixes exact results with fractions that must go up: 10 at 125 is 12.5 and becomes 13, 1 at
    // 125 is 1.25 and becomes 2. The last row is the largest base that fits at 150.
    for (const auto& c : std::vector<Case>{{10, 100, 10},
                                           {10, 125, 13},
                                           {10, 150, 15},
                                           {7, 100, 7},
                                           {7, 125, 9},
                                           {7, 150, 11},
                                           {1, 100, 1},
                                           {1, 125, 2},
                                           {1, 150, 2},
                                           {4, 125, 5},
                                           {1431655764, 150, 2147483646}}) {
        EXPECT_EQ(InventoryCapacityRules::Effective(c.Base, c.Percent), c.Expected) << c.Base << " at " << c.Percent;
    }
    // The largest base at 100 must come back unchanged, which holds only if the product and the
    // added 99 are computed in more than 32 bits.
    EXPECT_EQ(InventoryCapacityRules::Effective(std::numeric_limits<std::int32_t>::max(), 100),
              std::numeric_limits<std::int32_t>::max());
}

TEST(InventoryCapacityRulesTest, EffectiveRefusesBadInputAndOverflow) {
    for (const auto& [base, percent] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 100}, {-1, 125}, {10, 120}, {10, 0}, {std::numeric_limits<std::int32_t>::min(), 100}}) {
        // A try block instead of EXPECT_THROW, because the message is compared too; ADD_FAILURE
        // reports a pair that did not throw.
        try {
            (void)InventoryCapacityRules::Effective(base, percent);
            ADD_FAILURE() << base << " at " << percent << " was accepted";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid shelf capacity rule.");
        }
    }
    // One above the last accepted base: 1431655765 at 150 is 2147483647.5, which rounds up to
    // 2147483648, one past the limit.
    EXPECT_THROW((void)InventoryCapacityRules::Effective(1431655765, 150), Foundation::OverflowError);
    EXPECT_THROW((void)InventoryCapacityRules::Effective(std::numeric_limits<std::int32_t>::max(), 125),
                 Foundation::OverflowError);
}

class InventoryCapacityApplyTest : public ::testing::Test {
protected:
    static ShelfLaneStateDto Lane(std::string id, std::string product, std::int32_t quantity, std::int32_t capacity,
                                  std::uint32_t revision) {
        return ShelfLaneStateDto{std::move(id), std::move(product), quantity, capacity, revision};
    }

    // Passed to Apply as the base lookup. At 125 the two bases give 25 and 13, at 150 they give 30
    // and 15.
    static std::int32_t Base(std::string_view productId) { return productId == "product.big" ? 20 : 10; }

    // The lanes cover a labelled lane to be raised, an unlabelled one, and one already at 25, its
    // target for 125. Both shelves have a lane.1, so the second shelf shows that the walk goes
    // beyond the first.
    std::vector<ShelfFixtureStateDto> _shelves{
        ShelfFixtureStateDto{"shelf.1",
                             InventoryStorageType::Ambient,
                             {},
                             {
                                 Lane("lane.1", "product.small", 10, 10, 3),
                                 Lane("lane.2", "", 0, 0, 0),
                                 Lane("lane.3", "product.big", 4, 25, 7),
                             }},
        ShelfFixtureStateDto{"shelf.2", InventoryStorageType::Frozen, {}, {Lane("lane.1", "product.small", 0, 10, 0)}},
    };
};

TEST_F(InventoryCapacityApplyTest, RaisesLabelledLanesToTheTierAndLeavesOthersAlone) {
    InventoryCapacityRules::Apply(_shelves, Base, 125);
    EXPECT_EQ(_shelves[0].Lanes[0], Lane("lane.1", "product.small", 10, 13, 4));
    EXPECT_EQ(_shelves[0].Lanes[1], Lane("lane.2", "", 0, 0, 0)) << "unlabelled lanes keep capacity 0";
    EXPECT_EQ(_shelves[0].Lanes[2], Lane("lane.3", "product.big", 4, 25, 7)) << "already right: revision stays";
    EXPECT_EQ(_shelves[1].Lanes[0], Lane("lane.1", "product.small", 0, 13, 1));

    InventoryCapacityRules::Apply(_shelves, Base, 125);
    EXPECT_EQ(_shelves[0].Lanes[0].Revision, 4u) << "a second run changes nothing";
}

TEST_F(InventoryCapacityApplyTest, LoweringBelowTheUnitsOnALaneIsUnsafe) {
    // 15 is what base 10 gives at 150. Going back to 100 targets 10, which cannot hold the 11
    // units set below.
    _shelves[0].Lanes[0].Capacity = 15;
    _shelves[0].Lanes[0].Quantity = 11;
    _shelves[0].Lanes[2].Capacity = 30;  // would be lowered to 20 first
    EXPECT_THROW(
        {
            try {
                InventoryCapacityRules::Apply(_shelves, Base, 100);
            } catch (const Foundation::InvalidOperationError& error) {
                EXPECT_STREQ(error.what(), "Unsafe shelf capacity transition.");
                // Thrown again so that the surrounding EXPECT_THROW still sees the exception after
                // its message was compared.
                throw;
            }
        },
        Foundation::InvalidOperationError);
    // The walk stops at the unsafe lane; lanes after it are untouched.
    EXPECT_EQ(_shelves[0].Lanes[2].Capacity, 30);

    // With 10 units the target of 10 is no longer below the quantity, so the same call now
    // succeeds.
    _shelves[0].Lanes[0].Quantity = 10;
    InventoryCapacityRules::Apply(_shelves, Base, 100);
    EXPECT_EQ(_shelves[0].Lanes[0].Capacity, 10) << "lowering to exactly the units on the lane is safe";
}

TEST_F(InventoryCapacityApplyTest, ALaneWhoseRevisionCannotGrowIsUnsafeButUnchangedLanesPass) {
    // At 150 this lane would go from 10 to 15, a change that needs a revision it no longer has.
    _shelves[0].Lanes[0].Revision = MaxRevision;
    EXPECT_THROW(InventoryCapacityRules::Apply(_shelves, Base, 150), Foundation::InvalidOperationError);
    // Now the lane already has its target capacity, so it is skipped before the revision check and
    // the walk reaches the lanes after it.
    _shelves[0].Lanes[0].Capacity = 15;
    EXPECT_NO_THROW(InventoryCapacityRules::Apply(_shelves, Base, 150));
    EXPECT_EQ(_shelves[0].Lanes[0].Revision, MaxRevision);
}

TEST_F(InventoryCapacityApplyTest, AnInvalidTierChangesNothing) {
    const auto before = _shelves;
    try {
        InventoryCapacityRules::Apply(_shelves, Base, 120);
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Invalid shelf capacity tier.");
    }
    EXPECT_EQ(_shelves, before);

    // A base of 0 passes Apply's own checks, since 125 is valid; the error comes from Effective at
    // the first labelled lane.
    const auto unknownProduct = [](std::string_view) { return 0; };
    EXPECT_THROW(InventoryCapacityRules::Apply(_shelves, unknownProduct, 125), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
