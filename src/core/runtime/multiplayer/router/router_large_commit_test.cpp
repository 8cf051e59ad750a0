// Commits too large for one wire message: they travel in parts, shared by the
// guests that wait at the same part, and complete on each guest's receipt; a
// guest whose receipts never arrive gets the parts again and is finally
// resynchronised with a fresh snapshot.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Protocol::CommitFragmentMessage;
using Networking::Protocol::CommitReceiptMessage;
using Networking::Protocol::SnapshotBeginMessage;
using Networking::Protocol::WireMessageKind;

// About 20 KB of poorly compressible text in every counter event.
constexpr std::size_t LargeEventCharacters = 14000;

// A host and two guests brought to readiness together. Padding is switched on only after everyone
// is ready, so the first counter change a test submits is also the first padded event.
class LargeCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& host = _room.AddHost();
        for (const auto& guest : _guests) {
            _room.AddGuest(guest);
        }
        _room.Start();
        _room.StartGameplay();
        for (const auto& guest : _guests) {
            _room.Join(guest);
        }
        ASSERT_TRUE(_room.StepUntil([&] { return _room.AllReady(); }, 30.0)) << host.Router().LastProtocolError();
        host.Authority.EventPadding = MakeSnapshotPadding(LargeEventCharacters, SnapshotPadding::PoorlyCompressible);
    }

    // The authority is compared as well as each member's replica, so replicas that agree on a
    // wrong value do not count.
    bool Converged(std::int64_t value) {
        for (const auto& member : _room.Members()) {
            if (member->Replica.Value != value) {
                return false;
            }
        }
        return _room.Host().Authority.Value == value;
    }

    RouterRoom _room;
    const std::vector<std::string> _guests{"guest1", "guest2"};
};

TEST_F(LargeCommitTest, TravelsInSharedPartsAndCompletesOnEachReceipt) {
    auto& host = _room.Host();
    ASSERT_TRUE(_room.Submit("guest1", 3));
    // Convergence shows only that the parts were applied. The zero transfer count is waited for
    // too, because receipts travel back afterwards and are checked below.
    ASSERT_TRUE(_room.StepUntil([&] { return Converged(3) && host.Router().PendingCommitTransferCount() == 0; }, 20.0))
        << host.Router().LastProtocolError();

    const auto parts = host.Tap->SentPayloads<CommitFragmentMessage>(WireMessageKind::CommitFragment);
    ASSERT_GT(parts.size(), 1u);
    std::set<std::int32_t> indices;
    for (const auto& sent : host.Tap->SentEnvelopes()) {
        if (sent.Envelope.Kind == WireMessageKind::CommitFragment) {
            // Both guests wait at the same part: one packet carries it to both.
            EXPECT_EQ(sent.Receivers.size(), 2u);
        }
    }
    for (const auto& part : parts) {
        // The insertion fails on a repeated index. Together with the size check after the loop
        // this proves full coverage: if Count is 3, three distinct indices must have been sent,
        // each once.
        EXPECT_TRUE(indices.insert(part.Index).second) << "part " << part.Index << " sent twice";
        EXPECT_EQ(part.Count, parts.front().Count);
    }
    EXPECT_EQ(static_cast<std::int32_t>(indices.size()), parts.front().Count);
    for (const auto& guest : _guests) {
        const auto receipts =
            _room.Member(guest).Tap->SentPayloads<CommitReceiptMessage>(WireMessageKind::CommitReceipt);
        // A guest acknowledges the whole commit once, not each part, and names it by the hash that
        // the parts carry.
        ASSERT_EQ(receipts.size(), 1u) << guest;
        EXPECT_EQ(receipts.front().Sha256, parts.front().Sha256);
        // The single snapshot is the one from joining, so the commit did not arrive through a
        // resynchronisation.
        EXPECT_EQ(_room.Member(guest).Replica.SnapshotsApplied, 1) << guest;
    }
    EXPECT_EQ(host.Router().PendingCommitAssemblyBytes(), 0);
}

TEST_F(LargeCommitTest, LostReceiptsResendThePartsEveryFiveSecondsThenResnapshotThePeer) {
    auto& host = _room.Host();
    auto& lossy = _room.Member("guest2");
    // guest2 still receives and applies the commit; only its acknowledgement is lost, so the host
    // cannot tell it from a guest that got nothing.
    lossy.Tap->DropSent([](const auto& envelope) { return envelope.Kind == WireMessageKind::CommitReceipt; });
    const auto partsSent = [&] {
        return host.Tap->SentPayloads<CommitFragmentMessage>(WireMessageKind::CommitFragment).size();
    };
    ASSERT_TRUE(_room.Submit("host", 5));
    ASSERT_TRUE(_room.StepUntil([&] { return Converged(5) && partsSent() > 0; }, 5.0));
    // guest1's receipt completes its transfer; guest2's stays queued.
    ASSERT_TRUE(_room.StepUntil([&] { return host.Router().GetPendingCommitCount("guest1") == 0; }, 2.0));
    EXPECT_EQ(host.Router().GetPendingCommitCount("guest2"), 1);
    const auto firstRound = partsSent();
    const auto partCount = static_cast<std::size_t>(
        host.Tap->SentPayloads<CommitFragmentMessage>(WireMessageKind::CommitFragment).front().Count);
    // A part shared by both guests counts as one send, so the first round equals the part count
    // and not twice that.
    EXPECT_EQ(firstRound, partCount);

    // The two steps straddle the five-second wait: nothing new at 4.5 seconds, one full extra
    // round at 5.5.
    _room.StepFor(4.5);
    EXPECT_EQ(partsSent(), firstRound) << "parts sent again before the receipt wait ran out";
    _room.StepFor(1.0);
    EXPECT_EQ(partsSent(), firstRound + partCount);
    const auto snapshotsTo = [&](const std::string& name) {
        return host.Tap->DistinctSent(WireMessageKind::SnapshotBegin, name);
    };
    EXPECT_EQ(snapshotsTo("guest2"), 1u);

    // Three resends in all, then the fourth time-out re-snapshots the peer.
    _room.StepFor(10.5);
    // About 16 seconds have now passed, so rounds were repeated near 5, 10 and 15 seconds. The
    // next time-out falls near 20, inside the six seconds allowed below.
    EXPECT_EQ(partsSent(), firstRound + 3 * partCount);
    ASSERT_TRUE(_room.StepUntil([&] { return snapshotsTo("guest2") == 2u; }, 6.0));
    EXPECT_EQ(host.Router().LastProtocolError(), "Commit application receipt timed out.");
    // guest1 had already acknowledged, so its neighbour's recovery must not cost it a second
    // snapshot.
    EXPECT_EQ(snapshotsTo("guest1"), 1u);
    // An empty filter lets receipts through again, so guest2 can finish its recovery.
    lossy.Tap->DropSent({});
    ASSERT_TRUE(_room.StepUntil([&] { return _room.AllReady() && Converged(5); }, 30.0))
        << host.Router().LastProtocolError();
    // Guards against a filter that matched nothing, which would leave the loss untested.
    EXPECT_GT(lossy.Tap->DroppedCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
