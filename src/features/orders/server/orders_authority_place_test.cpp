// Single orders (command 250) through the real command processor, with the economy and inventory registered.

#include <gtest/gtest.h>

#include "features/orders/server/testing/orders_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {
namespace {

using Economy::Shared::EconomyWireContract;

// Sends single orders through OrdersRoom and checks the outcome together with the cash and the
// stored orders. An accepted new order pays, joins any discount and publishes in one commit; a
// refused one has a code, an exact text and no commits, which ExpectRefused checks in one place.
// Several tests replace the runtime's hooks for prices, discounts, block reasons and notices to
// reach one branch of PlanPlace at a time. The last tests fill the pending and history limits.
void ExpectRefused(const AuthorityCommandOutcome& outcome, AuthorityCommandRejection code, const std::string& text) {
    EXPECT_FALSE(outcome.Accepted());
    EXPECT_EQ(outcome.Rejection(), code);
    EXPECT_EQ(outcome.Result.Reason, text);
    EXPECT_TRUE(outcome.Commits.empty());
}

TEST(OrdersPlaceTest, AnOrderPaysAndPublishesTheOrderInOneCommit) {
    OrdersRoom room(10000, 5000);
    room.Advance(1000);
    const auto outcome = room.Place("req.1", "milk", 3, 900);
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // Combine appends the orders event after the payment's events, so the economy event comes
    // first.
    EXPECT_EQ(EventTypes(outcome.Commits[0]),
              (std::vector<std::uint16_t>{EconomyWireContract::CommitEventTypeId, OrdersWireContract::CommitEvent}));
    EXPECT_EQ(room.Cash(), 9100);

    const auto event = OrderEvent(*outcome.Commits[0].Events[1]);
    EXPECT_EQ(event.Revision, 1u);
    EXPECT_FALSE(event.RemovedHistoryId);
    Shared::OrderStateDto expected;
    expected.OrderId = "order.1";
    expected.RequestId = "req.1";
    expected.ActorPlayerId = "p1";
    expected.ProductId = "milk";
    expected.BoxCount = 3;
    expected.UnitsPerBox = 12;
    expected.TotalCostCents = 900;
    expected.OriginalCostCents = 900;
    // The clock stood at 1000 when the order was planned, and the delivery time is 5000.
    expected.DueMilliseconds = 6000;
    EXPECT_EQ(event.Order, expected);
    EXPECT_EQ(room.Orders.Orders(), std::vector<Shared::OrderStateDto>{expected});
    EXPECT_EQ(room.Orders.Revision(), 1u);
    EXPECT_EQ(room.Orders.NextOrderNumber(), 2);
}

TEST(OrdersPlaceTest, RepeatedSendsPayOnceEvenAfterTheOrderCompleted) {
    OrdersRoom room(10000);
    ASSERT_TRUE(room.Place("req.1", "milk", 1).Accepted());
    room.DeliverAll();
    ASSERT_TRUE(room.Orders.Orders()[0].Completed());
    // The request is matched against completed orders too, before any price or payment step, so
    // the repeat is accepted without a commit and cash stays at 10000 - 300 = 9700.
    const auto again = room.Place("req.1", "milk", 1);
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty());
    EXPECT_EQ(room.Cash(), 9700);
    // Another player's request of the same id is its own order.
    EXPECT_EQ(room.Place("req.1", "milk", 1, std::nullopt, "p2").Commits.size(), 1u);

    // Product and count are both part of the match: changing either under a used id is refused,
    // not treated as a new order.
    ExpectRefused(room.Place("req.1", "milk", 2), AuthorityCommandRejection::InvalidPayload,
                  "Order request ID was reused with different contents.");
    ExpectRefused(room.Place("req.1", "ice", 1), AuthorityCommandRejection::InvalidPayload,
                  "Order request ID was reused with different contents.");
}

TEST(OrdersPlaceTest, InvalidRequestsAreRefusedWithTheirTexts) {
    struct Case {
        const char* Name;
        std::string Payload;
        AuthorityCommandRejection Code;
        std::string Text;
    };
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const std::string longId(129, 'x');
    // The texts tell the stages apart. Unreadable JSON fails in TryRead, while a literal null
    // parses into an empty request and fails in PlanPlace. A quote of 299 misses the price of 300.
    // Four boxes cost 1200 and match their quote, so they get as far as the economy, which refuses
    // them with Conflict at a balance of 1000.
    const Case cases[] = {
        {"malformed JSON", "{", invalid, "Invalid order JSON."},
        {"member of the wrong kind", R"({"r":"a","p":"milk","n":"2"})", invalid, "Invalid order JSON."},
        {"count above 32 bits", R"({"r":"a","p":"milk","n":4294967296})", invalid, "Invalid order JSON."},
        {"not an object", "[]", invalid, "Invalid order JSON."},
        {"null request", "null", invalid, "Invalid order."},
        {"no request id", PlaceJson("", "milk", 1), invalid, "Invalid order."},
        {"blank request id", PlaceJson("  ", "milk", 1), invalid, "Invalid order."},
        {"request id of 129 bytes", PlaceJson(longId, "milk", 1), invalid, "Invalid order."},
        {"no boxes", PlaceJson("a", "milk", 0), invalid, "Invalid order."},
        {"nine boxes", PlaceJson("a", "milk", 9), invalid, "Invalid order."},
        {"negative boxes", PlaceJson("a", "milk", -1), invalid, "Invalid order."},
        {"unknown product", PlaceJson("a", "bread", 1), invalid, "Invalid order."},
        {"stale quote", PlaceJson("a", "milk", 1, 299), invalid, "采购报价已更新，请重试"},
        {"no quote", PlaceJson("a", "milk", 1), invalid, "Invalid order."},
        {"no quote for a free order", PlaceJson("a", "free", 1), invalid, "Invalid order."},
        {"insufficient cash", PlaceJson("a", "milk", 4, 1200), AuthorityCommandRejection::Conflict,
         "Economy balance is insufficient."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new room for each case keeps one request from affecting the next, so the checks below
        // can expect untouched money, no orders and revision 0.
        OrdersRoom room(1000);
        ExpectRefused(room.Send(c.Payload), c.Code, c.Text);
        EXPECT_EQ(room.Cash(), 1000);
        EXPECT_TRUE(room.Orders.Orders().empty());
        EXPECT_EQ(room.Orders.Revision(), 0u);
    }
}

TEST(OrdersPlaceTest, LimitsAreAcceptedAtTheirEdges) {
    OrdersRoom room(100000);
    // The longest id and the largest order in one request: 128 bytes and 8 boxes must both pass.
    EXPECT_TRUE(room.Place(std::string(128, 'r'), "milk", 8).Accepted());
    EXPECT_TRUE(room.Place("one", "milk", 1, 300).Accepted());
    // Exactly the balance left.
    OrdersRoom exact(300);
    EXPECT_TRUE(exact.Place("a", "milk", 1).Accepted());
    EXPECT_EQ(exact.Cash(), 0);
}

TEST(OrdersPlaceTest, AFreeOrderChangesNoMoney) {
    OrdersRoom room(0);
    const auto outcome = room.Place("a", "free", 2, 0);
    ASSERT_TRUE(outcome.Accepted());
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // A price of 0 skips PlanSpend, so there is no economy event and the economy revision stays 0.
    // The quote is still required, as 0.
    EXPECT_EQ(EventTypes(outcome.Commits[0]), std::vector<std::uint16_t>{OrdersWireContract::CommitEvent});
    EXPECT_EQ(room.Economy.StateRevision(), 0u);
}

TEST(OrdersPlaceTest, AWrongSchemaOrAnUnreadyPlayerIsRefusedByTheProcessor) {
    OrdersRoom room;
    // Both payloads are well-formed orders, so the schema number and the unknown player alone
    // cause these refusals.
    EXPECT_EQ(room.Send(PlaceJson("a", "milk", 1), "p1", 5).Rejection(), AuthorityCommandRejection::UnsupportedSchema);
    EXPECT_EQ(room.Send(PlaceJson("a", "milk", 1), "stranger").Rejection(), AuthorityCommandRejection::PlayerNotReady);
    EXPECT_TRUE(room.Orders.Orders().empty());
}

TEST(OrdersPlaceTest, OverflowingPricesAreRefusedAsOutOfLimits) {
    // 2147483647 squared is about 4.6e18 and still fits a signed 64-bit value; eight times that
    // does not. PlanPlaceCommand catches the overflow error and turns it into a refusal, so the
    // sender gets a text and not a handler failure.
    OrdersRoom room(100000, 0, std::nullopt, nullptr, {{"huge", 2147483647, 2147483647}});
    ExpectRefused(room.Place("a", "huge", 8), AuthorityCommandRejection::InvalidPayload, "Order value exceeds limits.");
}

TEST(OrdersPlaceTest, LicencesAndBlockReasonsRefuseBeforePayment) {
    OrdersRoom licensed(10000, 0, std::nullopt, [](std::string_view product) { return product != "ice"; });
    ExpectRefused(licensed.Place("a", "ice", 1), AuthorityCommandRejection::InvalidPayload, "需先购买对应商品许可");
    EXPECT_TRUE(licensed.Place("b", "milk", 1).Accepted());

    OrdersRoom blocked(10000);
    blocked.Orders.PurchaseBlockReason = [] { return std::string("今天不能采购"); };
    ExpectRefused(blocked.Place("a", "milk", 1), AuthorityCommandRejection::InvalidPayload, "今天不能采购");
    // An empty reason means the purchase is allowed; setting the hook does not block by itself.
    blocked.Orders.PurchaseBlockReason = [] { return std::string(); };
    EXPECT_TRUE(blocked.Place("a", "milk", 1).Accepted());
    EXPECT_EQ(blocked.Cash(), 9700);
}

TEST(OrdersPlaceTest, QuotesSetThePaidPriceAndTheSavings) {
    OrdersRoom room(10000);
    room.Orders.QuoteMarketPurchase = [](std::string_view, std::int64_t base) { return base + 100; };  // 1000
    room.Orders.QuotePermanentPurchase = [](std::int64_t market) { return market - 200; };            // 800
    room.Orders.QuotePurchase = [](std::int64_t market) { return market - 250; };                     // 750
    // The base price is 3 x 300 = 900, so the market price is 1000. The sender must quote the
    // final 750, and the savings add back up: 750 + 50 + 200 = 1000.
    const auto outcome = room.Place("a", "milk", 3, 750);
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    const auto& order = room.Orders.Orders().at(0);
    EXPECT_EQ(order.TotalCostCents, 750);
    EXPECT_EQ(order.OriginalCostCents, 1000);
    EXPECT_EQ(order.PermanentSavingCents, 200);
    EXPECT_EQ(order.CouponSavingCents, 50);
    EXPECT_TRUE(order.HasValidAcquisition());
    EXPECT_EQ(room.Cash(), 9250);
}

TEST(OrdersPlaceTest, BrokenQuoteHooksFailTheHandler) {
    struct Case {
        const char* Name;
        std::int64_t Paid;
        std::int64_t Permanent;
    };
    // The market price is 300. Each row breaks market >= permanent >= paid >= 0 in one place: 200
    // < 300, 400 > 300, and -1 with a permanent price of 0, which passes the first check in
    // PlanPlace and is stopped by the second.
    const Case cases[] = {{"permanent below paid", 300, 200}, {"permanent above market", 300, 400},
                          {"negative paid", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OrdersRoom room(10000);
        room.Orders.QuotePurchase = [&](std::int64_t) { return c.Paid; };
        room.Orders.QuotePermanentPurchase = [&](std::int64_t) { return c.Permanent; };
        // PlanPlaceCommand catches overflow errors alone, so this exception passes through it and
        // ends as a handler failure.
        EXPECT_EQ(room.Place("a", "milk", 1).Rejection(), AuthorityCommandRejection::HandlerFailure);
        EXPECT_TRUE(room.Orders.Orders().empty());
    }
}

TEST(OrdersPlaceTest, ADiscountPlanJoinsThePaymentAndARefusedOneRefusesTheOrder) {
    OrdersRoom room(10000);
    int used = 0;
    room.Orders.PlanPurchaseDiscount = [&](std::int64_t) {
        return AuthorityCommandPlan::Accept([&] { ++used; }, {{999, 1, "{}"}});
    };
    const auto outcome = room.Place("a", "milk", 1);
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // The discount's events stand between payment and order, and its commit runs once with theirs.
    EXPECT_EQ(EventTypes(outcome.Commits[0]),
              (std::vector<std::uint16_t>{EconomyWireContract::CommitEventTypeId, 999, OrdersWireContract::CommitEvent}));
    EXPECT_EQ(used, 1);

    room.Orders.PlanPurchaseDiscount = [](std::int64_t) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "优惠券已用完");
    };
    // The payment was already planned when the discount refused, but its commit did not run, so
    // cash shows just the first order's 300.
    ExpectRefused(room.Place("b", "milk", 1), AuthorityCommandRejection::Conflict, "优惠券已用完");
    EXPECT_EQ(room.Cash(), 9700);
}

TEST(OrdersPlaceTest, PlayerOrdersCarryAnOperationNotice) {
    OrdersRoom room(10000);
    std::string notice;
    room.Orders.OperationNotice = [&](const AuthorityCommandPlan&, std::string_view actor, std::string_view text)
        -> std::optional<AuthorityCommandPlan> {
        notice = std::string(actor) + "|" + std::string(text);
        return std::nullopt;
    };
    // All three hooks return 1250, because a paid price above the market price of 900 would be
    // rejected as a broken quote. 1250 cents print as 12.5, without a trailing zero.
    room.Orders.QuotePurchase = [](std::int64_t) { return 1250; };
    room.Orders.QuotePermanentPurchase = [](std::int64_t) { return 1250; };
    room.Orders.QuoteMarketPurchase = [](std::string_view, std::int64_t) { return 1250; };
    ASSERT_TRUE(room.Place("a", "milk", 3).Accepted());
    EXPECT_EQ(notice, "p1|订购了 3 箱商品，花费 ¥12.5");

    notice.clear();
    const Shared::PlaceOrderRequest request{"auto.1", "milk", 1, std::nullopt};
    const auto automatic = room.Orders.PlanPlace("store.auto", &request, true);
    ASSERT_TRUE(automatic.Accepted());
    automatic.Commit()();
    EXPECT_TRUE(notice.empty());
    EXPECT_TRUE(room.Orders.Orders().back().Automatic);
}

TEST(OrdersPlaceTest, SixteenPendingOrdersFillTheCapacityUntilOneCompletes) {
    OrdersRoom room(1000000, 1000);
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(room.Place("req." + std::to_string(i), "milk", 1).Accepted());
    }
    ExpectRefused(room.Place("req.16", "milk", 1), AuthorityCommandRejection::InvalidPayload,
                  "Order capacity reached.");
    EXPECT_EQ(room.Cash(), 1000000 - 16 * 300);
    // One tick delivers one box, so just the oldest order completes and the pending count falls
    // from 16 to 15, which leaves room for one more.
    room.Advance(1000);  // the first order's only box
    ASSERT_TRUE(room.Orders.Orders()[0].Completed());
    EXPECT_TRUE(room.Place("req.16", "milk", 1).Accepted());
}

TEST(OrdersPlaceTest, AFullHistoryDropsTheOldestCompletedOrder) {
    OrdersRoom room(1000000);
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(room.Place("req." + std::to_string(i), "free", 1).Accepted());
        // Completing each order at once keeps the pending limit of 16 out of play while the
        // history grows to 64.
        room.DeliverAll();
    }
    ASSERT_EQ(room.Orders.Orders().size(), 64u);
    const auto outcome = room.Place("req.64", "free", 1);
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // A free order has no payment event, so the orders event is at index 0. It names the dropped
    // order so that a receiver can remove the same one.
    EXPECT_EQ(OrderEvent(*outcome.Commits[0].Events[0]).RemovedHistoryId, "order.1");
    EXPECT_EQ(room.Orders.Orders().size(), 64u);
    EXPECT_EQ(room.Orders.Orders().front().OrderId, "order.2");
    // Numbers are not reused after a drop: the 65th order is order.65 although 64 are kept.
    EXPECT_EQ(room.Orders.Orders().back().OrderId, "order.65");
    // The dropped order's request id is free again.
    EXPECT_EQ(room.Place("req.0", "free", 2).Commits.size(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
