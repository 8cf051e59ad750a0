#include "features/checkout/shared/checkout_payment_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

using Rules = CheckoutPaymentRules;
using Method = CheckoutPaymentMethod;

// Tries both ends of the range and the first value outside each, plus a negative price.
TEST(CheckoutPaymentRulesTest, LockedUnitPrices) {
    EXPECT_FALSE(Rules::IsValidLockedUnitPrice(0));
    EXPECT_TRUE(Rules::IsValidLockedUnitPrice(1));
    EXPECT_TRUE(Rules::IsValidLockedUnitPrice(999999));
    EXPECT_FALSE(Rules::IsValidLockedUnitPrice(1000000));
    EXPECT_FALSE(Rules::IsValidLockedUnitPrice(-5));
}

TEST(CheckoutPaymentRulesTest, CashHandedOverAndMinimumChange) {
    struct Case {
        std::int32_t Bill;
        std::int32_t Given;
        std::int32_t MinimumChange;
    };
    // Covers bills on, just below and just above a multiple of 1000. A bill of 1001 takes 2000,
    // leaving 999, which rounds up to 1000 in change; the largest bill leaves 32, which becomes
    // 35.
    const std::vector<Case> cases = {
        {1234, 2000, 770}, {1000, 1000, 0},    {5, 1000, 995},           {1, 1000, 1000},
        {999, 1000, 5},    {1001, 2000, 1000}, {31999968, 32000000, 35}, {10, 1000, 990},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::CashGivenCents(c.Bill), c.Given) << c.Bill;
        EXPECT_EQ(Rules::MinimumCashChangeCents(c.Bill), c.MinimumChange) << c.Bill;
    }
    // Beyond the 32-bit range the hand-over overflows.
    EXPECT_EQ(Rules::CashGivenCents(2147483000), 2147483000);
    // 2147483001 + 999 is 2147484000, already a multiple of 1000 and above the 32-bit maximum of
    // 2147483647. One cent less rounds to 2147483000, which still fits.
    EXPECT_THROW((void)Rules::CashGivenCents(2147483001), Foundation::OverflowError);
    // The exception comes from the CashGivenCents call inside, before any change is worked out.
    EXPECT_THROW((void)Rules::MinimumCashChangeCents(std::numeric_limits<std::int32_t>::max()),
                 Foundation::OverflowError);
}

TEST(CheckoutPaymentRulesTest, Payments) {
    struct Case {
        const char* Name;
        CheckoutPaymentDto Payment;
        std::int32_t Bill;
        bool Valid;
        std::int32_t Net;
        std::string_view Error;
    };
    // The enumeration has a fixed underlying type, so casting 0 and 4 is well defined; both lie
    // outside its members 1 to 3 and reach the default branch.
    const auto method0 = static_cast<Method>(0);
    const auto method4 = static_cast<Method>(4);
    // Payment values are in the order method, bill, entered, given, change. Cash rows for 1234
    // surround the window 766 to 816: 765 is too little, 766 is no multiple of 5, 770 and 815
    // pass, 820 is too much. The row with both a wrong bill and a bad method expects
    // BillChangedError, which fixes the order of the checks: the bill is compared before the
    // method is looked at.
    const std::vector<Case> cases = {
        {"wechat", {Method::WeChat, 1234, 0, 0, 0}, 1234, true, 1234, ""},
        {"wechat entered", {Method::WeChat, 1234, 1234, 0, 0}, 1234, false, 0, Rules::WeChatError},
        {"wechat change", {Method::WeChat, 1234, 0, 0, 5}, 1234, false, 0, Rules::WeChatError},
        {"card", {Method::Card, 1234, 1234, 0, 0}, 1234, true, 1234, ""},
        {"card short", {Method::Card, 1234, 1233, 0, 0}, 1234, false, 0, Rules::CardError},
        {"card change", {Method::Card, 1234, 1234, 0, 5}, 1234, false, 0, Rules::CardError},
        {"card given", {Method::Card, 1234, 1234, 2000, 0}, 1234, false, 0, Rules::CardError},
        {"cash minimum", {Method::Cash, 1234, 0, 2000, 770}, 1234, true, 1230, ""},
        {"cash exact not rounded", {Method::Cash, 1234, 0, 2000, 766}, 1234, false, 0, Rules::CashError},
        {"cash most", {Method::Cash, 1234, 0, 2000, 815}, 1234, true, 1185, ""},
        {"cash too much", {Method::Cash, 1234, 0, 2000, 820}, 1234, false, 0, Rules::CashError},
        {"cash too little", {Method::Cash, 1234, 0, 2000, 765}, 1234, false, 0, Rules::CashError},
        {"cash wrong given", {Method::Cash, 1234, 0, 1500, 270}, 1234, false, 0, Rules::CashError},
        {"cash entered", {Method::Cash, 1234, 1, 2000, 770}, 1234, false, 0, Rules::CashError},
        {"cash round bill", {Method::Cash, 3000, 0, 3000, 0}, 3000, true, 3000, ""},
        {"cash round bill 25", {Method::Cash, 3000, 0, 3000, 25}, 3000, true, 2975, ""},
        {"cash round bill 50", {Method::Cash, 3000, 0, 3000, 50}, 3000, true, 2950, ""},
        {"cash round bill 55", {Method::Cash, 3000, 0, 3000, 55}, 3000, false, 0, Rules::CashError},
        {"cash round bill 3", {Method::Cash, 3000, 0, 3000, 3}, 3000, false, 0, Rules::CashError},
        {"cash ten cents", {Method::Cash, 10, 0, 1000, 1040}, 10, true, -40, ""},
        {"cash ten cents over", {Method::Cash, 10, 0, 1000, 1045}, 10, false, 0, Rules::CashError},
        {"cash largest bill", {Method::Cash, 31999968, 0, 32000000, 35}, 31999968, true, 31999965, ""},
        {"bill one cent off card", {Method::Card, 1233, 1233, 0, 0}, 1234, false, 0, Rules::BillChangedError},
        {"bill one cent off wechat", {Method::WeChat, 1235, 0, 0, 0}, 1234, false, 0, Rules::BillChangedError},
        {"bill one cent off bad method", {method0, 1235, 0, 0, 0}, 1234, false, 0, Rules::BillChangedError},
        {"bill zero", {Method::Card, 0, 0, 0, 0}, 0, false, 0, Rules::BillChangedError},
        {"bill above maximum", {Method::Card, 31999969, 31999969, 0, 0}, 31999969, false, 0, Rules::BillChangedError},
        {"bill smallest", {Method::Card, 1, 1, 0, 0}, 1, true, 1, ""},
        {"no method", {method0, 1234, 1234, 0, 0}, 1234, false, 0, Rules::MethodError},
        {"unknown method", {method4, 1234, 0, 0, 0}, 1234, false, 0, Rules::MethodError},
    };
    for (const auto& c : cases) {
        // Both outputs start with leftover values, so a path that forgets to set one of them fails
        // the comparison, on success as well as on refusal.
        std::int32_t net = 12345;
        std::string error = "stale";
        EXPECT_EQ(Rules::TryValidate(c.Payment, c.Bill, net, error), c.Valid) << c.Name;
        EXPECT_EQ(net, c.Net) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
    std::int32_t net = 1;
    std::string error;
    // A null pointer selects the pointer overload; net starts at 1 so that the reset to 0 is
    // visible.
    EXPECT_FALSE(Rules::TryValidate(nullptr, 1234, net, error));
    EXPECT_EQ(net, 0);
    EXPECT_EQ(error, Rules::BillChangedError);
}

// The basket template finds the thief value as a member of whatever enumeration VisitKind has, so
// this one must keep a member spelled Thief.
enum class CustomerVisitKind : std::uint8_t { Customer = 0, Thief = 1 };

// Holds just the three members the template reads; renaming one stops the template from compiling.
struct FakeCustomer {
    CustomerVisitKind VisitKind = CustomerVisitKind::Customer;
    std::vector<CheckoutItemDto> Items;
    std::int32_t TotalPriceCents = 0;
};

// Builds a customer whose total is the sum of the prices plus the offset: prices 450 and 120 with
// offset -1 give 569 instead of 570.
FakeCustomer Basket(CustomerVisitKind kind, std::vector<std::int32_t> prices, std::int64_t totalOffset = 0) {
    FakeCustomer customer;
    customer.VisitKind = kind;
    std::int64_t total = 0;
    for (const auto price : prices) {
        CheckoutItemDto item;
        // The size before the push numbers the items 0, 1, 2 and so on, which keeps ids unique
        // within the basket.
        item.ItemId = static_cast<std::int32_t>(customer.Items.size());
        item.PriceCents = price;
        customer.Items.push_back(item);
        total += price;
    }
    customer.TotalPriceCents = static_cast<std::int32_t>(total + totalOffset);
    return customer;
}

TEST(CheckoutPaymentRulesTest, BasketAmounts) {
    struct Case {
        const char* Name;
        FakeCustomer Subject;
        bool Valid;
    };
    // Parentheses matter here: they make 32 copies of 999999, whereas braces would make a list of
    // two numbers.
    const std::vector<std::int32_t> full(32, 999999);
    // Where the total is not the subject it matches the prices, so each refusal has one cause. The
    // 33 items cost 1 cent each and add up correctly, leaving the count as the reason; a 0 price
    // fails for a customer but is required of a thief.
    const std::vector<Case> cases = {
        {"empty", Basket(CustomerVisitKind::Customer, {}), true},
        {"empty with total", Basket(CustomerVisitKind::Customer, {}, 1), false},
        {"simple", Basket(CustomerVisitKind::Customer, {450, 1, 999999}), true},
        {"total off", Basket(CustomerVisitKind::Customer, {450, 120}, -1), false},
        {"zero price", Basket(CustomerVisitKind::Customer, {450, 0}), false},
        {"price too high", Basket(CustomerVisitKind::Customer, {1000000}), false},
        {"negative price", Basket(CustomerVisitKind::Customer, {450, -1}), false},
        {"32 at the highest price", Basket(CustomerVisitKind::Customer, full), true},
        {"33 items", Basket(CustomerVisitKind::Customer, std::vector<std::int32_t>(33, 1)), false},
        {"thief free", Basket(CustomerVisitKind::Thief, {0, 0}), true},
        {"thief priced", Basket(CustomerVisitKind::Thief, {0, 450}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::HasValidBasketAmounts(&c.Subject), c.Valid) << c.Name;
    }
    // The cast gives the template a customer type to deduce; a bare nullptr has none.
    EXPECT_FALSE(Rules::HasValidBasketAmounts(static_cast<const FakeCustomer*>(nullptr)));
    // A sum one above the largest bill is refused even when the total matches.
    std::vector<CheckoutItemDto> items(32);
    for (auto& item : items) {
        item.PriceCents = 999999;
    }
    EXPECT_TRUE(Rules::HasValidBasketAmounts(items, false, Rules::MaximumBillCents));
    EXPECT_FALSE(Rules::HasValidBasketAmounts(items, false, Rules::MaximumBillCents + 1));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
