/*
 * Drives the engine through a real ClientReplicaRegistry with a fake key-value applier, and checks
 * returned statuses, engine state, stored values and the journal of applies and undos. The fixture
 * binds "host" as the authority, and the helpers build commits whose events all have type 1, the
 * type its applier is registered for. Tests call BindAt again to bring the engine out of
 * NeedsResync or Faulted and start from a known revision.
 */
#include "core/client/replication/client_replication_engine.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Client::Replication {
namespace {

using namespace Testing;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::DomainEventRecord;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::ResyncReason;
using ::testing::ElementsAre;

// Previous and revision are set independently, so tests can also build commits whose revisions do
// not follow each other.
CommitMessage Commit(std::int64_t previous, std::int64_t revision, std::vector<std::string> payloads) {
    CommitMessage commit;
    commit.PreviousRevision = previous;
    commit.Revision = revision;
    for (auto& payload : payloads) {
        commit.Events.push_back(DomainEventRecord{1, 1, std::move(payload)});
    }
    return commit;
}

// A well-formed commit with one event, whose payload names the revision so that the journal shows
// the order of application.
CommitMessage Next(std::int64_t revision) { return Commit(revision - 1, revision, {"r=" + std::to_string(revision)}); }

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        // The engine member already shares this registry when the constructor body runs, so the
        // applier registered here is the one it will use.
        registry->RegisterEventApplier(std::make_shared<KeyValueApplier>(1, values, journal));
        registry->FreezeRegistrations();
    }

    // Binds with ready set to false, which leaves the engine in ReceivingSnapshot; commits are
    // accepted there as well.
    void BindAt(std::int64_t revision) { engine.BindAuthority("host", "session.1", 1, revision, false); }
    CommitReceiveStatus Receive(const CommitMessage& commit) { return engine.ReceiveCommit("host", commit); }

    Values values;
    Journal journal;
    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "catalog");
    // Must stay below the registry, since members are initialised in declaration order and the
    // engine is built from it.
    ClientReplicationEngine engine{registry};
};

TEST_F(EngineTest, ConstructionAndLimits) {
    EXPECT_THROW(ClientReplicationEngine(nullptr), Foundation::ArgumentNullError);
    EXPECT_EQ(engine.Limits().MaxBufferedGapCommits(), 256);
    EXPECT_EQ(engine.Limits().MaxBufferedGapUtf8Bytes(), 524288);
    EXPECT_EQ(engine.State(), ClientSyncState::Disconnected);
    try {
        // The first argument is valid, so the error has to name the second one.
        ClientReplicationLimits(1, 0);
        FAIL();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "maxBufferedGapUtf8Bytes");
    }
    EXPECT_THROW(ClientReplicationLimits(0, 1), Foundation::ArgumentOutOfRangeError);
}

TEST_F(EngineTest, OutOfOrderCommitsAreAppliedInRevisionOrder) {
    BindAt(10);
    EXPECT_EQ(Receive(Next(13)), CommitReceiveStatus::BufferedGap);
    EXPECT_EQ(Receive(Next(12)), CommitReceiveStatus::BufferedGap);
    // This repeat is caught by the gap map, because revision 12 is still waiting. The repeat at
    // the end of the test is caught by the tracker, because 12 has been applied by then.
    EXPECT_EQ(Receive(Next(12)), CommitReceiveStatus::DuplicateIgnored);
    EXPECT_EQ(engine.BufferedGapCount(), 2);
    // Both payloads, "r=12" and "r=13", are four bytes long, and the ignored repeat adds nothing.
    EXPECT_EQ(engine.BufferedGapUtf8Bytes(), 2 * (64 + 12 + 4));
    // Revision 11 closes the gap, and the drain then applies 12 and 13 within the same call.
    EXPECT_EQ(Receive(Next(11)), CommitReceiveStatus::Applied);
    EXPECT_EQ(engine.AppliedRevision(), 13);
    EXPECT_EQ(engine.BufferedGapCount(), 0);
    EXPECT_EQ(engine.BufferedGapUtf8Bytes(), 0);
    EXPECT_THAT(journal, ElementsAre("apply r=11", "apply r=12", "apply r=13"));
    EXPECT_EQ(Receive(Next(12)), CommitReceiveStatus::DuplicateIgnored);
}

TEST_F(EngineTest, GapBufferOverflowNeedsResync) {
    BindAt(0);
    // Revisions 2 to 257 fill all 256 places. At about 80 bytes each they stay far below the byte
    // limit, so the next refusal comes from the commit count.
    for (std::int64_t revision = 2; revision < 2 + 256; ++revision) {
        ASSERT_EQ(Receive(Next(revision)), CommitReceiveStatus::BufferedGap);
    }
    EXPECT_EQ(Receive(Next(300)), CommitReceiveStatus::NeedsResync);
    EXPECT_EQ(engine.State(), ClientSyncState::NeedsResync);
    EXPECT_EQ(engine.BufferedGapCount(), 0);
    // In NeedsResync nothing is observed, not even the missing next commit.
    EXPECT_EQ(Receive(Next(1)), CommitReceiveStatus::NeedsResync);
    EXPECT_TRUE(journal.empty());
    // A new snapshot round leaves NeedsResync but keeps the applied revision at 0, so revision 1
    // is the next commit.
    engine.BeginSnapshotRound();
    EXPECT_EQ(engine.State(), ClientSyncState::ReceivingSnapshot);
    EXPECT_EQ(Receive(Next(1)), CommitReceiveStatus::Applied);
}

TEST_F(EngineTest, GapBufferByteLimitNeedsResync) {
    // Estimate: 64 per commit plus 12 and the payload bytes per event.
    BindAt(0);
    // One byte over: the estimate is 524289 against a limit of 524288, although the buffer is
    // empty.
    EXPECT_EQ(Receive(Commit(1, 2, {std::string(524288 - 64 - 12 + 1, 'x')})), CommitReceiveStatus::NeedsResync);
    BindAt(0);
    // Exactly at the limit is still accepted. The commit after it has no events but costs 64,
    // which no longer fits, and the refusal empties the buffer.
    EXPECT_EQ(Receive(Commit(1, 2, {std::string(524288 - 64 - 12, 'x')})), CommitReceiveStatus::BufferedGap);
    EXPECT_EQ(engine.BufferedGapUtf8Bytes(), 524288);
    EXPECT_EQ(Receive(Commit(2, 3, {})), CommitReceiveStatus::NeedsResync);
    EXPECT_EQ(engine.BufferedGapUtf8Bytes(), 0);
}

TEST_F(EngineTest, SenderIsCheckedBeforeTheState) {
    EXPECT_EQ(engine.ReceiveCommit("", Next(1)), CommitReceiveStatus::RejectedSender);  // nothing bound
    BindAt(0);
    EXPECT_EQ(Receive(Commit(0, 1, {"fail"})), CommitReceiveStatus::Faulted);
    // A stranger gets RejectedSender even from a faulted engine, while the authority is told about
    // the fault.
    EXPECT_EQ(engine.ReceiveCommit("guest", Next(1)), CommitReceiveStatus::RejectedSender);
    EXPECT_EQ(Receive(Next(1)), CommitReceiveStatus::Faulted);
}

TEST_F(EngineTest, FailedEventUndoesItsCommit) {
    BindAt(0);
    values["a"] = "0";
    // Waits in the buffer so that the test can show a fault discards it.
    EXPECT_EQ(Receive(Next(2)), CommitReceiveStatus::BufferedGap);
    // The first event succeeds and the second fails, so "a" has to return to "0" and the applied
    // revision has to stay at 0.
    EXPECT_EQ(Receive(Commit(0, 1, {"a=1", "fail"})), CommitReceiveStatus::Faulted);
    EXPECT_EQ(engine.State(), ClientSyncState::Faulted);
    EXPECT_EQ(engine.AppliedRevision(), 0);
    EXPECT_EQ(engine.BufferedGapCount(), 0);
    EXPECT_EQ(values, (Values{{"a", "0"}}));
    EXPECT_STREQ(Foundation::ErrorMessage(engine.LastFault()).c_str(), "Refused event.");
    EXPECT_THAT(journal, ElementsAre("apply a=1", "apply fail", "undo a=1"));
}

TEST_F(EngineTest, MissingUndoFaultsTheEngineWithoutRaising) {
    auto applier = std::make_shared<KeyValueApplier>(2, values, journal);
    applier->ReturnNoUndo = true;
    // The fixture's registry is already frozen, so an applier of type 2 needs a registry of its
    // own.
    auto other = std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "");
    other->RegisterEventApplier(applier);
    other->FreezeRegistrations();
    ClientReplicationEngine faulty(other);
    faulty.BindAuthority("host", "session.1", 1, 0, true);
    CommitMessage commit = Commit(0, 1, {});
    // Added by hand because the Commit helper creates events of type 1 only.
    commit.Events.push_back(DomainEventRecord{2, 1, "a=1"});
    EXPECT_EQ(faulty.ReceiveCommit("host", commit), CommitReceiveStatus::Faulted);
    EXPECT_STREQ(Foundation::ErrorMessage(faulty.LastFault()).c_str(), "Event 2 returned no undo operation.");
}

TEST_F(EngineTest, FailingRollbackFaultsTheEngineWithoutRaising) {
    auto applier = std::make_shared<KeyValueApplier>(2, values, journal);
    applier->FailUndo = true;
    auto other = std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "");
    other->RegisterEventApplier(applier);
    other->FreezeRegistrations();
    ClientReplicationEngine faulty(other);
    faulty.BindAuthority("host", "session.1", 1, 0, true);
    CommitMessage commit = Commit(0, 1, {});
    commit.Events.push_back(DomainEventRecord{2, 1, "a=1"});
    // Fails after "a=1" was applied, which forces a rollback through the undo that is set to fail.
    commit.Events.push_back(DomainEventRecord{2, 1, "fail"});
    EXPECT_EQ(faulty.ReceiveCommit("host", commit), CommitReceiveStatus::Faulted);
    // The error that started the failure is kept; the failed undo is in the journal.
    EXPECT_STREQ(Foundation::ErrorMessage(faulty.LastFault()).c_str(), "Refused event.");
    EXPECT_THAT(journal, ElementsAre("apply a=1", "apply fail", "undo a=1"));
}

TEST_F(EngineTest, MalformedCommitsNeverRaise) {
    BindAt(0);
    CommitMessage nullEvent = Next(3);
    nullEvent.Events.push_back(std::nullopt);
    // Revision 3 is not next after 0, so the commit takes the buffering path, where a missing
    // event is refused before anything is stored.
    EXPECT_EQ(Receive(nullEvent), CommitReceiveStatus::NeedsResync);  // beyond a gap

    BindAt(0);
    CommitMessage zeroId = Next(3);
    zeroId.Events.push_back(DomainEventRecord{0, 1, "a=1"});
    EXPECT_EQ(Receive(Next(2)), CommitReceiveStatus::BufferedGap);
    // Refusing the malformed commit also drops the well-formed revision 2 that was already
    // waiting.
    EXPECT_EQ(Receive(zeroId), CommitReceiveStatus::NeedsResync);
    EXPECT_EQ(engine.BufferedGapCount(), 0);

    BindAt(0);
    CommitMessage nextWithNull = Next(1);
    nextWithNull.Events.push_back(std::nullopt);
    // As the next commit it goes straight to the transaction, so the same defect ends in Faulted
    // instead of NeedsResync.
    EXPECT_EQ(Receive(nextWithNull), CommitReceiveStatus::Faulted);
    EXPECT_STREQ(Foundation::ErrorMessage(engine.LastFault()).c_str(), "Commit contains a null event.");
    EXPECT_TRUE(values.empty());  // the first event was undone
}

TEST_F(EngineTest, InvalidRevisionsNeedResync) {
    BindAt(12);
    // A revision equal to its predecessor is invalid, not a duplicate, even though 12 is already
    // applied.
    EXPECT_EQ(Receive(Commit(12, 12, {"a=1"})), CommitReceiveStatus::NeedsResync);
    BindAt(12);
    EXPECT_EQ(Receive(Commit(-1, 0, {"a=1"})), CommitReceiveStatus::NeedsResync);
}

TEST_F(EngineTest, BufferedSuccessorThatDoesNotFollowStopsTheDrain) {
    BindAt(10);
    // Claims to follow 9 but carries revision 12, so it is buffered under 12 and its predecessor
    // is compared again only when the drain reaches it.
    EXPECT_EQ(Receive(Commit(9, 12, {"b=12"})), CommitReceiveStatus::BufferedGap);
    // Revision 11 itself was applied, so the status is Applied even though the drain then finds
    // that 12 does not follow 11 and enters NeedsResync.
    EXPECT_EQ(Receive(Next(11)), CommitReceiveStatus::Applied);
    EXPECT_EQ(engine.State(), ClientSyncState::NeedsResync);
    EXPECT_EQ(engine.AppliedRevision(), 11);
    EXPECT_EQ(engine.BufferedGapCount(), 0);
}

TEST_F(EngineTest, BufferedSuccessorThatFailsFaultsTheTriggeringCommit) {
    BindAt(10);
    EXPECT_EQ(Receive(Commit(11, 12, {"fail"})), CommitReceiveStatus::BufferedGap);
    // The status reports the failure of buffered revision 12, while the applied revision shows
    // that 11 did go through.
    EXPECT_EQ(Receive(Next(11)), CommitReceiveStatus::Faulted);
    EXPECT_EQ(engine.AppliedRevision(), 11);
}

TEST_F(EngineTest, SessionTransitions) {
    engine.BeginHandshake();
    EXPECT_EQ(engine.State(), ClientSyncState::Handshaking);
    try {
        engine.MarkReady();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Cannot become ready from Handshaking.");
    }
    EXPECT_THROW(engine.BeginSnapshotRound(), Foundation::InvalidOperationError);
    EXPECT_THROW(engine.BindAuthority(" ", "s", 1, 0, false), Foundation::ArgumentError);
    EXPECT_THROW(engine.BindAuthority("host", "", 1, 0, false), Foundation::ArgumentError);
    EXPECT_THROW(engine.BindAuthority("host", "s", 1, -1, false), Foundation::ArgumentOutOfRangeError);

    BindAt(0);
    EXPECT_EQ(engine.State(), ClientSyncState::ReceivingSnapshot);
    // Commits arriving while a snapshot is awaited count from the kept revision.
    EXPECT_EQ(Receive(Next(1)), CommitReceiveStatus::Applied);
    EXPECT_EQ(Receive(Next(45)), CommitReceiveStatus::BufferedGap);
    // The snapshot moves the revision from 1 to 41 and discards the buffered 45. Revision 41 is
    // then old, as the next receive shows.
    engine.MarkSnapshotApplied(41);
    EXPECT_EQ(engine.State(), ClientSyncState::CatchingUp);
    EXPECT_EQ(engine.BufferedGapCount(), 0);
    EXPECT_EQ(Receive(Next(41)), CommitReceiveStatus::DuplicateIgnored);
    // The refused revision changes nothing: the request below still reports 41 as applied.
    EXPECT_THROW(engine.MarkSnapshotApplied(-1), Foundation::ArgumentOutOfRangeError);

    const auto resync = engine.CreateResyncRequest(ResyncReason::RevisionGap);
    EXPECT_EQ(resync.AppliedRevision, 41);
    EXPECT_EQ(resync.ExpectedRevision, 42);
    EXPECT_EQ(resync.SyncGeneration, 0u);
    EXPECT_EQ(resync.Reason, ResyncReason::RevisionGap);
    EXPECT_EQ(engine.State(), ClientSyncState::NeedsResync);
    EXPECT_THROW(engine.CreateResyncRequest(ResyncReason::Unknown), Foundation::ArgumentOutOfRangeError);

    engine.Disconnect();
    EXPECT_EQ(engine.State(), ClientSyncState::Disconnected);
    EXPECT_EQ(engine.AppliedRevision(), 41);
    EXPECT_EQ(engine.AuthorityPlayerId(), "");
    // Bound with ready set to true, the engine skips the snapshot states, and the starting
    // revision 7 replaces the 41 kept across the disconnect.
    engine.BindAuthority("host", "session.2", 2, 7, true);
    EXPECT_EQ(engine.State(), ClientSyncState::Ready);
    EXPECT_EQ(engine.AppliedRevision(), 7);
    EXPECT_EQ(engine.AuthorityEpoch(), 2u);
    engine.BeginHandshake();
    EXPECT_EQ(engine.AppliedRevision(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Replication
