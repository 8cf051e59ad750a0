/*
 * Checks the balance rules against worked values, with rounding ties, range limits and bad input
 * as the main concern. The fixture loads the default table and hands each test its own row in
 * data, which the cases overwrite before calling the row overloads. Calls through Catalog() check
 * the forwarding overloads against the untouched defaults. GoogleTest builds a new fixture for
 * each test, so changes to data do not leak between tests, but within one test they last until
 * overwritten, and the order of the statements matters.
 */
#include "features/customers/shared/customer_balance_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// The default row (base 24 customers, variation bound 10, one customer per product type beyond 6, growth every
// 8 types up to 3, payment weights 30/30/40), changed per case.
class CustomerBalanceRulesTest : public ::testing::Test {
protected:
    CustomerBalanceRulesTest() {
        // The table text has to be bound before Data() is read on the next line, as the row comes
        // from it.
        _catalog.BindJson(DataTables::MakeTableText("customers.json", DataTables::Testing::DefaultText("customers")));
        data = _catalog.Data();
    }

    CustomerBalanceCatalog& Catalog() { return _catalog; }

    // A separate row object: tests change it freely while Catalog() goes on giving the default
    // values.
    CustomerBalanceData data;

private:
    CustomerBalanceCatalog _catalog;
};

TEST_F(CustomerBalanceRulesTest, CheckoutPlaceMillisecondsRoundsTheSinglePrecisionProductHalfToEven) {
    struct Case {
        float Seconds;
        int Milliseconds;
    };
    // The ties at 1234.5, 2000.5 and 2.5 all have an even lower neighbour. Rounding half away from
    // zero would give 1235, 2001 and 3 instead, so these cases tell the two modes apart.
    const std::vector<Case> cases = {
        {0.5f, 500},     {0.7f, 700}, {0.1f, 100}, {1.2345f, 1234},  // 1234.5 in single precision, to even
        {2.0005f, 2000},                                             // 2000.5, to even
        {1.0005f, 1000},                                             // 1000.49994
        {0.0025f, 2},                                                // 2.5, to even
    };
    for (const auto& c : cases) {
        data.CheckoutPlaceInterval = c.Seconds;
        EXPECT_EQ(CustomerBalanceRules::CheckoutPlaceMilliseconds(data), c.Milliseconds) << c.Seconds;
    }
    // 3.0e6 seconds make 3.0e9 milliseconds, above the int limit of 2147483647.
    data.CheckoutPlaceInterval = 3.0e6f;
    EXPECT_THROW(CustomerBalanceRules::CheckoutPlaceMilliseconds(data), Foundation::OverflowError);
    EXPECT_EQ(CustomerBalanceRules::CheckoutPlaceMilliseconds(Catalog()), 700);
}

TEST_F(CustomerBalanceRulesTest, ShoppingGrowthTypesCountsWholeStepsAboveTheBaseline) {
    struct Case {
        int ProductTypes;
        int Growth;
    };
    // With baseline 6 and step 8, 13 types are 7 extra and no full step, while 14 are 8 extra and
    // one step. 100 types would give 94 / 8 = 11, which the maximum of 3 cuts down. A negative
    // type count is accepted here and gives 0, unlike in AssortmentDailyCustomers.
    for (const auto c : std::vector<Case>{{-5, 0},
                                          {0, 0},
                                          {6, 0},
                                          {13, 0},
                                          {14, 1},
                                          {21, 1},
                                          {22, 2},
                                          {30, 3},
                                          {100, 3},
                                          {std::numeric_limits<int>::max(), 3}}) {
        EXPECT_EQ(CustomerBalanceRules::ShoppingGrowthTypes(data, c.ProductTypes), c.Growth) << c.ProductTypes;
    }
    EXPECT_EQ(CustomerBalanceRules::ShoppingGrowthTypes(Catalog(), 22), 2);
    // A step of 0 has to return early, before it is used as a divisor; 100 types would otherwise
    // reach the cap.
    data.ShoppingGrowthProductStep = 0;
    EXPECT_EQ(CustomerBalanceRules::ShoppingGrowthTypes(data, 100), 0);
}

TEST_F(CustomerBalanceRulesTest, AssortmentDailyCustomers) {
    struct Case {
        const char* Name;
        std::int32_t Base;
        std::int32_t Additional;
        std::int32_t Baseline;
        std::int32_t Bound;
        int ProductTypes;
        double Multiplier;
        int Variation;
        int Customers;
    };
    // The base far below zero is 1 + 20 * (0 - 512) = -10239, which is raised to 1 before the -30
    // percent variation makes it 0.7, rounded to 1. The zero and negative multipliers reach the
    // final floor of 1 instead: 24 * -3 = -72 still gives one customer.
    const std::vector<Case> cases = {
        {"at the baseline", 24, 1, 6, 10, 6, 1.0, 0, 24},
        {"four types more", 24, 1, 6, 10, 10, 1.0, 0, 28},
        {"fewer types lower the base", 24, 1, 6, 10, 0, 1.0, 0, 18},
        {"variation clamped up", 24, 1, 6, 30, 6, 1.0, 50, 31},     // 24 * 1.3 = 31.2
        {"variation clamped down", 24, 1, 6, 30, 6, 1.0, -50, 17},  // 24 * 0.7 = 16.8
        {"half away from zero", 15, 0, 6, 30, 6, 1.0, 10, 17},      // 16.5
        {"reputation multiplier", 24, 1, 6, 10, 6, 1.5, 0, 36},
        {"multiplier then variation", 10, 0, 0, 30, 0, 1.25, -10, 11},  // 11.25
        {"base far below zero", 1, 20, 512, 30, 0, 1.0, -30, 1},
        {"small result", 1, 0, 0, 30, 0, 1.0, -30, 1},  // 0.7
        {"zero multiplier", 24, 1, 6, 10, 6, 0.0, 0, 1},
        {"negative multiplier", 24, 1, 6, 10, 6, -3.0, 0, 1},
    };
    // Each case sets all four row fields that the formula reads, so no case depends on the one
    // before it.
    for (const auto& c : cases) {
        data.BaseDailyCustomerCount = c.Base;
        data.AdditionalProductCustomers = c.Additional;
        data.BaselineProductTypes = c.Baseline;
        data.DailyCustomerVariationPercent = c.Bound;
        EXPECT_EQ(CustomerBalanceRules::AssortmentDailyCustomers(data, c.ProductTypes, c.Multiplier, c.Variation),
                  c.Customers)
            << c.Name;
    }
    // The default row gives 24 + 1 * (10 - 6) = 28.
    EXPECT_EQ(CustomerBalanceRules::AssortmentDailyCustomers(Catalog(), 10, 1.0, 0), 28);
}

TEST_F(CustomerBalanceRulesTest, AssortmentDailyCustomersRefusesBadInputAndOverflow) {
    try {
        CustomerBalanceRules::AssortmentDailyCustomers(data, -1, 1.0, 0);
        // Reached only when the call does not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "productTypes");
    }
    // The default base for 0 types is 18, so this multiplier leads to 1.8e11. The base itself
    // fits; it is the check on the rounded result that throws.
    EXPECT_THROW(CustomerBalanceRules::AssortmentDailyCustomers(data, 0, 1e10, 0), Foundation::OverflowError);
    // NaN passes through the multiplication and the rounding and is stopped by the negated
    // comparison before the cast to int.
    EXPECT_THROW(CustomerBalanceRules::AssortmentDailyCustomers(data, 0, std::nan(""), 0), Foundation::OverflowError);
    // These four values reduce the formula to 1 + productTypes, so the next two calls sit on
    // either side of the 32-bit limit.
    data.BaseDailyCustomerCount = 1;
    data.AdditionalProductCustomers = 1;
    data.BaselineProductTypes = 0;
    data.DailyCustomerVariationPercent = 0;
    // The base is exactly 2147483647, and double holds it and its product with 100 without loss,
    // so the largest int is still a valid result.
    EXPECT_EQ(CustomerBalanceRules::AssortmentDailyCustomers(data, 2147483646, 1.0, 0), 2147483647);
    EXPECT_THROW(CustomerBalanceRules::AssortmentDailyCustomers(data, 2147483647, 1.0, 0),
                 Foundation::OverflowError);  // the base leaves 32 bits
    data.AdditionalProductCustomers = 20;
    // 20 * 200000000 = 4000000000 already overflows in the multiplication, before the base count
    // is added.
    EXPECT_THROW(CustomerBalanceRules::AssortmentDailyCustomers(data, 200000000, 1.0, 0), Foundation::OverflowError);
}

TEST_F(CustomerBalanceRulesTest, PlannedCountRoundsTheSinglePrecisionValueHalfToEven) {
    struct Case {
        std::int32_t Base;
        std::int32_t Bound;
        int Variation;
        int Customers;
    };
    // The ties go both ways, 38.5 down to 38 and 49.5 up to 50, which shows rounding to even and
    // not simply down. 16777217 is 2^24 + 1, the first whole number that float cannot hold, and it
    // becomes 16777216 before the variation is applied.
    const std::vector<Case> cases = {
        {15, 30, 10, 16},             // 16.5, to even (AssortmentDailyCustomers gives 17)
        {35, 30, 10, 38},             // 38.5
        {45, 30, 10, 50},             // 49.5
        {25, 30, 10, 28},             // 27.5
        {24, 30, 50, 31},             // clamped to +30: 31.2
        {24, 30, -50, 17},            // clamped to -30: 16.8
        {1, 30, -30, 1},              // 0.7
        {24, 10, 0, 24},              //
        {16777217, 30, 0, 16777216},  // the base itself rounds to single precision
    };
    for (const auto& c : cases) {
        data.BaseDailyCustomerCount = c.Base;
        data.DailyCustomerVariationPercent = c.Bound;
        EXPECT_EQ(CustomerBalanceRules::CalculatePlannedCustomerCount(data, 100, 1, c.Variation), c.Customers)
            << c.Base << " " << c.Variation;
        // Store scale and player count do not enter the count.
        EXPECT_EQ(CustomerBalanceRules::CalculatePlannedCustomerCount(data, 250, 4, c.Variation), c.Customers);
        // The scale of 40 differs from the 100 and 250 above, yet the result must be the same,
        // because this method forwards to the planned count.
        EXPECT_EQ(CustomerBalanceRules::CalculateDailyCustomerCount(data, 40, c.Variation), c.Customers);
    }
    // The variation bound is still 30 from the last case, so the count would be about 2.79e9,
    // beyond the int range.
    data.BaseDailyCustomerCount = 2147483647;
    EXPECT_THROW(CustomerBalanceRules::CalculatePlannedCustomerCount(data, 100, 1, 30), Foundation::OverflowError);
    // The default base of 24 with +10 percent rounds down to 26; with -10 percent, on the next
    // line, it rounds up to 22.
    EXPECT_EQ(CustomerBalanceRules::CalculateDailyCustomerCount(Catalog(), 100, 10), 26);        // 26.4
    EXPECT_EQ(CustomerBalanceRules::CalculatePlannedCustomerCount(Catalog(), 100, 2, -10), 22);  // 21.6
}

TEST_F(CustomerBalanceRulesTest, TryGetArchetypeTakesTheFirstRowInTableOrder) {
    CustomerArchetypeDefinition definition;
    ASSERT_TRUE(CustomerBalanceRules::TryGetArchetype(Catalog(), CustomerArchetype::Affluent, definition));
    EXPECT_EQ(definition.PriceTolerancePercent, 120);

    // The two rows share the archetype and differ only in SelectionWeight, so the weight shows
    // which of them was returned.
    data.Archetypes = {{.Archetype = CustomerArchetype::Regular, .SelectionWeight = 1},
                       {.Archetype = CustomerArchetype::Regular, .SelectionWeight = 2}};
    ASSERT_TRUE(CustomerBalanceRules::TryGetArchetype(data, CustomerArchetype::Regular, definition));
    EXPECT_EQ(definition.SelectionWeight, 1);
    // definition still holds the Regular row from the call above. The comparison after this one
    // therefore proves that a miss resets it and does not merely leave it alone.
    EXPECT_FALSE(CustomerBalanceRules::TryGetArchetype(data, CustomerArchetype::Frugal, definition));
    EXPECT_EQ(definition, CustomerArchetypeDefinition{});
}

TEST_F(CustomerBalanceRulesTest, PurchaseChanceFollowsTheFirstMatchingBand) {
    // Market 1,000 cents, tolerance 120: e = price * 10000 / 120000.
    data.Archetypes = {{.Archetype = CustomerArchetype::Affluent, .PriceTolerancePercent = 120}};
    // Each entry is the highest effective price percent followed by the purchase chance.
    data.PriceAcceptanceBands = {{100, 90}, {120, 50}, {150, 10}};
    struct Case {
        std::int32_t Price;
        int Chance;
    };
    for (const auto c : std::vector<Case>{{0, 90},
                                          {1200, 90},  // e = 100: exactly at the first band
                                          {1201, 50},  // 100.08
                                          {1320, 50},  // 110, the worked example
                                          {1800, 10},  // 150, at the last band
                                          {2000, 10},  // 166.7: no band, the last one's chance
                                          {2147483647, 10}}) {
        EXPECT_EQ(CustomerBalanceRules::EvaluatePurchaseChancePercent(data, c.Price, 1000, CustomerArchetype::Affluent),
                  c.Chance)
            << c.Price;
    }
    // Table order decides, not the band values.
    data.PriceAcceptanceBands = {{150, 10}, {100, 90}};
    // A price of 600 is an effective 50 percent and fits both bands. The first in the table wins
    // with 10, although the narrower second band would give 90.
    EXPECT_EQ(CustomerBalanceRules::EvaluatePurchaseChancePercent(data, 600, 1000, CustomerArchetype::Affluent), 10);
    // Without bands there is no last chance to fall back on, so the result is 0.
    data.PriceAcceptanceBands.clear();
    EXPECT_EQ(CustomerBalanceRules::EvaluatePurchaseChancePercent(data, 600, 1000, CustomerArchetype::Affluent), 0);
    // A market price times tolerance beyond 32 bits does not wrap.
    data.PriceAcceptanceBands = {{100, 90}, {200, 5}};
    // Equal prices cancel out and leave 10000 / 120 = 83.3, within the first band. The divisor is
    // about 2.58e11, far beyond 32 bits.
    EXPECT_EQ(
        CustomerBalanceRules::EvaluatePurchaseChancePercent(data, 2147483647, 2147483647, CustomerArchetype::Affluent),
        90);

    // Defaults: Regular tolerates 100 %, bands 80/100/120/150/200.
    EXPECT_EQ(CustomerBalanceRules::EvaluatePurchaseChancePercent(Catalog(), 1000, 1000, CustomerArchetype::Regular),
              90);
    // One cent above the market price gives 100.1 percent, just past the 100 band, so the chance
    // comes from the 120 band.
    EXPECT_EQ(CustomerBalanceRules::EvaluatePurchaseChancePercent(Catalog(), 1001, 1000, CustomerArchetype::Regular),
              65);
    // 80 percent lies exactly on the first band's limit, and the limit itself still belongs to the
    // band.
    EXPECT_EQ(CustomerBalanceRules::EvaluatePurchaseChancePercent(Catalog(), 800, 1000, CustomerArchetype::Regular),
              100);
}

TEST_F(CustomerBalanceRulesTest, PurchaseChanceRefusesBadArguments) {
    struct Case {
        std::int32_t Price;
        std::int32_t Market;
        CustomerArchetype Archetype;
        const char* Parameter;
    };
    // Regular is the only configured row, so both Frugal and the numeric value 7 fail the lookup.
    data.Archetypes = {{.Archetype = CustomerArchetype::Regular, .PriceTolerancePercent = 100}};
    for (const auto& c : std::vector<Case>{{-1, 1000, CustomerArchetype::Regular, "actualPriceCents"},
                                           {100, 0, CustomerArchetype::Regular, "marketPriceCents"},
                                           {100, -5, CustomerArchetype::Regular, "marketPriceCents"},
                                           {-1, 0, CustomerArchetype::Regular, "actualPriceCents"},
                                           {100, 1000, CustomerArchetype::Frugal, "archetype"},
                                           {100, 1000, static_cast<CustomerArchetype>(7), "archetype"}}) {
        // The row with price -1 and market 0 breaks two rules and expects actualPriceCents, which
        // fixes the order of the checks.
        try {
            CustomerBalanceRules::EvaluatePurchaseChancePercent(data, c.Price, c.Market, c.Archetype);
            ADD_FAILURE() << c.Parameter;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), c.Parameter);
            // Only the archetype cases check the message and the reported value, which is the
            // enum's number as a 64-bit integer.
            if (std::string_view(c.Parameter) == "archetype") {
                EXPECT_STREQ(error.what(), "Customer archetype is not configured.");
                EXPECT_EQ(error.ActualValue(), Foundation::ErrorValue(static_cast<std::int64_t>(c.Archetype)));
            }
        }
    }
}

TEST_F(CustomerBalanceRulesTest, PaymentMethodIsPickedByTheFoldedSeed) {
    struct Case {
        std::uint64_t Seed;
        CheckoutPaymentMethod Method;
    };
    // Weights 30/30/40: folded seed mod 100 below 30 is Card, below 60 Cash, else WeChat.
    for (const auto c : std::vector<Case>{{0, CheckoutPaymentMethod::Card},
                                          {29, CheckoutPaymentMethod::Card},
                                          {30, CheckoutPaymentMethod::Cash},
                                          {59, CheckoutPaymentMethod::Cash},
                                          {60, CheckoutPaymentMethod::WeChat},
                                          {99, CheckoutPaymentMethod::WeChat},
                                          {100, CheckoutPaymentMethod::Card},
                                          {1ULL << 32, CheckoutPaymentMethod::WeChat},              // 2^32 + 1: 97
                                          {0xFFFFFFFFFFFFFFFFULL, CheckoutPaymentMethod::Card}}) {  // ...00000000: 20
        // Seeds below 2^32 fold to themselves, so 29 and 30, 59 and 60 test both sides of each
        // weight limit, and 100 wraps round to 0. The last two seeds have upper bits set and would
        // give other remainders without the fold.
        EXPECT_EQ(CustomerBalanceRules::SelectPaymentMethod(Catalog(), c.Seed), c.Method) << c.Seed;
    }

    struct Weights {
        std::int32_t Card;
        std::int32_t Cash;
        std::int32_t WeChat;
        // The method expected for every seed in the loop below, since at most one weight in a row
        // is positive.
        CheckoutPaymentMethod Always;
    };
    for (const auto w : std::vector<Weights>{{0, 0, 0, CheckoutPaymentMethod::Card},
                                             {0, 5, 0, CheckoutPaymentMethod::Cash},
                                             {0, 0, 7, CheckoutPaymentMethod::WeChat},
                                             {-5, -1, 3, CheckoutPaymentMethod::WeChat}}) {
        // With weights -5, -1 and 3 the negatives count as 0. If they entered the sum, the total
        // would be -3 and not 3.
        data.CardPaymentWeight = w.Card;
        data.CashPaymentWeight = w.Cash;
        data.WeChatPaymentWeight = w.WeChat;
        for (const std::uint64_t seed : {0ULL, 1ULL, 12345ULL, 0xDEADBEEFCAFEF00DULL, 0xFFFFFFFFFFFFFFFFULL}) {
            EXPECT_EQ(CustomerBalanceRules::SelectPaymentMethod(data, seed), w.Always) << seed;
        }
    }
    // Totals beyond 32 bits are summed in 64.
    data.CardPaymentWeight = 2147483647;
    data.CashPaymentWeight = 2147483647;
    data.WeChatPaymentWeight = 2;
    // The total is 4294967296, which would wrap to 0 in 32 bits and give Card. The seed folds to
    // itself, and its roll of 4294967295 lies past the 4294967294 taken by card and cash.
    EXPECT_EQ(CustomerBalanceRules::SelectPaymentMethod(data, 4294967295ULL), CheckoutPaymentMethod::WeChat);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
