#pragma once

// What the player is told when a room is lost while entering or playing a store, and whether starting again at
// once is offered: a host reopens a room from the store's latest local save, a guest rejoins the same room. The
// application controller captures the lost room from the lobby module and the runtime before its departure
// clears them, adds what it knows itself (presentation, account, store choice, session mode) and asks
// DecideLostRoomReturn; the departure then shows the message, and an offer becomes the recovery question.

#include <optional>
#include <string>

#include "app/runtime/zadezi_lobby_snapshot.hpp"

namespace Quorvane::Pellowick::App::Runtime {
class ZadEziRuntimeHandle;
}

namespace Quorvane::Pellowick::App::Lobby {

class ZadEziLobbyRuntimeModule;

// The lost room and the application's state when it was lost.
struct ZadEziLostRoom {
    // From the room's lobby module and runtime (CaptureLostRoom).
    bool RemovedByAuthority = false;  // the router was removed by the host, or the lobby saw this player kicked
    bool CompatibilityFailure = false;
    std::optional<Runtime::ZadEziLobbyErrorSnapshot> Error;
    Runtime::ZadEziLobbyRole Role = Runtime::ZadEziLobbyRole::None;
    std::string RoomId;  // the room joined, for a guest's rejoin
    bool LostToServiceError = false;
    bool HasJoinedRoom = false;
    bool DeclinedRoomReopen = false;
    // From the application.
    bool CanPresent = true;
    bool IdentityMismatch = false;
    bool AccountReady = true;
    bool GameplayPresentationActive = false;
    bool ZadEziPlatform = true;   // the online platform is ZadEzi
    bool Multiplayer = true;      // an online room (not the single-player store, not a local-network room)
    bool StoreRequiresCheckpoint = false;  // the selected store plays from a checkpoint
    // Host: the store library exists, the selected store belongs to the signed-in account, and a slot is selected.
    bool HostOwnsSelectedStore = false;
};

struct ZadEziLostRoomReturn {
    std::string Message;  // shown on the way back, and the start of the question
    bool OfferRecovery = false;
    // With the offer: the question and its two buttons.
    std::string Question;
    std::string ConfirmButton;  // "继续" (host) or "重进原房" (guest)
    std::string DeclineButton;  // "返回主菜单"
};

// An error of the Connect operation with kind Network or TooManyConnections.
bool IsRecoverableDisconnect(const std::optional<Runtime::ZadEziLobbyErrorSnapshot>& error) noexcept;

// Fills the lobby's and the runtime's part of a lost room (`handle` may be null: no router to ask).
ZadEziLostRoom CaptureLostRoom(const ZadEziLobbyRuntimeModule& lobby, const Runtime::ZadEziRuntimeHandle* handle);

ZadEziLostRoomReturn DecideLostRoomReturn(const ZadEziLostRoom& room);

}  // namespace Quorvane::Pellowick::App::Lobby
