/*
 * Exercises OnlineRuntimeHandle against in-memory rooms on a stepped bench. Room requests and
 * platform notifications take effect as the bench steps, so a test queues an operation, steps
 * until its result shows and then checks. PutRoom and Properties plant a room that a compatible
 * host could have published, and GuestInRoom takes a guest to the point where it has joined but
 * not yet activated. The table tests name every row, so a failure points to the rule that broke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

using Foundation::InvalidOperationError;
using Networking::ZadEzi::ZadEziAccountInfo;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziPlayerInfo;
using Networking::ZadEzi::ZadEziRoomListing;
using Networking::ZadEzi::ZadEziTransportState;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;

const Networking::Protocol::JsonWireCodec Codec;

// The properties a compatible host "host" publishes, changed by `change`.
std::string Properties(const std::function<void(OnlineGameRoomProperties&)>& change = {}) {
    // The base is a public room with no open id. The change runs before encoding, so a test can
    // spoil one field and keep the rest valid.
    auto properties = HostRoomProperties(*Runtime::Testing::BenchRoom::HostOptions(), "host", true, false, "");
    if (change) {
        change(properties);
    }
    return Codec.EncodePayload(properties);
}

std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// A room "room-a" owned by `owner` (a member, online) in the bench's directory.
void PutRoom(Testing::OnlineRoomBench& room, const std::string& owner, std::string properties) {
    InMemoryRoomDirectory::Room entry;
    entry.RoomId = "room-a";
    entry.RoomType = "store";
    entry.RoomName = "Store";
    entry.Properties = std::move(properties);
    entry.MaxPlayerCount = 4;
    entry.OwnerPlayerId = owner;
    // The owner is listed as an online member because IsAuthorityPeerOnline looks for exactly
    // that, and resuming depends on it.
    entry.Players.push_back(ZadEziPlayerInfo{owner, true, 0, "{}"});
    room.Directory->Rooms[entry.RoomId] = entry;
}

// A started guest "guest", connected and joined to "room-a".
struct GuestInRoom {
    explicit GuestInRoom(const std::string& owner = "host", std::string properties = Properties()) {
        PutRoom(Room, owner, std::move(properties));
        Guest = Room.AddGuest("guest");
        // The steps build on one another: the guest is added before the bench starts, connects,
        // and then queues the join, which completes while the bench steps.
        Room.Bench.StartAll();
        EXPECT_TRUE(Room.Connect(*Guest));
        ZadEziControlEnqueueError error;
        EXPECT_TRUE(Guest->TryJoinGameRoom("room-a", error));
        EXPECT_TRUE(Room.StepUntilInRoom(*Guest));
    }
    Testing::OnlineRoomBench Room;
    Testing::OnlineRoomBench::Handle Guest;
};

TEST(OnlineRuntimeHandle, RoomOperationsCheckTopologyAndThePlatformIdentity) {
    Testing::OnlineRoomBench room;
    auto host = room.AddHost("host");
    auto guest = room.AddGuest("guest");
    room.Bench.StartAll();

    // The handles are started but not connected, so the session has no player id yet. The request
    // is refused, and nothing reaches the directory in the steps that follow.
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    EXPECT_FALSE(host->TryCreateGameRoom("store", "Store", error));
    EXPECT_EQ(error, ZadEziControlEnqueueError::InvalidRequest);
    room.Bench.Step(3);
    EXPECT_TRUE(room.Directory->Rooms.empty());
    EXPECT_EQ(ErrorText([&] { guest->TryCreateGameRoom("store", "Store", error); }),
              "Only a host composition can create an authority room.");
    EXPECT_EQ(ErrorText([&] { host->TryJoinGameRoom("room-1", error); }), "A host composition cannot join as a guest.");
    EXPECT_EQ(ErrorText([&] { host->ActivateGameSessionFromCurrentRoom(); }), "Join or create a Platform room first.");
    EXPECT_FALSE(host->IsAuthorityPeerOnline());

    // A friends room publishes the signed-in host's open id and the host's identity.
    ZadEziControlEnqueueError loginError;
    // Login supplies the account whose open id is published; without it the friends room would
    // carry an empty one.
    ASSERT_TRUE(host->Session().TryLogin(loginError));
    ASSERT_TRUE(room.Connect(*host));
    host->FriendsRoom = true;
    ASSERT_TRUE(host->TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(room.StepUntilInRoom(*host));
    const auto& created = room.Directory->Rooms.begin()->second;
    EXPECT_EQ(created.MaxPlayerCount, 4);
    EXPECT_EQ(created.Players.front().CustomProperties, "{}");
    std::optional<OnlineGameRoomProperties> published;
    ASSERT_TRUE(Codec.TryDecodePayload(created.Properties, published).Success());
    ASSERT_TRUE(published.has_value());
    const auto& options = *host->Composition()->Options();
    // Expects a room that is not public, is open to friends and carries the open id. Comparing
    // whole values also covers the fields taken from the options.
    auto expected = HostRoomProperties(options, "host", false, true, "host");
    EXPECT_EQ(*published, expected);
    EXPECT_TRUE(host->IsAuthorityPeerOnline());
    host->ActivateGameSessionFromCurrentRoom();
    EXPECT_EQ(options.LocalPlayerId, "host");
    EXPECT_EQ(options.AuthorityPlayerId, "host");
}

TEST(OnlineRuntimeHandle, AHostInSomebodyElsesRoomIsNotTheAuthority) {
    Testing::OnlineRoomBench room;
    PutRoom(room, "other", Properties());
    auto host = room.AddHost("host");
    room.Bench.StartAll();
    ASSERT_TRUE(room.Connect(*host));
    // TryJoinGameRoom refuses a host, so the join goes to the room controller directly to get a
    // host into a room it does not own.
    const Networking::ZadEzi::ZadEziJoinRoomRequest request{"room-a", 0, "{}"};
    ZadEziControlEnqueueError error;
    ASSERT_TRUE(host->Rooms().TryJoin(&request, error));
    ASSERT_TRUE(room.StepUntilInRoom(*host));
    // The owner check has to come before the event, so no listener may have been called when the
    // activation is refused.
    bool prepared = false;
    auto subscription = host->PreparingHostSession().Subscribe([&](const std::string&) { prepared = true; });
    EXPECT_EQ(ErrorText([&] { host->ActivateGameSessionFromCurrentRoom(); }),
              "Only the creating room owner may activate this runtime as game authority.");
    EXPECT_FALSE(prepared);
}

TEST(OnlineRuntimeHandle, GuestActivationChecksTheRoomsAuthority) {
    struct Case {
        const char* Name;
        std::string Owner;
        std::string Properties;
        std::string Error;  // empty: the handshake begins
    };
    const std::string migration =
        "Platform room ownership has migrated away from the declared game authority; v1 refuses host migration.";
    // After the one row that reaches the handshake, the rows follow the order of the checks in
    // activation: unreadable metadata, compatibility, completeness, then the owner.
    const std::vector<Case> cases{
        {"declared authority owns the room", "host", Properties(), ""},
        {"JSON null", "host", "null", "Room is missing valid authority metadata."},
        {"not JSON", "host", "{", "Room is missing valid authority metadata."},
        {"other build", "host", Properties([](auto& p) { p.BuildVersion = "0.9.0"; }),
         std::string(OnlineCompatibilityMessage)},
        {"epoch 0", "host", Properties([](auto& p) { p.AuthorityEpoch = 0; }),
         "Room authority metadata is incomplete."},
        {"blank session", "host", Properties([](auto& p) { p.SessionId = " "; }),
         "Room authority metadata is incomplete."},
        {"owner replaced", "other", Properties(), migration},
    };
    for (const auto& entry : cases) {
        GuestInRoom room(entry.Owner, entry.Properties);
        bool incompatible = false;
        std::string text;
        // The compatibility error derives from InvalidOperationError, so its handler must stand
        // first, or the base handler would take it and the flag would stay false.
        try {
            room.Guest->ActivateGameSessionFromCurrentRoom();
        } catch (const OnlineCompatibilityException& error) {
            incompatible = true;
            text = error.what();
        } catch (const InvalidOperationError& error) {
            text = error.what();
        }
        EXPECT_EQ(text, entry.Error) << entry.Name;
        EXPECT_EQ(incompatible, entry.Error == OnlineCompatibilityMessage) << entry.Name;
        const auto& options = *room.Guest->Composition()->Options();
        // The authority id is stored after the last check and the local id before the metadata is
        // read, so a refused row keeps an empty authority but already has the player id.
        EXPECT_EQ(options.AuthorityPlayerId, entry.Error.empty() ? "host" : "") << entry.Name;
        EXPECT_EQ(options.LocalPlayerId, "guest") << entry.Name;
    }
}

TEST(OnlineRuntimeHandle, DirectoryShowsOnlyRoomsThisRuntimeMayJoin) {
    const auto friendsRoom = Properties([](auto& p) {
        p.PublicRoom = false;
        p.FriendsRoom = true;
        p.HostOpenId = "host-open";
    });
    // One player is present, so capacity alone decides the seat check: 4 equals MaxPlayers and
    // goes on, 5 does not.
    const auto listing = [](std::string properties, std::int32_t capacity = 4) {
        return ZadEziRoomListing{"room-a", "Store", std::move(properties), 1, capacity, "", ""};
    };
    // Both accounts list the host as a friend and differ in their own open id, so the last two
    // rows show whether the handle ties the directory account to the signed-in one.
    const ZadEziAccountInfo guestWithFriend("guest", "", "", {"host-open"}, "");
    const ZadEziAccountInfo otherWithFriend("other", "", "", {"host-open"}, "");
    struct Case {
        const char* Name;
        ZadEziRoomListing Listing;
        bool Friends;
        std::optional<ZadEziAccountInfo> DirectoryAccount;
        bool SignedIn;  // the session's account is "guest" without friends
        bool Discoverable;
    };
    const std::vector<Case> cases{
        {"public room, public directory", listing(Properties()), false, std::nullopt, false, true},
        {"capacity 5 above MaxPlayers 4", listing(Properties(), 5), false, std::nullopt, false, false},
        {"blank id", {" ", "", Properties(), 1, 4, "", ""}, false, std::nullopt, false, false},
        {"JSON null", listing("null"), false, std::nullopt, false, false},
        {"epoch 0", listing(Properties([](auto& p) { p.AuthorityEpoch = 0; })), false, std::nullopt, false, false},
        {"other content", listing(Properties([](auto& p) { p.AssetCatalogHash = "x"; })), false, std::nullopt, false,
         false},
        {"friends room, public directory", listing(friendsRoom), false, std::nullopt, false, false},
        {"public room, friends directory", listing(Properties()), true, guestWithFriend, true, false},
        {"friends room, signed out", listing(friendsRoom), true, std::nullopt, false, false},
        {"directory account while signed out", listing(friendsRoom), true, guestWithFriend, false, false},
        {"directory account is the signed-in account", listing(friendsRoom), true, guestWithFriend, true, true},
        {"directory account of another player", listing(friendsRoom), true, otherWithFriend, true, false},
    };
    for (const auto& entry : cases) {
        Testing::OnlineRoomBench room;
        auto guest = room.AddGuest("guest");
        room.Bench.StartAll();
        if (entry.SignedIn) {
            ZadEziControlEnqueueError error;
            ASSERT_TRUE(guest->Session().TryLogin(error));
            ASSERT_TRUE(room.Bench.StepUntil([&] { return guest->Session().Account().has_value(); }, 30));
        }
        guest->FriendsDirectory = entry.Friends;
        guest->DirectoryAccount = entry.DirectoryAccount;
        // In the friends row that matches, the session's own account has no friends, so the true
        // result can come only from the directory account's list.
        EXPECT_EQ(guest->IsDiscoverable(&entry.Listing), entry.Discoverable) << entry.Name;
        EXPECT_FALSE(guest->IsDiscoverable(nullptr));
    }
    EXPECT_FALSE(OnlineRuntimeHandle::IsVisibleToDirectory(nullptr, false, nullptr));
}

TEST(OnlineRuntimeHandle, ResumeNeedsTheSameGameInTheSameRoom) {
    using Networking::Multiplayer::NetworkSessionState;
    using Networking::ZadEzi::ZadEziRoomInfo;
    GuestInRoom room;
    auto& guest = *room.Guest;
    const auto& router = *guest.Composition()->Router();
    // Copied, since the controller's current room changes later in the test while this one has to
    // stay as the earlier state.
    const ZadEziRoomInfo original = *guest.Rooms().Current();
    const auto idle = router.SessionState();
    // Builds an earlier room with the same players. The current room stays untouched, so a refusal
    // comes from the difference in the remembered one.
    const auto like = [&](std::string roomId, std::string owner, std::string properties) {
        return ZadEziRoomInfo(std::move(roomId), std::move(owner), "store", "Store", 0, std::move(properties), 4,
                              original.Players(), "");
    };
    struct Case {
        const char* Name;
        std::optional<ZadEziRoomInfo> Original;
        std::string PlayerId;
        bool Replacement;
    };
    // Every row fails a check in ResumeRecoveredRoom. The replacement row uses the unchanged
    // original: the room ids are not compared there, and the guest is refused for not being a
    // host.
    const std::vector<Case> refused{
        {"no earlier room", std::nullopt, "guest", false},
        {"another room", like("room-b", "host", Properties()), "guest", false},
        {"a guest cannot take a replacement room", original, "guest", true},
        {"another local player", original, "other", false},
        {"another owner before", like("room-a", "other", Properties()), "guest", false},
        {"another session", like("room-a", "host", Properties([](auto& p) { p.SessionId = "other"; })), "guest", false},
        {"another epoch", like("room-a", "host", Properties([](auto& p) { p.AuthorityEpoch += 1; })), "guest", false},
        {"visibility changed", like("room-a", "host", Properties([](auto& p) { p.PublicRoom = false; })), "guest",
         false},
        {"earlier properties unreadable", like("room-a", "host", "null"), "guest", false},
    };
    for (const auto& entry : refused) {
        EXPECT_FALSE(guest.ResumeRecoveredRoom(entry.Original, entry.PlayerId, entry.Replacement)) << entry.Name;
        // A refusal must leave the router alone, or the next row would start from a handshake that
        // was already under way.
        EXPECT_EQ(router.SessionState(), idle) << entry.Name;
    }
    // The unaltered room succeeds, which shows that the rows above were refused for their change
    // and not for the state of the bench.
    EXPECT_TRUE(guest.ResumeRecoveredRoom(original, "guest", false));
    EXPECT_EQ(router.SessionState(), NetworkSessionState::Handshaking);

    // The owner going offline leaves nobody to resume with.
    Networking::ZadEzi::ZadEziSdkNotification offline;
    offline.Kind = Networking::ZadEzi::ZadEziSdkNotificationKind::PlayerOffline;
    offline.RoomId = "room-a";
    offline.PlayerId = "host";
    offline.OwnerPlayerId = "host";
    // The notification takes effect when the bench steps. The host stays the owner but counts as
    // offline, so the call that succeeded a moment ago is now refused.
    room.Room.Facades.at("guest")->Push(offline);
    room.Room.Bench.Step(2);
    EXPECT_FALSE(guest.IsAuthorityPeerOnline());
    EXPECT_FALSE(guest.ResumeRecoveredRoom(original, "guest", false));
}

TEST(OnlineRuntimeHandle, LeavingEndsDisconnectedOrTimesOutAtTheDeadline) {
    {
        GuestInRoom room;
        // The timeout is checked before the dispatcher: the first two calls report the range
        // although no dispatcher is current for them either.
        EXPECT_THROW((void)room.Guest->LeaveRoomAsync(0.0), Foundation::ArgumentOutOfRangeError);
        EXPECT_THROW((void)room.Guest->LeaveRoomAsync(std::nan("")), Foundation::ArgumentOutOfRangeError);
        EXPECT_THROW((void)room.Guest->LeaveRoomAsync(1.0), InvalidOperationError);  // no dispatcher is current
        // RunLeave picks up the current dispatcher when it starts, so the scope has to be open
        // before the call.
        Foundation::Threading::Dispatcher::Scope scope(room.Room.Bench.Dispatcher());
        auto leave = room.Guest->LeaveRoomAsync(2.0);
        ASSERT_TRUE(room.Room.Bench.StepUntil([&] { return leave.IsCompleted(); }, 180));
        EXPECT_TRUE(leave.IsCompletedSuccessfully());
        EXPECT_EQ(room.Guest->Session().State(), ZadEziTransportState::Disconnected);
        EXPECT_EQ(room.Room.Directory->Rooms.at("room-a").Players.size(), 1U);
    }
    {
        GuestInRoom room;
        // Held operations keep the leave from completing. At 0.9 s the 1.0 s deadline is still
        // ahead and the task waits; soon after it fails, with the guest still in the room.
        room.Room.Facades.at("guest")->HoldOperations = true;
        Foundation::Threading::Dispatcher::Scope scope(room.Room.Bench.Dispatcher());
        auto leave = room.Guest->LeaveRoomAsync(1.0);
        room.Room.Bench.StepFor(0.9);
        EXPECT_FALSE(leave.IsCompleted());
        ASSERT_TRUE(room.Room.Bench.StepUntil([&] { return leave.IsCompleted(); }, 30));
        ASSERT_TRUE(leave.IsFaulted());
        EXPECT_EQ(ErrorText([&] { std::rethrow_exception(leave.Error()); }),
                  "Platform LeaveRoom did not finish before shutdown timeout.");
        EXPECT_TRUE(room.Guest->Rooms().Current().has_value());
    }
    {
        GuestInRoom room;
        // The leave is held and the deadline is far off at 10 s, so the token has to end the task.
        // It is checked at every poll and passed to the delay as well.
        room.Room.Facades.at("guest")->HoldOperations = true;
        Foundation::Threading::Dispatcher::Scope scope(room.Room.Bench.Dispatcher());
        Foundation::Threading::CancellationTokenSource cancel;
        auto leave = room.Guest->LeaveRoomAsync(10.0, cancel.Token());
        room.Room.Bench.Step(3);
        cancel.Cancel();
        ASSERT_TRUE(room.Room.Bench.StepUntil([&] { return leave.IsCompleted(); }, 3));
        EXPECT_TRUE(leave.IsCanceled());
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
