/*
 * Owns the engine's services and drives them through their life: construction, Start, one Step per
 * frame, and quitting or destruction. Step checks its input and state, then RunFrame works through
 * a fixed order of input, scene operations, queued work, application slots, tweens, physics,
 * destroys and rendering. Errors from the guarded steps and from queued work are reported rather
 * than allowed to end the frame. Destroyed objects are first buried in lists and freed later by
 * ReleaseDead, so the code that destroyed them can finish.
 */
#include "engine/core/engine_instance.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <utility>

#include "engine/core/detail/scene_state.hpp"
#include "engine/physics/physics_world.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

constexpr const char* kArea = "Engine";

std::filesystem::path MakeOwnedFolder() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / "pellowick-engine-XXXXXX").string();
    // Overwrites the trailing X characters in place, which is why a mutable string is passed; the
    // same string then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Foundation::IoError("Could not create the engine's data folder under \"" + base.string() + "\".");
    }
    return pattern;
}

void EnsureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw Foundation::IoError("Could not create the folder \"" + folder.string() + "\": " + error.message());
    }
}

// Without a given sink the log goes to the standard log stream.
std::shared_ptr<ILogSink> DefaultSink(std::shared_ptr<ILogSink> sink) {
    return sink ? std::move(sink) : std::make_shared<StreamLogSink>(std::clog);
}

}  // namespace

// Owned is exchanged, not just moved, so the source is certain to hold an empty path and its
// destructor does not delete the folder now owned here.
EngineInstance::Folders::Folders(Folders&& other) noexcept
    : Owned(std::exchange(other.Owned, {})),
      Persistent(std::move(other.Persistent)),
      Temporary(std::move(other.Temporary)) {}

EngineInstance::Folders::~Folders() {
    if (!Owned.empty()) {
        // The error code overload reports failure without throwing, and the result is ignored
        // because a destructor has no one to tell.
        std::error_code error;
        std::filesystem::remove_all(Owned, error);
    }
}

EngineInstance::Folders EngineInstance::PrepareFolders(const EngineOptions& options) {
    Folders folders;
    // One owned folder serves both cases. If the caller gives just one path, the other lies under
    // the owned folder and is removed with it, while the caller's folder stays. If a later step
    // throws, the local object's destructor cleans up.
    if (options.PersistentDataFolder.empty() || options.TemporaryDataFolder.empty()) {
        folders.Owned = MakeOwnedFolder();
    }
    folders.Persistent =
        options.PersistentDataFolder.empty() ? folders.Owned / "persistent" : options.PersistentDataFolder;
    folders.Temporary = options.TemporaryDataFolder.empty() ? folders.Owned / "temporary" : options.TemporaryDataFolder;
    EnsureFolder(folders.Persistent);
    EnsureFolder(folders.Temporary);
    return folders;
}

EngineInstance::EngineInstance(EngineOptions options)
    : _folders(PrepareFolders(options)),
      _log(DefaultSink(std::move(options.LogSink))),
      _time(options.UtcStartMilliseconds),
      _application(*this, options.Build, std::move(options.Arguments), options.DataFolder, _folders.Persistent,
                   _folders.Temporary),
      _backend(options.Backend ? std::move(options.Backend) : std::make_unique<HeadlessBackend>()),
      _keyValues(std::move(options.KeyValueStore)),
      _graphics(std::move(options.QualityLevelNames)),
      _device(_time, options.UtcOffsetMinutes),
      _input([this](std::exception_ptr error) { Report(std::move(error)); }),
      _ui(*this),
      _assets(options.DataFolder, _log),
      _dispatcher(std::make_unique<Foundation::Threading::Dispatcher>([this] { return _time.RealtimeSinceStartup(); })),
      _frame([this](FrameSlot, std::exception_ptr error) { Report(std::move(error)); }),
      _tweens([this](std::exception_ptr error) { Report(std::move(error)); }),
      _scenes(*this),
      _workers(options.WorkerThreads),
      _preloadedAssets(std::move(options.PreloadedAssets)),
      _hasDisplay(options.HasDisplay) {
    // No store was supplied, so a file in the persistent folder is used. A damaged or unreadable
    // file leads to a warning and an empty store, not to a failed start.
    if (!_keyValues) {
        auto store = std::make_unique<FileKeyValueStore>(_folders.Persistent / "key-values.json");
        if (store->LoadStatus() == KeyValueLoadStatus::Corrupt ||
            store->LoadStatus() == KeyValueLoadStatus::Unreadable) {
            _log.Warning(kArea, "The key-value store could not be read (" + store->LoadProblem() +
                                    "); it was moved aside and starts empty.");
        }
        _keyValues = std::move(store);
    }
    _backend->Attach(*this);
}

EngineInstance::~EngineInstance() {
    _tearingDown = true;
    // Workers stop first, while the scenes and the dispatcher that their work may refer to still
    // exist.
    _workers.Shutdown();
    {
        // Destroy callbacks run with the engine's dispatcher current, as they would during a
        // frame.
        Foundation::Threading::Dispatcher::Scope scope(*_dispatcher);
        _scenes.DestroyEverything();
        // Ended without quitting (its frames stopped): what was set is kept all the same.
        if (!_quit) Guarded(nullptr, [this] { _keyValues->Save(); });
    }
    _scenes._operations.clear();
    _pendingDestroys.clear();
    ReleaseDead();
    // Dropping the dispatcher releases the work it still holds, and that may bury further objects,
    // so the dead lists are emptied once more afterwards.
    _dispatcher.reset();
    ReleaseDead();
}

// Created on first use; until then RunFrame skips the physics steps.
Physics::PhysicsWorld& EngineInstance::Physics() {
    if (!_physics) {
        _physics = std::make_unique<Physics::PhysicsWorld>();
    }
    return *_physics;
}

void EngineInstance::Report(std::exception_ptr error, const EngineObject* context) const noexcept {
    try {
        _log.Exception(kArea, std::move(error), context);
    } catch (...) {
        // A failing log sink has nowhere left to report to.
    }
}

void EngineInstance::ReleaseDead() noexcept {
    // Destructors of released objects may bury more; repeat until nothing is left.
    while (!_deadObjects.empty() || !_deadComponents.empty()) {
        // The lists are taken out before they are cleared, so a destructor that buries more
        // appends to a fresh list and not to the one being emptied. Components go before the
        // objects.
        auto objects = std::exchange(_deadObjects, {});
        auto components = std::exchange(_deadComponents, {});
        components.clear();
        objects.clear();
    }
}

void EngineInstance::AddStartupHook(std::function<void()> hook) {
    if (!hook) {
        throw Foundation::ArgumentNullError("hook");
    }
    if (_started) {
        throw Foundation::InvalidOperationError("The engine has already started.");
    }
    _startupHooks.push_back(std::move(hook));
}

void EngineInstance::Start(std::string_view firstScene) {
    _mainThread.EnsureMainThread("EngineInstance.Start");
    if (_started) {
        throw Foundation::InvalidOperationError("The engine has already started.");
    }
    // Looked up before _started is set, so an unknown name leaves the engine ready for another
    // attempt.
    const auto* definition = _scenes.Find(firstScene);
    if (definition == nullptr) {
        throw Foundation::ArgumentError("The scene \"" + std::string(firstScene) + "\" is not in the build list.",
                                        "firstScene");
    }
    // Set before anything loads, so scene code that calls Start or AddStartupHook is refused.
    _started = true;
    Foundation::Threading::Dispatcher::Scope scope(*_dispatcher);
    for (const auto& path : _preloadedAssets) {
        (void)_assets.Load<Asset>(path);
    }
    _scenes.LoadNow(*definition);
    // Hooks run after the first scene has loaded, and each is guarded, so one that fails does not
    // keep the next from running.
    for (auto& hook : std::exchange(_startupHooks, {})) {
        Guarded(nullptr, hook);
    }
    ReleaseDead();
    // A quit requested during startup is carried out here instead of waiting for a frame.
    if (_application.IsQuitRequested()) {
        RunQuit();
    }
}

bool EngineInstance::Step(double unscaledDeltaSeconds) {
    _mainThread.EnsureMainThread("EngineInstance.Step");
    // Rejects NaN and infinity too, which would otherwise spoil the clock for good.
    if (!std::isfinite(unscaledDeltaSeconds) || unscaledDeltaSeconds < 0.0) {
        throw Foundation::ArgumentOutOfRangeError("unscaledDeltaSeconds", unscaledDeltaSeconds,
                                                  "The frame time must be finite and not negative.");
    }
    if (!_started) {
        throw Foundation::InvalidOperationError("The engine has not been started.");
    }
    // Catches a callback that calls Step from within a frame.
    if (_inFrame) {
        throw Foundation::InvalidOperationError("A frame is already running.");
    }
    // Real time advances even when no frame follows, for example while FramesRun is false or after
    // quitting.
    _time.AdvanceRealtime(unscaledDeltaSeconds);
    if (_quit || _application.QuitOverdueClose() || !_application.FramesRun()) {
        return false;
    }
    RunFrame(unscaledDeltaSeconds);
    return true;
}

void EngineInstance::RunFrame(double unscaledDelta) {
    // Clears the flag on every way out, so an exception cannot leave the engine stuck inside a
    // frame.
    struct FrameFlag {
        bool& Flag;
        explicit FrameFlag(bool& flag) : Flag(flag) { Flag = true; }
        ~FrameFlag() { Flag = false; }
    } inFrame(_inFrame);
    Foundation::Threading::Dispatcher::Scope scope(*_dispatcher);

    _time.BeginFrame(unscaledDelta);
    Guarded(nullptr, [this] { _backend->PollInput(*this); });
    Guarded(nullptr, [this] { _input.Update(); });
    _frame.RunSubscribers(FrameSlot::Input);
    // Runs before the queue is drained, so work posted by scene operations still runs in this
    // frame.
    _scenes.RunOperations();
    _frame.RunSubscribers(FrameSlot::SceneOperations);
    // Drained once per frame: work posted from the later slots waits for the next one.
    PumpDispatcher();
    _frame.RunSubscribers(FrameSlot::MainThreadQueue);
    _frame.RunSubscribers(FrameSlot::ApplicationIngress);
    _frame.RunSubscribers(FrameSlot::Kernel);
    _frame.RunSubscribers(FrameSlot::ApplicationPresentation);
    // Gets both deltas so that unscaled tweens can go on while the game's time is slowed or
    // stopped.
    _tweens.Update(_time.DeltaTime(), _time.UnscaledDeltaTime());
    _frame.RunSubscribers(FrameSlot::Tweens);
    _frame.RunSubscribers(FrameSlot::Navigation);
    _frame.RunSubscribers(FrameSlot::Animation);
    if (_physics) {
        Guarded(nullptr, [this] { _physics->Step(_time.DeltaTime()); });
    }
    _frame.RunSubscribers(FrameSlot::Physics);
    if (_physics) {
        // Comes after the Physics slot, so its subscribers run between the step and the transform
        // update.
        Guarded(nullptr, [this] { _physics->SyncTransforms(); });
    }
    _frame.RunSubscribers(FrameSlot::TransformSync);
    _frame.RunSubscribers(FrameSlot::DeferredDestroy);
    // Placed before rendering, so objects whose destruction was requested earlier in the frame are
    // gone when it is drawn.
    RunDeferredDestroys();
    _frame.RunSubscribers(FrameSlot::Render);
    if (_hasDisplay) {
        Guarded(nullptr, [this] { _ui.UpdateCanvases(); });
    }
    Guarded(nullptr, [this] { _backend->Render(*this); });
    ReleaseDead();
    if (_application.IsQuitRequested()) {
        // Cleared early so that quit handlers do not find a frame running; the guard clearing it
        // again changes nothing.
        _inFrame = false;
        RunQuit();
    }
}

void EngineInstance::PumpDispatcher() {
    try {
        _dispatcher->RunPending();
    } catch (const Foundation::AggregateError& errors) {
        // The dispatcher gathers the failures of several items into one error; they are reported
        // one by one so that no cause is hidden.
        for (const auto& error : errors.InnerErrors()) {
            Report(error);
        }
    } catch (...) {
        Report(std::current_exception());
    }
}

void EngineInstance::RunDeferredDestroys() {
    // Destroys asked for by OnDestroy callbacks run in the same frame, within reason.
    for (int round = 0; round < 16 && !_pendingDestroys.empty(); ++round) {
        // Takes the list out, so requests made during this round land in a new list for the next.
        // What remains after 16 rounds waits for the next frame, which keeps callbacks that go on
        // requesting destroys from blocking this one. Handles that resolve to nothing are passed
        // over.
        for (auto& pending : std::exchange(_pendingDestroys, {})) {
            if (SceneObject* object = pending.Object.Get()) {
                object->DestroyImmediate();
            } else if (Component* component = pending.Part.Get()) {
                component->DestroyImmediate();
            }
        }
    }
}

void EngineInstance::RunQuit() {
    if (_quitting || _quit) {
        return;
    }
    // Set before the event, so a handler that leads back here returns at the check above.
    _quitting = true;
    Foundation::Threading::Dispatcher::Scope scope(*_dispatcher);
    Guarded(nullptr, [this] { _application._quittingEvent.Raise(); });
    // Saved after the event, so values set by quit handlers are kept.
    Guarded(nullptr, [this] { _keyValues->Save(); });
    _scenes.CancelOperations();
    _scenes.DestroyEverything();
    _pendingDestroys.clear();
    // Tells Step to run no more frames and the destructor not to save again.
    _quit = true;
    ReleaseDead();
}

SceneObject& EngineInstance::CreateObject(std::string name) {
    if (!_scenes._active) {
        throw Foundation::InvalidOperationError("There is no active scene to create the object in.");
    }
    return SceneObject::CreateRoot(*this, *_scenes._active, std::move(name));
}

SceneObject& EngineInstance::InstantiateAt(const ObjectTemplate& objectTemplate, detail::SceneState& scene,
                                           SceneObject* parent, const std::function<void(SceneObject&)>& place) {
    SceneObject& root = parent != nullptr ? parent->CreateChild(objectTemplate.Name())
                                          : SceneObject::CreateRoot(*this, scene, objectTemplate.Name());
    // Holds back activation until the template is built and placed, so components do not wake in a
    // half-finished tree or at the wrong position; SyncActivation below makes up for it. If
    // building or placing throws, the partial tree is destroyed and the error passed on.
    root._suspended = true;
    try {
        objectTemplate.Build(root);
        if (place) {
            place(root);
        }
    } catch (...) {
        root._suspended = false;
        root.DestroyImmediate();
        throw;
    }
    root._suspended = false;
    root.SyncActivation();
    return root;
}

SceneObject& EngineInstance::Instantiate(const ObjectTemplate& objectTemplate, Scene scene) {
    auto state = scene._state.lock();
    // A scene that is still building is accepted, so its build function can instantiate templates.
    // Locking the handle keeps the state alive during the call.
    if (!state || state->Unloading || (!state->Loaded && !state->Building)) {
        throw Foundation::ArgumentError("Templates can only be instantiated into a loaded scene.", "scene");
    }
    return InstantiateAt(objectTemplate, *state, nullptr, {});
}

SceneObject& EngineInstance::Instantiate(const ObjectTemplate& objectTemplate, Transform& parent,
                                         bool worldPositionStays) {
    SceneObject& parentObject = parent.Object();
    return InstantiateAt(objectTemplate, *parentObject._scene, &parentObject, [worldPositionStays](SceneObject& root) {
        // The root is already attached, so its local pose is reused as a world pose: local x 1
        // under a parent at x 5 ends up at world x 1, not 6.
        if (worldPositionStays) {
            Transform& transform = root.GetTransform();
            const Vec3 position = transform.LocalPosition();
            const Quat rotation = transform.LocalRotation();
            transform.SetPositionAndRotation(position, rotation);
        }
    });
}

SceneObject& EngineInstance::Instantiate(const ObjectTemplate& objectTemplate, Vec3 position, Quat rotation,
                                         Transform* parent) {
    auto place = [position, rotation](SceneObject& root) {
        root.GetTransform().SetPositionAndRotation(position, rotation);
    };
    if (parent != nullptr) {
        SceneObject& parentObject = parent->Object();
        // The object joins its parent's scene, which need not be the active one; placing happens
        // after attaching, so the parent does not shift the requested pose.
        return InstantiateAt(objectTemplate, *parentObject._scene, &parentObject, place);
    }
    if (!_scenes._active) {
        throw Foundation::InvalidOperationError("There is no active scene to create the object in.");
    }
    return InstantiateAt(objectTemplate, *_scenes._active, nullptr, place);
}

void EngineInstance::MarkPersistent(SceneObject& root) {
    if (root.Parent() != nullptr) {
        throw Foundation::ArgumentError("Only root objects can be made persistent.", "root");
    }
    if (!root.IsAlive() || root._destroying) {
        throw Foundation::InvalidOperationError("A destroyed object cannot be made persistent.");
    }
    root.MoveToSceneRoot(*_scenes._persistent);
}

void EngineInstance::MoveObjectToScene(SceneObject& root, Scene scene) {
    if (root.Parent() != nullptr) {
        throw Foundation::ArgumentError("Only root objects can be moved to another scene.", "root");
    }
    auto state = scene._state.lock();
    // Stricter than Instantiate: a scene still building is refused, and so is the persistent one,
    // which is reached through MarkPersistent.
    if (!state || !state->Loaded || state->Persistent || state->Unloading) {
        throw Foundation::ArgumentError("The target scene is not loaded.", "scene");
    }
    root.MoveToSceneRoot(*state);
}

Foundation::Threading::Task<void> EngineInstance::NextFrameAsync() {
    const auto start = _time.FrameCount();
    // Yields at least once and again if resumed within the same frame, so the caller goes on only
    // after the frame count has changed.
    do {
        co_await _dispatcher->Yield();
    } while (_time.FrameCount() == start);
}

Foundation::Threading::Task<void> EngineInstance::DelayAsync(double seconds,
                                                             Foundation::Threading::CancellationToken token) {
    // Measured on the dispatcher's clock, which the constructor ties to real time since startup,
    // so the time scale does not stretch it.
    return _dispatcher->DelayAsync(seconds, std::move(token));
}

}  // namespace Quorvane::Pellowick::Engine
