/*
 * Checks the save built for a new store against the three-product test catalog, then the argument
 * errors. The first test compares whole price and balance records, so a change to the clamp, the
 * sort or the starting revision shows up there.
 */
#include "features/pricing/pricing_defaults.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "features/pricing/pricing_test_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {
namespace {

TEST(PricingDefaultsTest, PricesEveryProductAtItsMarketPriceSortedAndUnconfirmed) {
    auto catalog = Testing::PricingCatalog();
    const auto state = PricingDefaults::CreateStoreSave(catalog.get(), 50000, 0);
    // Stops the test on a wrong count, because the lines below index the list.
    ASSERT_EQ(state.Prices.size(), 3u);
    // Catalog order is milk, bread, gum; the prices are by product id; a 5-cent market price becomes 10.
    EXPECT_EQ(state.Prices[0], (Economy::Shared::ProductPriceDto{"product.bread", 400, 0}));
    EXPECT_EQ(state.Prices[1], (Economy::Shared::ProductPriceDto{"product.gum", 10, 0}));
    EXPECT_EQ(state.Prices[2], (Economy::Shared::ProductPriceDto{"product.milk", 250, 0}));
    ASSERT_EQ(state.Balances.size(), 2u);
    EXPECT_EQ(state.Balances[0],
              (Economy::Shared::EconomyBalanceDto{Economy::Shared::EconomyCurrencyId::Primary, 50000}));
    EXPECT_EQ(state.Balances[1],
              (Economy::Shared::EconomyBalanceDto{Economy::Shared::EconomyCurrencyId::Secondary, 0}));
    EXPECT_EQ(state.StateRevision, 0u);
    EXPECT_EQ(state.LoanRevision, 0u);
    EXPECT_FALSE(state.Loan);
    // The receipt list must be present and empty, not absent; the assertion also guards the
    // dereference that follows.
    ASSERT_TRUE(state.GiftReceipts);
    EXPECT_TRUE(state.GiftReceipts->empty());
}

TEST(PricingDefaultsTest, ChecksItsArguments) {
    auto catalog = Testing::PricingCatalog();
    // Returns the parameter name carried by the ArgumentError, or an empty string when the call
    // succeeds. Other exception types pass through and fail the test.
    const auto param = [&](Inventory::Shared::ProductCatalog* c, std::int64_t primary, std::int64_t secondary) {
        try {
            PricingDefaults::CreateStoreSave(c, primary, secondary);
        } catch (const Foundation::ArgumentError& error) {
            return error.ParamName();
        }
        return std::string();
    };
    EXPECT_EQ(param(nullptr, 0, 0), "catalog");
    // Both amounts are negative here, which pins the order of the checks.
    EXPECT_EQ(param(catalog.get(), -1, -1), "primaryAmount");
    EXPECT_EQ(param(catalog.get(), 0, -1), "secondaryAmount");
    EXPECT_EQ(param(catalog.get(), 0, 0), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Pricing::Client
