/*
 * Connects the engine's frame, scene, pause and quit events to an application controller and a
 * runtime composition. State that must outlast the bridge lives in a shared slot, which the
 * start-up and shutdown coroutines hold; the bridge itself holds the application and the audio
 * service. Installing a runtime fills the slot and starts the kernel, the frame steps tick it, and
 * a failed start, a shutdown or a disposal cleans the kernel up and empties the slot. Within a
 * frame, the kernel step leaves its delta for the presentation step.
 */
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

#include <string>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Runtime {

using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::Task;

namespace detail {

// The runtime half of the bridge. Start-up and shutdown coroutines hold it, so
// they finish safely even when the bridge's object is destroyed meanwhile.
struct GameRuntimeSlot {
    const Engine::Logger* Log = nullptr;
    // Serves as the context object of log calls. It is an ObjectRef because the slot may outlive
    // the bridge.
    Engine::ObjectRef<GameRuntimeBehaviour> Bridge;
    // Null means that no runtime is installed. Coroutines compare this with the composition they
    // were given, to tell whether they still act for the installed runtime.
    std::shared_ptr<RuntimeComposition> Composition;
    Task<void> StartupTask;
    Task<void> ShutdownTask;
    std::uint64_t ShutdownNumber = 0;
    std::unique_ptr<CancellationTokenSource> StartupCancellation;
    // The last recorded fault, from the application as well as from the runtime. It survives the
    // uninstall and is cleared by the next Install.
    std::exception_ptr RuntimeException;
    // Set once a start has succeeded and cleared at the first stop, fault or uninstall. Frames
    // tick the kernel only while it is set.
    bool Started = false;
    bool ApplicationPaused = false;
    // The audio service for network sounds; cleared before the service is disposed.
    Audio::AudioManager* Audio = nullptr;
    Foundation::Subscription NetworkAudio;
    Foundation::Subscription Presentation;
    // Set when the kernel completed its Presentation phase this frame.
    std::optional<double> PresentedDelta;
};

}  // namespace detail

namespace {

using Slot = detail::GameRuntimeSlot;
using SlotPtr = std::shared_ptr<Slot>;

constexpr const char* kArea = "GameRuntime";

// Called from catch blocks and noexcept functions, so an error thrown by the log must end here;
// leaving a noexcept function would terminate the program. Before the bridge registers there is no
// logger and the error is dropped.
void LogException(const Slot& slot, const std::exception_ptr& error) noexcept {
    if (slot.Log == nullptr) {
        return;
    }
    try {
        slot.Log->Exception(kArea, error, slot.Bridge.Get());
    } catch (...) {
        // A failing log sink has nowhere left to report to.
    }
}

void LogWarning(const Slot& slot, const std::string& message) noexcept {
    if (slot.Log == nullptr) {
        return;
    }
    try {
        slot.Log->Warning(kArea, message, slot.Bridge.Get());
    } catch (...) {
    }
}

// The router's stream of sounds received from the host, once the router offers one.
template <class Router, class Handler>
Foundation::Subscription SubscribeClientAudio(Router& router, Handler handler) {
    // Decided at compile time: a router without ClientAudioReceived still compiles and yields an
    // empty subscription.
    if constexpr (requires { router.ClientAudioReceived().Subscribe(handler); }) {
        return router.ClientAudioReceived().Subscribe(std::move(handler));
    } else {
        return {};
    }
}

void PlayNetworkAudio(const Slot& slot, const Audio::AudioPlaybackRequest& request) {
    Audio::AudioManager* audio = slot.Audio;
    // The pointer is null before InitializeAudio and again once the bridge has let go of the
    // service, so such requests are dropped without a warning.
    if (audio == nullptr || audio->IsDisposed()) {
        return;
    }
    bool played = false;
    try {
        played = audio->PlayLocal(request);
    } catch (...) {
        // A sound never faults the runtime.
        LogException(slot, std::current_exception());
        return;
    }
    if (!played) {
        LogWarning(slot, "Audio request could not play: " + request.SoundId);
    }
}

void Install(const SlotPtr& slot, const std::shared_ptr<RuntimeComposition>& composition) {
    slot->Composition = composition;
    // The subscriptions are fields of this same slot, so a raw pointer serves the handlers. A
    // captured SlotPtr would form a cycle from slot to composition to handler and back.
    Slot* raw = slot.get();
    slot->NetworkAudio = SubscribeClientAudio(
        *composition->Router(), [raw](const Audio::AudioPlaybackRequest& request) { PlayNetworkAudio(*raw, request); });
    slot->Presentation =
        composition->Kernel()->PresentationCompleted().Subscribe([raw](double delta) { raw->PresentedDelta = delta; });
    slot->RuntimeException = nullptr;
}

void Uninstall(Slot& slot, const std::shared_ptr<RuntimeComposition>& composition) noexcept {
    // A cleanup that ends after another runtime was installed must not tear down the newcomer. A
    // second call for the same composition also stops here, because the field is already null.
    if (slot.Composition != composition) {
        return;
    }
    // The subscriptions go first, while the slot still holds the composition whose router and
    // kernel they came from.
    slot.NetworkAudio.Reset();
    slot.Presentation.Reset();
    slot.Composition.reset();
    slot.Started = false;
    slot.StartupCancellation.reset();
    slot.StartupTask = {};
    slot.PresentedDelta.reset();
}

// Stop, shutdown and disposal of the kernel, each attempted whatever the others did.
Task<void> CleanupAsync(std::shared_ptr<RuntimeComposition> composition, RuntimeStopReason reason,
                        CancellationToken token) {
    // Errors are gathered so that one failing step does not skip the next. If Stop and Dispose
    // both throw, ShutdownAsync has still been awaited and the caller gets one AggregateError with
    // two entries.
    std::vector<std::exception_ptr> errors;
    // This reference is used across an await and relies on the by-value `composition` parameter to
    // keep the composition alive.
    GameRuntimeKernel& kernel = *composition->Kernel();
    try {
        kernel.Stop(reason);
    } catch (...) {
        errors.push_back(std::current_exception());
    }
    try {
        co_await kernel.ShutdownAsync(token);
    } catch (...) {
        errors.push_back(std::current_exception());
    }
    try {
        kernel.Dispose();
    } catch (...) {
        errors.push_back(std::current_exception());
    }
    if (!errors.empty()) {
        throw Foundation::AggregateError("Runtime shutdown completed with cleanup errors.", std::move(errors));
    }
}

// Starts the kernel and, on failure or cancellation, does the whole cleanup itself before its task
// ends with the error. Code that finds a start-up in progress therefore cancels it and leaves the
// cleanup to this path.
Task<void> StartupAsync(SlotPtr slot, std::shared_ptr<RuntimeComposition> composition, CancellationToken token) {
    std::exception_ptr failure;
    try {
        co_await composition->Kernel()->StartAsync(token);
        // A start that completed in spite of a cancel request must still take the failure path, or
        // the runtime would run on after its shutdown was asked for.
        token.ThrowIfCancellationRequested();
        if (slot->Composition != composition) {
            throw Foundation::OperationCanceledError("The installed runtime changed during startup.");
        }
        slot->Started = true;
        if (slot->ApplicationPaused) {
            // Finished starting in the background: begin paused.
            composition->Kernel()->NotifyApplicationPause(true);
        }
    } catch (...) {
        // A catch handler cannot contain co_await, so the error is stored here and the cleanup
        // runs after the handler.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    slot->Started = false;
    // A cancellation that was asked for is no fault: it is neither recorded nor logged, though the
    // cleanup below still runs and the task still ends with it. An OperationCanceledError without
    // a cancel request is recorded like any other error.
    if (!(Foundation::ErrorIs<Foundation::OperationCanceledError>(failure) && token.IsCancellationRequested())) {
        slot->RuntimeException = failure;
        LogException(*slot, failure);
    }
    std::exception_ptr cleanupFailure;
    try {
        // The empty token is deliberate: the start-up's own token may already be cancelled, and
        // the cleanup has to run regardless.
        co_await CleanupAsync(composition, RuntimeStopReason::StartFailed, {});
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    Uninstall(*slot, composition);
    if (cleanupFailure) {
        throw Foundation::AggregateError("Runtime startup and cleanup failed.", {failure, cleanupFailure});
    }
    std::rethrow_exception(failure);
}

// Cancels a start-up in progress and waits for it to end before stopping the kernel, so that the
// two do not work on the same kernel at once.
Task<void> InstalledShutdownAsync(SlotPtr slot, RuntimeStopReason reason, CancellationToken token) {
    // Moved and copied into this coroutine because the start-up's failure path resets both fields
    // through Uninstall. The source then stays alive here while the start-up still uses its token.
    auto cancellation = std::move(slot->StartupCancellation);
    auto startup = slot->StartupTask;
    if (cancellation) {
        try {
            cancellation->Cancel();
        } catch (...) {
            LogException(*slot, std::current_exception());
        }
    }
    if (startup.IsValid() && !startup.IsCompleted()) {
        try {
            co_await startup;
        } catch (...) {
            // The start-up's own failure path has cleaned up and uninstalled.
        }
    }
    // Read only after the wait: a start-up that failed or was cancelled has emptied the slot and
    // leaves nothing to do, while one that succeeded earlier leaves its composition here.
    auto composition = slot->Composition;
    if (!composition) {
        co_return;
    }
    // Cleared before the cleanup can suspend, so that no frame ticks a kernel that is stopping.
    slot->Started = false;
    std::exception_ptr failure;
    try {
        co_await CleanupAsync(composition, reason, token);
    } catch (...) {
        failure = std::current_exception();
    }
    Uninstall(*slot, composition);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Lets overlapping callers share one shutdown. The first does the work; later ones await its task
// and get the same error, and their own reason and token go unused.
Task<void> ShutdownAsync(SlotPtr slot, RuntimeStopReason reason, CancellationToken token) {
    if (!slot->Composition) {
        co_return;
    }
    if (slot->ShutdownTask.IsValid() && !slot->ShutdownTask.IsCompleted()) {
        auto running = slot->ShutdownTask;
        co_await running;
        co_return;
    }
    const auto number = ++slot->ShutdownNumber;
    auto shutdown = InstalledShutdownAsync(slot, reason, std::move(token));
    slot->ShutdownTask = shutdown;
    std::exception_ptr failure;
    try {
        co_await shutdown;
    } catch (...) {
        failure = std::current_exception();
    }
    // Clears only its own entry. If shutdown 1 resumes here after a caller has begun shutdown 2,
    // the number is 2, the comparison fails and the newer task stays stored.
    if (slot->ShutdownNumber == number) {
        slot->ShutdownTask = {};
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// For a shutdown that nobody awaits: its error ends in the log instead of being lost with the
// dropped task.
Task<void> LogFailureAsync(SlotPtr slot, Task<void> task) {
    try {
        co_await task;
    } catch (...) {
        LogException(*slot, std::current_exception());
    }
}

}  // namespace

GameRuntimeBehaviour::GameRuntimeBehaviour() : _runtime(std::make_shared<detail::GameRuntimeSlot>()) {}

// A coroutine may keep the slot alive after this object, while the slot's Audio pointer refers to
// a service this object owns. Both ways to that service are cut here even if OnDestroy returned
// early.
GameRuntimeBehaviour::~GameRuntimeBehaviour() {
    _runtime->NetworkAudio.Reset();
    _runtime->Audio = nullptr;
}

// Searches the engine's components instead of keeping a global. A bridge that never registered, or
// whose OnDestroy has run, is passed over.
GameRuntimeBehaviour* GameRuntimeBehaviour::Instance(const Engine::EngineInstance& engine) {
    for (GameRuntimeBehaviour* bridge : engine.FindComponents<GameRuntimeBehaviour>()) {
        if (bridge->_registered) {
            return bridge;
        }
    }
    return nullptr;
}

// Tries three sources in order: the registered bridge, then one that exists but has not
// registered, then a new object.
GameRuntimeBehaviour& GameRuntimeBehaviour::EnsureInstance(Engine::EngineInstance& engine) {
    if (GameRuntimeBehaviour* registered = Instance(engine)) {
        return *registered;
    }
    for (GameRuntimeBehaviour* bridge : engine.FindComponents<GameRuntimeBehaviour>()) {
        // Either the component or its whole object may be on its way out, and neither kind may be
        // registered.
        if (!bridge->IsDestroyRequested() && !bridge->Object().IsDestroyRequested()) {
            bridge->Register();
            return *bridge;
        }
    }
    Engine::SceneObject& object = engine.CreateObject(RootName);
    auto& bridge = object.AddComponent<GameRuntimeBehaviour>();
    // AddComponent may already have run OnCreate, which registers. A second Register would
    // subscribe each handler twice and tick the kernel twice a frame.
    if (!bridge._registered) {
        bridge.Register();  // an object that is not active yet creates its components later
    }
    return bridge;
}

void GameRuntimeBehaviour::EnsureEngineMainThread(const Engine::EngineInstance& engine) {
    GameRuntimeBehaviour* bridge = Instance(engine);
    if (bridge == nullptr) {
        throw Foundation::InvalidOperationError("The runtime bridge has not been created yet.");
    }
    bridge->EnsureEngineThread();
}

void GameRuntimeBehaviour::EnsureEngineThread() const {
    // The thread check is created in Register, so a bridge that has not registered fails here on
    // any thread.
    if (!_engineThread || !_engineThread->IsMainThread()) {
        throw Foundation::InvalidOperationError("Runtime lifecycle operations must be called on the engine's main thread.");
    }
}

// EnsureInstance may have registered this bridge already, hence the first test. A duplicate
// destroys its own object without registering, so its OnDestroy returns at once and leaves the
// real bridge alone.
void GameRuntimeBehaviour::OnCreate() {
    if (_registered) {
        return;
    }
    if (GameRuntimeBehaviour* other = Instance(GetEngine()); other != nullptr && other != this) {
        Object().Destroy();
        return;
    }
    Register();
}

// Has no guard of its own: callers make sure that neither this bridge nor another one is
// registered.
void GameRuntimeBehaviour::Register() {
    Engine::EngineInstance& engine = GetEngine();
    _registered = true;
    _engineThread.emplace();
    _runtime->Log = &engine.Log();
    _runtime->Bridge = this;
    // The current state is read once here; after that the Paused event keeps it up to date.
    _runtime->ApplicationPaused = engine.App().IsPaused();
    Engine::SceneObject& root = GetTransform().Root().Object();
    if (!root.GetScene().IsPersistent()) {
        engine.MarkPersistent(root);
    }
    _subscriptions.push_back(engine.Scenes().Loaded().Subscribe([this](Engine::Scene scene) { OnSceneLoaded(scene); }));
    _subscriptions.push_back(
        engine.Scenes().Unloaded().Subscribe([this](Engine::Scene scene) { OnSceneUnloaded(scene); }));
    _subscriptions.push_back(engine.App().Paused().Subscribe([this](bool paused) { OnApplicationPause(paused); }));
    _subscriptions.push_back(engine.App().Quitting().Subscribe([this] { OnApplicationQuit(); }));
    // StepPresentation reads the delta that StepKernel leaves behind, so the Kernel slot has to
    // come before ApplicationPresentation within a frame.
    _subscriptions.push_back(SubscribeFrame(Engine::FrameSlot::ApplicationIngress, [this] { StepIngress(); }));
    _subscriptions.push_back(SubscribeFrame(Engine::FrameSlot::Kernel, [this] { StepKernel(); }));
    _subscriptions.push_back(
        SubscribeFrame(Engine::FrameSlot::ApplicationPresentation, [this] { StepPresentation(); }));
}

void GameRuntimeBehaviour::OnDestroy() {
    if (!_registered) {
        return;
    }
    // Cleared first, so that Instance no longer finds this bridge while it is being taken down.
    // The quitting flag then refuses a new runtime from code that runs during the disposal.
    _registered = false;
    _quitting = true;
    // The application goes before the runtime, as on quit, so its Dispose runs before the
    // composition is taken away.
    DisposeApplication();
    DisposeRuntime(RuntimeStopReason::Disposed);
    // No late network sound may reach the audio service once it is gone.
    _runtime->NetworkAudio.Reset();
    _runtime->Audio = nullptr;
    if (_audio) {
        try {
            _audio->Dispose();
        } catch (...) {
            LogError(std::current_exception());
        }
    }
    _subscriptions.clear();
}

void GameRuntimeBehaviour::InitializeAudio(std::shared_ptr<const Audio::AudioCatalog> catalog) {
    EnsureEngineThread();
    // Disposal leaves the pointer set, so audio can be initialized once per bridge.
    if (_audio) {
        throw Foundation::InvalidOperationError("Application audio is already initialized.");
    }
    _audio = std::make_unique<Audio::AudioManager>(std::move(catalog), &Object(), ApplicationVoiceLimit);
    _runtime->Audio = _audio.get();
}

void GameRuntimeBehaviour::InstallApplication(std::shared_ptr<IGameApplicationController> application) {
    EnsureEngineThread();
    if (_application) {
        throw Foundation::InvalidOperationError("Application is already installed.");
    }
    if (!application) {
        throw Foundation::ArgumentNullError("application");
    }
    _application = std::move(application);
}

// Sends scenes that were loaded before the application was installed down the same path as the
// load event. If one binding fails, OnSceneLoaded disposes the application and the remaining
// scenes are not bound.
void GameRuntimeBehaviour::BindLoadedScenes() {
    EnsureEngineThread();
    if (!_application) {
        throw Foundation::InvalidOperationError("Install the application before binding scenes.");
    }
    for (const Engine::Scene& scene : GetEngine().Scenes().LoadedScenes()) {
        OnSceneLoaded(scene);
    }
}

VisualEffects::VisualEffectPlayer* GameRuntimeBehaviour::GetSceneEffects(Engine::Scene scene) const {
    return _application ? _application->GetSceneEffects(scene) : nullptr;
}

VisualEffects::VisualEffectPlayer* GameRuntimeBehaviour::SceneEffectsOf(const Engine::EngineInstance& engine,
                                                                        Engine::Scene scene) {
    const auto* bridge = Instance(engine);
    if (bridge == nullptr || bridge->ApplicationController() == nullptr) {
        return nullptr;
    }
    // An InvalidOperationError from the controller counts as having no effects; other errors reach
    // the caller.
    try {
        return bridge->GetSceneEffects(scene);
    } catch (const Foundation::InvalidOperationError&) {
        return nullptr;
    }
}

RuntimeComposition* GameRuntimeBehaviour::Composition() const noexcept { return _runtime->Composition.get(); }

bool GameRuntimeBehaviour::IsStarted() const noexcept { return _runtime->Started; }

std::exception_ptr GameRuntimeBehaviour::RuntimeException() const noexcept { return _runtime->RuntimeException; }

Task<void> GameRuntimeBehaviour::InstallAndStartAsync(std::shared_ptr<RuntimeComposition> composition,
                                                      CancellationToken token) {
    try {
        EnsureEngineThread();
        if (!composition) {
            throw Foundation::ArgumentNullError("composition");
        }
        if (_runtime->Composition) {
            throw Foundation::InvalidOperationError("A runtime composition is already installed.");
        }
        if (_quitting) {
            throw Foundation::InvalidOperationError("The application is quitting.");
        }
    } catch (...) {
        // Failed preconditions travel in the returned task, so the caller meets them when it
        // awaits, as it does start-up errors.
        return Task<void>::FromError(std::current_exception());
    }
    const SlotPtr& slot = _runtime;
    // Must come before StartupAsync, which compares the slot's composition with its own and would
    // otherwise fail the start.
    Install(slot, composition);
    // Linked to the caller's token, so the start-up can be cancelled by the caller as well as by a
    // shutdown or a disposal.
    slot->StartupCancellation =
        std::make_unique<CancellationTokenSource>(CancellationTokenSource::CreateLinked({token}));
    auto startup = StartupAsync(slot, composition, slot->StartupCancellation->Token());
    // StartupAsync may have run to its end before returning. If it failed that early it has
    // already uninstalled, and storing its task would leave a stale start-up in an empty slot.
    if (slot->Composition == composition) {
        slot->StartupTask = startup;
    }
    return startup;
}

Task<void> GameRuntimeBehaviour::ShutdownRuntimeAsync(RuntimeStopReason reason, CancellationToken token) {
    try {
        EnsureEngineThread();
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
    return ShutdownAsync(_runtime, reason, std::move(token));
}

// The way out for destroy and quit, which do not await. It cancels a start-up in progress and
// returns; otherwise it begins the cleanup itself and empties the slot.
void GameRuntimeBehaviour::DisposeRuntime(RuntimeStopReason reason) noexcept {
    Slot& slot = *_runtime;
    if (!slot.Composition) {
        return;
    }
    slot.Started = false;
    if (slot.StartupCancellation) {
        try {
            slot.StartupCancellation->Cancel();
        } catch (...) {
            LogError(std::current_exception());
        }
    }
    // Read again because Cancel may have run the start-up's failure path to its end, which leaves
    // the slot empty.
    auto composition = slot.Composition;
    if (!composition || (slot.StartupTask.IsValid() && !slot.StartupTask.IsCompleted())) {
        return;  // the start-up's failure path cleans up and uninstalls
    }
    try {
        auto cleanup = CleanupAsync(composition, reason, {});
        if (cleanup.IsCompleted() && cleanup.Error()) {
            LogError(cleanup.Error());
        }
    } catch (...) {
        LogError(std::current_exception());
    }
    Uninstall(slot, composition);
}

void GameRuntimeBehaviour::OnSceneLoaded(Engine::Scene scene) {
    try {
        if (_audio && !_audio->IsDisposed()) {
            _audio->SceneLoaded(scene.Name());
        }
        if (_application) {
            _application->BindScene(scene);
            // Binding may itself lead to the application being disposed, for example when a nested
            // scene event fails, so the field is tested again.
            if (_application) {
                StartApplication();
            }
        }
    } catch (...) {
        // One failed binding, or a StartAsync that throws at the call, gives up the whole
        // application and not just this scene.
        Record(std::current_exception());
        DisposeApplication();
    }
}

void GameRuntimeBehaviour::OnSceneUnloaded(Engine::Scene scene) {
    if (!_application) {
        return;
    }
    try {
        _application->UnbindScene(scene);
    } catch (...) {
        LogError(std::current_exception());
    }
}

void GameRuntimeBehaviour::StartApplication() {
    // The local copy keeps the controller alive during StartAsync even if that call disposes the
    // application. The task is dropped because the watcher deals with its error.
    auto application = _application;
    (void)WatchApplicationStartAsync(this, application, application->StartAsync());
}

Task<void> GameRuntimeBehaviour::WatchApplicationStartAsync(Engine::ObjectRef<GameRuntimeBehaviour> self,
                                                            std::shared_ptr<IGameApplicationController> application,
                                                            Task<void> start) {
    std::exception_ptr failure;
    try {
        co_await start;
    } catch (...) {
        failure = std::current_exception();
    }
    // The bridge may have been destroyed while the application was starting, so it is looked up
    // again after the await.
    GameRuntimeBehaviour* bridge = self.Get();
    if (!failure || bridge == nullptr) {
        co_return;
    }
    bridge->Record(failure);
    // Another application may have been installed in the meantime. The error is recorded either
    // way, but the newer application is kept.
    if (bridge->_application == application) {
        bridge->DisposeApplication();
    }
}

void GameRuntimeBehaviour::DisposeApplication() noexcept {
    // The field is emptied before Dispose runs, so a nested call finds nothing and the controller
    // is disposed once.
    auto application = std::move(_application);
    if (!application) {
        return;
    }
    try {
        application->Dispose();
    } catch (...) {
        LogError(std::current_exception());
    }
}

void GameRuntimeBehaviour::OnApplicationPause(bool paused) {
    Slot& slot = *_runtime;
    // Stored even when no kernel is running: a pause that arrives during start-up is passed on by
    // StartupAsync once the kernel has started.
    slot.ApplicationPaused = paused;
    if (auto* pause = dynamic_cast<IGameApplicationPause*>(_application.get())) {
        try {
            pause->ApplicationPause(paused);
        } catch (...) {
            LogError(std::current_exception());
        }
    }
    if (slot.Started && slot.Composition) {
        try {
            slot.Composition->Kernel()->NotifyApplicationPause(paused);
        } catch (...) {
            Record(std::current_exception());
        }
    }
}

void GameRuntimeBehaviour::OnApplicationQuit() {
    _quitting = true;
    DisposeApplication();
    DisposeRuntime(RuntimeStopReason::ApplicationQuit);
}

void GameRuntimeBehaviour::StepIngress() {
    // The cast gives null both without an application and for one that takes no ingress.
    if (auto* ingress = dynamic_cast<IGameApplicationIngress*>(_application.get())) {
        try {
            ingress->TransportIngress();
        } catch (...) {
            LogError(std::current_exception());
        }
    }
}

void GameRuntimeBehaviour::StepKernel() {
    Slot& slot = *_runtime;
    // Dropped before the early return, so that a delta from an earlier frame cannot reach the
    // presentation step when the kernel is not ticked.
    slot.PresentedDelta.reset();
    if (!slot.Started || !slot.Composition) {
        return;
    }
    try {
        slot.Composition->Kernel()->Tick(GetEngine().Time().UnscaledDeltaTime());
    } catch (...) {
        // Cleared at once, so that the next frames do not tick the faulted kernel while its
        // shutdown is still under way.
        slot.Started = false;
        Record(std::current_exception());
        (void)LogFailureAsync(_runtime, ShutdownAsync(_runtime, RuntimeStopReason::RuntimeFault, {}));
    }
}

void GameRuntimeBehaviour::StepPresentation() {
    Slot& slot = *_runtime;
    // With a presented delta of 0.02 and a time scale of 0.5, the application ticks by 0.01. If
    // the kernel completed no presentation phase, the frame's unscaled time is used, so the
    // application keeps ticking without a runtime.
    const double delta = slot.PresentedDelta.value_or(GetEngine().Time().UnscaledDeltaTime());
    slot.PresentedDelta.reset();
    TickPresentation(delta);
}

void GameRuntimeBehaviour::TickPresentation(double deltaSeconds) {
    // Holds back audio and application only; the kernel learns of a pause through
    // NotifyApplicationPause.
    if (_runtime->ApplicationPaused) {
        return;
    }
    if (_audio && !_audio->IsDisposed()) {
        try {
            _audio->Tick();
        } catch (...) {
            LogError(std::current_exception());
        }
    }
    if (_application) {
        try {
            // The scale is applied here and not to the kernel's tick, so a scale of 0 stops the
            // application's time but not the kernel's.
            _application->Tick(static_cast<float>(GetEngine().Time().TimeScale() * deltaSeconds));
        } catch (...) {
            LogError(std::current_exception());
        }
    }
}

// Keeps the error for RuntimeException besides logging it; a later error replaces an earlier one.
// Errors that go to LogError alone leave that state unchanged.
void GameRuntimeBehaviour::Record(std::exception_ptr error) noexcept {
    _runtime->RuntimeException = error;
    LogError(error);
}

void GameRuntimeBehaviour::LogError(std::exception_ptr error) const noexcept { LogException(*_runtime, error); }

}  // namespace Quorvane::Pellowick::Runtime
