/*
 * Drives a ClientEntry through the calls its owners make: messages go in through the TryEnqueue
 * methods, a tick of one phase handles them, and the outboxes show what came out. The fixture
 * supplies a frozen registry of fakes, so events write to `values` and snapshots to `section`, and
 * a test can tell by which path a change arrived. Nothing happens between enqueuing and the
 * matching tick, so each test places its Drain and BuildCommands calls deliberately. Taking from
 * an outbox empties it, so a later check sees only what was queued since.
 */
#include "core/client/entry/client_entry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/snapshot_transfer.hpp"

namespace Quorvane::Pellowick::Client::Entry {
namespace {

using namespace Replication::Testing;
using Commands::ClientCommandCompletion;
using Foundation::Lifecycle::RuntimeModuleState;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::CancellationTokenSource;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommandResultStatus;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::DomainEventRecord;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::ReadyMessage;
using Networking::Protocol::ReadyStage;
using Networking::Protocol::ResyncMessage;
using Networking::Protocol::ResyncReason;
using Networking::Protocol::SnapshotAckMessage;
using Networking::Protocol::SnapshotFragmentationResult;
using Networking::Protocol::SnapshotFragmenter;
using Replication::ClientReplicaRegistry;
using Replication::ClientSyncState;
namespace Codec = Networking::Protocol::Codec;

// Builds a commit that follows directly on `revision - 1`, so consecutive calls form an unbroken
// chain and leaving one revision out makes a gap. The event's type id 1 is the one the fixture
// registers its applier for.
CommitMessage Commit(std::int64_t revision, std::string payload) {
    CommitMessage commit;
    commit.PreviousRevision = revision - 1;
    commit.Revision = revision;
    commit.Events.push_back(DomainEventRecord{1, 1, std::move(payload)});
    return commit;
}

// The payload names its own revision: after Next(1) to Next(3) are applied, `values` holds r=3,
// the last commit applied.
CommitMessage Next(std::int64_t revision) { return Commit(revision, "r=" + std::to_string(revision)); }

// The stage that sets the revision the client must reach before it reports ClientReady; the report
// carries the same generation back.
ReadyMessage Acknowledged(std::uint32_t generation, std::int64_t revision) {
    return ReadyMessage{generation, ReadyStage::AuthorityAcknowledged, revision};
}

// Makes a complete transfer of one snapshot with section 410, the id the fixture's consumer is
// registered under. "catalog" has to equal the entry's asset catalogue hash, or the begin message
// is refused.
SnapshotFragmentationResult Transfer(std::uint32_t generation, std::int64_t revision, std::string sections) {
    const std::string text = EncodeSnapshot({.Revision = revision, .Sections = {Section(410, std::move(sections))}});
    auto transfer = SnapshotFragmenter().Fragment("snap." + std::to_string(generation), Codec::AsBytes(text), revision,
                                                  0, 1, "catalog");
    // The generation is stamped on copies of the begin, every chunk and the end, and the result is
    // rebuilt from them, so that all the messages of one transfer agree.
    auto begin = transfer.Begin();
    auto chunks = transfer.Chunks();
    auto end = transfer.End();
    begin.SyncGeneration = generation;
    end.SyncGeneration = generation;
    for (auto& chunk : chunks) {
        chunk.SyncGeneration = generation;
    }
    return SnapshotFragmentationResult(begin, chunks, end);
}

// Empties an outbox in order. The one `message` is reused for every call, so each is copied into
// the result, and T has to be default constructible.
template <class T, class F>
std::vector<T> TakeAll(F dequeue) {
    std::vector<T> taken;
    T message;
    while (dequeue(message)) {
        taken.push_back(message);
    }
    return taken;
}

class ClientEntryTest : public ::testing::Test {
protected:
    ClientEntryTest() {
        // The applier, the consumer and the journal belong to the fixture, so tests can seed and
        // inspect them directly. Registration comes before the freeze, and the freeze before any
        // message is handled.
        registry->RegisterEventApplier(std::make_shared<KeyValueApplier>(1, values, journal));
        registry->RegisterSnapshotConsumer(std::make_shared<KeyValueConsumer>(410, section, journal));
        registry->FreezeRegistrations();
        cleared = entry.PendingCommandsCleared().Subscribe([this] { ++clearedCount; });
        completed = entry.CommandCompleted().Subscribe(
            [this](const ClientCommandResultNotification& notification) { notifications.push_back(notification); });
    }

    void SetUp() override {
        // Initialising comes before starting; together they take the replica from Disconnected to
        // Handshaking, where BindAuthority is expected next.
        ASSERT_TRUE(entry.InitializeAsync(CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry.StartAsync(CancellationToken()).IsCompletedSuccessfully());
        ASSERT_EQ(entry.Replication().State(), ClientSyncState::Handshaking);
    }

    // Runs one phase by itself. Only the elapsed time varies, given in seconds, while receive
    // times are milliseconds on the same clock: 601.0 here matches 601000 there.
    void Tick(RuntimePhase phase, double elapsedSeconds = 0) {
        entry.Tick(phase, RuntimeTickContext(0, 0, 0.05, elapsedSeconds, false, 0));
    }
    void Drain() { Tick(RuntimePhase::ClientApplyEarly); }
    void BuildCommands() { Tick(RuntimePhase::ClientIntent); }

    // Bound and Ready at `revision`, with the ClientReady report taken.
    void ReadyAt(std::int64_t revision) {
        // Binds as not ready, so Ready is reached the way a session does it: the acknowledged
        // revision is already applied, and the drain reports it at once. Taking the report here
        // leaves the outbox empty for the test. A failed ASSERT leaves only this helper; the
        // calling test runs on.
        entry.BindAuthority("host", "session.1", 1, revision, false);
        entry.TryEnqueueReady("host", Acknowledged(1, revision), 0);
        Drain();
        ASSERT_EQ(Readies().size(), 1u);
        ASSERT_EQ(entry.Replication().State(), ClientSyncState::Ready);
    }
    // Queues begin, chunks and end in the order a transfer needs, all with the same receive time.
    // The results are not checked, so the inbound queue must have room.
    void EnqueueSnapshot(const SnapshotFragmentationResult& transfer, std::int64_t at = 0) {
        entry.TryEnqueueSnapshotBegin("host", transfer.Begin(), at);
        for (const auto& chunk : transfer.Chunks()) {
            entry.TryEnqueueSnapshotChunk("host", chunk, at);
        }
        entry.TryEnqueueSnapshotEnd("host", transfer.End(), at);
    }
    bool Submit(std::uint16_t typeId = 30) { return entry.TrySubmitIntent(ClientIntent{typeId, 1, "{}"}); }

    std::vector<CommandMessage> Commands() {
        return TakeAll<CommandMessage>([this](auto& m) { return entry.TryDequeueCommand(m); });
    }
    std::vector<ReadyMessage> Readies() {
        return TakeAll<ReadyMessage>([this](auto& m) { return entry.TryDequeueReady(m); });
    }
    std::vector<ResyncMessage> Resyncs() {
        return TakeAll<ResyncMessage>([this](auto& m) { return entry.TryDequeueResync(m); });
    }
    std::vector<SnapshotAckMessage> Acks() {
        return TakeAll<SnapshotAckMessage>([this](auto& m) { return entry.TryDequeueSnapshotAck(m); });
    }
    // Echoes the instance id and the sequence, the pair that ties an answer to its command; tests
    // alter one of them to make an answer that must not match.
    CommandResultMessage ResultFor(const CommandMessage& command, CommandResultStatus status) {
        CommandResultMessage result;
        result.ClientInstanceId = command.ClientInstanceId;
        result.CommandSequence = command.CommandSequence;
        result.Status = status;
        return result;
    }

    // Declaration order matters: the registry is built before the entry that takes it, and members
    // are destroyed in reverse. The subscriptions come last, so they end before the counters their
    // handlers write to and before the entry itself.
    Values values;
    Values section;
    Journal journal;
    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "catalog");
    ClientEntry entry{"client.1", registry, registry, "catalog"};
    int clearedCount = 0;
    std::vector<ClientCommandResultNotification> notifications;
    Foundation::Subscription cleared;
    Foundation::Subscription completed;
};

TEST(ClientEntryConstructionTest, ChecksItsArguments) {
    auto registry = std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "");
    // Gives the name of the refused argument, or an empty string when construction succeeds. An
    // exception of another type is not caught and fails the test.
    const auto param = [&](std::string id, std::int32_t intents, std::int32_t inbound) -> std::string {
        try {
            ClientEntry entry(id, registry, registry, "", intents, inbound);
        } catch (const Foundation::ArgumentError& error) {
            return error.ParamName();
        }
        return "";
    };
    // Both ends of the intent range are probed: 0 and 129 are refused and 128 is accepted. The
    // inbound limit has only a lower bound, and a blank instance id is refused under the gateway's
    // own parameter name.
    EXPECT_EQ(param("c", 0, 1), "maxIntentCount");
    EXPECT_EQ(param("c", 129, 1), "maxIntentCount");
    EXPECT_EQ(param("c", 128, 1), "");
    EXPECT_EQ(param("c", 1, 0), "maxInboundCount");
    EXPECT_EQ(param(" ", 1, 1), "clientInstanceId");
    EXPECT_THROW(ClientEntry("c", nullptr, registry, ""), Foundation::ArgumentNullError);
    EXPECT_THROW(ClientEntry("c", registry, nullptr, ""), Foundation::ArgumentNullError);

    ClientEntry entry("c", registry, registry, "");
    EXPECT_EQ(entry.ModuleId(), "runtime.client");
    // The combined value of the four phases in Phases, 512 + 64 + 4 + 2. A phase added, dropped or
    // renumbered changes it.
    EXPECT_EQ(static_cast<int>(entry.TickPhases()), 582);
    EXPECT_EQ(entry.ClientInstanceId(), "c");
}

// A token cancelled beforehand yields a cancelled task instead of an exception, and the handshake
// is not begun.
TEST(ClientEntryConstructionTest, CancelledInitialisationFails) {
    auto registry = std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "");
    ClientEntry entry("c", registry, registry, "");
    CancellationTokenSource source;
    source.Cancel();
    EXPECT_EQ(entry.InitializeAsync(source.Token()).Status(), Foundation::Threading::TaskStatus::Canceled);
    EXPECT_EQ(entry.Replication().State(), ClientSyncState::Disconnected);
}

TEST_F(ClientEntryTest, IntentsAreRefusedUntilReadyAndAfterRestriction) {
    EXPECT_FALSE(Submit());
    entry.BindAuthority("host", "session.1", 1, 0, false);
    // A bound authority is not enough: the entry accepts intents only once the acknowledged
    // revision has been applied.
    EXPECT_FALSE(Submit());
    ReadyAt(0);
    EXPECT_FALSE(Submit(0));
    EXPECT_FALSE(entry.TrySubmitIntent(ClientIntent{30, 0, ""}));
    EXPECT_TRUE(Submit());
    entry.RestrictPlay();
    EXPECT_FALSE(Submit());
    BuildCommands();
    EXPECT_TRUE(Commands().empty());  // the queue was emptied
}

// Two limits apply: 128 queued intents, and 256 for queued intents and pending commands together.
// Building moves an intent from the first count to the second, so 128 + 27 built gives 155
// pending. With 100 more queued the sum is 255, and one last intent fits.
TEST_F(ClientEntryTest, QueuedIntentsAndPendingCommandsAreBounded) {
    ReadyAt(0);
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(Submit());
    }
    EXPECT_FALSE(Submit());  // the 129th, with no command pending
    BuildCommands();
    for (int i = 0; i < 27; ++i) {
        ASSERT_TRUE(Submit());
    }
    BuildCommands();
    ASSERT_EQ(entry.Commands().PendingCount(), 155);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(Submit());
    }
    EXPECT_TRUE(Submit());  // 100 queued beside 155 pending
    // Clears only the pending commands; the 101 intents stay queued. With 156 created directly the
    // sum is 257, so the refusal comes from the shared limit, as 101 is well below 128.
    entry.Commands().ClearPending();
    for (int i = 0; i < 156; ++i) {
        entry.Commands().Create(30, 1, "", 0);
    }
    EXPECT_FALSE(Submit());  // 101 queued beside 156 pending
}

TEST_F(ClientEntryTest, CommandsAreBuiltOnlyWhileReady) {
    ReadyAt(5);
    ASSERT_TRUE(Submit());
    ASSERT_TRUE(Submit());
    // Called on the engine, not through RequestResync, so the replica leaves Ready while the
    // queued intents survive. BuildCommands must then leave them in place, and both are built, in
    // order, once the rebinding makes the replica Ready.
    entry.Replication().EnterResync();
    BuildCommands();
    EXPECT_TRUE(Commands().empty());
    entry.BindAuthority("host", "session.1", 1, 5, true);
    BuildCommands();
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    // Sequence 1, built at applied revision 5: the command records the revision the client had
    // reached when it was built, not when the intent was submitted.
    EXPECT_EQ(commands[0], (CommandMessage{"client.1", 1, 5, 30, 1, "{}"}));
    EXPECT_EQ(commands[1].CommandSequence, 2u);
}

// A reset discards pending commands but not the sequence counter. After 1 to 7 the next command is
// 8, so a sequence is not reused under the same instance id and a late answer cannot match a newer
// command.
TEST_F(ClientEntryTest, CommandSequencesContinueAcrossSessionBoundaries) {
    ReadyAt(0);
    for (int i = 0; i < 7; ++i) {
        Submit();
    }
    BuildCommands();
    EXPECT_EQ(Commands().back().CommandSequence, 7u);
    entry.ResetSessionBoundary();
    EXPECT_EQ(entry.Replication().State(), ClientSyncState::Disconnected);
    EXPECT_EQ(entry.Commands().PendingCount(), 0);
    EXPECT_EQ(clearedCount, 1);
    // The reset leaves the replica Disconnected, so the handshake is begun again before the new
    // binding.
    entry.Replication().BeginHandshake();
    ReadyAt(0);
    Submit();
    BuildCommands();
    EXPECT_EQ(Commands().back().CommandSequence, 8u);
}

TEST_F(ClientEntryTest, ReadyIsReportedOnceTheAcknowledgedRevisionIsApplied) {
    entry.BindAuthority("host", "session.1", 1, 0, false);
    EnqueueSnapshot(Transfer(4, 48, "a=1"));
    Drain();
    // The snapshot sets the applied revision to 48 and is acknowledged at once, but the replica
    // only reaches CatchingUp: no target revision has been acknowledged yet.
    ASSERT_EQ(Acks(), (std::vector<SnapshotAckMessage>{{4, "snap.4", 48}}));
    ASSERT_EQ(entry.Replication().State(), ClientSyncState::CatchingUp);
    ASSERT_EQ(section, (Values{{"a", "1"}}));

    // The target is 50 with 48 applied, so two commits are still needed. Were the ClientReady
    // message below taken as a target, its revision 48 would already be met and a report would
    // appear too early.
    entry.TryEnqueueReady("host", Acknowledged(4, 50), 0);
    entry.TryEnqueueReady("host", ReadyMessage{4, ReadyStage::ClientReady, 48}, 0);  // ignored
    Drain();
    EXPECT_TRUE(Readies().empty());
    EXPECT_FALSE(Submit());

    entry.TryEnqueueCommit("host", Next(49), 0);
    Drain();
    EXPECT_TRUE(Readies().empty());
    entry.TryEnqueueCommit("host", Next(50), 0);
    Drain();
    EXPECT_EQ(Readies(), (std::vector<ReadyMessage>{{4, ReadyStage::ClientReady, 50}}));
    EXPECT_EQ(entry.Replication().State(), ClientSyncState::Ready);

    entry.TryEnqueueCommit("host", Next(51), 0);
    Drain();
    EXPECT_TRUE(Readies().empty());  // once per acknowledged target
    ASSERT_TRUE(Submit());
    BuildCommands();
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].AppliedRevision, 51);
}

// Here the commit comes first and the target second, in one drain. No later commit arrives to
// trigger the check, so the Ready message has to be compared with the applied revision itself.
TEST_F(ClientEntryTest, ReadyArrivingAfterTheLastCatchUpCommit) {
    entry.BindAuthority("host", "session.1", 1, 0, false);
    entry.TryEnqueueCommit("host", Next(1), 0);
    entry.TryEnqueueReady("host", Acknowledged(2, 1), 0);
    Drain();
    EXPECT_EQ(Readies(), (std::vector<ReadyMessage>{{2, ReadyStage::ClientReady, 1}}));
}

// Revision 1 never arrives, so 2 to 259 are held back until the gap buffer overflows. The empty
// journal shows that none of them reached the applier, and the queued intent is discarded with the
// request.
TEST_F(ClientEntryTest, GapOverflowAsksForOneResynchronisation) {
    ReadyAt(0);
    Submit();
    for (std::int64_t revision = 2; revision <= 259; ++revision) {  // 258 commits beyond the gap
        ASSERT_TRUE(entry.TryEnqueueCommit("host", Next(revision), 0));
    }
    Drain();
    EXPECT_EQ(Resyncs(), (std::vector<ResyncMessage>{{0, 0, 1, ResyncReason::RevisionGap}}));
    EXPECT_EQ(clearedCount, 1);
    EXPECT_FALSE(Submit());
    BuildCommands();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(journal.empty());

    // Taken by the router, a further failure may ask again.
    entry.TryEnqueueCommit("host", Next(1), 0);
    Drain();
    EXPECT_EQ(Resyncs().size(), 1u);
}

// Three commits are far fewer than the count overflow needs, so the estimated size is what
// overflows: each counts its 200,000 byte payload plus 76, together 600,228.
TEST_F(ClientEntryTest, GapByteOverflowAsksForOneResynchronisation) {
    ReadyAt(0);
    for (std::int64_t revision = 2; revision <= 4; ++revision) {
        entry.TryEnqueueCommit("host", Commit(revision, std::string(200000, 'x')), 0);  // 600,228 bytes estimated
    }
    Drain();
    EXPECT_EQ(Resyncs(), (std::vector<ResyncMessage>{{0, 0, 1, ResyncReason::RevisionGap}}));
}

TEST_F(ClientEntryTest, FailedEventUndoesItsCommitAndAsksForResynchronisation) {
    ReadyAt(0);
    // The earlier value makes the undo visible: a=1 is applied before the second event fails, and
    // the rollback has to restore 0, not merely remove the key. Commit 2, handled in the same
    // drain, neither applies nor adds a second request.
    values["a"] = "0";
    CommitMessage commit = Commit(1, "a=1");
    commit.Events.push_back(DomainEventRecord{1, 1, "fail"});
    entry.TryEnqueueCommit("host", commit, 0);
    entry.TryEnqueueCommit("host", Next(2), 0);
    Drain();
    EXPECT_EQ(values, (Values{{"a", "0"}}));
    EXPECT_EQ(Resyncs(), (std::vector<ResyncMessage>{{0, 0, 1, ResyncReason::EventApplyFailed}}));
    EXPECT_EQ(entry.Replication().State(), ClientSyncState::NeedsResync);
}

TEST_F(ClientEntryTest, MessagesFromOthersThanTheAuthorityAreDropped) {
    entry.TryEnqueueCommit("host", Next(1), 0);
    Drain();  // no authority bound yet
    EXPECT_EQ(entry.LastProtocolError(), "Rejected a client-state message from a non-authority sender.");
    ReadyAt(0);
    // Revision 1 is the very commit the replica expects, so only the sender can be the reason it
    // is dropped. A foreign message is no replication failure and asks for no resynchronisation.
    entry.TryEnqueueCommit("guest", Next(1), 0);
    Drain();
    EXPECT_EQ(entry.LastProtocolError(), "Rejected a client-state message from a non-authority sender.");
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(Resyncs().empty());
    EXPECT_EQ(entry.Replication().AppliedRevision(), 0);
}

// Of three answers one is reported. The first names another client instance; the second answers
// the command, and Duplicate counts as completion; the third finds nothing pending any more.
TEST_F(ClientEntryTest, CommandResultsRaiseCommandCompleted) {
    ReadyAt(0);
    Submit();
    BuildCommands();
    const CommandMessage command = Commands().at(0);
    auto foreign = ResultFor(command, CommandResultStatus::Accepted);
    foreign.ClientInstanceId = "client.2";
    entry.TryEnqueueCommandResult("host", foreign, 0);
    entry.TryEnqueueCommandResult("host", ResultFor(command, CommandResultStatus::Duplicate), 0);
    entry.TryEnqueueCommandResult("host", ResultFor(command, CommandResultStatus::Accepted), 0);  // answered already
    Drain();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].Command, command);
    EXPECT_EQ(notifications[0].Result, ResultFor(command, CommandResultStatus::Duplicate));
    EXPECT_EQ(notifications[0].Completion, ClientCommandCompletion::DuplicateAccepted);
}

TEST_F(ClientEntryTest, ResultForADiscardedCommandRaisesNothing) {
    ReadyAt(0);
    Submit();
    BuildCommands();
    const CommandMessage command = Commands().at(0);
    // The request itself discards the unanswered command, so the Accepted that follows has nothing
    // to match.
    entry.RequestResync(ResyncReason::CommandTimeout);
    EXPECT_EQ(Resyncs().at(0).Reason, ResyncReason::CommandTimeout);
    entry.TryEnqueueCommandResult("host", ResultFor(command, CommandResultStatus::Accepted), 0);
    Drain();
    EXPECT_TRUE(notifications.empty());
    EXPECT_THROW(entry.RequestResync(ResyncReason::Unknown), Foundation::ArgumentOutOfRangeError);
}

TEST_F(ClientEntryTest, ResynchronisationIsNotRequestedBeforeAnAuthorityIsBound) {
    entry.RequestResync(ResyncReason::CommandTimeout);
    EXPECT_TRUE(Resyncs().empty());
    EXPECT_EQ(clearedCount, 0);
}

TEST_F(ClientEntryTest, BeginSnapshotRoundEmptiesEveryQueueAtOnce) {
    ReadyAt(0);
    Submit();
    BuildCommands();
    Submit();
    entry.TryEnqueueCommit("host", Next(1), 0);
    entry.RequestResync(ResyncReason::CommandTimeout);
    entry.BeginSnapshotRound();
    // Raised once by RequestResync and again by BeginSnapshotRound, although the first had already
    // discarded the intent and the pending command.
    EXPECT_EQ(clearedCount, 2);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Resyncs().empty());
    EXPECT_EQ(entry.Commands().PendingCount(), 0);
    EXPECT_EQ(entry.Replication().State(), ClientSyncState::ReceivingSnapshot);
    Drain();
    EXPECT_TRUE(values.empty());  // the queued commit went with the old round
    BuildCommands();
    EXPECT_TRUE(Commands().empty());  // and so did the queued intent

    // The newer round's first message, queued after the call, is kept.
    EnqueueSnapshot(Transfer(2, 10, "a=2"));
    Drain();
    EXPECT_EQ(Acks().size(), 1u);
    EXPECT_EQ(section, (Values{{"a", "2"}}));
}

TEST_F(ClientEntryTest, SnapshotRoundBegunDuringADrainStopsIt) {
    ReadyAt(0);
    Submit();
    BuildCommands();
    const CommandMessage command = Commands().at(0);
    // The handler runs inside the drain, while the old round's commit still waits behind the
    // result. Starting the round has to drop that commit and keep the snapshot queued right after
    // it.
    auto newerRound = entry.CommandCompleted().Subscribe([&](const ClientCommandResultNotification&) {
        entry.BeginSnapshotRound();
        EnqueueSnapshot(Transfer(2, 10, "a=2"));
    });
    entry.TryEnqueueCommandResult("host", ResultFor(command, CommandResultStatus::Accepted), 0);
    entry.TryEnqueueCommit("host", Next(1), 0);  // the old round's
    Drain();
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(Acks().empty());  // queued during the drain: waits for the next one
    Drain();
    EXPECT_EQ(Acks().size(), 1u);
    EXPECT_EQ(section, (Values{{"a", "2"}}));
}

TEST_F(ClientEntryTest, MessagesArrivingDuringADrainWaitForTheNextOne) {
    ReadyAt(0);
    Submit();
    BuildCommands();
    const CommandMessage command = Commands().at(0);
    std::vector<bool> queued;
    // Appends to the queue while it is being drained. Commits 2 and 3 line up behind commit 1, so
    // the next drain applies them without a gap and `r` goes from 1 to 3.
    auto arrivals = entry.CommandCompleted().Subscribe([&](const ClientCommandResultNotification&) {
        queued.push_back(entry.TryEnqueueCommit("host", Next(2), 0));
        queued.push_back(entry.TryEnqueueCommit("host", Next(3), 0));
    });
    entry.TryEnqueueCommandResult("host", ResultFor(command, CommandResultStatus::Accepted), 0);
    entry.TryEnqueueCommit("host", Next(1), 0);  // queued before the drain: handled in it
    Drain();
    EXPECT_EQ(queued, (std::vector<bool>{true, true}));
    EXPECT_EQ(values, (Values{{"r", "1"}}));
    Drain();
    EXPECT_EQ(values, (Values{{"r", "3"}}));
    EXPECT_EQ(entry.Replication().AppliedRevision(), 3);
    Drain();  // nothing left
    EXPECT_EQ(entry.Replication().AppliedRevision(), 3);
    EXPECT_TRUE(Resyncs().empty());
}

TEST_F(ClientEntryTest, SnapshotFailuresAskForResynchronisation) {
    entry.BindAuthority("host", "session.1", 1, 0, false);
    auto transfer = Transfer(1, 10, "a=1");
    auto begin = transfer.Begin();
    // A different catalogue hash is refused at the begin message, before any chunk is needed.
    begin.AssetCatalogHash = "other";
    entry.TryEnqueueSnapshotBegin("host", begin, 0);
    Drain();
    EXPECT_EQ(Resyncs(), (std::vector<ResyncMessage>{{0, 0, 1, ResyncReason::SnapshotInvalid}}));

    entry.BeginSnapshotRound();
    // This transfer arrives complete and fails only when the consumer reads its section, which has
    // no "=". A snapshot that was not applied must not be acknowledged.
    EnqueueSnapshot(Transfer(2, 10, "broken"));
    Drain();
    EXPECT_EQ(Resyncs().at(0).Reason, ResyncReason::SnapshotInvalid);
    EXPECT_TRUE(Acks().empty());
    EXPECT_EQ(entry.Snapshots().LastError(), "Malformed pair 'broken'.");
}

TEST_F(ClientEntryTest, StalledSnapshotTimesOutInDiagnostics) {
    entry.BindAuthority("host", "session.1", 1, 0, false);
    entry.TryEnqueueSnapshotBegin("host", Transfer(1, 10, "a=1").Begin(), 1000);
    Drain();
    // The transfer began at 1000 ms and this tick is at 601000 ms, exactly 600000 later, which is
    // still allowed. The next tick lies about 1 ms beyond and fails the transfer.
    Tick(RuntimePhase::Diagnostics, 601.0);
    EXPECT_TRUE(Resyncs().empty());
    Tick(RuntimePhase::Diagnostics, 601.0011);
    EXPECT_EQ(Resyncs().at(0).Reason, ResyncReason::SnapshotInvalid);
    // 9.3e15 seconds are 9.3e18 milliseconds, above the 64-bit maximum of about 9.22e18, so the
    // conversion raises an error instead of wrapping.
    EXPECT_THROW(Tick(RuntimePhase::Diagnostics, 9.3e15), Foundation::OverflowError);
}

TEST(ClientEntryInboundTest, FullInboundQueueAsksForResynchronisation) {
    auto registry = std::make_shared<ClientReplicaRegistry>(std::make_shared<JsonWireCodec>(), "");
    registry->FreezeRegistrations();
    // Room for two inbound messages, and no drain takes place, so the third is refused. An
    // authority has to be bound first, as no resynchronisation is requested without one.
    ClientEntry entry("c", registry, registry, "", 128, 2);
    ASSERT_TRUE(entry.InitializeAsync(CancellationToken()).IsCompletedSuccessfully());
    entry.BindAuthority("host", "session.1", 1, 0, false);
    EXPECT_TRUE(entry.TryEnqueueCommit("host", Next(1), 0));
    EXPECT_TRUE(entry.TryEnqueueCommit("host", Next(2), 0));
    EXPECT_FALSE(entry.TryEnqueueReady("host", Acknowledged(1, 2), 0));
    ResyncMessage resync;
    ASSERT_TRUE(entry.TryDequeueResync(resync));
    EXPECT_EQ(resync.Reason, ResyncReason::QueueOverflow);
}

TEST_F(ClientEntryTest, StopEmptiesTheIntentsAndDisposalDropsEverySubscriber) {
    ReadyAt(0);
    Submit();
    // Stopping refuses further intents without raising PendingCommandsCleared; the single
    // notification counted below comes from the disposal.
    entry.Stop(RuntimeStopReason::Requested);
    EXPECT_FALSE(Submit());
    ASSERT_TRUE(entry.ShutdownAsync(CancellationToken()).IsCompletedSuccessfully());
    entry.Dispose();
    EXPECT_EQ(entry.State(), RuntimeModuleState::Disposed);
    EXPECT_EQ(clearedCount, 1);  // the reset on disposal is still heard
    EXPECT_FALSE(entry.PendingCommandsCleared().HasSubscribers());
    EXPECT_FALSE(entry.CommandCompleted().HasSubscribers());
    EXPECT_EQ(entry.Replication().State(), ClientSyncState::Disconnected);
    cleared.Reset();  // outliving subscriptions stay harmless
    completed.Reset();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Entry
