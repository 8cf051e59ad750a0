/*
 * Tests the command processor from intake to answer. A client command is admitted by TryEnqueue,
 * waits for SealInbox, and is run by ProcessSealed, which queues its result and, for an accepted
 * change, writes the journal and queues a commit; system plans enter by their own queue. The
 * fixture ties one processor to a peer registry, a journal and a scripted handler, and its helpers
 * empty the outboxes. Tests replace script to choose the plan, and state shows whether commit
 * actions ran.
 */
#include "core/server/commands/authority_command_processor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/server/testing/scripted_handlers_for_tests.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Foundation::InvalidOperationError;
using Protocol::CommandResultStatus;
using Replication::AuthorityEventJournal;
using Replication::AuthorityPeerRegistry;
using Testing::Event;
using Testing::Events;
using Testing::ScriptedCommandHandler;

constexpr std::uint16_t CommandType = 210;

// Peers and journal are declared ahead of the processor, so they exist when its constructor
// receives them and are destroyed after it.
class ProcessorTest : public ::testing::Test {
protected:
    // The parameters let a derived fixture change the limits or the wire budget, since the
    // processor takes both at construction. Without limits the defaults apply, such as 16 commands
    // per player and 64 in total per tick.
    explicit ProcessorTest(std::optional<AuthorityCommandProcessorLimits> limits = std::nullopt,
                           std::int32_t wireBudget = 4096)
        : processor(peers, journal, limits, nullptr, wireBudget) {
        // The handler looks up script on each call, so a test can assign a new script without
        // registering again.
        handler = std::make_shared<ScriptedCommandHandler>(
            CommandType, 1, [this](const AuthorityCommandContext& context, std::string_view payload) {
                return script(context, payload);
            });
        processor.RegisterHandler(handler);
    }

    // Readiness belongs to the pair of player and instance: a command from the same player under
    // another instance id is still refused. Several players may share the default client id,
    // because their streams are kept apart by player.
    void Ready(const std::string& player, const std::string& client = "client-1") {
        peers.BeginHandshake(player, client, 0.0, false, "hello-1");
        peers.MarkReady(player, client, 0);
    }

    // Builds a command that matches the registered handler's type and schema version 1. Tests that
    // need a mismatch change those fields afterwards.
    Protocol::CommandMessage Command(std::uint64_t sequence, std::string client = "client-1",
                                     std::string payload = "{}") {
        return Protocol::CommandMessage{std::move(client), sequence, 0, CommandType, 1, std::move(payload)};
    }

    // Returns only the verdict of intake. Refusals such as PlayerNotReady or RateLimited are
    // decided during processing and arrive through Results instead.
    AuthorityCommandRejection Enqueue(const std::string& player, Protocol::CommandMessage command) {
        AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
        const bool admitted = processor.TryEnqueue({player, std::move(command), ++receiveOrder, 1.0}, rejection);
        EXPECT_EQ(admitted, rejection == AuthorityCommandRejection::None);
        return rejection;
    }

    // Seals and processes in one step and returns the number of items handled, refused commands
    // and system plans included. Tests that need something to happen between the two steps call
    // the processor directly.
    std::int32_t Tick() {
        processor.SealInbox();
        return processor.ProcessSealed(++tick, true);
    }

    // Empties the result outbox, so each call returns only the answers produced since the last
    // one.
    std::vector<AuthorityCommandResultDispatch> Results() {
        std::vector<AuthorityCommandResultDispatch> results;
        AuthorityCommandResultDispatch dispatch;
        while (processor.TryDequeueResult(dispatch)) {
            results.push_back(dispatch);
        }
        return results;
    }

    // Empties the commit outbox, which also gives its byte budget back.
    std::vector<Protocol::CommitMessage> Commits() {
        std::vector<Protocol::CommitMessage> commits;
        Protocol::CommitMessage commit;
        while (processor.TryDequeueCommit(commit)) {
            commits.push_back(commit);
        }
        return commits;
    }

    // One command from p1, processed in its own tick; returns its result.
    Protocol::CommandResultMessage RunOne(std::uint64_t sequence) {
        // Older results must have been collected before this point, since the size check below
        // expects exactly one.
        EXPECT_EQ(Enqueue("p1", Command(sequence)), AuthorityCommandRejection::None);
        Tick();
        auto results = Results();
        EXPECT_EQ(results.size(), 1u);
        // A fatal ASSERT cannot be used in a function that returns a value, so an empty list gives
        // a default result instead of reading a missing element.
        return results.empty() ? Protocol::CommandResultMessage{} : results.front().Result;
    }

    AuthorityPeerRegistry peers{5};
    AuthorityEventJournal journal{2048, 4194304};
    AuthorityCommandProcessor processor;
    std::shared_ptr<ScriptedCommandHandler> handler;
    int state = 0;
    ScriptedCommandHandler::Script script = [this](const AuthorityCommandContext&, std::string_view) {
        return AuthorityCommandPlan::Accept([this] { ++state; }, Events(1));
    };
    std::int64_t receiveOrder = 0;
    std::int64_t tick = 0;
};

TEST_F(ProcessorTest, AcceptedCommandIsCommittedJournalledPublishedAndAnswered) {
    Ready("p1");
    const auto result = RunOne(1);

    EXPECT_EQ(processor.Revision(), 1);
    EXPECT_EQ(processor.LastClientCommandCommitRevision(), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(journal.LatestRevision(), 1);
    const auto commits = Commits();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].PreviousRevision, 0);
    EXPECT_EQ(commits[0].Revision, 1);
    EXPECT_EQ(commits[0].ServerTick, 1);
    EXPECT_EQ(commits[0].CauseClientInstanceId, "client-1");
    EXPECT_EQ(commits[0].CauseCommandSequence, 1u);
    // Commits has just emptied the outbox, so none of its bytes are still counted.
    EXPECT_EQ(processor.PublishedCommitUtf8Bytes(), 0);
    EXPECT_EQ(result, (Protocol::CommandResultMessage{"client-1", 1, CommandResultStatus::Accepted, 1, 1, 0, ""}));

    ASSERT_EQ(handler->Contexts.size(), 1u);
    EXPECT_EQ(handler->Contexts[0].TrustedSenderPlayerId(), "p1");
    // The handler sees the revision before its own commit: 0 here, while the result reports 1.
    EXPECT_EQ(handler->Contexts[0].AuthorityRevision, 0);
    EXPECT_EQ(handler->Contexts[0].ServerTick, 1);
}

TEST_F(ProcessorTest, RepeatedSequenceGetsTheCachedResultWithoutTheHandler) {
    Ready("p1");
    const auto first = RunOne(1);
    // A second command in between shows that the cache answers older sequences and not just the
    // latest one.
    RunOne(2);
    ASSERT_EQ(handler->Calls, 2);

    const auto repeat = RunOne(1);
    EXPECT_EQ(repeat, first);
    EXPECT_EQ(handler->Calls, 2);
    EXPECT_EQ(processor.Revision(), 2);
}

TEST_F(ProcessorTest, SeventeenthCommandOfASenderInOneTickIsRateLimitedAndUsesItsSequence) {
    Ready("p1");
    for (std::uint64_t sequence = 1; sequence <= 17; ++sequence) {
        Enqueue("p1", Command(sequence));
    }
    // The refused command counts as handled, so the total is 17 although the handler ran 16 times.
    EXPECT_EQ(Tick(), 17);
    const auto results = Results();
    ASSERT_EQ(results.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(results[i].Result.Status, CommandResultStatus::Accepted);
    }
    EXPECT_EQ(results[16].Result.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(results[16].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::RateLimited));
    EXPECT_EQ(results[16].Result.Reason, "Per-tick command budget exceeded.");
    EXPECT_EQ(handler->Calls, 16);

    // The sequence is spent: sent again it is a repeat with the same answer.
    EXPECT_EQ(RunOne(17), results[16].Result);
    EXPECT_EQ(handler->Calls, 16);
}

TEST_F(ProcessorTest, SixtyFifthSealedCommandWaitsForTheNextTick) {
    const std::vector<std::string> players{"p1", "p2", "p3", "p4", "p5"};
    for (const auto& player : players) {
        Ready(player);
    }
    // Five players with 13 commands each make 65. No player reaches its own budget of 16, so only
    // the overall limit of 64 takes effect.
    for (std::uint64_t sequence = 1; sequence <= 13; ++sequence) {
        for (const auto& player : players) {
            Enqueue(player, Command(sequence));
        }
    }
    EXPECT_EQ(Tick(), 64);
    EXPECT_EQ(processor.QueuedCommandCount(), 1);
    EXPECT_EQ(Results().size(), 64u);
    // The leftover command was sealed with the others, so no new seal is needed. It is the last
    // one enqueued, sequence 13 of p5.
    EXPECT_EQ(processor.ProcessSealed(++tick, true), 1);
    const auto last = Results();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].TargetPlayerId, "p5");
    EXPECT_EQ(last[0].Result.Status, CommandResultStatus::Accepted);
    EXPECT_EQ(processor.Revision(), 65);
}

// A handler only plans, so when it throws nothing has been applied; the command is refused and the
// queue goes on. An error from a commit action is treated differently and faults the processor.
TEST_F(ProcessorTest, ThrowingHandlerIsContainedAndTheNextCommandRuns) {
    Ready("p1");
    script = [this](const AuthorityCommandContext& context, std::string_view) {
        if (context.Key.CommandSequence == 1) {
            throw InvalidOperationError("boom");
        }
        return AuthorityCommandPlan::Accept([this] { ++state; }, Events(1));
    };
    Enqueue("p1", Command(1));
    Enqueue("p1", Command(2));
    Tick();
    const auto results = Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::HandlerFailure));
    EXPECT_EQ(results[0].Result.Reason, "Command handler failed.");
    EXPECT_EQ(results[1].Result.Status, CommandResultStatus::Accepted);
    EXPECT_FALSE(processor.IsFaulted());
    // Only the second command committed, and the failed one used up no revision.
    EXPECT_EQ(processor.Revision(), 1);
}

TEST_F(ProcessorTest, UnusableCommitsAreRejectedBeforeAnythingChanges) {
    Ready("p1");
    struct Case {
        std::vector<Protocol::DomainEventRecord> Events;
        AuthorityCommandRejection Expected;
    };
    // In order: one event more than the limit of 64, an event type of 0, a record with 0 in its
    // second field, and a payload that is not valid UTF-8.
    const Case cases[] = {
        {Events(65), AuthorityCommandRejection::InvalidCommit},
        {{Event(0)}, AuthorityCommandRejection::InvalidCommit},
        {{Protocol::DomainEventRecord{900, 0, "{}"}}, AuthorityCommandRejection::InvalidCommit},
        {{Event(900, "\xff")}, AuthorityCommandRejection::InvalidCommit},
    };
    std::uint64_t sequence = 0;
    for (const auto& testCase : cases) {
        // The script refers to testCase instead of copying it, so it may run only within this pass
        // of the loop. A new script is assigned before the next command is sent.
        script = [&](const AuthorityCommandContext&, std::string_view) {
            return AuthorityCommandPlan::Accept([this] { ++state; }, testCase.Events);
        };
        const auto result = RunOne(++sequence);
        EXPECT_EQ(result.ReasonCode, static_cast<std::uint16_t>(testCase.Expected));
        EXPECT_EQ(result.Reason, "Command produced an invalid commit.");
    }
    // The commit action never ran, which shows that the events are checked before it is called.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(processor.Revision(), 0);
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_TRUE(Commits().empty());

    script = [this](const AuthorityCommandContext&, std::string_view) {
        return AuthorityCommandPlan::Accept([this] { ++state; }, Events(64));
    };
    // Exactly 64 events are still accepted.
    EXPECT_EQ(RunOne(++sequence).Status, CommandResultStatus::Accepted);
}

TEST_F(ProcessorTest, CommitPayloadLimitIsSixtyFiveThousandFiveHundredThirtySixBytes) {
    Ready("p1");
    // The payload encoding of the commit the processor will build, less the event payload.
    const auto codec = Protocol::JsonWireCodec();
    // The overhead depends on the number of digits in the revision, tick and sequence, so it is
    // measured for the very values the commit will have. The tick is taken as tick + 1 because
    // RunOne raises it before processing.
    const auto overhead = [&](std::int64_t revision, std::uint64_t sequence) {
        Protocol::CommitMessage commit{revision - 1, revision, tick + 1, "client-1", sequence, {Event(900, "")}};
        return codec.EncodePayload(commit).size();
    };
    const auto planWithPayloadOf = [&](std::size_t total, std::int64_t revision, std::uint64_t sequence) {
        // Each letter a takes one byte once encoded, so the filler brings the payload to exactly
        // the requested total.
        const std::string payload(total - overhead(revision, sequence), 'a');
        script = [payload](const AuthorityCommandContext&, std::string_view) {
            // A plan without a commit action is valid: its events are still committed and move the
            // revision.
            return AuthorityCommandPlan::Accept(nullptr, {Event(900, payload)});
        };
    };
    planWithPayloadOf(65536, 1, 1);
    EXPECT_EQ(RunOne(1).Status, CommandResultStatus::Accepted);
    EXPECT_EQ(processor.Revision(), 1);

    // One byte over the limit. The overhead is measured for revision 2, because the first commit
    // already took revision 1.
    planWithPayloadOf(65537, 2, 2);
    const auto refused = RunOne(2);
    EXPECT_EQ(refused.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::CommitPayloadLimitExceeded));
    EXPECT_EQ(refused.Reason, "Command commit exceeds the logical transaction byte limit.");
    EXPECT_EQ(processor.Revision(), 1);
}

// The action may have written part of its change before it threw, and nothing can undo that. The
// processor therefore publishes nothing and takes no further work.
TEST_F(ProcessorTest, ThrowingCommitActionFaultsTheProcessorForGood) {
    Ready("p1");
    script = [](const AuthorityCommandContext&, std::string_view) {
        return AuthorityCommandPlan::Accept([] { throw InvalidOperationError("half applied"); }, Events(1));
    };
    const auto result = RunOne(1);
    EXPECT_EQ(result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::AuthorityFaulted));
    EXPECT_EQ(result.Reason, "Authority commit failed; session must stop.");
    EXPECT_TRUE(processor.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(processor.FatalException()), "half applied");
    EXPECT_EQ(processor.Revision(), 0);
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_TRUE(Commits().empty());

    EXPECT_EQ(Enqueue("p1", Command(2)), AuthorityCommandRejection::AuthorityFaulted);
    // A tick on a faulted processor handles nothing and returns 0 instead of throwing.
    EXPECT_EQ(processor.ProcessSealed(++tick, true), 0);
    EXPECT_THROW(processor.EnqueueSystemPlan("cause", AuthorityCommandPlan::Accept(nullptr, Events(1))),
                 InvalidOperationError);
    // Even with a capture requested, a faulted processor reports no boundary, so no save can start
    // from half-applied state.
    processor.SetPersistenceCaptureRequested(true);
    EXPECT_FALSE(processor.IsAtPersistenceBoundary());
    EXPECT_FALSE(processor.IsAtCheckpointBoundary());
    EXPECT_FALSE(processor.CanAdvanceSystemSimulation());
}

TEST_F(ProcessorTest, PersistenceCaptureDrainsSystemPlansWhileClientCommandsWait) {
    Ready("p1");
    Enqueue("p1", Command(1));
    processor.SealInbox();
    processor.EnqueueSystemPlan("store-day-phase", AuthorityCommandPlan::Accept([this] { state += 10; }, Events(1)));
    processor.EnqueueSystemPlan("store-day-phase", AuthorityCommandPlan::Accept([this] { state += 10; }, Events(2)));
    processor.SetPersistenceCaptureRequested(true);
    // Two system plans still wait, so the boundary has not been reached although the capture was
    // requested.
    EXPECT_FALSE(processor.IsAtPersistenceBoundary());

    // Only the two system plans run. The client command is sealed and would fit the tick, but it
    // is held back while the capture is requested.
    EXPECT_EQ(processor.ProcessSealed(++tick, true), 2);
    EXPECT_EQ(state, 20);
    EXPECT_EQ(processor.Revision(), 2);
    EXPECT_EQ(processor.QueuedCommandCount(), 1);
    EXPECT_EQ(handler->Calls, 0);
    EXPECT_TRUE(Results().empty());
    // The persistence boundary allows waiting client commands; the checkpoint boundary requires
    // that queue to be empty as well.
    EXPECT_TRUE(processor.IsAtPersistenceBoundary());
    EXPECT_FALSE(processor.IsAtCheckpointBoundary());

    const auto commits = Commits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].CauseClientInstanceId, "store-day-phase");
    // Plans with the same cause are still told apart, because system plans have a sequence of
    // their own that starts at 1.
    EXPECT_EQ(commits[0].CauseCommandSequence, 1u);
    EXPECT_EQ(commits[1].CauseCommandSequence, 2u);
    // Both commits came from system plans, so the revision of the last client commit has not
    // moved.
    EXPECT_EQ(processor.LastClientCommandCommitRevision(), 0);

    processor.SetPersistenceCaptureRequested(false);
    // With no capture requested this is false, even though no system plan is waiting.
    EXPECT_FALSE(processor.IsAtPersistenceBoundary());
    // The held command was sealed earlier and now runs without another seal.
    EXPECT_EQ(processor.ProcessSealed(++tick, true), 1);
    EXPECT_TRUE(processor.IsAtCheckpointBoundary());
}

TEST_F(ProcessorTest, IntakeRefusesUnusableEnvelopesAndOversizedClientIds) {
    Ready("p1");
    struct Case {
        std::string Sender;
        Protocol::CommandMessage Command;
    };
    auto zeroType = Command(1);
    zeroType.CommandTypeId = 0;
    auto zeroSchema = Command(1);
    zeroSchema.CommandSchemaVersion = 0;
    // The cases cover a blank sender, empty or blank client ids, zero for sequence, type and
    // schema, ids beyond 128 bytes, and ids with a quote, a line break or an incomplete UTF-8
    // sequence.
    const Case cases[] = {
        {" ", Command(1)},
        {"p1", Command(1, "")},
        {"p1", Command(1, " \t")},
        {"p1", Command(0)},
        {"p1", zeroType},
        {"p1", zeroSchema},
        {"p1", Command(1, std::string(3000, 'c'))},
        {"p1", Command(1, std::string(129, 'c'))},
        {"p1", Command(1, "client\"1")},
        {"p1", Command(1, "client\n1")},
        {"p1", Command(1, "client\xc0")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Enqueue(testCase.Sender, testCase.Command), AuthorityCommandRejection::InvalidEnvelope)
            << testCase.Command.ClientInstanceId;
    }
    EXPECT_EQ(processor.QueuedCommandCount(), 0);
}

TEST_F(ProcessorTest, LargestAdmissibleResultFitsItsReservation) {
    const std::string client(128, 'c');
    Ready("p1", client);
    // 128 UTF-16 units that each take six bytes once escaped.
    script = [](const AuthorityCommandContext&, std::string_view) {
        // The reason is cut to 128 units, so only 128 of these 300 characters reach the result.
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(300, '\x01'));
    };
    // The largest sequence has 20 digits. With 768 bytes of escaped reason and 128 of client id
    // that makes 916 bytes before field names and the remaining fields, within the 2048 checked
    // below.
    auto command = Command(std::numeric_limits<std::uint64_t>::max(), client);
    ASSERT_EQ(Enqueue("p1", command), AuthorityCommandRejection::None);
    EXPECT_NO_THROW(Tick());
    const auto results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Result.Reason, std::string(128, '\x01'));
    EXPECT_LE(Protocol::JsonWireCodec().EncodePayload(results[0].Result).size(), 2048u);
}

TEST_F(ProcessorTest, IntakeIsBoundedByCountAndBytes) {
    AuthorityPeerRegistry smallPeers{1};
    AuthorityEventJournal smallJournal{8, 4096};
    // Two commands and 10 payload bytes are the bounds under test; 65536 is the smallest value the
    // two remaining byte budgets accept.
    AuthorityCommandProcessor small(smallPeers, smallJournal,
                                    AuthorityCommandProcessorLimits(2, 10, 16, 64, 128, 64, 128, 65536, 8, 8, 65536));
    AuthorityCommandRejection rejection;
    const auto ingress = [&](std::string payload) {
        return AuthorityCommandIngress{"p1", Command(1, "client-1", std::move(payload)), 1, 0.0};
    };
    // A single payload of 11 bytes exceeds the budget of 10 even though the queue is empty. No
    // peer has made a handshake here, so intake does not depend on readiness.
    EXPECT_FALSE(small.TryEnqueue(ingress(std::string(11, 'x')), rejection));
    EXPECT_EQ(rejection, AuthorityCommandRejection::QueueFull);
    EXPECT_TRUE(small.TryEnqueue(ingress(std::string(6, 'x')), rejection));
    // 6 + 5 would be 11 and is refused, while 6 + 4 below fills the budget exactly.
    EXPECT_FALSE(small.TryEnqueue(ingress(std::string(5, 'x')), rejection));
    EXPECT_EQ(rejection, AuthorityCommandRejection::QueueFull);
    EXPECT_TRUE(small.TryEnqueue(ingress(std::string(4, 'x')), rejection));
    // An empty payload adds no bytes, so this refusal comes from the limit of two commands.
    EXPECT_FALSE(small.TryEnqueue(ingress(""), rejection));
    EXPECT_EQ(small.QueuedUtf8Bytes(), 10);
}

TEST_F(ProcessorTest, PipelineRefusalsCarryTheirCodesAndTexts) {
    Ready("p1");
    auto unknownType = Command(2);
    unknownType.CommandTypeId = 211;
    auto otherSchema = Command(3);
    otherSchema.CommandSchemaVersion = 2;
    // All three commands pass intake and are refused during processing, so their reasons come back
    // as results in the order received.
    Enqueue("p1", Command(1, "other-client"));
    Enqueue("p1", unknownType);
    Enqueue("p1", otherSchema);
    Tick();
    const auto results = Results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PlayerNotReady));
    EXPECT_EQ(results[0].Result.Reason, "Peer has not completed snapshot/ready flow.");
    EXPECT_EQ(results[1].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::UnknownCommandType));
    EXPECT_EQ(results[1].Result.Reason, "Unknown command type.");
    EXPECT_EQ(results[2].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::UnsupportedSchema));
    EXPECT_EQ(results[2].Result.Reason, "Unsupported command schema.");
    EXPECT_EQ(handler->Calls, 0);
}

// A PlayerNotReady answer does not spend the sequence: the same number 1 runs normally once the
// peer is Ready.
TEST_F(ProcessorTest, NotReadyCommandIsProcessedNormallyOnceThePeerIsReady) {
    peers.BeginHandshake("p1", "client-1", 0.0, false, "");
    EXPECT_EQ(RunOne(1).ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PlayerNotReady));
    peers.MarkReady("p1", "client-1", 0);
    EXPECT_EQ(RunOne(1).Status, CommandResultStatus::Accepted);
    EXPECT_EQ(handler->Calls, 1);
}

TEST_F(ProcessorTest, ReplayWindowAndResultCacheAreBoundedPerStream) {
    Ready("p1");
    for (std::uint64_t sequence = 1; sequence <= 129; ++sequence) {
        Enqueue("p1", Command(sequence));
        Tick();
        // The commit outbox holds 128 by default, so 129 commits would not fit without this. The
        // 129 results can stay, as their limit is 512.
        Commits();
    }
    EXPECT_EQ(Results().size(), 129u);
    // Sequences 1 and 2 are out of the window; 2 is still cached, 1 was evicted by the 129th answer.
    EXPECT_EQ(RunOne(2).Status, CommandResultStatus::Accepted);
    // With no cached answer left and the number behind the window, the processor can no longer
    // tell what became of the command, so it refuses it instead of running it again.
    const auto evicted = RunOne(1);
    EXPECT_EQ(evicted.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::InvalidEnvelope));
    EXPECT_EQ(evicted.Reason, "Command sequence is duplicate or outside the replay window.");
    EXPECT_EQ(handler->Calls, 129);
}

TEST_F(ProcessorTest, AcceptNoChangeAndPreparationAnswerAtTheUnchangedRevision) {
    Ready("p1");
    RunOne(1);
    script = [](const AuthorityCommandContext&, std::string_view) {
        return AuthorityCommandPlan::AcceptNoChange("ok");
    };
    EXPECT_EQ(RunOne(2), (Protocol::CommandResultMessage{"client-1", 2, CommandResultStatus::Accepted, 1, 1, 0, "ok"}));
    script = [this](const AuthorityCommandContext&, std::string_view) {
        // The preparation action does run, taking state from 1 to 101, yet it makes no commit and
        // leaves the revision at 1.
        return AuthorityCommandPlan::AcceptPreparation([this] { state += 100; });
    };
    EXPECT_EQ(RunOne(3).ResultingRevision, 1);
    EXPECT_EQ(state, 101);
    EXPECT_EQ(Commits().size(), 1u);
}

TEST_F(ProcessorTest, SystemPlanQueuedByAHandlerStopsTheTickAndRunsFirstNextPass) {
    Ready("p1");
    std::vector<std::string> order;
    script = [&](const AuthorityCommandContext& context, std::string_view) {
        order.push_back("command " + std::to_string(context.Key.CommandSequence));
        return AuthorityCommandPlan::Accept(
            [&, sequence = context.Key.CommandSequence] {
                // The sequence is copied into the commit action because that action runs after the
                // handler has returned. Only the first command adds a system plan, and it does so
                // in the middle of a tick.
                if (sequence == 1) {
                    processor.EnqueueSystemPlan(
                        "follow-up", AuthorityCommandPlan::Accept([&] { order.push_back("system"); }, Events(1)));
                }
            },
            Events(1));
    };
    Enqueue("p1", Command(1));
    Enqueue("p1", Command(2));
    // The tick ends after command 1 although the budget has room, so that the new system plan runs
    // before any later client command.
    EXPECT_EQ(Tick(), 1);
    EXPECT_EQ(processor.QueuedCommandCount(), 1);
    // This pass handles the system plan and then command 2.
    EXPECT_EQ(Tick(), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"command 1", "system", "command 2"}));
    EXPECT_EQ(processor.Revision(), 3);
}

TEST_F(ProcessorTest, SealingOrdersByReceiveOrderAndLateCommandsWaitForTheNextSeal) {
    Ready("p1");
    AuthorityCommandRejection rejection;
    // Enqueued as 20 and then 10; sealing sorts them, so command 1 with receive order 10 is
    // answered first.
    processor.TryEnqueue({"p1", Command(2), 20, 0.0}, rejection);
    processor.TryEnqueue({"p1", Command(1), 10, 0.0}, rejection);
    processor.SealInbox();
    // Receive order 5 is the lowest of the three, but sealed commands are not reordered by later
    // arrivals.
    processor.TryEnqueue({"p1", Command(3), 5, 0.0}, rejection);
    EXPECT_EQ(processor.ProcessSealed(++tick, true), 2);
    const auto results = Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Result.CommandSequence, 1u);
    EXPECT_EQ(results[1].Result.CommandSequence, 2u);
    EXPECT_EQ(processor.QueuedCommandCount(), 1);
}

TEST_F(ProcessorTest, ReentrantProcessingIsAHandlerFailure) {
    Ready("p1");
    script = [this](const AuthorityCommandContext&, std::string_view) {
        // The inner call throws while a tick is already running. The error passes through the
        // handler and is handled like any other handler failure.
        processor.ProcessSealed(tick, true);
        return AuthorityCommandPlan::AcceptNoChange();
    };
    EXPECT_EQ(RunOne(1).ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::HandlerFailure));
    EXPECT_FALSE(processor.IsFaulted());
}

TEST_F(ProcessorTest, AugmenterReplacesAcceptedPlansAndItsRejectionsAreAnswered) {
    Ready("p1");
    // The returned plan replaces the original entirely, so it has to carry over plan.Commit();
    // otherwise the event would be published while state stayed unchanged.
    processor.SetPlanAugmenter([](const AuthorityCommandPlan& plan) {
        auto events = plan.Events();
        events.push_back(Event(901));
        return AuthorityCommandPlan::Accept(plan.Commit(), std::move(events));
    });
    RunOne(1);
    const auto commits = Commits();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Events.size(), 2u);
    EXPECT_EQ(state, 1);

    // A rejection from the augmenter reaches the client with its own code and text, just as if the
    // handler had refused the command.
    processor.SetPlanAugmenter([](const AuthorityCommandPlan&) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied, "no");
    });
    const auto refused = RunOne(2);
    EXPECT_EQ(refused.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PermissionDenied));
    EXPECT_EQ(refused.Reason, "no");
}

// A refused client command can be answered, but a system plan has no sender to tell, so the same
// refusal faults the processor.
TEST_F(ProcessorTest, SystemPlanThatCannotBeEnrichedOrPreparedFaults) {
    processor.SetPlanAugmenter(
        [](const AuthorityCommandPlan&) { return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict); });
    processor.EnqueueSystemPlan("cause", AuthorityCommandPlan::Accept(nullptr, Events(1)));
    processor.ProcessSealed(++tick, false);
    ASSERT_TRUE(processor.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(processor.FatalException()),
              "An admitted authority transaction could not be enriched.");

    // The first processor stays faulted, so the second failure needs a fresh one. Its plan has 65
    // events, one above the limit.
    AuthorityPeerRegistry otherPeers{1};
    AuthorityEventJournal otherJournal{8, 1 << 20};
    AuthorityCommandProcessor other(otherPeers, otherJournal);
    other.EnqueueSystemPlan("combat-remove-7", AuthorityCommandPlan::Accept(nullptr, Events(65)));
    other.ProcessSealed(3, true);
    ASSERT_TRUE(other.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(other.FatalException()),
              "Authority system transaction preflight failed (InvalidCommit): Command produced an invalid commit. "
              "cause=combat-remove-7; tick=3; revision=0; events=65; wireBytes=0; budget=4096.");
}

TEST_F(ProcessorTest, SystemPlanAdmissionRefusesProgrammingErrors) {
    const auto valid = AuthorityCommandPlan::Accept(nullptr, Events(1));
    EXPECT_THROW(processor.EnqueueSystemPlan(" ", valid), Foundation::ArgumentError);
    EXPECT_THROW(processor.EnqueueSystemPlan(std::string(129, 'c'), valid), Foundation::ArgumentError);
    EXPECT_NO_THROW(processor.EnqueueSystemPlan(std::string(128, 'c'), valid));
    // A system plan must carry a change to commit; one that changes nothing or rejects is turned
    // away at once, not when the tick runs.
    EXPECT_THROW(processor.EnqueueSystemPlan("cause", AuthorityCommandPlan::AcceptNoChange()),
                 Foundation::ArgumentError);
    EXPECT_THROW(
        processor.EnqueueSystemPlan("cause", AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict)),
        Foundation::ArgumentError);
    // Only the plan with the 128-byte cause was queued; the refused calls left nothing behind.
    EXPECT_EQ(processor.QueuedSystemPlanCount(), 1);
    EXPECT_FALSE(processor.CanAdvanceSystemSimulation());
}

TEST_F(ProcessorTest, RemovedPlayerIsForgottenAndItsQueuedCommandsAreNotReady) {
    Ready("p1");
    RunOne(1);
    Enqueue("p1", Command(2));
    processor.RemovePlayer("p1");
    // Removing the player from the processor also ends its readiness in the peer registry.
    EXPECT_FALSE(peers.IsReady("p1", "client-1"));
    Tick();
    EXPECT_EQ(Results()[0].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PlayerNotReady));

    Ready("p1");
    // The old stream is gone, so sequence 1 under the same instance id is new again and the
    // handler runs. Command 2 never reached it, which leaves two calls in all.
    EXPECT_EQ(RunOne(1).Status, CommandResultStatus::Accepted);
    EXPECT_EQ(handler->Calls, 2);
}

// Runs the same fixture with a wire budget of 400 bytes instead of 4096.
class SmallWireBudgetTest : public ProcessorTest {
protected:
    SmallWireBudgetTest() : ProcessorTest(std::nullopt, 400) {}
};

TEST_F(SmallWireBudgetTest, CommitThatCannotBeFragmentedIntoTheBudgetIsRejected) {
    Ready("p1");
    script = [](const AuthorityCommandContext&, std::string_view) {
        // Text that does not compress: one envelope cannot carry it and no fragment fits 400 bytes.
        std::string payload;
        // The fixed seed gives the same text on each run.
        std::uint32_t seed = 12345;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The remainder lies between 0 and 74, so the characters range from '0' to 'z' and
            // stay printable ASCII.
            payload.push_back(static_cast<char>('0' + (seed >> 16) % 75));
        }
        return AuthorityCommandPlan::Accept(nullptr, {Event(900, payload)});
    };
    const auto result = RunOne(1);
    EXPECT_EQ(result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::CommitWireBudgetExceeded));
    EXPECT_EQ(result.Reason, "Command commit exceeds the safe wire budget.");
    // The wire budget is checked before the commit is made, so the refusal leaves the revision at
    // 0.
    EXPECT_EQ(processor.Revision(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Commands
