// The presentation's navigation port on the navigation test store: agents walk as CustomerWalking walkers (public
// areas only, pause and walk on, past the agent limit without a crowd agent), and the presented host store follows
// them, so a customer inside a newly placed obstacle gets out.

#include "features/customers/walking/scene/customer_navigation_agents.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/walking/testing/walking_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {
namespace {

using Engine::Vec3;

constexpr float Frame = 1.0f / 60.0f;

// Distance on the floor in metres, with height left out.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The other fields keep their defaults, under which the tests expect the walker to walk; a pause
// has to be set on top.
Client::CustomerWalkOrder To(Vec3 target) {
    Client::CustomerWalkOrder order;
    order.Target = target;
    order.Speed = 1.4f;
    return order;
}

class CustomerNavigationAgentsTest : public ::testing::Test {
protected:
    // The agent limit is a parameter so that a derived fixture can build the same store with a
    // smaller crowd.
    explicit CustomerNavigationAgentsTest(int maxAgents = 256) : store(Testing::StoreSettings(maxAgents)) {}

    // The condition is asked before each step. A condition that is never true simply runs the
    // whole time, and the false result is then ignored on purpose.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += Frame) {
            if (done()) {
                return true;
            }
            store.World.Step(Frame);
            navigation.Tick(Frame);
        }
        return false;
    }

    Testing::WalkingStore store;
    // Built on the store's world, hence declared after it. The agents are locals of the test
    // bodies and so are gone before this object, which their destructors still need.
    CustomerNavigationAgents navigation{store.World};
};

TEST_F(CustomerNavigationAgentsTest, AgentsWalkThePublicAreasOnlyAndAnswerArrival) {
    const auto& layout = store.Layout;
    EXPECT_TRUE(navigation.FindNearestPublicPoint(layout.Door, 0.3f).has_value());
    EXPECT_FALSE(navigation.FindNearestPublicPoint(layout.BackRoom, 0.3f).has_value()) << "staff only";
    // The door was found with a positive radius just above, so this refusal comes from the
    // negative radius alone.
    EXPECT_FALSE(navigation.FindNearestPublicPoint(layout.Door, -1.0f).has_value());

    const auto agent = navigation.CreateAgent("c", layout.Door, To(layout.MiddleAisleBack));
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(navigation.Walking().ActiveCount(), 1u);
    // Collected on every frame during the walk, because one look at the end would only show the
    // walker at rest.
    bool moved = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            moved |= agent->Pose().Moving;
            // Asks for the place the walking resolves the target to, which may differ a little
            // from the layout's point; the distance check below then bounds that difference to 16
            // cm.
            return agent->HasReachedTarget(navigation.Walking().ResolveTarget(layout.MiddleAisleBack));
        },
        30.0));
    EXPECT_TRUE(moved);
    EXPECT_TRUE(agent->Pose().Arrived);
    EXPECT_LE(Flat(agent->Pose().Position, layout.MiddleAisleBack), 0.16f);
    // Arrival belongs to one target: standing still after a finished walk doesn't count for
    // another place.
    EXPECT_FALSE(agent->HasReachedTarget(layout.WestAisleBack));

    // The staff room is not walked into.
    agent->Apply(To(layout.BackRoom));
    // Ten seconds are run in full, as there is no arrival to wait for. What counts is that the
    // walker then still stands on public floor.
    RunUntil([] { return false; }, 10.0);
    EXPECT_TRUE(navigation.FindNearestPublicPoint(agent->Pose().Position, 0.05f).has_value());
    EXPECT_FALSE(agent->HasReachedTarget(layout.BackRoom));
}

TEST_F(CustomerNavigationAgentsTest, AnAgentThatMayNotWalkStandsAndWalksOnWhenLetGo) {
    const auto& layout = store.Layout;
    const auto agent = navigation.CreateAgent("c", layout.WestPortal, To(layout.WestAisleBack));
    // Two seconds at 1.4 m/s cover at most 2.8 m, enough to get the walker going before it is told
    // to stop.
    RunUntil([] { return false; }, 2.0);
    Client::CustomerWalkOrder paused = To(layout.WestAisleBack);
    paused.MayWalk = false;
    agent->Apply(paused);
    // Taken right after the pause. A walker that went on could cover up to 1.4 m in the next
    // second, far beyond the 5 cm allowed.
    const Vec3 held = agent->Pose().Position;
    RunUntil([] { return false; }, 1.0);
    EXPECT_LE(Flat(agent->Pose().Position, held), 0.05f);
    EXPECT_FALSE(agent->Pose().Moving);

    agent->Apply(To(layout.MiddleAisleBack));
    ASSERT_TRUE(RunUntil(
        [&] { return agent->HasReachedTarget(navigation.Walking().ResolveTarget(layout.MiddleAisleBack)); }, 40.0));
}

// Both agents carry the id "c" but have walkers under different keys, so dropping the first must
// leave the second one's walk untouched.
TEST_F(CustomerNavigationAgentsTest, AgentsMadeAgainForOneCustomerWalkApart) {
    auto first = navigation.CreateAgent("c", store.Layout.Door, To(store.Layout.Door));
    auto second = navigation.CreateAgent("c", store.Layout.Door, To(store.Layout.MiddleAisleBack));
    EXPECT_EQ(navigation.Walking().ActiveCount(), 2u);
    first.reset();
    EXPECT_EQ(navigation.Walking().ActiveCount(), 1u);
    ASSERT_TRUE(RunUntil(
        [&] { return second->HasReachedTarget(navigation.Walking().ResolveTarget(store.Layout.MiddleAisleBack)); },
        30.0));
}

class CustomerNavigationAgentLimitTest : public CustomerNavigationAgentsTest {
protected:
    CustomerNavigationAgentLimitTest() : CustomerNavigationAgentsTest(1) {}
};

TEST_F(CustomerNavigationAgentLimitTest, PastTheAgentLimitAWalkerStillArrivesAndAGoneAgentFreesItsCrowdAgent) {
    auto first = navigation.CreateAgent("a", store.Layout.Door, To(store.Layout.Door));
    auto second = navigation.CreateAgent("b", store.Layout.Door, To(store.Layout.MiddleAisleBack));
    ASSERT_NE(second, nullptr);
    // Two walkers exist, but the limit of one leaves the second without a crowd agent; its arrival
    // below shows that it gets there all the same.
    EXPECT_EQ(store.World.AgentCount(), 1u);
    ASSERT_TRUE(RunUntil(
        [&] { return second->HasReachedTarget(navigation.Walking().ResolveTarget(store.Layout.MiddleAisleBack)); },
        30.0));
    first.reset();
    second.reset();
    // Removing the walkers has to give back the crowd agent the first one held, or the world would
    // stay full.
    EXPECT_EQ(store.World.AgentCount(), 0u);
}

// The presented store on the host: CustomerPresentationSceneRoot over these agents on the test store.
TEST(CustomerPresentedHostTest, ACustomerInsideANewlyPlacedLargeObstacleIsRecoveredAndWalksOn) {
    // The world and the agents outlive the rig's binding.
    Engine::Navigation::NavigationWorld world(Testing::StoreSettings());
    CustomerNavigationAgents navigation(world);
    Client::Testing::CustomerSceneRig rig;
    const auto layout = Engine::Navigation::Testing::BuildTestStore(rig.Engine, world.Areas().IndexOf("StaffOnly"));
    rig.Engine.Physics().SyncTransforms();
    world.Build(rig.Engine.Scenes().ActiveScene(), layout.Profile);
    rig.HostNavigation = &navigation;
    rig.Bind();
    // The world steps before the rig's frame, the order the navigation's Tick asks for. The test
    // makes no Tick call of its own.
    const auto run = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += Frame) {
            world.Step(Frame);
            rig.Frame(Frame);
        }
    };

    const Vec3 spot(0.0f, 0.0f, 5.0f);
    auto customer = Client::Testing::Customer(0, 8, Shared::CustomerActivityPhase::Browsing, spot);
    rig.Enter(customer);
    run(0.5f);
    // Shows that the customer stays at its spot on its own, so a later move can be put down to the
    // obstacle.
    ASSERT_LE(Flat(rig.PositionOf(customer.EntityId), spot), 0.05f);
    // Half extents: around the spot the box reaches from -1.2 to 1.2 in x and from 3.5 to 6.5 in
    // z. Its centre is raised by its half height of 1 m, so it stands on the floor.
    const Vec3 half(1.2f, 1.0f, 1.5f);
    const auto obstacle = world.AddBoxObstacle(spot + Vec3(0.0f, 1.0f, 0.0f), half);
    ASSERT_TRUE(obstacle.has_value());

    run(5.0f);
    const Vec3 found = rig.PositionOf(customer.EntityId);
    // 1.2 m is the shortest way from the middle of the box to a side, so a customer that got out
    // must be farther away than that.
    EXPECT_GT(Flat(found, spot), half.x) << "out of the box";
    EXPECT_TRUE(navigation.FindNearestPublicPoint(found, 0.01f).has_value()) << "on the public mesh";
    // Exactly one recovery in five seconds: the first has to work and must not set off another.
    EXPECT_EQ(navigation.Walking().Counters().WideRecoveries, 1);

    customer.Phase = Shared::CustomerActivityPhase::GoingToShelf;
    customer.TargetXMillimeters = static_cast<std::int32_t>(layout.MiddleAisleBack.x * 1000.0f);
    customer.TargetZMillimeters = static_cast<std::int32_t>(layout.MiddleAisleBack.z * 1000.0f);
    rig.Update(customer);
    // Built back from the whole millimetres, not from the layout, because the cast above cuts off
    // fractions: 1.2345 m is sent as 1234 and has to be asked for as 1.234.
    const Vec3 target(static_cast<float>(customer.TargetXMillimeters) / 1000.0f, 0.0f,
                      static_cast<float>(customer.TargetZMillimeters) / 1000.0f);
    bool reached = false;
    // Looks every half second, at most sixty times, and stops at the first arrival.
    for (float t = 0.0f; t < 30.0f && !reached; t += 0.5f) {
        run(0.5f);
        reached = rig.Root->HasReachedTarget(customer.EntityId, target);
    }
    EXPECT_TRUE(reached) << "walks on from there";
    EXPECT_LE(Flat(rig.PositionOf(customer.EntityId), target), 0.16f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Walking
