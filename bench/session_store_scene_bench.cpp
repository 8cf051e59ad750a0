// The store scene: building it headless (shell, furniture, navigation mesh), and one desktop frame of it on the
// software renderer at 1280 x 720 from the player's view (shelves with their products, the counter), presented
// without vertical sync. The frame needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/session_store_scene_bench

#include <benchmark/benchmark.h>

#include "engine/core/engine_instance.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_backend.hpp"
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

}  // namespace
