// Who may join: the Reject codes and texts of the authority's admission, as
// the refused device sees them, and the removal of a player for good.

#include <gtest/gtest.h>

#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::HelloMessage;
using Networking::Protocol::RejectCode;
using Networking::Protocol::RejectMessage;
using Networking::Protocol::WireMessageKind;

// Sends good and bad Hellos to a host and checks both ends: the error or Reject the device
// receives, and whether the host's peer table has taken it in. Ordinary guests go through their
// own router, while scripted peers send hand-made messages that a router would not produce. The
// host has to be up before a Hello is sent, so tests start the room first and scripted ones also
// wait for the host. Refusals are told apart by the guest's final state, its two failure flags and
// the exact text.
bool IsKnownPeer(RoomMember& host, const std::string& playerId) {
    const Server::Replication::AuthorityPeer* peer = nullptr;
    // TryGet needs somewhere to put the peer, but only its yes or no answer is used.
    return host.Composition->Server()->Peers().TryGet(playerId, peer);
}

// One altered launch option together with the exact error text the guest must end up with.
struct MismatchCase {
    const char* Name;
    RouterRoom::OptionsTweak Tweak;
    const char* Error;
};

class AdmissionMismatchTest : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(AdmissionMismatchTest, AnotherBuildOrContentIsRefusedAsIncompatible) {
    RouterRoom room;
    auto& host = room.AddHost();
    // The tweak applies to the guest alone; the host keeps the room's defaults, so the two differ
    // in that single option.
    auto& guest =
        room.AddGuest("guest1", Networking::Loopback::DevelopmentNetworkConditions::Direct(), GetParam().Tweak);
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return guest.State() == NetworkSessionState::Reconnecting; }, 10.0));
    EXPECT_EQ(guest.Router().LastProtocolError(), GetParam().Error);
    // The two flags separate the reasons for a refusal: a mismatch sets the compatibility flag and
    // leaves the removal flag clear.
    EXPECT_TRUE(guest.Router().HasCompatibilityFailure());
    EXPECT_FALSE(guest.Router().WasRemovedByAuthority());
    EXPECT_FALSE(IsKnownPeer(host, "guest1"));
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, "guest1"), 0u);
}

// A different hash and a different version are each enough to be refused, and both give the same
// code and text. The last argument turns the case name into part of the test name, so names must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Identities, AdmissionMismatchTest,
    ::testing::Values(
        MismatchCase{"Build", [](RuntimeLaunchOptions& options) { options.BuildVersion = "2.0.0"; },
                     "Authority rejected the session (BuildMismatch): Game build versions do not match."},
        MismatchCase{"ContentHash", [](RuntimeLaunchOptions& options) { options.AssetCatalogHash = "catalog-b"; },
                     "Authority rejected the session (AssetCatalogMismatch): Content catalogs do not match."},
        MismatchCase{"ContentVersion", [](RuntimeLaunchOptions& options) { options.AssetCatalogVersion = "2"; },
                     "Authority rejected the session (AssetCatalogMismatch): Content catalogs do not match."}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(Admission, ProtocolRangesThatMissTheCurrentVersionAreRefused) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& peer = room.AddScriptedPeer("guest1");
    room.Start();
    // The scripted peer sends its Hellos itself, so the host is given time to become ready first.
    room.StepUntil([&] { return room.HostReady(); }, 10.0);

    // One range begins at 65 and the other ends at 63, so of the numbers from 1 to 70 only 64 lies
    // in neither.
    const std::pair<std::uint16_t, std::uint16_t> ranges[] = {{65, 70}, {1, 63}};
    for (const auto& [minimum, maximum] : ranges) {
        // Build and catalog match the host's, which leaves the version range as the only reason to
        // refuse.
        HelloMessage hello =
            peer.MakeHello(RouterRoom::BuildVersion, RouterRoom::CatalogVersion, RouterRoom::CatalogHash);
        hello.MinimumProtocolVersion = minimum;
        hello.MaximumProtocolVersion = maximum;
        ASSERT_TRUE(peer.Send(WireMessageKind::Hello, hello));
    }
    // Each of the two Hellos must get its own Reject, although both carry the same handshake id.
    ASSERT_TRUE(room.StepUntil([&] { return peer.CountReceived(WireMessageKind::Reject) == 2; }, 5.0));
    for (const auto& reject : peer.ReceivedPayloads<RejectMessage>(WireMessageKind::Reject)) {
        EXPECT_EQ(reject.Code, RejectCode::ProtocolMismatch);
        EXPECT_EQ(reject.Message, "Protocol versions do not overlap.");
        EXPECT_EQ(reject.HandshakeId, peer.HandshakeId);
        EXPECT_FALSE(reject.Retryable);
    }
    EXPECT_EQ(peer.CountReceived(WireMessageKind::Welcome), 0u);
    EXPECT_FALSE(IsKnownPeer(host, "guest1"));
}

// An id with an unpaired surrogate escape is well-formed JSON but no stable id: the Hello is answered with the
// identity Reject rather than left unanswered. A handshake id of that kind cannot be named back, so its Reject
// names none; the host stays whole and admits the same peer once its Hello is sound.
TEST(Admission, AHelloWithALoneSurrogateInAnIdIsRefusedAsAnInvalidIdentity) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& peer = room.AddScriptedPeer("guest1");
    room.Start();
    room.StepUntil([&] { return room.HostReady(); }, 10.0);

    // Serves as the source of good values for the broken payloads and is sent unchanged at the
    // end.
    const HelloMessage sound = peer.MakeHello(RouterRoom::BuildVersion, RouterRoom::CatalogVersion,
                                              RouterRoom::CatalogHash);
    struct Case {
        std::string Members;  // the id members as written on the wire
        std::string NamedHandshake;
    };
    // Raw string literals keep the backslash, so the escapes reach the host as written. The first
    // two cases break the instance id, with a high surrogate at the end and a low one at the
    // start; the third breaks the handshake id, so its Reject is expected to name an empty one.
    const Case cases[] = {
        {R"("h":")" + sound.HandshakeId + R"(","ci":"guest1-\uD800")", sound.HandshakeId},
        {R"("h":")" + sound.HandshakeId + R"(","ci":"\uDC00guest1")", sound.HandshakeId},
        {R"("h":"hs-\uDBFF","ci":"guest1-instance")", ""},
    };
    for (const auto& c : cases) {
        const std::string payload = "{" + c.Members + R"(,"b":")" + sound.BuildVersion + R"(","acv":")" +
                                    sound.AssetCatalogVersion + R"(","ach":")" + sound.AssetCatalogHash + R"("})";
        // The payload goes out as ready-made text, so no message object has to hold the broken id.
        ASSERT_TRUE(peer.SendText(WireMessageKind::Hello, payload)) << payload;
    }
    ASSERT_TRUE(room.StepUntil([&] { return peer.CountReceived(WireMessageKind::Reject) == 3; }, 5.0));
    const auto rejects = peer.ReceivedPayloads<RejectMessage>(WireMessageKind::Reject);
    ASSERT_EQ(rejects.size(), 3u);
    // Rejects are matched to cases by position, which relies on the answers arriving in the order
    // the Hellos were sent.
    for (std::size_t i = 0; i < rejects.size(); ++i) {
        EXPECT_EQ(rejects[i].Code, RejectCode::InvalidPayload) << i;
        EXPECT_EQ(rejects[i].Message, "Invalid handshake identity.") << i;
        EXPECT_EQ(rejects[i].HandshakeId, cases[i].NamedHandshake) << i;
    }
    EXPECT_EQ(peer.CountReceived(WireMessageKind::Welcome), 0u);
    EXPECT_FALSE(IsKnownPeer(host, "guest1"));

    // The same peer, using the handshake id already named in two Rejects, is now admitted, so the
    // refusals leave nothing behind that blocks it.
    ASSERT_TRUE(peer.Send(WireMessageKind::Hello, sound));
    ASSERT_TRUE(room.StepUntil([&] { return peer.CountReceived(WireMessageKind::Welcome) > 0; }, 5.0));
    EXPECT_TRUE(IsKnownPeer(host, "guest1"));
}

TEST(Admission, AFifthPlayerIsNotAuthorized) {
    RouterRoom room;
    auto& host = room.AddHost();  // room for four
    // All four guests exist from the start, but only three join at first; merely being added to
    // the room takes up no place at the host.
    for (const auto* name : {"guest1", "guest2", "guest3", "guest4"}) {
        room.AddGuest(name);
    }
    room.Start();
    for (const auto* name : {"guest1", "guest2", "guest3"}) {
        room.Join(name);
    }
    // The three must be ready before the fourth guest tries, so that the places are certainly
    // taken by then.
    ASSERT_TRUE(room.StepUntil(
        [&] {
            return room.Member("guest1").IsReady() && room.Member("guest2").IsReady() &&
                   room.Member("guest3").IsReady();
        },
        20.0));
    auto& fifth = room.Member("guest4");
    room.Join("guest4");
    ASSERT_TRUE(room.StepUntil([&] { return fifth.State() == NetworkSessionState::Reconnecting; }, 10.0));
    EXPECT_EQ(fifth.Router().LastProtocolError(),
              "Authority rejected the session (NotAuthorized): Handshake was not authorized.");
    // A full room is no mismatch of build or content, so the compatibility flag stays clear.
    EXPECT_FALSE(fifth.Router().HasCompatibilityFailure());
    EXPECT_FALSE(IsKnownPeer(host, "guest4"));
    // The host counts as a peer too: one host and three guests make four.
    EXPECT_EQ(host.Composition->Server()->Peers().Count(), 4);
    // Further stepping shows that the refused attempt does not disturb a player who was already
    // in.
    room.StepFor(1.0);
    EXPECT_TRUE(room.Member("guest3").IsReady());
}

TEST(Admission, ARemovedPlayerIsDisconnectedAndRefusedWhenItSaysHelloAgain) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady(); }, 10.0));

    // The host cannot remove itself, and a blank id is turned down with false instead of an
    // exception.
    EXPECT_FALSE(host.Router().RemovePeerFromSession(RouterRoom::HostId));
    EXPECT_FALSE(host.Router().RemovePeerFromSession(" "));
    ASSERT_TRUE(host.Router().RemovePeerFromSession("guest1"));
    // Removing the same player again still reports success, so callers may repeat the call.
    EXPECT_TRUE(host.Router().RemovePeerFromSession("guest1"));
    EXPECT_TRUE(host.Router().IsPeerRemoved("guest1"));
    // The peer is gone from the host's table at once, before the room is stepped and the guest
    // hears of it.
    EXPECT_FALSE(IsKnownPeer(host, "guest1"));
    const std::string removed = "Authority rejected the session (NotAuthorized): room.player_removed";
    // Removal ends in Disconnected, whereas the other refusals in these tests leave the guest in
    // Reconnecting.
    ASSERT_TRUE(room.StepUntil([&] { return guest.State() == NetworkSessionState::Disconnected; }, 5.0));
    EXPECT_EQ(guest.Router().LastProtocolError(), removed);
    EXPECT_TRUE(guest.Router().WasRemovedByAuthority());
    EXPECT_FALSE(guest.Router().HasCompatibilityFailure());

    room.Join("guest1");
    // Joining clears the flag from the first removal. Otherwise the wait below would succeed at
    // once without a new answer from the host.
    EXPECT_FALSE(guest.Router().WasRemovedByAuthority());
    ASSERT_TRUE(room.StepUntil([&] { return guest.Router().WasRemovedByAuthority(); }, 5.0));
    EXPECT_EQ(guest.State(), NetworkSessionState::Disconnected);
    EXPECT_EQ(guest.Router().LastProtocolError(), removed);
    EXPECT_FALSE(IsKnownPeer(host, "guest1"));
    // The guest stays disconnected as time goes on and does not drift into another handshake
    // state.
    room.StepFor(1.0);
    EXPECT_EQ(guest.State(), NetworkSessionState::Disconnected);
}

TEST(Admission, TheRemovedSetForgetsItsOldestEntryInsteadOfRefusingKicks) {
    RouterRoom room;
    auto& host = room.AddHost();
    room.Start();
    // The loop runs from 0 to 256 inclusive, which makes 257 removals. The last one pushes out
    // player0, the oldest, and leaves player1 to player256, so 256 ids are remembered. None of
    // these players ever joined, yet every removal succeeds.
    for (int i = 0; i <= 256; ++i) {
        ASSERT_TRUE(host.Router().RemovePeerFromSession("player" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(host.Router().IsPeerRemoved("player0"));
    EXPECT_TRUE(host.Router().IsPeerRemoved("player1"));
    EXPECT_TRUE(host.Router().IsPeerRemoved("player256"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
