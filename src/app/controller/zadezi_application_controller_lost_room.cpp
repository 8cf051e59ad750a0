// A room lost while it was entered or played: the player goes back to the main menu through the staged departure,
// told why; a recoverable loss of an online room is offered a fresh start at once (a host reopens a room from
// the store's latest local save with the same visibility, a guest rejoins the same room). The decision itself
// (the message, the offer, the question and its buttons) is the lobby's `DecideLostRoomReturn`; this side fills
// in what the controller knows, runs the departure, asks, and starts the new lobby.

#include "app/controller/zadezi_application_controller_rooms.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/lobby/zadezi_lost_room_return.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyRole;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

namespace {

// One line of a message for the log.
std::string LostRoomLogLine(std::string text) {
    for (auto& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

bool LostRoomSameAccount(const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& account,
                 const Networking::Platform::PreparedApplicationAccount& prepared, const std::string& playerId) {
    return prepared.IsReady() && account && prepared.Account() && prepared.Account()->OpenId() == account->OpenId() &&
           prepared.PlayerId() == playerId;
}

}  // namespace

Task<void> ZadEziControllerRooms::ReturnFromLostSessionAsync() {
    auto& controller = _controller;
    const auto alive = controller._alive;
    if (!_module) co_return;

    // What the departure is about to clear, and what the controller knows itself.
    auto room = Lobby::CaptureLostRoom(*_module, _handle.get());
    const auto& prepared = controller.PreparedAccount();
    const auto& stores = *controller._stores;
    room.CanPresent = CanPresent();
    room.IdentityMismatch = controller.IdentityMismatch();
    room.AccountReady = controller.AccountReady() && prepared.IsReady() && prepared.Account().has_value();
    room.GameplayPresentationActive = _gameplayPresentationActive;
    room.ZadEziPlatform = controller.Platform()->Platform() == Networking::ZadEzi::OnlinePlatform::ZadEzi;
    room.Multiplayer = controller.SessionMode == GameSessionMode::Multiplayer;
    room.StoreRequiresCheckpoint = stores.Selection() && stores.Selection()->RequiresCheckpoint;
    room.HostOwnsSelectedStore = stores.HostOwnsSelectedStore();
    const auto lost = Lobby::DecideLostRoomReturn(room);
    const auto account = prepared.Account();
    const std::string playerId = prepared.PlayerId();
    const std::int32_t slot = stores.SelectedSlot();
    const auto* handle = _handle.get();
    const bool publicRoom = _handle && _handle->PublicRoom();
    const bool friendsRoom = _handle && _handle->FriendsRoom();
    controller.Log("[ZadEziLobby] lost the room: " + LostRoomLogLine(lost.Message) +
                   (lost.OfferRecovery ? " recovery=offered" : " recovery=none"));

    co_await controller._options.RuntimeBridge->GetEngine().Yield();
    if (!*alive || controller._disposed || controller._closing || _handle.get() != handle || _departing) co_return;

    // Without an offer the departure shows the message on the landing page; with one the question says it.
    co_await LeaveSessionInternalAsync(!lost.OfferRecovery, lost.Message);
    if (!*alive || !lost.OfferRecovery) co_return;
    if (!CanPresent() || controller.IsTransitionInProgress() || _departureRequiresRestart || _handle ||
        !controller.AccountReady() || !LostRoomSameAccount(account, controller.PreparedAccount(), playerId)) {
        co_return;
    }

    controller.ShowLobbyViewAgain();
    View().ShowLanding("");
    const bool host = room.Role == ZadEziLobbyRole::Host;
    const bool confirmed = co_await ConfirmLostRoomRecoveryAsync(host, lost, account, playerId, slot);
    if (!*alive || !confirmed || controller._disposed || controller._closing) co_return;

    _choosingStore = false;
    if (host) {
        const auto& selection = controller._stores->Selection();
        if (selection) _roomName = selection->Title;
        _requestedPublicRoom = publicRoom;
        _requestedFriendsRoom = friendsRoom;
        controller.TrackLobbyOperation(BeginLobbyAsync(ZadEziLobbyRole::Host, "", false, false));
    } else {
        controller.TrackLobbyOperation(BeginLobbyAsync(ZadEziLobbyRole::Guest, room.RoomId, false, false));
    }
}

Task<bool> ZadEziControllerRooms::AskLostRoomAsync(const std::string& text,
                                                                   const Lobby::ZadEziLostRoomReturn& lost) {
    auto& controller = _controller;
    if (!CanPresent()) co_return false;
    TaskCompletionSource<bool> answer;
    // A shutdown or a disposal while the question waits declines it.
    const auto registration =
        controller._lifetime.Token().Register([answer]() mutable { answer.TrySetResult(false); });
    ShowTransition(text, false);
    View().ShowTransitionChoice(text, lost.ConfirmButton, lost.DeclineButton,
                                [answer](bool confirmed) mutable { answer.TrySetResult(confirmed); });
    co_return co_await answer.GetTask();
}

Task<bool> ZadEziControllerRooms::ConfirmLostRoomRecoveryAsync(
    bool host, Lobby::ZadEziLostRoomReturn lost, std::optional<Networking::ZadEzi::ZadEziAccountInfo> account,
    std::string playerId, std::int32_t slot) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    controller._transition = true;
    bool confirmed = false;
    std::string text = lost.Question;
    for (;;) {
        const bool answer = co_await AskLostRoomAsync(text, lost);
        if (!*alive) co_return false;
        if (!answer || !CanPresent() || !controller.AccountReady() || controller.PlayAccessEnding() ||
            controller.LoggingOut() || !LostRoomSameAccount(account, controller.PreparedAccount(), playerId) ||
            _handle) {
            break;
        }
        if (!controller.NetworkAvailable()) {
            text = NoNetworkRecoveryText;
            continue;
        }
        if (!host) {
            confirmed = true;
            break;
        }
        if (controller._stores->SyncPending()) {
            text = ZadEziControllerStores::SyncPendingText;
            continue;
        }
        confirmed = controller._stores->ResumeSavedStore(slot);
        break;
    }
    controller._transition = false;
    CloseTransition(true);
    co_return confirmed;
}

}  // namespace Quorvane::Pellowick::App::Controller
