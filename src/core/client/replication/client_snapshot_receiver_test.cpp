/*
 * Exercises the receiver against a real registry and fragmenter, with a key-value consumer as the
 * only snapshot section. Each test builds a transfer, feeds its begin, chunks and end in some
 * order with hand-picked times, and checks the returned status and the error text. Where a
 * transfer completes, the effect is read from the shared value map, the registry or the
 * acknowledgement. No clock is read, so time-outs depend only on the numbers passed in.
 */
#include "core/client/replication/client_snapshot_receiver.hpp"

#include <gtest/gtest.h>

#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/snapshot_transfer.hpp"

namespace Quorvane::Pellowick::Client::Replication {
namespace {

using namespace Testing;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::SnapshotAckMessage;
using Networking::Protocol::SnapshotAssemblyStatus;
using Networking::Protocol::SnapshotFragmentationResult;
using Networking::Protocol::SnapshotFragmenter;
namespace Codec = Networking::Protocol::Codec;

// Gives each test its own map, registry and receiver, because GoogleTest builds a new fixture
// object per test.
class ReceiverTest : public ::testing::Test {
protected:
    // The receiver member already holds the registry when this body runs. Both share one object,
    // so the consumer registered here is the one that later snapshots reach.
    ReceiverTest() {
        registry->RegisterSnapshotConsumer(std::make_shared<KeyValueConsumer>(410, values, journal));
        registry->FreezeRegistrations();
    }

    // An uncompressed transfer, so that a long payload takes several chunks.
    static SnapshotFragmentationResult Transfer(std::uint32_t generation, std::int64_t revision, std::string id,
                                                std::string sectionPayload) {
        const std::string text = EncodeSnapshot({.Revision = revision, .Sections = {Section(410, sectionPayload)}});
        auto transfer =
            SnapshotFragmenter().Fragment(id, Codec::AsBytes(text), revision, 0, 1, "catalog", /*compress=*/false);
        // The parts are copied and stamped with the generation, because the receiver compares it
        // on begin, chunk and end. A part left unstamped could be ignored as stale.
        auto begin = transfer.Begin();
        begin.SyncGeneration = generation;
        auto chunks = transfer.Chunks();
        for (auto& chunk : chunks) {
            chunk.SyncGeneration = generation;
        }
        auto end = transfer.End();
        end.SyncGeneration = generation;
        return SnapshotFragmentationResult(begin, chunks, end);
    }

    // Builds "k0=0;k1=1;" and so on up to "k299=299". That is 2180 characters of pairs plus 299
    // separators, 2479 in all, with 300 distinct keys.
    static std::string LongPayload() {
        std::string payload;
        for (int i = 0; i < 300; ++i) {
            payload += (payload.empty() ? "" : ";") + std::string("k") + std::to_string(i) + "=" + std::to_string(i);
        }
        return payload;
    }

    // The consumer keeps references to the map and the journal, so both are declared before the
    // registry and are destroyed after it.
    Values values;
    Journal journal;
    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "catalog");
    ClientSnapshotReceiver receiver{registry};
    std::optional<SnapshotAckMessage> ack;
};

TEST_F(ReceiverTest, CompletedTransferReplacesTheReplicaAndAcknowledges) {
    EXPECT_THROW(ClientSnapshotReceiver(nullptr), Foundation::ArgumentNullError);
    const auto transfer = Transfer(3, 42, "snap", LongPayload());
    // Guards the test's premise: with a single chunk, the joining of several would go untested.
    ASSERT_GT(transfer.Chunks().size(), 2u);
    EXPECT_EQ(receiver.Begin(transfer.Begin(), "catalog", 100), SnapshotAssemblyStatus::Accepted);
    EXPECT_TRUE(receiver.IsActive());
    EXPECT_EQ(receiver.ActiveSnapshotId(), "snap");
    for (const auto& chunk : transfer.Chunks()) {
        EXPECT_EQ(receiver.AddChunk(chunk, 110), SnapshotAssemblyStatus::Accepted);
    }
    // Must be read before End, which resets the assembler and its counters.
    EXPECT_EQ(receiver.ReceivedBytes(), receiver.TotalBytes());
    EXPECT_EQ(receiver.End(transfer.End(), 120, ack), SnapshotAssemblyStatus::Completed);
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, (SnapshotAckMessage{3, "snap", 42}));
    EXPECT_EQ(values.size(), 300u);
    EXPECT_EQ(registry->SnapshotRevision(), 42);
    EXPECT_FALSE(receiver.IsActive());
    EXPECT_EQ(receiver.LastError(), "");
}

TEST_F(ReceiverTest, RefusedSnapshotIsRejectedWithTheStoreMessage) {
    // The payload has no '=', so SplitPair throws while the section is being staged. The live map
    // is untouched, and the exception's text arrives as the receiver's last error.
    const auto transfer = Transfer(1, 42, "snap", "broken");
    receiver.Begin(transfer.Begin(), "catalog", 0);
    for (const auto& chunk : transfer.Chunks()) {
        receiver.AddChunk(chunk, 0);
    }
    EXPECT_EQ(receiver.End(transfer.End(), 0, ack), SnapshotAssemblyStatus::Rejected);
    EXPECT_FALSE(ack);
    EXPECT_EQ(receiver.LastError(), "Malformed pair 'broken'.");
    EXPECT_TRUE(values.empty());
}

TEST_F(ReceiverTest, StaleAndForeignMessagesChangeNothing) {
    const auto first = Transfer(2, 42, "first", "a=1");
    EXPECT_EQ(receiver.Begin(first.Begin(), "catalog", 0), SnapshotAssemblyStatus::Accepted);

    // Same generation as the held transfer but another id. The begin fails on the generation
    // comparison, whereas the chunk and the end below fail on the id alone.
    const auto sameGeneration = Transfer(2, 43, "second", "a=2");
    EXPECT_EQ(receiver.Begin(sameGeneration.Begin(), "catalog", 0), SnapshotAssemblyStatus::Duplicate);
    EXPECT_EQ(receiver.LastError(), "Ignored a begin marker from a stale snapshot transfer.");
    EXPECT_EQ(receiver.ActiveSnapshotId(), "first");
    EXPECT_EQ(receiver.AddChunk(sameGeneration.Chunks()[0], 0), SnapshotAssemblyStatus::Duplicate);
    EXPECT_EQ(receiver.LastError(), "Ignored a chunk from a stale snapshot transfer.");
    EXPECT_EQ(receiver.End(sameGeneration.End(), 0, ack), SnapshotAssemblyStatus::Duplicate);
    EXPECT_EQ(receiver.LastError(), "Ignored an end marker from a stale snapshot transfer.");

    // The held transfer still completes.
    EXPECT_EQ(receiver.AddChunk(first.Chunks()[0], 0), SnapshotAssemblyStatus::Accepted);
    EXPECT_EQ(receiver.End(first.End(), 0, ack), SnapshotAssemblyStatus::Completed);
    EXPECT_EQ(values, (Values{{"a", "1"}}));
}

TEST_F(ReceiverTest, NewerGenerationReplacesTheHeldTransfer) {
    receiver.Begin(Transfer(1, 42, "first", "a=1").Begin(), "catalog", 0);
    const auto newer = Transfer(2, 43, "second", "a=2");
    // Generation 2 is above the held 1, so the unfinished first transfer gives way without an end
    // marker or a Reset.
    EXPECT_EQ(receiver.Begin(newer.Begin(), "catalog", 0), SnapshotAssemblyStatus::Accepted);
    EXPECT_EQ(receiver.ActiveSnapshotId(), "second");
}

TEST_F(ReceiverTest, CatalogMismatchRejectsAndForgets) {
    receiver.Begin(Transfer(1, 42, "first", "a=1").Begin(), "catalog", 0);
    // The newer generation is needed to get past the stale check; with generation 1 the answer
    // would be Duplicate and the hash would not be looked at.
    auto begin = Transfer(2, 42, "second", "a=1").Begin();
    begin.AssetCatalogHash = "other";
    EXPECT_EQ(receiver.Begin(begin, "catalog", 0), SnapshotAssemblyStatus::Rejected);
    EXPECT_EQ(receiver.LastError(), "Snapshot asset catalog hash does not match this client.");
    EXPECT_FALSE(receiver.IsActive());
}

TEST_F(ReceiverTest, FailedChunkEndsTheTransfer) {
    const auto transfer = Transfer(1, 42, "snap", "a=1");
    receiver.Begin(transfer.Begin(), "catalog", 0);
    auto chunk = transfer.Chunks()[0];
    chunk.Base64Data = "!!!!";
    EXPECT_EQ(receiver.AddChunk(chunk, 0), SnapshotAssemblyStatus::Rejected);
    EXPECT_EQ(receiver.LastError(), "Snapshot chunk is not valid Base64.");
    EXPECT_FALSE(receiver.IsActive());
    // The intact chunk is now Duplicate because the failure dropped the begin message: a transfer
    // cannot resume after a bad chunk, it needs a new begin.
    EXPECT_EQ(receiver.AddChunk(transfer.Chunks()[0], 0), SnapshotAssemblyStatus::Duplicate);
}

TEST_F(ReceiverTest, IncompleteEndEndsTheTransfer) {
    const auto transfer = Transfer(1, 42, "snap", LongPayload());
    receiver.Begin(transfer.Begin(), "catalog", 0);
    // No chunk was added, so the assembler refuses the end. The total of 0 below shows that the
    // assembler was reset as well as the begin message.
    EXPECT_EQ(receiver.End(transfer.End(), 0, ack), SnapshotAssemblyStatus::Rejected);
    EXPECT_EQ(receiver.LastError(), "Snapshot is incomplete.");
    EXPECT_FALSE(receiver.IsActive());
    EXPECT_EQ(receiver.TotalBytes(), 0);
}

TEST_F(ReceiverTest, TimeOutForgetsTheTransfer) {
    const auto transfer = Transfer(1, 42, "snap", "a=1");
    receiver.Begin(transfer.Begin(), "catalog", 1000);
    // The limit is inclusive: 601000 - 1000 = 600000 ms is still accepted, and one millisecond
    // more times out.
    EXPECT_EQ(receiver.CheckTimeout(601000), SnapshotAssemblyStatus::Accepted);
    EXPECT_EQ(receiver.CheckTimeout(601001), SnapshotAssemblyStatus::TimedOut);
    EXPECT_EQ(receiver.LastError(), "Snapshot assembly timed out.");
    EXPECT_EQ(receiver.AddChunk(transfer.Chunks()[0], 601001), SnapshotAssemblyStatus::Duplicate);
    // The text cleared here is the one about the ignored chunk, which had replaced the time-out
    // text.
    receiver.Reset();
    EXPECT_EQ(receiver.LastError(), "");
}

TEST_F(ReceiverTest, AnEarlierReadingOfTheSameFrameDoesNotTimeOutTheTransfer) {
    // The Begin is stamped when it is received; the tick's time was read at the frame's start, before it.
    const auto transfer = Transfer(1, 42, "snap", LongPayload());
    ASSERT_EQ(receiver.Begin(transfer.Begin(), "catalog", 1001), SnapshotAssemblyStatus::Accepted);
    // The receiver raises 1000 to the 1001 already seen, so the assembler sees an age of 0 instead
    // of -1. The chunks and the end below are raised in the same way.
    EXPECT_EQ(receiver.CheckTimeout(1000), SnapshotAssemblyStatus::Accepted);
    for (const auto& chunk : transfer.Chunks()) {
        ASSERT_EQ(receiver.AddChunk(chunk, 1000), SnapshotAssemblyStatus::Accepted);
    }
    EXPECT_EQ(receiver.End(transfer.End(), 1000, ack), SnapshotAssemblyStatus::Completed);
    EXPECT_EQ(receiver.LastError(), "");

    // The time-out still counts from the Begin's stamp.
    ASSERT_EQ(receiver.Begin(Transfer(2, 43, "next", "a=1").Begin(), "catalog", 5000),
              SnapshotAssemblyStatus::Accepted);
    // 4999 counts as 5000, and the start stays at 5000: 605000 gives exactly 600000 ms and passes,
    // 605001 exceeds it.
    EXPECT_EQ(receiver.CheckTimeout(4999), SnapshotAssemblyStatus::Accepted);
    EXPECT_EQ(receiver.CheckTimeout(605000), SnapshotAssemblyStatus::Accepted);
    EXPECT_EQ(receiver.CheckTimeout(605001), SnapshotAssemblyStatus::TimedOut);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Replication
