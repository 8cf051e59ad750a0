#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {
namespace {

using Testing::AddTestBox;
using Testing::BuildTestStore;
using Testing::TestStore;

NavigationSettings StoreSettings(int threads = 0) {
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    settings.BuildThreads = threads;
    return settings;
}

// The test store's tiles are 5.12 m wide from its volume's corner (-15, -7): columns start at
// x -15, -9.88, -4.76, 0.36, 5.48, 10.6 and rows at z -7, -1.88, 3.24, 8.36, 13.48. A tile also
// reads 0.56 m (the agent radius and three cells) beyond its own edges.
class NavigationRebuildTest : public Engine::Testing::EngineTest {
protected:
    NavigationWorld _world{StoreSettings()};
    TestStore _store;

    void SetUp() override {
        EngineTest::SetUp();
        _store = BuildTestStore(_engine, _world.Areas().IndexOf("StaffOnly"));
        _engine.Physics().SyncTransforms();
        _world.Build(Active(), _store.Profile);
    }

    Scene Active() { return _engine.Scenes().ActiveScene(); }

    // A shelf standing on the store floor over the x-z box, 1.8 m high.
    SceneObject& PlaceShelf(const Engine::Bounds& footprint) {
        SceneObject& shelf = AddTestBox(_engine, "PlacedShelf", {footprint.Center.x, 0.9f, footprint.Center.z},
                                        {footprint.Size().x, 1.8f, footprint.Size().z});
        _engine.Physics().SyncTransforms();
        return shelf;
    }

    // The mesh a world built from scratch makes of the scene as it is now.
    std::uint64_t FreshFingerprint(const std::vector<Vec3>& obstacleCentres = {}) {
        NavigationWorld fresh(StoreSettings());
        for (const Vec3 centre : obstacleCentres) {
            fresh.AddBoxObstacle(centre, {0.3f, 1.0f, 0.3f});
        }
        fresh.Build(Active(), _store.Profile);
        return fresh.MeshFingerprint();
    }

    bool Open(Vec3 point) { return _world.FindNearest(point, 0.05f, AllAreas).has_value(); }

    float PathLength(Vec3 from, Vec3 to) {
        NavigationPath path;
        EXPECT_EQ(_world.FindPath(from, to, AllAreas, path), PathStatus::Complete);
        return path.Length;
    }
};

TEST_F(NavigationRebuildTest, AShelfPlacedCutsOnlyItsTileAndPathsGoRoundItAndRemovedTheFloorComesBack) {
    const std::uint64_t empty = _world.MeshFingerprint();
    const Vec3 front(-1.2f, 0.0f, 3.6f);
    const Vec3 back(-1.2f, 0.0f, 7.4f);
    const Vec3 under(-1.2f, 0.0f, 5.5f);
    EXPECT_NEAR(PathLength(front, back), 3.8f, 0.05f);

    // Inside column 2 (x -4.76..0.36) and row 2 (z 3.24..8.36) with the 0.56 m reach to spare.
    const Engine::Bounds footprint = Engine::Bounds::FromMinMax({-1.7f, 0.0f, 4.5f}, {-0.7f, 1.8f, 6.5f});
    SceneObject& shelf = PlaceShelf(footprint);
    const NavigationBuildReport placed = _world.RebuildArea(Active(), footprint);
    EXPECT_EQ(placed.TilesBuilt, 1);
    EXPECT_FALSE(Open(under));
    EXPECT_GT(PathLength(front, back), 4.2f) << "the way goes round the shelf";
    // Exactly the mesh a full build of the scene with the shelf makes: no other tile changed.
    EXPECT_NE(_world.MeshFingerprint(), empty);
    EXPECT_EQ(_world.MeshFingerprint(), FreshFingerprint());

    shelf.DestroyImmediate();
    const NavigationBuildReport removed = _world.RebuildArea(Active(), footprint);
    EXPECT_EQ(removed.TilesBuilt, 1);
    EXPECT_TRUE(Open(under));
    EXPECT_NEAR(PathLength(front, back), 3.8f, 0.05f);
    EXPECT_EQ(_world.MeshFingerprint(), empty);
}

TEST_F(NavigationRebuildTest, AChangeAcrossATileBorderRebuildsBothSidesAndWalkersGoRound) {
    // An agent walking up the middle aisle along the border between columns 2 and 3 (x 0.36).
    const Vec3 start(0.36f, 0.0f, 3.0f);
    const Vec3 target(0.36f, 0.0f, 8.0f);
    const auto agent = _world.AddAgent(start, AgentParams{.Speed = 2.0f});
    ASSERT_TRUE(agent.has_value());
    ASSERT_TRUE(_world.SetDestination(*agent, target));
    _world.Step(0.25);

    const Engine::Bounds footprint = Engine::Bounds::FromMinMax({-0.4f, 0.0f, 5.0f}, {1.1f, 1.8f, 6.5f});
    PlaceShelf(footprint);
    // A ball against its east face: round shapes take Recast's rasteriser, whose cells must match a full build's.
    SceneObject& ball = _engine.CreateObject("Ball");
    ball.GetTransform().SetPosition({1.3f, 0.3f, 5.75f});
    ball.AddComponent<Physics::SphereCollider>(0.3f);
    _engine.Physics().SyncTransforms();
    const NavigationBuildReport report =
        _world.RebuildArea(Active(), Engine::Bounds::FromMinMax({-0.4f, 0.0f, 5.0f}, {1.6f, 1.8f, 6.5f}));
    EXPECT_EQ(report.TilesBuilt, 2);
    EXPECT_FALSE(Open({0.0f, 0.0f, 5.7f}));
    EXPECT_FALSE(Open({0.7f, 0.0f, 5.7f}));
    EXPECT_EQ(_world.MeshFingerprint(), FreshFingerprint());

    // The walker plans again on the new mesh and arrives round the shelf, never through it.
    bool arrived = false;
    for (int step = 0; step < 60 * 8 && !arrived; ++step) {
        _world.Step(1.0 / 60.0);
        const Vec3 at = _world.Position(*agent);
        EXPECT_FALSE(at.x > -0.35f && at.x < 1.05f && at.z > 5.05f && at.z < 6.45f) << at.x << ", " << at.z;
        arrived = glm::length(at - target) <= 0.2f;
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(_world.GetPathStatus(*agent), PathStatus::Complete);
}

TEST_F(NavigationRebuildTest, ObstaclesOnRebuiltTilesAreCarvedIntoTheirNewLayers) {
    // One obstacle on the tile the shelf changes (column 2, row 2), one on a tile it leaves alone.
    const Vec3 onTile(-1.2f, 1.0f, 7.8f);
    const Vec3 elsewhere(-6.0f, 1.0f, 6.0f);
    ASSERT_TRUE(Open({onTile.x, 0.0f, onTile.z}));
    ASSERT_TRUE(Open({elsewhere.x, 0.0f, elsewhere.z}));
    ASSERT_TRUE(_world.AddBoxObstacle(onTile, {0.3f, 1.0f, 0.3f}).has_value());
    ASSERT_TRUE(_world.AddBoxObstacle(elsewhere, {0.3f, 1.0f, 0.3f}).has_value());
    _world.UpdateObstacles();
    ASSERT_FALSE(Open({onTile.x, 0.0f, onTile.z}));

    const Engine::Bounds footprint = Engine::Bounds::FromMinMax({-1.7f, 0.0f, 4.5f}, {-0.7f, 1.8f, 6.5f});
    PlaceShelf(footprint);
    _world.RebuildArea(Active(), footprint);
    EXPECT_FALSE(_world.ObstaclesPending());
    EXPECT_FALSE(Open({onTile.x, 0.0f, onTile.z})) << "the obstacle still carves the rebuilt tile";
    EXPECT_FALSE(Open({elsewhere.x, 0.0f, elsewhere.z}));
    EXPECT_EQ(_world.MeshFingerprint(), FreshFingerprint({onTile, elsewhere}));
}

TEST_F(NavigationRebuildTest, RebuildAreaRefusesWithoutAMeshAndIgnoresBoxesOutsideIt) {
    const std::uint64_t before = _world.MeshFingerprint();
    const NavigationBuildReport outside =
        _world.RebuildArea(Active(), Engine::Bounds::FromMinMax({40.0f, 0.0f, 40.0f}, {41.0f, 1.0f, 41.0f}));
    EXPECT_EQ(outside.TilesBuilt, 0);
    EXPECT_EQ(_world.MeshFingerprint(), before);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_THROW(_world.RebuildArea(Active(), Engine::Bounds{{inf, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}),
                 Foundation::ArgumentOutOfRangeError);

    NavigationWorld unbuilt(StoreSettings());
    EXPECT_EQ(unbuilt.MeshFingerprint(), 0u);
    EXPECT_THROW(unbuilt.RebuildArea(Active(), Engine::Bounds{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}),
                 Foundation::InvalidOperationError);
    NavigationSettings tooMany = StoreSettings(65);
    EXPECT_THROW(NavigationWorld{tooMany}, Foundation::ArgumentOutOfRangeError);
}

TEST_F(NavigationRebuildTest, TheMeshIsTheSameWhateverTheThreadCount) {
    // Round and turned shapes take Recast's triangle rasteriser, boxes on the axes the direct one.
    AddTestBox(_engine, "TurnedCrate", {-6.0f, 0.4f, 8.0f}, {0.8f, 0.8f, 0.8f})
        .GetTransform()
        .SetRotation(AngleAxis(30.0f, UpAxis()));
    SceneObject& ball = _engine.CreateObject("Ball");
    ball.GetTransform().SetPosition({6.0f, 0.5f, 6.0f});
    ball.AddComponent<Physics::SphereCollider>(0.5f);
    SceneObject& post = _engine.CreateObject("Post");
    post.GetTransform().SetPosition({-6.0f, 1.0f, 4.0f});
    post.AddComponent<Physics::CapsuleCollider>(0.3f, 2.0f);
    _engine.Physics().SyncTransforms();

    std::optional<std::uint64_t> single;
    for (const int threads : {1, 2, 3, 8}) {
        NavigationWorld world(StoreSettings(threads));
        world.AddBoxObstacle(_store.BackPassageBlockCentre, _store.BackPassageBlockHalf);
        const NavigationBuildReport report = world.Build(Active(), _store.Profile);
        EXPECT_GT(report.Polygons, 0);
        EXPECT_FALSE(world.FindNearest({6.0f, 0.0f, 6.0f}, 0.05f, AllAreas).has_value()) << "the ball stands";
        if (!single) {
            single = world.MeshFingerprint();
        }
        EXPECT_EQ(world.MeshFingerprint(), *single) << threads << " threads";
    }
}

// A batch of obstacles on many tiles at once: the tile cache rebuilds at most 64 tile layers per
// batch and drops the rest without a word, so 20 boxes on 20 tile corners (80 tiles) must go in
// more than one batch, both when they are added to a mesh and when a build carves them.
class NavigationObstacleBatchTest : public Engine::Testing::EngineTest {};

TEST_F(NavigationObstacleBatchTest, ObstaclesOnMoreTilesThanOneBatchHoldAllCarve) {
    AddTestBox(_engine, "Ground", {0.0f, -0.05f, -5.0f}, {104.0f, 0.1f, 76.0f}, true);
    _engine.Physics().SyncTransforms();
    const NavigationProfile profile;  // 104 x 76 m from (-52, -1, -43), tiles of 5.12 m
    std::vector<Vec3> corners;
    for (int k = 2; k <= 14 && corners.size() < 20; k += 2) {
        for (int i = 2; i <= 18 && corners.size() < 20; i += 2) {
            corners.emplace_back(-52.0f + 5.12f * static_cast<float>(i), 0.5f, -43.0f + 5.12f * static_cast<float>(k));
        }
    }
    const auto allCarved = [&](const NavigationWorld& world) {
        for (const Vec3 corner : corners) {
            for (const Vec3 offset : {Vec3(0.15f, 0.0f, 0.15f), Vec3(-0.15f, 0.0f, 0.15f), Vec3(0.15f, 0.0f, -0.15f),
                                      Vec3(-0.15f, 0.0f, -0.15f)}) {
                const Vec3 at(corner.x + offset.x, 0.0f, corner.z + offset.z);
                if (world.FindNearest(at, 0.05f, AllAreas).has_value()) {
                    ADD_FAILURE() << "open at " << at.x << ", " << at.z;
                    return false;
                }
            }
        }
        return true;
    };

    NavigationWorld added(StoreSettings());
    added.Build(_engine.Scenes().ActiveScene(), profile);
    for (const Vec3 corner : corners) {
        ASSERT_TRUE(added.AddBoxObstacle(corner, {0.2f, 0.5f, 0.2f}).has_value());
    }
    added.UpdateObstacles();
    EXPECT_TRUE(allCarved(added)) << "added to a mesh";

    NavigationWorld built(StoreSettings());
    for (const Vec3 corner : corners) {
        ASSERT_TRUE(built.AddBoxObstacle(corner, {0.2f, 0.5f, 0.2f}).has_value());
    }
    built.Build(_engine.Scenes().ActiveScene(), profile);
    EXPECT_TRUE(allCarved(built)) << "carved by the build";
    EXPECT_EQ(built.MeshFingerprint(), added.MeshFingerprint());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Navigation
