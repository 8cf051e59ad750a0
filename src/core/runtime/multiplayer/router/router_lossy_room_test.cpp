// A room of four over a lossy, jittery development network: every device
// still reaches Ready, applies each commit exactly once and is welcomed once.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Loopback::DevelopmentNetworkConditions;
using Networking::Protocol::WireMessageKind;
using ::Quorvane::Pellowick::Server::Replication::AuthorityPeer;

class LossyRoomTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(LossyRoomTest, EveryGuestReachesReadyAndAppliesEachCommitOnce) {
    const std::int32_t seed = GetParam();
    // 10% loss and 50 +/- 30 ms on every endpoint.
    const auto lossy = [seed](std::int32_t offset) { return DevelopmentNetworkConditions(50, 30, 0.1, seed + offset); };
    RouterRoom room;
    auto& host = room.AddHost(lossy(0), MakeSnapshotPadding(30000, SnapshotPadding::Compressible));
    const std::vector<std::string> guests{"guest1", "guest2", "guest3"};
    for (std::size_t i = 0; i < guests.size(); ++i) {
        room.AddGuest(guests[i], lossy(static_cast<std::int32_t>(i) + 1));
    }
    room.Start();
    room.StartGameplay();
    for (const auto& guest : guests) {
        room.Join(guest);
    }

    // A control message that goes unanswered on all of its attempts ends that join on the host (about one join in
    // a few hundred at this loss, whatever the seed): the guest then joins again, as a player's device does once it
    // hears nothing more. A join counts as ended once the host has had the guest as a peer and has it no longer.
    std::map<std::string, bool> seenOnHost;
    std::map<std::string, std::size_t> joins;
    const auto rejoinEndedJoins = [&] {
        for (const auto& guest : guests) {
            const AuthorityPeer* peer = nullptr;
            const bool onHost = host.Composition->Server()->Peers().TryGet(guest, peer);
            if (onHost) {
                seenOnHost[guest] = true;
            } else if (seenOnHost[guest] && !room.Member(guest).IsReady()) {
                seenOnHost[guest] = false;
                ++joins[guest];
                room.Join(guest);
            }
        }
    };

    constexpr std::int64_t Commits = 60;
    std::int64_t submitted = 0;
    const auto converged = [&] {
        for (const auto& guest : guests) {
            if (room.Member(guest).Replica.Value != Commits) {
                return false;
            }
        }
        return room.AllReady() && host.Authority.Value == Commits;
    };
    const bool done = room.StepUntil(
        [&] {
            if (submitted < Commits && room.Submit("host", 1)) {
                ++submitted;
            }
            rejoinEndedJoins();
            return converged();
        },
        120.0);
    ASSERT_TRUE(done) << host.Router().LastProtocolError();

    const auto revision = host.Composition->Server()->Commands().Revision();
    for (const auto& name : guests) {
        auto& guest = room.Member(name);
        EXPECT_EQ(guest.Client().Replication().AppliedRevision(), revision) << name;
        EXPECT_EQ(guest.Replica.EventsSinceSnapshot,
                  revision - guest.Composition->ReplicaRegistry()->SnapshotRevision())
            << name;
        EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, name), 1u + joins[name]) << name;
        EXPECT_LE(joins[name], 1u) << name;
    }
    // Lost packets were resent: the network really dropped some.
    EXPECT_GT(host.Endpoint->Statistics().DroppedDeliveries, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LossyRoomTest, ::testing::Values(11, 23, 37));

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
