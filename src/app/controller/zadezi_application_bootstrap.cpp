/*
 * Owns the application controller on behalf of an engine component and lets one such component be
 * bound at a time. `Bind` claims the shared slot, creates the controller, forwards its four
 * signals and starts it. `Release` undoes all of that and is the common end of a failed `Bind`, of
 * `ShutdownAsync` and of `OnDestroy`. The lobby motion setting is kept here as well, so it can
 * arrive before a controller exists.
 */
#include "app/controller/zadezi_application_bootstrap.hpp"

#include "core/foundation/errors.hpp"
#include "engine/core/object_ref.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// Read and written on the main thread only.
Engine::ObjectRef<ZadEziApplicationBootstrap> BoundInstance;

}  // namespace

ZadEziApplicationBootstrap* ZadEziApplicationBootstrap::Instance() noexcept { return BoundInstance.Get(); }

void ZadEziApplicationBootstrap::Bind(Pellowick::Runtime::GameRuntimeBehaviour& bridge) {
    // A repeated call changes nothing, even when it brings another bridge.
    if (_controller) return;
    if (auto* other = BoundInstance.Get(); other != nullptr && other != this) {
        throw Foundation::InvalidOperationError(MultipleConfigurationsMessage);
    }
    BoundInstance = this;
    ZadEziApplicationControllerOptions options = Configuration;
    options.RuntimeBridge = &bridge;
    try {
        _controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        // The signals are connected before `Start`, so whatever it raises already reaches this
        // component's listeners.
        _settingsForward = _controller->SettingsRequested.Subscribe([this] { SettingsRequested.Raise(); });
        _runtimeForward = _controller->RuntimeInstalled.Subscribe(
            [this](App::Runtime::ZadEziRuntimeHandle* handle) { RuntimeInstalled.Raise(handle); });
        _loadedForward =
            _controller->GameplaySceneLoaded.Subscribe([this](Engine::Scene scene) { GameplaySceneLoaded.Raise(scene); });
        _unloadingForward = _controller->GameplaySceneUnloading.Subscribe(
            [this](Engine::Scene scene) { GameplaySceneUnloading.Raise(scene); });
        _controller->Start();
    } catch (...) {
        // Gives the slot back and drops any controller and subscriptions made so far, so a later
        // `Bind` can try again.
        Release();
        throw;
    }
    _controller->SetLobbyCameraMotion(_lobbyCameraMotion);
}

void ZadEziApplicationBootstrap::Release() {
    if (BoundInstance.Get() == this) BoundInstance = nullptr;
    _settingsForward.Reset();
    _runtimeForward.Reset();
    _loadedForward.Reset();
    _unloadingForward.Reset();
    // Moved out first, so `_controller` is already null while `Dispose` runs and stays null if it
    // throws.
    auto controller = std::move(_controller);
    if (controller) controller->Dispose();
}

Foundation::Threading::Task<void> ZadEziApplicationBootstrap::ShutdownAsync() {
    if (!_controller) co_return;
    // The engine may destroy this component while its controller shuts down (the window closed again, the first
    // scene unloaded): the shutdown then ends at once, touching nothing of it.
    const Engine::ObjectRef<ZadEziApplicationBootstrap> self(this);
    // The error is held back so that `Release` still runs before the caller sees it.
    std::exception_ptr failure;
    try {
        co_await _controller->ShutdownAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self.Get() == nullptr) co_return;
    Release();
    if (failure) std::rethrow_exception(failure);
}

void ZadEziApplicationBootstrap::SetLobbyCameraMotion(bool enabled) {
    _lobbyCameraMotion = enabled;
    if (_controller) _controller->SetLobbyCameraMotion(enabled);
}

void ZadEziApplicationBootstrap::FollowLobbyMotion(std::shared_ptr<Settings::LocalSettingsService> settings) {
    // The old subscription holds a raw pointer to the old service, so it must end before that
    // service is let go. A null service stops the following and keeps the last value.
    _lobbyMotionFollow.Reset();
    _lobbyMotionSettings = std::move(settings);
    auto* service = _lobbyMotionSettings.get();
    if (service == nullptr) return;
    _lobbyMotionFollow = service->Changed().Subscribe([this, service] {
        if (!service->IsDisposed()) SetLobbyCameraMotion(service->Current().LobbyMotion);
    });
    SetLobbyCameraMotion(service->Current().LobbyMotion);
}

void ZadEziApplicationBootstrap::OnDestroy() {
    _lobbyMotionFollow.Reset();
    _lobbyMotionSettings.reset();
    try {
        Release();
    } catch (...) {
        // The object is going; its controller was disposed as far as it could be.
    }
}

}  // namespace Quorvane::Pellowick::App::Controller
