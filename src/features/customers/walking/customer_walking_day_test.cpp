// A whole business day on the host with walking customers: the real customer day drives the customer entity
// authority, whose world is the navigation test store; every customer walks as a navigation agent fed by the
// published customer commits, an employee serves the counter, and the day settles.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/customers/day/customer_entity_day_adapter.hpp"
#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/customers/walking/navigation_customer_walker.hpp"
#include "features/customers/walking/testing/walking_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {
namespace {

using namespace Shared;
using Server::CustomerWorldPoint;
using StoreDay::Server::CustomerBusinessDayState;
namespace Points = Testing::StorePoints;

// Shared by the staffing query, the assignment validator and the checkout plan in Step. The
// validator accepts only this station together with Employee, so the three uses must keep naming
// the same pair.
constexpr const char* Counter = "checkout.initial";
constexpr const char* Employee = "employee.1";

// The shop on the navigation test store; walking, arrivals, positions, travel, reachability and waiting walks
// are the navigation walker's.
class NavigationStoreWorld final : public Server::Testing::FakeCustomerWorld,
                                   public Server::ICustomerSpawnWorld,
                                   public Server::ICustomerCheckoutQueueWorld,
                                   public Server::ICustomerPositionWorld,
                                   public Server::ICustomerTravelWorld,
                                   public Server::ICustomerCheckoutReachabilityWorld,
                                   public Server::ICustomerWaitingWalkWorld {
public:
    // Takes the walker by reference and doesn't own it, so the walker must outlive this world. The
    // fixture declares the walker first for that reason.
    explicit NavigationStoreWorld(NavigationCustomerWalker& walker) : Walker(walker) {
        Spawn = Points::WestPortal;
        Entry = Points::Entry;
        Exit = Points::EastPortal;
        Checkout = Points::CheckoutHead;
        // Each pair is passed to ShelfPoint, and the first number also picks the shelf: below 2 is
        // shelf.a, otherwise shelf.b. That puts p00, p01 and p04 on shelf.a and p02, p03 and p05
        // on shelf.b, three each.
        const int faces[6][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 2}, {2, 0}};
        for (int i = 0; i < 6; ++i) {
            const std::string id = "p0" + std::to_string(i);
            // Price and market value are equal and cost is half of them: p03 gets 400, 400 and
            // 200.
            Prices[id] = 100 * (i + 1);
            Markets[id] = 100 * (i + 1);
            Costs[id] = 50 * (i + 1);
            Shelves[id] = {faces[i][0] < 2 ? "shelf.a" : "shelf.b", "lane." + id, id,
                           Points::ShelfPoint(faces[i][0], faces[i][1])};
        }
    }

    // Odd seeds start at the east portal, even ones at the west. Exit is the east portal for
    // everyone, so some customers leave where they came in and others cross the store. Declaring
    // this overload would hide the base's others; the using-declaration keeps them callable.
    bool TryGetSpawnPoint(std::uint64_t seed, CustomerWorldPoint& point) override {
        point = seed % 2 == 1 ? Points::EastPortal : Points::WestPortal;
        return true;
    }
    using FakeCustomerWorld::TryGetSpawnPoint;
    bool TryGetCheckoutQueuePoint(std::int32_t index, CustomerWorldPoint& point) override {
        point = Points::QueuePoint(index);
        return true;
    }
    // Answers from the walking agent itself, so the customer day sees an arrival only when the
    // walker reports one for this exact target.
    bool HasCustomerArrived(std::string_view id, const CustomerWorldPoint& target) override {
        return Walker.HasCustomerArrived(id, target);
    }
    bool TryGetCustomerPosition(std::string_view id, CustomerWorldPoint& point) override {
        return Walker.TryGetCustomerPosition(id, point);
    }
    bool TryGetTravelDistanceMillimeters(const CustomerWorldPoint& from, const CustomerWorldPoint& to,
                                         std::int64_t& distance) override {
        return Walker.TryGetTravelDistanceMillimeters(from, to, distance);
    }
    bool CanReachCheckout(const CustomerWorldPoint& origin, const CustomerWorldPoint& destination) override {
        return Walker.CanReachCheckout(origin, destination);
    }
    bool TryGetWaitingWalkPoint(const CustomerWorldPoint& origin, std::uint64_t seed, double radius,
                                CustomerWorldPoint& point) override {
        return Walker.TryGetWaitingWalkPoint(origin, seed, radius, point);
    }

    NavigationCustomerWalker& Walker;
};

// With no variation the planned count is exactly 30, which the test asserts first. The active
// limit equals that count, so it never has to hold a customer back.
std::shared_ptr<CustomerBalanceCatalog> ThirtyCustomers() {
    return Server::Testing::MakeCatalog([](Json::Value& row) {
        Server::Testing::SetNumber(row, "BaseDailyCustomerCount", "30");
        Server::Testing::SetNumber(row, "DailyCustomerVariationPercent", "0");
        Server::Testing::SetNumber(row, "MaxActiveCustomers", "30");
    });
}

// A walk that ends on arrival: the phase that follows a walk to the entrance, a shelf or the queue.
bool EndsByArrival(const CustomerEntityStateDto& before, const CustomerEntityStateDto& after) {
    switch (before.Phase) {
        case CustomerActivityPhase::Entering:
            // Any later phase counts as having come in, unless the forced exit reason changed in
            // the same commit: then the walk was cut short and says nothing about arrival.
            return after.Phase != CustomerActivityPhase::Entering && after.ForcedExitReason == before.ForcedExitReason;
        case CustomerActivityPhase::GoingToShelf:
            return after.Phase == CustomerActivityPhase::InspectingShelf;
        case CustomerActivityPhase::GoingToCheckout:
            return after.Phase == CustomerActivityPhase::WaitingForCheckout;
        default:
            // Every other phase, including a walk out of the store, is left out of the walk count.
            return false;
    }
}

class CustomerWalkingDayTest : public ::testing::Test {
protected:
    CustomerWalkingDayTest() {
        // Asks the world rather than choosing a portal itself, so both sides place a seed's
        // customer at the same point. The world member is constructed after the walker, so it may
        // be read only when the callback runs, not while it is being set.
        walker.SpawnPoint = [this](std::uint64_t seed) -> std::optional<CustomerWorldPoint> {
            CustomerWorldPoint point;
            world->TryGetSpawnPoint(seed, point);
            return point;
        };
        walker.ExitPoint = [this]() -> std::optional<CustomerWorldPoint> { return world->Exit; };
        entities = std::make_unique<Server::CustomerEntityAuthorityRuntime>(
            std::make_shared<Server::CustomerEntityDayAdapter>(rig.Module), rig.Catalog, world);
        entities->Register(&server);
        driver.Ready("p1");
        auto& facilities = entities->Facilities();
        facilities.EmployeeStaffingQuery = [](std::string_view station) { return station == Counter; };
        facilities.EmployeeAssignmentValidator = [](std::string_view employee, std::string_view station) {
            return employee == Employee && station == Counter;
        };
        // Runs last, once the runtime is registered and both employee callbacks are set, so the
        // open day never meets a half-configured store.
        rig.Authority->OpenPreparedDay(rig.Authority->PrepareDay(0, 91, 1));
    }

    // One fixed step: the navigation and the walkers, the customer day with its customers, an employee step, the
    // processor, then the published customer commits reach the walker.
    void Step() {
        // The order matters: agents move first, then the walker reads their new positions, and
        // only then does the customer day ask who has arrived. At 0.05 s a step, 20 steps make one
        // simulated second, which the loop bounds in the test rely on.
        store.World.Step(0.05);
        walker.Tick(0.05);
        rig.Step(0.05);
        const auto plan = entities->Facilities().PlanEmployeeCheckout(Employee, Counter);
        // Queues nothing while an earlier system plan is still waiting, so the same employee step
        // isn't submitted twice. Plans without events are skipped.
        if (plan.Accepted() && !plan.Events().empty() && server.Commands().QueuedSystemPlanCount() == 0) {
            server.Commands().EnqueueSystemPlan("employee-step", plan);
        }
        for (const auto& commit : driver.Tick().Commits) {
            for (const auto& event : commit.Events) {
                if (event && event->TypeId == CustomerEntityWireContract::CommitEventTypeId) {
                    std::optional<CustomerEntityCommitDto> dto;
                    // A fatal assertion leaves only Step, not the test, so the calling loop checks
                    // HasFatalFailure itself.
                    ASSERT_TRUE(CustomerJson::TryRead(event->Payload.value_or(""), dto));
                    // Must come before Apply. Applying the commit gives the walker its next order,
                    // and an arrival check against the old target would then fail because the
                    // order's target no longer matches.
                    Observe(*dto);
                    walker.Apply(*dto);
                }
            }
        }
        ASSERT_FALSE(server.Commands().IsFaulted());
    }

    // Counts the walks that ended and those that ended without the walker standing at the target.
    void Observe(const CustomerEntityCommitDto& commit) {
        if (!commit.Customer) {
            return;
        }
        const auto& next = *commit.Customer;
        if (commit.Kind == CustomerEntityChangeKind::Entered) {
            entered.insert(next.EntityId);
        }
        // A customer's first commit finds no earlier state here, so it can't end a walk.
        const auto previous = committed.find(next.EntityId);
        if (previous != committed.end() && EndsByArrival(previous->second, next)) {
            ++walks;
            // The target comes from the earlier state, because the new one may already point at
            // the next destination.
            const CustomerWorldPoint target{previous->second.TargetXMillimeters, previous->second.TargetYMillimeters,
                                            previous->second.TargetZMillimeters};
            if (!walker.HasCustomerArrived(next.EntityId, target)) {
                ++fallbacks;
                // Marks the test as failed but lets it run on, so the totals still cover the whole
                // day.
                ADD_FAILURE() << next.EntityId << " ended a walk in phase " << static_cast<int>(previous->second.Phase)
                              << " away from its target";
            }
        }
        if (commit.Kind == CustomerEntityChangeKind::Departed) {
            committed.erase(next.EntityId);
        } else {
            // Stored only after the comparison above, which needs the state from before this
            // commit.
            committed.insert_or_assign(next.EntityId, next);
        }
    }

    // Members are destroyed in reverse order, so this declaration order lets the walker remove its
    // agents while the navigation world still exists, and the entity runtime go before the server
    // it registered with.
    Testing::WalkingStore store;
    NavigationCustomerWalker walker{store.World};
    Server::Testing::CustomerDayRig rig{ThirtyCustomers()};
    std::shared_ptr<NavigationStoreWorld> world = std::make_shared<NavigationStoreWorld>(walker);
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 30.0, 2048, 4194304};
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver driver{server};
    std::unique_ptr<Server::CustomerEntityAuthorityRuntime> entities;
    std::map<std::string, CustomerEntityStateDto> committed;
    std::set<std::string> entered;
    int walks = 0;
    int fallbacks = 0;
};

TEST_F(CustomerWalkingDayTest, AWholeDayOfThirtyWalkingCustomersSettlesWithEveryWalkEndingAtItsTarget) {
    ASSERT_EQ(rig.Authority->Statistics().PlannedArrivals, 30);
    const std::int32_t day = rig.Catalog->BusinessDayDurationSeconds();
    std::int32_t steps = 0;
    std::size_t mostWalkers = 0;
    // Bounds the loop at 400 simulated seconds past the length of the day: a 600 s day would stop
    // after 20000 steps. A day that never completes then fails the assertion below instead of
    // hanging.
    while (rig.Authority->State() != CustomerBusinessDayState::Completed && steps < (day + 400) * 20) {
        Step();
        ++steps;
        mostWalkers = std::max(mostWalkers, walker.Walking().ActiveCount());
        if (HasFatalFailure()) {
            return;
        }
    }
    ASSERT_EQ(rig.Authority->State(), CustomerBusinessDayState::Completed) << "the day never settled";
    const auto statistics = rig.Authority->Statistics();
    EXPECT_EQ(statistics.EnteredCustomers, 30);
    EXPECT_EQ(statistics.DepartedCustomers, statistics.EnteredCustomers);
    // Compares two sources: ids collected from published commits and the day's own statistics. The
    // set counts an id once even if its entry were published again.
    EXPECT_EQ(static_cast<std::int32_t>(entered.size()), statistics.EnteredCustomers);
    EXPECT_TRUE(entities->CaptureActiveCustomers().empty());
    EXPECT_GT(entities->CaptureSales().Transactions, 0);

    // Every customer walked in on its own agent, and (nearly) every walk ended with the customer at its target.
    EXPECT_GE(walks, statistics.EnteredCustomers * 2) << "to the door and on to shelves and the counter";
    // Integer form of "under one percent": 1 of 150 passes (100 < 150), 2 of 150 does not (200).
    // It also fails when no walk was counted.
    EXPECT_LT(fallbacks * 100, walks) << fallbacks << " of " << walks << " walks ended by the arrival wait";
    EXPECT_GE(walker.Walking().Counters().Arrivals, walks - fallbacks);
    // Shows that walkers shared the store at some moment and didn't merely pass through one at a
    // time.
    EXPECT_GT(mostWalkers, 1u);
    // Retiring walkers aren't in this count, so it can be zero while departed customers are still
    // on their way out.
    EXPECT_EQ(walker.Walking().ActiveCount(), 0u);
    EXPECT_EQ(walker.Walking().Counters().Relocations, 0);

    // The departed walk out and are gone from the street.
    for (int i = 0; i < 60 * 20 && walker.Walking().RetiringCount() > 0; ++i) {
        // Allows up to 1200 steps, or 60 s. That is less than the 120 s lifetime bound, so a
        // walker that has only just begun to retire can't pass by timing out on that bound.
        Step();
    }
    EXPECT_EQ(walker.Walking().RetiringCount(), 0u);
    // Checks the navigation world itself: dropping a walker must also have removed its agent.
    EXPECT_EQ(store.World.AgentCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Walking
