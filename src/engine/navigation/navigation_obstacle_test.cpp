#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {
namespace {

using Testing::BuildTestStore;
using Testing::TestStore;

NavigationSettings StoreSettings(int maxObstacles = 256, int maxPieces = 2048) {
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    settings.MaxObstacles = maxObstacles;
    settings.MaxObstaclePieces = maxPieces;
    return settings;
}

class NavigationObstacleTest : public Engine::Testing::EngineTest {
protected:
    std::optional<NavigationWorld> _world;
    TestStore _store;

    void Build(NavigationSettings settings = StoreSettings()) {
        _world.emplace(std::move(settings));
        _store = BuildTestStore(_engine, _world->Areas().IndexOf("StaffOnly"));
        _engine.Physics().SyncTransforms();
        _world->Build(_engine.Scenes().ActiveScene(), _store.Profile);
    }

    float PathLength(Vec3 from, Vec3 to, PathStatus expected = PathStatus::Complete) {
        NavigationPath path;
        EXPECT_EQ(_world->FindPath(from, to, _store.CustomerAreas, path), expected);
        return path.Length;
    }

    bool Open(Vec3 point) { return _world->FindNearest(point, 0.05f, AllAreas).has_value(); }

    // Steps until the agent is within 0.16 m of `target` (or `seconds` run out); tracks where it went.
    bool WalkTo(AgentId agent, Vec3 target, float seconds, float& minZ, float& maxZ) {
        for (int step = 0; step < static_cast<int>(seconds * 60.0f); ++step) {
            _world->Step(1.0 / 60.0);
            const Vec3 at = _world->Position(agent);
            minZ = std::min(minZ, at.z);
            maxZ = std::max(maxZ, at.z);
            if (glm::length(at - target) <= 0.16f) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(NavigationObstacleTest, ABoxAcrossTheBackPassageReroutesWalkersAndRemovingItRestoresTheShortWay) {
    Build();
    const float shortWay = PathLength(_store.WestAisleBack, _store.MiddleAisleBack);
    EXPECT_LT(shortWay, 9.0f);

    const auto agent = _world->AddAgent(_store.WestAisleBack, AgentParams{.Speed = 2.0f, .Areas = _store.CustomerAreas});
    ASSERT_TRUE(agent.has_value());
    ASSERT_TRUE(_world->SetDestination(*agent, _store.MiddleAisleBack));
    float minZ = 100.0f;
    float maxZ = -100.0f;
    EXPECT_FALSE(WalkTo(*agent, _store.MiddleAisleBack, 0.3f, minZ, maxZ));

    // Blocked while walking: the agent turns round and takes the front passage.
    const auto block = _world->AddBoxObstacle(_store.BackPassageBlockCentre, _store.BackPassageBlockHalf);
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(_world->ObstaclesPending());
    EXPECT_LT(PathLength(_store.WestAisleBack, _store.MiddleAisleBack), 9.0f);  // not applied yet
    _world->UpdateObstacles();
    EXPECT_FALSE(_world->ObstaclesPending());
    const float longWay = PathLength(_store.WestAisleBack, _store.MiddleAisleBack);
    EXPECT_GT(longWay, shortWay + 8.0f);
    EXPECT_FALSE(Open({-3.0f, 0.0f, 11.0f}));
    ASSERT_TRUE(WalkTo(*agent, _store.MiddleAisleBack, 30.0f, minZ, maxZ));
    EXPECT_LT(minZ, 2.0f);   // went round the front of shelf A
    EXPECT_LT(maxZ, 10.0f);  // never reached the back passage

    // Walking back the long way; freed after a second: the agent turns to the short way.
    ASSERT_TRUE(_world->SetDestination(*agent, _store.WestAisleBack));
    minZ = 100.0f;
    maxZ = -100.0f;
    EXPECT_FALSE(WalkTo(*agent, _store.WestAisleBack, 1.0f, minZ, maxZ));
    const float zWhenFreed = _world->Position(*agent).z;
    EXPECT_LT(zWhenFreed, 8.5f);  // heading for the front
    _world->RemoveObstacle(*block);
    EXPECT_FALSE(_world->HasObstacle(*block));
    minZ = 100.0f;
    maxZ = -100.0f;
    ASSERT_TRUE(WalkTo(*agent, _store.WestAisleBack, 30.0f, minZ, maxZ));  // the step applies the removal
    EXPECT_GT(maxZ, 10.0f);  // through the back passage
    EXPECT_GT(minZ, zWhenFreed - 0.5f);
    EXPECT_NEAR(PathLength(_store.WestAisleBack, _store.MiddleAisleBack), shortWay, 0.01f);
    EXPECT_TRUE(Open({-3.0f, 0.0f, 11.0f}));
}

TEST_F(NavigationObstacleTest, TurnedBoxesCarveAlongTheEngineYaw) {
    Build();
    // A 7 m long, thin box turned 60 degrees: its +X end lies toward -Z (left-handed yaw).
    const Vec3 centre{-6.0f, 1.0f, -3.0f};
    ASSERT_TRUE(_world->AddBoxObstacle(centre, {3.5f, 1.0f, 0.1f}, 60.0f).has_value());
    _world->UpdateObstacles();
    const Vec3 alongX = AngleAxis(60.0f, UpAxis()) * RightAxis();
    EXPECT_LT(alongX.z, 0.0f);
    EXPECT_FALSE(Open(centre + alongX * 2.0f - Vec3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(Open(Vec3(centre.x + alongX.x * 2.0f, 0.0f, centre.z - alongX.z * 2.0f)));
    // It closes the street: the portals are no longer joined, and a walker gets as near as it can.
    PathLength(_store.WestPortal, _store.EastPortal, PathStatus::Partial);
    const auto walker = _world->AddAgent(_store.WestPortal, AgentParams{.Speed = 3.0f});
    ASSERT_TRUE(walker.has_value());
    ASSERT_TRUE(_world->SetDestination(*walker, _store.EastPortal));
    for (int i = 0; i < 5 * 60; ++i) {
        _world->Step(1.0 / 60.0);
    }
    EXPECT_EQ(_world->GetPathStatus(*walker), PathStatus::Partial);
    EXPECT_LT(_world->Position(*walker).x, -6.0f);
    EXPECT_GT(_world->Position(*walker).x, -9.0f);

    // Quarter turns carve as exact boxes: turned 90 degrees, a box along X runs along Z.
    const Vec3 other{6.0f, 1.0f, -3.0f};
    const auto turned = _world->AddBoxObstacle(other, {2.0f, 1.0f, 0.1f}, 90.0f);
    _world->UpdateObstacles();
    EXPECT_FALSE(Open(other + Vec3(0.0f, -1.0f, 1.8f)));
    EXPECT_TRUE(Open(other + Vec3(1.8f, -1.0f, 0.0f)));
    // Moved along the street it carves its new place only.
    ASSERT_TRUE(_world->MoveBoxObstacle(*turned, other + Vec3(4.0f, 0.0f, 0.0f), {2.0f, 1.0f, 0.1f}, 90.0f));
    _world->UpdateObstacles();
    EXPECT_TRUE(Open(other + Vec3(0.0f, -1.0f, 1.8f)));
    EXPECT_FALSE(Open(other + Vec3(4.0f, -1.0f, 1.8f)));
}

TEST_F(NavigationObstacleTest, ObstacleLimitsRefuseMoreAndFreeOnRemoval) {
    Build(StoreSettings(3, 12));
    std::vector<ObstacleId> placed;
    for (int i = 0; i < 3; ++i) {
        const auto id = _world->AddBoxObstacle({-10.0f + 2.0f * static_cast<float>(i), 1.0f, -3.0f}, {0.3f, 1.0f, 0.3f});
        ASSERT_TRUE(id.has_value());
        placed.push_back(*id);
    }
    EXPECT_FALSE(_world->AddBoxObstacle({0.0f, 1.0f, -3.0f}, {0.3f, 1.0f, 0.3f}).has_value());
    _world->RemoveObstacle(placed[0]);
    _world->RemoveObstacle(placed[0]);  // twice: ignored
    const auto again = _world->AddBoxObstacle({0.0f, 1.0f, -3.0f}, {0.3f, 1.0f, 0.3f});
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(*again, placed[0]);  // the slot is reused under a new handle
    EXPECT_FALSE(_world->HasObstacle(placed[0]));
    EXPECT_EQ(_world->ObstacleCount(), 3u);
    _world->UpdateObstacles();
    EXPECT_TRUE(Open({-10.0f, 0.0f, -3.0f}));
    EXPECT_FALSE(Open({0.0f, 0.0f, -3.0f}));

    // A box a tile and more across takes several pieces: beyond the piece budget it is refused.
    _world->RemoveObstacle(placed[1]);
    EXPECT_FALSE(_world->AddBoxObstacle({0.0f, 1.0f, -3.0f}, {12.0f, 1.0f, 6.0f}).has_value());
    EXPECT_FALSE(_world->MoveBoxObstacle(*again, {0.0f, 1.0f, -3.0f}, {12.0f, 1.0f, 6.0f}));
    EXPECT_TRUE(_world->HasObstacle(*again));
    EXPECT_THROW(_world->MoveBoxObstacle(placed[0], {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}), Foundation::ArgumentError);
    EXPECT_THROW(_world->AddBoxObstacle({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}), Foundation::ArgumentOutOfRangeError);
}

TEST_F(NavigationObstacleTest, AnObstacleOverAWholeTileTakesItsAgentOffTheMeshUntilWarped) {
    Build();
    // The street's west end lies in the first tile (x -15..-9.88, z -7..-1.88).
    const Vec3 spot{-12.0f, 0.0f, -4.0f};
    const auto walker = _world->AddAgent(spot, AgentParams{});
    const auto neighbour = _world->AddAgent({-9.0f, 0.0f, -3.0f}, AgentParams{});
    ASSERT_TRUE(walker && neighbour);
    const Vec3 neighbourAt = _world->Position(*neighbour);
    ASSERT_TRUE(_world->IsOnMesh(*walker));
    const auto cover = _world->AddBoxObstacle({-12.44f, 1.0f, -4.44f}, {2.6f, 1.0f, 2.6f});
    ASSERT_TRUE(cover.has_value());
    _world->Step(1.0 / 60.0);
    EXPECT_FALSE(_world->IsOnMesh(*walker));
    EXPECT_FALSE(_world->SetDestination(*walker, _store.EastPortal));
    EXPECT_FALSE(Open(spot));
    // The neighbour's tile was rebuilt beside it: it keeps its place on the mesh.
    EXPECT_TRUE(_world->IsOnMesh(*neighbour));
    EXPECT_EQ(_world->Position(*neighbour), neighbourAt);

    _world->RemoveObstacle(*cover);
    _world->Step(1.0);
    EXPECT_TRUE(Open(spot));
    EXPECT_FALSE(_world->IsOnMesh(*walker));  // it stays lost until warped
    EXPECT_NEAR(_world->Position(*walker).x, spot.x, 0.01f);
    EXPECT_TRUE(_world->Warp(*walker, _world->Position(*walker)));
    EXPECT_TRUE(_world->SetDestination(*walker, _store.EastPortal));
}

TEST_F(NavigationObstacleTest, ObstaclesOutliveARebuildAndWaitForTheFirstBuild) {
    _world.emplace(StoreSettings());
    _store = BuildTestStore(_engine, _world->Areas().IndexOf("StaffOnly"));
    _engine.Physics().SyncTransforms();
    const auto block = _world->AddBoxObstacle(_store.BackPassageBlockCentre, _store.BackPassageBlockHalf);
    ASSERT_TRUE(block.has_value());
    EXPECT_FALSE(_world->ObstaclesPending());  // nothing to carve yet
    _world->Build(_engine.Scenes().ActiveScene(), _store.Profile);
    EXPECT_FALSE(Open({-3.0f, 0.0f, 11.0f}));
    _world->Build(_engine.Scenes().ActiveScene(), _store.Profile);
    EXPECT_FALSE(Open({-3.0f, 0.0f, 11.0f}));
    _world->RemoveObstacle(*block);
    _world->UpdateObstacles();
    EXPECT_TRUE(Open({-3.0f, 0.0f, 11.0f}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Navigation
