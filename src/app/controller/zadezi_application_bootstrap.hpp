#pragma once

// The production configuration: one scene component in the first scene. When the production mode starts, it
// makes the one ZadEziApplicationController, starts it, stands for it in the scene (its events re-raised, its
// operations offered) and releases it when the first scene goes or the application shuts down. Main thread.

#include <functional>
#include <memory>

#include "app/controller/zadezi_application_controller.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "presentation/settings/local_settings_service.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationBootstrap final : public Engine::Component {
public:
    static constexpr const char* MultipleConfigurationsMessage = "Multiple production application configurations.";

    // The controller's collaborators and settings (the bridge is given at Bind).
    ZadEziApplicationControllerOptions Configuration;

    // Creates and starts the controller once. InvalidOperationError MultipleConfigurationsMessage while another
    // live bootstrap is bound.
    void Bind(Pellowick::Runtime::GameRuntimeBehaviour& bridge);
    // Forgets the instance and disposes the controller.
    void Release();
    // The controller's orderly shutdown, then Release (also after a failed shutdown, whose error it raises).
    Foundation::Threading::Task<void> ShutdownAsync();
    // Kept and given to every new controller right after it started.
    void SetLobbyCameraMotion(bool enabled);
    // Follows the device's lobby camera motion setting: its current value is passed on at once, then again at every
    // change of `settings` (kept while followed), until this component goes or another service is followed. Null
    // stops following.
    void FollowLobbyMotion(std::shared_ptr<Settings::LocalSettingsService> settings);
    bool IsTransitionInProgress() const noexcept { return _controller && _controller->IsTransitionInProgress(); }

    ZadEziApplicationController* Controller() const noexcept { return _controller.get(); }
    // The bound bootstrap, or null.
    static ZadEziApplicationBootstrap* Instance() noexcept;

    // The controller's events of the same names, raised again with the same argument.
    Foundation::Event<> SettingsRequested;
    Foundation::Event<App::Runtime::ZadEziRuntimeHandle*> RuntimeInstalled;
    Foundation::Event<Engine::Scene> GameplaySceneLoaded;
    // The gameplay scene is about to be unloaded (its scope goes first).
    Foundation::Event<Engine::Scene> GameplaySceneUnloading;

protected:
    void OnDestroy() override;

private:
    std::unique_ptr<ZadEziApplicationController> _controller;
    Foundation::Subscription _settingsForward, _runtimeForward, _loadedForward, _unloadingForward;
    // The followed settings service and the subscription to its changes (released before the service).
    Foundation::Subscription _lobbyMotionFollow;
    std::shared_ptr<Settings::LocalSettingsService> _lobbyMotionSettings;
    bool _lobbyCameraMotion = true;
};

}  // namespace Quorvane::Pellowick::App::Controller
