// The store scene: building it headless (shell, furniture, navigation mesh), one fixed step of its physics with
// four players walking the aisles (the claw machine's prize pile at rest, the shelves, walls and fittings static;
// customers take no part in physics), and one desktop frame of it on the software renderer at 1280 x 720 from the
// player's view (shelves with their products, the counter), presented without vertical sync. The frame needs a
// display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/session_store_scene_bench

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "engine/core/engine_instance.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/physics/bullet_allocation_counter_for_tests.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "session/store_scene/store_scene_art.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Engine;

EngineOptions HeadlessOptions() {
    EngineOptions options;
    options.KeyValueStore = std::make_unique<MemoryKeyValueStore>();
    options.WorkerThreads = 1;
    return options;
}

void BM_StoreSceneDesktopFrame(benchmark::State& state) {
    // Keeps the X display open across the runs (Mesa's software renderer can hang reopening it).
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    Desktop::DesktopOptions desktop;
    desktop.VSync = false;
    desktop.Audio = false;
    desktop.Width = static_cast<int>(state.range(0));
    desktop.Height = static_cast<int>(state.range(1));
    auto created = Desktop::DesktopBackend::Create(std::move(desktop));
    if (!created.Backend) {
        state.SkipWithError(created.Error.c_str());
        return;
    }
    Desktop::DesktopBackend& backend = *created.Backend;
    EngineOptions options = HeadlessOptions();
    options.Backend = std::move(created.Backend);
    EngineInstance engine(std::move(options));
    engine.Scenes().Register("StorePrototype", [](Scene) {});
    engine.Start("StorePrototype");
    engine.CreateObject("HighlightWorld")
        .AddComponent<Features::Interaction::HighlightWorld>()
        .BindShaders(&backend.Pipeline().Shaders());
    const Session::StoreScene::Testing::PackagedStoreContent packaged;
    Session::StoreScene::DressProducts(*packaged.Products);
    auto store = Session::StoreScene::StoreScene::Build(engine.Scenes().ActiveScene(), packaged.Content(true));
    auto& view = engine.CreateObject("PlayerView");
    view.GetTransform().SetPosition(store->PlayerSpawns[0]->GetTransform().Position() + Vec3(0.0F, 3.4F, -1.7F));
    view.GetTransform().SetLocalEulerAngles({38.0F, 0.0F, 0.0F});
    view.AddComponent<Camera>().SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    auto& sun = engine.CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
    sun.AddComponent<DirectionalLight>();
    for (int i = 0; i < 5; ++i) {
        engine.Step(1.0 / 60.0);
    }
    for (auto _ : state) {
        engine.Step(1.0 / 60.0);
    }
    state.counters["draw_calls"] = backend.Renderer().LastFrame().DrawCalls;
}
BENCHMARK(BM_StoreSceneDesktopFrame)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildStoreSceneHeadless(benchmark::State& state) {
    const Session::StoreScene::Testing::PackagedStoreContent packaged;
    for (auto _ : state) {
        EngineInstance engine(HeadlessOptions());
        engine.Scenes().Register("StorePrototype", [](Scene) {});
        engine.Start("StorePrototype");
        auto store = Session::StoreScene::StoreScene::Build(engine.Scenes().ActiveScene(), packaged.Content());
        benchmark::DoNotOptimize(store->Navigation().World().IsBuilt());
    }
}
BENCHMARK(BM_BuildStoreSceneHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// What the host's frame pays for physics on a step: the players' moves, the step (sync, simulation, the poses
// written back) and the sync after the frame's physics work. The scene runs 5 s first, so that the claw's pile is
// at rest, as it is through most of a day. step_cpu_us is the thread's CPU time a step (the machine's load
// distorts wall time less).
void RunPhysicsSteps(benchmark::State& state, const Session::StoreScene::Testing::PackagedStoreContent& packaged) {
    using Foundation::Diagnostics::Testing::HeapAllocations;
    EngineInstance engine(HeadlessOptions());
    engine.Scenes().Register("StorePrototype", [](Scene) {});
    engine.Start("StorePrototype");
    auto store = Session::StoreScene::StoreScene::Build(engine.Scenes().ActiveScene(), packaged.Content());
    Physics::PhysicsWorld& physics = engine.Physics();
    const double step = physics.Settings().FixedTimeStep;
    // Four players (the host and three guests) walk to and fro along the store's depth, each in an aisle of its own.
    std::array<Physics::CharacterController*, 4> players{};
    const Vec3 spawn = store->PlayerSpawns[0]->GetTransform().Position();
    for (std::size_t i = 0; i < players.size(); ++i) {
        auto& player = engine.CreateObject("Player");
        player.GetTransform().SetPosition(spawn + Vec3(1.5F * static_cast<float>(i) - 2.25F, 0.05F, 0.0F));
        players[i] = &player.AddComponent<Physics::CharacterController>(0.3F, 1.8F, Vec3(0.0F, 0.9F, 0.0F));
    }
    std::int64_t moves = 0;
    const auto walk = [&] {
        const float phase = static_cast<float>(moves++) * static_cast<float>(step);
        for (std::size_t i = 0; i < players.size(); ++i) {
            const float along = std::sin(0.4F * phase + static_cast<float>(i)) >= 0.0F ? 1.0F : -1.0F;
            players[i]->Move(Vec3(0.0F, -0.2F, 1.4F * along) * static_cast<float>(step));
        }
    };
    for (int i = 0; i < 300; ++i) {
        engine.Step(1.0 / 60.0);
        walk();
    }
    const std::int64_t allocationsBefore = HeapAllocations.load();
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = ThreadCpuMicroseconds();
        walk();
        physics.Step(step);
        physics.SyncTransforms();
        cpu += ThreadCpuMicroseconds() - start;
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["step_cpu_us"] = cpu / steps;
    state.counters["allocations_per_step"] = static_cast<double>(HeapAllocations.load() - allocationsBefore) / steps;
    state.counters["bodies"] = static_cast<double>(physics.RigidBodyCount());
    state.counters["colliders"] = static_cast<double>(physics.ColliderCount());
}

// Bullet's allocations are counted with ours while the engine lives.
void BM_StoreScenePhysicsStep(benchmark::State& state) {
    Physics::Testing::CountBulletAllocations();
    const Session::StoreScene::Testing::PackagedStoreContent packaged;
    RunPhysicsSteps(state, packaged);
    btAlignedAllocSetCustom(nullptr, nullptr);
}
BENCHMARK(BM_StoreScenePhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
