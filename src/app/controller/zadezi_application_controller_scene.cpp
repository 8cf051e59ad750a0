#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "app/controller/zadezi_application_controller_personal.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <typeinfo>
#include <utility>

#include "app/controller/zadezi_lobby_overlay.hpp"
#include "app/controller/zadezi_lobby_performance.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyRole;
using App::Runtime::ZadEziLobbySnapshot;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;

namespace {

bool SceneBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The departure's own automatic work (the scene and the network) ends within this many seconds of engine time; the
// game's save before leaving keeps its own limit, and the player's answers do not count.
constexpr double SceneDepartureLimitSeconds = 20.0;

// True when `task` ended within `seconds` of engine time (its own failure raised); false when the time ran out
// first: the work goes on, and its later failure is observed and dropped. Not cut short by the shutdown.
Task<bool> SceneWithinDepartureLimit(Engine::EngineInstance& engine, Task<void> task, double seconds) {
    if (!task.IsCompleted()) {
        Foundation::Threading::CancellationTokenSource stop;
        const auto delay = engine.DelayAsync(std::max(0.0, seconds), stop.Token());
        Foundation::Threading::TaskCompletionSource<bool> first;
        task.OnCompleted([first]() mutable { first.TrySetResult(true); });
        delay.OnCompleted([first]() mutable { first.TrySetResult(false); });
        if (!co_await first.GetTask()) {
            task.OnCompleted([task] { (void)task.Error(); });
            co_return false;
        }
        stop.Cancel();
    }
    co_await task;
    co_return true;
}

}  // namespace

std::shared_ptr<Pellowick::Runtime::RuntimeLaunchOptions> ZadEziControllerRooms::CreateLaunchOptions(
    Role role) const {
    const auto* settings = _controller._options.RuntimeSettings;
    if (settings == nullptr) {
        throw Foundation::InvalidOperationError(ZadEziApplicationController::MissingRuntimeSettingsMessage);
    }
    auto options = std::make_shared<Pellowick::Runtime::RuntimeLaunchOptions>();
    const std::string instance = Crypto::NewRandomHexId128();
    if (role == ZadEziLobbyRole::Host) {
        *options = Pellowick::Runtime::RuntimeLaunchOptions::CreateHost(
            "", instance, settings->BuildVersion(), settings->AssetCatalogVersion(), settings->AssetCatalogHash());
    } else {
        options->Topology = Pellowick::Runtime::RuntimeTopology::Guest;
        options->ClientInstanceId = instance;
        options->SessionId.clear();
        options->AuthorityEpoch = 0;
    }
    settings->ApplyTo(*options);
    const auto profile = SessionProfile();
    options->EphemeralSendRateHz = profile.EphemeralSendRateHz();
    options->CommitBatchIntervalSeconds = profile.CommitBatchIntervalSeconds();
    if (_controller.IsLan()) options->MaxPlayers = 4;
    return options;
}

Networking::Platform::OnlineRuntimeProfile ZadEziControllerRooms::SessionProfile() const {
    return _controller.IsLan() ? Networking::Lan::LanRoomFacade::Profile() : _controller.Platform()->Profile();
}

// ---- the transition overlay ----

void ZadEziControllerRooms::ShowTransition(const std::string& text, bool cancellable) {
    if (CanPresent()) View().ShowTransition(text, cancellable);
}

void ZadEziControllerRooms::CloseTransition(bool immediately) {
    if (CanPresent()) View().CloseTransition(immediately);
}

void ZadEziControllerRooms::ShowEntryFailure(const ZadEziLobbySnapshot& snapshot) {
    const auto& error = snapshot.Error();
    const std::string message = error && !SceneBlank(error->Message()) ? error->Message() : EntryFailedMessage;
    const bool retryable = error && error->IsRetryable();
    ShowTransition(message, false);
    if (!CanPresent()) return;
    _entryFailureShown = true;
    const auto alive = _controller._alive;
    const auto generation = _controller._runtimeGeneration;
    View().ShowTransitionChoice(message, retryable ? RetryText : ReturnText, retryable ? ReturnText : "",
                                [this, alive, generation, retryable](bool accepted) {
                                    if (!*alive || _controller._runtimeGeneration != generation) return;
                                    if (accepted && retryable) {
                                        RetryLastOperation();
                                    } else if (_controller._leaveTask.IsCompleted()) {
                                        _controller._leaveTask = LeaveSessionInternalAsync(true, "");
                                    }
                                });
}

// ---- the gameplay scene ----

Task<void> ZadEziControllerRooms::LoadGameplaySceneAsync(
    std::string sceneId, std::shared_ptr<App::Runtime::ZadEziRuntimeHandle> handle, std::int32_t generation) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    const auto composition = controller._options.RoomComposition;
    auto& engine = controller._options.RuntimeBridge->GetEngine();
    std::string stage = "ValidateScene";
    controller.TrackGameplayLoadStarted();
    std::exception_ptr failure;
    try {
        ShowTransition(ZadEziLobbyOverlay::EnteringText, false);
        // The player's personal progress is settled before the store opens; a player who backs out (or a
        // progress that cannot be settled) returns to the lobby with the progress kept.
        const bool passed = co_await controller.PreparePersonalGameplayAsync(handle.get(), generation);
        if (!*alive) co_return;
        if (!passed) {
            if (IsCurrent(handle.get(), generation)) controller._leaveTask = ReturnFromPersonalGateAsync();
            co_return;
        }
        if (!IsCurrent(handle.get(), generation)) co_return;
        if (CanPresent()) View().SetBusy(true, "");
        ShowTransition(ZadEziLobbyOverlay::EnteringText, false);
        co_await engine.Yield();
        if (!*alive || !IsCurrent(handle.get(), generation)) co_return;
        if (SceneBlank(sceneId)) throw Foundation::InvalidOperationError(MissingSceneMessage);
        stage = "LoadScene";
        if (!composition) {
            throw Foundation::InvalidOperationError("Gameplay scene '" + sceneId + "' is not available in the build.");
        }
        _sceneLoaded = true;
        // The composition loads the scene and binds the room's store to it: its binding's time is logged as one.
        const auto binding = std::chrono::steady_clock::now();
        co_await composition->LoadGameplaySceneAsync(sceneId, *handle);
        if (!*alive) co_return;
        if (!IsCurrent(handle.get(), generation)) {
            // The room changed or is being left meanwhile: the scene goes again, without a report; whoever
            // changed the room owns the rest.
            co_await UnloadSceneLoggedAsync(composition, alive);
            if (!*alive) co_return;
            _sceneLoaded = false;
            co_return;
        }
        const double bound = LobbyMillisecondsSince(binding);
        stage = "ActivateScene";
        const auto activation = std::chrono::steady_clock::now();
        const Engine::Scene scene = engine.Scenes().GetSceneByName(sceneId);
        if (scene.IsValid() && scene.IsLoaded() && engine.Scenes().ActiveScene() != scene &&
            !engine.Scenes().SetActiveScene(scene)) {
            throw Foundation::InvalidOperationError("Gameplay scene '" + sceneId + "' could not become active.");
        }
        controller.Log(LobbyPerformanceLine("scene_activation", "", LobbyMillisecondsSince(activation)));
        controller.Log(LobbyPerformanceLine("scene_bind", Ui::ShortTypeName(typeid(*composition)), bound));
        if (bound >= LobbyFrameBudgetMilliseconds) {
            co_await NextFrameAsync();
            if (!*alive) co_return;
            if (!IsCurrent(handle.get(), generation)) {
                co_await UnloadSceneLoggedAsync(composition, alive);
                if (!*alive) co_return;
                _sceneLoaded = false;
                co_return;
            }
        }
        stage = "GameplaySceneLoadedEvent";
        _gameplayScene = scene;
        controller.GameplaySceneLoaded.Raise(scene);
        if (!*alive) co_return;
        _gameplayPresentationActive = true;
        if (auto* personal = controller.PersonalAccount()) personal->SetInRoom(true);
        controller.TrackGameplayReady(handle->Composition() && handle->Composition()->IsHost());
        stage = "CloseLobby";
        if (CanPresent()) View().SetBusy(false, "");
        CloseTransition(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive) co_return;

    const std::string kind = Ui::ErrorTypeName(failure);
    const std::string code = "Gameplay/" + stage + "/" + kind;
    controller.TrackGameplayLoadFailed(stage, kind);
    controller.Log("[ZadEziLobby] " + code + "\n" + Foundation::ErrorMessage(failure));
    if (_sceneLoaded && composition) {
        _controller.RaiseGameplaySceneUnloading(engine.Scenes().GetSceneByName(sceneId));
        co_await UnloadSceneLoggedAsync(composition, alive);
        if (!*alive) co_return;
    }
    _sceneLoaded = false;
    _gameplayScene = Engine::Scene();
    if (auto* personal = controller.PersonalAccount()) personal->SetInRoom(false);
    _gameplayPresentationActive = false;
    if (!IsCurrent(handle.get(), generation)) co_return;
    // The room and its runtime stay: the player leaves the room from the lobby.
    _gameplayLoadStarted = false;
    if (CanPresent()) {
        View().SetBusy(false, "");
        if (const auto* snapshot = Snapshot()) View().RenderLobby(*snapshot);
        View().ShowTransientError(GameplayFailedMessage + code);
    }
    CloseTransition(false);
}

Task<void> ZadEziControllerRooms::UnloadSceneLoggedAsync(
    std::shared_ptr<IZadEziRoomComposition> composition, std::shared_ptr<bool> alive) {
    std::exception_ptr failure;
    try {
        co_await composition->UnloadGameplaySceneAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive && failure) _controller.Log("[ZadEziLobby] " + Foundation::ErrorMessage(failure));
}

Task<void> ZadEziControllerRooms::UnloadGameplayPresentationAsync() {
    const bool presented = std::exchange(_gameplayPresentationActive, false);
    const Engine::Scene scene = std::exchange(_gameplayScene, Engine::Scene());
    const auto composition = _controller._options.RoomComposition;
    if (!_sceneLoaded || !composition) co_return;
    const auto alive = _controller._alive;
    // Whoever bound itself to the scene lets go before the scene goes.
    if (presented) _controller.RaiseGameplaySceneUnloading(scene);
    co_await composition->UnloadGameplaySceneAsync();
    if (!*alive) co_return;
    _sceneLoaded = false;
}

void ZadEziApplicationController::RaiseGameplaySceneUnloading(Engine::Scene scene) {
    try {
        GameplaySceneUnloading.Raise(scene);
    } catch (...) {
        Log("[ZadEziLobby] the gameplay scene's unloading: " + Foundation::ErrorMessage(std::current_exception()));
    }
}

// ---- the runtime's end ----

Task<void> ZadEziControllerRooms::CleanupFailedRuntimeAsync() {
    auto& controller = _controller;
    if (controller._disposed) co_return;
    const auto alive = controller._alive;
    const auto handle = _handle;
    auto* bridge = controller._options.RuntimeBridge;
    std::exception_ptr failure;
    try {
        if (handle && bridge != nullptr && bridge->Composition() == handle->Composition().get()) {
            co_await bridge->ShutdownRuntimeAsync(RuntimeStopReason::StartFailed);
        } else if (handle && handle->Composition() && handle->Composition()->Kernel()) {
            handle->Composition()->Kernel()->Dispose();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) controller.Log("[ZadEziLobby] the failed runtime's clean-up: " + Foundation::ErrorMessage(failure));
    ClearRuntimeReferences();
}

void ZadEziControllerRooms::ClearRuntimeReferences() {
    auto& controller = _controller;
    _recoveryOverlayActive = false;
    controller._personal->Answer(std::nullopt);
    controller._personal->LeaveRoom();
    controller.DisposeResource([&controller] { controller.ClearAnalyticsFlow(); });
    _changed.Reset();
    _directoryChanged.Reset();
    // A runtime still installed (a shutdown past its limit, a disposal) keeps its handle (which its lobby module
    // points to) and the game's part of it until the bridge stopped it: the room's modules run until then, so the
    // game lets go of its store only afterwards.
    auto* bridge = controller._options.RuntimeBridge;
    const auto composition = _handle ? controller._options.RoomComposition : nullptr;
    if (_handle && bridge != nullptr && bridge->Composition() == _handle->Composition().get()) {
        auto stop = bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested);
        stop.OnCompleted([stop, handle = _handle, module = _module, composition] {
            (void)stop.Error();
            if (!composition) return;
            try {
                composition->ReleaseRuntime();
            } catch (...) {
                // Released as far as it could be; nothing is left to report it to.
            }
        });
    } else if (composition) {
        controller.DisposeResource([&composition] { composition->ReleaseRuntime(); });
    }
    _lanFacade = nullptr;
    _module.reset();
    _handle.reset();
    _gameplayLoadStarted = false;
    _gameplayPresentationActive = false;
    _sceneLoaded = false;
    _gameplayScene = Engine::Scene();
    _sceneTransitionTask = CompletedTask();
}

void ZadEziControllerRooms::Dispose() { ClearRuntimeReferences(); }

// ---- leaving the room ----

Task<void> ZadEziControllerRooms::LeaveSessionInternalAsync(bool showLanding, std::string message) {
    // A departure that could not finish left the room in no state to enter again: only the recovery screen.
    if (_departureRequiresRestart) {
        PresentDepartureRecovery();
        return CompletedTask();
    }
    if (_departing) return _departureTask;
    _departureTask = DepartCoreAsync(showLanding, std::move(message));
    return _departureTask;
}

Task<void> ZadEziControllerRooms::DepartCoreAsync(bool showLanding, std::string message) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    _departing = true;
    // A room still being entered is entered first, then left.
    if (showLanding && _starting && !controller._closing && !controller._startupTask.IsCompleted()) {
        try {
            co_await controller.WithinAccountBound(controller._startupTask, SceneLoadLeaveSeconds,
                                                   "The room entry did not end.");
        } catch (...) {
        }
        if (!*alive) co_return;
    }
    if (!_handle) {
        _departing = false;
        if (showLanding && CanPresent()) View().ShowLanding(message);
        co_return;
    }
    controller._transition = true;
    controller._personal->Answer(std::nullopt);
    ++controller._runtimeGeneration;
    const double started = controller._options.RealTime();
    const auto handle = _handle;
    ShowTransition(SavingText, false);
    co_await controller._options.RuntimeBridge->GetEngine().Yield();
    if (!*alive) co_return;

    // A scene load still running sees the raised generation and ends by itself.
    std::exception_ptr failure;
    try {
        co_await controller.WithinAccountBound(_sceneTransitionTask, SceneLoadLeaveSeconds,
                                               "The gameplay scene load did not end.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) controller.Log("[LobbyDeparture] scene load: " + Foundation::ErrorMessage(failure));
    bool leave = true;
    // The game's save before leaving (the personal progress, a host's checkpoint) runs its own stages, questions
    // and limit; the controller runs no personal stage of its own, so none runs twice. A closing notice or the
    // application's close makes it forced: it asks nothing and reports what failed.
    const double preparing = controller._options.RealTime();
    bool saved = true;
    if (const auto composition = controller._options.RoomComposition) {
        failure = nullptr;
        ZadEziLeaveReason reason;
        reason.Closing = controller._closing || controller._disposed;
        reason.Notice = message;
        try {
            leave = co_await composition->PrepareToLeaveAsync(reason);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive) co_return;
        if (failure) controller.Log("[LobbyDeparture] checkpoint: " + Foundation::ErrorMessage(failure));
        saved = leave && !failure;
    }
    // A forced departure offers no stay; a composition that kept the room all the same is overruled.
    if (!leave && !message.empty()) {
        controller.Log("[LobbyDeparture] generation=" + std::to_string(controller._runtimeGeneration) +
                       " stage=checkpoint the room is left with its notice");
    }
    if (!leave && message.empty() && !controller._closing && !controller._disposed && _handle == handle) {
        EndDeparture(false, started);
        co_return;
    }
    const double prepared = controller._options.RealTime() - preparing;
    const auto left = [&controller, started, prepared] {
        return SceneDepartureLimitSeconds - (controller._options.RealTime() - started - prepared);
    };
    auto& engine = controller._options.RuntimeBridge->GetEngine();
    const auto stageLine = [&controller](const char* stage) {
        controller.Log("[LobbyDeparture] generation=" + std::to_string(controller._runtimeGeneration) +
                       " stage=" + stage);
    };
    // Past the limit the room is given up as it is and the player is asked to restart the game.
    const auto overdue = [this, &controller](const char* stage) {
        _departureRequiresRestart = true;
        controller.Log("[LobbyDeparture] generation=" + std::to_string(controller._runtimeGeneration) +
                       " stage=" + stage + " failure=DepartureTimeoutError\nThe departure did not end in time.");
    };

    controller.FlushAnalyticsPlaytime("leave");
    controller.TrackRoomLeave(!message.empty());
    if (controller._operations.MarkLobbyLeaving) controller._operations.MarkLobbyLeaving();
    // What was saved locally follows to the cloud in the background, after the previous departure's.
    if (saved) _departureCloudTask = SynchronizeAfterDepartureAsync(_departureCloudTask);
    stageLine("scene");
    ShowTransition(ReturningText, false);
    failure = nullptr;
    bool inTime = true;
    try {
        inTime = co_await SceneWithinDepartureLimit(engine, UnloadGameplayPresentationAsync(), left());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) controller.Log("[LobbyDeparture] scene: " + Foundation::ErrorMessage(failure));
    if (!inTime) overdue("scene");

    if (inTime) {
        stageLine("network");
        ShowTransition(ClosingRoomText, false);
        const double seconds = std::max(
            1.0, std::min(std::max(1.0, static_cast<double>(controller._options.GracefulShutdownTimeoutSeconds)),
                          left()));
        failure = nullptr;
        try {
            inTime = co_await SceneWithinDepartureLimit(
                engine, handle->ShutdownGracefullyAsync(controller._options.RuntimeBridge, seconds),
                std::max(seconds, left()));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive) co_return;
        if (failure) controller.Log("[LobbyDeparture] network: " + Foundation::ErrorMessage(failure));
        if (!inTime) overdue("network");
    }
    if (_handle == handle) ClearRuntimeReferences();
    if (inTime) {
        stageLine("home");
        if (showLanding && CanPresent()) View().ShowLanding(message);
    }
    EndDeparture(true, started);
}

void ZadEziControllerRooms::EndDeparture(bool teardown, double startedSeconds) {
    auto& controller = _controller;
    if (!teardown) {
        controller._personal->KeepBound(controller._runtimeGeneration);
        _entryCancelRequested = false;
        // The departure stopped a scene load before the store was shown: the room may load it again.
        if (_gameplayLoadStarted && !_gameplayPresentationActive && _sceneTransitionTask.IsCompleted()) {
            _gameplayLoadStarted = false;
        }
    }
    _departing = false;
    controller._transition = false;
    if (CanPresent()) View().SetBusy(false, "");
    const bool overdue = _departureRequiresRestart;
    if (overdue) {
        PresentDepartureRecovery();
    } else {
        CloseTransition(false);
    }
    const auto automatic = static_cast<long long>((controller._options.RealTime() - startedSeconds) * 1000.0);
    controller.Log("[LobbyDeparture] generation=" + std::to_string(controller._runtimeGeneration) + " result=" +
                   (overdue ? "CleanupPending" : teardown ? "Completed" : "Retained") +
                   " automatic_ms=" + std::to_string(automatic));
    if (!teardown && _module && _module->Snapshot()) HandleLobbyChanged(*_module->Snapshot());
}

}  // namespace Quorvane::Pellowick::App::Controller
