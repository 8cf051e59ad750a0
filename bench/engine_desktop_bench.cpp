// Frames of the desktop backend on the software renderer, presented without vertical sync, read back never:
// - BM_ClearAndSwapFrame: the bare frame (clear the window, swap), the floor every other frame stands on;
// - BM_StoreFrame/0: the store from the player's view with every lane stocked (product units, the shelves, the
//   counter, the room); BM_StoreFrame/1: the same frame with the camera drawing no renderer (clear, UI, present):
//   the part of the frame the scene's geometry does not cost;
// - BM_DesktopFrame: the preview scene (outlined box, floor, light) with the settings-panel labels;
// - FourPlayerFrame/0: the window of one of four players in the live store: the store room's host over the real
//   router with its scene in the window's engine, the day open with the packaged prices, customers shopping and
//   passers-by on the street (customers and figures: those in the scene when measured), seen from the player's
//   eyes with the other three players' figures (the players' rig, skinned, with their nameplates; the third drawn
//   as a seasonal ghost, so the translucent pass runs) under an evening sky and eight street lamps, the ink
//   outlines and the HUD; each frame is the engine's step and the room's runtime tick; frame_p50_ms and
//   frame_p99_ms of 300 frames. /1: the same without the scene's renderers (the frame's fill: clear, passes,
//   copies and present, and the UI); /2: without the HUD (the UI's share); /3: without the ink outlines (the
//   outline pass's share).
// Needs a display:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/engine_desktop_bench
// draw_calls, instances (mesh copies the batches drew), culled (renderers off screen), passes and translucent (the
// translucent pass's draws) come from GlRenderer::LastFrame; all_threads_cpu_ms is the CPU time of every thread of
// the process per frame, the software renderer's threads among them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/gl_skinning.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/comic_outline_feature.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "session/store_scene/store_scene_art.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"
#include "session/store_scene/store_scene_player_rig.hpp"
#include "session/store_scene/store_scene_seasonal.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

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

// A window's engine started on an empty "StorePrototype" scene, the backend the engine's own; no engine when no
// window opens (the state is skipped then).
struct WindowEngine {
    Desktop::DesktopBackend* Backend = nullptr;
    std::unique_ptr<EngineInstance> Engine;
};
WindowEngine StartWindowEngine(benchmark::State& state, Desktop::FontOptions fonts) {
    WindowEngine started;
    auto created = OpenWindow(state, Width, Height, std::move(fonts));
    if (!created) {
        return started;
    }
    started.Backend = created.get();
    started.Engine = std::make_unique<EngineInstance>(Options(std::move(created)));
    started.Engine->Scenes().Register("StorePrototype", [](Scene) {});
    started.Engine->Start("StorePrototype");
    return started;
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
    state.counters["passes"] = frame.Passes;
    state.counters["translucent"] = frame.Translucent;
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
    explicit StoreFrame(benchmark::State& state, Desktop::FontOptions fonts = {}) {
        auto started = StartWindowEngine(state, std::move(fonts));
        if (!started.Engine) {
            return;
        }
        Backend = started.Backend;
        Engine = std::move(started.Engine);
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
        // The player's own view takes over from the scene's overview, as in the store room: one camera draws.
        for (Camera* camera : Engine->FindComponents<Camera>()) {
            if (camera->Object().Name() == Session::StoreScene::StoreScene::OverviewCameraName) {
                camera->SetEnabled(false);
            }
        }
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

// The HUD's texts (baked into the font).
const std::vector<std::string> HudTexts{"¥12,345.67", "第 3 天", "12:30", "12:31", "Lv.4", "营业中",
                                        "把货架补满：按 E 拿起纸箱", "host", "guest1", "guest2", "guest3",
                                        "1234567890", "聊天"};

// Another player as the store room draws one: the rig's bones, one skinned mesh of its boxes (the shirt and the
// skin) and the name on a world-space card over its head.
void AddFigure(SceneObject& root, const std::string& name, const std::shared_ptr<Material>& shirt,
               const std::shared_ptr<Material>& skin) {
    using Session::StoreScene::PlayerRig::Piece;
    std::vector<Session::StoreScene::PlayerRig::SlottedBox> boxes;
    for (const auto& part : Session::StoreScene::PlayerRig::Body) {
        const bool cloth = part.Kind == Piece::Torso || part.Kind == Piece::Legs || part.Kind == Piece::Sleeve;
        boxes.push_back({part.Center, part.Size, part.Bone, cloth ? 0 : 1});
    }
    static const auto mesh = Session::StoreScene::PlayerRig::SkinnedBoxMesh("BenchFigure", boxes, 2);
    auto& model = root.CreateChild("Model");
    const auto bones = Session::StoreScene::PlayerRig::CreateBones(model);
    auto& figure = model.CreateChild("Figure").AddComponent<SkinnedMeshRenderer>();
    figure.SetSharedMesh(mesh);
    figure.SetSharedMaterials({shirt, skin});
    std::vector<Transform*> skinBones;
    for (auto* bone : bones) {
        skinBones.push_back(&bone->GetTransform());
    }
    figure.SetBones(std::move(skinBones));
    figure.SetRootBone(&bones[0]->GetTransform());
    figure.SetLocalBounds({Vec3(0.0F), Vec3(0.45F, 0.9F, 0.6F)});
    bones[2]->GetTransform().SetLocalEulerAngles({-40.0F, 0.0F, 0.0F});  // an arm reaching forward
    auto& plate = root.CreateChild("Nameplate");
    auto& canvas = UiBuild::Canvas(plate);
    canvas.SetRenderMode(CanvasRenderMode::WorldSpace);
    auto& rect = *plate.GetComponent<RectTransform>();
    rect.SetSizeDelta({220.0F, 48.0F});
    rect.SetAnchoredPosition3D({0.0F, 2.05F, 0.0F});
    plate.GetTransform().SetLocalScale(Vec3(0.0045F));
    UiBuild::Image(plate, "Backing", {154.0F, 48.0F}).SetColor({0.1F, 0.12F, 0.16F, 0.55F});
    UiBuild::Label(plate, "Name", name, {220.0F, 48.0F}).SetFontSize(26.0F);
}

// A player's HUD: the top bar (money, day, clock, level, the store's state), the tutorial's hint, a bar of eight
// slots and the chat's last lines. Returns the clock.
TextLabel& AddHud(EngineInstance& engine) {
    auto& hud = engine.CreateObject("Hud");
    UiBuild::Canvas(hud, 10);
    UiBuild::Image(hud, "TopBar", {1280.0F, 56.0F}, {0.0F, 332.0F}).SetColor({0.1F, 0.1F, 0.12F, 0.7F});
    UiBuild::Label(hud, "Money", "¥12,345.67", {220.0F, 40.0F}, {-500.0F, 332.0F});
    UiBuild::Label(hud, "Day", "第 3 天", {160.0F, 40.0F}, {-250.0F, 332.0F});
    auto& clock = UiBuild::Label(hud, "Clock", "12:30", {120.0F, 40.0F}, {-100.0F, 332.0F});
    UiBuild::Label(hud, "Level", "Lv.4", {120.0F, 40.0F}, {300.0F, 332.0F});
    UiBuild::Label(hud, "State", "营业中", {160.0F, 40.0F}, {480.0F, 332.0F});
    UiBuild::Image(hud, "HintPanel", {520.0F, 48.0F}, {0.0F, 250.0F}).SetColor({0.98F, 0.95F, 0.85F, 0.9F});
    UiBuild::Label(hud, "Hint", "把货架补满：按 E 拿起纸箱", {500.0F, 40.0F}, {0.0F, 250.0F});
    for (int slot = 0; slot < 8; ++slot) {
        const Vec2 at{-280.0F + 80.0F * static_cast<float>(slot), -320.0F};
        UiBuild::Image(hud, "Slot", {68.0F, 68.0F}, at).SetColor({0.15F, 0.15F, 0.18F, 0.75F});
        UiBuild::Label(hud, "SlotKey", std::string(1, static_cast<char>('1' + slot)), {24.0F, 24.0F}, at);
    }
    UiBuild::Image(hud, "Chat", {360.0F, 160.0F}, {-440.0F, -220.0F}).SetColor({0.0F, 0.0F, 0.0F, 0.35F});
    for (int line = 0; line < 5; ++line) {
        UiBuild::Label(hud, "ChatLine", "guest" + std::to_string(line % 3 + 1) + " 聊天 1234567890", {340.0F, 26.0F},
                       {-440.0F, -160.0F - 28.0F * static_cast<float>(line)});
    }
    return clock;
}

// The live store in a window's engine: the store room's host device with its scene bound (the customers' figures
// ticked with the window's frame), the packaged products priced and the day opened; ready once `customers` shop
// in it (or after 40 s of play, whatever came).
struct LiveStoreFrame {
    LiveStoreFrame(benchmark::State& state, Desktop::FontOptions fonts, std::size_t customers) {
        auto started = StartWindowEngine(state, std::move(fonts));
        if (!started.Engine) {
            return;
        }
        Backend = started.Backend;
        Engine = std::move(started.Engine);
        namespace StoreRoom = Session::StoreRoom;
        Store = StoreRoom::BuildStoreRoomScene(Engine->Scenes().ActiveScene(), StoreRoom::Testing::Packaged());
        for (Camera* camera : Engine->FindComponents<Camera>()) {
            if (camera->Object().Name() == Session::StoreScene::StoreScene::OverviewCameraName) {
                camera->SetEnabled(false);
            }
        }
        Engine->CreateObject("PlayerView").AddComponent<Camera>().SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
        auto& sun = Engine->CreateObject("Sun");
        sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
        sun.AddComponent<DirectionalLight>();
        Room = std::make_unique<StoreRoom::Testing::Room>(Directory);
        auto& host = *Room->Host;
        auto motion = StoreRoom::MotionOf(*Store);
        motion.Customers = Store->Customers;
        motion.Player = &Player;
        host.BindScene(*Engine, Engine->Scenes().ActiveScene(), motion);
        StoreRoom::Testing::PriceThePackagedProducts(host);
        Room->StepUntil([&] {
            Step();
            return false;
        }, 1.0);
        if (!host.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128())) {
            state.SkipWithError("the day was not opened");
            return;
        }
        Room->StepUntil([&] {
            Step();
            return Customers() >= customers;
        }, 40.0);
        Ready = true;
    }
    LiveStoreFrame(const LiveStoreFrame&) = delete;
    LiveStoreFrame& operator=(const LiveStoreFrame&) = delete;
    ~LiveStoreFrame() {
        if (Room) {
            Room->Host->Store()->UnbindScene();
        }
        Room.reset();
        Store.reset();
        Engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(Directory, ignored);
    }

    // The window's frame without the room's tick: the engine's step, then the customers' presentation tick.
    void Step() {
        Engine->Step(1.0 / 60.0);
        Player.Ticked.Raise(static_cast<float>(1.0 / 60.0));
    }
    // A whole frame: the window's, then one tick of the room's runtimes.
    void Frame() {
        Step();
        Room->Bench.Step();
    }
    std::size_t Customers() const {
        return Room->Host->Store()->CustomerEntityAuthority()->CaptureActiveCustomers().size();
    }

    std::filesystem::path Directory =
        std::filesystem::temp_directory_path() / ("engine-desktop-bench-store-" + Crypto::NewRandomHexId128());
    bool Ready = false;  // the day opened
    Desktop::DesktopBackend* Backend = nullptr;
    std::unique_ptr<EngineInstance> Engine;
    std::unique_ptr<Session::StoreScene::StoreScene> Store;
    Session::StoreRoom::Testing::TickingPlayer Player;
    std::unique_ptr<Session::StoreRoom::Testing::Room> Room;
};

void FourPlayerFrame(benchmark::State& state) {
    Desktop::FontOptions fonts;
    fonts.Texts = HudTexts;
    LiveStoreFrame store(state, std::move(fonts), 12);
    if (!store.Ready) {
        return;
    }
    auto& engine = *store.Engine;
    auto& pipeline = store.Backend->Pipeline();
    if (state.range(0) != 3) {
        pipeline.AddFeature(std::make_unique<Rendering::ComicOutlineFeature>(
            pipeline.Shaders().Find(Rendering::ComicOutlineFeature::ShaderName)));
    }
    // The first player's eyes, a few steps behind the spawns, looking into the store over the other three.
    Vec3 spawns{0.0F};
    for (const auto& spawn : store.Store->PlayerSpawns) {
        spawns += spawn->GetTransform().Position();
    }
    spawns /= static_cast<float>(std::max<std::size_t>(store.Store->PlayerSpawns.size(), 1));
    for (Camera* camera : engine.FindComponents<Camera>()) {
        camera->Object().GetTransform().SetPosition(spawns + Vec3(0.0F, 1.62F, -3.0F));
        camera->Object().GetTransform().SetLocalEulerAngles({8.0F, 0.0F, 0.0F});
        if (state.range(0) == 1) {
            camera->SetCullingMask(0);
        }
    }
    const auto lit = std::make_shared<Shader>("Pellowick/Lit");
    const auto skin = FlatMaterial(lit, "Skin", {0.93F, 0.78F, 0.66F, 1.0F});
    const Vec4 shirts[] = {{0.85F, 0.3F, 0.25F, 1.0F}, {0.3F, 0.55F, 0.85F, 1.0F}, {0.35F, 0.7F, 0.35F, 1.0F}};
    for (std::size_t i = 1; i < 4 && i < store.Store->PlayerSpawns.size(); ++i) {
        auto& player = engine.CreateObject("OtherPlayer");
        player.GetTransform().SetPosition(store.Store->PlayerSpawns[i]->GetTransform().Position());
        player.GetTransform().SetLocalEulerAngles({0.0F, 150.0F + 20.0F * static_cast<float>(i), 0.0F});
        if (i == 3) {
            const auto ghost = Session::StoreScene::StoreSceneSeasonal::GhostMaterial();
            AddFigure(player, "guest" + std::to_string(i), ghost, ghost);
            continue;
        }
        AddFigure(player, "guest" + std::to_string(i), FlatMaterial(lit, "Shirt", shirts[i - 1]), skin);
    }
    // The evening the day's lighting draws: its sky and the street lamps' pools of light about the players.
    auto& render = EnsureRenderSettings(engine);
    auto sky = std::make_shared<Material>(std::make_shared<Shader>("Skybox/Blended"), "BenchSky");
    sky->SetFloat("_Blend", 0.6F);
    sky->SetColor("_SunColor", {1.0F, 0.62F, 0.4F, 1.0F});
    sky->SetFloat("_SunVisibility", 0.4F);
    render.SetSkybox(sky);
    for (int lamp = 0; lamp < 8; ++lamp) {
        auto& bulb = engine.CreateObject("StreetLamp");
        bulb.GetTransform().SetPosition(spawns + Vec3(-10.5F + 3.0F * static_cast<float>(lamp), 3.2F,
                                                      lamp % 2 == 0 ? -2.0F : 4.0F));
        auto& light = bulb.AddComponent<PointLight>();
        light.SetIntensity(2.0F);
        light.SetRange(7.0F);
    }
    auto& clock = AddHud(engine);
    if (state.range(0) == 2) {
        clock.Object().GetTransform().Parent()->Object().SetActive(false);
    }
    for (int i = 0; i < 10; ++i) {
        store.Frame();
    }
    std::vector<double> frames;
    int frame = 0;
    const double cpu = ProcessCpuMs();
    for (auto _ : state) {
        // The clock turns over once a second of play, as the HUD's does.
        if (++frame % 60 == 0) {
            clock.SetText(frame % 120 == 0 ? "12:30" : "12:31");
        }
        const auto start = std::chrono::steady_clock::now();
        store.Frame();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["all_threads_cpu_ms"] = benchmark::Counter(ProcessCpuMs() - cpu, benchmark::Counter::kAvgIterations);
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double share) {
        const auto index = static_cast<std::size_t>(share * static_cast<double>(frames.size()));
        return frames.empty() ? 0.0 : frames[std::min(frames.size() - 1, index)];
    };
    state.counters["frame_p50_ms"] = at(0.5);
    state.counters["frame_p99_ms"] = at(0.99);
    state.counters["customers"] = static_cast<double>(store.Customers());
    state.counters["figures"] = static_cast<double>(engine.FindComponents<SkinnedMeshRenderer>().size());
    ReportFrame(state, store.Backend->Renderer().LastFrame());
}
BENCHMARK(FourPlayerFrame)->DenseRange(0, 3)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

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
