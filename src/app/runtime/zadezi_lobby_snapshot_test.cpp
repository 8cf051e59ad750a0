/*
 * Checks the lobby snapshot, which is built from a plain struct of fields and then answers
 * questions about the room. ReadyRoom supplies one known baseline and takes a callback that edits
 * the fields before the snapshot is constructed, so a case states just its difference from that
 * baseline. The tests cover the clamping of transfer progress, the answers derived from flow,
 * role, router and players, the text of errors, and content equality. The baseline is rebuilt on
 * each call, so no case sees the edits of another.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/runtime/zadezi_lobby_snapshot.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Networking::ZadEzi::ZadEziTransportState;
using Player = ZadEziLobbyPlayerSnapshot;

// A ready room of four seats owned by "host", seen from the host: the host and one ready guest, all online.
ZadEziLobbySnapshotFields ReadyRoom(const std::function<void(ZadEziLobbySnapshotFields&)>& change = {}) {
    ZadEziLobbySnapshotFields fields;
    fields.FlowState = ZadEziLobbyFlowState::InRoom;
    fields.Role = ZadEziLobbyRole::Host;
    fields.SessionState = ZadEziTransportState::InRoom;
    fields.Account = ZadEziLobbyAccountSnapshot("open-host", "union", "店长", "");
    fields.LocalPlayerId = "host";
    fields.RoomId = "room-1";
    fields.RoomName = "Store";
    fields.OwnerPlayerId = "host";
    // Two of the four seats stay free, which is why the baseline allows inviting friends; the
    // full-room case lowers this to 2.
    fields.MaximumPlayers = 4;
    // The four flags of a player are, in order, online, owner, local and ready. The host is not
    // marked ready here, yet the room still counts as ready, so the owner's own flag does not hold
    // back AllGuestsReady.
    fields.Players = {Player("host", "店长", true, true, true, false), Player("guest", "客人", true, false, false, true)};
    fields.RouterState = NetworkSessionState::Ready;
    // Calling an empty std::function throws std::bad_function_call, and both the default argument
    // and the baseline row of the case table pass an empty one.
    if (change) {
        change(fields);
    }
    return fields;
}

// The same room seen from the guest.
void AsGuest(ZadEziLobbySnapshotFields& fields) {
    fields.Role = ZadEziLobbyRole::Guest;
    fields.LocalPlayerId = "guest";
    fields.Players = {Player("host", "店长", true, true, false, false), Player("guest", "客人", true, false, true, false)};
}

// The total is clamped at zero and the received count is then held between zero and that total.
// Received 900 of 500 gives 500 of 500; received 20 of -3 gives 0 of 0.
TEST(ZadEziLobbySnapshot, KeepsTheTransferProgressWithinTheAnnouncedTotal) {
    const ZadEziLobbySnapshot over(ReadyRoom([](auto& f) {
        f.SnapshotReceivedBytes = 900;
        f.SnapshotTotalBytes = 500;
    }));
    EXPECT_EQ(over.SnapshotReceivedBytes(), 500);
    EXPECT_EQ(over.SnapshotTotalBytes(), 500);
    const ZadEziLobbySnapshot negative(ReadyRoom([](auto& f) {
        f.SnapshotReceivedBytes = 20;
        f.SnapshotTotalBytes = -3;
    }));
    EXPECT_EQ(negative.SnapshotReceivedBytes(), 0);
    EXPECT_EQ(negative.SnapshotTotalBytes(), 0);
}

// Each row lists the expected answers in the order of the Case members. Starting needs more than
// ready guests: the synchronizing, gameplay, router and guest-role rows keep AllGuestsReady true
// and still refuse the start.
TEST(ZadEziLobbySnapshot, DerivedAnswersFollowTheRoomFlowAndPlayers) {
    struct Case {
        const char* Name;
        std::function<void(ZadEziLobbySnapshotFields&)> Change;
        bool AllGuestsReady;
        bool CanInviteFriends;
        bool CanStartGameplay;
        bool CanChangeReady;
    };
    // Inviting and starting are independent. An offline or missing owner, or an unready guest,
    // blocks the start but not the invitation, while a room with 2 of 2 seats taken blocks the
    // invitation but not the start. With no guests at all, AllGuestsReady is true and the owner
    // may start alone.
    const Case cases[] = {
        {"ready room, host", {}, true, true, true, false},
        {"owner alone", [](auto& f) { f.Players.pop_back(); }, true, true, true, false},
        {"owner offline", [](auto& f) { f.Players[0] = Player("host", "店长", false, true, true, false); }, false,
         true, false, false},
        {"no owner listed", [](auto& f) { f.Players[0] = Player("host", "店长", true, false, true, false); }, false,
         true, false, false},
        {"guest not ready", [](auto& f) { f.Players[1] = Player("guest", "客人", true, false, false, false); }, false,
         true, false, false},
        {"full room", [](auto& f) { f.MaximumPlayers = 2; }, true, false, true, false},
        {"synchronizing", [](auto& f) { f.FlowState = ZadEziLobbyFlowState::Synchronizing; }, true, false, false,
         false},
        {"gameplay with a free place",
         [](auto& f) {
             // A started game with a free seat still accepts invitations, but cannot be started a
             // second time.
             f.FlowState = ZadEziLobbyFlowState::Gameplay;
             f.ClientGameplayStarted = true;
         },
         true, true, false, false},
        {"router not ready", [](auto& f) { f.RouterState = NetworkSessionState::Synchronizing; }, true, false, false,
         false},
        {"guest", AsGuest, false, true, false, true},
        {"guest with a change pending",
         [](auto& f) {
             // AsGuest must run first to get a view where the ready flag can be changed; the
             // pending change alone then turns CanChangeReady from true to false.
             AsGuest(f);
             f.ReadyChangePending = true;
         },
         false, true, false, false},
        {"owner in the guest role",
         [](auto& f) { f.Role = ZadEziLobbyRole::Guest; }, true, true, false, false},
    };
    for (const auto& c : cases) {
        // The case name is streamed into the checks below, since a failure inside the loop would
        // otherwise not tell which row it came from.
        const ZadEziLobbySnapshot snapshot(ReadyRoom(c.Change));
        EXPECT_EQ(snapshot.AllGuestsReady(), c.AllGuestsReady) << c.Name;
        EXPECT_EQ(snapshot.CanInviteFriends(), c.CanInviteFriends) << c.Name;
        EXPECT_EQ(snapshot.CanStartGameplay(), c.CanStartGameplay) << c.Name;
        EXPECT_EQ(snapshot.CanChangeReady(), c.CanChangeReady) << c.Name;
    }
    const ZadEziLobbySnapshot guest(ReadyRoom(AsGuest));
    // ASSERT rather than EXPECT, because the next line dereferences the pointer and must not run
    // when it is null.
    ASSERT_NE(guest.LocalPlayer(), nullptr);
    EXPECT_EQ(guest.LocalPlayer()->PlayerId(), "guest");
    EXPECT_FALSE(guest.LocalPlayerReady());
    // Fields left at their defaults describe no local player, so callers have to expect a null
    // pointer here.
    EXPECT_EQ(ZadEziLobbySnapshot(ZadEziLobbySnapshotFields{}).LocalPlayer(), nullptr);
}

// The code is operation, failure kind and numeric code joined by slashes, with "none" in place of
// an absent number. The display message is the original message followed by that code on a second
// line.
TEST(ZadEziLobbySnapshot, ErrorsCarryTheirDiagnosticCode) {
    const ZadEziLobbyErrorSnapshot coded(ZadEziFailureKind::RoomNotFound, "房间不存在。", false, 24,
                                         ZadEziTransportOperation::JoinRoom);
    EXPECT_EQ(coded.DiagnosticCode(), "JoinRoom/RoomNotFound/24");
    EXPECT_EQ(coded.DisplayMessage(), "房间不存在。\n诊断码：JoinRoom/RoomNotFound/24");
    const ZadEziLobbyErrorSnapshot uncoded(ZadEziFailureKind::RoomNotFound, "房间不存在。", false, std::nullopt,
                                           ZadEziTransportOperation::JoinRoom);
    EXPECT_EQ(uncoded.DiagnosticCode(), "JoinRoom/RoomNotFound/none");
    // These two errors differ in the optional number alone, so equality has to include it. Two
    // null errors are equal, but a null never equals a present one.
    EXPECT_FALSE(ZadEziLobbySnapshot::ErrorEquals(&coded, &uncoded));
    EXPECT_FALSE(ZadEziLobbySnapshot::ErrorEquals(&coded, nullptr));
    EXPECT_TRUE(ZadEziLobbySnapshot::ErrorEquals(nullptr, nullptr));
}

// Equality is by value: the snapshot equals itself and a separately built twin, and it never
// equals null.
TEST(ZadEziLobbySnapshot, ContentEqualsComparesEveryMemberAndEachPlayer) {
    const ZadEziLobbySnapshot snapshot(ReadyRoom());
    EXPECT_TRUE(snapshot.ContentEquals(&snapshot));
    EXPECT_FALSE(snapshot.ContentEquals(nullptr));
    const ZadEziLobbySnapshot same(ReadyRoom());
    EXPECT_TRUE(snapshot.ContentEquals(&same));

    // Each entry makes one change to the baseline, so a comparison that forgets that member fails
    // at exactly one index. Entries 0 and 1 alter a field inside a player, entry 2 the length of
    // the list, entries 3 and 4 the account's content and its presence.
    const std::function<void(ZadEziLobbySnapshotFields&)> changes[] = {
        [](auto& f) { f.Players[1] = Player("guest", "客人", true, false, false, false); },
        [](auto& f) { f.Players[1] = Player("guest", "客人", true, false, false, true, "open-guest"); },
        [](auto& f) { f.Players.pop_back(); },
        [](auto& f) { f.Account = ZadEziLobbyAccountSnapshot("open-host", "union", "店长", "x"); },
        [](auto& f) { f.Account.reset(); },
        [](auto& f) {
            f.Error = ZadEziLobbyErrorSnapshot(ZadEziFailureKind::Network, "m", true, std::nullopt,
                                               ZadEziTransportOperation::Connect);
        },
        [](auto& f) { f.GameplaySceneId = "Store"; },
        [](auto& f) { f.IsCatchingUp = true; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const ZadEziLobbySnapshot changed(ReadyRoom(changes[i]));
        EXPECT_FALSE(snapshot.ContentEquals(&changed)) << i;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Runtime
