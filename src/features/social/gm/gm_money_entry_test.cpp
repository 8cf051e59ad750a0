#include <gtest/gtest.h>

#include "features/social/gm/gm_money_entry.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Economy::Shared::EconomyCurrencyId;

constexpr std::string_view Invalid = "请输入有效的正数金额。";
constexpr std::string_view TooLarge = "发放金额过大。";
constexpr std::string_view PrimaryDecimals = "主货币最多输入两位小数。";
constexpr std::string_view SecondaryWhole = "次货币请输入整数。";

struct Row {
    EconomyCurrencyId Currency;
    std::string_view Text;
    std::int64_t Amount;    // expected when Error is empty
    std::string_view Error;
};

constexpr EconomyCurrencyId P = EconomyCurrencyId::Primary;
constexpr EconomyCurrencyId S = EconomyCurrencyId::Secondary;

// Every value is read as exact digits: a float parse would turn 0.29 into 28 cents and lose the last digits of
// the large values, which this table would catch.
TEST(GmMoneyEntry, ParsesExactDecimalDigitsAndRefusesEverythingElse) {
    const Row rows[] = {
        {P, "12.34", 1234, {}},
        {P, "0.29", 29, {}},
        {P, "1.5", 150, {}},
        {P, "1.50", 150, {}},
        {P, "1.", 100, {}},
        {P, ".5", 50, {}},
        {P, "007", 700, {}},
        {P, "2.100", 210, {}},  // trailing zeros are exact
        {S, "1.0", 1, {}},
        {S, "42", 42, {}},
        {P, "92233720368547758.07", 9223372036854775807, {}},
        {S, "9223372036854775807", 9223372036854775807, {}},
        // not a positive number
        {P, "", 0, Invalid},
        {P, ".", 0, Invalid},
        {P, "0", 0, Invalid},
        {P, "0.00", 0, Invalid},
        {P, "0.001", 0, PrimaryDecimals},
        {P, "-5", 0, Invalid},
        {P, "+5", 0, Invalid},
        {P, " 5", 0, Invalid},
        {P, "5 ", 0, Invalid},
        {P, "1e3", 0, Invalid},
        {P, "1,000", 0, Invalid},
        {P, "1.2.3", 0, Invalid},
        {P, "１２", 0, Invalid},  // full-width digits
        {S, "0x10", 0, Invalid},
        // too many decimals for the unit
        {P, "1.234", 0, PrimaryDecimals},
        {S, "1.5", 0, SecondaryWhole},
        // overflow: judged on the exact value before the unit check
        {P, "92233720368547758.08", 0, TooLarge},
        {P, "92233720368547758.071", 0, TooLarge},
        {P, "92233720368547759", 0, TooLarge},
        {S, "9223372036854775808", 0, TooLarge},
        {S, "9223372036854775807.5", 0, TooLarge},
        {P, "99999999999999999999999999", 0, TooLarge},
    };
    for (const Row& row : rows) {
        const GmMoneyEntry entry = ParseGmMoneyEntry(row.Currency, row.Text);
        EXPECT_EQ(entry.Error, row.Error) << row.Text;
        EXPECT_EQ(entry.Amount, row.Amount) << row.Text;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm
