// The customer authority's side of the counters: employee cashiers, served counters first, customers who give up
// on a counter nobody serves, the business day's end, waiting without a counter, and counters that move.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Phase = CustomerActivityPhase;

// Runs the customer authority against a fake world with two counters and steps it until customers
// queue, pay, switch counters or leave. Tests steer it by changing the world's public fields and
// the set of staffed counters between steps, then read the committed states. Several tests finish
// by comparing a client replica with the authority, which shows that the commits alone carry
// enough to rebuild its state. One step stands for 50 ms, as the divisions by 50 show.
constexpr const char* Initial = "checkout.initial";
constexpr const char* Second = "checkout.b";
constexpr std::uint16_t GrowthEventTypeId = 905;

// Two counters, checkout.initial at x 3000 and checkout.b at x -3000, queues growing along z.
class CountersWorld : public FakeCustomerWorld,
                      public ICustomerCheckoutStationsWorld,
                      public ICustomerFacilityWorld,
                      public ICustomerWaitingWalkWorld,
                      public ICustomerCheckoutReachabilityWorld {
public:
    std::vector<std::string> GetOpenCheckoutStationIds() override { return Open; }
    // Index 0 stands at the counter's own point and each further place lies 900 mm along z, so
    // index 2 at checkout.initial is (3000, 0, 1800). An unknown station returns false and leaves
    // point untouched.
    bool TryGetCheckoutQueuePoint(std::string_view station, std::int32_t index, CustomerWorldPoint& point) override {
        const auto found = Points.find(std::string(station));
        if (found == Points.end()) {
            return false;
        }
        point = found->second;
        point.ZMillimeters += 900 * index;
        return true;
    }
    bool IsPlayerNearCheckout(std::string_view, std::string_view) override { return true; }
    bool IsCheckoutOperational(std::string_view station) const override {
        return !Broken.contains(std::string(station));
    }
    bool IsShelfOperational(std::string_view) const override { return true; }
    // Derived from the same set as IsCheckoutOperational, so the two answers cannot contradict
    // each other.
    bool HasUnavailableCheckout() const override { return !Broken.empty(); }
    // Ignores seed and radius for the result and just records them for the test. The target lies
    // 500 mm along x from the origin, which keeps the walk predictable.
    bool TryGetWaitingWalkPoint(const CustomerWorldPoint& origin, std::uint64_t seed, double radius,
                                CustomerWorldPoint& point) override {
        Walks.push_back(seed);
        LastRadius = radius;
        point = origin;
        point.XMillimeters += 500;
        return true;
    }
    // Looks at the x coordinate alone. Since queue places of one counter differ only in z, one
    // entry closes off its whole queue.
    bool CanReachCheckout(const CustomerWorldPoint&, const CustomerWorldPoint& destination) override {
        return !Unreachable.contains(destination.XMillimeters);
    }

    // Both counters start open, working and reachable. The authority asks through the methods
    // above, so a change made in a test counts from the next query on.
    std::vector<std::string> Open{Initial, Second};
    std::map<std::string, CustomerWorldPoint> Points{{Initial, {3000, 0, 0}}, {Second, {-3000, 0, 0}}};
    std::set<std::string> Broken;
    std::set<std::int32_t> Unreachable;
    std::vector<std::uint64_t> Walks;
    double LastRadius = 0;
};

class CustomerCheckoutSideTest : public CustomerEntityFixture {
protected:
    void SetUp() override {
        CustomerEntityFixture::SetUp();
        // The world must be swapped before the hooks are set, because they belong to the authority
        // that is fetched afterwards. The new replica holds nothing from before the swap.
        counters = RebuildWith<CountersWorld>();
        mirror = std::make_shared<Client::CustomerEntityReplica>();
        auto& facilities = authority->Facilities();
        // Captures the fixture and reads staffed at each call, so inserting a station is all a
        // test needs to do to put an employee there.
        facilities.EmployeeStaffingQuery = [this](std::string_view station) {
            return staffed.contains(std::string(station));
        };
        facilities.EmployeeAssignmentValidator = [this](std::string_view employee, std::string_view station) {
            return employee == "employee.1" && staffed.contains(std::string(station));
        };
        day->Open(1);
        Tick();
        // Only checkout.b is created here; the tests use checkout.initial without such a plan.
        CommitPlan(facilities.PlanCreateCheckoutStation(Second));
    }

    // Runs one step after the arrival so that the authority has taken the customer in before the
    // test asks for its state.
    std::string Admit(std::int32_t index, std::int32_t units = 1) {
        const auto arrival = Arrival(index, {{Milk, units}});
        day->Admit(arrival);
        Run(1);
        return IdOf(arrival);
    }
    // One employee step at the station, committed as the employees' world would.
    std::vector<CustomerEntityCommitDto> EmployeeStep(const std::string& station) {
        // The employee id must be the one the validator above accepts, and the station must be in
        // staffed. The returned commits let a test look at what this single step changed.
        const auto plan = authority->Facilities().PlanEmployeeCheckout("employee.1", station);
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        return CustomerCommits(CommitPlan(plan, "employee-step"));
    }

    std::shared_ptr<CountersWorld> counters;
    std::set<std::string> staffed;
};

TEST_F(CustomerCheckoutSideTest, AServedCounterIsChosenBeforeAnUnservedOne) {
    // checkout.b is farther from the shelves' side of milk and serves nobody at first: the nearer counter wins.
    const auto first = Admit(0);
    ASSERT_TRUE(RunUntil(first, Phase::GoingToCheckout));
    EXPECT_EQ(Committed(first).CheckoutStationId, Initial);
    // Once an employee stands at checkout.b the next customer goes there, although it is farther.
    staffed.insert(Second);
    const auto second = Admit(1);
    ASSERT_TRUE(RunUntil(second, Phase::GoingToCheckout));
    EXPECT_EQ(Committed(second).CheckoutStationId, Second);
    // An unreachable counter is skipped.
    counters->Unreachable.insert(-3000);
    const auto third = Admit(2);
    ASSERT_TRUE(RunUntil(third, Phase::GoingToCheckout));
    // checkout.b is still staffed at this point, so being reachable outranks being served.
    EXPECT_EQ(Committed(third).CheckoutStationId, Initial);
}

TEST_F(CustomerCheckoutSideTest, AnEmployeeCashierScansOpensThePaymentAndPays) {
    std::vector<EmployeeLaborRecord> growth;
    // Stores the record and returns an event for it, which the plan then carries along with the
    // customer's own event.
    authority->Facilities().EmployeeGrowthSignal = [&](const EmployeeLaborRecord& record) {
        growth.push_back(record);
        return std::optional(Protocol::DomainEventRecord{GrowthEventTypeId, 1, record.SourceId});
    };
    // Must come before Admit, or the customer could pick the other counter and the employee would
    // have nobody to scan for.
    staffed.insert(Second);
    const auto id = Admit(0, 2);
    ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
    ASSERT_EQ(Committed(id).CheckoutStationId, Second);
    // Units reach the counter, then the employee scans one per step.
    for (int i = 0; i < 200 && Committed(id).CheckoutStage != CustomerCheckoutStage::AwaitingPayment; ++i) {
        Run(1);
        // The stage is read again after the step, because the step itself may move the customer
        // on. In any stage but Placing the employee is left idle, so that the payment does not
        // start inside this loop.
        if (Committed(id).CheckoutStage == CustomerCheckoutStage::Placing) {
            EmployeeStep(Second);
        }
    }
    ASSERT_EQ(Committed(id).CheckoutStage, CustomerCheckoutStage::AwaitingPayment);
    // Two units scanned in two employee steps give two records; the payment has not added its own
    // yet.
    EXPECT_EQ(growth.size(), 2u);
    for (const auto& record : growth) {
        EXPECT_EQ(record.Kind, EmployeeWorkKind::Scan);
        EXPECT_EQ(record.EmployeeId, "employee.1");
    }
    // The customer's seed decides the method, so the test has to cope with both paths: WeChat is
    // paid at once, the others need one more step to open the payment.
    const auto method = Committed(id).PaymentMethod;
    if (method != CheckoutPaymentMethod::WeChat) {
        EmployeeStep(Second);  // opens the payment
        EXPECT_TRUE(Committed(id).PaymentOpen);
    }
    const auto paid = EmployeeStep(Second);
    // Completion and sales totals must arrive in one commit, not in two that a client could see
    // apart.
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].Customer->CheckoutStage, CustomerCheckoutStage::Completed);
    ASSERT_TRUE(paid[0].Sales.has_value());
    EXPECT_EQ(paid[0].Sales->Transactions, 1);
    EXPECT_EQ(growth.back().Kind, EmployeeWorkKind::Checkout);
    EXPECT_EQ(growth.back().SourceId, "checkout:" + id);
    EXPECT_EQ(day->Sales, std::vector<std::string>{id});
    // 300 steps are 15 seconds, enough for the Completed stage to run out and the customer to
    // leave the shop and be removed.
    Run(300);
    EXPECT_FALSE(authority->FindBehavior(id));
    EXPECT_EQ(mirror->CaptureSales(), authority->CaptureSales());
}

TEST_F(CustomerCheckoutSideTest, ACustomerNobodyServesGoesToAServedCounterAfterItsPatience) {
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < 3; ++i) {
        ids.push_back(Admit(i));
    }
    for (const auto& id : ids) {
        ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
    }
    // Nobody serves: by load they spread over both counters.
    std::map<std::string, std::vector<std::string>> at;
    for (const auto& id : ids) {
        at[Committed(id).CheckoutStationId].push_back(id);
    }
    // Three customers spread by load must split two to one, so at least one has to wait behind
    // another at checkout.initial and the moving up is tested as well.
    ASSERT_EQ(at[Initial].size(), 2u);
    // An employee takes checkout.b; the waiting customers at checkout.initial leave for it once their patience
    // (the no-checkout grace) is over, and the one behind moves up first.
    staffed.insert(Second);
    // The grace is turned into steps, with 20 more, or one second, of slack for the customers who
    // change counters after it. With a grace of 10 seconds this would be 10000 / 50 + 20 = 220
    // steps.
    const auto patience = CustomerEntityAuthorityRuntime::SecondsToMilliseconds(balance->NoCheckoutGraceSeconds());
    Run(patience / 50 + 20);
    for (const auto& id : ids) {
        EXPECT_EQ(Committed(id).CheckoutStationId, Second) << id;
    }
    // Position in the captured queue and the committed QueueIndex must match, which rules out gaps
    // and duplicate places after the customers have joined from elsewhere.
    const auto queue = authority->CaptureQueue(Second);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(Committed(queue[i]).QueueIndex, static_cast<std::int32_t>(i));
    }
    EXPECT_TRUE(authority->CaptureQueue(Initial).empty());
    EXPECT_EQ(mirror->Capture().ActiveCustomers, authority->CaptureSnapshot().ActiveCustomers);
}

TEST_F(CustomerCheckoutSideTest, AfterTheBusinessDayTheRestLeaveFromTheQueueTailOnePerStep) {
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < 3; ++i) {
        ids.push_back(Admit(i));
    }
    for (const auto& id : ids) {
        ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
    }
    // The expected order: furthest back in a queue first, smaller ids first among equals.
    std::vector<std::string> expected = ids;
    // Worked out before closing begins, while the queues are still complete. With indices 0 and 1
    // at one counter and 0 at the other, the customer at 1 leaves first and the two at 0 follow in
    // id order.
    std::stable_sort(expected.begin(), expected.end(), [this](const std::string& a, const std::string& b) {
        const auto qa = Committed(a).QueueIndex;
        const auto qb = Committed(b).QueueIndex;
        return qa != qb ? qa > qb : Foundation::Text::Utf16OrdinalCompare(a, b) < 0;
    });
    day->Stats.State = StoreDay::Server::CustomerBusinessDayState::Closing;
    // Nothing happens during the closing grace.
    Run(CustomerEntityAuthorityRuntime::ClosingDepartureGraceMilliseconds / 50 - 2);
    // The run above stops two steps, or 100 ms, short of the grace, so a departure seen here came
    // too early.
    for (const auto& id : ids) {
        EXPECT_NE(Committed(id).Phase, Phase::Leaving);
    }
    std::vector<std::string> order;
    for (int step = 0; step < 40 && order.size() < ids.size(); ++step) {
        // Runs a single step per pass so that the order of departures can be read off. Asking for
        // sales totals as well as the outcome keeps a later update of a leaving customer from
        // being counted again.
        for (const auto& commit : CustomerCommits(Run(1))) {
            if (commit.Customer && commit.Customer->Outcome == CustomerShoppingOutcome::ForcedUnpaidExit &&
                commit.Sales) {
                EXPECT_EQ(commit.Customer->ForcedExitReason, CustomerForcedExitReason::SettlementDeadline);
                order.push_back(commit.Customer->EntityId);
            }
        }
    }
    EXPECT_EQ(order, expected);
    Run(300);
    EXPECT_TRUE(authority->CaptureActiveCustomers().empty());
    EXPECT_EQ(day->Departed.size(), ids.size());
    EXPECT_EQ(authority->CaptureSales().ForcedExitCustomers, 3);
    EXPECT_EQ(mirror->CaptureSales(), authority->CaptureSales());
}

TEST_F(CustomerCheckoutSideTest, WithoutAUsableCounterACustomerWaitsWalksAboutAndJoinsOneLater) {
    // Both counters are broken before the customer arrives, so there is no queue to join at any
    // time before the repair.
    counters->Broken = {Initial, Second};
    const auto id = Admit(0);
    ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
    // The phase is WaitingForCheckout even without a counter; the empty station id is what tells
    // this case from a place in a queue.
    EXPECT_EQ(Committed(id).CheckoutStationId, "");
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::NoCheckout);
    EXPECT_TRUE(authority->FindBehavior(id)->WaitingForRepair);
    Run(20);
    ASSERT_FALSE(counters->Walks.empty());
    // The fake world ignores the radius, so this is the check that the balance's value reaches it.
    EXPECT_DOUBLE_EQ(counters->LastRadius, balance->Data().NoCheckoutWalkRadiusMeters);
    counters->Broken.erase(Second);
    Run(20);
    // Only checkout.b was repaired, so the customer has one possible choice, and joining it must
    // also clear the NoCheckout feedback.
    EXPECT_EQ(Committed(id).CheckoutStationId, Second);
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::None);
}

TEST_F(CustomerCheckoutSideTest, MovingACounterWithALongQueueMovesItsCustomersAcrossSeveralSteps) {
    world->Prices[Milk] = 100;
    std::vector<std::string> ids;
    staffed.insert(Initial);  // everyone queues at checkout.initial
    // 16 customers with 32 units each make 512 units in all. The long item lists make each
    // customer's state large, which is what pushes the move beyond one transaction.
    for (std::int32_t i = 0; i < 16; ++i) {
        ids.push_back(Admit(i, 32));
    }
    for (const auto& id : ids) {
        ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout)) << id;
    }
    ASSERT_EQ(authority->CaptureQueue(Initial).size(), ids.size());
    // Without an employee, checkout.initial loses the preference that gathered the whole queue
    // there.
    staffed.clear();
    const auto plan = authority->Facilities().PlanMoveCheckoutStation(Initial);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    const auto first = CustomerCommits(CommitPlan(plan, "counter-moved"));
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.size(), ids.size()) << "a queue this long does not fit one transaction";
    // The sweep moves the rest, one transaction per quiet step.
    std::set<std::string> moved;
    // A set, because a customer may appear in more than one commit and must count once. The
    // stations of this first group are checked at the end, together with the others.
    for (const auto& commit : first) {
        moved.insert(commit.Customer->EntityId);
    }
    // The limit of 400 steps, or 20 seconds, ends the test with a failed count instead of an
    // endless loop if the sweep stalls.
    for (int step = 0; step < 400 && moved.size() < ids.size(); ++step) {
        for (const auto& commit : CustomerCommits(Run(1))) {
            if (commit.Customer && commit.Customer->CheckoutStationId == Second) {
                moved.insert(commit.Customer->EntityId);
            }
        }
    }
    EXPECT_EQ(moved.size(), ids.size());
    for (const auto& id : ids) {
        EXPECT_EQ(Committed(id).CheckoutStationId, Second) << id;
    }
    EXPECT_EQ(mirror->Capture().ActiveCustomers, authority->CaptureSnapshot().ActiveCustomers);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
