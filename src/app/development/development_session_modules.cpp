/*
 * Carries a development session from a multiplayer router to the point where gameplay has started,
 * by polling on each tick. The offline module asks a ready router to start its scene and waits for
 * the client side to report it; the guest module makes no request and waits for the same report.
 * Both see the router through a narrow interface, which can be bound only in the Created state and
 * is dropped on disposal. A flag in each module limits it to one outcome.
 */
#include "app/development/development_session_modules.hpp"

#include <algorithm>
#include <cctype>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Development {
namespace {

using Foundation::Lifecycle::RuntimeModuleState;
using Foundation::Lifecycle::RuntimePhaseMask;
using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Multiplayer::NetworkSessionState;

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for both module constructors.
const std::vector<std::string>& RouterDependency() {
    static const std::vector<std::string> dependency{std::string(MultiplayerSessionRouter::DefaultModuleId)};
    return dependency;
}

// Forwards each call to the live router and caches nothing. It holds a plain reference, so the
// router must outlive the view.
class RouterView final : public IDevelopmentSessionRouter {
public:
    explicit RouterView(MultiplayerSessionRouter& router) : _router(router) {}
    NetworkSessionState SessionState() const override { return _router.SessionState(); }
    bool TryStartGameplay(const std::string& sceneId, std::string& reason) override {
        return _router.TryStartGameplay(sceneId, reason);
    }
    bool ClientGameplayStarted() const override { return _router.ClientGameplayStarted(); }
    std::string GameplaySceneId() const override { return _router.GameplaySceneId(); }

private:
    MultiplayerSessionRouter& _router;
};

// True for an empty text too, since all_of holds over no characters. The unsigned char parameter
// matters: isspace is undefined for the negative values a plain char can have.
bool IsBlankSceneId(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::shared_ptr<IDevelopmentSessionRouter> ViewOfRouter(MultiplayerSessionRouter& router) {
    return std::make_shared<RouterView>(router);
}

OfflineDevelopmentSessionModule::OfflineDevelopmentSessionModule(std::string sceneId)
    : RuntimeModuleBase(std::string(DefaultModuleId), RuntimePhaseMask::Diagnostics, RouterDependency()),
      _sceneId(std::move(sceneId)) {
    // Checks the member, because the parameter has already been moved from.
    if (IsBlankSceneId(_sceneId)) throw Foundation::ArgumentError(SceneRequiredMessage, "sceneId");
}

void OfflineDevelopmentSessionModule::Bind(MultiplayerSessionRouter* router) {
    // The state is checked before the pointer, so a late call reports BindTooLateMessage even when
    // the router is null.
    if (State() != RuntimeModuleState::Created) throw Foundation::InvalidOperationError(BindTooLateMessage);
    if (router == nullptr) throw Foundation::ArgumentNullError("router");
    _router = ViewOfRouter(*router);
}

void OfflineDevelopmentSessionModule::Bind(std::shared_ptr<IDevelopmentSessionRouter> router) {
    if (State() != RuntimeModuleState::Created) throw Foundation::InvalidOperationError(BindTooLateMessage);
    if (!router) throw Foundation::ArgumentNullError("router");
    _router = std::move(router);
}

// Takes at most one step per tick. If the router is first Ready on tick 3 and accepts, tick 3 sets
// _startRequested and returns, and tick 4 is the first to ask whether gameplay has started.
void OfflineDevelopmentSessionModule::OnTick(Foundation::Lifecycle::RuntimePhase,
                                             const Foundation::Lifecycle::RuntimeTickContext&) {
    if (_gameplayReadyRaised) return;
    if (!_router) {
        Fail(NotBoundMessage);
        return;
    }
    if (!_startRequested) {
        std::string reason;
        // A refusal is asked again on the next tick.
        _startRequested =
            _router->SessionState() == NetworkSessionState::Ready && _router->TryStartGameplay(_sceneId, reason);
        return;
    }
    if (!_router->ClientGameplayStarted()) return;
    const std::string started = _router->GameplaySceneId();
    if (started != _sceneId) {
        Fail("Offline development received unexpected gameplay scene '" + started + "'.");
        return;
    }
    // Set before raising, so a handler that throws or causes another tick cannot lead to a second
    // event.
    _gameplayReadyRaised = true;
    _gameplayReady->Raise(_sceneId);
}

void OfflineDevelopmentSessionModule::Fail(const std::string& reason) {
    // Either event ends the module's work.
    _gameplayReadyRaised = true;
    _launchFailed->Raise(reason);
}

void OfflineDevelopmentSessionModule::OnDispose() {
    _router.reset();
    _gameplayReady = NewDevelopmentEvent();
    _launchFailed = NewDevelopmentEvent();
}

InteractiveGuestSessionModule::InteractiveGuestSessionModule(std::string sceneId)
    : RuntimeModuleBase(std::string(DefaultModuleId), RuntimePhaseMask::Diagnostics, RouterDependency()),
      _sceneId(std::move(sceneId)) {}

void InteractiveGuestSessionModule::Bind(MultiplayerSessionRouter* router) {
    if (State() != RuntimeModuleState::Created) throw Foundation::InvalidOperationError(BindTooLateMessage);
    if (router == nullptr) throw Foundation::ArgumentNullError("router");
    _router = ViewOfRouter(*router);
}

void InteractiveGuestSessionModule::Bind(std::shared_ptr<IDevelopmentSessionRouter> router) {
    if (State() != RuntimeModuleState::Created) throw Foundation::InvalidOperationError(BindTooLateMessage);
    if (!router) throw Foundation::ArgumentNullError("router");
    _router = std::move(router);
}

void InteractiveGuestSessionModule::OnTick(Foundation::Lifecycle::RuntimePhase,
                                           const Foundation::Lifecycle::RuntimeTickContext&) {
    // An unbound router or another scene is no failure here: the module stays quiet and looks
    // again on the next tick. The null test must precede the router calls.
    if (_raised || !_router || !_router->ClientGameplayStarted() || _router->GameplaySceneId() != _sceneId) return;
    _raised = true;
    _gameplayReady->Raise(_sceneId);
}

void InteractiveGuestSessionModule::OnDispose() {
    _router.reset();
    _gameplayReady = NewDevelopmentEvent();
}

}  // namespace Quorvane::Pellowick::App::Development
