// The expansion page's texts and purchase rules over a small three-tile table: a base room, a wing to the left
// and one to the right.

#include "features/construction/ui/store_expansion_page_model.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

// Rows share a depth of 10 cells, or 5 m, so the X range alone decides the size and the side.
Shared::StoreExpansionData Row(std::int32_t number, std::int32_t minX, std::int32_t maxX, std::int64_t price) {
    Shared::StoreExpansionData row;
    row.Number = number;
    row.MinX = minX;
    row.MaxX = maxX;
    row.MinZ = 0;
    row.MaxZ = 9;
    row.PriceCents = price;
    return row;
}

// The base is 20 cells wide, the left wing 11 and the right wing 10. With the shared depth that
// makes 200, 110 and 100 quarter square metres.
Shared::StoreExpansionRules Rules() {
    return Shared::StoreExpansionRules(
        std::vector<Shared::StoreExpansionData>{Row(0, -10, 9, 0), Row(1, -21, -11, 120000), Row(2, 10, 19, 250050)},
        std::nullopt);
}

Shared::StoreExpansionProgress Progress(std::int32_t opened, std::int32_t purchased) {
    Shared::StoreExpansionProgress progress;
    progress.OpenedCount = opened;
    progress.PurchasedCount = purchased;
    return progress;
}

TEST(StoreExpansionPageModelTest, ShowsTheSelectedStepsFiguresExactly) {
    const auto rules = Rules();
    // Step 1 needs level 3 and step 2 level 6; the rent is 1,234.56 yuan in cents.
    StoreExpansionPageModel page(rules, [](std::int32_t number) { return number * 3; }, 123456);
    EXPECT_EQ(page.Present(std::nullopt, false, false, "", "", 0), "");
    auto state = page.State();
    EXPECT_EQ(state.Status, "同步中");
    EXPECT_EQ(state.PurchaseLabel, "同步中");
    EXPECT_EQ(state.ProgressLabel, "同步中");
    EXPECT_FALSE(state.PurchaseInteractable);

    // One of two steps is bought and opened, so the next is step 2. Store level 2 lies below its
    // level 6.
    page.Present(Progress(1, 1), true, false, "", "", 2);
    EXPECT_EQ(page.SelectedNumber(), 2) << "the first ready presentation selects the next step";
    state = page.State();
    EXPECT_EQ(state.Title, "扩建 02");
    EXPECT_EQ(state.Location, "右侧营业区");
    EXPECT_EQ(state.Dimensions, "5 × 5 米  ·  +25㎡");
    // The base and left wing hold 310 quarters, or 77.5 m², and the right wing's 100 quarters
    // bring that to 102.5.
    EXPECT_EQ(state.Area, "77.5 → 102.5㎡");
    EXPECT_EQ(state.RequiredLevel, "Lv.6");
    EXPECT_TRUE(state.RequiredLevelBlocked);
    EXPECT_EQ(state.Rent, "+¥1,234.56");
    EXPECT_EQ(state.Price, "¥2,500.5");
    EXPECT_EQ(state.Status, "可扩建");
    EXPECT_EQ(state.PurchaseLabel, "扩建");
    // The level shortfall only marks the requirement; with no block reason passed in, the step can
    // be bought.
    EXPECT_TRUE(state.PurchaseInteractable);
    EXPECT_EQ(state.ProgressLabel, "已扩建 1 / 2");
    ASSERT_EQ(state.Cards.size(), 2u);
    EXPECT_EQ(state.Cards[0].Condition, "Lv.3 · 左侧");
    EXPECT_EQ(state.Cards[0].Status, "已扩建");
    EXPECT_EQ(state.Cards[0].Price, "¥1,200");
    EXPECT_EQ(state.Cards[1].Status, "下一阶段");
    EXPECT_TRUE(state.Cards[1].Selected);
    EXPECT_TRUE(state.Cards[1].CanPurchase);

    page.SelectStage(1);
    EXPECT_EQ(page.State().Status, "已扩建");
    // Eleven cells of half a metre make 5.5 m, and 110 quarters make 27.5 m².
    EXPECT_EQ(page.State().Dimensions, "5.5 × 5 米  ·  +27.5㎡");
    page.SelectStage(3);
    EXPECT_EQ(page.SelectedNumber(), 1) << "a step beyond the table is ignored";
}

TEST(StoreExpansionPageModelTest, PurchaseStatesAndRequests) {
    const auto rules = Rules();
    // Without a level lookup or a rent, both figures have to read as still syncing even when the
    // page is ready.
    StoreExpansionPageModel page(rules, nullptr, std::nullopt);
    page.Present(Progress(0, 0), true, false, "", "需要店铺 Lv.3", 1);
    auto state = page.State();
    EXPECT_EQ(state.Status, "需要店铺 Lv.3");
    EXPECT_TRUE(state.StatusBlocked);
    EXPECT_TRUE(state.PurchaseInteractable) << "a block reason does not disable the button";
    EXPECT_FALSE(state.Cards[0].CanPurchase);
    EXPECT_EQ(state.RequiredLevel, "同步中");
    EXPECT_EQ(state.Rent, "同步中");
    std::string warning;
    EXPECT_EQ(page.RequestPurchase(warning), std::nullopt);
    EXPECT_EQ(warning, "需要店铺 Lv.3");

    // The same progress without a block reason lets the request through.
    page.Present(Progress(0, 0), true, false, "", "", 5);
    warning.clear();
    EXPECT_EQ(page.RequestPurchase(warning), 1);
    EXPECT_EQ(page.State().Status, "提交中");
    EXPECT_EQ(page.RequestPurchase(warning), std::nullopt) << "one request at a time";

    // Purchased runs ahead of opened here. The selection stays on step 1, since the automatic jump
    // was used up by the first ready snapshot.
    page.Present(Progress(0, 1), true, false, "", "", 5);
    EXPECT_EQ(page.State().Status, "已扩建");
    // Step 2 is now the next one, but it has to wait until step 1 has opened.
    page.SelectStage(2);
    state = page.State();
    EXPECT_EQ(state.Status, "正在同步扩建");
    EXPECT_EQ(state.PurchaseLabel, "处理中");
    EXPECT_FALSE(state.PurchaseInteractable);

    // With the purchased count back at 0, the selected step 2 is neither bought nor next.
    page.Present(Progress(0, 0), true, false, "", "", 5);
    EXPECT_EQ(page.State().Status, "需先完成扩建 01");
    EXPECT_EQ(page.State().PurchaseLabel, "未开放");
}

TEST(StoreExpansionPageModelTest, AnErrorIsShownOnceUntilItChanges) {
    const auto rules = Rules();
    StoreExpansionPageModel page(rules, nullptr, std::nullopt);
    EXPECT_EQ(page.Present(Progress(0, 0), true, false, "资金不足", "", 1), "资金不足");
    EXPECT_EQ(page.Present(Progress(0, 0), true, false, "资金不足", "", 1), "");
    // The blank error gives no tip itself but resets the memory, so the repeated message below
    // counts as new.
    EXPECT_EQ(page.Present(Progress(0, 0), true, false, " ", "", 1), "");
    EXPECT_EQ(page.Present(Progress(0, 0), true, false, "资金不足", "", 1), "资金不足");
}

TEST(StoreExpansionPageModelTest, MoneyIsGroupedWithExactCents) {
    // Covers dropped trailing zeros, the first comma at 1,000 yuan, a negative fraction, and the
    // lowest 64-bit value, whose magnitude does not fit the signed type.
    for (const auto& [cents, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0"}, {5, "0.05"}, {10, "0.1"}, {99999, "999.99"}, {100000, "1,000"}, {123456789, "1,234,567.89"},
             {-150, "-1.5"}, {INT64_MIN, "-92,233,720,368,547,758.08"}}) {
        EXPECT_EQ(StoreExpansionPageModel::GroupedYuan(cents), text) << cents;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Ui
