/*
 * Checks the customer rules against small hand-computed cases: budget pools, price and extra-unit
 * decisions, penalty lists, departure ratings and the day summaries. Each test builds its own
 * states or catalog and shares none with the others. Where a refusal is compared through
 * MessageOf, rewording the error breaks the test. The summary test follows the order the rules
 * demand: a departure is finalized first and counted afterwards.
 */
#include "core/foundation/error_message_for_tests.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/data_tables/table_documents_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

CheckoutItemDto Item(std::string product, std::int32_t price, std::int32_t cost = 0) {
    CheckoutItemDto item;
    item.ProductId = std::move(product);
    item.PriceCents = price;
    item.CostCents = cost;
    item.Scanned = true;
    return item;
}

// The price test calls this before it asks for a decision, so its expectations rest on the
// thresholds in the default table.
void BindDefaults(CustomerBalanceCatalog& catalog) {
    catalog.BindJson(DataTables::MakeTableText("customers.json", DataTables::Testing::DefaultText("customers")));
}

TEST(CustomerQualityRulesTest, BudgetPoolsAreSeparate) {
    const std::vector<CheckoutItemDto> items = {Item("sofa", 400), Item("tea", 100)};
    // The durable pool is 300 and the sofa took 400, so 300 - 400 = -100: overspending shows as a
    // negative number, not as zero.
    EXPECT_EQ(CustomerSpendingRules::Remaining("sofa", 2000, 300, "sofa", items), -100);
    // The everyday pool is what the durable one leaves, 2000 - 300 = 1700; less the tea's 100 that
    // is 1600. The sofa's overspending does not reach it.
    EXPECT_EQ(CustomerSpendingRules::Remaining("tea", 2000, 300, "sofa", items), 1600);
    EXPECT_EQ(MessageOf([&] { CustomerSpendingRules::Validate(2000, 300, "sofa", items); }),
              "Customer cannot borrow between budgets or purchase two durables.");
    // Refused even with an empty basket: a durable product is named but its pool is 0.
    EXPECT_EQ(MessageOf([&] { CustomerSpendingRules::Validate(2000, 0, "sofa", {}); }),
              "Customer budget pools are invalid.");
}

TEST(CustomerQualityRulesTest, PriceDecisionsAreFixedPerCustomerAndProduct) {
    CustomerBalanceCatalog balance;
    BindDefaults(balance);
    const auto accepts = [&](std::uint64_t seed, const char* product, std::int32_t price) {
        return CustomerPurchaseRules::AcceptsPrice(balance, CustomerArchetype::Regular, seed, product, price, 1000);
    };
    EXPECT_EQ(accepts(5, "tea", 1300), accepts(5, "tea", 1300));
    EXPECT_TRUE(accepts(5, "tea", 700));  // far below the market price: always
    EXPECT_FALSE(accepts(5, "tea", 0));
    EXPECT_EQ(MessageOf([] { CustomerPurchaseRules::Roll(1, "", 2); }), "Product ID is required.");
    // At the cheap threshold (80 % of market) an extra unit may be wanted; one cent more never.
    bool any = false;
    // One seed may say no at 800, so the wish is gathered over 64 seeds and needs a single yes;
    // the refusal at 801 must hold for each of them.
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        any |= CustomerPurchaseRules::WantsExtraUnit(balance, seed, "tea", 800, 1000);
        EXPECT_FALSE(CustomerPurchaseRules::WantsExtraUnit(balance, seed, "tea", 801, 1000));
    }
    EXPECT_TRUE(any);
}

TEST(CustomerQualityRulesTest, AStateWithARepeatedOrBlankPenaltyKeyIsInvalid) {
    struct Case {
        const char* Name;
        std::vector<std::string> Penalties;
        bool Valid;
    };
    // The repeated key is tried side by side and with others between, so comparing neighbours for
    // equality would not be enough.
    const Case cases[] = {
        {"distinct", {"1:tea", "2:cola", "wait:impatient"}, true},
        {"repeated next to each other", {"1:tea", "1:tea"}, false},
        {"repeated apart", {"1:tea", "2:cola", "wait:impatient", "2:cola"}, false},
        {"blank", {"1:tea", " "}, false},
    };
    for (const auto& c : cases) {
        CustomerEntityStateDto state;
        state.SatisfactionPenalties = c.Penalties;
        if (c.Valid) {
            EXPECT_NO_THROW(CustomerQualityRules::ValidateState(state)) << c.Name;
        } else {
            EXPECT_ANY_THROW(CustomerQualityRules::ValidateState(state)) << c.Name;
        }
    }
}

TEST(CustomerQualityRulesTest, FinalizeRatesDepartures) {
    struct Case {
        const char* Name;
        CustomerShoppingOutcome Outcome;
        bool BudgetOnly;
        std::vector<std::string> Penalties;
        std::int32_t Satisfaction;
        CustomerSatisfactionRating Rating;
    };
    using R = CustomerSatisfactionRating;
    // With thresholds 70 and 40, missing stock pulls a satisfaction of 100 down to 39, one below
    // neutral, so the visit rates as dissatisfied. A visit that failed on budget alone stays
    // unrated, but one penalty is enough to have it rated.
    const std::vector<Case> cases = {
        {"bought happily", CustomerShoppingOutcome::Purchased, false, {}, 100, R::Satisfied},
        {"out of stock", CustomerShoppingOutcome::ProductUnavailable, false, {"1:tea"}, 39, R::Dissatisfied},
        {"budget only", CustomerShoppingOutcome::ProductUnavailable, true, {}, 100, R::None},
        {"budget with penalty", CustomerShoppingOutcome::ProductUnavailable, true, {"wait:impatient"}, 100,
         R::Satisfied},
    };
    for (const auto& c : cases) {
        CustomerEntityStateDto state;
        state.Phase = CustomerActivityPhase::Leaving;
        state.Outcome = c.Outcome;
        state.Satisfaction = 100;
        // Written straight into the list without Penalize, so satisfaction is still 100 when
        // Finalize runs.
        state.SatisfactionPenalties = c.Penalties;
        CustomerQualityRules::Finalize(state, 70, 40, c.BudgetOnly);
        EXPECT_TRUE(state.QualityFinalized) << c.Name;
        EXPECT_EQ(state.Satisfaction, c.Satisfaction) << c.Name;
        EXPECT_EQ(state.SatisfactionRating, c.Rating) << c.Name;
    }
}

TEST(CustomerQualityRulesTest, PenaltiesCostOncePerKey) {
    CustomerEntityStateDto state;
    // 15 - 10 leaves 5, the repeated key takes nothing, and the next 10 stops at 0 instead of -5.
    state.Satisfaction = 15;
    EXPECT_TRUE(CustomerQualityRules::Penalize(state, "wait:impatient", 10));
    EXPECT_FALSE(CustomerQualityRules::Penalize(state, "wait:impatient", 10));
    EXPECT_TRUE(CustomerQualityRules::Penalize(state, "1:tea", 10));
    EXPECT_EQ(state.Satisfaction, 0);
    // Keys stand in sorted order, not in order of arrival: "1:tea" came last and is first.
    EXPECT_EQ(state.SatisfactionPenalties, (std::vector<std::string>{"1:tea", "wait:impatient"}));
    state.BrowsingOnly = true;
    EXPECT_FALSE(CustomerQualityRules::Penalize(state, "hygiene:dirty", 5));
}

TEST(CustomerQualityRulesTest, SummariesFollowSalesAndDepartures) {
    CustomerEntityStateDto paid;
    paid.Items = {Item("tea", 1000, 300)};
    paid.TotalPriceCents = 1000;
    paid.PaymentMethod = CheckoutPaymentMethod::Cash;
    // 1000 due and 960 kept make 40 cents lost to over-change. A net of 940 would mean a loss of
    // 60 and is refused.
    const auto sale = CustomerSummaryRules::WithSale({}, paid, 960);
    EXPECT_EQ(sale.ChangeLossCents, 40);
    EXPECT_EQ(sale.SoldCostCents, 300);
    EXPECT_EQ(MessageOf([&] { CustomerSummaryRules::WithSale({}, paid, 940); }), "Sale totals are invalid.");
    // A card payment leaves no room for change, so a net one cent short is refused.
    paid.PaymentMethod = CheckoutPaymentMethod::Card;
    EXPECT_EQ(MessageOf([&] { CustomerSummaryRules::WithSale({}, paid, 999); }), "Sale totals are invalid.");

    CustomerEntityStateDto leaving;
    leaving.Phase = CustomerActivityPhase::Leaving;
    // The leaving phase is not enough; Finalize has to run before the departure counts.
    EXPECT_EQ(MessageOf([&] { CustomerSummaryRules::WithDeparture({}, leaving); }),
              "Only finalized departures contribute service quality.");
    CustomerQualityRules::Finalize(leaving, 70, 40, false);
    EXPECT_EQ(CustomerSummaryRules::WithDeparture({}, leaving).DissatisfiedCustomers, 1);
    // 250 / 3 is 83.33, cut to 83.
    EXPECT_EQ(CustomerSummaryRules::AverageSatisfaction({3, 250, 3, 0, 0}), 83);
    EXPECT_EQ(MessageOf([] { CustomerSummaryRules::Validate(CustomerQualitySummaryDto{1, 0, 0, 0, 0}); }),
              "Customer quality aggregate is invalid.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
