/*
 * Keeps a running cost ledger of the store's goods by booking the stock facts found in each
 * accepted plan. Augment screens a plan cheaply and, when something may need booking, hands the
 * business growth authority an observer that runs Observe on the candidate state's ledger. Observe
 * first collects the facts, then seeds a new ledger from the store as it stood before the commit,
 * and books orders, inventory, customers and cars in that order, since the inventory step depends
 * on what the orders delivered. A fact that fails is rolled back alone and noted on the ledger. At
 * settlement FillBusinessReport copies the day's figures from the same growth state into the
 * report.
 */
#include "session/store_day/wiring/stock_cost/stock_cost_wiring.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "session/store_day/spine/event_glances.hpp"
#include "session/store_day/spine/plan_event_digest.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Curbside::Shared::CurbsidePhase;
using Features::Curbside::Shared::CurbsideState;
using Features::Customers::Shared::CustomerEntityChangeKind;
using Features::Customers::Shared::CustomerEntityCommitDto;
using Features::Customers::Shared::CustomerEntityStateDto;
using Features::Customers::Shared::CustomerShoppingOutcome;
using Features::Customers::Shared::CustomerVisitKind;
using Features::Inventory::Shared::InventoryCommitDto;
using Features::Inventory::Shared::InventoryOperationKind;
using Features::Orders::Shared::OrderCommitDto;
using Features::Orders::Shared::OrderStateDto;
using Foundation::CheckedAdd;

namespace {

// The two car outcomes that change a booking: a delivered car is sold, and a newly expired one
// stops boxes created in the same plan from being seeded.
constexpr std::string_view Delivered = "delivered";
constexpr std::string_view Expired = "expired";

// Throws on overflow instead of wrapping. Inside Booking::Fact the throw undoes that fact alone,
// so a wrapped amount never reaches the ledger.
std::int64_t Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// Turns an unreadable payload into an exception, which Fact records as a skipped fact. Facts keeps
// the address of the returned record, so the digest has to outlive the booking.
template <class T>
const T& Read(PlanEventDigest& events, const Networking::Protocol::DomainEventRecord& event, std::string_view what) {
    const T* record = events.Read<T>(event);
    if (record == nullptr) {
        throw Foundation::ArgumentError("Unreadable " + std::string(what) + ".", "plan");
    }
    return *record;
}

// Must agree with the inventory case of MayCarryStockFact, which asks the same question of the
// glance. Other operations, such as a change to a box or shelf that stays, neither add goods to
// the ledger nor take them out here.
bool ProductInventoryFact(const InventoryCommitDto& commit) {
    return commit.Operation == InventoryOperationKind::ShelfCreated ||
           commit.Operation == InventoryOperationKind::BoxCreated || commit.RemovedBoxEntityId.has_value() ||
           !commit.RemovedShelfEntityId.empty();
}

// A customer can have several entries, one for each product taken, so one match is enough.
bool HasRecoverable(const StockCostWiring::Ledger& ledger, std::string_view customer) {
    return std::any_of(ledger.Recoverable.begin(), ledger.Recoverable.end(),
                       [&](const auto& entry) { return entry.Customer == customer; });
}

// These are the outcomes handled by the switch in Observe. An outcome given a case there must be
// added here too, or the filters drop its commits before they reach the switch.
bool BooksOutcome(CustomerShoppingOutcome outcome) {
    return outcome == CustomerShoppingOutcome::Purchased || outcome == CustomerShoppingOutcome::ForcedUnpaidExit ||
           outcome == CustomerShoppingOutcome::TheftStopped;
}

// Whether the event may carry a stock fact: an inventory commit only when it makes a shelf or a box or removes
// one, a customer commit only with an outcome the ledger books or as a departure (which may settle a recoverable
// theft); one whose text does not tell is read whole.
bool MayCarryStockFact(const Networking::Protocol::DomainEventRecord& event, PlanEventDigest& events) {
    switch (event.TypeId) {
    case Features::Inventory::Shared::InventoryWireContract::CommitEventTypeId: {
        const auto glance = events.InventoryGlance(event);
        // Without a glance the answer is yes: the event is then read whole in Observe, where a
        // payload that cannot be read is noted on the ledger instead of vanishing unseen.
        return !glance || glance->Operation == InventoryOperationKind::ShelfCreated ||
               glance->Operation == InventoryOperationKind::BoxCreated || glance->RemovesBox || glance->RemovesShelf;
    }
    case Features::Orders::Shared::OrdersWireContract::CommitEvent:
    case Features::Curbside::Shared::CurbsideWire::Event:
        // Orders and cars are let through on their type alone; Observe looks at their content.
        return true;
    case Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId: {
        const auto glance = events.CustomerGlance(event);
        return !glance || (glance->HasCustomer && (BooksOutcome(glance->Outcome) ||
                                                   glance->Kind == CustomerEntityChangeKind::Departed));
    }
    default:
        return false;
    }
}

// Whether a customer commit that may carry a stock fact books nothing against a seeded ledger of today: an outcome
// the ledger does not book for a customer with nothing to bring back, a departure with nothing to bring back, or an
// update to the outcome the customer had before the commit. Observe passes such a commit by (or books no change).
bool BooksNothing(const Networking::Protocol::DomainEventRecord& event, const StockCostWiring::Ledger& ledger,
                  const Features::Customers::Server::CustomerEntityAuthorityRuntime* customers,
                  PlanEventDigest& events) {
    // Only customer commits can be ruled out here. An inventory, order or car event that may carry
    // a fact makes Augment go on with the plan.
    if (event.TypeId != Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId) {
        return false;
    }
    const auto glance = events.CustomerGlance(event);
    if (!glance || !glance->HasCustomer) {
        return false;
    }
    const bool recoverable = HasRecoverable(ledger, glance->EntityId);
    // With nothing recoverable a departure has nothing to settle, and an outcome outside
    // BooksOutcome reaches no booking case, so both can be passed by.
    if (!recoverable && (!BooksOutcome(glance->Outcome) || glance->Kind == CustomerEntityChangeKind::Departed)) {
        return true;
    }
    // The authority still holds the state before the commit. A customer who was Purchased and is
    // Purchased again after walking a few steps was booked the first time. A departure is excluded
    // because for a customer with recoverable goods it must still reach Depart.
    const auto* previous = customers != nullptr ? customers->FindActive(glance->EntityId) : nullptr;
    return glance->Kind != CustomerEntityChangeKind::Departed && previous != nullptr &&
           previous->Outcome == glance->Outcome;
}

// The basket's items per product, in first-seen order: count, returned count, price and cost sums.
struct ProductItems {
    std::string Product;
    std::int64_t Count = 0;
    // Counts a subset of Count, so Count - Returned is never negative.
    std::int64_t Returned = 0;
    // Price and Cost are sums over the whole group, returned items included, not amounts per unit.
    std::int64_t Price = 0;
    std::int64_t Cost = 0;
};

// Items A (300, cost 120), B (200, cost 90) and A again, returned to the shelf, give two groups: A
// with Count 2, Returned 1, Price 600, Cost 240, then B with Count 1, Price 200, Cost 90. The
// linear search keeps the first-seen order.
std::vector<ProductItems> Group(const CustomerEntityStateDto& customer) {
    std::vector<ProductItems> groups;
    for (const auto& item : customer.Items) {
        auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.Product == item.ProductId; });
        if (found == groups.end()) {
            groups.push_back({item.ProductId});
            // Taken again because push_back may reallocate and leave the old iterator invalid.
            found = groups.end() - 1;
        }
        found->Count = CheckedAdd(found->Count, 1);
        found->Returned = CheckedAdd(found->Returned, item.ReturnedToShelf ? 1 : 0);
        found->Price = CheckedAdd(found->Price, item.PriceCents);
        found->Cost = CheckedAdd(found->Cost, item.CostCents);
    }
    return groups;
}

// The plan's stock facts, read once: records of the digest.
struct Facts {
    // The pointers are not owned: they lead into the digest's records and hold only as long as the
    // digest used by Observe. Null is never stored, so the booking loops dereference them
    // unchecked.
    std::vector<const InventoryCommitDto*> Inventory;
    std::vector<const CustomerEntityCommitDto*> Customers;
    std::vector<const OrderStateDto*> Orders;
    std::vector<const CurbsideState*> Cars;
};

// Holds references to the ledger and the observation, so it must not outlive the Observe call that
// makes it.
class Booking {
public:
    Booking(StockCostWiring::Ledger& ledger, const StockCostObservation& observation)
        : _ledger(ledger), _observation(observation) {}

    // Runs one fact; a fact that raises is skipped (the ledger as it was before it) and the day's report marked
    // incomplete. Reading a payload changes nothing, so it needs no copy to return to.
    template <class Step>
    void Fact(Step step, bool changesLedger = true) {
        // The copy covers the whole ledger, because a step may change several totals before it
        // throws. Steps that only read pass changesLedger = false and save that copy.
        std::optional<StockCostWiring::Ledger> before;
        if (changesLedger) {
            before = _ledger;
        }
        try {
            step();
        } catch (const std::exception& error) {
            if (before) {
                _ledger = std::move(*before);
            }
            const std::string note = std::string("Fact skipped: ") + error.what();
            // Marked after the ledger is put back; the other way round, the restore would wipe out
            // the mark.
            _ledger.MarkDivergence(note);
            if (_observation.Skipped) {
                _observation.Skipped(note);
            }
        }
    }

    // Empty when no lookup was given or the lookup does not know the product; callers must cope
    // with a missing cost.
    std::optional<std::int64_t> Cost(std::string_view product) const {
        return _observation.UnitCost ? _observation.UnitCost(product) : std::nullopt;
    }

    // Takes in goods whose purchase the ledger did not see, at the current unit cost. 12 units at
    // 250 cents are received as 3000 cents, both actual and original, with no permanent or coupon
    // saving. Empty stock or a product without a known cost books nothing.
    void Seed(std::string_view product, std::int64_t units) {
        const auto unit = Cost(product);
        if (units <= 0 || !unit) {
            return;
        }
        const std::int64_t cents = Multiply(units, *unit);
        _ledger.Receive(product, units, cents, cents, 0, 0);
    }

private:
    StockCostWiring::Ledger& _ledger;
    const StockCostObservation& _observation;
};

// Each customer inside the store, none when the store has no customers to show.
void VisitCustomers(const StockCostStore& store, const std::function<void(const CustomerEntityStateDto&)>& visit) {
    if (store.VisitCustomers) {
        store.VisitCustomers(visit);
    }
}

// Builds an opening ledger from the goods present: boxes, shelf lanes, baskets still undecided and
// a car not yet served. Each piece is a fact of its own, so one bad line does not cost the rest.
// The store must be the one before the commit, or the plan's own facts would count twice.
void SeedFromStore(StockCostWiring::Ledger& ledger, Booking& book, const StockCostStore& store, std::int32_t today) {
    for (const auto& box : store.Inventory.Boxes) {
        book.Fact([&] { book.Seed(box.ProductId, box.RemainingQuantity); });
    }
    for (const auto& shelf : store.Inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            book.Fact([&] { book.Seed(lane.ProductId, lane.Quantity); });
        }
    }
    VisitCustomers(store, [&](const CustomerEntityStateDto& customer) {
        // Only baskets without an outcome still count as stock; for the others the sale or loss
        // has already happened and is taken over through the day's totals below.
        if (customer.Outcome == CustomerShoppingOutcome::None) {
            for (const auto& item : customer.Items) {
                book.Fact([&] { book.Seed(item.ProductId, 1); });
            }
        }
    });
    const auto* car = store.Car ? &*store.Car : nullptr;
    // Packed units are in neither a box nor a lane any more, but stay the store's goods until the
    // car is delivered. In other phases the car adds no stock.
    if (car != nullptr && (car->Phase == CurbsidePhase::Approaching || car->Phase == CurbsidePhase::Waiting)) {
        for (const auto& line : car->Lines) {
            book.Fact([&] { book.Seed(line.ProductId, line.Packed); });
        }
    }
    ledger.AdvanceDay(today);
    const bool carToday = car != nullptr && car->Day == today;
    // The store gives totals, not rows per product, so sales made before seeding cannot be split
    // by product. One transaction or one completed car today is enough to mark the product rows
    // incomplete.
    ledger.SalesComplete = ledger.SalesComplete && store.Sales.Transactions == 0 && (!carToday || car->DailyCompleted == 0);
    book.Fact([&] {
        // Shop and car costs are kept apart in the store and joined here: 5000 cents sold in the
        // shop and 1200 by today's car make 6200. A car of another day adds nothing.
        ledger.DailySoldCents = CheckedAdd(store.Sales.SoldCostCents, carToday ? car->DailyCostCents : 0);
        ledger.DailyLostCents = store.Sales.LostCostCents;
    });
    // Thieves already out with unpaid goods get their recoverable entries back, so that stopping
    // them later can still return the stock. Their cost comes from the basket items, not from the
    // current unit cost.
    VisitCustomers(store, [&](const CustomerEntityStateDto& thief) {
        if (thief.VisitKind != CustomerVisitKind::Thief || thief.Outcome != CustomerShoppingOutcome::ForcedUnpaidExit) {
            return;
        }
        book.Fact([&] {
            for (const auto& group : Group(thief)) {
                // Going over the limit throws, and Fact then removes the entries already added for
                // this thief, so a theft is recoverable as a whole or not at all.
                if (ledger.Recoverable.size() >= StockCostWiring::Ledger::MaximumRecoverable) {
                    throw std::length_error("Too many recoverable stock costs.");
                }
                ledger.Recoverable.push_back({thief.EntityId, group.Product, static_cast<std::int32_t>(group.Count),
                                              group.Cost, 0, 0});
            }
        });
    });
    // Set even when some pieces were skipped: the ledger then carries its divergence mark and is
    // not seeded again with the next plan.
    ledger.Initialized = true;
}

}  // namespace

StockCostWiring::StockCostWiring(StoreDayContext& session) : _session(session) {
    // Gives the session's services their way to the ledger at settlement. The callback captures
    // this, so it may be called only while the wiring exists.
    session.Services().FillBusinessReport = [this](Features::StoreDay::Shared::StoreDaySettlementDto& report) {
        FillBusinessReport(report);
    };
}

StockCostWiring::~StockCostWiring() = default;

// Works in two passes: the first only reads events into facts, the second books them against the
// store before the commit. Comparing with that store is what makes each purchase, delivery,
// outcome and car count once, however many later commits repeat the same state.
void StockCostWiring::Observe(const Plan& plan, Ledger& ledger, const StockCostObservation& observation) {
    Booking book(ledger, observation);
    PlanEventDigest own(plan);
    // A digest shared by the caller saves reading the same payloads again; the local one serves
    // when none is given.
    auto& events = observation.Events != nullptr ? *observation.Events : own;
    Facts facts;
    for (const auto& event : plan.Events()) {
        if (!MayCarryStockFact(event, events)) {
            continue;
        }
        book.Fact([&] {
            if (event.TypeId == Features::Inventory::Shared::InventoryWireContract::CommitEventTypeId) {
                const auto& commit = Read<InventoryCommitDto>(events, event, "inventory commit");
                if (ProductInventoryFact(commit)) {
                    facts.Inventory.push_back(&commit);
                }
            } else if (event.TypeId == Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId) {
                // A second look at the glance avoids reading the whole commit for a customer with
                // no bookable outcome and nothing recoverable. Without a glance the full record
                // decides below.
                if (const auto glance = events.CustomerGlance(event);
                    glance && !BooksOutcome(glance->Outcome) && !HasRecoverable(ledger, glance->EntityId)) {
                    return;
                }
                const auto& commit = Read<CustomerEntityCommitDto>(events, event, "customer commit");
                if (commit.Customer) {
                    const bool relevant = BooksOutcome(commit.Customer->Outcome) ||
                                          (commit.Kind == CustomerEntityChangeKind::Departed &&
                                           HasRecoverable(ledger, commit.Customer->EntityId));
                    if (relevant) {
                        facts.Customers.push_back(&commit);
                    }
                }
            } else if (event.TypeId == Features::Orders::Shared::OrdersWireContract::CommitEvent) {
                const auto& commit = Read<OrderCommitDto>(events, event, "order commit");
                if (commit.Order) {
                    facts.Orders.push_back(&*commit.Order);
                }
            } else if (event.TypeId == Features::Curbside::Shared::CurbsideWire::Event) {
                const auto& car = Read<CurbsideState>(events, event, "car state");
                // An empty outcome means that the car's visit is not decided yet, so there is
                // nothing to book.
                if (!car.Outcome.empty()) {
                    facts.Cars.push_back(&car);
                }
            }
        }, false);
    }
    // Leaves before the store is captured. A requested reseed stays pending and the ledger's day
    // does not move until a plan brings a fact.
    if (facts.Inventory.empty() && facts.Customers.empty() && facts.Orders.empty() && facts.Cars.empty()) {
        return;
    }
    const StockCostStore store = observation.Store ? observation.Store() : StockCostStore{};
    const std::int32_t today = observation.Today;
    // The request is cleared once it is honoured; the fresh ledger is not Initialized, so the next
    // step seeds it.
    if (observation.Reseed != nullptr && *observation.Reseed) {
        ledger = Ledger{};
        *observation.Reseed = false;
    }
    if (!ledger.Initialized) {
        SeedFromStore(ledger, book, store, today);
    }
    // An older ledger must move to today before the facts are booked, or they would land in the
    // totals of the earlier day.
    ledger.AdvanceDay(today);

    // Orders: purchases of new orders, and the boxes delivered since the order's state before the commit.
    std::set<std::string, std::less<>> deliveredProducts;
    for (const auto* pending : facts.Orders) {
        const auto& order = *pending;
        book.Fact([&] {
            const auto previous = std::find_if(store.Orders.begin(), store.Orders.end(),
                                               [&](const auto& o) { return o.OrderId == order.OrderId; });
            std::int32_t before = 0;
            // An order the store does not know yet is charged in full here, its tip kept apart as
            // delivery cost. Later commits of the same order find it in the store and book only
            // newly delivered boxes.
            if (previous == store.Orders.end()) {
                const auto purchases = CheckedAdd(ledger.PurchaseCents, order.TotalCostCents);
                ledger.DeliveryCents = CheckedAdd(ledger.DeliveryCents, order.TipCents);
                ledger.PurchaseCents = purchases;
            } else {
                before = previous->DeliveredBoxes;
            }
            // With 2 boxes delivered before, 5 now and 12 units per box, the slice covers the 3
            // new boxes and 36 units are received. A commit that delivers no further box receives
            // nothing.
            if (order.DeliveredBoxes > before) {
                const auto slice = order.AcquisitionSlice(before, order.DeliveredBoxes);
                const auto units = Multiply(order.UnitsPerBox, static_cast<std::int64_t>(order.DeliveredBoxes) - before);
                ledger.Receive(order.ProductId, units, slice.Actual, slice.Original, slice.Permanent, slice.Coupon);
                // Comes last on purpose: Fact restores the ledger but not this set. If Receive
                // throws, the product stays out of it and its new box can still be seeded below at
                // unit cost.
                deliveredProducts.insert(order.ProductId);
            }
        });
    }
    // True when the plan itself turns the store's car to expired. Its packed goods were never
    // taken out of the ledger, so boxes created in the same plan bring back stock that is already
    // counted.
    const bool returnsExpiredCar = std::any_of(facts.Cars.begin(), facts.Cars.end(), [&](const auto* car) {
        return car->Outcome == Expired && store.Car && store.Car->Serial == car->Serial && store.Car->Outcome != Expired;
    });

    // Boxes and shelves, against the inventory before the commit.
    for (const auto* pending : facts.Inventory) {
        const auto& commit = *pending;
        book.Fact([&] {
            // Seeds only boxes from another source than a delivery. The test goes by product, so
            // every new box of a product delivered in this plan is taken as covered by the order's
            // Receive.
            if (commit.Operation == InventoryOperationKind::BoxCreated && commit.Box &&
                !deliveredProducts.contains(commit.Box->ProductId) && !returnsExpiredCar) {
                book.Seed(commit.Box->ProductId, commit.Box->RemainingQuantity);
            }
            if (commit.Operation == InventoryOperationKind::ShelfCreated && commit.Shelf) {
                for (const auto& lane : commit.Shelf->Lanes) {
                    book.Seed(lane.ProductId, lane.Quantity);
                }
            }
            // The commit names the removed box only by id, so its product and quantity come from
            // the inventory before the commit. An empty box takes nothing out.
            if (commit.RemovedBoxEntityId) {
                for (const auto& box : store.Inventory.Boxes) {
                    if (box.BoxEntityId == *commit.RemovedBoxEntityId && box.RemainingQuantity > 0) {
                        ledger.Consume(box.ProductId, box.RemainingQuantity, true, std::nullopt, book.Cost(box.ProductId));
                    }
                }
            }
            // Goods still on the removed shelf leave the ledger lane by lane; empty lanes are
            // passed over.
            if (!commit.RemovedShelfEntityId.empty()) {
                for (const auto& shelf : store.Inventory.Shelves) {
                    if (shelf.ShelfEntityId != commit.RemovedShelfEntityId) {
                        continue;
                    }
                    for (const auto& lane : shelf.Lanes) {
                        if (lane.Quantity >= 1) {
                            ledger.Consume(lane.ProductId, lane.Quantity, true, std::nullopt, book.Cost(lane.ProductId));
                        }
                    }
                }
            }
        });
    }

    // Customers, each outcome when newly reached.
    for (const auto* pending : facts.Customers) {
        const auto& commit = *pending;
        book.Fact([&] {
            const auto& customer = *commit.Customer;
            const CustomerEntityStateDto* previous =
                store.FindCustomer ? store.FindCustomer(customer.EntityId) : nullptr;
            const bool known = previous != nullptr;
            // Tested before the outcome, because a departing customer still carries the last one:
            // a buyer who leaves must not be sold to twice.
            if (commit.Kind == CustomerEntityChangeKind::Departed) {
                ledger.Depart(customer.EntityId);
                return;
            }
            // The outcome was booked when it was first reached; later updates with the same one
            // change nothing.
            if (known && previous->Outcome == customer.Outcome) {
                return;
            }
            const auto groups = Group(customer);
            switch (customer.Outcome) {
            case CustomerShoppingOutcome::Purchased:
                for (const auto& group : groups) {
                    // Passes the summed price of the group, not a unit price. The flag false makes
                    // it a shop sale; the car loop below passes true.
                    ledger.Sell(group.Product, group.Count, group.Price, false, book.Cost(group.Product));
                }
                break;
            case CustomerShoppingOutcome::ForcedUnpaidExit: {
                const bool thief = customer.VisitKind == CustomerVisitKind::Thief;
                for (const auto& group : groups) {
                    // A thief's id goes along so that the goods can be recovered later. For any
                    // other customer who leaves unpaid no id is passed, and the loss is final.
                    ledger.Consume(group.Product, group.Count, true,
                                   thief ? std::optional<std::string_view>(customer.EntityId) : std::nullopt,
                                   book.Cost(group.Product));
                }
                break;
            }
            case CustomerShoppingOutcome::TheftStopped:
                for (const auto& group : groups) {
                    // A thief who had already got out was booked as a full loss, so only the
                    // returned units come back. One stopped earlier has no loss booked yet, so
                    // only the units not returned are taken out. With Count 3 and Returned 2, the
                    // first case returns 2 and the second consumes 1.
                    if (known && previous->Outcome == CustomerShoppingOutcome::ForcedUnpaidExit) {
                        if (group.Returned > 0) {
                            ledger.ReturnRecovered(customer.EntityId, group.Product, static_cast<std::int32_t>(group.Returned));
                        }
                    } else if (group.Count > group.Returned) {
                        ledger.Consume(group.Product, group.Count - group.Returned, true, std::nullopt,
                                       book.Cost(group.Product));
                    }
                }
                // Must follow the loop: ReturnRecovered needs the recoverable entries that Depart
                // settles.
                ledger.Depart(customer.EntityId);
                break;
            default:
                break;
            }
        });
    }

    // Car deliveries, sold once per car.
    for (const auto* pending : facts.Cars) {
        const auto& car = *pending;
        // Skips cars with another outcome and a car the store already shows as delivered under the
        // same serial, so a repeated state does not sell the goods again.
        if (car.Outcome != Delivered || (store.Car && store.Car->Serial == car.Serial && store.Car->Outcome == Delivered)) {
            continue;
        }
        book.Fact([&] {
            std::int64_t goods = 0;
            for (const auto& line : car.Lines) {
                goods = CheckedAdd(goods, Multiply(line.UnitPriceCents, line.Packed));
            }
            // Service is the part of the reward above the price of the goods. A reward of 2300 for
            // 2 units at 500 and 3 at 300 leaves 2300 - 1900 = 400. Were the reward below the
            // goods' price, the sum would go down.
            const std::int64_t service = CheckedAdd(ledger.CarServiceCents, Foundation::CheckedSubtract(car.RewardCents, goods));
            for (const auto& line : car.Lines) {
                if (line.Packed > 0) {
                    ledger.Sell(line.ProductId, line.Packed, Multiply(line.UnitPriceCents, line.Packed), true,
                                book.Cost(line.ProductId));
                }
            }
            ledger.CarServiceCents = service;
        });
    }
}

// An authority that is missing leaves its part of the store empty, and Observe accepts that. The
// customer callbacks point into the live authority, so the result is for use during one
// observation and not for keeping.
StockCostStore StockCostWiring::CaptureStore() const {
    StockCostStore store;
    if (auto* inventory = _session.InventoryAuthority()) {
        store.Inventory = inventory->CaptureEmployeeInventory();
    }
    if (const auto* customers = _session.CustomerEntityAuthority()) {
        // The authority does not change while a plan is observed: its records are read where they are.
        store.FindCustomer = [customers](std::string_view id) { return customers->FindActive(id); };
        store.VisitCustomers = [customers](const std::function<void(const CustomerEntityStateDto&)>& visit) {
            customers->VisitActive(visit);
        };
        store.Sales = customers->CaptureSales();
    }
    if (auto* orders = _session.OrdersAuthority()) {
        store.Orders = orders->Orders();
    }
    if (auto* day = _session.StoreDayAuthority()) {
        // Asks for the car of the authority's current day.
        store.Car = _session.Services().CurbsideOf(day->CaptureSnapshot().DayNumber);
    }
    return store;
}

// An empty result tells the caller to go on with the plan as it came. The checks run from cheap to
// costly, so the store is captured only if Observe finds a fact.
std::optional<StockCostWiring::Plan> StockCostWiring::Augment(const Plan& plan, PlanEventDigest& events) {
    using GrowthWire = Features::BusinessGrowth::Shared::BusinessGrowthWire;
    auto* authority = _session.Services().BusinessTree;
    if (authority == nullptr || !plan.Accepted() || !authority->Rules().Enabled()) {
        return std::nullopt;
    }
    // The tree answers any other plan with the plan itself.
    const auto& list = plan.Events();
    // The tree's own events and its clock signal pass as well, since the authority has to answer
    // them even when no stock is involved.
    if (std::none_of(list.begin(), list.end(), [&events](const auto& event) {
            return event.TypeId == GrowthWire::Event || event.TypeId == GrowthWire::ClockSignal ||
                   MayCarryStockFact(event, events);
        })) {
        return std::nullopt;
    }
    StockCostObservation observation;
    const auto* day = _session.StoreDayAuthority();
    // Days count from 1, which also stands in when there is no day authority.
    observation.Today = day != nullptr ? std::max(1, day->CaptureSnapshot().DayNumber) : 1;
    // Nor does the tree change a plan whose only stock facts book nothing against a ledger already seeded today
    // (most customer updates on the way out): it goes on as it came, with no candidate state made.
    const auto& ledger = authority->State().StockCosts;
    const auto* customers = _session.CustomerEntityAuthority();
    // A pending reseed, an unseeded ledger or one from an earlier day must go through Observe
    // whatever the events are. With ledger day 4 and today 5, even a plan that books nothing goes
    // on.
    if (!_reseed && ledger.Initialized && ledger.Day >= observation.Today &&
        std::all_of(list.begin(), list.end(), [&](const auto& event) {
            return event.TypeId != GrowthWire::Event && event.TypeId != GrowthWire::ClockSignal &&
                   (!MayCarryStockFact(event, events) || BooksNothing(event, ledger, customers, events));
        })) {
        return std::nullopt;
    }
    observation.Store = [this] { return CaptureStore(); };
    observation.UnitCost = [this](std::string_view id) -> std::optional<std::int64_t> {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        // An unknown product gives no cost rather than zero, so that Seed leaves it out instead of
        // receiving free goods.
        return _session.Products()->TryGet(id, product) ? std::optional<std::int64_t>(product->UnitCostCents())
                                                        : std::nullopt;
    };
    // Points at the member, so that Observe's clearing of the flag lasts beyond this call.
    observation.Reseed = &_reseed;
    observation.Events = &events;
    class Observer final : public Features::BusinessGrowth::Server::IBusinessFactsObserver {
    public:
        explicit Observer(const StockCostObservation& observation) : _observation(observation) {}
        // Writes to the candidate's ledger, not to the authority's current state. The observer and
        // the observation it refers to live on this stack frame, only as long as the call below.
        void Observe(const Plan& plan, Features::BusinessGrowth::Shared::BusinessGrowthState& candidate) override {
            StockCostWiring::Observe(plan, candidate.StockCosts, _observation);
        }

    private:
        const StockCostObservation& _observation;
    } observer(observation);
    return authority->AugmentChanged(plan, &observer);
}

// Leaves the report untouched when there is no business tree or its rules are disabled.
void StockCostWiring::FillBusinessReport(Features::StoreDay::Shared::StoreDaySettlementDto& report) const {
    auto* authority = _session.Services().BusinessTree;
    if (authority == nullptr || !authority->Rules().Enabled()) {
        return;
    }
    const auto state = authority->Capture();
    const auto& ledger = state.StockCosts;
    // Ledger figures go in only when the ledger stands on the reported day; otherwise the product
    // rows and costs stay as the caller set them. The growth figures further down are copied
    // either way.
    if (ledger.Day == report.DayNumber) {
        Features::StoreDay::Shared::ProductDaySales::Rows products = std::vector<std::optional<Features::StoreDay::Shared::ProductDaySales>>{};
        for (const auto& sale : ledger.Sales) {
            products->push_back(Features::StoreDay::Shared::ProductDaySales{sale.Product, sale.Car, sale.Units,
                                                                            sale.Revenue, sale.Cost});
        }
        report.Products = std::move(products);
        report.ProductSalesComplete = ledger.SalesComplete;
        report.PurchaseCents = ledger.PurchaseCents;
        report.DeliveryCents = ledger.DeliveryCents;
        report.CarServiceCents = ledger.CarServiceCents;
        // An unseeded ledger has no dependable cost totals, so the report keeps the values it came
        // with.
        if (ledger.Initialized) {
            report.SoldCostCents = ledger.DailySoldCents;
            report.StockLossCents = ledger.DailyLostCents;
            report.SoldPermanentSavingCents = ledger.DailySoldPermanentSavingCents;
            report.SoldCouponSavingCents = ledger.DailySoldCouponSavingCents;
        }
    }
    report.InvestmentCents = state.DailyInvestmentCents;
    report.CouponSavingCents = state.DailyCouponSavedCents;
    report.PermanentSavingCents = state.DailyPermanentSavedCents;
    report.ProjectId = state.ActiveProject;
    // Stays 0 when no project in the list matches the active one.
    report.ProjectProgress = 0;
    for (const auto& project : state.Projects) {
        if (project.Id == state.ActiveProject) {
            report.ProjectProgress = project.Progress;
        }
    }
    report.Honor = state.Honor;

    // A set, because it drops duplicates and gives a fixed alphabetical order: cash, project_task,
    // store_experience.
    std::set<std::string> reasons;
    if (const auto& licences = _session.Rules().LicenceRules) {
        const auto owned = _session.Services().Licences();
        for (const auto& licence : *licences) {
            if (std::find(owned.begin(), owned.end(), licence.LicenseId) != owned.end()) {
                continue;
            }
            if (report.Level < licence.RequiredLevel) {
                reasons.insert("store_experience");
            }
            if (report.ClosingBalanceCents < licence.PriceCents) {
                reasons.insert("cash");
            }
            // Only the first licence not yet owned, in rule order, gives reasons. At level 4 with
            // 20000 cents, a next licence needing level 5 and 15000 cents adds store_experience
            // but not cash, and later licences are not looked at.
            break;
        }
    }
    if (!state.ActiveProject.empty()) {
        reasons.insert("project_task");
    }
    std::vector<std::optional<std::string>> ordered(reasons.begin(), reasons.end());
    report.WaitReasons = std::move(ordered);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
