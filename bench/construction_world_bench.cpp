// The store shell of the packaged expansion table, the largest layout the store can reach (every room is
// generated and navigated at once): generating it with the full navigation rebuild, the navigation rebuild on
// its own (the baseline of a construction change), a construction change (a shelf placed or taken away) rebuilding
// only the tiles under it, one building's obstacle moved and carved into the mesh, and one expansion of a built
// store opened as the room does it when an expansion is bought. Builds run on worker threads: their figures are
// wall-clock time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

// The packaged tables and catalog, read from the source tree.
static const std::filesystem::path BenchDataDirectory =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
#define PWK_SOURCE_TABLES_DIR (BenchDataDirectory / "tables")
#define PWK_SOURCE_CONSTRUCTION_DIR (BenchDataDirectory / "construction")

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/physics/collider.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/navigation_box_obstacle.hpp"
#include "features/construction/world/store_expansion_world_presenter.hpp"
#include "features/construction/world/store_room_scene.hpp"

namespace {

using namespace Quorvane::Pellowick;
using Construction::World::StoreRoomArt;
using Construction::World::StoreRoomScene;

struct Store {
    Engine::EngineInstance Engine{Engine::Testing::TestOptions()};
    std::unique_ptr<Construction::Shared::BuildableCatalog> Catalog =
        Construction::Shared::Testing::DefaultBuildableCatalog();
    StoreRoomArt Art = StoreRoomArt::Create();
    StoreRoomScene Scene;

    Store() {
        Engine.Scenes().Register("StorePrototype", [](Quorvane::Pellowick::Engine::Scene) {});
        Engine.Start("StorePrototype");
        Scene = StoreRoomScene::Build(Engine.Scenes().ActiveScene(), Art);
    }
};

void GenerateShellAndNavigation(benchmark::State& state) {
    Store store;
    const auto& rules = store.Catalog->ExpansionRules();
    for (auto _ : state) {
        store.Scene.Shell->Generate(rules, true);
        state.PauseTiming();
        store.Engine.Step(1.0 / 60.0);  // the replaced shell is destroyed at the end of the frame
        state.ResumeTiming();
    }
    state.counters["rooms"] = static_cast<double>(rules.Rows().size());
    state.counters["polygons"] = static_cast<double>(store.Scene.Navigation->Build().Polygons);
}
BENCHMARK(GenerateShellAndNavigation)->Unit(benchmark::kMillisecond)->UseRealTime();

void RebuildNavigation(benchmark::State& state) {
    Store store;
    store.Scene.Shell->Generate(store.Catalog->ExpansionRules(), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Scene.Navigation->Build());
    }
}
BENCHMARK(RebuildNavigation)->Unit(benchmark::kMillisecond)->UseRealTime();

void ShelfPlacedOrRemoved(benchmark::State& state) {
    Store store;
    store.Scene.Shell->Generate(store.Catalog->ExpansionRules(), true);
    auto& surface = *store.Scene.Navigation;
    const Engine::Bounds footprint{{0.0F, 0.9F, -2.0F}, {1.5F, 0.9F, 0.25F}};
    Engine::SceneObject* shelf = nullptr;
    int tiles = 0;
    for (auto _ : state) {
        if (shelf == nullptr) {
            shelf = &store.Scene.Buildings->CreateChild("Shelf");
            shelf->GetTransform().SetPosition(footprint.Center);
            shelf->AddComponent<Engine::Physics::BoxCollider>(footprint.Size());
        } else {
            shelf->DestroyImmediate();
            shelf = nullptr;
        }
        tiles = surface.RebuildArea(footprint).TilesBuilt;
    }
    state.counters["tiles"] = tiles;
}
BENCHMARK(ShelfPlacedOrRemoved)->Unit(benchmark::kMillisecond)->UseRealTime();

void MoveOneBuildingObstacle(benchmark::State& state) {
    Store store;
    store.Scene.Shell->Generate(store.Catalog->ExpansionRules(), true);
    auto& shelf = store.Scene.Buildings->CreateChild("Shelf");
    auto& obstacle = shelf.AddComponent<Construction::World::NavigationBoxObstacle>(Engine::Vec3(0.0F, 1.0F, 0.0F),
                                                                                    Engine::Vec3(3.0F, 2.0F, 1.0F));
    auto& world = store.Scene.Navigation->World();
    world.UpdateObstacles();
    float x = -6.0F;
    for (auto _ : state) {
        x = x > 6.0F ? -6.0F : x + 0.5F;
        shelf.GetTransform().SetPosition({x, 0.0F, -2.0F});
        obstacle.Refresh();
        world.UpdateObstacles();
    }
}
BENCHMARK(MoveOneBuildingObstacle)->Unit(benchmark::kMicrosecond);

// One expansion of a built store, as the room does it when one is bought: the host's progress reaches the
// replica, the expansion presenter re-presents the shell (the new room's interior shown, its connection walls
// gone), takes the new room's placeholder away and re-makes the tiles of the room and of the walls round it.
// Each round opens the first expansion (the widest room) of a store with none open; closing it again between
// rounds is not timed.
void StoreExpansion(benchmark::State& state) {
    Store store;
    auto replica = std::make_shared<Construction::Client::ConstructionReplica>();
    std::uint32_t revision = 0;
    const auto apply = [&](std::int32_t opened) {
        Construction::Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Construction::Shared::StoreExpansionProgress{1, opened, opened, false, std::nullopt};
        snapshot.Revision = ++revision;
        replica->ApplySnapshot(&snapshot);
        store.Scene.Navigation->World().UpdateObstacles();
    };
    apply(0);
    Construction::World::StoreExpansionWorldPresenter expansions(store.Catalog->ExpansionRules(), replica,
                                                                 *store.Scene.Buildings, store.Art.ExpansionWall,
                                                                 store.Scene.Shell);
    store.Scene.Navigation->World().UpdateObstacles();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        apply(1);
        const auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::milli>(end - start).count();
        state.PauseTiming();
        apply(0);
        state.ResumeTiming();
    }
    state.counters["expansion_ms"] = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(StoreExpansion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
