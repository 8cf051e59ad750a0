/*
 * Exercises the peer registry through its public calls: the synchronisation steps up to readiness,
 * the errors of checked steps, refusals, lease expiry and ordering. Each test builds its own
 * registry, so no peers carry over between them. Several tests fetch a peer pointer once with
 * TryGet and keep reading through it after later calls, so they also rely on the registry updating
 * that entry in place. Time is passed in as plain seconds, which lets the lease limits be hit
 * exactly without waiting.
 */
#include "core/server/replication/authority_peer_registry.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Replication {
namespace {

using Foundation::InvalidOperationError;

// Flattens the snapshot to player ids in the order the registry gives them, without sorting, so a
// comparison with the result also checks the order.
std::vector<std::string> PlayerIds(const AuthorityPeerRegistry& registry) {
    std::vector<std::string> ids;
    for (const auto* peer : registry.Snapshot()) {
        ids.push_back(peer->PlayerId);
    }
    return ids;
}

// Walks one player through the whole path. The order matters because Transition names the state it
// expects to leave, and MarkWaitingSnapshotAck needs a snapshot in progress. Revision 4 is both
// the one awaited and the one acknowledged, and it ends up as AppliedRevision.
void MakeReady(AuthorityPeerRegistry& registry, const std::string& player, const std::string& client) {
    registry.BeginHandshake(player, client, 0.0, false, "h-" + client);
    registry.BeginSnapshot(player, "snap", 0, false);
    registry.MarkWaitingSnapshotAck(player);
    registry.Transition(player, AuthorityPeerSyncState::WaitingSnapshotAck, AuthorityPeerSyncState::CatchingUp);
    registry.MarkWaitingReadyAck(player, 4);
    registry.MarkReady(player, client, 4);
}

TEST(AuthorityPeerRegistryTest, SynchronisationPathEndsReadyWithTheCurrentClientOnly) {
    AuthorityPeerRegistry registry(4);
    MakeReady(registry, "p1", "c1");
    EXPECT_TRUE(registry.IsReady("p1", "c1"));
    // Readiness belongs to the pair of player and client instance, so another instance of the same
    // ready player is not ready.
    EXPECT_FALSE(registry.IsReady("p1", "c2"));

    const AuthorityPeer* peer = nullptr;
    ASSERT_TRUE(registry.TryGet("p1", peer));
    // The handshake gave generation 1, and BeginSnapshot with false as its last argument left it
    // there.
    EXPECT_EQ(peer->SyncGeneration, 1u);
    EXPECT_EQ(peer->AppliedRevision, 4);
    EXPECT_EQ(peer->HandshakeId, "h-c1");

    // A hello from a new client instance starts over.
    registry.BeginHandshake("p1", "c2", 1.0, false, "");
    EXPECT_EQ(peer->State, AuthorityPeerSyncState::Validating);
    EXPECT_EQ(peer->AppliedRevision, 0);
    EXPECT_EQ(peer->SyncGeneration, 2u);
    // The handshake id was passed empty, so the client instance id takes its place.
    EXPECT_EQ(peer->HandshakeId, "c2");
    EXPECT_FALSE(registry.IsReady("p1", "c1"));
    // With true as the last argument BeginSnapshot raises the generation, here from 2 to 3, and
    // returns the new value.
    EXPECT_EQ(registry.BeginSnapshot("p1", "snap-2", 9, true), 3u);
}

TEST(AuthorityPeerRegistryTest, CheckedStepsRaiseTheirMessages) {
    AuthorityPeerRegistry registry(1);
    registry.BeginHandshake("p1", "c1", 0.0, false, "h");
    // Transition compares only the expected state with the current one here, so this jump past the
    // snapshot is accepted. It leaves p1 in CatchingUp, which the next two failures depend on.
    registry.Transition("p1", AuthorityPeerSyncState::Validating, AuthorityPeerSyncState::CatchingUp);
    try {
        registry.MarkWaitingSnapshotAck("p1");
        // Reached only when nothing was thrown; without it a missing error would let the test
        // pass.
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Peer is not sending a snapshot.");
    }
    try {
        registry.Transition("p1", AuthorityPeerSyncState::Ready, AuthorityPeerSyncState::Expired);
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Peer 'p1' is CatchingUp, expected Ready.");
    }
    try {
        registry.BeginSnapshot("ghost", "snap", 0, false);
        FAIL();
    } catch (const Foundation::KeyNotFoundError& error) {
        EXPECT_STREQ(error.what(), "Unknown peer 'ghost'.");
    }
    // p1 shook hands as c1, so an acknowledgement from c2 is refused.
    EXPECT_THROW(registry.MarkReady("p1", "c2", 0), InvalidOperationError);
    try {
        // The registry holds one player and p1 has that place, so a second id does not fit.
        registry.RegisterOrRefresh("p2", "c2", 0.0);
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The authority player limit has been reached.");
    }
    // A full registry still refreshes a player it already knows, because that takes no new place.
    EXPECT_NO_THROW(registry.RegisterOrRefresh("p1", "c1", 0.0));
    // Six players is out of range, while the ordering test at the end builds a registry for five.
    EXPECT_THROW(AuthorityPeerRegistry(6), Foundation::ArgumentOutOfRangeError);
}

TEST(AuthorityPeerRegistryTest, HelloCallsHaveTryFormsThatRefuseWithoutChanges) {
    AuthorityPeerRegistry registry(1);
    registry.BeginHandshake("p1", "c1", 0.0, false, "h1");
    struct Case {
        std::string Player;
        std::string Client;
        double Now;
        std::string Handshake;
        AuthorityPeerRefusal Expected;
    };
    // Each row should be refused for its own reason. NaN has a row because it passes a plain "less
    // than zero" test. The row with a 65-character client and an empty handshake id fails on the
    // handshake id, since the client id stands in for it. Only the last row names a new player and
    // so meets the limit of one.
    const Case cases[] = {
        {" ", "c", 1.0, "h", AuthorityPeerRefusal::MissingPlayerId},
        {"p1", "", 1.0, "h", AuthorityPeerRefusal::MissingClientInstanceId},
        {"p1", "c9", -1.0, "h", AuthorityPeerRefusal::InvalidTime},
        {"p1", "c9", std::numeric_limits<double>::quiet_NaN(), "h", AuthorityPeerRefusal::InvalidTime},
        {"p1", "c9", 1.0, std::string(65, 'h'), AuthorityPeerRefusal::InvalidHandshakeId},
        {"p1", std::string(65, 'c'), 1.0, "", AuthorityPeerRefusal::InvalidHandshakeId},
        {"p2", "c2", 1.0, "h", AuthorityPeerRefusal::PlayerLimitReached},
    };
    const AuthorityPeer* peer = nullptr;
    ASSERT_TRUE(registry.TryGet("p1", peer));
    // A copy, not a reference: the pointer shows the live entry, so comparing it with this value
    // after each refusal reveals any field that was touched.
    const AuthorityPeer before = *peer;
    for (const auto& testCase : cases) {
        AuthorityPeerRefusal refusal = AuthorityPeerRefusal::None;
        EXPECT_FALSE(registry.TryBeginHandshake(testCase.Player, testCase.Client, testCase.Now, false,
                                                testCase.Handshake, refusal));
        EXPECT_EQ(refusal, testCase.Expected) << testCase.Player << " " << testCase.Client;
        EXPECT_EQ(*peer, before);
    }
    AuthorityPeerRefusal refusal = AuthorityPeerRefusal::None;
    EXPECT_EQ(registry.TryRegisterOrRefresh("p2", "c2", 1.0, refusal), nullptr);
    EXPECT_EQ(refusal, AuthorityPeerRefusal::PlayerLimitReached);
    EXPECT_EQ(registry.Count(), 1);
    // 64 characters is the longest handshake id accepted, one fewer than the refused rows use.
    EXPECT_TRUE(registry.TryBeginHandshake("p1", "c1", 2.0, false, std::string(64, 'h'), refusal));
    // The variable still held PlayerLimitReached from the call before, so success has to write
    // None itself.
    EXPECT_EQ(refusal, AuthorityPeerRefusal::None);
    // A repeated hello from the same client also raises the generation, from 1 to 2; the refused
    // calls did not count.
    EXPECT_EQ(peer->SyncGeneration, 2u);
}

TEST(AuthorityPeerRegistryTest, LeaseRunsOutStrictlyAfterItsLength) {
    AuthorityPeerRegistry registry(3);
    registry.BeginHandshake("guest", "c1", 10.0, false, "h");
    registry.BeginHandshake("host", "c0", 0.0, true, "h");
    // The guest was last seen at 10, so at 25 exactly 15 seconds have passed and the lease still
    // holds. At 25.001 it has run out.
    EXPECT_TRUE(registry.ExpireLeases(25.0, 15.0).empty());
    // The host was last seen at 0 and is further past the limit than the guest, yet it is not
    // listed: a peer whose handshake passed true does not expire.
    EXPECT_EQ(registry.ExpireLeases(25.001, 15.0), (std::vector<std::string>{"guest"}));
    // An expired peer is reported once, so a later sweep does not return the guest again.
    EXPECT_TRUE(registry.ExpireLeases(1000.0, 15.0).empty());

    const AuthorityPeer* peer = nullptr;
    ASSERT_TRUE(registry.TryGet("guest", peer));
    // Expiry only changes the state; the entry stays in the registry until Remove takes it out.
    EXPECT_EQ(peer->State, AuthorityPeerSyncState::Expired);
    EXPECT_TRUE(registry.Remove("guest"));
    EXPECT_FALSE(registry.Remove("guest"));
    // An empty id is simply not found and raises nothing.
    EXPECT_FALSE(registry.Remove(""));
    EXPECT_THROW(registry.ExpireLeases(-1.0, 15.0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(registry.ExpireLeases(1.0, 0.0), Foundation::ArgumentOutOfRangeError);
}

TEST(AuthorityPeerRegistryTest, PeersAreListedAndExpiredInUtf16OrdinalOrder) {
    AuthorityPeerRegistry registry(5);
    // U+FF21 sorts after U+1F600 in UTF-16 code units, though not in UTF-8 bytes.
    for (const std::string player : {"b", "\xEF\xBC\xA1", "a", "\xF0\x9F\x98\x80", "A"}) {
        registry.BeginHandshake(player, "c", 0.0, false, "h");
    }
    // In UTF-16 the emoji begins with the surrogate 0xD83D, which is below 0xFF21, so it comes
    // first. Comparing the UTF-8 bytes would swap the last two entries.
    const std::vector<std::string> ordinal{"A", "a", "b", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1"};
    EXPECT_EQ(PlayerIds(registry), ordinal);
    // All five were last seen at 0, so at 20 each is past the 15 second lease and the whole list
    // comes back in the same order.
    EXPECT_EQ(registry.ExpireLeases(20.0, 15.0), ordinal);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Replication
