/*
 * Feeds hand-built plans to the ledger projection and checks the pools, daily figures and
 * recoverable loot it leaves. The builders turn one record each into an event, PlanOf makes a plan
 * of them, and the local Observe runs the static entry point against a StockCostStore. The store
 * describes the moment before the commit and the events the moment after, so a case sets up a
 * change by making the two differ. The last case sends its plans through a running host and reads
 * the ledger from the business tree's state instead.
 */
#include "session/store_day/wiring/stock_cost/stock_cost_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/testing/store_host_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Customers::Shared::CheckoutItemDto;
using Features::Customers::Shared::CustomerEntityChangeKind;
using Features::Customers::Shared::CustomerEntityCommitDto;
using Features::Customers::Shared::CustomerEntityStateDto;
using Features::Customers::Shared::CustomerShoppingOutcome;
using Features::Customers::Shared::CustomerVisitKind;
using Features::Inventory::Shared::InventoryCommitDto;
using Features::Inventory::Shared::InventoryOperationKind;
using Features::Inventory::Shared::ProductBoxStateDto;
using Features::Orders::Shared::OrderCommitDto;
using Features::Orders::Shared::OrderStateDto;
using Ledger = StockCostWiring::Ledger;
using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
using Event = Networking::Protocol::DomainEventRecord;

// Cents per unit. With a flat 100 the expected sums can be read off the unit counts: five units
// lost are 500 cents.
constexpr std::int64_t UnitCost = 100;  // of "p" and "q"

// Writes the payload as JSON, because the observation reads its facts from the event payloads and
// not from the records.
template <class T>
Event EventOf(std::uint16_t type, const T& record) {
    return {type, 1, Networking::Protocol::Mapping::RecordJson::Write(record)};
}

// The callback does nothing, so the events are all that such a plan brings.
Plan PlanOf(std::vector<Event> events) { return Plan::Accept([] {}, std::move(events)); }

ProductBoxStateDto Box(std::string id, std::string product, std::int32_t units) {
    ProductBoxStateDto box;
    box.BoxEntityId = std::move(id);
    box.ProductId = std::move(product);
    box.RemainingQuantity = units;
    return box;
}

Event BoxCreated(ProductBoxStateDto box) {
    InventoryCommitDto commit;
    commit.Operation = InventoryOperationKind::BoxCreated;
    commit.Box = std::move(box);
    return EventOf(Features::Inventory::Shared::InventoryWireContract::CommitEventTypeId, commit);
}

// Names the box and nothing more. Its product and remaining units have to come from the store
// before the plan, so a case must list the box there.
Event BoxDisposed(std::string boxId) {
    InventoryCommitDto commit;
    commit.Operation = InventoryOperationKind::BoxDisposed;
    commit.RemovedBoxEntityId = std::move(boxId);
    return EventOf(Features::Inventory::Shared::InventoryWireContract::CommitEventTypeId, commit);
}

// Takes the order as it stands after the plan. How many boxes have just arrived shows only against
// the same order in StockCostStore::Orders.
Event OrderEvent(const OrderStateDto& order) {
    return EventOf(Features::Orders::Shared::OrdersWireContract::CommitEvent, OrderCommitDto{1, order, {}, {}});
}

// Takes the customer as they are after the plan; the outcome before it is read from the store
// through FindCustomer.
Event CustomerEvent(const CustomerEntityStateDto& customer,
                    CustomerEntityChangeKind kind = CustomerEntityChangeKind::Updated) {
    return EventOf(Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId,
                   CustomerEntityCommitDto{std::nullopt, 1, kind, customer});
}

Event CarEvent(const Features::Curbside::Shared::CurbsideState& car) {
    return EventOf(Features::Curbside::Shared::CurbsideWire::Event, car);
}

// A thief with three units of "p", `returned` of them put back on the shelf.
CustomerEntityStateDto Thief(CustomerShoppingOutcome outcome, std::int32_t returned = 0) {
    CustomerEntityStateDto thief;
    thief.EntityId = "customer-thief";
    thief.VisitKind = CustomerVisitKind::Thief;
    thief.WalkSpeedMillimetersPerSecond = 1000;
    thief.Outcome = outcome;
    for (std::int32_t i = 0; i < 3; ++i) {
        CheckoutItemDto item;
        item.ItemId = i;
        item.ProductId = "p";
        item.CostCents = static_cast<std::int32_t>(UnitCost);
        // The first `returned` items go back: with 2, items 0 and 1 are on the shelf and item 2 is
        // still with the thief.
        item.ReturnedToShelf = i < returned;
        thief.Items.push_back(item);
    }
    return thief;
}

// Lets the store read `customers` where they are, as the wiring reads the authority's records.
void Inside(StockCostStore& store, const std::vector<CustomerEntityStateDto>& customers) {
    store.FindCustomer = [&customers](std::string_view id) -> const CustomerEntityStateDto* {
        const auto found =
            std::find_if(customers.begin(), customers.end(), [&](const auto& c) { return c.EntityId == id; });
        return found == customers.end() ? nullptr : &*found;
    };
    // Visits in the order of the vector. The observation expects id order, so the callers list
    // their customers sorted by id.
    store.VisitCustomers = [&customers](const std::function<void(const CustomerEntityStateDto&)>& visit) {
        for (const auto& customer : customers) {
            visit(customer);
        }
    };
}

// Observes one plan against `store`; the lines of the facts skipped.
std::vector<std::string> Observe(const Plan& plan, Ledger& ledger, const StockCostStore& store) {
    std::vector<std::string> skipped;
    StockCostObservation observation;
    // The day Holding opens as well, so the daily figures of a held ledger stay those of a single
    // day.
    observation.Today = 1;
    // Hands out a copy, whose customer functions still read the caller's vector.
    observation.Store = [&store] { return store; };
    observation.UnitCost = [](std::string_view id) -> std::optional<std::int64_t> {
        // Any other product counts as outside the catalogue and has no unit cost.
        return id == "p" || id == "q" ? std::optional<std::int64_t>(UnitCost) : std::nullopt;
    };
    observation.Skipped = [&](std::string_view line) { skipped.emplace_back(line); };
    StockCostWiring::Observe(plan, ledger, observation);
    return skipped;
}

// A seeded ledger of day 1 holding `units` of "p" at the catalogue cost.
Ledger Holding(std::int64_t units) {
    Ledger ledger;
    ledger.AdvanceDay(1);
    // Set by hand, so that the first fact is booked on these numbers; an uninitialized ledger
    // would be seeded from the store first.
    ledger.Initialized = true;
    // Zero units book no receipt, which leaves a seeded ledger without a row for "p".
    if (units > 0) {
        ledger.Receive("p", units, units * UnitCost, units * UnitCost, 0, 0);
    }
    return ledger;
}

// Null when the product has no row. The pointer leads into the ledger's own rows, so look it up
// again after each observation.
const Features::BusinessGrowth::Shared::StockCostRow* Pool(const Ledger& ledger, std::string_view product) {
    for (const auto& row : ledger.Stock) {
        if (row.Product == product) {
            return &row;
        }
    }
    return nullptr;
}

TEST(StockCostWiringTest, APlanWithoutStockFactsLeavesAnUnseededLedgerUnseeded) {
    Ledger ledger;
    bool captured = false;
    StockCostObservation observation;
    // A flag records the call, since the empty store returned here would leave no trace in the
    // ledger.
    observation.Store = [&] {
        captured = true;
        return StockCostStore{};
    };
    StockCostWiring::Observe(PlanOf({{9000, 1, "{}"}}), ledger, observation);
    EXPECT_FALSE(ledger.Initialized);
    EXPECT_FALSE(captured) << "the store is not captured for a plan without facts";
}

TEST(StockCostWiringTest, TheFirstFactAfterThreeSalesSeedsFromTheStoreAndMarksTheDayIncomplete) {
    StockCostStore store;
    // Only the box from before the commit is listed. The new box.2 comes from the event; listed
    // here too, it would be counted by the seeding and again by the fact.
    store.Inventory.Boxes = {Box("box.1", "p", 10)};
    store.Sales.Transactions = 3;
    store.Sales.SoldCostCents = 300;
    Ledger ledger;
    EXPECT_TRUE(Observe(PlanOf({BoxCreated(Box("box.2", "q", 5))}), ledger, store).empty());
    EXPECT_TRUE(ledger.Initialized);
    EXPECT_FALSE(ledger.SalesComplete) << "three sales happened before the ledger saw them";
    // The cost of the earlier sales is carried over from the sales summary although the sales
    // themselves are missing from the ledger, hence a sum of 300 on a day marked incomplete.
    EXPECT_EQ(ledger.DailySoldCents, 300);
    ASSERT_NE(Pool(ledger, "p"), nullptr);
    EXPECT_EQ(Pool(ledger, "p")->Units, 10);
    ASSERT_NE(Pool(ledger, "q"), nullptr);
    EXPECT_EQ(Pool(ledger, "q")->Cents, 500) << "the new box at catalogue cost";
}

TEST(StockCostWiringTest, SeedingCountsTheBasketsInsideAndWhatAFleeingThiefMayBringBack) {
    // Built from the thief for its three units of "p"; the visit kind and the outcome are what set
    // the three customers apart.
    CustomerEntityStateDto shopper = Thief(CustomerShoppingOutcome::None);
    shopper.EntityId = "customer-shopper";
    shopper.VisitKind = CustomerVisitKind::Customer;
    CustomerEntityStateDto paid = shopper;
    paid.EntityId = "customer-paid";
    paid.Outcome = CustomerShoppingOutcome::Purchased;
    // Nine units of "p" in three states: three paid for and no longer stock, three in a basket and
    // still stock, three carried off and only recoverable. The ids are in ascending order, as
    // VisitCustomers promises.
    const std::vector<CustomerEntityStateDto> customers{paid, shopper,
                                                        Thief(CustomerShoppingOutcome::ForcedUnpaidExit)};
    StockCostStore store;
    Inside(store, customers);
    Ledger ledger;
    EXPECT_TRUE(Observe(PlanOf({BoxCreated(Box("box.1", "q", 2))}), ledger, store).empty());
    ASSERT_NE(Pool(ledger, "p"), nullptr);
    EXPECT_EQ(Pool(ledger, "p")->Units, 3) << "only the basket still being shopped";
    ASSERT_EQ(ledger.Recoverable.size(), 1u);
    EXPECT_EQ(ledger.Recoverable.front().Customer, "customer-thief");
    EXPECT_EQ(ledger.Recoverable.front().Units, 3);
    EXPECT_EQ(ledger.Recoverable.front().Cents, 3 * UnitCost);
}

TEST(StockCostWiringTest, DeliveredBoxesAreReceivedAtTheirSliceAndNotSeededAgain) {
    OrderStateDto order;
    order.OrderId = "order.1";
    order.ProductId = "p";
    order.BoxCount = 4;
    order.DeliveredBoxes = 1;
    order.UnitsPerBox = 6;
    order.TotalCostCents = 2000;
    StockCostStore store;
    // Copied while one box is delivered; the next line then raises the count for the event. The
    // other way round both sides would say three and nothing would have arrived.
    store.Orders = {order};
    order.DeliveredBoxes = 3;
    Ledger ledger = Holding(0);
    // The plan tells of the same goods twice, once as a delivery count going from 1 to 3 and once
    // as two new boxes. The box ids are built from the order's id; booking both tellings would
    // give 24 units instead of 12.
    EXPECT_TRUE(Observe(PlanOf({OrderEvent(order), BoxCreated(Box("order.1.box.2", "p", 6)),
                                BoxCreated(Box("order.1.box.3", "p", 6))}),
                        ledger, store)
                    .empty());
    ASSERT_NE(Pool(ledger, "p"), nullptr);
    EXPECT_EQ(Pool(ledger, "p")->Units, 12) << "boxes 2 and 3, once";
    // Asks the order for the cost share of the boxes after the first up to the third, so the
    // allocation rule is not repeated here. Twelve units at the catalogue cost would be 1200
    // cents.
    EXPECT_EQ(Pool(ledger, "p")->Cents, order.AcquisitionSlice(1, 3).Actual);
    EXPECT_EQ(ledger.PurchaseCents, 0) << "the order was placed before";
}

TEST(StockCostWiringTest, AnOrderWhoseCostCannotBeAllocatedIsSkippedAndLogged) {
    OrderStateDto order;
    order.OrderId = "order.1";
    order.ProductId = "p";
    order.BoxCount = 2;
    order.DeliveredBoxes = 1;
    order.UnitsPerBox = 6;
    order.TotalCostCents = -5;  // not a valid acquisition
    Ledger ledger = Holding(4);
    StockCostStore store;
    store.Orders = {order};
    // Raised after the copy, so that one box arrives and its cost has to be allocated; with equal
    // counts there would be no cost to work out.
    order.DeliveredBoxes = 2;
    const auto skipped = Observe(PlanOf({OrderEvent(order)}), ledger, store);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped.front().find("Invalid order cost allocation."), std::string::npos) << skipped.front();
    // The four units held before are still there, without the six of the box that could not be
    // booked.
    EXPECT_EQ(Pool(ledger, "p")->Units, 4) << "the fact left the books as they were";
    EXPECT_FALSE(ledger.SalesComplete) << "the report says it is incomplete";
}

TEST(StockCostWiringTest, ADisposedBoxLosesItsUnitsAtTheAverageCostAndAnEmptyOneNothing) {
    StockCostStore store;
    store.Inventory.Boxes = {Box("box.full", "p", 5), Box("box.empty", "p", 0)};
    Ledger ledger = Holding(10);
    // The five units of the full box leave the pool of ten and count as 5 * 100 = 500 cents lost.
    // The empty box adds nothing to either figure.
    Observe(PlanOf({BoxDisposed("box.full"), BoxDisposed("box.empty")}), ledger, store);
    EXPECT_EQ(ledger.DailyLostCents, 5 * UnitCost);
    EXPECT_EQ(Pool(ledger, "p")->Units, 5);
}

TEST(StockCostWiringTest, AThiefsGoodsAreLostAndComeBackInPartWhenTheThiefIsStopped) {
    Ledger ledger = Holding(3);
    std::vector<CustomerEntityStateDto> customers{Thief(CustomerShoppingOutcome::None)};
    StockCostStore store;
    Inside(store, customers);
    // The outcome goes from None to ForcedUnpaidExit: all three units are lost for 300 cents, and
    // the ledger remembers them under the thief in case they return.
    Observe(PlanOf({CustomerEvent(Thief(CustomerShoppingOutcome::ForcedUnpaidExit))}), ledger, store);
    EXPECT_EQ(ledger.DailyLostCents, 3 * UnitCost);
    ASSERT_EQ(ledger.Recoverable.size(), 1u);
    EXPECT_EQ(ledger.Recoverable.front().Units, 3);

    // The store reads this vector, so the thief now counts as already fled. Left at None, the next
    // plan would look like a thief stopped before leaving.
    customers = {Thief(CustomerShoppingOutcome::ForcedUnpaidExit)};
    // Two of the three units return, so the loss falls from 300 to 100 cents and the pool goes
    // from 0 to 2 units. The entry is closed as a whole, the missing unit included.
    Observe(PlanOf({CustomerEvent(Thief(CustomerShoppingOutcome::TheftStopped, 2))}), ledger, store);
    EXPECT_EQ(ledger.DailyLostCents, UnitCost) << "the third unit stays lost";
    ASSERT_NE(Pool(ledger, "p"), nullptr);
    EXPECT_EQ(Pool(ledger, "p")->Units, 2);
    EXPECT_EQ(Pool(ledger, "p")->Cents, 2 * UnitCost);
    EXPECT_TRUE(ledger.Recoverable.empty());
}

TEST(StockCostWiringTest, AThiefStoppedInsideLosesTheUnreturnedUnitsForGood) {
    Ledger ledger = Holding(3);
    const std::vector<CustomerEntityStateDto> customers{Thief(CustomerShoppingOutcome::None)};
    StockCostStore store;
    Inside(store, customers);
    // Straight from None to TheftStopped, with no flight in between: the two units not returned
    // cost 200 cents, and no recoverable entry is opened for them.
    Observe(PlanOf({CustomerEvent(Thief(CustomerShoppingOutcome::TheftStopped, 1))}), ledger, store);
    EXPECT_EQ(ledger.DailyLostCents, 2 * UnitCost);
    EXPECT_TRUE(ledger.Recoverable.empty());
}

TEST(StockCostWiringTest, ACarAlreadyDeliveredBeforeThePlanIsNotSoldAgain) {
    Features::Curbside::Shared::CurbsideState car;
    car.Day = 1;
    car.Serial = 7;
    car.Outcome = "delivered";
    car.RewardCents = 400;
    // Two units at 150 cents make the revenue of 300. Of the reward of 400, the remaining 100 is
    // booked as car service.
    car.Lines = {{"p", 2, 2, 150, UnitCost}};
    for (const bool deliveredBefore : {false, true}) {
        Ledger ledger = Holding(2);
        StockCostStore store;
        store.Car = car;
        // The event says delivered in both passes; only the state before it differs. A sale is
        // booked on the change to delivered, so a repeated event adds nothing.
        store.Car->Outcome = deliveredBefore ? "delivered" : "";
        Observe(PlanOf({CarEvent(car)}), ledger, store);
        if (deliveredBefore) {
            EXPECT_TRUE(ledger.Sales.empty());
            EXPECT_EQ(ledger.CarServiceCents, 0);
            continue;
        }
        ASSERT_EQ(ledger.Sales.size(), 1u);
        EXPECT_TRUE(ledger.Sales.front().Car);
        EXPECT_EQ(ledger.Sales.front().Units, 2);
        EXPECT_EQ(ledger.Sales.front().Revenue, 300);
        EXPECT_EQ(ledger.CarServiceCents, 100) << "the reward beyond the goods";
    }
}

// On the host, with the ledger seeded by a delivery: a customer departing with nothing to bring back changes no
// books, a fleeing thief's loot becomes recoverable, and the thief's departure settles it.
TEST(StockCostWiringTest, OnTheHostADepartureSettlesOnlyWhatTheCustomerCouldBringBack) {
    Testing::StoreHost host(Testing::StoreBalance());
    auto& commands = host.server->Commands();
    const auto& growth = *host.session.Services().BusinessTree;
    // Taken from the fixture's own catalogue, because a product outside the catalogue has no unit
    // cost.
    const std::string product = Testing::Products()->Products().front()->ProductId();
    int plans = 0;
    // Runs one event as a plan of its own under a fresh name. The count of plans is compared with
    // the server's revision at the end, which must be 4 after the four runs.
    const auto run = [&](Event event) {
        commands.EnqueueSystemPlan("stock-" + std::to_string(++plans), PlanOf({std::move(event)}));
        commands.ProcessSealed(1, false);
    };
    OrderStateDto order;
    order.OrderId = "order.1";
    order.ProductId = product;
    order.BoxCount = 1;
    order.DeliveredBoxes = 1;
    order.UnitsPerBox = 6;
    order.TotalCostCents = 600;
    run(OrderEvent(order));
    // The steps below need a seeded ledger, and this delivery is the first stock fact the host
    // sees.
    ASSERT_TRUE(growth.State().StockCosts.Initialized);

    CustomerEntityStateDto shopper = Thief(CustomerShoppingOutcome::Purchased);
    shopper.EntityId = "customer-shopper";
    shopper.VisitKind = CustomerVisitKind::Customer;
    // A copy, not a reference: the comparison after the next plan needs the books as they were.
    const auto books = growth.State().StockCosts;
    run(CustomerEvent(shopper, CustomerEntityChangeKind::Departed));
    EXPECT_EQ(growth.State().StockCosts, books) << "nothing to settle";

    CustomerEntityStateDto thief = Thief(CustomerShoppingOutcome::ForcedUnpaidExit);
    // The builder fills the items with "p"; the host needs a product from its catalogue to put a
    // cost on the loot.
    for (auto& item : thief.Items) {
        item.ProductId = product;
    }
    run(CustomerEvent(thief));
    ASSERT_EQ(growth.State().StockCosts.Recoverable.size(), 1u) << "the loot may come back";
    // The thief's state is unchanged and only the change kind differs, so it is the departure
    // alone that closes the entry.
    run(CustomerEvent(thief, CustomerEntityChangeKind::Departed));
    EXPECT_TRUE(growth.State().StockCosts.Recoverable.empty()) << "the departure settles it";
    EXPECT_EQ(commands.Revision(), plans) << "every plan committed";
    EXPECT_FALSE(commands.IsFaulted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
