#pragma once

// The one component through which the engine drives the game: it lives on the
// persistent root "[GameRuntime]" (the first bridge of an engine wins; later
// ones destroy themselves at creation) and owns, for the engine's life, the
// application's audio service, the installed application shell and at most one
// installed runtime composition.
//
// Per frame: the application's TransportIngress (ApplicationIngress slot), the
// installed runtime's kernel with the unscaled frame time (Kernel slot), then
// the application's presentation (ApplicationPresentation slot): the audio
// tick and the application's Tick with the scaled time. The presentation runs
// every frame the application is not paused, whether or not the kernel ticked
// or completed its Presentation phase, so the screen never freezes.
//
// Lifecycle operations run on the engine's main thread and check it; failures
// inside engine callbacks are logged ("[GameRuntime] ...") and, for the start,
// tick, pause notification, scene binding and application start, kept in
// RuntimeException. Tasks report their failures, argument and state checks
// included, through the task.

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "presentation/audio/audio_catalog.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "engine/core/component.hpp"
#include "engine/core/engine_instance.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_phase.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "presentation/runtime_bridge/game_application_contracts.hpp"

namespace Quorvane::Pellowick::Runtime {

namespace detail {
struct GameRuntimeSlot;
}

class GameRuntimeBehaviour final : public Engine::Component {
public:
    static constexpr const char* RootName = "[GameRuntime]";
    static constexpr std::int32_t ApplicationVoiceLimit = 24;

    GameRuntimeBehaviour();
    ~GameRuntimeBehaviour() override;

    // The registered bridge of `engine`, or null.
    static GameRuntimeBehaviour* Instance(const Engine::EngineInstance& engine);
    // The registered bridge; else an existing bridge of the loaded scenes,
    // registered now; else a new "[GameRuntime]" root in the active scene.
    static GameRuntimeBehaviour& EnsureInstance(Engine::EngineInstance& engine);
    // InvalidOperationError when `engine` has no bridge yet or the caller is not
    // on the engine's main thread.
    static void EnsureEngineMainThread(const Engine::EngineInstance& engine);

    // Creates the audio service under the bridge's object with 24 positional
    // voices. Raises "Application audio is already initialized." the second time.
    void InitializeAudio(std::shared_ptr<const Audio::AudioCatalog> catalog);
    // Raises "Application is already installed." while one is installed and
    // ArgumentNullError naming "application".
    void InstallApplication(std::shared_ptr<IGameApplicationController> application);
    // Handles every loaded scene, in the engine's order, as a newly loaded one.
    // Raises "Install the application before binding scenes." without an application.
    void BindLoadedScenes();
    // The application's effect player for the scene, or null.
    VisualEffects::VisualEffectPlayer* GetSceneEffects(Engine::Scene scene) const;
    // The effect player the window's application made for `scene`: null with no bridge or application (headless)
    // and for a scene the application did not bind.
    static VisualEffects::VisualEffectPlayer* SceneEffectsOf(const Engine::EngineInstance& engine, Engine::Scene scene);

    // Installs the composition and starts its kernel. Fails (through the task)
    // off the main thread, with ArgumentNullError naming "composition", "A runtime
    // composition is already installed." and "The application is quitting.". A
    // failed start cleans the runtime up and leaves none installed; a start
    // cancelled through `token` is not recorded as RuntimeException.
    Foundation::Threading::Task<void> InstallAndStartAsync(std::shared_ptr<RuntimeComposition> composition,
                                                           Foundation::Threading::CancellationToken token = {});
    // Stops, shuts down and disposes the installed runtime (nothing when none is
    // installed). Cancels a running start-up and waits for it first; concurrent
    // calls share one shutdown, whose reason wins.
    Foundation::Threading::Task<void> ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason reason,
                                                           Foundation::Threading::CancellationToken token = {});

    Audio::IAudioPlayback* AudioPlayback() const noexcept { return _audio.get(); }
    Audio::AudioManager* Audio() const noexcept { return _audio.get(); }
    IGameApplicationController* ApplicationController() const noexcept { return _application.get(); }
    RuntimeComposition* Composition() const noexcept;
    bool HasRuntime() const noexcept { return Composition() != nullptr; }
    bool IsStarted() const noexcept;
    std::exception_ptr RuntimeException() const noexcept;
    bool IsRegistered() const noexcept { return _registered; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void Register();
    void EnsureEngineThread() const;
    void OnSceneLoaded(Engine::Scene scene);
    void OnSceneUnloaded(Engine::Scene scene);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    void StepIngress();
    void StepKernel();
    void StepPresentation();
    void TickPresentation(double deltaSeconds);
    void StartApplication();
    void DisposeApplication() noexcept;
    void DisposeRuntime(Foundation::Lifecycle::RuntimeStopReason reason) noexcept;
    void Record(std::exception_ptr error) noexcept;
    static Foundation::Threading::Task<void> WatchApplicationStartAsync(
        Engine::ObjectRef<GameRuntimeBehaviour> self, std::shared_ptr<IGameApplicationController> application,
        Foundation::Threading::Task<void> start);
    void LogError(std::exception_ptr error) const noexcept;

    std::unique_ptr<Audio::AudioManager> _audio;
    std::shared_ptr<IGameApplicationController> _application;
    std::shared_ptr<detail::GameRuntimeSlot> _runtime;
    std::optional<Foundation::Threading::MainThreadGuard> _engineThread;
    std::vector<Foundation::Subscription> _subscriptions;
    bool _registered = false;
    bool _quitting = false;
};

}  // namespace Quorvane::Pellowick::Runtime
