/*
 * Carries the requests of the invitation and browsing components to the controller's operations,
 * rooms and view, and routes the controller's own lobby entry points into those components.
 * Operations are optional callbacks: an unset one gives a completed task or false instead of
 * failing. Calls to the lobby view are made only while the controller can present and are
 * otherwise dropped, not queued. Directory flags and accounts go to the room's handle and module,
 * and nothing is stored here. Leaving a session can outlast the controller, so that path checks a
 * shared alive flag after waiting.
 */
#include "app/controller/zadezi_application_controller_lobby.hpp"

#include <exception>
#include <utility>

#include "app/controller/lobby_room_code.hpp"
#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;

// Invitations and Browsing are declared before _controller and so are built first, while that
// reference is still unbound. This is why their clock is taken from the parameter, and why their
// constructors must not call back into the ports, nearly all of which go through _controller.
ZadEziControllerLobby::ZadEziControllerLobby(ZadEziApplicationController& controller)
    : Invitations(*this, controller._options.RealTime),
      Browsing(*this, controller._options.RealTime),
      _controller(controller) {}

// True as soon as either side reports a runtime. JoinRoom uses this to choose between joining from
// the open directory and starting a guest lobby.
bool ZadEziControllerLobby::HasRuntime() const {
    return _controller.RuntimeHandleExists() || _controller._options.RuntimeBridge->HasRuntime();
}

// Work counts as running until both the start-up task and the leave task have completed, so a
// pending leave alone is enough.
bool ZadEziControllerLobby::IsLobbyWorkRunning() const {
    return !_controller._startupTask.IsCompleted() || !_controller._leaveTask.IsCompleted();
}

// The tip callback takes precedence. Without one the message goes to the lobby view, where it is
// lost if the controller cannot present.
void ZadEziControllerLobby::NotifyInvite(const std::string& message) {
    if (_controller._options.NotifyTip) {
        _controller._options.NotifyTip(message);
    } else {
        ShowTransientError(message);
    }
}

// Each pump has its own handler, so a platform failure is logged and the local-network room is
// still pumped in the same call. Only exceptions derived from std::exception are caught.
void ZadEziControllerLobby::PumpPlatformIngress() {
    try {
        _controller.Platform()->Pump();
    } catch (const std::exception& failure) {
        _controller.Log(std::string("[PlayAccess] The platform's pump failed: ") + failure.what());
    }
    if (auto* lan = _controller._rooms->LanFacade()) {
        try {
            lan->Pump();
        } catch (const std::exception& failure) {
            _controller.Log(std::string("[ZadEziLobby] The local-network room's pump failed: ") + failure.what());
        }
    }
}

bool ZadEziControllerLobby::PresentConfirmation(bool host, std::function<void(bool)> answer) {
    const auto& present = _controller._options.PresentInviteConfirmation;
    // An unset UiRootReady counts as not ready. On this path the answer callback is dropped
    // without being called, so the caller must treat false as no dialog and not wait for an
    // answer.
    if (!present || !_controller._options.UiRootReady || !_controller._options.UiRootReady()) return false;
    return present(host, std::move(answer));
}

void ZadEziControllerLobby::CloseConfirmation() {
    const auto& close = _controller._options.CloseInviteConfirmation;
    if (close && _controller._options.UiRootReady && _controller._options.UiRootReady()) close();
}

Task<void> ZadEziControllerLobby::LeaveSessionAsync() {
    return LeaveSessionInternalAsync(true);
}

void ZadEziControllerLobby::EnterOnlineMode() {
    // Set before the presentation check, so the mode changes even when there is no view to update.
    _controller.SessionMode = GameSessionMode::Multiplayer;
    if (!_controller.CanPresent()) return;
    _controller._lobbyView->SetPlatformCapabilities(_controller.SupportsLeaderboards(),
                                                    _controller.Online().EmptyFriendsMessage(),
                                                    _controller.SupportsInvitations());
}

Task<void> ZadEziControllerLobby::StartGuestLobbyAsync(const std::string& roomId) {
    const auto& start = _controller._operations.StartGuestLobby;
    auto task = start ? start(roomId) : CompletedTask();
    // The same task goes to the controller's tracking and to the caller, so a caller may ignore
    // the result, as JoinRoom does, and the start is still tracked.
    _controller.TrackLobbyOperation(task);
    return task;
}

bool ZadEziControllerLobby::RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) {
    const auto& refresh = _controller._operations.RefreshDirectory;
    // Cleared first so that text from an earlier attempt cannot be taken for this one's. With no
    // callback set the result is false and the reason stays empty, so callers need to handle a
    // refusal without text.
    reason.clear();
    return refresh && refresh(nextPage, quickMatch, reason);
}

bool ZadEziControllerLobby::JoinFromDirectory(const std::string& roomId, std::string& reason) {
    const auto& join = _controller._operations.JoinFromDirectory;
    // Follows the same contract as RefreshDirectory: false with an empty reason is possible.
    reason.clear();
    return join && join(roomId, reason);
}

bool ZadEziControllerLobby::SupportsFriendsDirectory() const {
    return _controller.Platform()->Capabilities().SupportsFriendsDirectory;
}

// Asks whether the platform object implements the friends directory and gives null if it does not.
// This is separate from the capability flag that SupportsFriendsDirectory reads, so test the
// pointer even when that flag is true. The platform keeps ownership.
Networking::Platform::IOnlineFriendsDirectory* ZadEziControllerLobby::FriendsDirectoryService()
    const {
    return dynamic_cast<Networking::Platform::IOnlineFriendsDirectory*>(_controller.Platform().get());
}

// An empty string means that no account is prepared.
std::string ZadEziControllerLobby::AccountOpenId() const {
    const auto& account = _controller.PreparedAccount().Account();
    return account ? account->OpenId() : std::string();
}

void ZadEziControllerLobby::SetDirectoryAccount(
    const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& account) {
    // The handle's friends rule reads it while it is the signed-in account.
    if (auto* handle = _controller._rooms->Handle()) handle->OnlineRuntime().DirectoryAccount = account;
}

// Handle and module are updated independently, each only if it exists now. A handle or module
// created later does not receive the value from this call.
void ZadEziControllerLobby::SetFriendsDirectoryFlags(bool friends) {
    if (auto* handle = _controller._rooms->Handle()) handle->SetFriendsDirectory(friends);
    if (auto* module = _controller._rooms->Module()) module->FriendsDirectory = friends;
}

void ZadEziControllerLobby::ClearRequestedFriendsRoom() {
    _controller._rooms->ClearRequestedFriendsRoom();
}

void ZadEziControllerLobby::SetDirectoryMode(bool friends) {
    if (_controller.CanPresent()) _controller._lobbyView->SetDirectoryMode(friends);
}

void ZadEziControllerLobby::ShowRoomBrowser(bool local) {
    if (!_controller.CanPresent()) return;
    // The capabilities are sent before the browser is shown, so it opens with the current buttons
    // and friends message.
    _controller._lobbyView->SetPlatformCapabilities(_controller.SupportsLeaderboards(),
                                                    _controller.Online().EmptyFriendsMessage(),
                                                    _controller.SupportsInvitations());
    _controller._lobbyView->ShowRoomBrowser(local);
}

void ZadEziControllerLobby::ShowLanding(const std::string& message) {
    if (_controller.CanPresent()) _controller._lobbyView->ShowLanding(message);
}

// A controller that cannot present reports false here, the same answer as for a hidden browser.
bool ZadEziControllerLobby::IsRoomBrowserVisible() const {
    return _controller.CanPresent() && _controller._lobbyView->IsRoomBrowserVisible();
}

bool ZadEziControllerLobby::IsEditingHostAddress() const {
    return _controller.CanPresent() && _controller._lobbyView->IsEditingHostAddress();
}

void ZadEziControllerLobby::ShowTransientError(const std::string& message) {
    if (_controller.CanPresent()) _controller._lobbyView->ShowTransientError(message);
}

void ZadEziControllerLobby::SetDirectoryRefreshing(bool refreshing) {
    if (_controller.CanPresent()) _controller._lobbyView->SetDirectoryRefreshing(refreshing);
}

void ZadEziControllerLobby::SetDirectoryRefreshError(const std::string& message) {
    if (_controller.CanPresent()) _controller._lobbyView->SetDirectoryRefreshError(message);
}

// Clears only what the view shows; the account on the room's handle is changed through
// SetDirectoryAccount.
void ZadEziControllerLobby::ClearViewDirectoryAccount() {
    if (_controller.CanPresent()) _controller._lobbyView->SetDirectoryAccount(std::nullopt);
}

// Unlike StartGuestLobbyAsync, this does not track the task; a caller that wants it tracked passes
// it to TrackStartup.
Task<void> ZadEziControllerLobby::StartBrowsingLobbyAsync() {
    const auto& start = _controller._operations.StartBrowsingLobby;
    return start ? start() : CompletedTask();
}

Task<void> ZadEziControllerLobby::LeaveSessionInternalAsync(bool showLanding) {
    // Copied before the first wait, because neither this object nor the controller can be relied
    // on to exist afterwards.
    const auto alive = _controller._alive;
    // Without the landing page: the room's own departure (the player's leave always ends on the landing page,
    // which a directory restart would leave on screen over its new browsing room).
    if (!showLanding) {
        co_await _controller._rooms->LeaveSessionInternalAsync(false, "");
        co_return;
    }
    // With no leave operation set there is nothing to wait for, and the landing page is shown at
    // once.
    if (const auto& leave = _controller._operations.LeaveSession) co_await leave();
    // Has to come before ShowLanding, which reaches the view through the controller.
    if (!*alive) co_return;
    ShowLanding("");
}

// ---- the controller's entry points ----

void ZadEziApplicationController::Tick() {
    if (_disposed) return;
    _lobby->Invitations.Tick();
    _lobby->Browsing.TickLanDirectory();
}

bool ZadEziApplicationController::CanInviteFriends() const { return _lobby->Invitations.CanInviteFriends(); }

Foundation::Event<>& ZadEziApplicationController::InvitationStateChanged() {
    return _lobby->Invitations.StateChanged();
}

void ZadEziApplicationController::RaiseInvitationStateChanged() { _lobby->Invitations.RaiseStateChanged(); }

void ZadEziApplicationController::PresentDirectory() { _lobby->Browsing.PresentDirectory(); }

void ZadEziApplicationController::JoinRoom(const std::string& text) {
    // Text entered while the controller is closing or changing session is ignored without a
    // message.
    if (_disposed || _closing || IsTransitionInProgress()) return;
    std::string roomId;
    // The same text is resolved differently by mode, as a host address on a local network and as a
    // room code online. If it cannot be resolved, only the matching error is shown and no join
    // begins.
    if (!ZadEziLobbyBrowsing::TryResolveJoinText(text, IsLan(), roomId)) {
        if (CanPresent()) {
            _lobbyView->ShowTransientError(IsLan() ? ZadEziLobbyBrowsing::BadHostAddressMessage
                                                   : ZadEziLobbyBrowsing::BadRoomCodeMessage);
        }
        return;
    }
    // The directory is open while a runtime runs: the room is joined from it.
    if (_lobby->HasRuntime()) {
        _lobby->Browsing.JoinListedRoom(roomId);
        return;
    }
    (void)_lobby->StartGuestLobbyAsync(roomId);  // kept as the start-up task
}

// Single-player is ruled out first, then the local-network address is copied, and only then is an
// online room code considered. Each successful copy is followed by a notice, while a copy that
// cannot be made returns silently.
void ZadEziApplicationController::CopyCurrentRoomId() {
    if (SessionMode == GameSessionMode::SinglePlayer) {
        _lobby->NotifyInvite("单人游戏没有联机房间码。");
        return;
    }
    if (IsLan()) {
        auto* lan = _rooms->LanFacade();
        if (lan == nullptr || !_operations.CopyText) return;
        _operations.CopyText(lan->LocalAddress());
        _lobby->NotifyInvite("房主 IP 已复制。");
        return;
    }
    if (!CanPresent() || !_operations.CurrentRoomId || !_operations.CopyText) return;
    const std::string roomId = _operations.CurrentRoomId();
    // An empty id means there is no room to share, so the clipboard keeps its content and no
    // notice appears.
    if (roomId.empty()) return;
    // Players are given the encoded form, not the raw room id.
    _operations.CopyText(LobbyRoomCode::Encode(roomId));
    _lobby->NotifyInvite("房间码已复制。");
}

}  // namespace Quorvane::Pellowick::App::Controller
