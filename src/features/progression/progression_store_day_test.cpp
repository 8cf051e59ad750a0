// A store day of the packaged 59 products over the real customer authority, checkout commands and economy, with
// the business growth authority augmenting every commit and a facts observer booking each sale into the tree and
// the stock cost ledger: every commit of the day stays far below the commit limit, because the ledger stays on
// the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/wire_codec.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
namespace BusinessGrowthJson = BusinessGrowth::Shared::BusinessGrowthJson;
namespace BusinessGrowthShared = BusinessGrowth::Shared;
using Plan = Commands::AuthorityCommandPlan;

// The same lease id goes into every lease, scan, payment and checkout request below, so they all
// speak for one holder. It is 32 characters long, like the ids RequestId makes.
constexpr const char* Lease = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// The store world with the real economy behind its checkout.
class EconomyWorld final : public FakeCustomerWorld {
public:
    // Hands the sale to the economy and turns its answer into the checkout's form: an accepted
    // plan moves into plan, while a refusal puts the economy's detail into failure and leaves plan
    // as it was. EconomyAuthority is used without a null check, so it has to be set before the
    // first checkout.
    bool TryPlanCheckout(std::string_view transactionId, std::string_view actorId, std::string_view,
                         std::int32_t amount, std::optional<Plan>& plan, std::string& failure) override {
        auto planned = EconomyAuthority->PlanCheckoutNetRevenue(transactionId, amount, actorId);
        if (!planned.Accepted()) {
            failure = planned.Detail();
            return false;
        }
        plan = std::move(planned);
        return true;
    }
    // Not owned. SetUp points it at the fixture's own economy member right after the world is
    // built.
    Features::Economy::Server::EconomyAuthorityRuntime* EconomyAuthority = nullptr;
};

// The store-day session's part for this test: completed checkouts become sales of the tree and of the ledger.
class CheckoutFactsObserver final : public BusinessGrowth::Server::IBusinessFactsObserver {
public:
    explicit CheckoutFactsObserver(const BusinessGrowthShared::BusinessGrowthRules& rules) : _rules(rules) {}

    // Works on the candidate copy that AugmentChanged passes in, so what is booked here becomes
    // the installed state only when the plan commits. A commit event counts as a sale when its
    // running transaction total is above the last one booked: after total 2, an event with total 3
    // is booked, and later events that still say 3 are skipped.
    void Observe(const Plan& plan, BusinessGrowthShared::BusinessGrowthState& candidate) override {
        for (const auto& event : plan.Events()) {
            if (event.TypeId != CustomerEntityWireContract::CommitEventTypeId) {
                continue;
            }
            std::optional<CustomerEntityCommitDto> commit;
            // Events with an unreadable payload, without sales totals or without a customer are
            // passed over, and so are customer commits that repeat a total already booked.
            if (!CustomerJson::TryRead(event.Payload.value_or(""), commit) || !commit || !commit->Sales ||
                !commit->Customer || commit->Sales->Transactions <= _transactions) {
                continue;
            }
            // The total moves on while the plan is observed, so observing the same plan a second
            // time books nothing more.
            _transactions = commit->Sales->Transactions;
            std::vector<BusinessGrowthShared::BusinessSaleLine> lines;
            for (const auto& item : commit->Customer->Items) {
                // Each scanned item is one unit, so two items of the same product make two Sell
                // calls and two lines. Items that were never scanned stay out of the books.
                if (item.Scanned) {
                    candidate.StockCosts.Sell(item.ProductId, 1, item.PriceCents, false, item.CostCents);
                    lines.push_back({item.ProductId, "", 1});
                    // Both tallies are kept apart from the ledger so the test can compare the two:
                    // units against the sum of the ledger's sales, products against its number of
                    // rows.
                    ++SoldUnits;
                    SoldProducts.insert(item.ProductId);
                }
            }
            // The transaction total doubles as the sale's sequence number, which is why the test
            // can expect LastRetailSequence to equal the number of customers.
            _rules.ObserveSale(candidate, 1, _transactions, lines, commit->Customer->Satisfaction, false,
                               commit->Customer->PaymentMethod == CheckoutPaymentMethod::Cash);
        }
    }

    std::int32_t SoldUnits = 0;
    std::set<std::string> SoldProducts;

private:
    // Borrowed, so the rules must outlive the observer. SetUp takes them from the business
    // authority.
    const BusinessGrowthShared::BusinessGrowthRules& _rules;
    std::int64_t _transactions = 0;
};

class ProgressionStoreDayTest : public CustomerEntityFixture {
protected:
    // The order matters: the economy pointer is set before any checkout can be planned, the
    // catalogue is filled before the ledger is seeded from it, and the observer is made after the
    // authority whose rules it borrows.
    void SetUp() override {
        auto economyWorld = RebuildWith<EconomyWorld>();
        economyWorld->EconomyAuthority = &economy;
        economy.Register(*server);
        // Empties what the base fixture put on sale, so that customers can be sent for the default
        // products and nothing else.
        world->Prices.clear();
        world->Markets.clear();
        world->Costs.clear();
        world->Shelves.clear();
        const auto products = Progression::Testing::DefaultProducts();
        for (std::size_t i = 0; i < products.size(); ++i) {
            const auto& product = products[i];
            world->Prices[product.ProductId] = product.MarketPriceCents;
            world->Markets[product.ProductId] = product.MarketPriceCents;
            world->Costs[product.ProductId] = product.UnitCostCents;
            // Ten positions 400 apart: product 0 stands at -2000, product 9 at 1600, and product
            // 10 is back at -2000. Products whose index differs by a multiple of ten share a
            // position and are told apart by shelf and lane id.
            const auto x = static_cast<std::int32_t>(i % 10) * 400 - 2000;
            world->Shelves[product.ProductId] = {"shelf." + std::to_string(i), "lane." + std::to_string(i),
                                                 product.ProductId, {x, 0, 2000}};
            // productIds and unitCosts run in parallel: the same index means the same product in
            // both, which the ledger seeding below relies on.
            productIds.push_back(product.ProductId);
            unitCosts.push_back(product.UnitCostCents);
        }

        // The callbacks are stand-alone answers: a default context, yes to every question, and a
        // plan that changes nothing. The growth rules themselves are the default ones.
        business = std::make_unique<BusinessGrowth::Server::BusinessGrowthAuthority>(
            *server, Progression::Testing::DefaultBusinessRules(), [] { return BusinessGrowthShared::BusinessContext{}; },
            [](std::string_view) { return true; },
            [](std::string_view, std::string_view, std::int64_t, bool) { return Plan::AcceptNoChange(); });
        // A store with its first route nodes and a seeded ledger: every product on hand at its catalogue cost.
        auto state = business->Capture();
        for (const char* id : {"tree.root", "tree.customers.1", "tree.checkout.1", "tree.procurement.1"}) {
            // The row is used without a null check, so each id listed here must exist in the
            // rules.
            const auto* row = business->Rules().Project(id);
            state.Projects.push_back({id, row->PriceCents, 0, 0, 0, {}, true});
            // Keeps the invested total equal to the sum of the prices of the projects added here.
            state.TotalProjectInvestmentCents += row->PriceCents;
        }
        state.StockCosts.Initialized = true;
        state.StockCosts.AdvanceDay(1);
        for (std::size_t i = 0; i < productIds.size(); ++i) {
            // The cost passed is for the whole lot: 200 units at 350 cents are booked as 70,000
            // cents. The LL suffix makes the product 64 bits wide. With 200 units on hand and each
            // product wanted once or twice, no sale runs the ledger's stock out.
            state.StockCosts.Receive(productIds[i], 200, 200LL * unitCosts[i], std::nullopt, 0, 0);
        }
        business->RestoreBeforeActivation(BusinessGrowthShared::BusinessGrowthSave{state}, 0, 0);
        observer = std::make_shared<CheckoutFactsObserver>(business->Rules());
        // Refused plans and divergences of the stock cost report are written to this log, so the
        // test can demand that it stays empty.
        business->SetLog([this](std::string_view line) { log.emplace_back(line); });
        business->InstallPlanAugmenter(observer);
    }

    // Counts up and pads to 32 lower-case hex digits: the tenth id is thirty-one zeros and an a.
    // The buffer has 33 characters to hold the terminating zero as well, and counting before
    // printing means the first id is 1.
    std::string RequestId() {
        char text[33];
        std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(++requests));
        return text;
    }
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Send(std::uint16_t type, std::uint16_t schema,
                                                                         std::string payload) {
        // Commands go out as p1, the player who holds the lease. Their commits are measured here
        // and those of plain simulation steps in Step, so both kinds count towards the day's
        // largest.
        auto outcome = driver->Send("p1", type, schema, std::move(payload));
        Measure(outcome.Commits);
        return outcome;
    }
    std::vector<Protocol::CommitMessage> Step() {
        auto commits = Run(1);
        Measure(commits);
        return commits;
    }
    // Encodes each commit with the wire codec and keeps the largest size in bytes, the unit of the
    // limit it is compared with. A commit that carries an economy event counts as a checkout,
    // once, however many such events it holds.
    void Measure(const std::vector<Protocol::CommitMessage>& commits) {
        for (const auto& commit : commits) {
            const auto bytes = static_cast<std::int64_t>(codec.EncodePayload(commit).size());
            largest = std::max(largest, bytes);
            bool sale = false;
            for (const auto& event : commit.Events) {
                sale = sale || event->TypeId == Features::Economy::Shared::EconomyWireContract::CommitEventTypeId;
            }
            if (sale) {
                largestCheckout = std::max(largestCheckout, bytes);
                ++checkouts;
            }
        }
    }

    // p1 holds the counter's lease (it lasts 15 s of simulation).
    void KeepLease() {
        // Renewing comes first because it is the usual case while p1 still holds the lease. When
        // it is refused, as on the very first call or after the lease ran out, the loop goes on to
        // acquire it anew.
        for (const auto action : {CheckoutLeaseAction::Renew, CheckoutLeaseAction::Acquire}) {
            if (Send(CheckoutStationWireContract::CommandTypeId, CheckoutStationWireContract::SchemaVersion,
                     CustomerJson::Write(CheckoutLeaseRequestDto{"checkout.initial", RequestId(), Lease, action}))
                    .Accepted()) {
                return;
            }
        }
        // A non-fatal failure: it marks the test as failed but lets the customer go on, so
        // HasFatalFailure does not report it.
        ADD_FAILURE() << "the counter's lease was refused";
    }

    // One customer buying `count` products from `first` on, served at the counter by p1.
    void ServeCustomer(std::int32_t planIndex, std::size_t first, std::size_t count) {
        std::vector<CustomerEntityShoppingItem> list;
        for (std::size_t i = 0; i < count; ++i) {
            // The index wraps round the catalogue. With 59 products and five per customer, the
            // twelfth customer starts at 55 and wants 55, 56, 57, 58 and 0.
            list.push_back({productIds[(first + i) % productIds.size()], 1});
        }
        auto arrival = Arrival(planIndex, list);
        // Five single units share this budget, which leaves 200,000 cents for each.
        arrival.BudgetCents = 1'000'000;
        arrival.WalkSpeedMillimetersPerSecond = 3000;
        day->Admit(arrival);
        const auto id = IdOf(arrival);
        // The step bound turns a customer who never reaches the counter into a failure instead of
        // an endless loop. An ASSERT leaves just this helper, so the caller has to look for the
        // fatal failure itself.
        ASSERT_TRUE(RunUntil(id, CustomerActivityPhase::WaitingForCheckout, 4000)) << id;
        for (int i = 0; i < 2000 && Committed(id).CheckoutStage != CustomerCheckoutStage::AwaitingPayment; ++i) {
            KeepLease();
            // A copy of the items, because each scan sent below can change the committed customer
            // while the loop is still walking the list.
            const auto items = Committed(id).Items;
            for (std::size_t item = 0; item < items.size(); ++item) {
                // An item without a slot yet is left for a later round. The answer to a scan is
                // not looked at: an item still unscanned in the next round is simply sent again.
                if (items[item].SlotIndex >= 0 && !items[item].Scanned) {
                    Send(CustomerEntityWireContract::ScanCommandTypeId, 1,
                         CustomerJson::Write(
                             CheckoutScanRequestDto{RequestId(), Lease, id, static_cast<std::int32_t>(item)}));
                }
            }
            Step();
        }
        const auto waiting = Committed(id);
        ASSERT_EQ(waiting.CheckoutStage, CustomerCheckoutStage::AwaitingPayment) << id;
        // The bill is summed from the committed prices of the customer's items, so it follows what
        // the server recorded and not the test's own price table.
        std::int32_t bill = 0;
        for (const auto& item : waiting.Items) {
            bill += item.PriceCents;
        }
        const auto method = waiting.PaymentMethod;
        KeepLease();
        // Card and cash need the payment to be taken from the customer first; WeChat goes straight
        // to the checkout command.
        if (method != CheckoutPaymentMethod::WeChat) {
            const auto taken = Send(CustomerEntityWireContract::PaymentInteractionCommandTypeId, 1,
                                    CustomerJson::Write(CheckoutPaymentInteractionDto{RequestId(), Lease, id, true}));
            ASSERT_TRUE(taken.Accepted()) << taken.Result.Reason << " items " << waiting.Items.size();
        }
        // The three amounts after the bill start at zero, and WeChat leaves them so. Card enters
        // exactly the bill. Cash takes the sum handed over from the shared rules and returns the
        // rest: 2,000 given for a bill of 1,234 makes 766 change.
        CheckoutPaymentDto payment{method, bill, 0, 0, 0};
        if (method == CheckoutPaymentMethod::Card) {
            payment.EnteredCents = bill;
        } else if (method == CheckoutPaymentMethod::Cash) {
            payment.GivenCents = CheckoutPaymentRules::CashGivenCents(bill);
            payment.ChangeCents = payment.GivenCents - bill;
        }
        const auto paid = Send(CustomerEntityWireContract::CheckoutCommandTypeId, 6,
                               CustomerJson::Write(CheckoutCustomerRequestDto{Lease, payment, RequestId(), id}));
        ASSERT_TRUE(paid.Accepted()) << paid.Result.Reason;
        // The size is asserted before front() is used. The business event has to be the last one
        // because the augmentation appends its projection behind the plan's other events.
        ASSERT_EQ(paid.Commits.size(), 1u);
        ASSERT_EQ(paid.Commits.front().Events.back()->TypeId, BusinessGrowthShared::BusinessGrowthWire::Event)
            << "the sale's commit carries the business state";
        // Steps on until this customer has left, so that the next one does not arrive while the
        // last is still in the shop; the commits of the way out are measured too.
        for (int i = 0; i < 4000 && std::find(day->Departed.begin(), day->Departed.end(), planIndex) ==
                                        day->Departed.end();
             ++i) {
            Step();
        }
    }

    Features::Economy::Server::EconomyAuthorityRuntime economy{Features::Economy::Server::Testing::EconomyState(0)};
    // Built in SetUp and not here, because it needs the server and the seeded catalogue.
    std::unique_ptr<BusinessGrowth::Server::BusinessGrowthAuthority> business;
    std::shared_ptr<CheckoutFactsObserver> observer;
    std::vector<std::string> productIds;
    std::vector<std::int32_t> unitCosts;
    std::vector<std::string> log;
    Protocol::JsonWireCodec codec;
    std::int64_t largest = 0;
    // Covers a subset of the commits behind largest, so it can never be the greater of the two.
    std::int64_t largestCheckout = 0;
    int checkouts = 0;
    std::uint64_t requests = 0;
};

TEST_F(ProgressionStoreDayTest, EveryCheckoutCommitOfADayWithTheDefaultProductsStaysFarBelowTheLimit) {
    day->Open(0x5eed);
    Measure(driver->Tick().Commits);
    KeepLease();
    constexpr std::size_t PerCustomer = 5;
    // Rounds up so the last products get a customer too: (59 + 4) / 5 gives 12 customers, who
    // together want 60 units.
    const auto customers = static_cast<std::int32_t>((productIds.size() + PerCustomer - 1) / PerCustomer);
    for (std::int32_t customer = 0; customer < customers; ++customer) {
        ServeCustomer(customer, static_cast<std::size_t>(customer) * PerCustomer, PerCustomer);
        // An ASSERT inside ServeCustomer returns from that helper alone; without this check the
        // day would go on with a customer stuck at the counter.
        ASSERT_FALSE(HasFatalFailure());
    }

    const auto state = business->Capture();
    const auto& ledger = state.StockCosts;
    std::int64_t soldUnits = 0;
    for (const auto& sale : ledger.Sales) {
        soldUnits += sale.Units;
    }
    EXPECT_EQ(checkouts, customers);
    // Allows each customer to miss one of the five products: with 12 customers at least 48 units
    // must be sold.
    EXPECT_GE(observer->SoldUnits, customers * static_cast<std::int32_t>(PerCustomer - 1));
    EXPECT_EQ(soldUnits, observer->SoldUnits) << "every sold unit is in the host's books";
    EXPECT_EQ(ledger.Sales.size(), observer->SoldProducts.size()) << "one row per product sold";
    EXPECT_GE(ledger.Sales.size(), productIds.size() - 3) << "nearly every one of the 59 products was sold";
    // The seeded stock covers each sale, so the ledger has to stay complete, and the log empty of
    // both divergences and refused plans.
    EXPECT_TRUE(ledger.SalesComplete);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(state.LastRetailSequence, customers);
    EXPECT_FALSE(server->Commands().IsFaulted());

    // The state is written once with its ledger and once as devices receive it. The difference is
    // what each sale's event would grow by if the ledger were sent along; it is printed and not
    // asserted.
    const auto withLedger = static_cast<std::int64_t>(BusinessGrowthJson::Write(state).size());
    const auto published = static_cast<std::int64_t>(BusinessGrowthJson::Write(state.ReplicatedCopy()).size());
    std::printf("largest commit of the day: %lld bytes (largest checkout commit %lld bytes, %d checkouts); "
                "the ledger would add %lld bytes to every sale's business event; commit limit %d bytes\n",
                static_cast<long long>(largest), static_cast<long long>(largestCheckout), checkouts,
                static_cast<long long>(withLedger - published), Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes);
    // The bound is an eighth of the limit, so growth in a commit's content fails here long before
    // a commit is refused for its size.
    EXPECT_LT(largest, Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes / 8);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
