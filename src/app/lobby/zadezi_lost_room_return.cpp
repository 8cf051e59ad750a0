/*
 * Works in two steps so that the decision can be tested without a runtime: one function copies the
 * lobby's and router's facts into a plain struct, the other turns that struct into a message and
 * possibly an offer, with no other input. The message is first chosen as if nothing were offered,
 * and is replaced by the name of the loss once each condition for an offer holds.
 */
#include "app/lobby/zadezi_lost_room_return.hpp"

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"

namespace Quorvane::Pellowick::App::Lobby {
namespace {

using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Runtime::ZadEziLobbyRole;

constexpr const char* RemovedMessage = "你已被房主移出房间。";
constexpr const char* DisconnectedMessage = "房间连接已断开，请重新进入。";
constexpr const char* ServiceLostMessage = "联机服务已中断当前房间。";
constexpr const char* ConnectionLimitMessage = "联机服务因连接数限制断开了本次连接。";
constexpr const char* NetworkLostMessage = "与联机服务的网络连接已断开。";
constexpr const char* HostQuestion = "\n从这家店最近一次本机存档重开联机房，保留原可见范围。";
constexpr const char* GuestQuestion = "\n可以尝试重新加入原房间。";

// An empty string counts as blank too, since the search finds nothing in it.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// Network on Connect qualifies; the same kind on CreateRoom does not.
bool IsRecoverableDisconnect(const std::optional<Runtime::ZadEziLobbyErrorSnapshot>& error) noexcept {
    return error && error->Operation() == ZadEziTransportOperation::Connect &&
           (error->Kind() == ZadEziFailureKind::Network || error->Kind() == ZadEziFailureKind::TooManyConnections);
}

ZadEziLostRoom CaptureLostRoom(const ZadEziLobbyRuntimeModule& lobby, const Runtime::ZadEziRuntimeHandle* handle) {
    ZadEziLostRoom room;
    const auto* router =
        handle != nullptr && handle->Composition() ? handle->Composition()->Router().get() : nullptr;
    // Either source is enough, because the router may be absent.
    room.RemovedByAuthority = lobby.WasKicked() || (router != nullptr && router->WasRemovedByAuthority());
    room.CompatibilityFailure =
        lobby.HasCompatibilityFailure() || (router != nullptr && router->HasCompatibilityFailure());
    if (const auto& snapshot = lobby.Snapshot()) {
        room.Error = snapshot->Error();
        room.Role = snapshot->Role();
    }
    room.RoomId = lobby.JoinedRoomId();
    room.LostToServiceError = lobby.LostRoomToServiceError();
    room.HasJoinedRoom = lobby.HasJoinedRoom();
    room.DeclinedRoomReopen = lobby.DeclinedRoomReopen();
    return room;
}

ZadEziLostRoomReturn DecideLostRoomReturn(const ZadEziLostRoom& room) {
    ZadEziLostRoomReturn result;
    // Order matters: a removal hides a version mismatch, and both hide the recorded error.
    if (room.RemovedByAuthority) {
        result.Message = RemovedMessage;
    } else if (room.CompatibilityFailure) {
        result.Message = ZadEziLobbyRuntimeModule::VersionMismatchMessage;
    } else {
        result.Message = room.Error && !IsBlank(room.Error->Message()) ? room.Error->Message() : DisconnectedMessage;
    }
    // A guest needs just the joined room, a host also a store that plays from a checkpoint. Active
    // gameplay presentation can stand in for this below.
    const bool storeInPlay =
        room.HasJoinedRoom && (room.Role == ZadEziLobbyRole::Guest || room.StoreRequiresCheckpoint);
    const bool recoverableLoss = room.LostToServiceError || IsRecoverableDisconnect(room.Error);
    bool offer = room.CanPresent && !room.CompatibilityFailure && !room.RemovedByAuthority &&
                 !room.DeclinedRoomReopen && !room.IdentityMismatch && room.AccountReady &&
                 (storeInPlay || room.GameplayPresentationActive) && room.ZadEziPlatform && room.Multiplayer &&
                 recoverableLoss;
    if (room.Role == ZadEziLobbyRole::Host) {
        offer = offer && room.HostOwnsSelectedStore;
    } else if (room.Role == ZadEziLobbyRole::Guest) {
        // Without a room id there is nothing to rejoin.
        offer = offer && !IsBlank(room.RoomId);
    } else {
        offer = false;
    }
    if (!offer) {
        return result;
    }
    result.OfferRecovery = true;
    if (room.LostToServiceError) {
        // Checked first because a service loss may come without an Error; past this branch the
        // loss was a recoverable disconnect, so Error is set.
        result.Message = ServiceLostMessage;
    } else if (room.Error->Kind() == ZadEziFailureKind::TooManyConnections) {
        result.Message = ConnectionLimitMessage;
    } else {
        result.Message = NetworkLostMessage;
    }
    const bool host = room.Role == ZadEziLobbyRole::Host;
    result.Question = result.Message + (host ? HostQuestion : GuestQuestion);
    result.ConfirmButton = host ? "继续" : "重进原房";
    result.DeclineButton = "返回主菜单";
    return result;
}

}  // namespace Quorvane::Pellowick::App::Lobby
