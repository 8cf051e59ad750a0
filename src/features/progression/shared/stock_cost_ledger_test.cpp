// The stock cost ledger: average-cost shares, daily figures, thefts and recoveries, and divergences that are
// booked instead of failing the plan that fed them.

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/progression/shared/stock_cost_ledger.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
namespace {

// A default ledger stands on day 0 with SalesComplete false. Advancing to day 1 or later counts as
// a new day and turns SalesComplete true, which the later checks of that flag start from; day 0
// would change nothing.
StockCostLedger OpenDay(std::int32_t day = 1) {
    StockCostLedger ledger;
    ledger.Initialized = true;
    ledger.AdvanceDay(day);
    return ledger;
}

TEST(StockCostLedgerTest, SoldUnitsTakeTheirShareOfCostAndSavings) {
    auto ledger = OpenDay();
    // The original cost must equal cash plus both savings: 1000 + 150 + 50 = 1200. Any other
    // figure would be booked as an invalid acquisition and spoil the SalesComplete check below.
    ledger.Receive("product.milk", 10, 1000, 1200, 150, 50);
    ledger.Sell("product.milk", 3, 900, false);
    // Three of ten units take 3/10 of each amount: 1000 gives 300, the permanent 150 gives 45 and
    // the coupon 50 gives 15.
    EXPECT_EQ(ledger.DailySoldCents, 300);
    EXPECT_EQ(ledger.DailySoldPermanentSavingCents, 45);
    EXPECT_EQ(ledger.DailySoldCouponSavingCents, 15);
    ASSERT_EQ(ledger.Stock.size(), 1u);
    const auto& pool = ledger.Stock.front();
    EXPECT_EQ(pool.Units, 7);
    EXPECT_EQ(pool.Cents, 700);
    EXPECT_EQ(pool.PermanentSavingCents, 105);
    EXPECT_EQ(pool.CouponSavingCents, 35);
    // The original shrinks by the same share, 1200 − 360 = 840, and still equals what remains of
    // cash and savings: 700 + 105 + 35.
    EXPECT_EQ(pool.Original(), 840);
    ASSERT_EQ(ledger.Sales.size(), 1u);
    EXPECT_EQ(ledger.Sales.front(), (StockProductSale{"product.milk", false, 3, 900, 300}));
    EXPECT_TRUE(ledger.SalesComplete);
    EXPECT_NO_THROW(ledger.Validate());
}

TEST(StockCostLedgerTest, TheLastUnitTakesWhatIsLeft) {
    auto ledger = OpenDay();
    // 100 cents do not divide by three units, so truncation has to leave a remainder somewhere.
    ledger.Receive("product.tea", 3, 100, std::nullopt, 0, 0);
    std::vector<std::int64_t> costs;
    for (int i = 0; i < 3; ++i) {
        costs.push_back(ledger.Consume("product.tea", 1, false, std::nullopt));
    }
    // Each share is taken from what is left, not from the first total: 100 / 3 = 33 leaves 67, 67
    // / 2 = 33 leaves 34, and the last unit takes all 34. No cent is lost to rounding.
    EXPECT_EQ(costs, (std::vector<std::int64_t>{33, 33, 34}));
    EXPECT_EQ(ledger.Stock.front().Units, 0);
    EXPECT_EQ(ledger.Stock.front().Cents, 0) << "an empty pool holds no amounts and stays listed";
    EXPECT_NO_THROW(ledger.Validate());
}

TEST(StockCostLedgerTest, RetailAndCarSalesAreSeparateRows) {
    auto ledger = OpenDay();
    ledger.Receive("product.cola", 10, 1000, std::nullopt, 0, 0);
    ledger.Sell("product.cola", 1, 300, false);
    // A second shop sale of the product adds to its row: revenue 300 + 600 = 900, cost 100 + 200 =
    // 300. Revenue is the total of the call, not a price per unit.
    ledger.Sell("product.cola", 2, 600, false);
    // The car order gets its own row but draws on the same pool: one of the 7 units left, holding
    // 700 cents, costs 100.
    ledger.Sell("product.cola", 1, 320, true);
    ASSERT_EQ(ledger.Sales.size(), 2u);
    EXPECT_EQ(ledger.Sales[0], (StockProductSale{"product.cola", false, 3, 900, 300}));
    EXPECT_EQ(ledger.Sales[1], (StockProductSale{"product.cola", true, 1, 320, 100}));
}

TEST(StockCostLedgerTest, ATheftIsLostUntilItComesBack) {
    auto ledger = OpenDay();
    ledger.Receive("product.milk", 10, 1000, 1200, 150, 50);
    // Milk was received first, so Stock.front() stays the milk pool in the checks below.
    ledger.Receive("product.tea", 4, 400, std::nullopt, 0, 0);
    EXPECT_EQ(ledger.Consume("product.milk", 4, true, std::string_view("customer.thief")), 400);
    ledger.Consume("product.tea", 2, true, std::string_view("customer.thief"));
    ledger.Consume("product.tea", 1, true, std::string_view("customer.other"));
    // Milk loses 400. Tea loses 400 × 2 / 4 = 200 and then 200 × 1 / 2 = 100, which makes 700 over
    // both customers.
    EXPECT_EQ(ledger.DailyLostCents, 700);
    // Rows are kept per customer and product: the thief has one for milk and one for tea, the
    // other customer one for tea.
    ASSERT_EQ(ledger.Recoverable.size(), 3u);

    // Two of the four stolen units bring back half of that row: 200 cents leave the day's loss and
    // raise the pool from 600 to 800.
    ledger.ReturnRecovered("customer.thief", "product.milk", 2);
    EXPECT_EQ(ledger.DailyLostCents, 500);
    EXPECT_EQ(ledger.Stock.front().Units, 8);
    EXPECT_EQ(ledger.Stock.front().Cents, 800);
    // The theft took savings of 60 and 20, and half of each returns. The original therefore goes
    // from 720 to 720 + 200 + 30 + 10 = 960.
    EXPECT_EQ(ledger.Stock.front().Original(), 960) << "units come back with their share of the savings";
    EXPECT_EQ(ledger.Recoverable.front().Units, 2);
    EXPECT_TRUE(ledger.SalesComplete);

    ledger.Depart("customer.thief");
    ASSERT_EQ(ledger.Recoverable.size(), 1u) << "both products of the departed thief are gone";
    EXPECT_EQ(ledger.Recoverable.front().Customer, "customer.other");
    EXPECT_NO_THROW(ledger.Validate());
}

TEST(StockCostLedgerTest, ANewDayClearsTheDailyFiguresOnce) {
    auto ledger = OpenDay(3);
    ledger.Receive("product.cola", 2, 200, std::nullopt, 0, 0);
    ledger.Sell("product.cola", 1, 150, false);
    ledger.PurchaseCents = 500;
    // Repeating the current day must be harmless, or a second call would wipe sales already
    // booked. The 100 is one of two units from a pool of 200 cents.
    ledger.AdvanceDay(3);
    EXPECT_EQ(ledger.DailySoldCents, 100) << "the same day changes nothing";
    ledger.AdvanceDay(2);
    EXPECT_EQ(ledger.Day, 3) << "an earlier day changes nothing";
    ledger.AdvanceDay(4);
    EXPECT_EQ(ledger.Day, 4);
    EXPECT_EQ(ledger.DailySoldCents, 0);
    EXPECT_EQ(ledger.PurchaseCents, 0);
    EXPECT_TRUE(ledger.Sales.empty());
    EXPECT_EQ(ledger.Stock.front().Units, 1) << "the pools carry over";
}

TEST(StockCostLedgerTest, DeliveriesSplitAnOrderIntoSlicesThatAddUp) {
    EXPECT_EQ(StockCostLedger::DeliveredCost(1000, 3, 0, 1), 333);
    EXPECT_EQ(StockCostLedger::DeliveredCost(1000, 3, 1, 2), 333);
    // The last slice carries the rounding remainder. The slices match differences of truncated
    // running totals: 333 − 0, 666 − 333 and 1000 − 666.
    EXPECT_EQ(StockCostLedger::DeliveredCost(1000, 3, 2, 3), 334);
    EXPECT_EQ(StockCostLedger::DeliveredCost(1000, 3, 0, 9), 1000) << "counts are clamped to the order";
    EXPECT_EQ(StockCostLedger::DeliveredCost(1000, 0, 0, 1), 0);
}

// What the store sold or lost without the books knowing it is booked, never raised: the report of the day says
// it is incomplete and keeps the first note.
TEST(StockCostLedgerTest, DivergencesAreBookedAndMarkTheReportIncomplete) {
    // Act runs on a ledger whose only pool is 10 cola for 1000 cents. SoldCents and LostCents are
    // the day's totals expected afterwards, and Note is the exact text expected in Divergence.
    struct Case {
        const char* Name;
        std::function<void(StockCostLedger&)> Act;
        std::int64_t SoldCents;
        std::int64_t LostCents;
        const char* Note;
    };
    // Units beyond the pool cost the fallback: selling 12 cola gives 1000 + 2 × 50 = 1100, losing
    // 11 gives 1000 + 1 × 7 = 1007. A negative revenue does not stop the unit from leaving at its
    // 100 cents. The refused acquisition names 120 as original where cash plus savings make 110.
    const std::vector<Case> cases = {
        {"selling a product with no pool at its catalogue cost",
         [](auto& l) { l.Sell("product.ghost", 2, 500, false, 120); }, 240, 0,
         "Stock cost and physical ownership diverged: product.ghost"},
        {"selling a product with no pool and no known cost", [](auto& l) { l.Sell("product.ghost", 2, 500, false); },
         0, 0, "Stock cost and physical ownership diverged: product.ghost"},
        {"selling more than the pool holds", [](auto& l) { l.Sell("product.cola", 12, 500, false, 50); }, 1100, 0,
         "Stock cost and physical ownership diverged: product.cola"},
        {"losing more than the pool holds", [](auto& l) { l.Consume("product.cola", 11, true, std::nullopt, 7); }, 0,
         1007, "Stock cost and physical ownership diverged: product.cola"},
        {"a negative revenue", [](auto& l) { l.Sell("product.cola", 1, -5, false); }, 100, 0,
         "Negative sale revenue: product.cola"},
        {"an acquisition whose original is not cash plus savings",
         [](auto& l) { l.Receive("product.cola", 1, 100, 120, 10, 0); }, 0, 0, "Invalid acquisition: product.cola"},
        {"recovering more than was stolen",
         [](auto& l) {
             l.Consume("product.cola", 2, true, std::string_view("customer.t"));
             // Only 2 units can come back, so the request for 5 is cut to those: the 200 cents
             // lost by the theft return in full and the day's loss ends at 0.
             l.ReturnRecovered("customer.t", "product.cola", 5);
         },
         0, 0, "Invalid recovered quantity: product.cola"},
        {"recovering from a customer who stole nothing",
         [](auto& l) { l.ReturnRecovered("customer.none", "product.cola", 1); }, 0, 0,
         "Recovered stock has no recoverable cost: product.cola"},
        {"a recovery booked on a later day",
         [](auto& l) {
             l.Consume("product.cola", 2, true, std::string_view("customer.t"));
             // The new day zeroes the lost cost and clears any note, while the thief's recoverable
             // row carries over. The return then brings 200 cents against a loss of 0, which is
             // clamped instead of going negative.
             l.AdvanceDay(2);
             l.ReturnRecovered("customer.t", "product.cola", 2);
         },
         0, 0, "Recovered stock exceeds the day's lost cost: product.cola"},
    };
    for (const auto& c : cases) {
        // Every case needs its own ledger, because Divergence keeps the first note and an earlier
        // case would hide the later ones.
        auto ledger = OpenDay();
        ledger.Receive("product.cola", 10, 1000, std::nullopt, 0, 0);
        ASSERT_NO_THROW(c.Act(ledger)) << c.Name;
        EXPECT_FALSE(ledger.SalesComplete) << c.Name;
        EXPECT_EQ(ledger.Divergence, c.Note) << c.Name;
        EXPECT_EQ(ledger.DailySoldCents, c.SoldCents) << c.Name;
        EXPECT_EQ(ledger.DailyLostCents, c.LostCents) << c.Name;
        EXPECT_NO_THROW(ledger.Validate()) << c.Name << ": the books stay valid";
    }
}

TEST(StockCostLedgerTest, FullRowListsTurnIntoDivergences) {
    auto ledger = OpenDay();
    // 256 is MaximumStock, and each id is new so that each call opens another pool. Filling the
    // list exactly to its limit is not yet a divergence.
    for (int i = 0; i < 256; ++i) {
        ledger.Receive("product." + std::to_string(i), 1, 10, std::nullopt, 0, 0);
    }
    EXPECT_TRUE(ledger.SalesComplete);
    ledger.Receive("product.one-too-many", 1, 10, std::nullopt, 0, 0);
    EXPECT_EQ(ledger.Stock.size(), 256u);
    EXPECT_EQ(ledger.Divergence, "Stock cost pools are full: product.one-too-many");
    // The refused product has no pool, so its one unit costs the fallback of 10. The pools already
    // listed are not touched.
    ledger.Sell("product.one-too-many", 1, 20, false, 10);
    EXPECT_EQ(ledger.DailySoldCents, 10) << "its units are sold at the fallback cost";
    EXPECT_NO_THROW(ledger.Validate());
}

TEST(StockCostLedgerTest, AJsonRoundTripKeepsTheBooksButNotTheNote) {
    auto ledger = OpenDay(2);
    // These calls leave a row in each of the three lists, a pool with savings, and a SalesComplete
    // of false, so the round trip has more than defaults to lose.
    ledger.Receive("product.milk", 10, 1000, 1200, 150, 50);
    ledger.Consume("product.milk", 1, true, std::string_view("customer.t"));
    ledger.Sell("product.ghost", 1, 100, false, 10);
    const auto text = Networking::Protocol::Mapping::RecordJson::Write(ledger);
    StockCostLedger read;
    ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(text, read));
    EXPECT_TRUE(read.Divergence.empty());
    // Equality compares Divergence too, so the unwritten note is copied over before the ledgers
    // are compared as a whole.
    read.Divergence = ledger.Divergence;
    EXPECT_EQ(read, ledger);

    StockCostLedger old;
    // Reading must accept a ledger that names nothing but Stock, and a row without OriginalCents.
    // With no savings, 80 cents of cash is also a consistent original.
    ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(
        R"({"Stock":[{"Product":"product.a","Units":2,"Cents":80,"PermanentSavingCents":0,"CouponSavingCents":0}]})",
        old));
    EXPECT_EQ(old.Stock.front().Original(), 80) << "an older row without its original counts its cents";
    EXPECT_NO_THROW(old.Validate());
}

TEST(StockCostLedgerTest, ValidationRefusesBrokenBooks) {
    // Sales and purchase figures fail with the first message, the lost cost, pools and recoverable
    // rows with the second. Among the refused rows are a pool of 0 units that still holds 5 cents,
    // and an original of 9 over 5 cents of cash without savings.
    const std::vector<std::pair<std::function<void(StockCostLedger&)>, std::string>> cases = {
        {[](auto& l) { l.Sales.push_back({"product.a", false, 1, 10, 999}); }, "Invalid daily product sales."},
        {[](auto& l) { l.Sales.push_back({"product.a", false, 0, 10, 0}); }, "Invalid daily product sales."},
        {[](auto& l) { l.PurchaseCents = -1; }, "Invalid daily product sales."},
        {[](auto& l) { l.DailyLostCents = -1; }, "Invalid stock cost ledger."},
        {[](auto& l) { l.Stock.push_back({"product.a", 0, 5, 5, 0, 0}); }, "Invalid stock cost ledger."},
        {[](auto& l) { l.Stock.push_back({"product.a", 1, 5, 9, 0, 0}); }, "Invalid stock cost ledger."},
        {[](auto& l) { l.Recoverable.push_back({"customer.a", "product.a", 0, 0, 0, 0}); },
         "Invalid stock cost ledger."},
        // One row per product and channel, per pool, per customer and product.
        {[](auto& l) {
             // The repeated product is not next to its twin, here and in the two cases below, so a
             // check that compares only neighbouring rows would miss it.
             l.Sales = {{"product.b", false, 1, 10, 0}, {"product.a", false, 1, 10, 0}, {"product.b", false, 2, 10, 0}};
         },
         "Invalid daily product sales."},
        {[](auto& l) {
             l.Stock = {{"product.b", 1, 5, 5, 0, 0}, {"product.a", 1, 5, 5, 0, 0}, {"product.b", 2, 5, 5, 0, 0}};
         },
         "Invalid stock cost ledger."},
        {[](auto& l) {
             l.Recoverable = {{"customer.a", "product.a", 1, 0, 0, 0}, {"customer.b", "product.a", 1, 0, 0, 0},
                              {"customer.a", "product.a", 2, 0, 0, 0}};
         },
         "Invalid stock cost ledger."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto ledger = OpenDay();
        cases[i].first(ledger);
        try {
            ledger.Validate();
            // Reached only when Validate returns normally. The failure is recorded without ending
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "case " << i << " passed";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), cases[i].second) << "case " << i;
        }
    }

    auto apart = OpenDay();
    // Each pair of rows differs in just one part of its key, which shows that the duplicate check
    // uses the whole key.
    apart.Sales = {{"product.a", false, 1, 10, 0}, {"product.a", true, 1, 10, 0}};
    apart.Recoverable = {{"customer.a", "product.a", 1, 0, 0, 0}, {"customer.b", "product.a", 1, 0, 0, 0},
                         {"customer.a", "product.b", 1, 0, 0, 0}};
    EXPECT_NO_THROW(apart.Validate()) << "the shop and the car, and other customers or products, are rows apart";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
