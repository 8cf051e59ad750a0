// Fair sending: one guest's command flood fills only its own share of the
// host's room transport, so another guest's commits and heartbeats keep
// arriving at once, its lease holds and it never resynchronises.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::NetworkSessionState;

// Runs a host and two guests through gameplay start, then lets one guest submit 1000 commands as
// fast as they are accepted while the other submits about one a second. The predicate given to
// StepUntil is both load generator and probe: whenever it runs, it submits, timestamps new host
// revisions and updates the worst values seen. The checks after the loop read those values, so a
// brief stall still counts even if the guest has recovered by the end.
TEST(RouterFairness, AFloodingGuestLeavesTheQuietGuestsCommitsAndHeartbeatsOnTime) {
    constexpr int FloodCommands = 1000;
    RouterRoom room;
    auto& host = room.AddHost();
    auto& quiet = room.AddGuest("quiet");
    auto& flood = room.AddGuest("flood");
    room.Start();
    room.Join("quiet");
    room.Join("flood");
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil(
        [&] { return room.AllReady() && quiet.Router().ClientGameplayStarted() && flood.Router().ClientGameplayStarted(); },
        10.0));

    const auto& commands = host.Composition->Server()->Commands();
    const auto snapshotsAtJoin = quiet.Replica.SnapshotsApplied;
    std::map<std::int64_t, double> committedAt;  // host revision -> when the authority made it
    int floodLeft = FloodCommands;
    double nextQuietSubmitAt = 0.0;
    double worstCommitLag = 0.0;
    double worstSilence = 0.0;
    bool quietLeftReady = false;
    const double began = room.Bench().Now();
    const bool settled = room.StepUntil(
        [&] {
            const double now = room.Bench().Now();
            // The flood: every command the flooding client takes, as fast as it takes them.
            while (floodLeft > 0 && room.Submit("flood", 1)) {
                // Only an accepted command counts; a refusal ends this pass and the remainder is
                // tried again on the next.
                --floodLeft;
            }
            if (now >= nextQuietSubmitAt) {
                nextQuietSubmitAt = now + 1.0;
                room.Submit("quiet", 1);
            }
            // Stamps the revisions added since the last pass: with 5 recorded and the host at 8,
            // revisions 6 to 8 all get the current time.
            for (std::int64_t revision = committedAt.empty() ? 1 : committedAt.rbegin()->first + 1;
                 revision <= commands.Revision(); ++revision) {
                committedAt[revision] = now;
            }
            const std::int64_t applied = quiet.Client().Replication().AppliedRevision();
            // The map is ordered by revision, so the first one above the applied revision is the
            // oldest still missing. With 7 applied, 8 made at 3.0 and 9 at 3.2, the lag at 3.5 is
            // 0.5.
            for (const auto& [revision, at] : committedAt) {
                if (revision > applied) {
                    worstCommitLag = std::max(worstCommitLag, now - at);
                    break;
                }
            }
            worstSilence = std::max(worstSilence, quiet.Router().AuthoritySilenceSeconds());
            // Latches, so a guest that drops out of Ready and returns is still caught.
            quietLeftReady = quietLeftReady || !quiet.IsReady();
            // The ten-second minimum keeps the quiet guest sending even if the flood drains early;
            // both guests must reach the host's revision before the final values are compared.
            return floodLeft == 0 && now - began > 10.0 && applied == commands.Revision() &&
                   flood.Client().Replication().AppliedRevision() == commands.Revision();
        },
        120.0);

    EXPECT_TRUE(settled) << "flood left " << floodLeft << ", host revision " << commands.Revision() << ", quiet "
                         << quiet.Client().Replication().AppliedRevision() << ", flood "
                         << flood.Client().Replication().AppliedRevision() << ", lag " << worstCommitLag
                         << ", silence " << worstSilence;
    EXPECT_FALSE(quietLeftReady) << quiet.Router().LastProtocolError();
    EXPECT_LE(worstCommitLag, 1.0) << "a commit reached the quiet guest late";
    EXPECT_LE(worstSilence, host.Options->HeartbeatIntervalSeconds + 1.0) << "the quiet guest's heartbeats waited";
    EXPECT_FALSE(quiet.Router().AuthorityLeaseExpired());
    EXPECT_EQ(quiet.Replica.SnapshotsApplied, snapshotsAtJoin) << "the quiet guest was resynchronised";
    EXPECT_EQ(quiet.Replica.Value, host.Authority.Value);
    EXPECT_EQ(flood.Replica.Value, host.Authority.Value);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
