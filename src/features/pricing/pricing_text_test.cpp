/*
 * Checks the money texts and the price parser with tables of inputs and expected results. Both
 * tests loop over their table with EXPECT_EQ, so one failing row does not hide the others, and the
 * row's input is printed with the failure. A new rule is covered by adding a row.
 */
#include "features/pricing/pricing_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Features::Pricing::Client {
namespace {

TEST(PricingTextTest, FormatsMoneyAsYuanWithTwoDecimals) {
    // Amounts under 100 cents check the zero padding, and -1 and -50 check that the minus sign
    // survives when the whole part is 0.
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {1234, "¥12.34"}, {-50, "¥-0.50"},      {0, "¥0.00"},           {10, "¥0.10"},
        {5, "¥0.05"},     {999999, "¥9999.99"}, {100000, "¥1000.00"},   {-1, "¥-0.01"},
        {7, "¥0.07"},     {123456, "¥1234.56"}, {-999999, "¥-9999.99"},
        // Exact to the cent at the ends of the range, where single precision would round.
        {std::numeric_limits<std::int32_t>::max(), "¥21474836.47"},
        {std::numeric_limits<std::int32_t>::min(), "¥-21474836.48"},
    };
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(PricingText::FormatMoney(cents), text) << cents;
    }
    // The input text carries no currency sign, so it can be fed back to TryParsePriceInput, which
    // rejects "¥12".
    EXPECT_EQ(PricingText::FormatPriceInput(1235), "12.35");
    EXPECT_EQ(PricingText::FormatPriceInput(10), "0.10");
    EXPECT_EQ(PricingText::FormatPriceInput(999999), "9999.99");
}

TEST(PricingTextTest, ReadsTypedPricesClampedToTheShelfRange) {
    // An empty Cents means the text must be refused, which differs from a number out of range:
    // that one is clamped to 10 or 999999.
    struct Case {
        const char* Text;
        std::optional<std::int32_t> Cents;
    };
    // Pairs around each limit fix the order of steps: "0.099" is raised to 10 before rounding,
    // while "0.105" is in range and rounds to 11. The thirty-digit number must be clamped without
    // overflowing.
    const std::vector<Case> cases{
        {"12.345", 1235},  // halves round away from zero
        {"12.344", 1234},
        {"12.3449", 1234},
        {"12.3", 1230},
        {"12", 1200},
        {"12.", 1200},
        {".5", 50},
        {"0", 10},  // below ¥0.10
        {"0.09", 10},
        {"0.099", 10},
        {"0.10", 10},
        {"0.105", 11},
        {"9999.99", 999999},
        {"9999.994", 999999},
        {"9999.995", 999999},  // rounds to a cent above the range: clamped first
        {"10000", 999999},
        {"100000", 999999},
        {"0000012.50", 1250},
        {"123456789012345678901234567890", 999999},
        {"-5", std::nullopt},  // no sign
        {"+5", std::nullopt},
        {"12,5", std::nullopt},  // no comma
        {"1,000", std::nullopt},
        {" 12", std::nullopt},  // no white space
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e3", std::nullopt},
        {"¥12", std::nullopt},
        {"１２", std::nullopt},  // full-width digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PricingText::TryParsePriceInput(c.Text), c.Cents) << '"' << c.Text << '"';
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Pricing::Client
