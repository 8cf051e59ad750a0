#include "app/controller/zadezi_application_controller_rooms.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "app/controller/zadezi_lobby_overlay.hpp"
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

}  // namespace

std::shared_ptr<Pellowick::Runtime::RuntimeLaunchOptions> ZadEziApplicationController::RoomFlow::CreateLaunchOptions(
    Role role) const {
    const auto* settings = _controller._options.RuntimeSettings;
    if (settings == nullptr) throw Foundation::InvalidOperationError(MissingRuntimeSettingsMessage);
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

Networking::Platform::OnlineRuntimeProfile ZadEziApplicationController::RoomFlow::SessionProfile() const {
    return _controller.IsLan() ? Networking::Lan::LanRoomFacade::Profile() : _controller.Platform()->Profile();
}

// ---- the transition overlay ----

void ZadEziApplicationController::RoomFlow::ShowTransition(const std::string& text, bool cancellable) {
    if (CanPresent()) View().ShowTransition(text, cancellable);
}

void ZadEziApplicationController::RoomFlow::CloseTransition(bool immediately) {
    if (CanPresent()) View().CloseTransition(immediately);
}

void ZadEziApplicationController::RoomFlow::ShowEntryFailure(const ZadEziLobbySnapshot& snapshot) {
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

Task<void> ZadEziApplicationController::RoomFlow::LoadGameplaySceneAsync(
    std::string sceneId, std::shared_ptr<App::Runtime::ZadEziRuntimeHandle> handle, std::int32_t generation) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    const auto composition = controller._options.RoomComposition;
    std::string stage = "ValidateScene";
    controller.TrackGameplayLoadStarted();
    std::exception_ptr failure;
    try {
        ShowTransition(ZadEziLobbyOverlay::EnteringText, false);
        if (CanPresent()) View().SetBusy(true, "");
        co_await controller._options.RuntimeBridge->GetEngine().Yield();
        if (!*alive || !IsCurrent(handle.get(), generation)) co_return;
        if (SceneBlank(sceneId)) throw Foundation::InvalidOperationError(MissingSceneMessage);
        stage = "LoadScene";
        if (!composition) {
            throw Foundation::InvalidOperationError("Gameplay scene '" + sceneId + "' is not available in the build.");
        }
        _sceneLoaded = true;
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
        stage = "GameplaySceneLoadedEvent";
        _gameplayPresentationActive = true;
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
        co_await UnloadSceneLoggedAsync(composition, alive);
        if (!*alive) co_return;
    }
    _sceneLoaded = false;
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

Task<void> ZadEziApplicationController::RoomFlow::UnloadSceneLoggedAsync(
    std::shared_ptr<IZadEziRoomComposition> composition, std::shared_ptr<bool> alive) {
    std::exception_ptr failure;
    try {
        co_await composition->UnloadGameplaySceneAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive && failure) _controller.Log("[ZadEziLobby] " + Foundation::ErrorMessage(failure));
}

Task<void> ZadEziApplicationController::RoomFlow::UnloadGameplayPresentationAsync() {
    _gameplayPresentationActive = false;
    const auto composition = _controller._options.RoomComposition;
    if (!_sceneLoaded || !composition) co_return;
    const auto alive = _controller._alive;
    co_await composition->UnloadGameplaySceneAsync();
    if (!*alive) co_return;
    _sceneLoaded = false;
}

// ---- the runtime's end ----

Task<void> ZadEziApplicationController::RoomFlow::CleanupFailedRuntimeAsync() {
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

void ZadEziApplicationController::RoomFlow::ClearRuntimeReferences() {
    auto& controller = _controller;
    _recoveryOverlayActive = false;
    controller.AnswerPersonalChoice(std::nullopt);
    controller._personalGeneration = -1;
    controller.DisposeResource([&controller] { controller.ClearAnalyticsFlow(); });
    _changed.Reset();
    _directoryChanged.Reset();
    if (_handle) {
        if (const auto& composition = controller._options.RoomComposition) {
            controller.DisposeResource([&composition] { composition->ReleaseRuntime(); });
        }
    }
    // A runtime still installed keeps its handle (which its lobby module points to) until the bridge stopped it.
    auto* bridge = controller._options.RuntimeBridge;
    if (_handle && bridge != nullptr && bridge->Composition() == _handle->Composition().get()) {
        auto stop = bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested);
        stop.OnCompleted([stop, handle = _handle, module = _module] { (void)stop.Error(); });
    }
    _lanFacade = nullptr;
    _module.reset();
    _handle.reset();
    _gameplayLoadStarted = false;
    _gameplayPresentationActive = false;
    _sceneLoaded = false;
    _sceneTransitionTask = CompletedTask();
}

void ZadEziApplicationController::RoomFlow::Dispose() { ClearRuntimeReferences(); }

// ---- leaving the room ----

Task<void> ZadEziApplicationController::RoomFlow::LeaveSessionInternalAsync(bool showLanding, std::string message) {
    if (_departing) return _departureTask;
    _departureTask = DepartCoreAsync(showLanding, std::move(message));
    return _departureTask;
}

Task<void> ZadEziApplicationController::RoomFlow::DepartCoreAsync(bool showLanding, std::string message) {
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
    controller.AnswerPersonalChoice(std::nullopt);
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
    if (const auto composition = controller._options.RoomComposition) {
        failure = nullptr;
        try {
            leave = co_await composition->PrepareToLeaveAsync();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive) co_return;
        if (failure) controller.Log("[LobbyDeparture] checkpoint: " + Foundation::ErrorMessage(failure));
    }
    if (!leave && !controller._closing && !controller._disposed && _handle == handle) {
        EndDeparture(false, started);
        co_return;
    }

    controller.FlushAnalyticsPlaytime("leave");
    controller.TrackRoomLeave(!message.empty());
    if (controller._operations.MarkLobbyLeaving) controller._operations.MarkLobbyLeaving();
    ShowTransition(ReturningText, false);
    failure = nullptr;
    try {
        co_await UnloadGameplayPresentationAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) controller.Log("[LobbyDeparture] scene: " + Foundation::ErrorMessage(failure));

    ShowTransition(ClosingRoomText, false);
    const double left = 20.0 - (controller._options.RealTime() - started);
    const double seconds =
        std::max(1.0, std::min(std::max(1.0, static_cast<double>(controller._options.GracefulShutdownTimeoutSeconds)),
                               left));
    failure = nullptr;
    try {
        co_await handle->ShutdownGracefullyAsync(controller._options.RuntimeBridge, seconds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) controller.Log("[LobbyDeparture] network: " + Foundation::ErrorMessage(failure));
    if (_handle == handle) ClearRuntimeReferences();
    if (showLanding && CanPresent()) View().ShowLanding(message);
    EndDeparture(true, started);
}

void ZadEziApplicationController::RoomFlow::EndDeparture(bool teardown, double startedSeconds) {
    auto& controller = _controller;
    if (!teardown) {
        if (controller._personalAccount) controller._personalGeneration = controller._runtimeGeneration;
        _entryCancelRequested = false;
        // The departure stopped a scene load before the store was shown: the room may load it again.
        if (_gameplayLoadStarted && !_gameplayPresentationActive && _sceneTransitionTask.IsCompleted()) {
            _gameplayLoadStarted = false;
        }
    }
    _departing = false;
    controller._transition = false;
    if (CanPresent()) View().SetBusy(false, "");
    CloseTransition(false);
    const auto automatic = static_cast<long long>((controller._options.RealTime() - startedSeconds) * 1000.0);
    controller.Log("[LobbyDeparture] generation=" + std::to_string(controller._runtimeGeneration) +
                   " result=" + (teardown ? "Completed" : "Retained") + " automatic_ms=" + std::to_string(automatic));
    if (!teardown && _module && _module->Snapshot()) HandleLobbyChanged(*_module->Snapshot());
}

}  // namespace Quorvane::Pellowick::App::Controller
