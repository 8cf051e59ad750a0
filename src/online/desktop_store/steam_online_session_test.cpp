/*
 * Drives sessions through a simulated Steam network and checks what each side is told when a room
 * is joined, lost, kicked from, flooded or timed out. A typical room test calls Open for a host
 * and one guest, acts through a session or straight on its simulated user, pumps, and then reads
 * the notes with Take. Pumping moves events between the players, and Take empties a queue, so a
 * check sees just what came after the last Take. The two tests at the end need no open room and
 * cover thread ownership and start-up.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/foundation/error_message_for_tests.hpp"
#include "online/desktop_store/testing/steam_session_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::Steam {
namespace {

using Foundation::Testing::MessageOf;
using Testing::SteamPlayer;
using Testing::SteamSessionBench;
using Transport::TransportPriority;
using ZadEzi::ZadEziFailureKind;
using ZadEzi::ZadEziRecipientMode;
using ZadEzi::ZadEziSdkNotificationKind;
using ZadEzi::ZadEziTransportOperation;

constexpr std::uint64_t HostId = 7001;
constexpr std::uint64_t GuestId = 7002;
constexpr std::uint64_t OtherGuestId = 7003;

// A host's public room with one connected guest; everything read so far is taken.
struct SteamRoom : ::testing::Test {
    SteamSessionBench Bench;
    // Both players stay null until Open, or the test itself, fills them; Host and Guest
    // dereference them without a check.
    SteamPlayer* HostPlayer = nullptr;
    SteamPlayer* GuestPlayer = nullptr;
    std::uint64_t Lobby = 0;

    void Open() {
        HostPlayer = &Bench.Player(HostId);
        GuestPlayer = &Bench.Player(GuestId);
        Lobby = Bench.Host(*HostPlayer);
        ASSERT_TRUE(Bench.Join(*GuestPlayer, Lobby).IsCompletedSuccessfully());
        // Drops the notes caused by hosting and joining, so the counts in the tests start from an
        // empty queue.
        SteamSessionBench::Take(Host());
        SteamSessionBench::Take(Guest());
    }
    SteamOnlineSession& Host() { return *HostPlayer->Session; }
    SteamOnlineSession& Guest() { return *GuestPlayer->Session; }
};

TEST_F(SteamRoom, JoinedGuestAndHostSeeEachOtherOnline) {
    Open();
    auto room = Bench.Join(Bench.Player(OtherGuestId), Lobby).Result();
    EXPECT_EQ(room.OwnerPlayerId(), std::to_string(HostId));
    EXPECT_EQ(room.RoomType(), "store");
    EXPECT_EQ(room.MaxPlayerCount(), 4);
    ASSERT_EQ(room.Players().size(), 3U);
    std::int32_t ping = 0;
    // Starts at 1.0 so that reading 0.0 proves the call wrote it.
    double age = 1.0;
    EXPECT_TRUE(Guest().TryGetResponseMilliseconds(ping, age));
    EXPECT_EQ(age, 0.0);
}

TEST_F(SteamRoom, HostLeavingTheLobbyGivesTheGuestOneDisconnected) {
    Open();
    // The store hands the lobby to the guest; the host's session has not closed its connections.
    HostPlayer->User->LeaveLobby(Lobby);
    Bench.PumpAll(2);
    const auto notes = SteamSessionBench::Take(Guest());
    // LoseAuthority clears the queue before storing its terminal note, so whatever the lobby
    // change queued earlier is gone and one note is left.
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].Kind, ZadEziSdkNotificationKind::Disconnected);
    ASSERT_TRUE(notes[0].Error.has_value());
    EXPECT_EQ(notes[0].Error->Message, "Steam authority connection lost.");
    EXPECT_EQ(notes[0].Error->Kind, ZadEziFailureKind::Network);
    EXPECT_FALSE(Guest().IsRoomActive());
    EXPECT_EQ(Guest().LastFaultReason(), "Steam authority connection lost.");
}

TEST_F(SteamRoom, KickedGuestCannotJoinAgain) {
    Open();
    (void)Host().KickPlayerAsync(std::to_string(GuestId));
    // Read before any pump: the host's own note is queued during the kick call.
    const auto kicked =
        SteamSessionBench::OfKind(SteamSessionBench::Take(Host()), ZadEziSdkNotificationKind::PlayerKicked);
    ASSERT_EQ(kicked.size(), 1U);
    EXPECT_EQ(kicked[0].PlayerId, std::to_string(GuestId));
    Bench.PumpAll(2);
    EXPECT_FALSE(Guest().IsRoomActive());
    EXPECT_EQ(
        SteamSessionBench::OfKind(SteamSessionBench::Take(Guest()), ZadEziSdkNotificationKind::Disconnected).size(),
        1U);

    auto rejoin = Bench.Join(*GuestPlayer, Lobby);
    ASSERT_TRUE(rejoin.IsFaulted());
    EXPECT_EQ(Guest().MapException(rejoin.Error(), ZadEziTransportOperation::JoinRoom).Kind,
              ZadEziFailureKind::PermissionDenied);
    EXPECT_FALSE(Guest().IsRoomActive());
    // Only the host kicks, and never itself.
    EXPECT_NE(MessageOf([&] { (void)Host().KickPlayerAsync(std::to_string(HostId)); }), "");
}

TEST_F(SteamRoom, KickTheStoreRefusesToRecordIsReportedAndKeepsTheGuest) {
    Open();
    // From here the simulated store rejects lobby data, which the kick has to write before it cuts
    // the guest off.
    HostPlayer->User->RefuseLobbyData = true;
    EXPECT_EQ(MessageOf([&] { (void)Host().KickPlayerAsync(std::to_string(GuestId)); }),
              "Steam lobby metadata rejected.");
    Bench.PumpAll(2);
    EXPECT_TRUE(Guest().IsRoomActive());
    EXPECT_TRUE(
        SteamSessionBench::OfKind(SteamSessionBench::Take(Host()), ZadEziSdkNotificationKind::PlayerKicked).empty());
}

TEST_F(SteamRoom, GuestBroadcastReachesOnlyTheHost) {
    Open();
    auto& other = Bench.Player(OtherGuestId);
    ASSERT_TRUE(Bench.Join(other, Lobby).IsCompletedSuccessfully());
    SteamSessionBench::Take(Host());

    // The reliable send throws for the second guest, to whom this guest has no connection, yet the
    // host still gets the message, as the check on hello below shows.
    EXPECT_EQ(MessageOf([&] {
                  (void)Guest().SendMessageAsync("hello", ZadEziRecipientMode::BroadcastToOthers, {},
                                                 TransportPriority::Reliable);
              }),
              "A Steam recipient is disconnected.");
    EXPECT_EQ(Guest().FailedTargetCount(), 1);
    // An ephemeral send to the same unreachable player is no error: it only raises the skipped
    // count.
    EXPECT_EQ(MessageOf([&] {
                  (void)Guest().SendMessageAsync("pose", ZadEziRecipientMode::BroadcastToOthers, {},
                                                 TransportPriority::Ephemeral);
              }),
              "");
    EXPECT_EQ(Guest().SkippedEphemeralTargetCount(), 1);
    Bench.PumpAll();
    const auto received =
        SteamSessionBench::OfKind(SteamSessionBench::Take(Host()), ZadEziSdkNotificationKind::MessageReceived);
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0].Message, "hello");
    EXPECT_EQ(received[0].PlayerId, std::to_string(GuestId));
    EXPECT_EQ(received[1].Message, "pose");
}

TEST_F(SteamRoom, MessagesAreHeldToTheWireBudgetBothWays) {
    Open();
    // 2000 bytes still pass and 2001 do not, so both sides of the limit are tested.
    EXPECT_EQ(MessageOf([&] {
                  (void)Guest().SendCustomMessageAsync(std::string(2000, 'a'), ZadEziRecipientMode::BroadcastToOthers,
                                                       {});
              }),
              "");
    try {
        (void)Guest().SendCustomMessageAsync(std::string(2001, 'a'), ZadEziRecipientMode::BroadcastToOthers, {});
        ADD_FAILURE() << "an over-budget message was sent";
    } catch (const SteamOperationException& error) {
        EXPECT_EQ(error.Kind(), ZadEziFailureKind::PayloadTooLarge);
    }
    // What a peer sends past the session is checked again on arrival.
    const auto wire = GuestPlayer->User->ConnectionTo(HostId);
    // One byte too long, bytes that cannot occur in UTF-8, and an empty message. Sent through the
    // user, they skip the sender's check, so the host has to discard them.
    for (const auto& raw : {std::string(2001, 'b'), std::string("\xff\xfe"), std::string()}) {
        GuestPlayer->User->Send(wire, raw, TransportPriority::Reliable);
    }
    Bench.PumpAll();
    const auto received =
        SteamSessionBench::OfKind(SteamSessionBench::Take(Host()), ZadEziSdkNotificationKind::MessageReceived);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].Message, std::string(2000, 'a'));
}

TEST_F(SteamRoom, AGuestsFullQueueClosesItsRoomWithOneDisconnected) {
    Bench.Options = SteamSessionOptions(Testing::BenchProductKey, 2000, 20, 20, 3, 3, 524288);
    Open();
    for (int i = 0; i < 4; ++i) {
        (void)Host().SendCustomMessageAsync("m" + std::to_string(i), ZadEziRecipientMode::BroadcastToOthers, {});
    }
    const auto dropped = Guest().DroppedNotificationCount();
    Bench.PumpAll();
    // One, however many notes follow: Notify counts the refused note, FailLease closes the room,
    // and later notes return early uncounted.
    EXPECT_EQ(Guest().DroppedNotificationCount(), dropped + 1);
    const auto notes = SteamSessionBench::Take(Guest());
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].Kind, ZadEziSdkNotificationKind::Disconnected);
    EXPECT_EQ(notes[0].Error->Message, "Steam room notification ingress overflowed.");
    EXPECT_EQ(notes[0].Error->Kind, ZadEziFailureKind::QueueOverflow);
    EXPECT_FALSE(Guest().IsRoomActive());
}

TEST_F(SteamRoom, AGuestFloodingTheHostLosesItsConnectionAndTheRoomGoesOn) {
    Bench.Options = SteamSessionOptions(Testing::BenchProductKey, 2000, 20, 20, 3, 3, 524288);
    Open();
    (void)SteamSessionBench::Take(Host());
    for (int i = 0; i < 5; ++i) {
        (void)Guest().SendCustomMessageAsync("m" + std::to_string(i), ZadEziRecipientMode::BroadcastToOthers, {});
    }
    const auto dropped = Host().DroppedNotificationCount();
    Bench.PumpAll();
    // Of five messages three are kept and the fourth is refused and counted. The fifth adds
    // nothing, as the guest's connection is closed by then.
    EXPECT_EQ(Host().DroppedNotificationCount(), dropped + 1);
    // A refusal through Notify would have ended the room by way of FailLease, so the host's
    // message path has to handle a full queue differently.
    EXPECT_TRUE(Host().IsRoomActive());
    const auto kept = SteamSessionBench::Take(Host());
    EXPECT_EQ(SteamSessionBench::OfKind(kept, ZadEziSdkNotificationKind::MessageReceived).size(), 3U);
    EXPECT_TRUE(SteamSessionBench::OfKind(kept, ZadEziSdkNotificationKind::Disconnected).empty());
    Bench.PumpAll();
    const auto guestNotes = SteamSessionBench::Take(Guest());
    ASSERT_FALSE(SteamSessionBench::OfKind(guestNotes, ZadEziSdkNotificationKind::Disconnected).empty());
    EXPECT_FALSE(Guest().IsRoomActive());
}

TEST_F(SteamRoom, OversizedMemberPropertiesReadAsEmptyObject) {
    Open();
    GuestPlayer->User->SetMemberData(Lobby, "properties", R"({"seat":1})");
    // Pumped between the writes, so the host reads the first value before the second replaces it.
    Bench.PumpAll();
    GuestPlayer->User->SetMemberData(Lobby, "properties", std::string(2049, 'p'));
    Bench.PumpAll();
    const auto changed =
        SteamSessionBench::OfKind(SteamSessionBench::Take(Host()), ZadEziSdkNotificationKind::PlayerPropertiesChanged);
    ASSERT_EQ(changed.size(), 2U);
    EXPECT_EQ(changed[0].Properties, R"({"seat":1})");
    // A value of 2049 bytes still counts as a change, but its content is replaced by an empty
    // object.
    EXPECT_EQ(changed[1].Properties, "{}");
}

TEST_F(SteamRoom, NativeDropsFailTheRoomAndCleanupOverflowEndsTheSession) {
    struct Case {
        bool CleanupOverflow;
        const char* Reason;
    };
    // The same loss of events is run twice; only the cleanup flag differs, and with it the reason,
    // the shutdown and the need for a new service.
    for (const auto& c : {Case{false, "Steam native control ingress overflowed."},
                          Case{true,
                               "Steam native control and handle-cleanup capacities exhausted; recreate the "
                               "application platform service."}}) {
        SCOPED_TRACE(c.Reason);
        // Each case has its own bench, since the second one ends with the user shut down.
        SteamSessionBench bench;
        auto& host = bench.Player(HostId);
        bench.Host(host);
        SteamSessionBench::Take(*host.Session);
        host.User->CleanupOverflow = c.CleanupOverflow;
        host.User->DropEvents(2);
        bench.PumpAll();
        // Counts the events lost natively, two here, where Notify would add one for the failure.
        EXPECT_EQ(host.Session->DroppedNotificationCount(), 2);
        const auto notes = SteamSessionBench::Take(*host.Session);
        ASSERT_EQ(notes.size(), 1U);
        EXPECT_EQ(notes[0].Error->Message, c.Reason);
        EXPECT_FALSE(host.Session->IsRoomActive());
        EXPECT_EQ(host.Session->RequiresServiceRecreation(), c.CleanupOverflow);
        EXPECT_EQ(host.User->IsShutDown(), c.CleanupOverflow);
    }
}

TEST_F(SteamRoom, JoinAnsweredAfterItsTimeOutIsLeftAtOnce) {
    HostPlayer = &Bench.Player(HostId);
    GuestPlayer = &Bench.Player(GuestId);
    Lobby = Bench.Host(*HostPlayer);
    // Holds back the answer to the join, so the clock can pass the time limit first. Open is not
    // used because the guest must still be outside the lobby.
    GuestPlayer->User->HoldRequests = true;
    auto join = Guest().JoinRoomAsync({std::to_string(Lobby), 0, "{}"});
    Bench.Clock->Advance(20.0);
    Bench.PumpAll();
    ASSERT_TRUE(join.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(join.Error()), "Steam lobby operation timed out.");
    // The late answer puts the guest in a lobby whose caller already has an error, so the session
    // must leave it or the guest would stay listed as a member.
    GuestPlayer->User->HoldRequests = false;
    Bench.PumpAll();
    EXPECT_EQ(GuestPlayer->User->LeftLobbies(), std::vector<std::uint64_t>{Lobby});
    EXPECT_EQ(Bench.Network.FindLobby(Lobby)->Members, std::vector<std::uint64_t>{HostId});
}

TEST(SteamOnlineSession, ForeignThreadIsRefused) {
    SteamSessionBench bench;
    auto& host = bench.Player(HostId);
    const std::function<void()> calls[] = {
        [&] { (void)host.Session->GetRoomsAsync("store", 0, 10); },
        [&] { (void)host.Session->CreateRoomAsync(ZadEzi::ZadEziCreateRoomRequest("store", "S", 4, "{}", 0, "{}")); },
        [&] { (void)host.Session->LoginAsync(); },
        [&] { host.Session->Pump(); },
    };
    for (const auto& call : calls) {
        std::string message;
        // Joined before the check, so the read of message cannot race with the write.
        std::thread([&] { message = MessageOf(call); }).join();
        EXPECT_EQ(message, "Steam operations require the owning thread.");
    }
}

TEST(SteamOnlineSession, StartNeedsThePlatformAndReadsTheLaunchInvitation) {
    SteamOnlineSession unsupported("product");
    EXPECT_EQ(MessageOf([&] { unsupported.Start(480); }), "Steam is enabled only for Windows builds.");
    // The refused Start leaves the session unstarted, so login fails for that reason and not for
    // the platform.
    EXPECT_EQ(MessageOf([&] { (void)unsupported.LoginAsync(); }), "Steam application service has not started.");

    SteamSessionBench bench;
    auto session = bench.NewSession(bench.Network.AddUser(HostId), {"game", "+connect_lobby", "123"});
    session->Start(Testing::BenchAppId);
    std::string roomId;
    // No pump is needed: the lobby id after +connect_lobby is available once Start returns.
    ASSERT_TRUE(session->TryTakeInvitation(roomId));
    EXPECT_EQ(roomId, "123");
    EXPECT_EQ(MessageOf([&] { session->Start(Testing::BenchAppId + 1); }), "Steam AppID cannot change.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Steam
