// A whole business day on the host: the real customer day drives the customer entity authority through its adapter,
// customers walk by the headless walker, and the day settles with every customer served or sent out.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/customers/day/customer_entity_day_adapter.hpp"
#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "features/customers/server/headless_customer_walker.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using StoreDay::Server::CustomerBusinessDayState;

constexpr const char* Unstaffed = "checkout.initial";
constexpr const char* Staffed = "checkout.b";

// The demand source's products on shelves, two counters, walking by the headless walker.
class StoreWorld final : public FakeCustomerWorld,
                         public ICustomerCheckoutStationsWorld,
                         public ICustomerPositionWorld {
public:
    StoreWorld() {
        for (int i = 0; i < 6; ++i) {
            const std::string id = "p0" + std::to_string(i);
            Prices[id] = 100 * (i + 1);
            Markets[id] = 100 * (i + 1);
            Costs[id] = 50 * (i + 1);
            Shelves[id] = {"shelf." + id, "lane." + id, id, {-2000 + 800 * i, 0, 3000}};
        }
    }
    bool HasCustomerArrived(std::string_view id, const CustomerWorldPoint& target) override {
        return Walker.HasCustomerArrived(id, target);
    }
    bool TryGetCustomerPosition(std::string_view id, CustomerWorldPoint& point) override {
        return Walker.TryGetCustomerPosition(id, point);
    }
    std::vector<std::string> GetOpenCheckoutStationIds() override { return {Unstaffed, Staffed}; }
    bool TryGetCheckoutQueuePoint(std::string_view station, std::int32_t index, CustomerWorldPoint& point) override {
        point = {station == Staffed ? -3000 : 3000, 0, 900 * index};
        return true;
    }
    bool IsPlayerNearCheckout(std::string_view, std::string_view) override { return false; }

    HeadlessCustomerWalker Walker{Spawn};
};

class CustomerDayHostTest : public ::testing::Test {
protected:
    CustomerDayHostTest() {
        entities = std::make_unique<CustomerEntityAuthorityRuntime>(
            std::make_shared<CustomerEntityDayAdapter>(rig.Module), rig.Catalog, world);
        entities->Register(&server);
        driver.Ready("p1");
        auto& facilities = entities->Facilities();
        facilities.EmployeeStaffingQuery = [this](std::string_view station) {
            return employeeAtWork && station == Staffed;
        };
        facilities.EmployeeAssignmentValidator = [this](std::string_view employee, std::string_view station) {
            return employeeAtWork && employee == "employee.1" && station == Staffed;
        };
        const auto station = facilities.PlanCreateCheckoutStation(Staffed);
        server.Commands().EnqueueSystemPlan("build-counter", station);
        Tick();
        rig.Authority->OpenPreparedDay(rig.Authority->PrepareDay(0, 77, 1));
    }

    void Tick() {
        for (const auto& commit : driver.Tick().Commits) {
            for (const auto& event : commit.Events) {
                if (event->TypeId == CustomerEntityWireContract::CommitEventTypeId) {
                    EXPECT_NO_THROW(mirror->Apply(event->Payload.value_or("")));
                }
            }
        }
    }
    // One fixed step: the walker, the customer day with its customers, an employee step, the processor.
    void Step() {
        world->Walker.Advance(50, entities->CaptureActiveCustomers());
        rig.Step(0.05);
        if (employeeAtWork) {
            const auto plan = entities->Facilities().PlanEmployeeCheckout("employee.1", Staffed);
            if (plan.Accepted() && !plan.Events().empty() && server.Commands().QueuedSystemPlanCount() == 0) {
                server.Commands().EnqueueSystemPlan("employee-step", plan);
            }
        }
        Tick();
        ASSERT_FALSE(server.Commands().IsFaulted());
    }

    CustomerDayRig rig;
    std::shared_ptr<StoreWorld> world = std::make_shared<StoreWorld>();
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 30.0, 2048, 4194304};
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver driver{server};
    std::unique_ptr<CustomerEntityAuthorityRuntime> entities;
    std::shared_ptr<Client::CustomerEntityReplica> mirror = std::make_shared<Client::CustomerEntityReplica>();
    bool employeeAtWork = false;
};

TEST_F(CustomerDayHostTest, EveryCustomerIsServedOrSentOutAndTheDaySettles) {
    struct Case {
        const char* Name;
        std::int32_t EmployeeFromSecond;  // -1: nobody serves all day
    };
    for (const auto& test : std::vector<Case>{{"an employee comes in late", 60}, {"nobody serves", -1}}) {
        SCOPED_TRACE(test.Name);
        const std::int32_t day = rig.Catalog->BusinessDayDurationSeconds();
        std::int32_t steps = 0;
        std::set<std::string> queuedAtUnstaffed;
        while (rig.Authority->State() != CustomerBusinessDayState::Completed && steps < (day + 400) * 20) {
            employeeAtWork = test.EmployeeFromSecond >= 0 && steps >= test.EmployeeFromSecond * 20;
            Step();
            ++steps;
            for (const auto& id : entities->CaptureQueue(Unstaffed)) {
                queuedAtUnstaffed.insert(id);
            }
        }
        ASSERT_EQ(rig.Authority->State(), CustomerBusinessDayState::Completed) << "the day never settled";
        const auto statistics = rig.Authority->Statistics();
        const auto sales = entities->CaptureSales();
        EXPECT_GT(statistics.EnteredCustomers, 0);
        EXPECT_EQ(statistics.DepartedCustomers, statistics.EnteredCustomers);
        EXPECT_TRUE(entities->CaptureActiveCustomers().empty());
        EXPECT_EQ(mirror->CaptureSales(), sales);
        EXPECT_EQ(mirror->ActiveCount(), 0);
        if (test.EmployeeFromSecond >= 0) {
            // The early customers queued at the counter nobody serves and went over once the employee came.
            EXPECT_FALSE(queuedAtUnstaffed.empty());
            EXPECT_GT(sales.Transactions, 0);
            EXPECT_EQ(sales.ForcedExitCustomers, 0);
        } else {
            EXPECT_EQ(sales.Transactions, 0);
            EXPECT_GT(sales.ForcedExitCustomers, 0) << "the customers left after the day's closing grace";
        }
        // The next day: the same store again.
        if (test.EmployeeFromSecond >= 0) {
            employeeAtWork = false;
            rig.Authority->OpenPreparedDay(rig.Authority->PrepareDay(0, 78, 2));
        }
    }
}

TEST_F(CustomerDayHostTest, TheCustomersAndTheBusinessClockKeepTheRealRateBesideAnotherFeaturesPlans) {
    // Another feature queues a plan on every step, so the queue holds a plan whenever the customers' step would run.
    namespace Commands = ::Quorvane::Pellowick::Server::Commands;
    auto otherFeature = rig.Module->SimulationTicked().Subscribe([this](std::int32_t) {
        server.Commands().EnqueueSystemPlan(
            "other-feature", Commands::AuthorityCommandPlan::Accept(
                                 [] {}, {Networking::Protocol::DomainEventRecord{9000, 1, std::string("{}")}}));
    });
    std::int32_t customers = 0;
    auto customersTicked = rig.Module->CustomersTicked().Subscribe([&](std::int32_t ms) { customers += ms; });
    constexpr std::int32_t Steps = 400;
    for (std::int32_t step = 0; step < Steps; ++step) {
        Step();
    }
    ASSERT_GT(rig.Authority->Statistics().EnteredCustomers, 0);  // customers planned their own steps too
    // At most the last two steps' time is still waiting (captured, or carried to the next capture).
    EXPECT_GE(customers, (Steps - 2) * 50);
    EXPECT_GE(rig.Authority->ElapsedMilliseconds(), (Steps - 2) * 50);
    EXPECT_LE(rig.Authority->ElapsedMilliseconds(), Steps * 50);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
