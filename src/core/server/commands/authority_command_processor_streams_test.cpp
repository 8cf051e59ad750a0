/*
 * Checks how much the processor keeps for each client stream while instances join, resynchronise
 * and leave. A stream's cached answers serve repeats, so the tests count streams and cached
 * results after long runs. PlayerNotReady answers are sent but not stored, removing a player
 * discards its stream, and becoming Ready under a new instance leaves only the new stream. The
 * fixture's Run enqueues a batch, seals it, processes one tick and empties both outboxes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/testing/scripted_handlers_for_tests.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Protocol::CommandResultStatus;
using Replication::AuthorityEventJournal;
using Replication::AuthorityPeerRegistry;
using Testing::Events;
using Testing::ScriptedCommandHandler;

constexpr std::uint16_t CommandType = 212;

// What the processor remembers of each client stream over a long room: joins, resynchronisations and commands
// of client instances that are not Ready.
class ProcessorStreamsTest : public ::testing::Test {
protected:
    ProcessorStreamsTest() {
        processor.RegisterHandler(std::make_shared<ScriptedCommandHandler>(
            CommandType, 1, [this](const AuthorityCommandContext&, std::string_view) {
                // The state counts commit actions that ran, so a repeat answered from the cache
                // leaves it unchanged.
                return AuthorityCommandPlan::Accept([this] { ++state; }, Events(1));
            }));
    }

    void Ready(const std::string& client) {
        peers.BeginHandshake("p1", client, 0.0, false, "hello-" + client);
        // The current revision is passed instead of 0 because later joins within a test follow
        // commits made by earlier ones.
        peers.MarkReady("p1", client, processor.Revision());
    }

    // Commands of p1 (instance, sequence), processed in one tick; their answers in order.
    std::vector<Protocol::CommandResultMessage> Run(const std::vector<std::pair<std::string, std::uint64_t>>& sent) {
        // The batches in these tests hold at most 16 commands, which is the default per-player
        // budget of a tick, so none is turned away as RateLimited.
        for (const auto& [client, sequence] : sent) {
            AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
            EXPECT_TRUE(processor.TryEnqueue(
                {"p1", Protocol::CommandMessage{client, sequence, 0, CommandType, 1, "{}"}, ++receiveOrder, 1.0},
                rejection));
        }
        processor.SealInbox();
        processor.ProcessSealed(++tick, true);
        std::vector<Protocol::CommandResultMessage> results;
        AuthorityCommandResultDispatch dispatch;
        while (processor.TryDequeueResult(dispatch)) {
            results.push_back(dispatch.Result);
        }
        // Commits are discarded here so that they do not pile up in the outbox. The 60 joins below
        // make 180 of them, more than the default MaxPublishedCommits of 128.
        Protocol::CommitMessage commit;
        while (processor.TryDequeueCommit(commit)) {
        }
        // A refused command is answered too, so answers and commands must match in number.
        EXPECT_EQ(results.size(), sent.size());
        return results;
    }

    static std::uint16_t NotReady() { return static_cast<std::uint16_t>(AuthorityCommandRejection::PlayerNotReady); }

    AuthorityPeerRegistry peers{5};
    AuthorityEventJournal journal{2048, 4194304};
    AuthorityCommandProcessor processor{peers, journal};
    int state = 0;
    std::int64_t receiveOrder = 0;
    std::int64_t tick = 0;
};

TEST_F(ProcessorStreamsTest, NotReadyAnswersAreSentButNothingIsRemembered) {
    // A Ready player naming instance ids of its own, and then queued commands answered after its removal.
    Ready("client-1");
    Run({{"client-1", 1}});
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<std::string, std::uint64_t>> strays;
        for (int i = 0; i < 16; ++i) {
            // The ids run from stray-0 to stray-639 without repeating. If each left a stream
            // behind, 641 would be counted below instead of 1.
            strays.emplace_back("stray-" + std::to_string(round * 16 + i), 1);
        }
        for (const auto& result : Run(strays)) {
            EXPECT_EQ(result.ReasonCode, NotReady());
        }
    }
    EXPECT_EQ(processor.ClientStreamCount(), 1);
    EXPECT_EQ(processor.CachedResultCount(), 1);

    AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
    // The command is admitted while p1 is Ready and outlives its removal in the queue. Answering
    // it must not bring the removed stream back.
    ASSERT_TRUE(processor.TryEnqueue(
        {"p1", Protocol::CommandMessage{"client-1", 2, 0, CommandType, 1, "{}"}, ++receiveOrder, 1.0}, rejection));
    processor.RemovePlayer("p1");
    processor.SealInbox();
    processor.ProcessSealed(++tick, true);
    AuthorityCommandResultDispatch dispatch;
    ASSERT_TRUE(processor.TryDequeueResult(dispatch));
    EXPECT_EQ(dispatch.Result.ReasonCode, NotReady());
    EXPECT_EQ(processor.ClientStreamCount(), 0);
    EXPECT_EQ(processor.CachedResultCount(), 0);
}

TEST_F(ProcessorStreamsTest, ANotReadyRepeatDoesNotReplaceTheAnswerOfACommandAlreadyRun) {
    Ready("client-1");
    EXPECT_EQ(Run({{"client-1", 1}})[0].Status, CommandResultStatus::Accepted);
    // A resynchronisation: the command sent again while the peer is not Ready, and once more after.
    peers.BeginHandshake("p1", "client-1", 1.0, false, "hello-again");
    // Readiness is decided before the cache is consulted, so even a command that already ran gets
    // PlayerNotReady here.
    EXPECT_EQ(Run({{"client-1", 1}})[0].ReasonCode, NotReady());
    peers.MarkReady("p1", "client-1", processor.Revision());
    // The first answer comes back from the cache with revision 1, and state stays at 1 because the
    // command did not run twice.
    const auto repeat = Run({{"client-1", 1}})[0];
    EXPECT_EQ(repeat.Status, CommandResultStatus::Accepted);
    EXPECT_EQ(repeat.ResultingRevision, 1);
    EXPECT_EQ(state, 1);
}

// Each join sends sequences 1 to 3 again; they count as new because a new instance id starts its
// own stream.
TEST_F(ProcessorStreamsTest, APlayerReadyUnderANewInstanceKeepsOnlyThatStream) {
    for (int join = 1; join <= 60; ++join) {
        const std::string client = "client-" + std::to_string(join);
        Ready(client);
        for (const auto& result : Run({{client, 1}, {client, 2}, {client, 3}})) {
            EXPECT_EQ(result.Status, CommandResultStatus::Accepted);
        }
        // If old streams were kept, join 60 would show 60 streams and 180 cached results instead
        // of 1 and 3.
        EXPECT_EQ(processor.ClientStreamCount(), 1) << "join " << join;
        EXPECT_EQ(processor.CachedResultCount(), 3) << "join " << join;
    }
    // The current stream still answers its repeats from the cache, without running them again.
    EXPECT_EQ(Run({{"client-60", 2}})[0].Status, CommandResultStatus::Accepted);
    // 60 joins of 3 commands make 180; the repeat adds nothing.
    EXPECT_EQ(state, 180);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Commands
