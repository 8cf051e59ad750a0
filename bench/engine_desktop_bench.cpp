// One frame of the desktop backend on the software renderer: the preview scene
// (outlined box, floor, light) with the settings-panel labels, drawn, read back
// never, presented without vertical sync. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/engine_desktop_bench

#include <benchmark/benchmark.h>

#include "engine/core/engine_instance.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/gl_skinning.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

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

// The CPU skinning a skinned renderer costs each frame: a sphere of range(0)
// segments, two bones per vertex. Headless.
void BM_SkinVertices(benchmark::State& state) {
    EngineOptions options;
    options.KeyValueStore = std::make_unique<MemoryKeyValueStore>();
    options.WorkerThreads = 1;
    EngineInstance engine(std::move(options));
    engine.Scenes().Register("Skin", [](Scene) {});
    engine.Start("Skin");
    SceneObject& object = engine.CreateObject("Skin");
    SceneObject& lower = engine.CreateObject("Lower");
    SceneObject& upper = engine.CreateObject("Upper");
    upper.GetTransform().SetParent(&lower.GetTransform(), false);
    upper.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 30.0f});
    auto mesh = Mesh::Sphere(0.5f, static_cast<int>(state.range(0)));
    std::vector<BoneWeight> weights(mesh->Vertices().size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const float up = mesh->Vertices()[i].y + 0.5f;
        weights[i].BoneIndex = {0, 1, 0, 0};
        weights[i].Weight = {1.0f - up, up, 0.0f, 0.0f};
    }
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetBindPoses({Mat4(1.0f), Mat4(1.0f)});
    auto& renderer = object.AddComponent<SkinnedMeshRenderer>();
    renderer.SetSharedMesh(mesh);
    renderer.SetBones({&lower.GetTransform(), &upper.GetTransform()});
    std::vector<float> out;
    for (auto _ : state) {
        Desktop::SkinVertices(renderer, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = static_cast<double>(mesh->Vertices().size());
}
BENCHMARK(BM_SkinVertices)->Arg(24)->Arg(96)->Unit(benchmark::kMicrosecond);

}  // namespace
