// A street car sweeping through a player knocks the player down with the car's knock-back; a car held at the
// crosswalk knocks nobody down.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/events/server/combat_authority.hpp"
#include "features/events/server/traffic_authority.hpp"
#include "features/events/shared/traffic_flow.hpp"
#include "features/events/testing/combat_world_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Server {
namespace {

using Combat::Server::CombatAuthority;
using Combat::Shared::KnockdownPhase;
using Shared::TrafficFlow;
using Shared::TrafficObstacle;
using Shared::TrafficRoute;

// Joins traffic and combat on one server, with the sweep callback as the link between them. Each
// traffic tick moves the flow, tests the player's body against the stretch each car covered and
// queues a knockdown plan for a hit; the driver then commits it. Player p2 stands at a fixed place
// in the scripted world, so only the cars move.
class TrafficCarHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        rules.ServerReachMeters = 2.0F;
        rules.DownMilliseconds = 2000;
        rules.RecoveryMilliseconds = 1000;
        rules.ProtectionMilliseconds = 1000;
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
        world = std::make_shared<Combat::Testing::ScriptedCombatWorld>();
        // 0.3 to the side of the route's -21.0 and between its two ends, so the car has to pass
        // this spot.
        world->bodies["p:p2"] = {-20.0F, 0.0F, -21.3F};
        combat = std::make_unique<CombatAuthority>(server.get(), world, &rules, nullptr, nullptr);
        // The session's sweep: step the flow, then test every body over each car's travel.
        traffic = std::make_unique<TrafficAuthority>(
            server.get(), [] { return std::string("p1"); }, [] { return true; },
            [this](std::int64_t previous, std::int64_t clock) {
                // Taken before the flow moves, because the hit test needs both ends of the travel;
                // testing the end alone could miss a body passed within one step.
                std::vector<double> before;
                for (const auto& car : flow.Cars()) {
                    before.push_back(car.TravelMilliseconds);
                }
                flow.Tick(clock - previous, clock, obstacles);
                const auto& at = world->bodies["p:p2"];
                for (std::size_t i = 0; i < flow.Cars().size(); ++i) {
                    const auto& route = flow.Routes()[i];
                    if (route.Hits(before[i], flow.Cars()[i].TravelMilliseconds, at[0], at[1], at[2], 0.4F)) {
                        // The route's direction, 1 or -1, becomes the sign of the push along x, so
                        // the player is thrown the way the car drives.
                        auto plan = combat->PlanVehicleHit(false, "p2", static_cast<float>(route.Direction), 0.0F, 2.4F);
                        // The sweep asks again on each step in which the car still touches the
                        // player, and only accepted plans are queued.
                        if (plan.Accepted()) {
                            server->Commands().EnqueueSystemPlan("car-hit", plan);
                        }
                    }
                }
            });
        traffic->CaptureCars = [this](auto& into) { into = flow.Cars(); };
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
    }

    // The traffic tick comes first so that a hit queued by its sweep is there for the driver to
    // commit in the same step.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            traffic->Tick(50);
            driver->Tick();
        }
    }

    // Combat is given this object's address. Declared before combat, it is also destroyed after
    // it.
    DataTables::BroomCombatData rules;
    TrafficFlow flow{{TrafficRoute{-40.0F, 40.0F, -21.0F, 0.0F, 8.0F, 0.0F, 2.0F, 1.0F, 1.5F, 1}}};
    std::vector<TrafficObstacle> obstacles;
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<Combat::Testing::ScriptedCombatWorld> world;
    std::unique_ptr<CombatAuthority> combat;
    std::unique_ptr<TrafficAuthority> traffic;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
};

TEST_F(TrafficCarHitTest, ACarThatReachesAPlayerKnocksThemDownWithTheKnockBack) {
    // Sixty steps of 50 ms give the car 3000 ms to reach the player.
    Run(60);
    ASSERT_EQ(combat->States().size(), 1u);
    const auto state = combat->States()[0];
    EXPECT_EQ(state.TargetId, "p2");
    EXPECT_EQ(state.Phase, KnockdownPhase::Down);
    EXPECT_NEAR(state.Velocity[0], 8.0F, 1e-4);  // 2.4 m along the car in 0.3 s
    EXPECT_EQ(state.Velocity[1], 0.0F);
    EXPECT_EQ(state.Velocity[2], 0.0F);
    EXPECT_TRUE(combat->IsDisabled("p2"));
}

TEST_F(TrafficCarHitTest, ACarHeldForThePersonCrossingHitsNobody) {
    obstacles = {{-20.0F, 0.0F, -21.3F, 0.4F, 0.4F}};  // the player on the crossing holds the car
    Run(200);
    // Shows that the car was really held. Without this check, a car that had not yet arrived would
    // pass the test as well.
    EXPECT_EQ(flow.Cars()[0].Speed, 0.0F);
    EXPECT_TRUE(combat->States().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Server
