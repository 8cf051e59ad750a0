/*
 * Turns the player's room requests into session work. The plain entry points refuse silently while
 * the controller is closing or a transition runs, then either hand a coroutine to
 * TrackLobbyOperation or ask the runtime module and tip its refusal. Creating a room and
 * restarting a session leave the running one first, because BeginLobbyAsync starts nothing while a
 * handle remains. Coroutines with work left after a wait read their copy of the alive flag before
 * touching the controller again.
 */
#include "app/controller/zadezi_application_controller_rooms.hpp"

#include <exception>
#include <optional>
#include <string>

#include "app/controller/zadezi_application_controller_lobby.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyFlowState;
using App::Runtime::ZadEziLobbyRole;
using Foundation::Threading::Task;
using Networking::Multiplayer::NetworkSessionState;

// ---- the room requests ----

void ZadEziControllerRooms::CreateRoom() {
    if (_controller._disposed || _controller._closing || _controller.IsTransitionInProgress()) return;
    _controller.TrackLobbyOperation(CreateRoomAsync());
}

Task<void> ZadEziControllerRooms::CreateRoomAsync() {
    auto& controller = _controller;
    const auto alive = controller._alive;
    // The store chosen on the store page becomes the room's first; the composition then names it.
    if (const auto& prepare = controller._operations.PrepareRoomStore; prepare && !prepare()) co_return;
    const auto composition = controller._options.RoomComposition;
    const auto title = composition ? composition->SelectedStoreTitle() : std::nullopt;
    if (!title) co_return;
    // The visibility is read before the wait below, so the view cannot change it midway. A
    // local-network room is public and never a friends room, whatever the view says; online, both
    // choices are false when nothing can be presented.
    const bool lan = controller.IsLan();
    const bool publicRoom = lan || (CanPresent() && View().PublicRoomRequested());
    const bool friendsRoom = !lan && CanPresent() && View().FriendsRoomRequested();
    if (friendsRoom && !controller.Platform()->Capabilities().SupportsFriendsDirectory) {
        Tip(controller._online->FriendsUnavailableMessage());
        co_return;
    }
    std::exception_ptr failure;
    try {
        // The failure is carried out of the handler so that the alive flag is tested before the
        // controller's log is used.
        if (_handle) co_await LeaveSessionInternalAsync(false, "");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) {
        controller.Log("[ZadEziLobby] leaving before a new room failed: " + Foundation::ErrorMessage(failure));
        co_return;
    }
    if (controller._disposed || controller._closing) co_return;
    // Set only once the old session is gone: a failed leave keeps the former name and visibility.
    // BeginLobbyCoreAsync reads all of these but the store choice.
    _roomName = *title;
    _choosingStore = false;
    _requestedPublicRoom = publicRoom;
    _requestedFriendsRoom = friendsRoom;
    co_await BeginLobbyAsync(ZadEziLobbyRole::Host, "", false, false);
}

void ZadEziControllerRooms::OpenMultiplayerStores() {
    auto& controller = _controller;
    if (!controller.AccountReady() || controller._disposed || controller._closing ||
        controller.IsTransitionInProgress()) {
        return;
    }
    controller.TrackLobbyOperation(OpenMultiplayerStoresAsync());
}

Task<void> ZadEziControllerRooms::OpenMultiplayerStoresAsync() {
    auto& controller = _controller;
    const auto alive = controller._alive;
    // The store page shows no room: the browsing room is left first.
    if (_handle) co_await LeaveSessionInternalAsync(false, "");
    // A handle present after the wait means a session still runs or a new one has begun, and the
    // store page must not cover it.
    if (!*alive || controller._disposed || controller._closing || _handle) co_return;
    _choosingStore = true;
    if (const auto& show = controller._operations.ShowRoomStores) show();
}

void ZadEziControllerRooms::BackFromRoomStores() {
    auto& controller = _controller;
    _choosingStore = false;
    if (controller._disposed || controller._closing) return;
    controller._lobby->ShowRoomBrowser(controller.IsLan());
    controller._lobby->Browsing.BrowseRooms();
}

void ZadEziControllerRooms::ToggleReady() {
    if (!CanPresent() || !_module || _controller.IsTransitionInProgress()) return;
    std::string reason;
    if (!_module->TryToggleReady(reason)) Tip(reason);
}

void ZadEziControllerRooms::StartGameplay() {
    if (!CanPresent() || !_module || _controller.IsTransitionInProgress()) return;
    std::string reason;
    if (!_module->TryStartGameplay(_controller._options.GameplaySceneId, reason)) Tip(reason);
}

void ZadEziControllerRooms::RetryLastOperation() {
    if (!CanPresent() || !_module || _controller.IsTransitionInProgress()) return;
    ZadEziLobbyRole role = ZadEziLobbyRole::None;
    std::string roomId;
    // True means the session has to be rebuilt with the role and room id filled in here; otherwise
    // the module retries within the running session.
    if (_module->TryGetSessionRestart(role, roomId)) {
        _controller.TrackLobbyOperation(RestartLobbyAsync(role, roomId));
        return;
    }
    std::string reason;
    if (!_module->Retry(reason)) Tip(reason);
}

Task<void> ZadEziControllerRooms::RestartLobbyAsync(Role role, std::string roomId) {
    const auto alive = _controller._alive;
    co_await LeaveSessionInternalAsync(false, "");
    if (!*alive || _controller._disposed || _controller._closing) co_return;
    // A guest without a room id was browsing. Restarting it with role Guest, an empty id and
    // browse false would end in BeginLobbyAsync's missing-id tip instead of the directory.
    const bool browse = role == ZadEziLobbyRole::Guest && roomId.empty();
    co_await BeginLobbyAsync(role, roomId, browse, false);
}

void ZadEziControllerRooms::TickSinglePlayerStart() {
    auto& controller = _controller;
    if (controller._disposed || controller._closing || controller.IsTransitionInProgress() ||
        _entryCancelRequested || controller.IdentityMismatch() || !controller._leaveTask.IsCompleted() ||
        _departing || _gameplayLoadStarted) {
        return;
    }
    const auto* snapshot = Snapshot();
    // A snapshot comes from _module, so a non-null one also proves the module for the call below.
    if (controller.SessionMode != GameSessionMode::SinglePlayer || !_handle || snapshot == nullptr) return;
    if (snapshot->FlowState() != ZadEziLobbyFlowState::InRoom || snapshot->RouterState() != NetworkSessionState::Ready) {
        return;
    }
    std::string reason;  // a refusal is tried again next frame
    (void)_module->TryStartGameplay(controller._options.GameplaySceneId, reason);
}

}  // namespace Quorvane::Pellowick::App::Controller
