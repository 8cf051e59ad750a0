/*
 * Exercises the facilities runtime against a real station authority and command queue, with the
 * customers, the world and the roster replaced by scripted fakes. A test sets queues, heads and
 * flags on the fakes, then either asks the runtime for a plan or steps the customer module so that
 * the sweep runs. Plans reach the fake's log when they commit, which happens in a server tick, so
 * an empty log shows that nothing was carried out. The fakes do not update themselves: a queue
 * stays as long as the test leaves it, and tests clear it by hand between steps.
 */
#include "features/checkout/server/checkout_facilities_runtime.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/checkout/server/testing/checkout_station_fixture_for_tests.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Networking::Protocol::DomainEventRecord;
using Shared::CheckoutCustomerRequestDto;
using Shared::CheckoutItemDto;
using Shared::CheckoutLeaseAction;
using Shared::CheckoutPaymentMethod;
using Shared::CustomerCheckoutStage;

// Marks the events made by the fake customer side, so that Commit can tell them from those of the
// station authority.
constexpr std::uint16_t CustomerEvent = 321;

// The customer side as a script: queues and heads set by the test; every plan it makes is accepted with one
// customer event naming it, and its commit action writes the same name to the log.
class FakeCustomerSide final : public ICheckoutCustomerSide {
public:
    std::uint32_t StateRevision() const override { return Revision; }
    bool HasPendingCustomerCommits() const override { return Pending; }
    std::size_t QueueLength(std::string_view stationId) const override {
        const auto found = Queues.find(std::string(stationId));
        // An unknown station counts as an empty queue, so a test lists just the stations it cares
        // about.
        return found == Queues.end() ? 0 : found->second;
    }
    std::optional<CheckoutQueueHead> QueueHead(std::string_view stationId) const override {
        const auto found = Heads.find(std::string(stationId));
        return found == Heads.end() ? std::nullopt : std::optional(found->second);
    }
    Plan PlanScanItem(std::string_view customerId, std::int32_t itemId, std::string_view employeeId) override {
        return Planned("scan " + std::string(customerId) + " " + std::to_string(itemId) + " by " +
                       std::string(employeeId));
    }
    Plan PlanOpenPayment(std::string_view customerId) override { return Planned("open " + std::string(customerId)); }
    Plan PlanCompleteCheckout(std::string_view customerId, const CheckoutCustomerRequestDto& request,
                              std::string_view employeeId) override {
        // Recorded while planning, unlike the log, which is written on commit. A test can
        // therefore inspect the request of a plan it never commits.
        Requests.push_back(request);
        return Planned("pay " + std::string(customerId) + " by " + std::string(employeeId));
    }
    // Walks a std::map, so the ids come out in ordinal order, as the sweep's choice of the first
    // station expects. Stations listed with length 0 are left out. The list is cleared first
    // because the runtime passes the same vector on every sweep.
    std::size_t QueuedStationIds(std::vector<std::string>& ids) const override {
        ids.clear();
        for (const auto& [station, length] : Queues) {
            if (length > 0) {
                ids.push_back(station);
            }
        }
        return ids.size();
    }
    bool IsDisplacementPending(std::string_view stationId) const override {
        return PendingDisplacements.contains(std::string(stationId));
    }
    Plan PlanRequeueDisplaced(std::string_view stationId, const Plan& stationPlan) override {
        // Starts from a copy of the station's events and appends its own, so the published order
        // is station first, customers second.
        auto events = stationPlan.Events();
        events.push_back(Event("requeue " + std::string(stationId)));
        // The station plan is captured by value, as the argument may be gone by the time the
        // commit runs.
        return Plan::Accept(
            [this, stationPlan, name = "requeue " + std::string(stationId)] {
                // A station plan without change may carry no commit action, so it is tested before
                // being called. Running it ahead of the log entry keeps commits in the same order
                // as events.
                if (stationPlan.Commit()) {
                    stationPlan.Commit()();
                }
                Log.push_back(name);
            },
            std::move(events));
    }
    // Plans nothing and writes no log entry. It just reports that a departure took the step, which
    // is all the sweep looks at.
    bool TryPlanThiefDeparture() override { return ThiefDue; }
    // Returns the same customer on every call until the test resets the field, since committing
    // the plan does not clear it.
    std::optional<CheckoutAbandonmentPlan> PlanNextRepairAbandonment() override {
        if (!Abandoning) {
            return std::nullopt;
        }
        return CheckoutAbandonmentPlan{*Abandoning, Planned("abandon " + *Abandoning)};
    }
    std::optional<CheckoutAbandonmentPlan> PlanNextClosingDeparture() override {
        if (!Closing) {
            return std::nullopt;
        }
        return CheckoutAbandonmentPlan{*Closing, Planned("closing " + *Closing)};
    }

    // The payload is the name in quotes, a JSON string, which is why expected events carry escaped
    // quotes while expected log entries do not.
    static DomainEventRecord Event(const std::string& name) { return {CustomerEvent, 21, "\"" + name + "\""}; }
    // The commit action captures the name by value and the fake by pointer, so the fake must
    // outlive any queued plan. The fixture holds it for the whole test.
    Plan Planned(const std::string& name) {
        return Plan::Accept([this, name] { Log.push_back(name); }, {Event(name)});
    }

    std::uint32_t Revision = 7;
    bool Pending = false;
    bool ThiefDue = false;
    std::optional<std::string> Abandoning;
    std::optional<std::string> Closing;
    std::set<std::string> PendingDisplacements;
    std::map<std::string, std::size_t> Queues;
    std::map<std::string, CheckoutQueueHead> Heads;
    std::vector<std::string> Log;
    std::vector<CheckoutCustomerRequestDto> Requests;
};

class FakeWorld final : public ICustomerFacilityWorld {
public:
    bool IsCheckoutOperational(std::string_view stationId) const override {
        return !Broken.contains(std::string(stationId));
    }
    bool IsShelfOperational(std::string_view) const override { return true; }
    // True for any broken counter, with or without a queue.
    bool HasUnavailableCheckout() const override { return !Broken.empty(); }
    // Counters are usable unless listed here, so a test breaks one by inserting its id and repairs
    // it by erasing it.
    std::set<std::string> Broken;
};

class FakeRoster final : public IEmployeeCashierRoster {
public:
    bool OwnsStation(std::string_view employeeId, std::string_view stationId) const override {
        return Assigned.contains({std::string(employeeId), std::string(stationId)});
    }
    bool HasCashierAtStation(std::string_view stationId) const override {
        // A search over all pairs, because the set is ordered by employee first and cannot be
        // looked up by station alone.
        for (const auto& [employee, station] : Assigned) {
            if (station == stationId) {
                return true;
            }
        }
        return false;
    }
    std::set<std::pair<std::string, std::string>> Assigned;
};

CheckoutItemDto Item(std::int32_t id, std::int32_t price, std::int32_t slot, bool scanned) {
    CheckoutItemDto item;
    item.ItemId = id;
    item.ProductId = "product.milk";
    item.PriceCents = price;
    item.SlotIndex = slot;
    item.Scanned = scanned;
    return item;
}

// A head in stage AwaitingPayment whose basket is scanned and totals `total` (two units).
CheckoutQueueHead AwaitingHead(CheckoutPaymentMethod method, std::int32_t total, bool paymentOpen = false) {
    // The two prices always add up to the total: 1234 becomes 1134 and 100, and 0 becomes -100 and
    // 100. A test for a mismatch therefore has to unscan a unit. Both units have slot -1, as they
    // have left the counter.
    CheckoutQueueHead head{"customer.1", true, false, CustomerCheckoutStage::AwaitingPayment,
                           {Item(0, total - 100, -1, true), Item(1, 100, -1, true)}, total, method, paymentOpen};
    return head;
}

class CheckoutFacilitiesTest : public CheckoutStationFixture {
protected:
    // The base fixture must run first, since it provides the module, the authority and the server
    // used here. Each test then starts with employee.1 as cashier of the initial station and with
    // the sweep following the module's steps.
    void SetUp() override {
        CheckoutStationFixture::SetUp();
        facilities = std::make_unique<CheckoutFacilitiesRuntime>(customers, authority.get(), side, world);
        facilities->Register(server.get());
        roster->Assigned.insert({"employee.1", Initial});
        facilities->BindEmployees(roster);
    }
    // Ends the subscription and forgets the server while the fixture's objects still exist.
    void TearDown() override { facilities->Dispose(); }

    // Queues the plan as a host plan and runs one tick; the customer events published.
    std::vector<std::string> Commit(const AuthorityCommandPlan& plan) {
        // A rejected plan fails here with its own text, which tells more than the empty list of
        // names would.
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        std::vector<std::string> names;
        for (const auto& commit : CommitSystemPlan("test", plan)) {
            for (const auto& event : commit.Events) {
                // Station events get a prefix, so one list can check both their content and their
                // order relative to the customer events.
                names.push_back(event->TypeId == CustomerEvent ? event->Payload.value_or("")
                                                               : "station " + event->Payload.value_or(""));
            }
        }
        return names;
    }

    // Compares the text as well as the reason, since the refusals in question all use Conflict and
    // differ in nothing but their text.
    static void ExpectConflict(const AuthorityCommandPlan& plan, std::string_view text) {
        EXPECT_FALSE(plan.Accepted());
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
        EXPECT_EQ(plan.Detail(), text);
    }
    // Accepted without events is how the runtime says there is nothing to do. The sweep uses the
    // same test to drop a plan.
    static void ExpectNoChange(const AuthorityCommandPlan& plan) {
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        EXPECT_TRUE(plan.Events().empty());
    }

    void AddStation(const std::string& station) { Commit(facilities->PlanCreateCheckoutStation(station)); }

    // Shared pointers, because the runtime keeps its own references to the fakes while the test
    // goes on changing them.
    std::shared_ptr<FakeCustomerSide> side = std::make_shared<FakeCustomerSide>();
    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::shared_ptr<FakeRoster> roster = std::make_shared<FakeRoster>();
    std::unique_ptr<CheckoutFacilitiesRuntime> facilities;
};

TEST_F(CheckoutFacilitiesTest, TheEmployeeIsRefusedWhereItIsNotTheCashierOrAPlayerHoldsTheStation) {
    // A head ready for payment is in place, so a refusal cannot be mistaken for a lack of work.
    side->Heads[Initial] = AwaitingHead(CheckoutPaymentMethod::Card, 500);
    ExpectConflict(facilities->PlanEmployeeCheckout("employee.2", Initial), CheckoutFacilitiesRuntime::EmployeeRefusal);
    ExpectConflict(facilities->PlanEmployeeCheckout("employee.1", "checkout.none"),
                   CheckoutFacilitiesRuntime::EmployeeRefusal);
    // With the validator gone even the assigned cashier is refused. Binding the roster again
    // restores it for the steps below.
    facilities->EmployeeAssignmentValidator = nullptr;
    ExpectConflict(facilities->PlanEmployeeCheckout("employee.1", Initial), CheckoutFacilitiesRuntime::EmployeeRefusal);
    facilities->BindEmployees(roster);

    // A player's lease that lapsed but was not released yet still keeps the employee off.
    ASSERT_TRUE(Lease("p1", CheckoutLeaseAction::Acquire, LeaseA).Accepted());
    // Puts the player out of reach, so the lease no longer counts as active while the station
    // still records its owner. The runtime looks at the recorded owner, hence the refusal two
    // lines down.
    farAway.insert({"p1", Initial});
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    ExpectConflict(facilities->PlanEmployeeCheckout("employee.1", Initial), CheckoutFacilitiesRuntime::EmployeeRefusal);

    // An unusable counter answers first, without change.
    world->Broken.insert(Initial);
    // Uses employee.2, who would be refused at a working counter. Getting no change shows that
    // usability is tested before the assignment.
    ExpectNoChange(facilities->PlanEmployeeCheckout("employee.2", Initial));
    EXPECT_TRUE(side->Log.empty());
}

TEST_F(CheckoutFacilitiesTest, TheEmployeeScansOneUnitOnTheCounterPerStep) {
    // Each unit covers one branch of the search: unit 0 is already scanned, unit 1 is not on the
    // counter, unit 2 is the one to take, and unit 3 would qualify too but has to wait for another
    // step.
    CheckoutQueueHead head{"customer.1", true, false, CustomerCheckoutStage::Placing,
                           {Item(0, 300, 0, true), Item(1, 200, -1, false), Item(2, 150, 1, false),
                            Item(3, 100, 2, false)},
                           750, CheckoutPaymentMethod::Cash, false};
    side->Heads[Initial] = head;
    EXPECT_EQ(Commit(facilities->PlanEmployeeCheckout("employee.1", Initial)),
              std::vector<std::string>{"\"scan customer.1 2 by employee.1\""});
    EXPECT_EQ(side->Log, std::vector<std::string>{"scan customer.1 2 by employee.1"});

    // Nothing left on the counter to scan, no head, an interrupted head, another phase or stage: no change.
    head.Items[2].Scanned = true;
    // Unit 3 leaves the counter unscanned, so the head still holds unscanned units, yet none that
    // can be scanned.
    head.Items[3].SlotIndex = -1;
    side->Heads[Initial] = head;
    ExpectNoChange(facilities->PlanEmployeeCheckout("employee.1", Initial));
    // Each change alone must stop the employee.
    for (auto change : std::vector<std::function<void(CheckoutQueueHead&)>>{
             [](CheckoutQueueHead& h) { h.Interrupted = true; },
             [](CheckoutQueueHead& h) { h.WaitingForCheckout = false; },
             [](CheckoutQueueHead& h) { h.Stage = CustomerCheckoutStage::Presenting; },
             [](CheckoutQueueHead& h) { h.Stage = CustomerCheckoutStage::Queued; },
             [](CheckoutQueueHead& h) { h.Stage = CustomerCheckoutStage::Completed; }}) {
        auto other = head;
        // Puts unit 3 back on the counter, so without the change there would be something to scan
        // and the empty plan can be credited to the change.
        other.Items[3].SlotIndex = 2;
        change(other);
        side->Heads[Initial] = other;
        ExpectNoChange(facilities->PlanEmployeeCheckout("employee.1", Initial));
    }
    side->Heads.clear();
    ExpectNoChange(facilities->PlanEmployeeCheckout("employee.1", Initial));
    // Still the single scan from the start: none of the later calls committed anything.
    EXPECT_EQ(side->Log.size(), 1u);
}

// Each case runs one step at a bill of 1234 and checks which plan comes out, and for a payment its
// amounts. They cover the three ways past the hand-over: already open, automatic for the method,
// or WeChat.
TEST_F(CheckoutFacilitiesTest, TheEmployeeOpensThePaymentThenPaysExactly) {
    struct Case {
        std::string Name;
        CheckoutPaymentMethod Method;
        bool Automatic;
        bool Open;
        std::string Planned;
        Shared::CheckoutPaymentDto Payment;
    };
    // The payment values are method, bill, entered, given and change. Cash fills the last two with
    // 2000 and 770, card fills entered with the bill, and WeChat leaves all three at 0. The
    // opening cases leave the payment empty, as it is not compared.
    const std::vector<Case> cases{
        {"cash opens first", CheckoutPaymentMethod::Cash, false, false, "open customer.1", {}},
        {"card opens first", CheckoutPaymentMethod::Card, false, false, "open customer.1", {}},
        {"cash once open", CheckoutPaymentMethod::Cash, false, true, "pay customer.1 by employee.1",
         {CheckoutPaymentMethod::Cash, 1234, 0, 2000, 770}},
        {"cash automatic", CheckoutPaymentMethod::Cash, true, false, "pay customer.1 by employee.1",
         {CheckoutPaymentMethod::Cash, 1234, 0, 2000, 770}},
        {"card once open", CheckoutPaymentMethod::Card, false, true, "pay customer.1 by employee.1",
         {CheckoutPaymentMethod::Card, 1234, 1234, 0, 0}},
        {"wechat needs no hand-over", CheckoutPaymentMethod::WeChat, false, false, "pay customer.1 by employee.1",
         {CheckoutPaymentMethod::WeChat, 1234, 0, 0, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Log and requests are emptied so that each case sees its own entries alone. The last case
        // therefore leaves one request behind, which the count of 3 further down includes.
        side->Log.clear();
        side->Requests.clear();
        side->Heads[Initial] = AwaitingHead(test.Method, 1234, test.Open);
        // Accepts cash alone, so the automatic case passes because of its method and not because
        // the setting exists.
        facilities->AutomaticEmployeePayment = [&](CheckoutPaymentMethod method) {
            return test.Automatic && method == CheckoutPaymentMethod::Cash;
        };
        // Holds for each case, opened or not, as the query looks at the stage and the
        // interruption.
        EXPECT_TRUE(facilities->EmployeeAwaitingPayment(Initial));
        Commit(facilities->PlanEmployeeCheckout("employee.1", Initial));
        EXPECT_EQ(side->Log, std::vector<std::string>{test.Planned});
        // An opening makes no request, so there is nothing more to compare for it.
        if (test.Planned.starts_with("pay")) {
            ASSERT_EQ(side->Requests.size(), 1u);
            const auto& request = side->Requests[0];
            EXPECT_EQ(request.Payment, test.Payment);
            EXPECT_EQ(request.CustomerEntityId, "customer.1");
            // Employees hold no lease, and the request must not claim one.
            EXPECT_EQ(request.LeaseId, "");
            // The check for lease ids serves here because a request id is held to the same format.
            EXPECT_TRUE(Shared::CheckoutStationWireContract::IsValidLeaseId(request.RequestId));
        }
    }
    // A fresh request id every time.
    side->Heads[Initial] = AwaitingHead(CheckoutPaymentMethod::WeChat, 1234);
    // The plans are thrown away uncommitted. The fake records requests when planning, so two calls
    // add two entries to the one left by the last case.
    facilities->PlanEmployeeCheckout("employee.1", Initial);
    facilities->PlanEmployeeCheckout("employee.1", Initial);
    ASSERT_EQ(side->Requests.size(), 3u);
    EXPECT_NE(side->Requests[1].RequestId, side->Requests[2].RequestId);

    // A free bill, or a scanned total that differs from the bill: no change.
    side->Log.clear();
    // Prices of -100 and 100 make the scanned sum match the bill of 0, so it is the test for a
    // positive bill that stops the payment.
    side->Heads[Initial] = AwaitingHead(CheckoutPaymentMethod::WeChat, 0);
    ExpectNoChange(facilities->PlanEmployeeCheckout("employee.1", Initial));
    auto partial = AwaitingHead(CheckoutPaymentMethod::WeChat, 1234);
    // Leaves 1134 scanned against a bill of 1234.
    partial.Items[1].Scanned = false;
    side->Heads[Initial] = partial;
    ExpectNoChange(facilities->PlanEmployeeCheckout("employee.1", Initial));
    EXPECT_TRUE(side->Log.empty());
    partial.Interrupted = true;
    side->Heads[Initial] = partial;
    // Stage and bill are unchanged, so the interruption alone turns the answer.
    EXPECT_FALSE(facilities->EmployeeAwaitingPayment(Initial));
}

TEST_F(CheckoutFacilitiesTest, LabourSignalsFollowTheirSettings) {
    std::vector<CareerLaborRecord> careers;
    std::vector<EmployeeLaborRecord> growth;
    // With no signal set both calls return nothing, even for a natural action with a valid actor.
    EXPECT_FALSE(facilities->LaborSignal("p1", CareerActionKind::Scan, "scan:c:1", 1, true));
    EXPECT_FALSE(facilities->EmployeeLaborSignal("employee.1", EmployeeWorkKind::Scan, "scan:c:1", true));
    facilities->CareerSignal = [&](const CareerLaborRecord& record) {
        careers.push_back(record);
        return std::optional(DomainEventRecord{900, 1, "career"});
    };
    facilities->EmployeeGrowthSignal = [&](const EmployeeLaborRecord& record) {
        growth.push_back(record);
        return std::optional(DomainEventRecord{901, 1, "growth"});
    };
    // One guard at a time: no actor, then not natural, for a player and then for an employee. The
    // lists show whether the callback ran, which the empty result alone would not.
    EXPECT_FALSE(facilities->LaborSignal("", CareerActionKind::Scan, "scan:c:1", 1, true));
    EXPECT_FALSE(facilities->LaborSignal("p1", CareerActionKind::Scan, "scan:c:1", 1, false));
    EXPECT_FALSE(facilities->EmployeeLaborSignal("employee.1", EmployeeWorkKind::Scan, "scan:c:1", false));
    EXPECT_TRUE(careers.empty());

    // Without outfit or day settings: no outfit, day 0.
    EXPECT_EQ(facilities->LaborSignal("p1", CareerActionKind::Checkout, "checkout:c", 3, true)->Payload, "career");
    // Set after the first checkout signal, so the first career record shows the fallbacks and the
    // second one the supplied values.
    facilities->CareerOutfit = [](std::string_view player) { return std::optional("outfit." + std::string(player)); };
    facilities->CareerBusinessDay = [] { return 4; };
    facilities->EmployeeGrowthBusinessDay = [] { return 5; };
    facilities->LaborSignal("p1", CareerActionKind::Scan, "scan:c:2", 1, true);
    EXPECT_EQ(facilities->EmployeeLaborSignal("employee.1", EmployeeWorkKind::Checkout, "checkout:c", true)->Payload,
              "growth");
    // The first record has no outfit and day 0, the second has outfit.p1 and day 4. The exact list
    // also proves that the refused calls above recorded nothing.
    EXPECT_EQ(careers, (std::vector<CareerLaborRecord>{
                           {"p1", std::nullopt, "checkout:c", 0, CareerActionKind::Checkout, 3, true},
                           {"p1", "outfit.p1", "scan:c:2", 4, CareerActionKind::Scan, 1, true}}));
    // The single growth record has 1 unit, which the caller never passes, and day 5 from its own
    // setting and not the career's 4.
    EXPECT_EQ(growth, (std::vector<EmployeeLaborRecord>{
                          {"employee.1", "checkout:c", EmployeeWorkKind::Checkout, 1, 5, true}}));
}

TEST_F(CheckoutFacilitiesTest, CountersAreCreatedMovedAndSoldOnlyWhenFree) {
    AddStation("checkout.b");
    EXPECT_TRUE(facilities->CanRelocateCheckoutStation("checkout.b"));
    // A missing counter counts as not relocatable, which is why selling one is refused further
    // down.
    EXPECT_FALSE(facilities->CanRelocateCheckoutStation("checkout.none"));

    // A move with an empty queue changes nothing; a sale publishes only the station removal.
    ExpectNoChange(facilities->PlanMoveCheckoutStation("checkout.b"));
    // With nobody queued the station's plan comes back unwrapped, so there is no customer event
    // beside the removal.
    EXPECT_EQ(Commit(facilities->PlanRemoveCheckoutStation("checkout.b")),
              std::vector<std::string>{"station " + Shared::CheckoutJson::Write(Shared::CheckoutStationStateDto{
                                                        "checkout.b", true, 2, "", ""})});
    EXPECT_FALSE(authority->Capture("checkout.b"));

    // Refusals, in order: a player behind the counter (or no counter), then pending customer work.
    ASSERT_TRUE(Lease("p1", CheckoutLeaseAction::Acquire, LeaseA).Accepted());
    // Set while the player still holds the lease, so both refusals apply and the text shows which
    // one is tested first.
    side->Pending = true;
    ExpectConflict(facilities->PlanMoveCheckoutStation(Initial), CheckoutFacilitiesRuntime::OperatorPresentRefusal);
    // There is no such counter, yet the refusal is the one about the operator, as both cases fail
    // the same relocation test.
    ExpectConflict(facilities->PlanRemoveCheckoutStation("checkout.none"),
                   CheckoutFacilitiesRuntime::OperatorPresentRefusal);
    ASSERT_TRUE(Lease("p1", CheckoutLeaseAction::Release, LeaseA).Accepted());
    ExpectConflict(facilities->PlanMoveCheckoutStation(Initial), CheckoutFacilitiesRuntime::CommitPendingRefusal);
    side->Pending = false;
    // The other source of pending work: a system plan waiting in the server's queue blocks just
    // like a pending customer commit.
    server->Commands().EnqueueSystemPlan("other", authority->PlanAddStation("checkout.x"));
    ExpectConflict(facilities->PlanRemoveCheckoutStation(Initial), CheckoutFacilitiesRuntime::CommitPendingRefusal);
    // Runs the queued plan, so it is not left over at the end of the test.
    Tick();
    EXPECT_TRUE(side->Log.empty());
}

TEST_F(CheckoutFacilitiesTest, DisplacingAQueueCommitsTheStationPlanFirstThenTheCustomers) {
    AddStation("checkout.b");
    // The fake keeps this length after a re-queueing, so the sale further down finds customers
    // again and gives a second requeue entry.
    side->Queues["checkout.b"] = 3;
    EXPECT_EQ(Commit(facilities->PlanMoveCheckoutStation("checkout.b")),
              std::vector<std::string>{"\"requeue checkout.b\""});
    // The removal event stands before the re-queueing, which fixes the order inside the joint
    // plan.
    EXPECT_EQ(Commit(facilities->PlanRemoveCheckoutStation("checkout.b")),
              (std::vector<std::string>{
                  "station " + Shared::CheckoutJson::Write(Shared::CheckoutStationStateDto{"checkout.b", true, 2, "",
                                                                                           ""}),
                  "\"requeue checkout.b\""}));
    EXPECT_EQ(side->Log, (std::vector<std::string>{"requeue checkout.b", "requeue checkout.b"}));
    EXPECT_FALSE(authority->Capture("checkout.b"));

    // An unusable counter a player operates: the release and the re-queueing are one plan.
    ASSERT_TRUE(Lease("p1", CheckoutLeaseAction::Acquire, LeaseA).Accepted());
    side->Queues[Initial] = 1;
    world->Broken.insert(Initial);
    // Marked as invalidated, so the player behind the counter does not cause a refusal. The
    // counter is also unusable, which adds the release: two events, one from the station and one
    // from the customers.
    const auto plan = facilities->PlanDisplaceCheckoutStation(Initial, false, true);
    ASSERT_EQ(plan.Events().size(), 2u);
    EXPECT_EQ(Commit(plan).back(), "\"requeue checkout.initial\"");
    // The release took effect in the same commit that moved the customers.
    EXPECT_EQ(OwnerOf(Initial), "");
}

// Follows the sweep through its priorities, one module step at a time. Each step plans and the
// following tick commits, so a missing tick would leave a plan queued and hold back the next
// sweep.
TEST_F(CheckoutFacilitiesTest, TheSweepDisplacesTheFirstUnusableCounterWithAQueueOrSendsOneWaiterHome) {
    AddStation("checkout.b");
    AddStation("Checkout.A");
    side->Queues = {{"checkout.b", 2}, {Initial, 1}};
    // All three counters are broken but just two have queues, so the test can show that a counter
    // without customers is passed over.
    world->Broken = {"checkout.b", Initial, "Checkout.A"};
    side->Abandoning = "customer.9";

    // Held back by pending customer work, a queued system plan or a thief's departure.
    side->Pending = true;
    // Every condition for a displacement is met, so the three steps that follow do nothing because
    // of their one obstacle each.
    customers->Step();
    side->Pending = false;
    side->ThiefDue = true;
    customers->Step();
    side->ThiefDue = false;
    // The queued plan blocks the step after it. The tick then runs that plan and frees the queue
    // for the sweep.
    server->Commands().EnqueueSystemPlan("other", authority->PlanAddStation("checkout.x"));
    customers->Step();
    Tick();
    EXPECT_TRUE(side->Log.empty());

    // "Checkout.A" has no queue; "checkout.b" comes first in ordinal order; one change per step.
    customers->Step();
    // One plan although two counters qualify and a customer waits to go home: the sweep stops
    // after its first displacement.
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    Tick();
    EXPECT_EQ(side->Log, std::vector<std::string>{"requeue checkout.b"});
    // Done by hand, since the fake does not empty the queue. Left in place, checkout.b would be
    // chosen again.
    side->Queues.erase("checkout.b");
    // The revision is part of the cause id, so raising it stands for the customer change the first
    // displacement would have made.
    side->Revision = 8;
    customers->Step();
    Tick();
    EXPECT_EQ(side->Log, (std::vector<std::string>{"requeue checkout.b", "requeue checkout.initial"}));

    // With every queue gone, waiting customers are sent home one per step.
    side->Queues.clear();
    // The counters are still broken, but without customers they no longer hold up the abandonment.
    customers->Step();
    Tick();
    EXPECT_EQ(side->Log.back(), "abandon customer.9");
    side->Abandoning.reset();
    customers->Step();
    // With no work of any kind the step queues nothing, not even an empty plan.
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 0);
}

// Covers queues that need moving although the counter is not broken, then the order of the two
// kinds of departure.
TEST_F(CheckoutFacilitiesTest, TheSweepFinishesDisplacementsAndSendsOutTheLastCustomersAfterTheDay) {
    // A sold counter whose customers did not all fit one transaction: the rest are moved, nothing is released.
    side->Queues = {{"checkout.sold", 2}};
    customers->Step();
    Tick();
    EXPECT_EQ(side->Log, std::vector<std::string>{"requeue checkout.sold"});

    // A moved counter still being displaced, now operated by a player: its customers move on, the player stays.
    side->Queues = {{Initial, 3}};
    // The counter exists and works, so the pending displacement is the one reason left to move its
    // customers.
    side->PendingDisplacements = {Initial};
    ASSERT_TRUE(Lease("p1", CheckoutLeaseAction::Acquire, LeaseA).Accepted());
    const auto plan = facilities->PlanDisplaceCheckoutStation(Initial, false, true);
    // One event and not two: the operator is released just when the counter is unusable, and here
    // it works.
    ASSERT_EQ(plan.Events().size(), 1u) << "no release of a usable counter";
    customers->Step();
    Tick();
    EXPECT_EQ(side->Log.back(), "requeue checkout.initial");
    // Checked after the commit, to show that moving the customers left the player's lease alone.
    EXPECT_EQ(OwnerOf(Initial), "p1");

    // Nothing left to move or repair: the customers still inside after the day go one per step.
    side->Queues.clear();
    side->PendingDisplacements.clear();
    side->Closing = "customer.7";
    customers->Step();
    Tick();
    EXPECT_EQ(side->Log.back(), "closing customer.7");
    // Closing is still set, so both departures are due in the same step and the log shows which
    // goes first.
    side->Abandoning = "customer.8";
    customers->Step();
    Tick();
    EXPECT_EQ(side->Log.back(), "abandon customer.8") << "a repair abandonment comes before the closing";
}

TEST_F(CheckoutFacilitiesTest, TheCounterUsabilityIsTheWorldsAndBindsTheStationAuthority) {
    EXPECT_TRUE(facilities->IsCheckoutOperational(Initial));
    ASSERT_TRUE(Lease("p1", CheckoutLeaseAction::Acquire, LeaseA).Accepted());
    EXPECT_TRUE(authority->HasActiveOperator(Initial));
    // The runtime is not told about the break. Both answers below change because the runtime and
    // the station authority ask the world afresh on each call.
    world->Broken.insert(Initial);
    EXPECT_FALSE(facilities->IsCheckoutOperational(Initial));
    // The lease itself is untouched. The authority stops counting its holder as active because of
    // the usability test that the constructor bound.
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    world->Broken.clear();
    EXPECT_EQ(facilities->CaptureCheckoutStation(Initial), authority->Capture(Initial));
    EXPECT_FALSE(facilities->CaptureCheckoutStation("checkout.none"));
    // Leaves out the world, so any id is usable, even one that is no station. It is never
    // registered, so its sweep would return at once.
    CheckoutFacilitiesRuntime worldless(customers, authority.get(), side);
    EXPECT_TRUE(worldless.IsCheckoutOperational("anything"));
    // Each call nulls one required argument and keeps the others valid, so the throw belongs to
    // that argument.
    EXPECT_THROW(CheckoutFacilitiesRuntime(nullptr, authority.get(), side), Foundation::ArgumentNullError);
    EXPECT_THROW(CheckoutFacilitiesRuntime(customers, nullptr, side), Foundation::ArgumentNullError);
    EXPECT_THROW(CheckoutFacilitiesRuntime(customers, authority.get(), nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(facilities->Register(nullptr), Foundation::ArgumentNullError);
    EXPECT_TRUE(facilities->EmployeeStaffingQuery(Initial));
    // No one is assigned to checkout.b, so the query bound from the roster answers per station and
    // not for the shop as a whole.
    EXPECT_FALSE(facilities->EmployeeStaffingQuery("checkout.b"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
