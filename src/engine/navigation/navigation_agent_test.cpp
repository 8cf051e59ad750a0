/*
 * Runs agents of a NavigationWorld over a navigation mesh built from a small test store, and
 * checks where they go, how fast, and what refuses them. The fixture starts an engine, makes a
 * world, fills the active scene with the store and builds the mesh; a test then adds agents, gives
 * them destinations and advances time with Step. Agents are reached through handles, which belong
 * to the world that issued them. The last test uses no fixture: it runs three separate engines
 * side by side and compares their results exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {
namespace {

using Testing::BuildTestStore;
using Testing::TestStore;

// The area has to be registered here, because the store is built with the index that
// Areas().IndexOf finds for this name.
NavigationSettings StoreSettings(int maxAgents = 256) {
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    settings.MaxAgents = maxAgents;
    return settings;
}

// Ignores height, so a gap between the mesh surface and the y of a target does not count as
// distance left to walk.
float Horizontal(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

class NavigationAgentTest : public Engine::Testing::EngineTest {
protected:
    // Optional so that Build can replace the world within a test. The old world's agents go with
    // it, and handles taken from it must not be used afterwards.
    std::optional<NavigationWorld> _world;
    TestStore _store;

    // The base class goes first, since Build already needs the running engine.
    void SetUp() override {
        EngineTest::SetUp();
        Build(StoreSettings());
    }

    // Makes a new world but fills the scene only once: a negative StaffOnlyArea marks a store that
    // is not built yet. A second call reuses the store and its area index, which holds because the
    // tests pass settings from StoreSettings, where the index comes out the same. Transforms are
    // synced after the store is created and before the mesh is built from it.
    void Build(NavigationSettings settings) {
        _world.emplace(std::move(settings));
        if (_store.StaffOnlyArea < 0) {
            _store = BuildTestStore(_engine, _world->Areas().IndexOf("StaffOnly"));
            _engine.Physics().SyncTransforms();
        }
        _world->Build(_engine.Scenes().ActiveScene(), _store.Profile);
    }

    AgentParams Customer(float speed = 1.2f) const {
        return AgentParams{.Speed = speed, .Acceleration = 8.0f, .StoppingDistance = 0.0f,
                           .Areas = _store.CustomerAreas};
    }

    // A fatal ASSERT cannot be used in a function that returns a value, so a refused agent is
    // recorded as a failure and a default handle is returned.
    AgentId Add(Vec3 at, const AgentParams& params) {
        const auto agent = _world->AddAgent(at, params);
        EXPECT_TRUE(agent.has_value());
        return agent.value_or(AgentId{});
    }

    // Sixty steps make one simulated second, so Steps(120) is two seconds however long the test
    // itself takes.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            _world->Step(1.0 / 60.0);
        }
    }
};

TEST_F(NavigationAgentTest, AnAgentWalksItsPathAtItsSpeedAndStandsAtTheTarget) {
    const AgentId agent = Add(_store.WestPortal, Customer(1.5f));
    EXPECT_TRUE(_world->IsOnMesh(agent));
    EXPECT_EQ(_world->GetPathStatus(agent), PathStatus::None);
    ASSERT_TRUE(_world->SetDestination(agent, _store.WestAisleBack));
    EXPECT_TRUE(_world->HasDestination(agent));
    EXPECT_TRUE(_world->IsPathPending(agent));
    // Planning may take several steps. The cap of 30, half a second, turns a plan that never
    // finishes into a failure instead of a hang.
    for (int i = 0; i < 30 && _world->IsPathPending(agent); ++i) {
        Steps(1);
    }
    EXPECT_FALSE(_world->IsPathPending(agent));
    EXPECT_EQ(_world->GetPathStatus(agent), PathStatus::Complete);

    NavigationPath planned;
    ASSERT_EQ(_world->FindPath(_store.WestPortal, _store.WestAisleBack, _store.CustomerAreas, planned),
              PathStatus::Complete);
    Vec3 last = _world->Position(agent);
    float walked = 0.0f;
    int seconds = 0;
    // Counts seconds begun, not completed. The break below leaves only the inner loop; this
    // condition then sees the agent within 0.16 m and ends the walk.
    for (; seconds < 40 && Horizontal(_world->Position(agent), _store.WestAisleBack) > 0.16f; ++seconds) {
        for (int i = 0; i < 60; ++i) {
            Steps(1);
            const Vec3 at = _world->Position(agent);
            // At 1.5 m/s a step of 1/60 s covers at most 0.025 m; the extra millimetre allows for
            // rounding. A jump along the path would fail here.
            EXPECT_LE(glm::length(at - last), 1.5f / 60.0f + 1e-3f);
            walked += glm::length(at - last);
            last = at;
            if (Horizontal(at, _store.WestAisleBack) <= 0.16f) {
                break;
            }
        }
    }
    ASSERT_LE(Horizontal(_world->Position(agent), _store.WestAisleBack), 0.16f);
    EXPECT_NEAR(walked, planned.Length - 0.16f, 1.0f);  // the planned way, not a shortcut through shelves
    // The lower bound catches an agent that is too fast: a 30 m path takes 20 s at 1.5 m/s, so
    // fewer than 18 would fail.
    EXPECT_GE(static_cast<float>(seconds), planned.Length / 1.5f - 2.0f);

    // Left alone it comes to rest on the target.
    Steps(120);
    EXPECT_LT(Horizontal(_world->Position(agent), _store.WestAisleBack), 0.02f);
    EXPECT_LT(glm::length(_world->Velocity(agent)), 0.01f);
    EXPECT_EQ(_world->GetPathStatus(agent), PathStatus::Complete);
}

TEST_F(NavigationAgentTest, StopHaltsAtOnceAndSpeedChangesTakeEffect) {
    const AgentId agent = Add(_store.WestPortal, Customer(1.0f));
    ASSERT_TRUE(_world->SetDestination(agent, _store.EastPortal));
    Steps(120);
    const float after2s = _world->Position(agent).x - _store.WestPortal.x;
    // Two seconds at 1 m/s. The tolerance leaves room for getting up to speed: at 8 m/s² that
    // takes 0.125 s and costs about 0.06 m.
    EXPECT_NEAR(after2s, 2.0f, 0.15f);
    // A squared speed, so the bound amounts to roughly 0.045 m/s: the agent is moving.
    EXPECT_GT(glm::dot(_world->Velocity(agent), _world->Velocity(agent)), 0.002f);

    // The new speed applies to the walk in progress, without another SetDestination: two more
    // seconds now add 4 m.
    _world->SetSpeed(agent, 2.0f);
    Steps(120);
    EXPECT_NEAR(_world->Position(agent).x - _store.WestPortal.x - after2s, 4.0f, 0.2f);

    // The checks that follow run before any further step, so Stop itself must clear the
    // destination and the velocity.
    _world->Stop(agent);
    EXPECT_FALSE(_world->HasDestination(agent));
    EXPECT_EQ(_world->GetPathStatus(agent), PathStatus::None);
    EXPECT_EQ(_world->Velocity(agent), Vec3(0.0f));
    const Vec3 stopped = _world->Position(agent);
    Steps(60);
    EXPECT_EQ(_world->Position(agent), stopped);

    // A stopping distance brakes short of the target.
    AgentParams braking = Customer(1.0f);
    braking.StoppingDistance = 0.5f;
    // Replaces the whole parameter set, so the speed also falls from 2 m/s back to 1 m/s.
    _world->SetParams(agent, braking);
    ASSERT_TRUE(_world->SetDestination(agent, stopped + Vec3(3.0f, 0.0f, 0.0f)));
    Steps(600);
    const float shortOf = Horizontal(_world->Position(agent), stopped + Vec3(3.0f, 0.0f, 0.0f));
    // Ten seconds are ample for 3 m, so the agent has settled. It may rest somewhat inside the 0.5
    // m stopping distance, but not at the target.
    EXPECT_GT(shortOf, 0.3f);
    EXPECT_LT(shortOf, 0.55f);
    EXPECT_LT(glm::length(_world->Velocity(agent)), 0.01f);
}

TEST_F(NavigationAgentTest, CustomersPassThroughEachOtherAndStayOutOfTheStaffArea) {
    // Head on along the street's middle line.
    const AgentId east = Add({-8.0f, 0.0f, -3.0f}, Customer(1.5f));
    const AgentId west = Add({8.0f, 0.0f, -3.0f}, Customer(1.5f));
    // Two more spawned on the same spot.
    const AgentId first = Add({0.0f, 0.0f, -5.0f}, Customer(1.0f));
    const AgentId second = Add({0.0f, 0.0f, -5.0f}, Customer(1.0f));
    ASSERT_TRUE(_world->SetDestination(east, {8.0f, 0.0f, -3.0f}));
    ASSERT_TRUE(_world->SetDestination(west, {-8.0f, 0.0f, -3.0f}));
    ASSERT_TRUE(_world->SetDestination(first, {4.0f, 0.0f, -5.0f}));
    ASSERT_TRUE(_world->SetDestination(second, {4.0f, 0.0f, -5.0f}));
    // The 16 m crossing takes about 10.7 s at 1.5 m/s, so 14 s leaves time to settle.
    for (int i = 0; i < 14 * 60; ++i) {
        Steps(1);
        // The two meet near x = 0. Steering around each other would show up as a sideways drift in
        // z, so this is checked after every step.
        ASSERT_NEAR(_world->Position(east).z, -3.0f, 0.02f);
        ASSERT_NEAR(_world->Position(west).z, -3.0f, 0.02f);
    }
    EXPECT_LT(Horizontal(_world->Position(east), {8.0f, 0.0f, -3.0f}), 0.05f);
    EXPECT_LT(Horizontal(_world->Position(west), {-8.0f, 0.0f, -3.0f}), 0.05f);
    // Same start, speed and target: any force pushing agents apart would have separated them by
    // now.
    EXPECT_LT(Horizontal(_world->Position(first), _world->Position(second)), 0.05f);

    // A customer heading for the side strip walks out through the front door.
    const AgentId customer = Add(_store.EastAisleBack, Customer(2.0f));
    ASSERT_TRUE(_world->SetDestination(customer, _store.SideStripAtBackDoor));
    bool door = false;
    for (int i = 0; i < 40 * 60 && Horizontal(_world->Position(customer), _store.SideStripAtBackDoor) > 0.16f; ++i) {
        Steps(1);
        const Vec3 at = _world->Position(customer);
        // The staff box is shrunk by 0.1 m on each side, so brushing its edge is allowed and being
        // inside is not. Height is left out.
        ASSERT_FALSE(at.x > _store.StaffVolume.Min().x + 0.1f && at.x < _store.StaffVolume.Max().x - 0.1f &&
                     at.z > _store.StaffVolume.Min().z + 0.1f && at.z < _store.StaffVolume.Max().z - 0.1f)
            << at.x << ", " << at.z;
        // Latches once the agent is seen in the doorway, x within 1 m of the middle and z between
        // -0.5 and 0.1. The final position alone could not tell which way it came.
        door = door || (std::abs(at.x) < 1.0f && std::abs(at.z + 0.2f) < 0.3f);
    }
    EXPECT_LE(Horizontal(_world->Position(customer), _store.SideStripAtBackDoor), 0.16f);
    EXPECT_TRUE(door);
    // Into the back room: refused for customers, granted to employees.
    EXPECT_FALSE(_world->SetDestination(customer, _store.BackRoom));
    // Only the speed is set; the default area mask is what admits this agent to the back room.
    const AgentId employee = Add(_store.EastAisleBack, AgentParams{.Speed = 2.0f});
    ASSERT_TRUE(_world->SetDestination(employee, _store.BackRoom));
    Steps(8 * 60);
    EXPECT_LE(Horizontal(_world->Position(employee), _store.BackRoom), 0.16f);
}

TEST_F(NavigationAgentTest, AgentsOffTheMeshOrDisabledStandUntilWarpedOrEnabled) {
    // Adding an agent far from the mesh still succeeds: it gets a valid handle and stands exactly
    // where it was put.
    const AgentId lost = Add({0.0f, 0.0f, 40.0f}, Customer());
    EXPECT_FALSE(_world->IsOnMesh(lost));
    EXPECT_EQ(_world->Position(lost), Vec3(0.0f, 0.0f, 40.0f));
    EXPECT_FALSE(_world->SetDestination(lost, _store.WestPortal));
    Steps(30);
    EXPECT_EQ(_world->Position(lost), Vec3(0.0f, 0.0f, 40.0f));

    // Pushed into the agent radius band beside a shelf: found within 0.3 m and warped there.
    const auto recovery = _world->FindNearest(_store.BesideShelf, 0.3f, _store.CustomerAreas);
    ASSERT_TRUE(recovery.has_value());
    EXPECT_TRUE(_world->Warp(lost, recovery->Position));
    EXPECT_TRUE(_world->IsOnMesh(lost));
    EXPECT_LT(Horizontal(_world->Position(lost), recovery->Position), 0.01f);
    EXPECT_FALSE(_world->Warp(lost, _store.InsideShelf));
    EXPECT_TRUE(_world->Warp(lost, _store.BesideShelf));  // the warp itself takes 0.3 m

    ASSERT_TRUE(_world->SetDestination(lost, _store.WestAisleBack));
    Steps(30);
    // Disabled in mid-walk, half a second after setting off. The destination is dropped and new
    // ones are refused, while the position stays readable.
    _world->SetEnabled(lost, false);
    EXPECT_FALSE(_world->IsEnabled(lost));
    EXPECT_FALSE(_world->IsOnMesh(lost));
    EXPECT_FALSE(_world->HasDestination(lost));
    EXPECT_FALSE(_world->SetDestination(lost, _store.WestAisleBack));
    const Vec3 parked = _world->Position(lost);
    Steps(60);
    EXPECT_EQ(_world->Position(lost), parked);
    EXPECT_EQ(_world->Velocity(lost), Vec3(0.0f));
    _world->SetEnabled(lost, true);
    EXPECT_TRUE(_world->IsOnMesh(lost));
    EXPECT_LT(Horizontal(_world->Position(lost), parked), 0.01f);
}

TEST_F(NavigationAgentTest, ARebuildKeepsAgentsWhoseFloorRemainsAndDropsTheOthers) {
    const AgentId inside = Add(_store.WestAisleBack, Customer());
    const AgentId street = Add(_store.WestPortal, Customer());
    ASSERT_TRUE(_world->SetDestination(inside, _store.MiddleAisleBack));
    Steps(30);
    // The new volume ends short of the street.
    NavigationProfile profile = _store.Profile;
    profile.Volume = Engine::Bounds::FromMinMax({-15.0f, -1.0f, 0.5f}, {15.0f, 3.0f, 17.0f});
    const Vec3 before = _world->Position(inside);
    // Builds again on the same world, unlike the fixture's Build, so the agents and their handles
    // live through the change of mesh.
    _world->Build(_engine.Scenes().ActiveScene(), profile);
    EXPECT_TRUE(_world->IsOnMesh(inside));
    // KeepSpotTolerance lets a kept agent shift by 0.01 m across; the last millimetre is for
    // rounding.
    EXPECT_LT(Horizontal(_world->Position(inside), before), 0.011f);
    EXPECT_TRUE(_world->HasDestination(inside));
    EXPECT_FALSE(_world->IsOnMesh(street));
    // No new SetDestination is given: the order from before the rebuild has to be planned again on
    // the new mesh and carried out.
    Steps(20 * 60);
    EXPECT_LE(Horizontal(_world->Position(inside), _store.MiddleAisleBack), 0.16f);
}

TEST_F(NavigationAgentTest, HandlesLimitsAndMasksAreChecked) {
    Build(StoreSettings(2));
    const AgentId a = Add(_store.WestPortal, Customer());
    const AgentId b = Add(_store.EastPortal, Customer());
    EXPECT_FALSE(_world->AddAgent(_store.Door, Customer()).has_value());
    EXPECT_EQ(_world->AgentCount(), 2u);
    _world->RemoveAgent(a);
    // Removing an agent twice is harmless, whereas reading through its dead handle throws.
    _world->RemoveAgent(a);
    EXPECT_FALSE(_world->HasAgent(a));
    EXPECT_THROW((void)_world->Position(a), Foundation::ArgumentError);
    // By the handle layout, 12345 means slot 12344 in generation 0. This world holds two agents,
    // and generations start at 1 and skip 0 when they wrap.
    EXPECT_THROW((void)_world->IsOnMesh(AgentId{12345}), Foundation::ArgumentError);
    const AgentId c = Add(_store.Door, Customer());
    // With b in the other slot, c takes over the one a had, and only the generation tells them
    // apart: slot 0 gives 65537 in generation 1 and 131073 in generation 2.
    EXPECT_NE(c, a);
    EXPECT_TRUE(_world->HasAgent(b));
    // The table is full again with b and c, yet this throws instead of returning an empty result,
    // so parameters are checked before the agent limit.
    EXPECT_THROW((void)_world->AddAgent(_store.Door, AgentParams{.Speed = -1.0f}), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)_world->AddAgent(_store.Door, AgentParams{.Acceleration = 0.0f}),
                 Foundation::ArgumentOutOfRangeError);

    // At most 16 different area masks among the agents.
    Build(StoreSettings(32));
    for (AreaMask mask = 1; mask <= 15; ++mask) {
        Add(_store.Door, AgentParams{.Areas = mask});
    }
    EXPECT_THROW((void)_world->AddAgent(_store.Door, AgentParams{.Areas = 16}), Foundation::InvalidOperationError);
    Add(_store.Door, AgentParams{.Areas = 3});  // a mask in use is fine
}

// The same calls with the same steps give the same positions, bit for bit, in
// separate engines and worlds; a long step equals the fixed steps it holds.
TEST(NavigationDeterminismTest, TwoWorldsSteppedAlikeAgreeExactly) {
    struct Run {
        // Declared before World so that it is destroyed after it; the world was built from this
        // engine's scene.
        EngineInstance Instance{Engine::Testing::TestOptions()};
        std::unique_ptr<NavigationWorld> World;
        TestStore Store;
        std::vector<AgentId> Agents;

        explicit Run(double frame) : FrameSeconds(frame) {
            Instance.Scenes().Register("Main", [](Scene) {});
            Instance.Start("Main");
            World = std::make_unique<NavigationWorld>(StoreSettings());
            Store = BuildTestStore(Instance, World->Areas().IndexOf("StaffOnly"));
            Instance.Physics().SyncTransforms();
            World->Build(Instance.Scenes().ActiveScene(), Store.Profile);
            const Vec3 targets[] = {Store.MiddleAisleBack, Store.EastPortal, Store.SideStripAtBackDoor,
                                    Store.WestAisleBack};
            // Spreads the agents over starts, speeds and targets. Agent 7 starts at x = -5, z =
            // -3.8, walks at 1.35 m/s and heads for WestAisleBack.
            for (int i = 0; i < 24; ++i) {
                const Vec3 start(-12.0f + static_cast<float>(i), 0.0f, -4.0f + 0.1f * static_cast<float>(i % 5));
                const AgentId agent = *World->AddAgent(
                    start, AgentParams{.Speed = 1.0f + 0.05f * static_cast<float>(i), .Areas = Store.CustomerAreas});
                World->SetDestination(agent, targets[i % 4]);
                Agents.push_back(agent);
            }
        }
        double FrameSeconds;
        void Seconds(double seconds) {
            // Rounds because the division may land just under a whole number, and truncating would
            // lose a frame. Three seconds are 180 frames at 1/60 s and 90 at 1/30 s.
            for (int frame = 0; frame < static_cast<int>(std::lround(seconds / FrameSeconds)); ++frame) {
                World->Step(FrameSeconds);
            }
        }
    };
    Run a(1.0 / 60.0);
    Run b(1.0 / 60.0);
    Run slow(1.0 / 30.0);
    for (Run* run : {&a, &b, &slow}) {
        run->Seconds(3.0);
        // Added at the same simulated time in each run, so carving and planning again are part of
        // the comparison.
        run->World->AddBoxObstacle(run->Store.BackPassageBlockCentre, run->Store.BackPassageBlockHalf);
        run->Seconds(5.0);
    }
    for (std::size_t i = 0; i < a.Agents.size(); ++i) {
        const Vec3 pa = a.World->Position(a.Agents[i]);
        EXPECT_EQ(pa, b.World->Position(b.Agents[i])) << i;
        EXPECT_EQ(pa, slow.World->Position(slow.Agents[i])) << i;
        EXPECT_EQ(a.World->Velocity(a.Agents[i]), b.World->Velocity(b.Agents[i])) << i;
        // Rules out agreement by standing still. The reference point leaves out the start's z
        // offset of up to 0.4 m, so passing still proves more than 0.6 m of movement.
        EXPECT_GT(glm::length(pa - Vec3(-12.0f + static_cast<float>(i), 0.0f, -4.0f)), 1.0f) << i;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Navigation
