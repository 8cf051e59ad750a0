#pragma once

// One engine per peer: its scenes and objects, time, dispatcher, worker pool,
// tweens, assets, key-value store, data folders, log and main thread. Nothing is
// shared between instances, so several can run side by side on one thread.
//
// Start loads the first scene and runs the start-up hooks; from then on every
// Step runs one frame through the slots of FrameSlot. The dispatcher is current
// on the calling thread while a frame runs, so continuations of tasks awaited in
// the frame resume on it. Step is the headless backend's clock: realtime, UTC
// (when fixed) and the dispatcher's delays all follow the stepped deltas.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.hpp"
#include "engine/core/assets.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/device_info.hpp"
#include "engine/core/engine_backend.hpp"
#include "engine/core/engine_time.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/graphics_settings.hpp"
#include "engine/input/input_system.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/layer_names.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/core/screen_info.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/ui_world.hpp"
#include "engine/core/worker_pool.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Engine {

namespace Physics {
class PhysicsWorld;
}

struct EngineOptions {
    // Packaged assets; empty: none.
    std::filesystem::path DataFolder;
    // Per-instance folders, created when missing. Empty: a fresh folder under the
    // system's temporary directory, removed with the engine.
    std::filesystem::path PersistentDataFolder;
    std::filesystem::path TemporaryDataFolder;
    std::vector<std::string> Arguments;
    BuildFlags Build;
    // Null: standard error.
    std::shared_ptr<ILogSink> LogSink;
    // Null: a FileKeyValueStore at "<persistent folder>/key-values.json".
    std::unique_ptr<IKeyValueStore> KeyValueStore;
    // Null: the headless backend.
    std::unique_ptr<IEngineBackend> Backend;
    // Set: UTC starts here and follows the stepped clock; otherwise the system clock.
    std::optional<std::int64_t> UtcStartMilliseconds;
    int WorkerThreads = 2;
    // Loaded by Start before the first scene.
    std::vector<std::string> PreloadedAssets;
    // The graphics quality levels; empty: "Low", "Medium", "High".
    std::vector<std::string> QualityLevelNames;
    // Unset: the system's offset of local time from UTC.
    std::optional<std::int32_t> UtcOffsetMinutes;
    // False: a program with no display (a headless host), which shows nothing and reads no layout: the frame
    // updates no UI canvas (no will-render event, layout or mesh), and presenters may leave out what only a
    // display shows (HasDisplay).
    bool HasDisplay = true;
};

class EngineInstance {
public:
    explicit EngineInstance(EngineOptions options = {});
    EngineInstance(const EngineInstance&) = delete;
    EngineInstance& operator=(const EngineInstance&) = delete;
    // Destroys every object (OnDisable and OnDestroy run), joins the workers and
    // drops queued work; no Quitting event and no save.
    ~EngineInstance();

    // The thread that created the engine; Step refuses every other.
    const Foundation::Threading::MainThreadGuard& MainThread() const noexcept { return _mainThread; }
    EngineTime& Time() noexcept { return _time; }
    const EngineTime& Time() const noexcept { return _time; }
    Engine::Application& App() noexcept { return _application; }
    const Engine::Application& App() const noexcept { return _application; }
    SceneManager& Scenes() noexcept { return _scenes; }
    const SceneManager& Scenes() const noexcept { return _scenes; }
    AssetDatabase& Assets() noexcept { return _assets; }
    IKeyValueStore& KeyValues() noexcept { return *_keyValues; }
    AudioSystem& Audio() noexcept { return _audio; }
    const Logger& Log() const noexcept { return _log; }
    FrameLoop& Frame() noexcept { return _frame; }
    TweenSystem& Tweens() noexcept { return _tweens; }
    WorkerPool& Workers() noexcept { return _workers; }
    Foundation::Threading::Dispatcher& Dispatcher() noexcept { return *_dispatcher; }
    IEngineBackend& Backend() noexcept { return *_backend; }
    // Made on first use; simulated in the Physics slot, synchronised in TransformSync.
    Physics::PhysicsWorld& Physics();
    ScreenInfo& Screen() noexcept { return _screen; }
    const ScreenInfo& Screen() const noexcept { return _screen; }
    GraphicsSettings& Graphics() noexcept { return _graphics; }
    // The names of the object layers (NameToLayer, SetLayerName).
    LayerNames& Layers() noexcept { return _layers; }
    const LayerNames& Layers() const noexcept { return _layers; }
    DeviceInfo& Device() noexcept { return _device; }
    const DeviceInfo& Device() const noexcept { return _device; }
    // Device input; taken in at the start of every frame, before the Input slot's subscribers.
    InputSystem& Input() noexcept { return _input; }
    const InputSystem& Input() const noexcept { return _input; }
    // Canvases and the UI raycast; canvases update right before the backend renders.
    UiWorld& Ui() noexcept { return _ui; }
    const UiWorld& Ui() const noexcept { return _ui; }

    // Hooks run once, in order, right after the first scene has loaded.
    // Raises InvalidOperationError once the engine has started.
    void AddStartupHook(std::function<void()> hook);
    // Loads `firstScene` (ArgumentError when it is not in the build list) and
    // runs the start-up hooks. Raises InvalidOperationError when called twice.
    void Start(std::string_view firstScene);
    bool IsStarted() const noexcept { return _started; }
    // EngineOptions::HasDisplay.
    bool HasDisplay() const noexcept { return _hasDisplay; }

    // Runs one frame of `unscaledDeltaSeconds` (finite, 0 or more). Real time
    // advances even when no frame runs: while paused, while unfocused without
    // RunInBackground, and after quitting. Returns whether a frame ran. Raises
    // InvalidOperationError before Start, inside a frame or off the main thread.
    bool Step(double unscaledDeltaSeconds);
    bool IsInFrame() const noexcept { return _inFrame; }

    // A root object in the active scene; InvalidOperationError when there is none.
    SceneObject& CreateObject(std::string name);
    // Builds a template as a new root of `scene`.
    SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Scene scene);
    // Builds a template under `parent`; its root's local pose is kept, or taken as
    // the world pose when `worldPositionStays`.
    SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Transform& parent, bool worldPositionStays = false);
    // Builds a template at a world pose, under `parent` or as a root of the active scene.
    SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Vec3 position, Quat rotation,
                             Transform* parent = nullptr);
    // Moves a root object into the persistent scene, where scene loads and
    // unloads do not reach it. Raises ArgumentError for an object that is not a root.
    void MarkPersistent(SceneObject& root);
    // Moves a root object into another loaded scene.
    void MoveObjectToScene(SceneObject& root, Scene scene);

    // Every component that is a T in the loaded scenes (engine order), then in the
    // persistent scene; inactive objects included.
    template <class T>
    std::vector<T*> FindComponents() const;
    template <class T>
    T* FindFirstComponent() const;

    // Resumes the awaiting coroutine on the next frame's main-thread queue.
    Foundation::Threading::Dispatcher::YieldAwaiter Yield() const { return _dispatcher->Yield(); }
    // Completes once a later frame than the current one has begun.
    Foundation::Threading::Task<void> NextFrameAsync();
    // Completes after `seconds` of the engine's real time, at the main-thread queue.
    Foundation::Threading::Task<void> DelayAsync(double seconds, Foundation::Threading::CancellationToken token = {});

private:
    friend class Application;
    friend class Component;
    friend class SceneManager;
    friend class SceneObject;

    struct Folders {
        Folders() = default;
        Folders(Folders&& other) noexcept;
        Folders& operator=(Folders&&) = delete;
        ~Folders();                   // removes Owned
        std::filesystem::path Owned;  // created by the engine, removed with it
        std::filesystem::path Persistent;
        std::filesystem::path Temporary;
    };
    static Folders PrepareFolders(const EngineOptions& options);

    struct PendingDestroy {
        ObjectRef<SceneObject> Object;
        ObjectRef<Component> Part;
    };

    // Runs `call`, logging an error instead of letting it through.
    template <class F>
    void Guarded(const EngineObject* context, F&& call) noexcept;
    void Report(std::exception_ptr error, const EngineObject* context = nullptr) const noexcept;
    void Bury(std::unique_ptr<SceneObject> object) { _deadObjects.push_back(std::move(object)); }
    void Bury(std::unique_ptr<Component> component) { _deadComponents.push_back(std::move(component)); }
    void ReleaseDead() noexcept;
    void QueueDestroy(PendingDestroy pending) { _pendingDestroys.push_back(std::move(pending)); }
    void RunDeferredDestroys();
    void RunFrame(double unscaledDelta);
    void RunQuit();
    void PumpDispatcher();
    SceneObject& InstantiateAt(const ObjectTemplate& objectTemplate, detail::SceneState& scene, SceneObject* parent,
                               const std::function<void(SceneObject&)>& place);
    bool IsTearingDown() const noexcept { return _tearingDown; }

    Foundation::Threading::MainThreadGuard _mainThread;
    Folders _folders;
    Logger _log;
    EngineTime _time;
    Engine::Application _application;
    AudioSystem _audio{_log};
    std::unique_ptr<IEngineBackend> _backend;
    std::unique_ptr<IKeyValueStore> _keyValues;
    ScreenInfo _screen;
    GraphicsSettings _graphics;
    LayerNames _layers;
    DeviceInfo _device;
    InputSystem _input;
    UiWorld _ui;
    AssetDatabase _assets;
    std::unique_ptr<Foundation::Threading::Dispatcher> _dispatcher;
    std::unique_ptr<Physics::PhysicsWorld> _physics;
    FrameLoop _frame;
    TweenSystem _tweens;
    SceneManager _scenes;
    WorkerPool _workers;
    std::vector<std::string> _preloadedAssets;
    std::vector<std::function<void()>> _startupHooks;
    std::vector<PendingDestroy> _pendingDestroys;
    std::vector<std::unique_ptr<SceneObject>> _deadObjects;
    std::vector<std::unique_ptr<Component>> _deadComponents;
    bool _started = false;
    bool _hasDisplay = true;
    bool _inFrame = false;
    bool _quitting = false;
    bool _quit = false;
    bool _tearingDown = false;
};

template <class F>
void EngineInstance::Guarded(const EngineObject* context, F&& call) noexcept {
    try {
        call();
    } catch (...) {
        Report(std::current_exception(), context);
    }
}

template <class T>
std::vector<T*> EngineInstance::FindComponents() const {
    std::vector<T*> found;
    for (const Scene& scene : _scenes.LoadedScenes()) {
        auto part = scene.FindComponents<T>();
        found.insert(found.end(), part.begin(), part.end());
    }
    auto persistent = _scenes.PersistentScene().FindComponents<T>();
    found.insert(found.end(), persistent.begin(), persistent.end());
    return found;
}

template <class T>
T* EngineInstance::FindFirstComponent() const {
    // FindComponents' first, found without building the list.
    for (std::size_t i = 0; i < _scenes.LoadedCount(); ++i) {
        if (auto* found = _scenes.LoadedAt(i).FindFirstComponent<T>()) {
            return found;
        }
    }
    return _scenes.PersistentScene().FindFirstComponent<T>();
}

}  // namespace Quorvane::Pellowick::Engine
