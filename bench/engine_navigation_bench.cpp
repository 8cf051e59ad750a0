// Navigation costs: building the navmesh of the test store and of a full-size
// store (the default profile volume, 104 x 76 m, 0.08 m voxels, 60 shelves);
// one 60 Hz tick with 100 walking customers (crowd update, every customer's
// target resolved within 0.3 m, a new destination on arrival) and four employee
// path queries; and single path queries across the store. allocations_per_tick
// counts our heap and Recast/Detour's; a warm tick should not allocate.

#include <benchmark/benchmark.h>

#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/physics_world.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Engine::Navigation;
using Engine::Vec3;

void* CountedDetourAlloc(std::size_t size, dtAllocHint) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void* CountedRecastAlloc(std::size_t size, rcAllocHint) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedFree(void* memory) { std::free(memory); }

struct CountRecastAllocations {
    CountRecastAllocations() {
        dtAllocSetCustom(CountedDetourAlloc, CountedFree);
        rcAllocSetCustom(CountedRecastAlloc, CountedFree);
    }
    ~CountRecastAllocations() {
        dtAllocSetCustom(nullptr, nullptr);
        rcAllocSetCustom(nullptr, nullptr);
    }
};

NavigationSettings StoreSettings() {
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    return settings;
}

struct Store {
    Engine::EngineInstance Instance{Engine::Testing::TestOptions()};
    NavigationWorld World{StoreSettings()};
    Testing::TestStore Layout;

    Store() {
        Instance.Scenes().Register("Main", [](Engine::Scene) {});
        Instance.Start("Main");
        Layout = Testing::BuildTestStore(Instance, World.Areas().IndexOf("StaffOnly"));
        Instance.Physics().SyncTransforms();
    }
    Engine::Scene Scene() { return Instance.Scenes().ActiveScene(); }
};

void BuildTestStoreNavmesh(benchmark::State& state) {
    Store store;
    int polygons = 0;
    for (auto _ : state) {
        polygons = store.World.Build(store.Scene(), store.Layout.Profile).Polygons;
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BuildTestStoreNavmesh)->Unit(benchmark::kMillisecond);

void BuildFullSizeStoreNavmesh(benchmark::State& state) {
    Engine::EngineInstance engine(Engine::Testing::TestOptions());
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");
    NavigationWorld world(StoreSettings());
    Testing::AddTestBox(engine, "Ground", {0.0f, -0.05f, -5.0f}, {104.0f, 0.1f, 76.0f}, true);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 10; ++column) {
            Testing::AddTestBox(engine, "Shelf",
                                {-27.0f + 6.0f * static_cast<float>(column), 0.9f, -30.0f + 8.0f * static_cast<float>(row)},
                                {1.0f, 1.8f, 5.0f});
        }
    }
    engine.Physics().SyncTransforms();
    const NavigationProfile profile;  // the default volume and voxel size
    int polygons = 0;
    for (auto _ : state) {
        polygons = world.Build(engine.Scenes().ActiveScene(), profile).Polygons;
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BuildFullSizeStoreNavmesh)->Unit(benchmark::kMillisecond);

void HundredCustomersTick(benchmark::State& state) {
    CountRecastAllocations counting;
    {
        Store store;
        NavigationWorld& world = store.World;
        world.Build(store.Scene(), store.Layout.Profile);
        const Testing::TestStore& layout = store.Layout;
        const std::array<Vec3, 10> targets = {
            layout.WestAisleBack, layout.MiddleAisleBack, layout.EastAisleBack, layout.Door,
            layout.WestPortal,    layout.EastPortal,      Vec3(-6.0f, 0.0f, 3.0f), Vec3(6.0f, 0.0f, 5.0f),
            Vec3(0.0f, 0.0f, 1.0f), layout.SideStripAtBackDoor};
        struct Walker {
            AgentId Agent;
            std::size_t Target = 0;
        };
        std::vector<Walker> walkers;
        for (int i = 0; i < 100; ++i) {
            const Vec3 start(-13.0f + 0.26f * static_cast<float>(i), 0.0f, -5.0f + 0.04f * static_cast<float>(i));
            const AgentId agent =
                *world.AddAgent(start, AgentParams{.Speed = 1.0f + 0.005f * static_cast<float>(i),
                                                   .StoppingDistance = 0.08f,
                                                   .Areas = layout.CustomerAreas});
            walkers.push_back({agent, static_cast<std::size_t>(i) % targets.size()});
            world.SetDestination(agent, targets[walkers.back().Target]);
        }
        NavigationPath path;
        int arrivals = 0;
        std::size_t query = 0;
        const auto tick = [&] {
            world.Step(1.0 / 60.0);
            for (Walker& walker : walkers) {
                const auto resolved = world.FindNearest(targets[walker.Target], 0.3f, layout.CustomerAreas);
                const Vec3 target = resolved ? resolved->Position : targets[walker.Target];
                if (world.IsPathPending(walker.Agent)) {
                    continue;
                }
                const Vec3 at = world.Position(walker.Agent);
                if (glm::length(at - target) <= 0.16f || world.GetPathStatus(walker.Agent) != PathStatus::Complete) {
                    ++arrivals;
                    walker.Target = (walker.Target + 3) % targets.size();
                    world.SetDestination(walker.Agent, targets[walker.Target]);
                }
            }
            for (int i = 0; i < 4; ++i, ++query) {
                world.FindPath(targets[query % targets.size()], targets[(query + 5) % targets.size()], AllAreas, path);
            }
        };
        for (int i = 0; i < 600; ++i) {
            tick();
        }
        arrivals = 0;
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            tick();
        }
        state.counters["allocations_per_tick"] =
            static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
        state.counters["arrivals_per_tick"] =
            static_cast<double>(arrivals) / static_cast<double>(state.iterations());
    }
}
BENCHMARK(HundredCustomersTick)->Unit(benchmark::kMicrosecond);

void PathAcrossTheStore(benchmark::State& state) {
    CountRecastAllocations counting;
    {
        Store store;
        store.World.Build(store.Scene(), store.Layout.Profile);
        NavigationPath path;
        store.World.FindPath(store.Layout.WestPortal, store.Layout.SideStripAtBackDoor, store.Layout.CustomerAreas,
                             path);
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            store.World.FindPath(store.Layout.WestPortal, store.Layout.SideStripAtBackDoor, store.Layout.CustomerAreas,
                                 path);
            benchmark::DoNotOptimize(path.Length);
        }
        state.counters["allocations_per_query"] =
            static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
        state.counters["corners"] = static_cast<double>(path.Corners.size());
    }
}
BENCHMARK(PathAcrossTheStore)->Unit(benchmark::kMicrosecond);

}  // namespace
