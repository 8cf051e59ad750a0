#pragma once

// The books behind the daily settlement's stock costs: one cost pool per product the store owns (units, the cash
// paid for them and the permanent and coupon savings inside that cash), the day's sales per product and channel,
// the day's sold and lost costs, and what caught thieves may still bring back. Stock leaving the store takes its
// share of the pool at the average cost: n of N units give up amount × n / N of each amount, truncated, so taking
// the last unit empties the pool exactly.
//
// The ledger never fails the plan that feeds it: whenever the books and the physical stock disagree (a pool
// holds fewer units than leave, a row limit is reached, an amount would overflow or fall below 0, an input is
// malformed), the operation books what it can, takes the missing units at the fallback unit cost (the
// catalogue's, or 0 when unknown), clamps at 0, marks the day's report incomplete (SalesComplete false) and keeps
// the first note in Divergence. Host memory only: the replicated business state carries an empty ledger.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {

namespace Mapping = Networking::Protocol::Mapping;

struct StockProductSale {
    std::string Product;
    bool Car = false;  // a car order sale
    std::int64_t Units = 0;
    std::int64_t Revenue = 0;
    std::int64_t Cost = 0;  // the stock cost consumed

    friend bool operator==(const StockProductSale&, const StockProductSale&) = default;
};

struct StockCostRow {
    std::string Product;
    std::int64_t Units = 0;
    std::int64_t Cents = 0;                     // cash paid for the units in the pool
    std::optional<std::int64_t> OriginalCents;  // cost before savings; absent in older saves (then Cents)
    std::int64_t PermanentSavingCents = 0;
    std::int64_t CouponSavingCents = 0;

    friend bool operator==(const StockCostRow&, const StockCostRow&) = default;
    std::int64_t Original() const noexcept { return OriginalCents.value_or(Cents); }
};

struct RecoverableStockCost {
    std::string Customer;
    std::string Product;
    std::int32_t Units = 0;
    std::int64_t Cents = 0;
    std::int64_t PermanentSavingCents = 0;
    std::int64_t CouponSavingCents = 0;

    friend bool operator==(const RecoverableStockCost&, const RecoverableStockCost&) = default;
};

struct StockCostLedger {
    static constexpr std::size_t MaximumSales = 512;
    static constexpr std::size_t MaximumStock = 256;
    static constexpr std::size_t MaximumRecoverable = 256;

    bool Initialized = false;
    std::int32_t Day = 0;
    std::vector<StockProductSale> Sales;
    bool SalesComplete = false;
    std::int64_t PurchaseCents = 0;
    std::int64_t DeliveryCents = 0;
    std::int64_t CarServiceCents = 0;
    std::int64_t DailySoldCents = 0;
    std::int64_t DailyLostCents = 0;
    std::int64_t DailySoldPermanentSavingCents = 0;
    std::int64_t DailySoldCouponSavingCents = 0;
    std::vector<StockCostRow> Stock;
    std::vector<RecoverableStockCost> Recoverable;
    // The first divergence booked since the day began; "" when the books agree. Not written.
    std::string Divergence;

    friend bool operator==(const StockCostLedger&, const StockCostLedger&) = default;

    StockCostLedger Copy() const { return *this; }

    // ArgumentError "Invalid daily product sales." or "Invalid stock cost ledger.".
    void Validate() const;

    // A later day starts new daily figures (sales, costs, purchases; SalesComplete true, no divergence); the
    // pools and recoverable rows carry over. The same or an earlier day changes nothing.
    void AdvanceDay(std::int32_t day);
    // Adds bought units to the product's pool. `original` absent counts as cents.
    void Receive(std::string_view product, std::int64_t units, std::int64_t cents,
                 std::optional<std::int64_t> original, std::int64_t permanentSaving, std::int64_t couponSaving);
    // Takes units out of the pool and returns their cash cost. A loss adds to the day's lost cost and, with a
    // customer, to what that customer may bring back; otherwise it is sold stock.
    std::int64_t Consume(std::string_view product, std::int64_t units, bool loss,
                         std::optional<std::string_view> recoverableCustomer,
                         std::optional<std::int64_t> fallbackUnitCost = std::nullopt);
    // Consumes as a sale and books it on the day's row of the product and channel.
    void Sell(std::string_view product, std::int64_t units, std::int64_t revenue, bool car,
              std::optional<std::int64_t> fallbackUnitCost = std::nullopt);
    // Puts units recovered from a caught thief back into stock with their share of cost and savings.
    void ReturnRecovered(std::string_view customer, std::string_view product, std::int32_t units);
    // Forgets what the customer could still return.
    void Depart(std::string_view customer);

    // The share of an order's paid amount that belongs to the boxes delivered between the two counts; the
    // shares of all deliveries of one order add up to `paid`. Counts outside 0..boxes are clamped, a negative
    // amount or no boxes give 0.
    static std::int64_t DeliveredCost(std::int64_t paid, std::int32_t boxes, std::int32_t deliveredBefore,
                                      std::int32_t deliveredAfter);

    // Marks the day's report incomplete and keeps the first note.
    void MarkDivergence(std::string note);

private:
    StockCostRow* FindPool(std::string_view product);
};

// A product or customer id of the ledger: not blank, at most 128 characters, no control character.
bool IsValidLedgerId(std::string_view id);

const Mapping::RecordMap<StockProductSale>& WireMapping(Mapping::Tag<StockProductSale>);
const Mapping::RecordMap<StockCostRow>& WireMapping(Mapping::Tag<StockCostRow>);
const Mapping::RecordMap<RecoverableStockCost>& WireMapping(Mapping::Tag<RecoverableStockCost>);
const Mapping::RecordMap<StockCostLedger>& WireMapping(Mapping::Tag<StockCostLedger>);

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
