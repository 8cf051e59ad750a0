/*
 * Checks the decision as a pure function: no lobby or runtime is started, and the lost rooms are
 * filled in by hand. The cases start from one guest who does get an offer and change a detail or
 * two, so a lost offer points at the detail changed. A second test covers the wording of the
 * question and the rule that a store must have been in play.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/lobby/zadezi_lost_room_return.hpp"

namespace Quorvane::Pellowick::App::Lobby {
namespace {

using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Runtime::ZadEziLobbyErrorSnapshot;
using Runtime::ZadEziLobbyRole;

// Kind, operation and message are what DecideLostRoomReturn reads of an error; the remaining
// arguments are fixed.
ZadEziLobbyErrorSnapshot ErrorOf(ZadEziFailureKind kind, ZadEziTransportOperation operation,
                                 std::string message = "网络请求失败，请检查连接后重试。") {
    return ZadEziLobbyErrorSnapshot(kind, std::move(message), true, 6, operation);
}

// A guest playing an online store that lost its connection to the service.
ZadEziLostRoom DisconnectedGuest() {
    // The fields not set here keep their defaults, among them CanPresent, AccountReady,
    // ZadEziPlatform and Multiplayer as true, which an offer needs.
    ZadEziLostRoom room;
    room.Role = ZadEziLobbyRole::Guest;
    room.RoomId = "room-7";
    room.HasJoinedRoom = true;
    room.GameplayPresentationActive = true;
    room.Error = ErrorOf(ZadEziFailureKind::Network, ZadEziTransportOperation::Connect);
    return room;
}

TEST(ZadEziLostRoomReturn, ChoosesTheMessageAndOffersRecoveryOnlyForARecoverableLossOfAnOnlineRoom) {
    struct Case {
        const char* Name;
        std::function<void(ZadEziLostRoom&)> Change;
        std::string Message;
        std::string Confirm;  // empty: no offer
    };
    // Offered, the message names the loss; otherwise it is the lobby's own.
    const std::string guestMessage = "与联机服务的网络连接已断开。";
    const std::string lobbyMessage = "网络请求失败，请检查连接后重试。";
    const Case cases[] = {
        {"guest over a network loss", [](ZadEziLostRoom&) {}, guestMessage, "重进原房"},
        {"removed after a network error", [](ZadEziLostRoom& r) { r.RemovedByAuthority = true; },
         "你已被房主移出房间。", ""},
        {"another game version", [](ZadEziLostRoom& r) { r.CompatibilityFailure = true; },
         ZadEziLobbyRuntimeModule::VersionMismatchMessage, ""},
        {"a local-network or single-player room", [](ZadEziLostRoom& r) { r.Multiplayer = false; }, lobbyMessage, ""},
        {"the host left (no host migration)",
         [](ZadEziLostRoom& r) {
             // InvalidState without an operation is no recoverable disconnect, so the recorded
             // text is shown unchanged.
             r.Error = ErrorOf(ZadEziFailureKind::InvalidState, ZadEziTransportOperation::None,
                               "房主已关闭房间或离开，已返回大厅。");
         },
         "房主已关闭房间或离开，已返回大厅。", ""},
        {"no error recorded", [](ZadEziLostRoom& r) { r.Error.reset(); }, "房间连接已断开，请重新进入。", ""},
        {"a guest without the room id", [](ZadEziLostRoom& r) { r.RoomId = " "; }, lobbyMessage, ""},
        {"the reopening declined", [](ZadEziLostRoom& r) { r.DeclinedRoomReopen = true; }, lobbyMessage, ""},
        {"the connection limit",
         [](ZadEziLostRoom& r) {
             r.Error = ErrorOf(ZadEziFailureKind::TooManyConnections, ZadEziTransportOperation::Connect);
         },
         "联机服务因连接数限制断开了本次连接。", "重进原房"},
        {"a host of its own store whose room service failed",
         [](ZadEziLostRoom& r) {
             // The CreateRoom error is not recoverable by itself. LostToServiceError carries the
             // offer and also replaces the recorded message.
             r.Role = ZadEziLobbyRole::Host;
             r.HostOwnsSelectedStore = true;
             r.LostToServiceError = true;
             r.Error = ErrorOf(ZadEziFailureKind::Unknown, ZadEziTransportOperation::CreateRoom,
                               "ZadEzi 房间服务发生错误。");
         },
         "联机服务已中断当前房间。", "继续"},
        {"a host of another account's store",
         [](ZadEziLostRoom& r) {
             // The network loss is still recoverable; ownership alone withholds the offer, and the
             // message falls back to the recorded one.
             r.Role = ZadEziLobbyRole::Host;
             r.HostOwnsSelectedStore = false;
         },
         lobbyMessage, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh room for each case, so changes do not add up.
        auto room = DisconnectedGuest();
        c.Change(room);
        const auto result = DecideLostRoomReturn(room);
        EXPECT_EQ(result.Message, c.Message);
        // An empty Confirm stands for no offer, and the button must then be empty as well.
        EXPECT_EQ(result.OfferRecovery, !c.Confirm.empty());
        EXPECT_EQ(result.ConfirmButton, c.Confirm);
        if (result.OfferRecovery) {
            EXPECT_EQ(result.DeclineButton, "返回主菜单");
        }
    }
}

TEST(ZadEziLostRoomReturn, TheQuestionFollowsTheMessageWithTheRolesSentence) {
    const auto guest = DecideLostRoomReturn(DisconnectedGuest());
    EXPECT_EQ(guest.Question, "与联机服务的网络连接已断开。\n可以尝试重新加入原房间。");
    auto room = DisconnectedGuest();
    room.Role = ZadEziLobbyRole::Host;
    room.HostOwnsSelectedStore = true;
    // With no joined room, the active presentation alone keeps the offer.
    room.HasJoinedRoom = false;  // the presentation was active
    EXPECT_EQ(DecideLostRoomReturn(room).Question,
              "与联机服务的网络连接已断开。\n从这家店最近一次本机存档重开联机房，保留原可见范围。");
    // Now both signs of a store in play are gone, and the same network loss brings no offer.
    room.GameplayPresentationActive = false;
    EXPECT_FALSE(DecideLostRoomReturn(room).OfferRecovery) << "no store was in play";
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Lobby
