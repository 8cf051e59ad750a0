// One frame of the desktop backend on the software renderer: the preview scene
// (outlined box, floor, light) with the settings-panel labels, drawn, read back
// never, presented without vertical sync. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/engine_desktop_bench

#include <benchmark/benchmark.h>

#include "engine/engine_instance.hpp"
#include "engine/key_value_store.hpp"
#include "engine_desktop/desktop_backend.hpp"
#include "engine_desktop/preview_scene.hpp"

namespace {

using namespace Quorvane::Pellowick::Engine;

void BM_DesktopFrame(benchmark::State& state) {
    // Keeps the X display open across the runs (Mesa's software renderer can hang reopening it).
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    Desktop::DesktopOptions desktop;
    desktop.VSync = false;
    desktop.Audio = false;
    desktop.Width = static_cast<int>(state.range(0));
    desktop.Height = static_cast<int>(state.range(1));
    desktop.Fonts.Texts = Desktop::PreviewLabels();
    auto created = Desktop::DesktopBackend::Create(std::move(desktop));
    if (!created.Backend) {
        state.SkipWithError(created.Error.c_str());
        return;
    }
    Desktop::DesktopBackend& backend = *created.Backend;
    EngineOptions options;
    options.Backend = std::move(created.Backend);
    options.KeyValueStore = std::make_unique<MemoryKeyValueStore>();
    options.WorkerThreads = 1;
    EngineInstance engine(std::move(options));
    engine.Scenes().Register("Preview", [](Scene) {});
    engine.Start("Preview");
    auto scene = Desktop::BuildPreviewScene(engine, backend);
    for (int i = 0; i < 5; ++i) {
        engine.Step(1.0 / 60.0);
    }
    for (auto _ : state) {
        engine.Step(1.0 / 60.0);
    }
    state.counters["draw_calls"] = backend.Renderer().LastFrame().DrawCalls;
    state.counters["font_bake_ms"] = backend.Ui().FontBakeMilliseconds();
}
BENCHMARK(BM_DesktopFrame)->Args({960, 540})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
