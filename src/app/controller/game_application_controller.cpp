/*
 * Picks the application's start-up mode from the scenes it is given, keeps one scope for each
 * bound scene, and passes frame, pause and shutdown calls on to whatever the mode runs. BindScene
 * chooses the mode and opens the scope, and StartAsync acts on that choice, so a scene must be
 * bound first. The scope map and the list of handles in binding order hold the same scenes and
 * must change together. ShutdownAsync waits for the running work to end, while Dispose tears
 * everything down at once and for good.
 */
#include "app/controller/game_application_controller.hpp"

#include <algorithm>
#include <string>

#include "app/controller/zadezi_application_bootstrap.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_phase.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;

// The bridge is kept both as a plain pointer and as a reference that Tick and the shutdown ask for
// null before they use it.
GameApplicationController::GameApplicationController(Pellowick::Runtime::GameRuntimeBehaviour* runtime,
                                                     Audio::IAudioPlayback* audio, GameApplicationOptions options)
    : _runtime(runtime), _runtimeRef(runtime), _audio(audio), _options(std::move(options)) {
    if (runtime == nullptr) throw Foundation::ArgumentNullError("runtime");
    if (audio == nullptr) throw Foundation::ArgumentNullError("audio");
}

GameApplicationController::~GameApplicationController() {
    *_alive = false;
    try {
        Dispose();
    } catch (const std::exception&) {
        // Disposal failures were raised to whoever disposed first; a destructor only cleans up.
    }
}

// Ignores a scene that is invalid, not loaded or already bound, and any scene once closing has
// begun. It throws when a scene holds several configurations before a mode is chosen, or any
// configuration afterwards.
void GameApplicationController::BindScene(Engine::Scene scene) {
    if (_disposed || _closing || !scene.IsValid() || !scene.IsLoaded() || _scopes.contains(scene.Handle())) return;
    const auto configurations = scene.FindComponents<ZadEziApplicationBootstrap>();
    if (!_selected) {
        // Moves on with each scene until a mode is chosen. If an empty scene comes first and the
        // lobby second, the lobby ends up as the initial scene.
        _initialScene = scene;
        if (configurations.size() > 1) {
            throw Foundation::InvalidOperationError(ZadEziApplicationBootstrap::MultipleConfigurationsMessage);
        }
        _production = configurations.empty() ? nullptr : configurations.front();
        GameStartupFlags flags = _options.Development;
        flags.Production = !configurations.empty();
        _mode = GameApplicationModeSelector::Select(flags);
        // None does not count as a choice, so the next scene bound is examined again.
        _selected = _mode != GameApplicationMode::None;
    } else if (!configurations.empty()) {
        throw Foundation::InvalidOperationError(AlreadySelectedMessage);
    }
    auto scope =
        std::make_unique<GameSceneScope>(_runtime->GetEngine(), scene, _audio, _options.SceneBinders, &_recording);
    GameSceneScope& bound = *scope;
    // Entered in both collections before Bind runs, because the failure path below relies on
    // UnbindScene finding it.
    _scopes.emplace(scene.Handle(), std::move(scope));
    _scopeOrder.push_back(scene.Handle());
    try {
        bound.Bind();
    } catch (...) {
        // Kept first so that the caller sees why the binding failed; a further failure while
        // undoing it is dropped. If this was the initial scene, undoing also clears the chosen
        // mode.
        const auto failure = std::current_exception();
        try {
            UnbindScene(scene);
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
}

// Does nothing for a scene that is not bound. Every teardown step runs even if an earlier one
// fails, and the failures are thrown together at the end.
void GameApplicationController::UnbindScene(Engine::Scene scene) {
    const auto found = _scopes.find(scene.Handle());
    if (found == _scopes.end()) return;
    // Taken out of both collections before any teardown, so a nested call for the same scene finds
    // nothing and returns.
    auto scope = std::move(found->second);
    _scopes.erase(found);
    std::erase(_scopeOrder, scene.Handle());
    std::vector<std::exception_ptr> failures;
    // The mode belongs to the initial scene. Its production or session is released before the
    // scope, and the cleared flags let a later scene choose and start a mode again.
    if (_initialScene && *_initialScene == scene) {
        ReleaseProductionAndSession(failures);
        _initialScene.reset();
        _selected = false;
        _started = false;
        _mode = GameApplicationMode::None;
    }
    try {
        scope->Dispose();
    } catch (...) {
        failures.push_back(std::current_exception());
    }
    if (!failures.empty()) throw Foundation::AggregateError(TeardownFailedMessage, std::move(failures));
}

Task<void> GameApplicationController::StartAsync() {
    if (_disposed || _closing || _started || _mode == GameApplicationMode::None) return CompletedTask();
    // Set before the start runs, so a call made while a launcher is still working gets a completed
    // task and starts nothing twice.
    _started = true;
    return StartCoreAsync();
}

Task<void> GameApplicationController::StartCoreAsync() {
    std::exception_ptr failure;
    try {
        if (_mode == GameApplicationMode::Production) {
            auto* production = _production.Get();
            if (production == nullptr) throw Foundation::InvalidOperationError("The production configuration is gone.");
            // Subscribed before Bind, so no unloading announced from then on is missed.
            _gameplayUnloading = production->GameplaySceneUnloading.Subscribe([this](Engine::Scene scene) {
                UnbindScene(scene);
            });
            production->Bind(*_runtime);
        } else if (_mode != GameApplicationMode::TestBench) {
            // The test bench needs no launcher and starts nothing here. For the other development
            // modes a missing entry and an empty one fail alike, with the mode's name in the
            // message.
            const auto launcher = _options.Launchers.find(_mode);
            if (launcher == _options.Launchers.end() || !launcher->second) {
                throw Foundation::InvalidOperationError("This build has no launcher for the " +
                                                        std::string(ModeName(_mode)) + " start-up mode.");
            }
            _session = co_await launcher->second(*_runtime);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed start disposes the whole controller, so it cannot be started or bound again. The
    // caller gets the original failure, not one from the cleanup.
    if (failure) {
        try {
            Dispose();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
}

void GameApplicationController::Tick(float scaledDeltaTime) {
    // The production controller's analytics (on the engine's unscaled frame time) and its leaderboard tick with
    // the lobby-side steps; the lobby scene ticks its invitations.
    if (auto* production = Production(); production != nullptr && production->Controller() != nullptr) {
        auto* controller = production->Controller();
        controller->TickAnalytics(_runtime->GetEngine().Time().UnscaledDeltaTime());
        controller->TickLeaderboards(scaledDeltaTime);
    }
    // The recording mode's exit gesture, on the touches of this frame.
    if (auto* bridge = _runtimeRef.Get(); bridge != nullptr && !_disposed) {
        _recording.Tick(_touches.Sample(bridge->GetEngine()));
    }
    // Runs over a copy, since a scope's tick may unbind or bind scenes. Each handle is looked up
    // again, so a scene unbound during the loop is skipped and one bound during it waits for the
    // next tick.
    for (const std::int32_t handle : std::vector<std::int32_t>(_scopeOrder)) {
        if (const auto found = _scopes.find(handle); found != _scopes.end()) found->second->Tick(scaledDeltaTime);
    }
}

// Answers null for an invalid or unbound scene, where GetSceneEffects throws for an unbound one.
GameSceneScope* GameApplicationController::SceneScope(Engine::Scene scene) const {
    if (!scene.IsValid()) return nullptr;
    const auto found = _scopes.find(scene.Handle());
    return found != _scopes.end() ? found->second.get() : nullptr;
}

// Null when there is no bridge, when its application controller is of another type, or when the
// scene is not bound.
GameSceneScope* GameApplicationController::SceneScopeOf(Pellowick::Runtime::GameRuntimeBehaviour* bridge,
                                                        Engine::Scene scene) {
    auto* application =
        bridge != nullptr ? dynamic_cast<GameApplicationController*>(bridge->ApplicationController()) : nullptr;
    return application != nullptr ? application->SceneScope(scene) : nullptr;
}

VisualEffects::VisualEffectPlayer* GameApplicationController::GetSceneEffects(Engine::Scene scene) {
    const auto found = _scopes.find(scene.Handle());
    if (found == _scopes.end()) throw Foundation::InvalidOperationError(NotBoundMessage);
    return found->second->Effects();
}

void GameApplicationController::TransportIngress() {
    // The production controller's platform pump and play-time check, every frame before the runtime's phases.
    if (auto* production = Production(); production != nullptr && production->Controller() != nullptr) {
        production->Controller()->TransportIngress();
    }
}

void GameApplicationController::ApplicationPause(bool paused) {
    // Before the bridge suspends or resumes the runtime kernel.
    if (auto* production = Production(); production != nullptr && production->Controller() != nullptr) {
        production->Controller()->PauseAnalytics(paused);
        production->Controller()->PauseLeaderboards(paused);
    }
}

Task<void> GameApplicationController::ShutdownAsync() {
    // Tested before the disposed flag, so repeated callers share one shutdown and its outcome,
    // even after Dispose.
    if (_shutdownTask) return *_shutdownTask;
    if (_disposed) return CompletedTask();
    // Set before the first wait, so no scene is bound and no mode is started while the shutdown
    // runs.
    _closing = true;
    _shutdownTask = ShutdownCoreAsync();
    return *_shutdownTask;
}

Task<void> GameApplicationController::ShutdownCoreAsync() {
    // The engine may destroy this controller while the production mode shuts down (the engine quit): after the
    // wait the shutdown ends at once when the controller is gone, touching nothing of it.
    const auto alive = _alive;
    std::vector<std::exception_ptr> failures;
    if (auto* production = _production.Get()) {
        try {
            co_await production->ShutdownAsync();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
        if (!*alive) co_return;
    }
    // The runtime stops only after the production mode has ended, and it is stopped even if that
    // failed. If both fail, the caller gets one error that holds two failures.
    if (auto* bridge = _runtimeRef.Get()) {
        try {
            co_await bridge->ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested);
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) throw Foundation::AggregateError(ShutdownFailedMessage, std::move(failures));
}

void GameApplicationController::ReleaseProductionAndSession(std::vector<std::exception_ptr>& failures) {
    try {
        // Dropped before Release, so an unloading announced during the release does not come back
        // into UnbindScene.
        _gameplayUnloading.Reset();
        if (auto* production = _production.Get()) production->Release();
    } catch (...) {
        failures.push_back(std::current_exception());
    }
    _production = nullptr;
    try {
        // Moving the session out leaves the member empty, so a later call does not dispose it a
        // second time.
        if (auto session = std::move(_session)) session->Dispose();
    } catch (...) {
        failures.push_back(std::current_exception());
    }
}

void GameApplicationController::Dispose() {
    if (_disposed) return;
    // Set first, so a repeated or nested call, including the destructor's, returns at once;
    // failures are thrown only to the first caller.
    _disposed = true;
    _closing = true;
    std::vector<std::exception_ptr> failures;
    ReleaseProductionAndSession(failures);
    // The scene bound last goes first: after a lobby and then a store, the store's scope is
    // disposed before the lobby's. A scope that fails does not keep the others from being
    // disposed.
    for (auto handle = _scopeOrder.rbegin(); handle != _scopeOrder.rend(); ++handle) {
        try {
            if (const auto found = _scopes.find(*handle); found != _scopes.end()) found->second->Dispose();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    _scopes.clear();
    _scopeOrder.clear();
    if (!failures.empty()) throw Foundation::AggregateError(CleanupFailedMessage, std::move(failures));
}

}  // namespace Quorvane::Pellowick::App::Controller
