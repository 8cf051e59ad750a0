// The presentation's navigation port on the navigation test store: agents on the public areas that walk, hold
// while stopped and are refused past the agent limit.

#include "features/customers/walking/scene/customer_navigation_agents.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/scene_object.hpp"
#include "features/customers/walking/testing/walking_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {
namespace {

using Engine::Vec3;

class CustomerNavigationAgentsTest : public ::testing::Test {
protected:
    explicit CustomerNavigationAgentsTest(int maxAgents = 256) : store(Testing::StoreSettings(maxAgents)) {}

    std::unique_ptr<Client::ICustomerAgent> Create(Vec3 at) {
        return navigation.CreateAgent("c", store.Engine.CreateObject("Customer"), at,
                                      Client::CustomerAgentSettings{.Speed = 1.4f});
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) {
                return true;
            }
            store.World.Step(1.0 / 60.0);
        }
        return false;
    }

    Testing::WalkingStore store;
    CustomerNavigationAgents navigation{store.World};
};

TEST_F(CustomerNavigationAgentsTest, AgentsWalkThePublicAreasOnly) {
    const auto& layout = store.Layout;
    EXPECT_TRUE(navigation.FindNearestPublicPoint(layout.Door, 0.3f).has_value());
    EXPECT_FALSE(navigation.FindNearestPublicPoint(layout.BackRoom, 0.3f).has_value()) << "staff only";
    EXPECT_FALSE(navigation.FindNearestPublicPoint(layout.Door, -1.0f).has_value());

    const auto agent = Create(layout.Door);
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->IsOnMesh());
    EXPECT_FLOAT_EQ(agent->StoppingDistance(), 0.08f);
    EXPECT_FALSE(agent->SetDestination(layout.BackRoom));
    EXPECT_FALSE(agent->SetCompletePath(layout.BackRoom));
    EXPECT_FALSE(agent->HasPath());

    ASSERT_TRUE(agent->SetDestination(layout.MiddleAisleBack));
    EXPECT_TRUE(agent->HasPath());
    bool moved = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            moved |= glm::length(agent->Velocity()) > 0.5f;
            return !agent->IsPathPending() && agent->IsPathComplete() &&
                   glm::length(agent->Position() - layout.MiddleAisleBack) <= 0.16f;
        },
        30.0));
    EXPECT_TRUE(moved);

    ASSERT_TRUE(agent->SetCompletePath(layout.WestAisleBack));
    agent->ResetPath();
    EXPECT_FALSE(agent->HasPath());
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->IsOnMesh());
    EXPECT_TRUE(agent->Warp(layout.Door));
    EXPECT_TRUE(agent->IsEnabled());
}

TEST_F(CustomerNavigationAgentsTest, AStoppedAgentHoldsItsDestinationUntilItIsLetGo) {
    const auto& layout = store.Layout;
    const auto agent = Create(layout.WestPortal);
    ASSERT_TRUE(agent->SetDestination(layout.WestAisleBack));
    RunUntil([] { return false; }, 2.0);
    agent->SetStopped(true);
    EXPECT_TRUE(agent->IsStopped());
    EXPECT_EQ(agent->Velocity(), Vec3(0.0f));
    const Vec3 held = agent->Position();
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(agent->Position(), held);
    EXPECT_TRUE(agent->HasPath());

    // A new destination while stopped waits too.
    ASSERT_TRUE(agent->SetDestination(layout.MiddleAisleBack));
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(agent->Position(), held);
    agent->SetStopped(false);
    ASSERT_TRUE(RunUntil([&] { return glm::length(agent->Position() - layout.MiddleAisleBack) <= 0.16f; }, 40.0));
}

class CustomerNavigationAgentLimitTest : public CustomerNavigationAgentsTest {
protected:
    CustomerNavigationAgentLimitTest() : CustomerNavigationAgentsTest(1) {}
};

TEST_F(CustomerNavigationAgentLimitTest, PastTheAgentLimitNoAgentIsMadeUntilOneGoes) {
    auto first = Create(store.Layout.Door);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Create(store.Layout.Door), nullptr);
    first.reset();
    EXPECT_EQ(store.World.AgentCount(), 0u);
    EXPECT_NE(Create(store.Layout.Door), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Walking
