/*
 * Lets a test push arrivals and time into the authority by hand and look at what comes out. The
 * fixture shares one day and one world with the authority, so a test changes their public fields
 * to steer the next step and reads their recorded lists afterwards. Run alternates a day step with
 * a processor tick, which is when queued plans are committed. The world and street fakes put their
 * side effects into the action of the plan they return, so planning alone moves no cash, takes no
 * unit and admits nobody.
 */
#pragma once

// A registered customer entity authority over a real command processor, with a
// scripted customer day (steps, openings, arrivals, day save) and a scripted
// store world (points, prices, shelves, take and checkout plans).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/customers/client/customer_entity_replica.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {

namespace Protocol = Networking::Protocol;
using Plan = Commands::AuthorityCommandPlan;

// Plays both day interfaces with one object. Save is the record the authority would see persisted
// and Stats the running figures; Open resets the two together, and Admit and
// CommitRecruitedCustomer raise the entered count in both. The remaining lists just log calls for
// a test to inspect.
class FakeCustomerEntityDay final : public ICustomerEntityDay, public StoreDay::Server::ICustomerDayAuthorityRuntime {
public:
    // Returning itself means the events raised by Open, Admit and Step are the same ones a
    // subscriber reaches through the runtime.
    StoreDay::Server::ICustomerDayAuthorityRuntime& Runtime() override { return *this; }
    StoreDay::Server::CustomerBusinessDayState State() const override { return Stats.State; }
    bool AdmissionsPaused() const override { return false; }
    StoreDay::Server::CustomerDayStatistics Statistics() const override { return Stats; }
    // Preparing yields null and OpenPreparedDay does nothing, because tests start a day with Open
    // instead.
    std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay> PrepareDay(std::int32_t, std::uint64_t,
                                                                             std::int32_t) override {
        return nullptr;
    }
    void SetAdmissionsPaused(bool) override {}
    void SuppressIneligiblePendingEvents(std::int32_t) override {}
    // Hands out a copy of the live record, so later admissions do not alter a save captured
    // earlier.
    StoreDay::Server::CustomerDaySaveDto CaptureSave() override { return Save; }
    void OpenPreparedDay(std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay>) override {}
    void RestoreSave(const StoreDay::Server::CustomerDaySaveDto& save) override { Save = save; }
    Foundation::Event<std::int32_t>& SimulationTicked() override { return _simulation; }
    Foundation::Event<std::int32_t>& CustomersTicked() override { return _customers; }
    Foundation::Event<std::uint64_t>& DayOpened() override { return _opened; }
    Foundation::Event<const CustomerEntityArrival&>& ArrivalProcessed() override { return _arrival; }
    void SetSimulationGate(std::function<bool()> gate) override { Gate = std::move(gate); }
    void MarkNaturalCustomerArrived(std::int32_t planIndex) override { Arrived.push_back(planIndex); }
    // Each call is logged and counted without checking that the index was active, so a departure
    // reported twice shows up as two entries in Departed.
    bool MarkCustomerDeparted(std::int32_t planIndex) override {
        Departed.push_back(planIndex);
        ++Save.DepartedCustomers;
        std::erase(*Save.ActivePlanIndices, planIndex);
        return true;
    }
    // Only the entity id is kept; a test that needs the amount looks at the world's Cash.
    void RecordCompletedSale(const Shared::CustomerEntityStateDto& customer) override {
        Sales.push_back(customer.EntityId);
    }
    std::shared_ptr<const RandomEventRules> EventRules() const override { return Rules; }
    // The next plan index with a recruited customer who buys one milk; RecruitRefusal refuses instead.
    CustomerEntityArrival PrepareRecruitedCustomer() override {
        // An empty RecruitRefusal means recruiting is allowed; otherwise its text becomes the
        // error message.
        if (!RecruitRefusal.empty()) {
            throw Foundation::InvalidOperationError(RecruitRefusal);
        }
        // With three arrivals in the save, the recruit gets index 3 and seed 0x5003. Nothing is
        // reserved here: asking twice before a commit gives the same index.
        CustomerEntityArrival arrival = Recruit;
        arrival.PlanIndex = static_cast<std::int32_t>(Save.Arrivals->size());
        arrival.CustomerSeed = 0x5000 + static_cast<std::uint64_t>(arrival.PlanIndex);
        arrival.Recruited = true;
        return arrival;
    }
    // Records the recruit in the save, the statistics and the Recruited log. Unlike Admit, it
    // raises no ArrivalProcessed, so the caller has to create the customer itself.
    void CommitRecruitedCustomer(const CustomerEntityArrival& arrival) override {
        // Another arrival may have been added since the recruit was prepared. Index 3 against a
        // list that now holds 4 is refused, because appending would put the entry at a position
        // other than its plan index.
        if (arrival.PlanIndex != static_cast<std::int32_t>(Save.Arrivals->size())) {
            throw Foundation::InvalidOperationError("Stale recruited customer.");
        }
        Recruited.push_back(arrival.PlanIndex);
        StoreDay::Server::CustomerArrivalPlanEntry entry;
        entry.PlanIndex = arrival.PlanIndex;
        entry.CustomerSeed = arrival.CustomerSeed;
        entry.Recruited = true;
        Save.Arrivals->push_back(entry);
        ++Save.EnteredCustomers;
        ++Stats.EnteredCustomers;
        Save.ActivePlanIndices->push_back(arrival.PlanIndex);
    }

    // Opens a day and admits customers: the day's save follows as the customer day would.
    void Open(std::uint64_t seed) {
        // Both records are reset before the event, so a DayOpened listener finds an empty day with
        // the new seed. Logs such as Departed and Sales carry over from the previous day.
        Save = {};
        Save.DaySeed = seed;
        Stats = {};
        _opened.Raise(seed);
    }
    void Admit(const CustomerEntityArrival& arrival) {
        auto& arrivals = *Save.Arrivals;
        // An entry sits at its own plan index. Admitting index 2 into an empty list grows it to 3,
        // with default entries at 0 and 1; if the list is already long enough, the entry at that
        // index is overwritten.
        if (arrivals.size() <= static_cast<std::size_t>(arrival.PlanIndex)) {
            arrivals.resize(static_cast<std::size_t>(arrival.PlanIndex) + 1);
        }
        StoreDay::Server::CustomerArrivalPlanEntry entry;
        entry.PlanIndex = arrival.PlanIndex;
        entry.CustomerSeed = arrival.CustomerSeed;
        entry.RandomEventId = arrival.RandomEventId;
        arrivals[static_cast<std::size_t>(arrival.PlanIndex)] = entry;
        ++Save.EnteredCustomers;
        ++Stats.EnteredCustomers;
        Save.ActivePlanIndices->push_back(arrival.PlanIndex);
        // Raised last, so a listener finds the customer already counted and active in the save.
        _arrival.Raise(arrival);
    }
    // One simulation step, when the gate allows it.
    bool Step(std::int32_t milliseconds) {
        // An unset gate counts as open. A closed one raises neither event, so no time passes for
        // any listener.
        if (Gate && !Gate()) {
            return false;
        }
        // Simulation listeners run before customer listeners, and both get the same duration;
        // swapping the two would change what customers see within a step.
        _simulation.Raise(milliseconds);
        _customers.Raise(milliseconds);
        return true;
    }

    StoreDay::Server::CustomerDayStatistics Stats;
    StoreDay::Server::CustomerDaySaveDto Save;
    // Null until a test supplies rules, and EventRules passes that null on.
    std::shared_ptr<const RandomEventRules> Rules;
    // Template for recruits: PrepareRecruitedCustomer copies it and overwrites the plan index, the
    // seed and the Recruited flag.
    CustomerEntityArrival Recruit;
    std::string RecruitRefusal;
    std::vector<std::int32_t> Recruited;
    std::function<bool()> Gate;
    std::vector<std::int32_t> Arrived;
    std::vector<std::int32_t> Departed;
    std::vector<std::string> Sales;

private:
    Foundation::Event<std::int32_t> _simulation;
    Foundation::Event<std::int32_t> _customers;
    Foundation::Event<std::uint64_t> _opened;
    Foundation::Event<const CustomerEntityArrival&> _arrival;
};

// A store world with optional arrival confirmation and stock answers.
class FakeCustomerWorld : public ICustomerShoppingWorld, public ICustomerStockWorld, public ICustomerArrivalWorld {
public:
    // Distinct event types let a test tell a take from a checkout in the published commits; the
    // event payload is the transaction id.
    static constexpr std::uint16_t TakeEventTypeId = 901;
    static constexpr std::uint16_t CheckoutEventTypeId = 902;

    bool TryGetSpawnPoint(CustomerWorldPoint& point) override { return (point = Spawn, true); }
    bool TryGetEntryPoint(CustomerWorldPoint& point) override { return (point = Entry, true); }
    // The point is filled in either case; with HasExit false, just the result tells the caller
    // that there is no exit.
    bool TryGetExitPoint(CustomerWorldPoint& point) override { return (point = Exit, HasExit); }
    bool TryGetCheckoutPoint(CustomerWorldPoint& point) override { return (point = Checkout, true); }
    bool IsPlayerNearCheckout(std::string_view) override { return true; }
    bool TryGetUnitCost(std::string_view product, std::int32_t& cost) override {
        return Lookup(Costs, product, cost);
    }
    bool TryGetUnitPrice(std::string_view product, std::int32_t& price) override {
        return Lookup(Prices, product, price);
    }
    bool TryGetMarketPrice(std::string_view product, std::int32_t& price) override {
        return Lookup(Markets, product, price);
    }
    bool TryFindNearestAvailableShelf(std::string_view product, const CustomerWorldPoint&,
                                      CustomerShelfTarget& target) override {
        // One shelf per product, so the customer's position plays no part in the choice. A product
        // without a shelf resets the target to an empty one, leaving no stale shelf from an
        // earlier call.
        const auto found = Shelves.find(std::string(product));
        target = found == Shelves.end() ? CustomerShelfTarget{} : found->second;
        return found != Shelves.end();
    }
    bool TryPlanTakeOne(std::string_view transactionId, const CustomerShelfTarget&, std::optional<Plan>& plan,
                        std::string& failure) override {
        // A refusal sets the failure text and leaves the plan as the caller passed it.
        if (RefuseTakes) {
            failure = "lane empty";
            return false;
        }
        // The action runs later, when the caller's view may no longer be valid, so it captures a
        // string of its own. It also holds a plain pointer to this world, which must therefore
        // outlive the plan.
        const std::string id(transactionId);
        plan = Plan::Accept([this, id] { Taken.push_back(id); }, {{TakeEventTypeId, 1, id}});
        return true;
    }
    bool TryPlanCheckout(std::string_view transactionId, std::string_view, std::string_view, std::int32_t amount,
                         std::optional<Plan>& plan, std::string& failure) override {
        // A non-empty CheckoutFailure both refuses the checkout and serves as its failure text.
        if (!CheckoutFailure.empty()) {
            failure = CheckoutFailure;
            return false;
        }
        const std::string id(transactionId);
        // Cash grows by the amount the authority asked for, without comparing it to Prices, so a
        // test can check the authority's own sum.
        plan = Plan::Accept([this, amount] { Cash += amount; }, {{CheckoutEventTypeId, 1, id}});
        return true;
    }
    // Stock and shelves are scripted apart: a product counts as stocked unless it is listed in
    // OutOfStock, whether or not it has a shelf.
    bool HasProductStock(std::string_view product) override { return !OutOfStock.contains(std::string(product)); }
    // Arrival is confirmed at once by default, wherever the customer is; NeverArrives keeps the
    // customer waiting.
    bool HasCustomerArrived(std::string_view, const CustomerWorldPoint&) override { return !NeverArrives; }

    // Spawn and exit are the same point, 6000 units from the entry, while the checkout lies 3000
    // units to the side.
    CustomerWorldPoint Spawn{0, 0, -6000};
    CustomerWorldPoint Entry{0, 0, 0};
    CustomerWorldPoint Exit{0, 0, -6000};
    CustomerWorldPoint Checkout{3000, 0, 0};
    // The transparent comparator lets Lookup search with a string view. Shelves has none, which is
    // why TryFindNearestAvailableShelf builds a string first.
    std::map<std::string, std::int32_t, std::less<>> Costs;
    std::map<std::string, std::int32_t, std::less<>> Prices;
    std::map<std::string, std::int32_t, std::less<>> Markets;
    std::map<std::string, CustomerShelfTarget> Shelves;
    std::set<std::string> OutOfStock;
    std::vector<std::string> Taken;
    std::string CheckoutFailure;
    std::int64_t Cash = 0;
    bool RefuseTakes = false;
    bool NeverArrives = false;
    bool HasExit = true;

private:
    // Shared by the three price queries. A missing key writes 0 and returns false, so a caller
    // does not keep an old value; an entry stored as 0 returns true.
    static bool Lookup(const std::map<std::string, std::int32_t, std::less<>>& values, std::string_view key,
                       std::int32_t& value) {
        const auto found = values.find(key);
        value = found == values.end() ? 0 : found->second;
        return found != values.end();
    }
};

// Base for tests that need the whole path from arrival to published commit. The day, world and
// balance exist as soon as the fixture is constructed, so a derived SetUp can adjust them before
// calling this one, apart from the maps that SetUp assigns.
class CustomerEntityFixture : public ::testing::Test {
public:
    static constexpr const char* Milk = "product.milk";
    static constexpr const char* Tea = "product.tea";

    // Binding just attaches the default table text; the row is read and validated when a getter
    // first asks for it.
    static std::shared_ptr<Shared::CustomerBalanceCatalog> DefaultBalance() {
        auto balance = std::make_shared<Shared::CustomerBalanceCatalog>();
        balance->BindJson(DataTables::MakeTableText("customers.json", DataTables::Testing::DefaultText("customers")));
        return balance;
    }

    void SetUp() override {
        // Milk and tea both sell at 90% of their market price, 900 of 1000 and 450 of 500. SetUp
        // assigns all four maps anew, also when RebuildWith calls it, so earlier changes to prices
        // or shelves are lost there, while points, flags and OutOfStock are kept.
        world->Prices = {{Milk, 900}, {Tea, 450}};
        world->Markets = {{Milk, 1000}, {Tea, 500}};
        world->Costs = {{Milk, 400}, {Tea, 200}};
        world->Shelves = {{Milk, {"shelf.a", "lane.a", Milk, {1000, 0, 2000}}},
                          {Tea, {"shelf.b", "lane.b", Tea, {-1000, 0, 2000}}}};
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        authority = std::make_unique<CustomerEntityAuthorityRuntime>(day, balance, world);
        // The authority joins the server before the driver makes any player ready; tests rely on
        // two ready players, p1 and p2.
        authority->Register(server.get());
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        driver->Ready("p1");
        driver->Ready("p2");
    }

    // An affluent customer who buys every listed product at the fixture's prices.
    static CustomerEntityArrival Arrival(std::int32_t planIndex, std::vector<CustomerEntityShoppingItem> list = {
                                                                         {Milk, 1}}) {
        // Seeds differ by plan index, so index 2 gets 0x102 and an id of its own. The budget of
        // 5000 covers five milk at 900 each.
        CustomerEntityArrival arrival;
        arrival.PlanIndex = planIndex;
        arrival.CustomerSeed = 0x100 + static_cast<std::uint64_t>(planIndex);
        arrival.Archetype = Shared::CustomerArchetype::Affluent;
        arrival.BudgetCents = 5000;
        arrival.WalkSpeedMillimetersPerSecond = 1000;
        arrival.ShoppingList = std::move(list);
        return arrival;
    }
    // Builds the expected entity id from the seed as 16 hex digits and the plan index: index 0
    // gives customer-0000000000000100-0.
    static std::string IdOf(const CustomerEntityArrival& arrival) {
        // Sixteen digits and the terminating null.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(arrival.CustomerSeed));
        return "customer-" + std::string(text) + "-" + std::to_string(arrival.PlanIndex);
    }

    // Steps the simulation and commits the queued plans after each step; returns every commit published.
    std::vector<Protocol::CommitMessage> Run(std::int32_t steps, std::int32_t milliseconds = 50) {
        std::vector<Protocol::CommitMessage> commits;
        for (std::int32_t i = 0; i < steps; ++i) {
            if (BeforeStep) {
                BeforeStep(milliseconds);
            }
            // The step's result is ignored: when the gate refuses it, no time passes, but the tick
            // below still commits what is queued.
            day->Step(milliseconds);
            for (auto& commit : Tick()) {
                commits.push_back(std::move(commit));
            }
        }
        return commits;
    }
    // One processor tick; with `mirror` set every customer event published is applied to it as a device would.
    std::vector<Protocol::CommitMessage> Tick() {
        auto commits = driver->Tick().Commits;
        // The replica is brought up to date before the commits are returned, so a test can compare
        // it with the authority straight away.
        Mirror(commits);
        return commits;
    }
    void Mirror(const std::vector<Protocol::CommitMessage>& commits) {
        if (!mirror) {
            return;
        }
        for (const auto& commit : commits) {
            for (const auto& event : commit.Events) {
                // Events of other types, such as takes and checkouts, are skipped, as is an empty
                // event pointer.
                if (event && event->TypeId == Shared::CustomerEntityWireContract::CommitEventTypeId) {
                    // A payload the replica rejects is reported with its text, and the remaining
                    // events are still applied.
                    EXPECT_NO_THROW(mirror->Apply(event->Payload.value_or(""))) << event->Payload.value_or("");
                }
            }
        }
    }
    // Queues the plan as a system plan and runs one tick; the commits published.
    std::vector<Protocol::CommitMessage> CommitPlan(const Plan& plan, const std::string& cause = "test") {
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        // A refused plan has already failed the test above. An accepted plan without events is not
        // queued, so its action does not run here.
        if (!plan.Accepted() || plan.Events().empty()) {
            return {};
        }
        server->Commands().EnqueueSystemPlan(cause, plan);
        return Tick();
    }
    // Replaces the world by one of type W with the same settings and builds a fresh server and authority on it.
    template <class W>
    std::shared_ptr<W> RebuildWith() {
        // W must derive from FakeCustomerWorld and be default constructible.
        auto next = std::make_shared<W>();
        // The cast selects the base class assignment, so whatever W adds keeps its default values.
        static_cast<FakeCustomerWorld&>(*next) = *world;
        world = next;
        // The driver and the authority were built on the old server, so they go before SetUp
        // replaces it.
        driver.reset();
        authority.reset();
        // The qualified name runs this SetUp even when a derived test overrides it. The day and
        // the balance are the same objects as before.
        CustomerEntityFixture::SetUp();
        return next;
    }
    // Steps until the customer's committed phase is `phase` (at most `limit` steps).
    bool RunUntil(const std::string& id, Shared::CustomerActivityPhase phase, std::int32_t limit = 2000) {
        // Looks before each step, so a customer already in the phase costs no step. The default
        // limit of 2000 steps at 50 ms covers up to 100 simulated seconds. An id the authority
        // does not know just keeps the loop going.
        for (std::int32_t i = 0; i < limit; ++i) {
            std::optional<Shared::CustomerEntityStateDto> state;
            if (authority->TryCaptureCustomer(id, state) && state->Phase == phase) {
                return true;
            }
            Run(1);
        }
        return false;
    }
    Shared::CustomerEntityStateDto Committed(const std::string& id) const {
        std::optional<Shared::CustomerEntityStateDto> state;
        // An unknown id fails the test but still returns a default state, so the caller can go on
        // without reading an empty optional.
        EXPECT_TRUE(authority->TryCaptureCustomer(id, state)) << id;
        return state.value_or(Shared::CustomerEntityStateDto{});
    }

    // The customer commits of event 321 carried by the commits, in order.
    static std::vector<Shared::CustomerEntityCommitDto> CustomerCommits(
        const std::vector<Protocol::CommitMessage>& commits) {
        std::vector<Shared::CustomerEntityCommitDto> found;
        for (const auto& commit : commits) {
            for (const auto& event : commit.Events) {
                if (event && event->TypeId == Shared::CustomerEntityWireContract::CommitEventTypeId) {
                    // A schema mismatch is reported, yet the payload is still parsed, so one run
                    // shows both kinds of failure.
                    EXPECT_EQ(event->SchemaVersion, Shared::CustomerEntityWireContract::SchemaVersion);
                    std::optional<Shared::CustomerEntityCommitDto> dto;
                    EXPECT_TRUE(Shared::CustomerJson::TryRead(event->Payload.value_or(""), dto));
                    // An unreadable payload has failed the test above and is left out, which makes
                    // the result shorter than the number of events.
                    if (dto) {
                        found.push_back(*dto);
                    }
                }
            }
        }
        return found;
    }

    std::shared_ptr<FakeCustomerEntityDay> day = std::make_shared<FakeCustomerEntityDay>();
    std::shared_ptr<FakeCustomerWorld> world = std::make_shared<FakeCustomerWorld>();
    std::shared_ptr<Shared::CustomerBalanceCatalog> balance = DefaultBalance();
    // Members are destroyed in reverse order, so the driver and the authority go before the server
    // they were built on; keep this order.
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::unique_ptr<CustomerEntityAuthorityRuntime> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    // A device's replica fed with every customer event, when set.
    std::shared_ptr<Client::CustomerEntityReplica> mirror;
    // Called before each simulation step of Run.
    std::function<void(std::int32_t milliseconds)> BeforeStep;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {

// A street that offers one pedestrian per admission kind, each with a plan of its own.
class FakeStreet final : public ICustomerStreetAdmissions {
public:
    static constexpr std::uint16_t AdmissionEventTypeId = 903;

    bool TryPlanTutorialAdmission(const CustomerWorldPoint&, Shared::CustomerAdmissionOriginDto& origin,
                                  std::optional<Plan>& plan) override {
        // Counted before the offer is decided, so refused requests show up too.
        ++TutorialRequests;
        return Offer(OfferTutorial, "pedestrian-tutorial", origin, plan);
    }
    bool TryPlanAdmission(const CustomerWorldPoint&, std::int32_t, double approachSeconds, std::int32_t keep,
                          Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) override {
        // The arguments are noted even when nothing is offered; LastKeep stays at -1 until the
        // first request.
        LastApproachSeconds = approachSeconds;
        LastKeep = keep;
        return Offer(OfferOrdinary, "pedestrian-ordinary", origin, plan);
    }
    // Reserved is filled directly by this call, whereas Committed is filled by a plan's action, so
    // a test can tell the two moments apart.
    void ReserveAdmission(const Shared::CustomerAdmissionOriginDto& origin) override {
        Reserved.push_back(origin.PedestrianId);
    }
    bool TryPlanSpecificAdmission(std::string_view id, const CustomerWorldPoint&,
                                  Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) override {
        // The requested id becomes the pedestrian id of the offer.
        return Offer(OfferSpecific.contains(std::string(id)), std::string(id), origin, plan);
    }

    // Tutorial and ordinary admissions are offered by default; a specific pedestrian has to be
    // listed in OfferSpecific.
    bool OfferTutorial = true;
    bool OfferOrdinary = true;
    std::set<std::string> OfferSpecific;
    int TutorialRequests = 0;
    double LastApproachSeconds = 0.0;
    std::int32_t LastKeep = -1;
    std::vector<std::string> Reserved;
    std::vector<std::string> Committed;

private:
    // Common end of the three planning methods. Without an offer, origin and plan stay as the
    // caller passed them; otherwise the origin differs by id alone, the other values being fixed.
    bool Offer(bool offered, const std::string& id, Shared::CustomerAdmissionOriginDto& origin,
               std::optional<Plan>& plan) {
        if (!offered) {
            return false;
        }
        origin = {id, 5, 4000, 0, -3000};
        // The action keeps a pointer to this street, which must outlive the plan, and its own copy
        // of the id.
        plan = Plan::Accept([this, id] { Committed.push_back(id); }, {{AdmissionEventTypeId, 1, id}});
        return true;
    }
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
