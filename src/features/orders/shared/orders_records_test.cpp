// The orders records' JSON, the cost split, the tip and the cart check.

#include <gtest/gtest.h>

#include <limits>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {
namespace {

// Checks both directions. The written text must equal the expected JSON character for character,
// so member order and the choice between null and a missing member count as part of the format.
// The same text is then read back and compared with T's own equality. A failed ASSERT leaves just
// this helper, so the calling test goes on with its next record.
template <class T>
void ExpectRoundTrip(const T& value, const std::string& json) {
    EXPECT_EQ(OrdersJson::Write(value), json);
    std::optional<T> read;
    std::string error;
    ASSERT_TRUE(OrdersJson::TryRead(json, read, &error)) << error;
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, value);
}

// Reads partial or odd JSON where the text would not survive a round trip. A failed read is
// recorded as a test failure and a default T is returned, so the caller's comparisons still run
// instead of touching an empty optional.
template <class T>
T Read(const std::string& json) {
    std::optional<T> read;
    EXPECT_TRUE(OrdersJson::TryRead(json, read)) << json;
    return read.value_or(T{});
}

// The values are positional, so they must follow the declaration order of OrderStateDto. The money
// adds up, 900 + 60 + 40 = 1000, and a change to one of these amounts needs a matching change to
// the others and to FullOrderJson.
OrderStateDto FullOrder() {
    return {"cart.1", "sig", true, 5, true, "order.7", "cart.1.0", "p1", "milk", 3, 1, 12, 900, 1000, 60, 40, 2500};
}

// The exact text of FullOrder(). The adjacent literals join without a gap, and the larger records
// below splice the whole string into their own expected JSON.
constexpr const char* FullOrderJson =
    R"({"cart":"cart.1","signature":"sig","express":true,"tip":5,"auto":true,"id":"order.7","r":"cart.1.0",)"
    R"("a":"p1","p":"milk","n":3,"d":1,"u":12,"c":900,"original":1000,"permanentSaving":60,"couponSaving":40,)"
    R"("t":2500})";

TEST(OrdersRecordsTest, RecordsRoundTripWithTheirNamesInOrder) {
    ExpectRoundTrip(PlaceOrderRequest{"req", "milk", 2, 600}, R"({"r":"req","p":"milk","n":2,"quote":600})");
    // A missing quote is written as null, unlike the original cost of an order, which is left out
    // when unset.
    ExpectRoundTrip(PlaceOrderRequest{"req", "milk", 2, std::nullopt}, R"({"r":"req","p":"milk","n":2,"quote":null})");
    ExpectRoundTrip(SharedOrderCart{3, {{"milk", 2}, {"ice", 8}}, true},
                    R"({"Revision":3,"Lines":[{"ProductId":"milk","BoxCount":2},{"ProductId":"ice","BoxCount":8}],)"
                    R"("Express":true})");
    ExpectRoundTrip(CheckoutCartRequest{4u, "chk", std::vector<CartLine>{{"milk", 1}}, true, 330},
                    R"({"ExpectedCartRevision":4,"RequestId":"chk","Lines":[{"ProductId":"milk","BoxCount":1}],)"
                    R"("Express":true,"ExpectedTotalCents":330})");
    // With nothing set, the nullable members still appear as null, while the flag and the total
    // are written as false and 0.
    ExpectRoundTrip(CheckoutCartRequest{},
                    R"({"ExpectedCartRevision":null,"RequestId":null,"Lines":null,"Express":false,)"
                    R"("ExpectedTotalCents":0})");
    // The edit kind travels as its number, so RemoveProduct is 1. Renumbering CartEditKind would
    // change the format.
    ExpectRoundTrip(EditOrderCartRequest{"edit", 2, CartEditKind::RemoveProduct, "milk", -8, true},
                    R"({"RequestId":"edit","ExpectedCartRevision":2,"Kind":1,"ProductId":"milk","Delta":-8,)"
                    R"("Express":true})");
    ExpectRoundTrip(FullOrder(), FullOrderJson);
    auto plain = FullOrder();
    plain.OriginalCostCents.reset();
    auto plainJson = std::string(FullOrderJson);
    // An unset original cost drops the whole member. The 16 characters removed are the quoted name
    // (10), the colon, the four digits and the trailing comma, so a different cost in
    // FullOrderJson changes this length.
    plainJson.replace(plainJson.find("\"original\":1000,"), 16, "");
    ExpectRoundTrip(plain, plainJson);

    ExpectRoundTrip(OrdersSnapshotDto{9, 1500, 8, {FullOrder()}, SharedOrderCart{1, {}, false}},
                    std::string(R"({"v":9,"t":1500,"next":8,"orders":[)") + FullOrderJson +
                        R"(],"cart":{"Revision":1,"Lines":[],"Express":false}})");
    // The optional members of a commit differ: an unset order is written as null, as the next
    // check shows, while an unset cart or dropped order id is omitted.
    ExpectRoundTrip(OrderCommitDto{9, FullOrder(), std::nullopt, "order.1"},
                    std::string(R"({"v":9,"o":)") + FullOrderJson + R"(,"drop":"order.1"})");
    ExpectRoundTrip(OrderCommitDto{10, std::nullopt, SharedOrderCart{}, std::nullopt},
                    R"({"v":10,"o":null,"cart":{"Revision":0,"Lines":[],"Express":false}})");

    // A default fleet is still a present fleet and is written in full, with its id counter
    // starting at 1. Resetting the optional below removes the member altogether.
    OrdersStoreSaveDto save{5, 100, 6, {FullOrder()}, DeliveryFleetState{}, std::nullopt};
    ExpectRoundTrip(save, std::string(R"({"revision":5,"elapsed":100,"nextOrder":6,"orders":[)") + FullOrderJson +
                              R"(],"fleet":{"Revision":0,"Clock":0,"NextId":1,"TutorialDispatched":false,)"
                              R"("Trucks":[]}})");
    save.Fleet.reset();
    ExpectRoundTrip(save, std::string(R"({"revision":5,"elapsed":100,"nextOrder":6,"orders":[)") + FullOrderJson +
                              "]}");
}

TEST(OrdersRecordsTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // The unknown member holds an array, so the reader has to skip a nested value and not just a
    // plain one.
    EXPECT_EQ(Read<OrderStateDto>(R"({"id":"order.1","extra":[1]})").OrderId, "order.1");
    EXPECT_EQ(Read<OrderStateDto>("{}"), OrderStateDto{});
    const auto snapshot = Read<OrdersSnapshotDto>("{}");
    // The default is 1 and not 0, so an empty snapshot already holds the first order number.
    EXPECT_EQ(snapshot.NextOrderNumber, 1);
    EXPECT_EQ(snapshot.Cart, SharedOrderCart{});
    EXPECT_EQ(Read<OrderCommitDto>(R"({"v":1})"), (OrderCommitDto{1, std::nullopt, std::nullopt, std::nullopt}));
    // For a request, null in a text member reads as the empty string, and the missing product and
    // quote keep their defaults. The save below is stricter.
    EXPECT_EQ(Read<PlaceOrderRequest>(R"({"r":null,"n":1})"), (PlaceOrderRequest{"", "", 1, std::nullopt}));
}

// Builds one JSON text for each pairing of a required member with a way to spoil it, absent or
// null, which gives 4 × 2 = 8 texts. The other members keep good values, so the refusal can be
// traced to the spoiled one.
TEST(OrdersRecordsTest, TheSaveRefusesAMissingOrNullRequiredMember) {
    const std::string members[] = {"revision", "elapsed", "nextOrder", "orders"};
    const std::string values[] = {"1", "0", "1", "[]"};
    for (std::size_t skip = 0; skip < 4; ++skip) {
        for (const bool asNull : {false, true}) {
            std::string json = "{";
            for (std::size_t i = 0; i < 4; ++i) {
                // Absent means the member is skipped here; in the null round it is written below
                // with null as its value.
                if (i == skip && !asNull) {
                    continue;
                }
                // A size above 1 means something already follows the brace, so a comma is due.
                // With "revision" absent the text becomes {"elapsed":0,"nextOrder":1,"orders":[]},
                // without a leading comma.
                json += (json.size() > 1 ? "," : "") + ("\"" + members[i] + "\":") + (i == skip ? "null" : values[i]);
            }
            json += "}";
            SCOPED_TRACE(json);
            std::optional<OrdersStoreSaveDto> save;
            std::string error;
            EXPECT_FALSE(OrdersJson::TryRead(json, save, &error));
            // The error text has to name the spoiled member, not merely be non-empty.
            EXPECT_NE(error.find(members[skip]), std::string::npos) << error;
        }
    }
    // The fleet is optional in a save, so null is accepted here and reads as unset.
    EXPECT_EQ(Read<OrdersStoreSaveDto>(R"({"revision":1,"elapsed":0,"nextOrder":1,"orders":[],"fleet":null})").Fleet,
              std::nullopt);
}

TEST(OrdersRecordsTest, DerivedMembers) {
    auto order = FullOrder();
    // The shipment id joins "p1" and the cart id with a colon. Without a cart id it falls back to
    // the order's own id, as the next check shows.
    EXPECT_EQ(order.ShipmentId(), "p1:cart.1");
    order.CartRequestId.clear();
    EXPECT_EQ(order.ShipmentId(), "order.7");
    EXPECT_FALSE(order.Completed());
    order.DeliveredBoxes = 3;
    EXPECT_TRUE(order.Completed());
    // Derived values stay out of the JSON, since they can be worked out again from the stored
    // members.
    EXPECT_EQ(OrdersJson::Write(order).find("Shipment"), std::string::npos);

    struct Case {
        std::int64_t Total, Permanent, Coupon;
        std::optional<std::int64_t> Original;
        bool Valid;
    };
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // Without an original cost both savings must be 0. With one, total and savings must add up to
    // it: 100 + 20 + 30 = 150 passes and 151 fails. Two rows do add up, -1 + 0 + 1 = 0 and 100 - 1
    // + 1 = 100, but fail because a part is negative. The rows using max push the sum past 64 bits
    // and must be refused, not wrapped.
    const Case cases[] = {
        {100, 0, 0, std::nullopt, true}, {100, 0, 1, std::nullopt, false}, {100, 20, 30, 150, true},
        {100, 20, 30, 151, false},       {-1, 0, 1, 0, false},             {100, -1, 1, 100, false},
        {100, max, max, 0, false},       {max, 1, 0, max, false},
    };
    for (const auto& c : cases) {
        OrderStateDto value;
        value.TotalCostCents = c.Total;
        value.PermanentSavingCents = c.Permanent;
        value.CouponSavingCents = c.Coupon;
        value.OriginalCostCents = c.Original;
        EXPECT_EQ(value.HasValidAcquisition(), c.Valid) << c.Total << " " << c.Permanent << " " << c.Coupon;
    }
}

TEST(OrdersRecordsTest, CostSlicesAddUpToTheOrderTotals) {
    OrderStateDto order;
    order.BoxCount = 3;
    order.TotalCostCents = 100;
    // 100 cents do not divide by 3 boxes, and the odd cent belongs to the last one: 33, 33, 34.
    // Without a stored original cost, Original equals Actual.
    const OrderCostSlice plain[] = {order.AcquisitionSlice(0, 1), order.AcquisitionSlice(1, 2),
                                    order.AcquisitionSlice(2, 3)};
    EXPECT_EQ(plain[0], (OrderCostSlice{33, 33, 0, 0}));
    EXPECT_EQ(plain[1], (OrderCostSlice{33, 33, 0, 0}));
    EXPECT_EQ(plain[2], (OrderCostSlice{34, 34, 0, 0}));
    // An empty range inside the order is allowed and costs nothing.
    EXPECT_EQ(order.AcquisitionSlice(2, 2), OrderCostSlice{});

    // Amounts that mostly do not divide by 7, yet fit together: 997 + 301 + 202 = 1500.
    order.BoxCount = 7;
    order.TotalCostCents = 997;
    order.OriginalCostCents = 1500;
    order.PermanentSavingCents = 301;
    order.CouponSavingCents = 202;
    OrderCostSlice sum;
    for (int box = 0; box < 7; ++box) {
        const auto slice = order.AcquisitionSlice(box, box + 1);
        EXPECT_GE(slice.Permanent, 0);
        EXPECT_GE(slice.Coupon, 0);
        // Rounding each amount down on its own would break this. For the first box it would give
        // 214 for the original but 142 + 43 + 28 = 213 for the parts.
        EXPECT_EQ(slice.Original, slice.Actual + slice.Permanent + slice.Coupon);
        sum = {sum.Original + slice.Original, sum.Actual + slice.Actual, sum.Permanent + slice.Permanent,
               sum.Coupon + slice.Coupon};
    }
    EXPECT_EQ(sum, (OrderCostSlice{1500, 997, 301, 202}));
    // One slice over all boxes must equal the sum of single-box slices, so the totals do not
    // depend on how deliveries were grouped.
    EXPECT_EQ(order.AcquisitionSlice(0, 7), sum);

    // A negative start, a reversed range and an end past the 7 boxes.
    const std::pair<int, int> bad[] = {{-1, 1}, {2, 1}, {0, 8}};
    for (const auto& [before, after] : bad) {
        EXPECT_THROW(order.AcquisitionSlice(before, after), Foundation::ArgumentError);
    }
    order.CouponSavingCents = 0;  // no longer adds up
    EXPECT_THROW(order.AcquisitionSlice(0, 1), Foundation::ArgumentError);
    OrderStateDto empty;
    // A default order refuses even the empty range that the priced order above accepted.
    EXPECT_THROW(empty.AcquisitionSlice(0, 0), Foundation::ArgumentError);
}

TEST(OrdersRecordsTest, ExpressTipRoundsUpToWholeCents) {
    EXPECT_EQ(CartPrice::Tip(101, 10), 11);
    EXPECT_EQ(CartPrice::Tip(100, 10), 10);
    EXPECT_EQ(CartPrice::Tip(0, 50), 0);
    EXPECT_EQ(CartPrice::Tip(999, 0), 0);
    EXPECT_EQ(CartPrice::Tip(999, 100), 999);
    // A full tip on the largest amount returns that amount, which needs a calculation whose
    // intermediate steps stay within 64 bits.
    EXPECT_EQ(CartPrice::Tip(std::numeric_limits<std::int64_t>::max(), 100), std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(CartPrice::Tip(-1, 10), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(CartPrice::Tip(100, -1), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(CartPrice::Tip(100, 101), Foundation::ArgumentOutOfRangeError);
}

TEST(OrdersRecordsTest, ProductRulesCheckTheirMembersAndPriceWithoutOverflow) {
    EXPECT_EQ(OrderProductRule("milk", 12, 25).Price(3), 900);
    EXPECT_EQ(OrderProductRule("free", 1, 0).Price(8), 0);
    // The cost of one box, 2147483647 squared, still fits 64 bits; it is the multiplication by 8
    // boxes that overflows.
    EXPECT_THROW(OrderProductRule("huge", 2147483647, 2147483647).Price(8), Foundation::OverflowError);
    // The literals decay to const char* in std::tuple, so the rows share one type and can stand in
    // a single initializer list.
    for (const auto& [id, units, cost] : {std::tuple{"", 1, 0}, std::tuple{" ", 1, 0}, std::tuple{"milk", 0, 1},
                                          std::tuple{"milk", 1, -1}}) {
        // Caught by hand, because the message is checked as well as the type.
        try {
            OrderProductRule(id, units, cost);
            ADD_FAILURE() << "no error";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid order product rule.");
        }
    }
}

TEST(OrdersRecordsTest, CartValidationChecksLinesAtTheirLimits) {
    // Turns the outcome into text so that good and bad carts fit one table. Another exception type
    // would escape and fail the test.
    const auto message = [](const SharedOrderCart* cart) -> std::string {
        try {
            SharedOrderCart::Validate(cart);
            return "valid";
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
    };
    SharedOrderCart full;
    // Fills the cart to its 16 lines, with box counts running from 1 to 8, so both limits are
    // touched by a cart that must pass.
    for (int i = 0; i < 16; ++i) {
        full.Lines.push_back({"product." + std::to_string(i), i % 8 + 1});
    }
    EXPECT_EQ(message(&full), "valid");
    auto tooMany = full;
    tooMany.Lines.push_back({"product.16", 1});
    const std::string line = "Invalid shared order cart line.";
    const auto cart = [](std::vector<CartLine> lines) { return SharedOrderCart{1, std::move(lines), false}; };
    // Each limit is tried on both sides: 8 boxes pass and 9 fail, an id of 128 characters passes
    // and 129 fails. A repeated product is refused, but ids compare by case, so "milk" and "Milk"
    // may share a cart.
    const std::pair<SharedOrderCart, std::string> cases[] = {
        {tooMany, "Invalid shared order cart."},
        {cart({{"milk", 9}}), line},
        {cart({{"milk", 0}}), line},
        {cart({{"milk", 8}}), "valid"},
        {cart({{"milk", 1}, {"milk", 2}}), line},
        {cart({{"milk", 1}, {"Milk", 2}}), "valid"},
        {cart({{"", 1}}), line},
        {cart({{" ", 1}}), line},
        {cart({{std::string(129, 'm'), 1}}), line},
        {cart({{std::string(128, 'm'), 1}}), "valid"},
        {cart({}), "valid"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(message(&value), expected);
    }
    EXPECT_EQ(message(nullptr), "Invalid shared order cart.");
    auto copy = full.Copy();
    // The first line starts with 1 box, so 5 is a real change. The copy must own its lines, or the
    // change would reach the source and both would still be equal.
    copy.Lines[0].BoxCount = 5;
    EXPECT_NE(copy, full);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Shared
