#pragma once

// The two runtime modules of the development launchers. Each watches the multiplayer router in the Diagnostics
// phase until this client's gameplay has started in the development gameplay scene: the offline host's module
// also asks the router to start gameplay there once the session is Ready, and reports a launch failure instead
// when the router is missing or gameplay started elsewhere. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "core/runtime/multiplayer/router/network_session_state.hpp"

namespace Quorvane::Pellowick::App::Development {

// The gameplay scene both launchers start and wait for.
inline constexpr const char* GameplaySceneId = "StorePrototype";

// What the modules read and ask of the router (MultiplayerSessionRouter, or a test's own).
class IDevelopmentSessionRouter {
public:
    virtual ~IDevelopmentSessionRouter() = default;
    virtual Networking::Multiplayer::NetworkSessionState SessionState() const = 0;
    // False with `reason` when the router refuses now.
    virtual bool TryStartGameplay(const std::string& sceneId, std::string& reason) = 0;
    virtual bool ClientGameplayStarted() const = 0;
    virtual std::string GameplaySceneId() const = 0;
};

inline std::unique_ptr<Foundation::Event<const std::string&>> NewDevelopmentEvent() {
    return std::make_unique<Foundation::Event<const std::string&>>();
}

// The router's own answers.
std::shared_ptr<IDevelopmentSessionRouter> ViewOfRouter(Networking::Multiplayer::MultiplayerSessionRouter& router);

class OfflineDevelopmentSessionModule final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    static constexpr std::string_view DefaultModuleId = "development.offline-session";
    static constexpr const char* SceneRequiredMessage = "A development gameplay scene ID is required.";
    static constexpr const char* BindTooLateMessage = "Bind the development session before runtime initialization.";
    static constexpr const char* NotBoundMessage =
        "Offline development session was not bound to the multiplayer router.";

    // ArgumentError SceneRequiredMessage naming "sceneId" for a blank id.
    explicit OfflineDevelopmentSessionModule(std::string sceneId);

    // Only while Created (InvalidOperationError BindTooLateMessage); ArgumentNullError "router" for none.
    void Bind(Networking::Multiplayer::MultiplayerSessionRouter* router);
    void Bind(std::shared_ptr<IDevelopmentSessionRouter> router);

    const std::string& SceneId() const noexcept { return _sceneId; }
    // Raised once with the scene id when this client's gameplay has started in it.
    Foundation::Event<const std::string&>& GameplayReady() noexcept { return *_gameplayReady; }
    // Raised once with the reason the launch cannot go on; neither event follows it.
    Foundation::Event<const std::string&>& LaunchFailed() noexcept { return *_launchFailed; }

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnDispose() override;

private:
    void Fail(const std::string& reason);

    std::string _sceneId;
    std::shared_ptr<IDevelopmentSessionRouter> _router;
    bool _startRequested = false;
    bool _gameplayReadyRaised = false;
    // Replaced by empty ones at disposal, which forgets every subscriber.
    std::unique_ptr<Foundation::Event<const std::string&>> _gameplayReady = NewDevelopmentEvent();
    std::unique_ptr<Foundation::Event<const std::string&>> _launchFailed = NewDevelopmentEvent();
};

class InteractiveGuestSessionModule final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    static constexpr std::string_view DefaultModuleId = "development.interactive-guest-session";
    static constexpr const char* BindTooLateMessage = "Bind the guest session before initialization.";

    explicit InteractiveGuestSessionModule(std::string sceneId);

    // Only while Created (InvalidOperationError BindTooLateMessage); ArgumentNullError "router" for none.
    void Bind(Networking::Multiplayer::MultiplayerSessionRouter* router);
    void Bind(std::shared_ptr<IDevelopmentSessionRouter> router);

    const std::string& SceneId() const noexcept { return _sceneId; }
    // Raised once with the scene id when this client's gameplay has started in it.
    Foundation::Event<const std::string&>& GameplayReady() noexcept { return *_gameplayReady; }

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnDispose() override;

private:
    std::string _sceneId;
    std::shared_ptr<IDevelopmentSessionRouter> _router;
    bool _raised = false;
    // Replaced by empty ones at disposal, which forgets every subscriber.
    std::unique_ptr<Foundation::Event<const std::string&>> _gameplayReady = NewDevelopmentEvent();
};

}  // namespace Quorvane::Pellowick::App::Development
