// The expansion page bound to the store: presented while the tablet shows it, a purchase request sent once with
// the selected step, the page pending until the purchase completes and a refusal shown.

#include "features/construction/ui/store_expansion_page_binding.hpp"

#include <gtest/gtest.h>

#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

Shared::StoreExpansionData Row(std::int32_t number, std::int32_t minX, std::int32_t maxX) {
    Shared::StoreExpansionData row;
    row.Number = number;
    row.MinX = minX;
    row.MaxX = maxX;
    row.MaxZ = 9;
    row.PriceCents = 100000 * number;
    return row;
}

class StoreExpansionPageBindingTest : public Pellowick::Ui::Testing::UiRootTest {};

TEST_F(StoreExpansionPageBindingTest, ThePurchaseButtonBuysTheNextStepOnce) {
    const Shared::StoreExpansionRules rules(
        std::vector<Shared::StoreExpansionData>{Row(0, -10, 9), Row(1, -21, -11), Row(2, 10, 19)}, std::nullopt);
    std::vector<std::int32_t> purchases;
    bool pending = false;
    Shared::StoreExpansionProgress progress;
    StoreExpansionPageBinding binding(
        rules, StoreExpansionPageSources{.RequiredLevel = [](std::int32_t n) { return n; },
                                         .DailyRentCents = [] { return std::optional<std::int64_t>(500); },
                                         .Progress = [&] { return std::optional(progress); },
                                         .Ready = [] { return true; },
                                         .Pending = [&] { return pending; },
                                         .LastError = [] { return std::string(); },
                                         .BlockReason = [] { return std::string(); },
                                         .StoreLevel = [] { return 3; },
                                         .Purchase = [&](std::int32_t n) {
                                             purchases.push_back(n);
                                             pending = true;
                                         }});
    // On the tablet's app area, as the tablet shows it.
    auto& page = BuildStoreExpansionPage(*_canvasObject);
    binding.Present(&page);
    ASSERT_NE(page.PurchaseButton(), nullptr);
    EXPECT_TRUE(page.PurchaseButton()->IsInteractable());
    ASSERT_TRUE(_driver.Click(*page.PurchaseButton()));
    _driver.Click(*page.PurchaseButton());
    EXPECT_EQ(purchases, std::vector<std::int32_t>{1});
    binding.Present(&page);
    EXPECT_EQ(page.Model()->State().Status, "提交中");
    pending = false;
    progress.OpenedCount = progress.PurchasedCount = 1;
    binding.Present(&page);
    EXPECT_EQ(page.Model()->State().Status, "已扩建");
    page.SelectStage(2);
    EXPECT_EQ(page.Model()->State().PurchaseLabel, "扩建");

    // A page the tablet hides is not presented: it keeps what it showed.
    page.SetVisible(false);
    progress.OpenedCount = progress.PurchasedCount = 2;
    binding.Present(&page);
    EXPECT_EQ(page.Model()->State().PurchaseLabel, "扩建");
    page.SetVisible(true);
    binding.Present(&page);
    EXPECT_EQ(page.Model()->State().PurchaseLabel, "已扩建");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Ui
