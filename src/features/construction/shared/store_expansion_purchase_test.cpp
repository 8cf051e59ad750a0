/*
 * Checks the purchase rules by changing one shared state step by step, so that each blocking
 * reason gives way to the next. The order of the steps matters, because each expectation builds on
 * the values set before it. A second test calls the unlock rule alone, with and without a
 * callback.
 */
#include "features/construction/shared/store_expansion_purchase.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "features/construction/shared/buildable_catalog_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// The packaged tiles, with the second expansion behind the licence "license.expansion.two".
StoreExpansionRules LockedSecondExpansion() {
    // Rows() gives a const reference, so the rows are copied, changed and passed to a new rules
    // object, which validates them again. Index 2 is the second expansion because index 0 is the
    // base room.
    auto catalog = Testing::DefaultBuildableCatalog();
    std::vector<StoreExpansionData> rows = catalog->ExpansionRules().Rows();
    rows.at(2).UnlockId = "license.expansion.two";
    return StoreExpansionRules(std::move(rows), catalog->ExpansionRules().Site(),
                               catalog->ExpansionRules().FixedBlockedCells());
}

TEST(StoreExpansionPurchaseTest, BlockReasonsInOrder) {
    const StoreExpansionRules rules = LockedSecondExpansion();
    std::set<std::string, std::less<>> owned;
    StoreExpansionProgress progress;
    StoreExpansionPurchaseState state;
    state.Rules = &rules;
    state.RequiredLevel = [](std::int32_t number) { return number * 3; };
    state.OwnsLicense = [&](std::string_view id) { return owned.contains(id); };
    state.MaximumExpansionSequence = 1;
    // Exactly the price of expansion 1: equal money is enough, and one cent less is refused
    // further down.
    state.PrimaryCents = rules.Rows().at(1).PriceCents;

    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "正在同步店铺等级");
    state.ProgressionReady = true;
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "同步中");
    EXPECT_EQ(StoreExpansionPurchase::NextNumber(state), std::nullopt);
    state.Progress = &progress;
    EXPECT_EQ(StoreExpansionPurchase::NextNumber(state), 1);
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "");
    state.PrimaryCents -= 1;
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "资金不足");

    // Expansion 2 is next now while the highest allowed number is still 1, so the level text
    // appears with 2 * 3 = 6.
    progress.OpenedCount = progress.PurchasedCount = 1;
    state.PrimaryCents = 100'000'000;
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "需要店铺 Lv.6");
    state.MaximumExpansionSequence = 8;
    // The same test the host asks: locked until the store owns the licence, then open.
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "解锁条件不足");
    owned.insert("license.expansion.two");
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "");

    // The next number is now Count() + 1, which no row has.
    progress.OpenedCount = progress.PurchasedCount = rules.Count();
    EXPECT_EQ(StoreExpansionPurchase::BlockReason(state), "");  // everything is open
}

TEST(StoreExpansionPurchaseTest, UnlockTest) {
    EXPECT_TRUE(StoreExpansionPurchase::IsUnlocked("", {}));
    EXPECT_FALSE(StoreExpansionPurchase::IsUnlocked("license.a", {}));
    EXPECT_FALSE(StoreExpansionPurchase::IsUnlocked("license.a", [](std::string_view) { return false; }));
    EXPECT_TRUE(StoreExpansionPurchase::IsUnlocked("license.a", [](std::string_view id) { return id == "license.a"; }));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
