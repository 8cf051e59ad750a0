/*
 * Keeps a pooled cost for each product: Receive adds units with their paid cents and savings, and
 * Consume takes out a proportional share and books it as the day's sold or lost cost. Sell goes
 * through Consume and then adds to a sales row. A loss tied to a customer stays in Recoverable
 * until ReturnRecovered puts it back through Receive or Depart drops it. Bad input and overflow in
 * these bookings do not throw but go to MarkDivergence; Validate is the part that throws.
 * AdvanceDay resets the daily figures while the pools carry over.
 */
#include "features/progression/shared/stock_cost_ledger.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
namespace {

// Holds the full product of two 64-bit values, so Share can multiply before it divides without
// overflow.
__extension__ typedef __int128 Wide;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();

// amount × n / total, exactly, truncated toward zero.
std::int64_t Share(std::int64_t amount, std::int64_t n, std::int64_t total) {
    // Also keeps the division below from dividing by zero.
    if (total <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(static_cast<Wide>(amount) * n / total);
}

// True when the sum fits. The result is written even on overflow, with the wrapped value, so
// callers add into locals or a copy they can discard, or overwrite the field as grow does.
bool Add(std::int64_t a, std::int64_t b, std::int64_t& result) { return !__builtin_add_overflow(a, b, &result); }

// Whether two rows share a key: the keys sorted side by side in one buffer.
template <class Row, class KeyOf>
bool HasDuplicateKey(const std::vector<Row>& rows, KeyOf keyOf) {
    // rows.front() is only named inside decltype and never evaluated, so an empty list is fine.
    std::vector<decltype(keyOf(rows.front()))> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) {
        keys.push_back(keyOf(row));
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

}  // namespace

// Accepts an id that is not blank, has at most 128 UTF-16 units and holds no control character.
// The length is not in bytes: 128 Chinese characters of three UTF-8 bytes each still pass.
bool IsValidLedgerId(std::string_view id) {
    if (Foundation::Text::IsNullOrWhiteSpace(id) || Foundation::Text::Utf16Length(id) > 128) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < id.size()) {
        const auto c = Foundation::Text::DecodeNext(id, offset);
        if (c && Foundation::Text::IsControl(*c)) {
            return false;
        }
    }
    return true;
}

// Keeps only the first note, so the text names where the trouble began; later calls leave it
// alone. Flag and note last until AdvanceDay moves to a new day.
void StockCostLedger::MarkDivergence(std::string note) {
    SalesComplete = false;
    if (Divergence.empty()) {
        Divergence = std::move(note);
    }
}

// The pointer leads into Stock and is good only until that vector changes; null means the product
// has no pool yet.
StockCostRow* StockCostLedger::FindPool(std::string_view product) {
    const auto found =
        std::find_if(Stock.begin(), Stock.end(), [&](const StockCostRow& row) { return row.Product == product; });
    return found == Stock.end() ? nullptr : &*found;
}

void StockCostLedger::AdvanceDay(std::int32_t day) {
    // The day only moves forward. A repeated or earlier day returns here, so calling this twice
    // does not wipe the current day's figures.
    if (Day >= day) {
        return;
    }
    Day = day;
    DailySoldCents = 0;
    DailyLostCents = 0;
    DailySoldPermanentSavingCents = 0;
    DailySoldCouponSavingCents = 0;
    PurchaseCents = 0;
    DeliveryCents = 0;
    CarServiceCents = 0;
    Sales.clear();
    SalesComplete = true;
    Divergence.clear();
}

void StockCostLedger::Receive(std::string_view product, std::int64_t units, std::int64_t cents,
                              std::optional<std::int64_t> original, std::int64_t permanentSaving,
                              std::int64_t couponSaving) {
    std::int64_t savings = 0;
    std::int64_t total = 0;
    // When an original price is given it must equal the paid cents plus both savings: 900 paid
    // with savings of 60 and 40 needs 1000. Without one, the paid cents stand in for it, so the
    // check passes only if both savings are 0.
    const bool sound = IsValidLedgerId(product) && units > 0 && cents >= 0 && permanentSaving >= 0 &&
                       couponSaving >= 0 && Add(permanentSaving, couponSaving, savings) && Add(cents, savings, total) &&
                       original.value_or(cents) == total;
    if (!sound) {
        MarkDivergence("Invalid acquisition: " + std::string(product));
        return;
    }
    StockCostRow* pool = FindPool(product);
    StockCostRow next;
    // The new totals are built in a copy, so an overflow in a later field leaves the pool as it
    // was.
    if (pool != nullptr) {
        next = *pool;
    } else {
        next.Product = std::string(product);
    }
    std::int64_t nextOriginal = 0;
    // The old original amount is read first, while the copy still holds its earlier amounts.
    if (!Add(next.Original(), total, nextOriginal) || !Add(next.Units, units, next.Units) ||
        !Add(next.Cents, cents, next.Cents) ||
        !Add(next.PermanentSavingCents, permanentSaving, next.PermanentSavingCents) ||
        !Add(next.CouponSavingCents, couponSaving, next.CouponSavingCents)) {
        MarkDivergence("Stock cost overflow: " + std::string(product));
        return;
    }
    next.OriginalCents = nextOriginal;
    // The limit applies to new pools only; a product that already has one can still grow when the
    // list is full.
    if (pool != nullptr) {
        *pool = std::move(next);
    } else if (Stock.size() < MaximumStock) {
        Stock.push_back(std::move(next));
    } else {
        MarkDivergence("Stock cost pools are full: " + std::string(product));
    }
}

// Removes units from the product's pool and returns their cost. Units beyond what the pool holds
// are still charged, at the fallback unit cost, and mark a divergence. Invalid input returns 0 and
// changes no amounts.
std::int64_t StockCostLedger::Consume(std::string_view product, std::int64_t units, bool loss,
                                      std::optional<std::string_view> recoverableCustomer,
                                      std::optional<std::int64_t> fallbackUnitCost) {
    if (units <= 0 || !IsValidLedgerId(product)) {
        MarkDivergence("Invalid stock consumption: " + std::string(product));
        return 0;
    }
    StockCostRow* pool = FindPool(product);
    const std::int64_t held = pool != nullptr ? pool->Units : 0;
    const std::int64_t taken = std::min(units, held);
    std::int64_t cents = 0;
    std::int64_t permanent = 0;
    std::int64_t coupon = 0;
    // Without a pool held is 0 and so is taken, so the pointer is not null inside this block.
    if (taken > 0) {
        // Shares are truncated and the remainder stays in the pool: one of 3 units worth 100 costs
        // 33 and leaves 67 for two. Taking all units takes the full amounts, so an emptied pool
        // holds no money, as Validate requires.
        cents = Share(pool->Cents, taken, held);
        permanent = Share(pool->PermanentSavingCents, taken, held);
        coupon = Share(pool->CouponSavingCents, taken, held);
        // Subtracts the three shares instead of computing a fourth, which keeps the original equal
        // to the sum of its parts. With 100 + 10 + 10 = 120 over 3 units, one unit removes 33 + 3
        // + 3 and leaves 81, matching 67 + 7 + 7; a separate share of 40 would leave 80. It must
        // run before the fields below are reduced.
        pool->OriginalCents = pool->Original() - cents - permanent - coupon;
        pool->Units -= taken;
        pool->Cents -= cents;
        pool->PermanentSavingCents -= permanent;
        pool->CouponSavingCents -= coupon;
    }
    if (taken < units) {
        MarkDivergence("Stock cost and physical ownership diverged: " + std::string(product));
        // A missing or negative fallback counts as 0. With 5 units asked, 3 held for 300 and a
        // fallback of 120, the cost is 300 + 2 × 120 = 540. The sum is formed in 128 bits and
        // capped at the 64-bit maximum.
        const std::int64_t unitCost = std::max<std::int64_t>(0, fallbackUnitCost.value_or(0));
        const auto missing = static_cast<Wide>(units - taken) * unitCost;
        cents = static_cast<std::int64_t>(std::min<Wide>(static_cast<Wide>(cents) + missing, Max));
    }
    // Daily totals stop at the maximum instead of wrapping to a negative value, and the overflow
    // is noted.
    auto grow = [this, product](std::int64_t& field, std::int64_t amount) {
        if (!Add(field, amount, field)) {
            field = Max;
            MarkDivergence("Stock cost overflow: " + std::string(product));
        }
    };
    if (loss) {
        grow(DailyLostCents, cents);
        if (recoverableCustomer) {
            const std::string_view customer = *recoverableCustomer;
            auto row = std::find_if(Recoverable.begin(), Recoverable.end(), [&](const RecoverableStockCost& r) {
                return r.Customer == customer && r.Product == product;
            });
            // The cost is already in the day's losses at this point; a refused row only means that
            // it cannot be recovered later.
            if (!IsValidLedgerId(customer)) {
                MarkDivergence("Invalid recoverable customer: " + std::string(customer));
            } else if (row == Recoverable.end() && Recoverable.size() >= MaximumRecoverable) {
                MarkDivergence("Recoverable stock rows are full: " + std::string(product));
            } else {
                RecoverableStockCost next;
                if (row != Recoverable.end()) {
                    next = *row;
                } else {
                    next.Customer = std::string(customer);
                    next.Product = std::string(product);
                }
                // Rows store 32-bit units, so the sum is made in 64 bits and checked before it is
                // narrowed. As in Receive, the work is done on a copy, so a failure leaves an
                // existing row unchanged.
                std::int64_t nextUnits = 0;
                if (!Add(next.Units, units, nextUnits) || nextUnits > std::numeric_limits<std::int32_t>::max() ||
                    !Add(next.Cents, cents, next.Cents) ||
                    !Add(next.PermanentSavingCents, permanent, next.PermanentSavingCents) ||
                    !Add(next.CouponSavingCents, coupon, next.CouponSavingCents)) {
                    MarkDivergence("Recoverable stock overflow: " + std::string(product));
                } else {
                    next.Units = static_cast<std::int32_t>(nextUnits);
                    if (row != Recoverable.end()) {
                        *row = std::move(next);
                    } else {
                        Recoverable.push_back(std::move(next));
                    }
                }
            }
        }
    } else {
        // The savings cover only units taken from the pool; units charged at the fallback cost
        // carry none.
        grow(DailySoldCents, cents);
        grow(DailySoldPermanentSavingCents, permanent);
        grow(DailySoldCouponSavingCents, coupon);
    }
    return cents;
}

// Books a sale in two steps: the cost through Consume, then units, revenue and cost in the row for
// this product and car flag. Negative revenue is noted and counted as 0, but the stock is still
// consumed.
void StockCostLedger::Sell(std::string_view product, std::int64_t units, std::int64_t revenue, bool car,
                           std::optional<std::int64_t> fallbackUnitCost) {
    if (revenue < 0) {
        MarkDivergence("Negative sale revenue: " + std::string(product));
        revenue = 0;
    }
    // The cost enters DailySoldCents here, before the row limit is checked. A sale that finds the
    // list full therefore counts in the total without a row, which is why Validate accepts a total
    // above the sum of the rows.
    const std::int64_t cost = Consume(product, units, false, std::nullopt, fallbackUnitCost);
    // Consume has already noted this input, so it only remains to add no row.
    if (units <= 0 || !IsValidLedgerId(product)) {
        return;
    }
    auto row = std::find_if(Sales.begin(), Sales.end(),
                            [&](const StockProductSale& sale) { return sale.Product == product && sale.Car == car; });
    if (row == Sales.end()) {
        if (Sales.size() >= MaximumSales) {
            MarkDivergence("Daily product sales are full: " + std::string(product));
            return;
        }
        StockProductSale sale;
        sale.Product = std::string(product);
        sale.Car = car;
        Sales.push_back(std::move(sale));
        // push_back may move the vector's storage, so the iterator is taken anew.
        row = Sales.end() - 1;
    }
    StockProductSale next = *row;
    if (!Add(next.Units, units, next.Units) || !Add(next.Revenue, revenue, next.Revenue) ||
        !Add(next.Cost, cost, next.Cost)) {
        MarkDivergence("Daily product sales overflow: " + std::string(product));
        return;
    }
    *row = std::move(next);
}

// Moves units a customer had taken back into stock at the cost booked for them, and lowers the
// day's lost cost by the same cents. Without a matching row, or with fewer than 1 unit, nothing is
// returned to the pool.
void StockCostLedger::ReturnRecovered(std::string_view customer, std::string_view product, std::int32_t units) {
    auto row = std::find_if(Recoverable.begin(), Recoverable.end(), [&](const RecoverableStockCost& r) {
        return r.Customer == customer && r.Product == product;
    });
    if (row == Recoverable.end() || units < 1) {
        MarkDivergence("Recovered stock has no recoverable cost: " + std::string(product));
        return;
    }
    // Returning more than is outstanding is noted and cut down to the row's units, so no cost is
    // made up.
    if (units > row->Units) {
        MarkDivergence("Invalid recovered quantity: " + std::string(product));
        units = row->Units;
    }
    // All three shares are computed before the row's units drop, as they divide by the old count.
    const std::int64_t cents = Share(row->Cents, units, row->Units);
    const std::int64_t permanent = Share(row->PermanentSavingCents, units, row->Units);
    const std::int64_t coupon = Share(row->CouponSavingCents, units, row->Units);
    row->Units -= units;
    row->Cents -= cents;
    row->PermanentSavingCents -= permanent;
    row->CouponSavingCents -= coupon;
    // AdvanceDay clears the lost cost but keeps the recoverable rows, so a return can be worth
    // more than the losses of the current day. The total then stops at 0, since Validate refuses a
    // negative one.
    if (DailyLostCents < cents) {
        MarkDivergence("Recovered stock exceeds the day's lost cost: " + std::string(product));
        DailyLostCents = 0;
    } else {
        DailyLostCents -= cents;
    }
    // Erasing shifts the vector's elements, so this has to come after the last use of the row
    // iterator.
    std::erase_if(Recoverable, [](const RecoverableStockCost& r) { return r.Units <= 0; });
    // The original is passed as the exact sum that Receive checks for.
    Receive(product, units, cents, cents + permanent + coupon, permanent, coupon);
}

// Drops the customer's rows for every product and makes those losses final: the daily lost cost
// stays, and a later return finds no row.
void StockCostLedger::Depart(std::string_view customer) {
    std::erase_if(Recoverable, [&](const RecoverableStockCost& row) { return row.Customer == customer; });
}

// The cost of the boxes that arrived between two delivery counts, as the difference of two
// cumulative shares. For 100 paid and 3 boxes arriving singly it gives 33, 33 and 34, so the parts
// add up to the full payment; separate thirds would lose a cent.
std::int64_t StockCostLedger::DeliveredCost(std::int64_t paid, std::int32_t boxes, std::int32_t deliveredBefore,
                                            std::int32_t deliveredAfter) {
    if (paid <= 0 || boxes < 1) {
        return 0;
    }
    const auto after = std::clamp(deliveredAfter, 0, boxes);
    // Bounded by the clamped later count, so the difference cannot be negative.
    const auto before = std::clamp(deliveredBefore, 0, after);
    return Share(paid, after, boxes) - Share(paid, before, boxes);
}

// Throws ArgumentError at the first rule broken and changes nothing. The sales rules are checked
// before those for stock and recoverable rows, which decides the message when both are broken.
void StockCostLedger::Validate() const {
    const auto refuse = [](const char* message) { throw Foundation::ArgumentError(message, "ledger"); };
    if (Sales.size() > MaximumSales || PurchaseCents < 0 || DeliveryCents < 0 || CarServiceCents < 0) {
        refuse("Invalid daily product sales.");
    }
    // Summed in 128 bits so that large row costs cannot wrap and slip under the daily total.
    Wide costs = 0;
    for (const auto& sale : Sales) {
        if (!IsValidLedgerId(sale.Product) || sale.Units <= 0 || sale.Revenue < 0 || sale.Cost < 0) {
            refuse("Invalid daily product sales.");
        }
        costs += sale.Cost;
    }
    const auto channel = [](const StockProductSale& sale) {
        return std::pair<std::string_view, bool>(sale.Product, sale.Car);
    };
    if (HasDuplicateKey(Sales, channel) || costs > DailySoldCents) {
        refuse("Invalid daily product sales.");
    }
    if (Day < 0 || DailySoldCents < 0 || DailyLostCents < 0 || DailySoldPermanentSavingCents < 0 ||
        DailySoldCouponSavingCents < 0 || Stock.size() > MaximumStock || Recoverable.size() > MaximumRecoverable) {
        refuse("Invalid stock cost ledger.");
    }
    for (const auto& row : Stock) {
        const bool amounts = row.Units >= 0 && row.Cents >= 0 && row.PermanentSavingCents >= 0 &&
                             row.CouponSavingCents >= 0 && row.Original() >= 0 &&
                             static_cast<Wide>(row.Original()) ==
                                 static_cast<Wide>(row.Cents) + row.PermanentSavingCents + row.CouponSavingCents;
        // True when units remain or every amount is zero; it refuses a pool that has money but no
        // units. A pool with neither is accepted, as Consume leaves sold-out rows in place.
        const bool empty = row.Units != 0 || (row.Cents == 0 && row.PermanentSavingCents == 0 &&
                                              row.CouponSavingCents == 0 && row.Original() == 0);
        if (!IsValidLedgerId(row.Product) || !amounts || !empty) {
            refuse("Invalid stock cost ledger.");
        }
    }
    // A row with no units is refused here, unlike in Stock; ReturnRecovered removes such rows
    // itself.
    for (const auto& row : Recoverable) {
        if (!IsValidLedgerId(row.Customer) || !IsValidLedgerId(row.Product) || row.Units <= 0 || row.Cents < 0) {
            refuse("Invalid stock cost ledger.");
        }
    }
    const auto product = [](const StockCostRow& row) { return std::string_view(row.Product); };
    const auto owner = [](const RecoverableStockCost& row) {
        return std::pair<std::string_view, std::string_view>(row.Customer, row.Product);
    };
    if (HasDuplicateKey(Stock, product) || HasDuplicateKey(Recoverable, owner)) {
        refuse("Invalid stock cost ledger.");
    }
}

const Mapping::RecordMap<StockProductSale>& WireMapping(Mapping::Tag<StockProductSale>) {
    using T = StockProductSale;
    // Built once, on the first call; later calls return the same object, so the reference stays
    // usable.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Product>("Product")
                                .Add<&T::Car>("Car")
                                .Add<&T::Units>("Units")
                                .Add<&T::Revenue>("Revenue")
                                .Add<&T::Cost>("Cost");
    return map;
}

const Mapping::RecordMap<StockCostRow>& WireMapping(Mapping::Tag<StockCostRow>) {
    using T = StockCostRow;
    // Maps the stored OriginalCents field, not the result of Original().
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Product>("Product")
                                .Add<&T::Units>("Units")
                                .Add<&T::Cents>("Cents")
                                .Add<&T::OriginalCents>("OriginalCents")
                                .Add<&T::PermanentSavingCents>("PermanentSavingCents")
                                .Add<&T::CouponSavingCents>("CouponSavingCents");
    return map;
}

const Mapping::RecordMap<RecoverableStockCost>& WireMapping(Mapping::Tag<RecoverableStockCost>) {
    using T = RecoverableStockCost;
    // There is no original amount here; ReturnRecovered rebuilds it from the three amounts.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Customer>("Customer")
                                .Add<&T::Product>("Product")
                                .Add<&T::Units>("Units")
                                .Add<&T::Cents>("Cents")
                                .Add<&T::PermanentSavingCents>("PermanentSavingCents")
                                .Add<&T::CouponSavingCents>("CouponSavingCents");
    return map;
}

const Mapping::RecordMap<StockCostLedger>& WireMapping(Mapping::Tag<StockCostLedger>) {
    using T = StockCostLedger;
    // SalesComplete is mapped but Divergence is not, so this mapping carries the flag without the
    // note that explains it.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Initialized>("Initialized")
                                .Add<&T::Day>("Day")
                                .Add<&T::Sales>("Sales")
                                .Add<&T::SalesComplete>("SalesComplete")
                                .Add<&T::PurchaseCents>("PurchaseCents")
                                .Add<&T::DeliveryCents>("DeliveryCents")
                                .Add<&T::CarServiceCents>("CarServiceCents")
                                .Add<&T::DailySoldCents>("DailySoldCents")
                                .Add<&T::DailyLostCents>("DailyLostCents")
                                .Add<&T::DailySoldPermanentSavingCents>("DailySoldPermanentSavingCents")
                                .Add<&T::DailySoldCouponSavingCents>("DailySoldCouponSavingCents")
                                .Add<&T::Stock>("Stock")
                                .Add<&T::Recoverable>("Recoverable");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
