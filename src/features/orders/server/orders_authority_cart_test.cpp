// The shared cart: edits (command 252) and checkout (command 251) through the real command processor.

#include <gtest/gtest.h>

#include "features/orders/server/testing/orders_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {
namespace {

using Economy::Shared::EconomyWireContract;
using Shared::CartEditKind;
using Shared::CartLine;

// Sends cart edits and checkouts as JSON commands to a test room and compares the outcome, the
// events, the cash and the cart with expected values. The helpers build the payloads, and CartRoom
// sends them under a player's name. An accepted edit raises the cart revision by one, so the
// revision numbers in the payloads follow from the edits made before. Most refusals are listed in
// tables that run each case in a fresh room.
constexpr auto Invalid = AuthorityCommandRejection::InvalidPayload;

// Product and request id are optional so that a test can send them as null. Edits share the id
// "edit" by default, which works because a cart edit is not looked up by its id.
std::string EditJson(std::uint32_t revision, CartEditKind kind, std::optional<std::string> product, int delta = 0,
                     bool express = false, std::optional<std::string> request = "edit") {
    return Shared::OrdersJson::Write(
        Shared::EditOrderCartRequest{std::move(request), revision, kind, std::move(product), delta, express});
}
std::string Adjust(std::uint32_t revision, const std::string& product, int delta) {
    return EditJson(revision, CartEditKind::AdjustQuantity, product, delta);
}
// The total is what the client expects to pay, in cents; a checkout whose own quote differs is
// refused.
std::string CheckoutJson(std::uint32_t revision, std::vector<CartLine> lines, std::int64_t total, bool express = false,
                         std::string request = "cart.1") {
    return Shared::OrdersJson::Write(
        Shared::CheckoutCartRequest{revision, std::move(request), std::move(lines), express, total});
}

// Besides code and text, a refusal must come without commits, so no event reaches the players.
void ExpectRefused(const AuthorityCommandOutcome& outcome, AuthorityCommandRejection code, const std::string& text) {
    EXPECT_FALSE(outcome.Accepted());
    EXPECT_EQ(outcome.Rejection(), code);
    EXPECT_EQ(outcome.Result.Reason, text);
    EXPECT_TRUE(outcome.Commits.empty());
}

// Products "p00" to "p16", one unit of 100 cents a box.
std::vector<Shared::OrderProductRule> ManyRules() {
    // Seventeen products, one more than the cart has lines for.
    std::vector<Shared::OrderProductRule> rules;
    for (int i = 0; i <= 16; ++i) {
        rules.emplace_back((i < 10 ? "p0" : "p") + std::to_string(i), 1, 100);
    }
    return rules;
}

// An orders room with shortcuts for the two cart commands, sent by "p1" unless a test names
// another player.
class CartRoom : public OrdersRoom {
public:
    using OrdersRoom::OrdersRoom;

    AuthorityCommandOutcome Edit(std::string payload, const std::string& player = "p1") {
        return SendCommand(OrdersWireContract::EditCartCommand, std::move(payload), player);
    }
    AuthorityCommandOutcome Checkout(std::string payload, const std::string& player = "p1") {
        return SendCommand(OrdersWireContract::CartCommand, std::move(payload), player);
    }
    // Adds each line to the cart with accepted edits.
    void Fill(const std::vector<CartLine>& lines) {
        for (const auto& line : lines) {
            // The revision is read again for each line, because each accepted edit raises it. A
            // failed ASSERT leaves this helper but not the test that called it.
            ASSERT_TRUE(Edit(Adjust(Orders.Cart().Revision, line.ProductId, line.BoxCount)).Accepted());
        }
    }
    // Reads the cart back from the captured payload, so it checks what a snapshot carries and not
    // the object in memory.
    Shared::SharedOrderCart SnapshotCart() const {
        std::optional<Shared::OrdersSnapshotDto> snapshot;
        EXPECT_TRUE(Shared::OrdersJson::TryRead(Orders.CapturePayload(), snapshot));
        // Without a snapshot the expectation above has already failed; an empty cart avoids
        // reading an empty optional.
        return snapshot ? snapshot->Cart : Shared::SharedOrderCart{};
    }
};

// The steps build on one another: each payload names the revision left by the step before, so they
// cannot be reordered or run alone.
TEST(OrdersCartEditTest, EachEditKindPublishesTheNewCartInOneEvent) {
    CartRoom room;
    struct Step {
        const char* Name;
        std::string Payload;
        std::vector<CartLine> Lines;
        bool Express;
    };
    // Milk goes from 2 to 8, to 1 and then away, while ice keeps its place. Removing milk once
    // more changes no line but still counts as an edit with its own revision and event.
    const Step steps[] = {
        {"add a line", Adjust(0, "milk", 2), {{"milk", 2}}, false},
        {"append a second line", Adjust(1, "ice", 8), {{"milk", 2}, {"ice", 8}}, false},
        {"raise a line", Adjust(2, "milk", 6), {{"milk", 8}, {"ice", 8}}, false},
        {"lower a line", Adjust(3, "milk", -7), {{"milk", 1}, {"ice", 8}}, false},
        {"express on", EditJson(4, CartEditKind::SetExpress, std::nullopt, 0, true), {{"milk", 1}, {"ice", 8}}, true},
        {"lower a line to 0 removes it", Adjust(5, "milk", -1), {{"ice", 8}}, true},
        {"remove a product", EditJson(6, CartEditKind::RemoveProduct, "ice"), {}, true},
        {"remove a product without a line", EditJson(7, CartEditKind::RemoveProduct, "milk"), {}, true},
        {"express off", EditJson(8, CartEditKind::SetExpress, std::nullopt, 0, false), {}, false},
    };
    std::uint32_t revision = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        // The players take turns, which shows that they edit one cart and not one each.
        const auto outcome = room.Edit(step.Payload, revision % 2 == 0 ? "p1" : "p2");
        ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
        ++revision;
        const Shared::SharedOrderCart expected{revision, step.Lines, step.Express};
        ASSERT_EQ(outcome.Commits.size(), 1u);
        ASSERT_EQ(EventTypes(outcome.Commits[0]), std::vector<std::uint16_t>{OrdersWireContract::CommitEvent});
        EXPECT_EQ(OrderEvent(*outcome.Commits[0].Events[0]),
                  (Shared::OrderCommitDto{revision, std::nullopt, expected, std::nullopt}));
        // Looks at the raw text, since the parsed record cannot tell a member written as null from
        // one left out.
        EXPECT_NE(outcome.Commits[0].Events[0]->Payload->find("\"o\":null"), std::string::npos);
        EXPECT_EQ(room.Orders.Cart(), expected);
        EXPECT_EQ(room.Orders.Revision(), revision);
        EXPECT_EQ(room.SnapshotCart(), expected);
    }
    // Nine edits cost nothing; money moves at checkout.
    EXPECT_EQ(room.Cash(), 100000);
}

TEST(OrdersCartEditTest, RefusedEditsChangeNothing) {
    struct Case {
        const char* Name;
        std::string Payload;
        std::string Text;
    };
    // Each case meets a cart at revision 2 with two milk and no ice, so payloads naming revision 2
    // get past the revision check and reach the rule under test. Quantities follow from that cart:
    // 2 - 3 = -1, 0 - 1 = -1 and 2 + 7 = 9 all fall outside 0 to 8 and share one text. A delta of
    // 9 is refused earlier, with a text of its own.
    const Case cases[] = {
        {"malformed JSON", "{", "购物车格式无效"},
        {"member of the wrong kind", R"({"RequestId":"a","ExpectedCartRevision":"1"})", "购物车格式无效"},
        {"null request", "null", "购物车操作无效"},
        {"no request id", EditJson(2, CartEditKind::AdjustQuantity, "ice", 1, false, std::nullopt), "购物车操作无效"},
        {"blank request id", EditJson(2, CartEditKind::AdjustQuantity, "ice", 1, false, " "), "购物车操作无效"},
        {"request id of 65 characters",
         EditJson(2, CartEditKind::AdjustQuantity, "ice", 1, false, std::string(65, 'r')), "购物车操作无效"},
        {"undefined kind", R"({"RequestId":"a","ExpectedCartRevision":2,"Kind":3,"ProductId":"ice","Delta":1})",
         "购物车操作无效"},
        {"stale revision", Adjust(1, "ice", 1), "购物车已更新，请重试"},
        {"revision ahead", Adjust(3, "ice", 1), "购物车已更新，请重试"},
        {"unknown product", Adjust(2, "bread", 1), "购物车商品无效"},
        {"no product", EditJson(2, CartEditKind::RemoveProduct, std::nullopt), "购物车商品无效"},
        {"zero delta", Adjust(2, "ice", 0), "购物车数量无效"},
        {"delta of 9", Adjust(2, "ice", 9), "购物车数量无效"},
        {"delta of -9", Adjust(2, "milk", -9), "购物车数量无效"},
        {"unlicensed product", Adjust(2, "free", 1), "需先购买对应商品许可"},
        {"taking 3 from 2", Adjust(2, "milk", -3), "每种商品最多 8 箱"},
        {"taking from no line", Adjust(2, "ice", -1), "每种商品最多 8 箱"},
        {"a ninth box", Adjust(2, "milk", 7), "每种商品最多 8 箱"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The licence check refuses just "free", so the unlicensed case is stopped there while ice
        // and milk pass.
        CartRoom room(1000, 0, std::nullopt, [](std::string_view product) { return product != "free"; });
        room.Fill({{"milk", 2}});
        // The second edit brings the room to revision 2 and also sets a flag that a refused edit
        // must not reset.
        ASSERT_TRUE(room.Edit(EditJson(1, CartEditKind::SetExpress, std::nullopt, 0, true)).Accepted());
        const auto before = room.Orders.Cart();
        ExpectRefused(room.Edit(c.Payload), Invalid, c.Text);
        EXPECT_EQ(room.Orders.Cart(), before);
        EXPECT_EQ(room.Orders.Revision(), 2u);
    }
}

TEST(OrdersCartEditTest, LimitsHoldAtTheirEdges) {
    CartRoom room(0, 0, std::nullopt, nullptr, ManyRules());
    // Taking a licence-checked product away is allowed even when the licence check would refuse it.
    EXPECT_TRUE(room.Edit(EditJson(0, CartEditKind::AdjustQuantity, "p00", 8, false, std::string(64, 'r'))).Accepted());
    // Together with "p00" this makes 16 lines in 16 edits, hence revision 16 below.
    for (int i = 1; i < 16; ++i) {
        ASSERT_TRUE(
            room.Edit(Adjust(room.Orders.Cart().Revision, (i < 10 ? "p0" : "p") + std::to_string(i), 1)).Accepted());
    }
    ASSERT_EQ(room.Orders.Cart().Lines.size(), 16u);
    // The seventeenth product has a rule and a valid amount, so the number of lines is the sole
    // reason to refuse it.
    ExpectRefused(room.Edit(Adjust(16, "p16", 1)), Invalid, "购物车已满");
    // Lowering "p15" from 1 to 0 removes its line and frees a place for "p16", which is then
    // appended at the end.
    EXPECT_TRUE(room.Edit(Adjust(16, "p15", -1)).Accepted());
    EXPECT_TRUE(room.Edit(Adjust(17, "p16", 1)).Accepted());
    EXPECT_EQ(room.Orders.Cart().Lines.back(), (CartLine{"p16", 1}));
}

TEST(OrdersCartEditTest, TwoPlayersEditingOneRevisionConflict) {
    CartRoom room;
    EXPECT_TRUE(room.Edit(Adjust(0, "milk", 1), "p1").Accepted());
    // p2 still names revision 0 after p1's edit made it 1. The same edit sent with the new
    // revision is accepted, and p1's line is kept.
    ExpectRefused(room.Edit(Adjust(0, "ice", 1), "p2"), Invalid, "购物车已更新，请重试");
    EXPECT_TRUE(room.Edit(Adjust(1, "ice", 1), "p2").Accepted());
    EXPECT_EQ(room.Orders.Cart().Lines, (std::vector<CartLine>{{"milk", 1}, {"ice", 1}}));
}

TEST(OrdersCartEditTest, AnExhaustedOrdersRevisionRefusesEdits) {
    Shared::OrdersStoreSaveDto save;
    // Only the orders revision is exhausted; the cart still stands at revision 0, so the edit
    // passes the revision comparison and is stopped by the limit.
    save.Revision = std::numeric_limits<std::uint32_t>::max();
    CartRoom room(1000, 0, save);
    ExpectRefused(room.Edit(Adjust(0, "milk", 1)), Invalid, "购物车容量已达上限");
    // The cart is empty, so the checkout already fails the comparison of lines, which comes before
    // the limits.
    ExpectRefused(room.Checkout(CheckoutJson(0, {{"milk", 1}}, 300)), Invalid, "购物车已更新，请重试");
}

TEST(OrdersCartCheckoutTest, ACheckoutPaysOnceAndTurnsEachLineIntoAnOrderInOneCommit) {
    CartRoom room(10000);
    // The elapsed time must show up as the due time of the orders.
    room.Advance(2500);
    // Two edits: cart and orders both stand at revision 2 before the checkout.
    room.Fill({{"milk", 2}, {"ice", 1}});
    // Listed in another order than the cart's: both sides are compared sorted.
    const auto outcome = room.Checkout(CheckoutJson(2, {{"milk", 2}, {"ice", 1}}, 900), "p2");
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // One commit carries the payment, the two orders and the emptied cart, in this order.
    EXPECT_EQ(EventTypes(outcome.Commits[0]),
              (std::vector<std::uint16_t>{EconomyWireContract::CommitEventTypeId, OrdersWireContract::CommitEvent,
                                          OrdersWireContract::CommitEvent, OrdersWireContract::CommitEvent}));
    // Three boxes at 300 cents each: 10000 - 900.
    EXPECT_EQ(room.Cash(), 9100);

    // CartSignature expects sorted lines, so ice stands first although milk was added first.
    const auto signature = OrdersAuthorityRuntime::CartSignature({{"ice", 1}, {"milk", 2}}, false);
    Shared::OrderStateDto ice;
    ice.CartRequestId = "cart.1";
    ice.CartSignature = signature;
    // Order numbers follow the sorted lines as well, so ice gets the first one.
    ice.OrderId = "order.1";
    ice.RequestId = "cart.1.0";
    ice.ActorPlayerId = "p2";
    ice.ProductId = "ice";
    ice.BoxCount = 1;
    ice.UnitsPerBox = 6;
    // Without discount hooks the paid and the original cost are equal and both savings stay 0.
    ice.TotalCostCents = 300;
    ice.OriginalCostCents = 300;
    ice.DueMilliseconds = 2500;
    auto milk = ice;
    milk.OrderId = "order.2";
    milk.RequestId = "cart.1.1";
    milk.ProductId = "milk";
    milk.BoxCount = 2;
    milk.UnitsPerBox = 12;
    milk.TotalCostCents = 600;
    milk.OriginalCostCents = 600;
    // Cart revision 3 comes from two edits and the checkout, however many lines it had.
    const Shared::SharedOrderCart emptied{3, {}, false};
    // The orders revision rises with each event: 3 and 4 for the orders, 5 for the cart.
    EXPECT_EQ(OrderEvent(*outcome.Commits[0].Events[1]), (Shared::OrderCommitDto{3, ice, std::nullopt, std::nullopt}));
    EXPECT_EQ(OrderEvent(*outcome.Commits[0].Events[2]), (Shared::OrderCommitDto{4, milk, std::nullopt, std::nullopt}));
    EXPECT_EQ(OrderEvent(*outcome.Commits[0].Events[3]),
              (Shared::OrderCommitDto{5, std::nullopt, emptied, std::nullopt}));
    EXPECT_EQ(room.Orders.Orders(), (std::vector<Shared::OrderStateDto>{ice, milk}));
    // Built from the player and the cart's request id, without the line index, so both orders
    // share it.
    EXPECT_EQ(room.Orders.Orders()[1].ShipmentId(), "p2:cart.1");
    EXPECT_EQ(room.Orders.Revision(), 5u);
    EXPECT_EQ(room.Orders.NextOrderNumber(), 3);
    EXPECT_EQ(room.SnapshotCart(), emptied);

    // Resending pays nothing; the same id with other contents is refused.
    const auto again = room.Checkout(CheckoutJson(2, {{"ice", 1}, {"milk", 2}}, 900), "p2");
    // The resend still names revision 2 and lists lines the cart no longer has. It is accepted
    // because the lookup by id runs before the cart comparison.
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty());
    EXPECT_EQ(room.Cash(), 9100);
    // The revision is current here, so the refusal comes from the reused id with fewer lines.
    ExpectRefused(room.Checkout(CheckoutJson(3, {{"ice", 1}}, 300), "p2"), Invalid, "订单编号重复且内容不同");
    // The same lines with express switched on give another signature, which counts as other
    // contents.
    ExpectRefused(room.Checkout(CheckoutJson(2, {{"ice", 1}, {"milk", 2}}, 990, true), "p2"), Invalid,
                  "订单编号重复且内容不同");
}

// The fixed digests pin the exact JSON behind the signature; renaming or reordering its members
// fails here.
TEST(OrdersCartCheckoutTest, TheSignatureIsTheDigestOfTheSortedLines) {
    // SHA-256 of {"Express":true,"Lines":[{"ProductId":"a","BoxCount":2}]} in Base64.
    EXPECT_EQ(OrdersAuthorityRuntime::CartSignature({{"a", 2}}, true), "/9jnbTtrT6YyAuBNk4HNqQLBWdCDX00ZhIRlmLXzFZY=");
    // The express flag alone must change the signature.
    EXPECT_NE(OrdersAuthorityRuntime::CartSignature({{"a", 2}}, true),
              OrdersAuthorityRuntime::CartSignature({{"a", 2}}, false));
    // An empty list is still hashed, as {"Express":false,"Lines":[]}.
    EXPECT_EQ(OrdersAuthorityRuntime::CartSignature({}, false), "0UeS8MQblS+VHKQdR1pXqLQyvQt8U0kXsWoXdiAzDMQ=");
}

TEST(OrdersCartCheckoutTest, RefusedCheckoutsChangeNothing) {
    struct Case {
        const char* Name;
        std::string Payload;
        AuthorityCommandRejection Code;
        std::string Text;
    };
    // Two milk and one ice at 300 cents make the 900 used below, at cart revision 2 after two
    // edits.
    const std::vector<CartLine> cart{{"milk", 2}, {"ice", 1}};
    std::vector<CartLine> seventeen;
    for (int i = 0; i < 17; ++i) {
        // These products have no rule, but the number of lines is checked before the products, so
        // the case ends with the text for an invalid cart.
        seventeen.push_back({"x" + std::to_string(i), 1});
    }
    // The cases roughly follow the order of the checks in PlanCart. Each payload is right up to
    // the check it aims at; the last one is right altogether and fails on the cash.
    const Case cases[] = {
        {"malformed JSON", "{", Invalid, "购物车格式无效"},
        {"member of the wrong kind", R"({"ExpectedCartRevision":2,"Lines":{}})", Invalid, "购物车格式无效"},
        {"null request", "null", Invalid, "购物车版本缺失"},
        {"no expected revision", R"({"RequestId":"c","Lines":[{"ProductId":"milk","BoxCount":2}]})", Invalid,
         "购物车版本缺失"},
        {"no request id", R"({"ExpectedCartRevision":2,"Lines":[{"ProductId":"milk","BoxCount":2}]})", Invalid,
         "购物车无效"},
        {"request id of 65 characters", CheckoutJson(2, cart, 900, false, std::string(65, 'c')), Invalid, "购物车无效"},
        {"no lines", CheckoutJson(2, {}, 0), Invalid, "购物车无效"},
        {"seventeen lines", CheckoutJson(2, seventeen, 0), Invalid, "购物车无效"},
        {"repeated product", CheckoutJson(2, {{"milk", 1}, {"milk", 1}}, 600), Invalid, "购物车商品无效"},
        {"no boxes", CheckoutJson(2, {{"milk", 0}}, 0), Invalid, "购物车商品无效"},
        {"nine boxes", CheckoutJson(2, {{"milk", 9}}, 2700), Invalid, "购物车商品无效"},
        {"unknown product", CheckoutJson(2, {{"bread", 1}}, 300), Invalid, "购物车商品无效"},
        {"stale revision", CheckoutJson(1, cart, 900), Invalid, "购物车已更新，请重试"},
        {"other boxes", CheckoutJson(2, {{"milk", 1}, {"ice", 1}}, 600), Invalid, "购物车已更新，请重试"},
        {"a line missing", CheckoutJson(2, {{"milk", 2}}, 600), Invalid, "购物车已更新，请重试"},
        {"other express choice", CheckoutJson(2, cart, 900, true), Invalid, "购物车已更新，请重试"},
        {"stale total", CheckoutJson(2, cart, 899), Invalid, "采购报价已更新，请重试"},
        {"insufficient cash", CheckoutJson(2, cart, 900), AuthorityCommandRejection::Conflict,
         "Economy balance is insufficient."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases refused as invalid have exactly the 900 cents needed, so cash cannot be their
        // reason. The last case has one cent too few and is told apart by its code.
        CartRoom room(c.Code == Invalid ? 900 : 899);
        room.Fill(cart);
        ExpectRefused(room.Checkout(c.Payload), c.Code, c.Text);
        EXPECT_EQ(room.Cash(), c.Code == Invalid ? 900 : 899);
        EXPECT_TRUE(room.Orders.Orders().empty());
        // The cart must keep its lines in the order they were added, not in the sorted order of
        // the checkout.
        EXPECT_EQ(room.Orders.Cart().Lines, cart);
        EXPECT_EQ(room.Orders.Revision(), 2u);
    }
}

TEST(OrdersCartCheckoutTest, HooksCanRefuseACheckout) {
    {
        // Milk passes this licence check, so the refusal can be traced to the block reason.
        CartRoom room(10000, 0, std::nullopt, [](std::string_view product) { return product != "ice"; });
        room.Fill({{"milk", 1}});
        room.Orders.PurchaseBlockReason = [] { return std::string("店铺暂停采购"); };
        ExpectRefused(room.Checkout(CheckoutJson(1, {{"milk", 1}}, 300)), Invalid, "店铺暂停采购");
    }
    {
        // The licence is withdrawn after the product was added.
        bool licensed = true;
        // Captures the flag by reference, so the answer changes once the cart has been filled.
        CartRoom room(10000, 0, std::nullopt, [&licensed](std::string_view) { return licensed; });
        room.Fill({{"milk", 1}});
        licensed = false;
        ExpectRefused(room.Checkout(CheckoutJson(1, {{"milk", 1}}, 300)), Invalid, "需先购买对应商品许可");
    }
    {
        CartRoom room(10000);
        room.Fill({{"milk", 1}, {"ice", 1}});
        // Each quote is 2^62, so one still fits but the sum of two is 2^63, one above the maximum.
        // The overflow thrown while adding arrives as a refusal.
        room.Orders.QuoteMarketPurchase = [](std::string_view, std::int64_t) {
            return std::numeric_limits<std::int64_t>::max() / 2 + 1;
        };
        ExpectRefused(room.Checkout(CheckoutJson(2, {{"milk", 1}, {"ice", 1}}, 0)), Invalid, "购物车金额超出范围");
        // Each hook is reset before the next one is set, so that every expectation depends on one
        // hook.
        room.Orders.QuoteMarketPurchase = nullptr;
        // Quotes 601 for a market sum of 600, which breaks the rule that the paid price may not
        // exceed the permanent one.
        room.Orders.QuotePurchase = [](std::int64_t market) { return market + 1; };
        // The total agrees with the wrong quote, so a mismatch of totals cannot be what stops it.
        const Shared::CheckoutCartRequest overQuoted{2, "c", std::vector<CartLine>{{"milk", 1}, {"ice", 1}}, false,
                                                     601};
        // Calls the planner directly, because a broken quote is thrown as an exception and not
        // returned as a refusal.
        EXPECT_THROW(room.Orders.PlanCart("p1", &overQuoted), Foundation::InvalidOperationError);
        room.Orders.QuotePurchase = nullptr;
        // The payment has been planned by the time this plan is rejected. The cash check below
        // shows that planning alone spends nothing.
        room.Orders.PlanPurchaseDiscount = [](std::int64_t) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "coupon used");
        };
        ExpectRefused(room.Checkout(CheckoutJson(2, {{"milk", 1}, {"ice", 1}}, 600)),
                      AuthorityCommandRejection::Conflict, "coupon used");
        EXPECT_EQ(room.Cash(), 10000);
        EXPECT_TRUE(room.Orders.Orders().empty());
    }
}

TEST(OrdersCartCheckoutTest, SharesSplitTheDiscountedPriceExactly) {
    // The market sum is 301, which neither discount divides evenly, so rounding matters.
    CartRoom room(1000, 0, std::nullopt, nullptr, {{"a", 1, 100}, {"b", 1, 100}, {"c", 1, 101}});
    // The permanent price is 300 and the final price 200, so each order carries both kinds of
    // saving.
    room.Orders.QuotePermanentPurchase = [](std::int64_t market) { return market - 1; };
    room.Orders.QuotePurchase = [](std::int64_t) { return 200; };
    // Added as c, a, b and checked out as c, b, a, yet the orders must come out as a, b, c.
    room.Fill({{"c", 1}, {"a", 1}, {"b", 1}});
    const auto outcome = room.Checkout(CheckoutJson(3, {{"c", 1}, {"b", 1}, {"a", 1}}, 200));
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    EXPECT_EQ(room.Cash(), 800);
    const auto& orders = room.Orders.Orders();
    ASSERT_EQ(orders.size(), 3u);
    // These add up to 300. With products of equal price, a gets 99 and b gets 100, because b's
    // share runs from the rounded 99 to the rounded 199.
    const std::int64_t permanent[] = {99, 100, 101};
    // These add up to 200; the last line takes what rounding down left over, 200 - 132 = 68.
    const std::int64_t paid[] = {66, 66, 68};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(orders[i].ProductId);
        EXPECT_EQ(orders[i].ProductId, std::string(1, static_cast<char>('a' + i)));
        EXPECT_EQ(orders[i].TotalCostCents, paid[i]);
        EXPECT_EQ(orders[i].PermanentSavingCents, *orders[i].OriginalCostCents - permanent[i]);
        EXPECT_EQ(orders[i].CouponSavingCents, permanent[i] - paid[i]);
        EXPECT_TRUE(orders[i].HasValidAcquisition());
    }
}

TEST(OrdersCartCheckoutTest, AnExpressCheckoutPaysTheTipOnTheFirstOrder) {
    CartRoom room(1100, 0, std::nullopt, nullptr, {{"a", 1, 500}, {"b", 1, 500}});
    // Ten percent of the 1000 cents paid is a tip of 100, so the cash of 1100 is just enough.
    room.Orders.TipPercent = 10;
    std::string notice;
    room.Orders.OperationNotice = [&notice](const AuthorityCommandPlan&, std::string_view actor,
                                            std::string_view text) {
        notice = std::string(actor) + " " + std::string(text);
        // An empty result leaves the checkout plan as it is, so the hook merely records the text.
        return std::optional<AuthorityCommandPlan>();
    };
    // Four edits leave b before a in the cart at revision 4. The tip must still land on a, which
    // comes first when sorted.
    room.Fill({{"b", 2}});
    ASSERT_TRUE(room.Edit(Adjust(1, "b", -1)).Accepted());
    ASSERT_TRUE(room.Edit(Adjust(2, "a", 1)).Accepted());
    ASSERT_TRUE(room.Edit(EditJson(3, CartEditKind::SetExpress, std::nullopt, 0, true)).Accepted());
    // Leaves out the tip: the client's total has to include it.
    ExpectRefused(room.Checkout(CheckoutJson(4, {{"a", 1}, {"b", 1}}, 1000, true)), Invalid, "采购报价已更新，请重试");
    const auto outcome = room.Checkout(CheckoutJson(4, {{"a", 1}, {"b", 1}}, 1100, true));
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    EXPECT_EQ(room.Cash(), 0);
    const auto& orders = room.Orders.Orders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].TipCents, 100);
    EXPECT_EQ(orders[1].TipCents, 0);
    EXPECT_TRUE(orders[0].Express);
    // The tip is kept apart from the cost of the goods.
    EXPECT_EQ(orders[0].TotalCostCents + orders[1].TotalCostCents, 1000);
    // The lines are gone but express stays on for the next cart.
    EXPECT_EQ(room.Orders.Cart(), (Shared::SharedOrderCart{5, {}, true}));
    // The notice counts boxes over all lines and states the total with the tip, 1100 cents.
    EXPECT_EQ(notice, "p1 订购了 2 箱商品，加急配送，花费 ¥11");
}

TEST(OrdersCartCheckoutTest, PendingOrdersLimitTheCheckout) {
    CartRoom room(100000, 60000);
    // Fourteen pending orders leave two places.
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(room.Place("single." + std::to_string(i), "milk", 1).Accepted());
    }
    room.Fill({{"milk", 1}, {"ice", 1}, {"free", 1}});
    // 14 + 3 = 17 exceeds the limit. The total of 600 is right, since "free" costs nothing.
    ExpectRefused(room.Checkout(CheckoutJson(3, {{"milk", 1}, {"ice", 1}, {"free", 1}}, 600)), Invalid,
                  "配送繁忙，请稍后结算");
    // Dropping one line makes 14 + 2 = 16, which is exactly the limit and accepted.
    ASSERT_TRUE(room.Edit(EditJson(3, CartEditKind::RemoveProduct, "free")).Accepted());
    const auto outcome = room.Checkout(CheckoutJson(4, {{"milk", 1}, {"ice", 1}}, 600));
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    EXPECT_EQ(room.Orders.CapturePendingOrders().size(), 16u);
    // Cart orders are due at once.
    EXPECT_EQ(room.Orders.Orders().back().DueMilliseconds, 0);
}

TEST(OrdersCartCheckoutTest, AFreeCheckoutMovesNoMoney) {
    CartRoom room(0);
    room.Fill({{"free", 3}});
    const auto outcome = room.Checkout(CheckoutJson(1, {{"free", 3}}, 0));
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // No economy event comes first: a total of 0 skips the payment plan, so the order and the
    // emptied cart are the whole commit.
    EXPECT_EQ(EventTypes(outcome.Commits[0]),
              (std::vector<std::uint16_t>{OrdersWireContract::CommitEvent, OrdersWireContract::CommitEvent}));
    // The economy must not even count a spend of 0.
    EXPECT_EQ(room.Economy.StateRevision(), 0u);
}

TEST(OrdersCartCheckoutTest, AFullHistoryDropsOneCompletedOrderPerCartOrder) {
    CartRoom room(0);
    // Sixty-three completed orders leave one place in a history of 64.
    for (int i = 0; i < 63; ++i) {
        ASSERT_TRUE(room.Place("req." + std::to_string(i), "free", 1).Accepted());
        room.DeliverAll();
    }
    room.Fill({{"free", 1}, {"milk", 1}});
    // Quoting every product at 0 lets a room without cash buy milk, and takes the price split
    // through its branch for a market sum of 0.
    room.Orders.QuoteMarketPurchase = [](std::string_view, std::int64_t) { return 0; };
    const auto outcome = room.Checkout(CheckoutJson(2, {{"free", 1}, {"milk", 1}}, 0));
    ASSERT_EQ(outcome.Commits.size(), 1u);
    ASSERT_EQ(outcome.Commits[0].Events.size(), 3u);
    // The order for "free" takes the last place, so nothing has to go.
    EXPECT_FALSE(OrderEvent(*outcome.Commits[0].Events[0]).RemovedHistoryId);
    // The order for milk finds the history full and pushes out the oldest completed order.
    EXPECT_EQ(OrderEvent(*outcome.Commits[0].Events[1]).RemovedHistoryId, "order.1");
    EXPECT_EQ(room.Orders.Orders().size(), 64u);
    EXPECT_EQ(room.Orders.Orders().front().OrderId, "order.2");
    // 63 single orders and two from the cart; dropping one from the history does not free its
    // number.
    EXPECT_EQ(room.Orders.Orders().back().OrderId, "order.65");
    EXPECT_EQ(room.Orders.NextOrderNumber(), 66);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
