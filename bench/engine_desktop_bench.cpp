// Frames of the desktop backend on the software renderer, presented without vertical sync, read back never:
// - BM_ClearAndSwapFrame: the bare frame (clear the window, swap), the floor every other frame stands on;
// - BM_StoreFrame/0: the store from the player's view with every lane stocked (product units, the shelves, the
//   counter, the room); BM_StoreFrame/1: the same frame with the camera drawing no renderer (clear, UI, present):
//   the part of the frame the scene's geometry does not cost;
// - BM_DesktopFrame: the preview scene (outlined box, floor, light) with the settings-panel labels.
// Needs a display:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/engine_desktop_bench
// draw_calls, instances (mesh copies the batches drew) and culled (renderers off screen) come from
// GlRenderer::LastFrame; all_threads_cpu_ms is the CPU time of every thread of the process
// per frame, the software renderer's threads among them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "engine/core/engine_instance.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/gl_skinning.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "session/store_scene/store_scene_art.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Engine;

constexpr int Width = 1280;
constexpr int Height = 720;

std::unique_ptr<Desktop::DesktopBackend> OpenWindow(benchmark::State& state, int width, int height,
                                                    Desktop::FontOptions fonts = {}) {
    // Keeps the X display open across the runs (Mesa's software renderer can hang reopening it).
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    Desktop::DesktopOptions desktop;
    desktop.VSync = false;
    desktop.Audio = false;
    desktop.Width = width;
    desktop.Height = height;
    desktop.Fonts = std::move(fonts);
    auto created = Desktop::DesktopBackend::Create(std::move(desktop));
    if (!created.Backend) {
        state.SkipWithError(created.Error.c_str());
    }
    return std::move(created.Backend);
}

EngineOptions Options(std::unique_ptr<IEngineBackend> backend) {
    EngineOptions options;
    options.Backend = std::move(backend);
    options.KeyValueStore = std::make_unique<MemoryKeyValueStore>();
    options.WorkerThreads = 1;
    return options;
}

// The CPU time of every thread of the process (the software renderer's among them), in milliseconds: the frame's
// work, which a loaded machine stretches less than the wall time.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void ReportFrame(benchmark::State& state, const Desktop::GlRenderer::Stats& frame) {
    state.counters["draw_calls"] = frame.DrawCalls;
    state.counters["instances"] = frame.Instances;
    state.counters["culled"] = frame.Culled;
}

void BM_ClearAndSwapFrame(benchmark::State& state) {
    auto backend = OpenWindow(state, Width, Height);
    if (!backend) {
        return;
    }
    SDL_Window* window = backend->Window();  // its context stays current
    const double cpu = ProcessCpuMs();
    for (auto _ : state) {
        glClearColor(0.62F, 0.72F, 0.82F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }
    state.counters["all_threads_cpu_ms"] = benchmark::Counter(ProcessCpuMs() - cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClearAndSwapFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store at mid-day, every lane labelled and full, seen from the first player's spawn.
struct StoreFrame {
    explicit StoreFrame(benchmark::State& state) {
        auto created = OpenWindow(state, Width, Height);
        if (!created) {
            return;
        }
        Backend = created.get();
        Engine = std::make_unique<EngineInstance>(Options(std::move(created)));
        Engine->Scenes().Register("StorePrototype", [](Scene) {});
        Engine->Start("StorePrototype");
        Engine->CreateObject("HighlightWorld")
            .AddComponent<Features::Interaction::HighlightWorld>()
            .BindShaders(&Backend->Pipeline().Shaders());
        for (auto& shelf : Packaged.World.Shelves) {
            for (auto& lane : shelf.Lanes) {
                if (lane.ProductId.empty()) {
                    lane.ProductId = shelf.Lanes.front().ProductId;
                    lane.Capacity = shelf.Lanes.front().Capacity;
                }
                lane.Quantity = lane.Capacity;
            }
        }
        Session::StoreScene::DressProducts(*Packaged.Products);
        Store = Session::StoreScene::StoreScene::Build(Engine->Scenes().ActiveScene(), Packaged.Content(true));
        auto& view = Engine->CreateObject("PlayerView");
        view.GetTransform().SetPosition(Store->PlayerSpawns[0]->GetTransform().Position() + Vec3(0.0F, 3.4F, -1.7F));
        view.GetTransform().SetLocalEulerAngles({38.0F, 0.0F, 0.0F});
        view.AddComponent<Camera>().SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
        auto& sun = Engine->CreateObject("Sun");
        sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
        sun.AddComponent<DirectionalLight>();
        for (int i = 0; i < 5; ++i) {
            Engine->Step(1.0 / 60.0);
        }
    }

    Desktop::DesktopBackend* Backend = nullptr;
    std::unique_ptr<EngineInstance> Engine;
    Session::StoreScene::Testing::PackagedStoreContent Packaged;
    std::unique_ptr<Session::StoreScene::StoreScene> Store;
};

void BM_StoreFrame(benchmark::State& state) {
    StoreFrame store(state);
    if (store.Backend == nullptr) {
        return;
    }
    if (state.range(0) == 1) {
        for (Camera* camera : store.Engine->FindComponents<Camera>()) {
            camera->SetCullingMask(0);
        }
    }
    const double cpu = ProcessCpuMs();
    for (auto _ : state) {
        store.Engine->Step(1.0 / 60.0);
    }
    state.counters["all_threads_cpu_ms"] = benchmark::Counter(ProcessCpuMs() - cpu, benchmark::Counter::kAvgIterations);
    ReportFrame(state, store.Backend->Renderer().LastFrame());
}
BENCHMARK(BM_StoreFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DesktopFrame(benchmark::State& state) {
    Desktop::FontOptions fonts;
    fonts.Texts = Desktop::PreviewLabels();
    auto created = OpenWindow(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), fonts);
    if (!created) {
        return;
    }
    Desktop::DesktopBackend& backend = *created;
    EngineInstance engine(Options(std::move(created)));
    engine.Scenes().Register("Preview", [](Scene) {});
    engine.Start("Preview");
    auto scene = Desktop::BuildPreviewScene(engine, backend);
    for (int i = 0; i < 5; ++i) {
        engine.Step(1.0 / 60.0);
    }
    for (auto _ : state) {
        engine.Step(1.0 / 60.0);
    }
    ReportFrame(state, backend.Renderer().LastFrame());
    state.counters["font_bake_ms"] = backend.Ui().FontBakeMilliseconds();
}
BENCHMARK(BM_DesktopFrame)->Args({960, 540})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU skinning a skinned renderer costs each frame: a sphere of range(0)
// segments, two bones per vertex. Headless.
void BM_SkinVertices(benchmark::State& state) {
    EngineInstance engine(Options(nullptr));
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
