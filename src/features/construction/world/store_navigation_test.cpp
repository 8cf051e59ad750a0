#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/construction_footprint.hpp"
#include "features/construction/world/construction_world_presenter.hpp"
#include "features/construction/world/store_expansion_world_presenter.hpp"
#include "features/construction/world/store_room_scene.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

namespace Navigation = Engine::Navigation;
using Shared::GridPoseDto;

constexpr Engine::Vec3 Entrance{0.25F, 0.0F, -9.0F};
constexpr Engine::Vec3 BaseRoomRear{0.0F, 0.0F, 2.5F};
constexpr Engine::Vec3 FirstExpansion{0.0F, 0.0F, 7.0F};
constexpr Engine::Vec3 StockroomYard{16.0F, 0.0F, -1.0F};

class StoreNavigationTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = StoreRoomScene::Build(_engine.Scenes().ActiveScene(), art);
        art.RegisterBuildableTemplates(_engine, *catalog);
        replica = std::make_shared<Client::ConstructionReplica>();
        Apply(0);
        expansions = std::make_unique<StoreExpansionWorldPresenter>(catalog->ExpansionRules(), replica,
                                                                    *scene.Buildings, art.ExpansionWall, scene.Shell);
        World().UpdateObstacles();
        staffOnly = World().Areas().IndexOf("StaffOnly");
        customers = Navigation::AllAreas & ~Navigation::AreaBit(staffOnly);
    }

    Navigation::NavigationWorld& World() { return scene.Navigation->World(); }

    // The host's state with `opened` expansions open and the given buildings.
    void Apply(std::int32_t opened, std::vector<Shared::BuildableInstanceDto> instances = {}) {
        Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Shared::StoreExpansionProgress{1, opened, opened, false, std::nullopt};
        snapshot.Revision = ++revision;
        snapshot.Instances = std::move(instances);
        replica->ApplySnapshot(&snapshot);
        World().UpdateObstacles();
    }

    Navigation::PathStatus Path(Engine::Vec3 from, Engine::Vec3 to, Navigation::AreaMask areas) {
        return World().FindPath(from, to, areas, path);
    }

    StoreRoomArt art = StoreRoomArt::Create();
    std::unique_ptr<Shared::BuildableCatalog> catalog = Shared::Testing::DefaultBuildableCatalog();
    StoreRoomScene scene;
    std::shared_ptr<Client::ConstructionReplica> replica;
    std::unique_ptr<StoreExpansionWorldPresenter> expansions;
    std::uint32_t revision = 0;
    int staffOnly = -1;
    Navigation::AreaMask customers = Navigation::AllAreas;
    Navigation::NavigationPath path;
};

TEST_F(StoreNavigationTest, MeshCoversTheOpenedRoomsOnly) {
    ASSERT_TRUE(World().IsBuilt());
    EXPECT_GE(staffOnly, 0);
    EXPECT_FLOAT_EQ(World().Profile().VoxelSize, 0.08F);
    EXPECT_EQ(World().Profile().DefaultArea, Navigation::NotWalkableArea);
    EXPECT_EQ(Path(Entrance, BaseRoomRear, customers), Navigation::PathStatus::Complete);
    // The first expansion is closed off by its placeholder until it opens.
    EXPECT_NE(Path(Entrance, FirstExpansion, customers), Navigation::PathStatus::Complete);
    Apply(1);
    EXPECT_FALSE(expansions->Placeholders()[0]->ActiveSelf());
    EXPECT_TRUE(expansions->Placeholders()[1]->ActiveSelf());
    EXPECT_EQ(Path(Entrance, FirstExpansion, customers), Navigation::PathStatus::Complete);
    // The walls between opened rooms are gone; the shell shows what is open.
    for (const auto& connection : scene.Shell->Connections()) {
        EXPECT_EQ(connection.Wall->ActiveSelf(), connection.OpensAtExpansion > 1);
    }
}

// A shelf placed against the wall to the first expansion and sold again while that room was locked had the
// floor re-made under it with the wall standing; opening the room must take the wall out of those tiles as well,
// so the opened room's floor matches what a full rebuild makes, and the base room's walkers carry on meanwhile.
TEST_F(StoreNavigationTest, AnOpenedExpansionIsNavigatedByTilesAsAFullRebuildWould) {
    constexpr float ConnectionLine = 3.75F;  // the base room's rear edge, where the first expansion begins
    auto& shelf = scene.Buildings->CreateChild("WallShelf");
    shelf.GetTransform().SetPosition({4.0F, 0.9F, 3.2F});
    const Engine::Bounds standing =
        shelf.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(3.0F, 1.8F, 0.6F)).Bounds();
    ASSERT_GT(scene.Navigation->RebuildArea(standing).TilesBuilt, 0);
    shelf.DestroyImmediate();
    ASSERT_GT(scene.Navigation->RebuildArea(standing).TilesBuilt, 0);

    struct Walker {
        Engine::Vec3 From;
        Engine::Vec3 To;
        Navigation::AgentId Agent;
    };
    std::vector<Walker> walkers{{{-9.0F, 0.0F, -6.0F}, {9.0F, 0.0F, -6.0F}, {}},  // far from the new room
                                {{-9.0F, 0.0F, 2.5F}, {9.0F, 0.0F, 2.5F}, {}}};   // along the opened wall
    for (auto& walker : walkers) {
        walker.Agent = *World().AddAgent(walker.From, Navigation::AgentParams{1.0F, 8.0F, 0.0F, customers});
        ASSERT_TRUE(World().SetDestination(walker.Agent, walker.To));
    }
    for (int frame = 0; frame < 30; ++frame) {
        World().Step(1.0 / 60.0);
    }

    Apply(1);
    for (const auto& walker : walkers) {
        EXPECT_TRUE(World().IsOnMesh(walker.Agent));
        EXPECT_TRUE(World().HasDestination(walker.Agent));
        const Engine::Vec3 before = World().Position(walker.Agent);
        for (int frame = 0; frame < 60; ++frame) {
            World().Step(1.0 / 60.0);
        }
        EXPECT_GT(World().Position(walker.Agent).x - before.x, 0.5F) << "the walker from " << walker.From.z;
    }

    // Through the opened wall, inside the new room and in the still locked second expansion.
    std::vector<Engine::Vec3> probes;
    for (const float x : {-10.0F, -4.0F, 0.0F, 3.0F, 4.0F, 5.5F, 10.0F}) {
        probes.push_back({x, 0.0F, ConnectionLine});
        probes.push_back({x, 0.0F, 6.5F});
    }
    probes.push_back({0.0F, 0.0F, 12.0F});
    const auto reach = [&] {
        std::vector<std::pair<Navigation::PathStatus, bool>> found;
        for (const auto& probe : probes) {
            found.emplace_back(Path(Entrance, probe, customers), World().FindNearest(probe, 0.1F, customers).has_value());
        }
        return found;
    };
    const auto byTiles = reach();
    for (std::size_t i = 0; i + 1 < probes.size(); ++i) {
        EXPECT_EQ(byTiles[i].first, Navigation::PathStatus::Complete) << probes[i].x << "," << probes[i].z;
        EXPECT_TRUE(byTiles[i].second) << probes[i].x << "," << probes[i].z;
    }
    EXPECT_NE(byTiles.back().first, Navigation::PathStatus::Complete) << "the second expansion is still locked";

    scene.Navigation->Build();
    World().UpdateObstacles();
    EXPECT_EQ(reach(), byTiles);
}

TEST_F(StoreNavigationTest, StaffPassageIsForStaffOnly) {
    ASSERT_GE(staffOnly, 0);
    // Staff go through the passage; customers only the long way, out of the storefront and up the side strip.
    ASSERT_EQ(Path(BaseRoomRear, StockroomYard, Navigation::AllAreas), Navigation::PathStatus::Complete);
    const float staffWay = path.Length;
    ASSERT_EQ(Path(BaseRoomRear, StockroomYard, customers), Navigation::PathStatus::Complete);
    EXPECT_GT(path.Length, staffWay + 10.0F);
    for (const auto& corner : path.Corners) {
        EXPECT_FALSE(corner.x > 11.5F && corner.x < 12.4F && corner.z > -2.2F && corner.z < 0.2F);
    }
    const auto door = World().FindNearest({11.95F, 0.0F, -1.0F}, 0.3F, Navigation::AllAreas);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->Area, staffOnly);
}

TEST_F(StoreNavigationTest, AFootprintNotCarvedYetStillHasItsNearestFreePointBesideIt) {
    // A turned 2 m × 0.5 m box on open floor: the mesh still runs under it.
    const BuildingFootprint footprint{"buildable.new", {0.0F, 0.0F, -4.0F}, {1.0F, 1.0F, 0.25F}, 90.0F};
    const Engine::Vec3 from{0.1F, 0.0F, -3.6F};
    ASSERT_TRUE(footprint.Contains(from));
    const auto free = ConstructionFootprintClearance::NearestFreePoint(World(), footprint, from, customers, 0.35F);
    ASSERT_TRUE(free.has_value());
    EXPECT_FALSE(footprint.Contains(*free, 0.35F));
    EXPECT_LT(glm::length(Engine::Vec2(free->x - from.x, free->z - from.z)), 1.0F) << "across the near side";
    EXPECT_TRUE(World().FindNearest(*free, 0.05F, customers).has_value());
}

TEST_F(StoreNavigationTest, CustomersRouteRoundANewShelfAndLeaveItsFootprint) {
    ConstructionWorldPresenter presenter;
    std::vector<BuildingFootprint> occupied;
    ConstructionWorldPresenter::Bindings bindings;
    bindings.Parent = &scene.Buildings->GetTransform();
    bindings.Occupied = [&](const BuildingFootprint& footprint) { occupied.push_back(footprint); };
    presenter.Bind(_engine.Scenes().ActiveScene(), replica, catalog.get(), bindings);

    const Engine::Vec3 from{0.0F, 0.0F, -4.0F};
    const Engine::Vec3 to{0.0F, 0.0F, 2.0F};
    ASSERT_EQ(Path(from, to, customers), Navigation::PathStatus::Complete);
    const float straight = path.Length;
    auto agent = World().AddAgent({0.0F, 0.0F, -1.0F}, Navigation::AgentParams{});
    ASSERT_TRUE(agent && World().IsOnMesh(*agent));

    // An aisle shelf (3 m wide) across the way, standing where the agent is.
    Apply(0, {{"buildable.aisle", "buildable.shelf.ambient.aisle", GridPoseDto("store.main", 0, -2, 0), 140000}});
    ASSERT_NE(presenter.Find("buildable.aisle"), nullptr);
    ASSERT_EQ(occupied.size(), 1u);
    EXPECT_EQ(Path(from, to, customers), Navigation::PathStatus::Complete);
    EXPECT_GT(path.Length, straight + 0.5F);
    for (const auto& corner : path.Corners) {
        EXPECT_FALSE(occupied.front().Contains(corner)) << corner.x << "," << corner.z;
    }
    const std::vector<Navigation::AgentId> agents{*agent};
    EXPECT_EQ(ConstructionFootprintClearance::ClearAgents(World(), agents, occupied.front()), 1);
    EXPECT_TRUE(World().IsOnMesh(*agent));
    EXPECT_FALSE(occupied.front().Contains(World().Position(*agent)));
    // The builder standing in it is set down beside it, at its own height.
    auto& builder = _engine.CreateObject("Builder");
    builder.GetTransform().SetPosition({0.5F, 0.9F, -1.2F});
    EXPECT_TRUE(ConstructionFootprintClearance::ClearCharacter(World(), builder.GetTransform(), occupied.front()));
    EXPECT_FALSE(occupied.front().Contains(builder.GetTransform().Position()));
    EXPECT_FLOAT_EQ(builder.GetTransform().Position().y, 0.9F);
    EXPECT_FALSE(ConstructionFootprintClearance::ClearCharacter(World(), builder.GetTransform(), occupied.front()));

    // Moving it away reopens the straight way; selling it removes its obstacle.
    Apply(0, {{"buildable.aisle", "buildable.shelf.ambient.aisle", GridPoseDto("store.main", 12, -2, 0), 140000}});
    EXPECT_EQ(Path(from, to, customers), Navigation::PathStatus::Complete);
    EXPECT_NEAR(path.Length, straight, 0.05F);
    const std::size_t obstacles = World().ObstacleCount();
    Apply(0);
    StepFrames(1);
    EXPECT_EQ(World().ObstacleCount(), obstacles - 1);
    presenter.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::World
