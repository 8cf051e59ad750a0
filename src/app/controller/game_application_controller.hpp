#pragma once

// The application shell the engine bridge drives for the application's whole life. It keeps one scene scope per
// bound scene, and the first scene it binds decides the start-up mode: Production hands over to the scene's
// production configuration (the lobby), a development mode to its launcher, TestBench and None start nothing.
// Per frame it passes the bridge's calls on to the scopes in binding order. Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/controller/game_application_mode.hpp"
#include "app/controller/game_scene_scope.hpp"
#include "app/controller/recording_mode_touches.hpp"
#include "app/controller/zadezi_application_bootstrap.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/build_modes/recording_mode.hpp"
#include "presentation/runtime_bridge/game_application_contracts.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {

// A running development launcher.
class IGameDevelopmentSession {
public:
    virtual ~IGameDevelopmentSession() = default;
    virtual void Dispose() = 0;
};

// Starts the development mode it is registered for.
using GameDevelopmentLauncher =
    std::function<Foundation::Threading::Task<std::shared_ptr<IGameDevelopmentSession>>(
        Pellowick::Runtime::GameRuntimeBehaviour&)>;

struct GameApplicationOptions {
    // The development modes asked for (GameStartupSwitches::Read); all off in a packaged build.
    GameStartupFlags Development;
    // The launcher of each development mode; a selected mode without one fails to start.
    std::map<GameApplicationMode, GameDevelopmentLauncher> Launchers;
    // The application's own bindings, run on every scope.
    std::vector<GameSceneBinder> SceneBinders;
};

class GameApplicationController final : public Pellowick::Runtime::IGameApplicationController,
                                        public Pellowick::Runtime::IGameApplicationIngress,
                                        public Pellowick::Runtime::IGameApplicationPause {
public:
    static constexpr const char* AlreadySelectedMessage =
        "An application is already selected; cannot load another production configuration.";
    static constexpr const char* NotBoundMessage = "Scene presentation scope is not bound.";
    static constexpr const char* TeardownFailedMessage = "Scene teardown failed.";
    static constexpr const char* ShutdownFailedMessage = "Application shutdown failed.";
    static constexpr const char* CleanupFailedMessage = "Application cleanup failed.";

    // ArgumentNullError "runtime" or "audio" for a missing bridge or audio.
    GameApplicationController(Pellowick::Runtime::GameRuntimeBehaviour* runtime, Audio::IAudioPlayback* audio,
                              GameApplicationOptions options = {});
    ~GameApplicationController() override;

    // Creates and binds the scene's scope; the first scene selects the mode. InvalidOperationError for two
    // production configurations in the first scene, or one in a later scene once a mode is selected, or
    // GameApplicationModeSelector's for two modes at once.
    void BindScene(Engine::Scene scene) override;
    // Disposes the scene's scope; the initial scene also releases the mode.
    void UnbindScene(Engine::Scene scene) override;
    // Starts the selected mode once; a failure disposes the controller and is raised again.
    Foundation::Threading::Task<void> StartAsync() override;
    // The orderly shutdown, started once.
    Foundation::Threading::Task<void> ShutdownAsync() override;
    void Tick(float scaledDeltaTime) override;
    // InvalidOperationError NotBoundMessage for a scene without a scope.
    VisualEffects::VisualEffectPlayer* GetSceneEffects(Engine::Scene scene) override;
    void Dispose() override;
    void TransportIngress() override;
    void ApplicationPause(bool paused) override;

    GameApplicationMode Mode() const noexcept { return _mode; }
    IGameDevelopmentSession* DevelopmentSession() const noexcept { return _session.get(); }
    ZadEziApplicationBootstrap* Production() const noexcept { return _production.Get(); }
    std::size_t ScopeCount() const noexcept { return _scopes.size(); }
    // The scope `scene` is bound with, or null (not bound, or unbound since).
    GameSceneScope* SceneScope(Engine::Scene scene) const;
    // The scope the application installed in `bridge` bound `scene` with; null without a bridge, without an
    // application of this kind or for a scene it has not bound.
    static GameSceneScope* SceneScopeOf(Pellowick::Runtime::GameRuntimeBehaviour* bridge, Engine::Scene scene);
    // The application's one recording (filming) mode: off until a filming camera switches it on; ticked every
    // frame, so three touches held still for 2 s leave it.
    Pellowick::Runtime::BuildModes::RecordingMode& Recording() noexcept { return _recording; }

private:
    // Releases the production bootstrap and the development session, each failure added to failures.
    void ReleaseProductionAndSession(std::vector<std::exception_ptr>& failures);
    Foundation::Threading::Task<void> StartCoreAsync();
    Foundation::Threading::Task<void> ShutdownCoreAsync();

    Pellowick::Runtime::GameRuntimeBehaviour* _runtime;
    Engine::ObjectRef<Pellowick::Runtime::GameRuntimeBehaviour> _runtimeRef;
    Audio::IAudioPlayback* _audio;
    GameApplicationOptions _options;
    Pellowick::Runtime::BuildModes::RecordingMode _recording;
    RecordingModeTouches _touches;
    std::map<std::int32_t, std::unique_ptr<GameSceneScope>> _scopes;
    std::vector<std::int32_t> _scopeOrder;
    Engine::ObjectRef<ZadEziApplicationBootstrap> _production;
    Foundation::Subscription _gameplayUnloading;
    std::shared_ptr<IGameDevelopmentSession> _session;
    std::optional<Engine::Scene> _initialScene;
    bool _selected = false;
    bool _started = false;
    bool _disposed = false;
    bool _closing = false;
    std::optional<Foundation::Threading::Task<void>> _shutdownTask;
    GameApplicationMode _mode = GameApplicationMode::None;
    // False once destroyed; a shutdown still waiting keeps a copy.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Quorvane::Pellowick::App::Controller
