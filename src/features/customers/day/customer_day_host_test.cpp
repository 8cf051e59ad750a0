// A whole business day on the host: the real customer day drives the customer entity authority through its adapter,
// customers walk by the headless walker, and the day settles with every customer served or sent out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// The default table, or a crowded 60 s day: 480 arrivals shared out by the traffic phases, up to 60 inside at once.
std::shared_ptr<CustomerBalanceCatalog> CrowdedCatalog() {
    return MakeCatalog([](Json::Value& row) {
        const std::int64_t day = *Tables::Child(row, "BusinessDayDurationSeconds").AsInteger<std::int64_t>();
        Tables::Set(row, "BusinessDayDurationSeconds", Json::Value::Integer(60));
        for (auto& phase : Tables::Child(row, "TrafficPhases").Items()) {
            for (const char* bound : {"StartSecond", "EndSecond"}) {
                const auto second = *Tables::Child(phase, bound).AsInteger<std::int64_t>();
                Tables::Set(phase, bound, Json::Value::Integer(second * 60 / day));
            }
        }
        Tables::Set(row, "MaxActiveCustomers", Json::Value::Integer(60));
        Tables::Set(row, "BaseDailyCustomerCount", Json::Value::Integer(480));
        Tables::Set(row, "MaximumDailyPlan", Json::Value::Integer(512));
    });
}

class CustomerDayHostTest : public ::testing::Test {
protected:
    explicit CustomerDayHostTest(std::shared_ptr<CustomerBalanceCatalog> catalog = MakeCatalog()) : rig(catalog) {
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
                    for (const char c : event->Payload.value_or("")) {
                        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;  // FNV-1a
                    }
                    ++customerCommits;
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
    // Every customer commit's text so far, folded in order, and their number.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    std::int64_t customerCommits = 0;
};

class CrowdedCustomerDayHostTest : public CustomerDayHostTest {
protected:
    CrowdedCustomerDayHostTest() : CustomerDayHostTest(CrowdedCatalog()) {}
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

// The customers' rules are deterministic for a seed: a crowded day (queues at both counters, the employee from
// second 10, walks, refused and empty shelves, the closing sweep) commits exactly the customer states recorded here.
// A deliberate change of the customers' rules changes these figures; any other change must leave them alone.
TEST_F(CrowdedCustomerDayHostTest, ASeededCrowdedDayCommitsTheRecordedCustomerStates) {
    world->Shelves.erase("p03");  // a product nobody can find
    world->Prices["p04"] = 2000;  // and one most refuse
    std::int32_t steps = 0;
    std::int32_t mostInside = 0;
    while (rig.Authority->State() != CustomerBusinessDayState::Completed && steps < 400 * 20) {
        employeeAtWork = steps >= 10 * 20;
        Step();
        ++steps;
        mostInside = std::max(mostInside, rig.Authority->Statistics().EnteredCustomers -
                                              rig.Authority->Statistics().DepartedCustomers);
    }
    ASSERT_EQ(rig.Authority->State(), CustomerBusinessDayState::Completed);
    EXPECT_GE(mostInside, 40) << "the day was not crowded";
    const auto sales = entities->CaptureSales();
    EXPECT_EQ(sales.Transactions, 23);
    EXPECT_EQ(customerCommits, 2960);
    EXPECT_EQ(digest, 0x27cfec109421bda2ULL);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
