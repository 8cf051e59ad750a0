/*
 * Exercises plans whose commit action throws AuthorityStalePlanError because the state moved after
 * planning. A stale system plan is dropped, counted and reported to subscribers, while a stale
 * client command is answered with a Conflict rejection that is also cached. Neither moves the
 * revision or faults the processor, whereas a different error from a commit action does fault it.
 * The fixture drives the processor by hand: enqueue, seal, process one tick, then empty the
 * outboxes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/testing/scripted_handlers_for_tests.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Protocol::CommandResultStatus;
using Replication::AuthorityEventJournal;
using Replication::AuthorityPeerRegistry;
using Testing::Events;
using Testing::ScriptedCommandHandler;

constexpr std::uint16_t CommandType = 211;

// A balance written as an absolute value: each plan computes the new balance from the one it saw, and its commit
// action refuses to write when the balance has moved since.
class StalePlanTest : public ::testing::Test {
protected:
    StalePlanTest() {
        // The handler calls script afresh for each command, so a test can replace script after
        // registration.
        processor.RegisterHandler(std::make_shared<ScriptedCommandHandler>(
            CommandType, 1,
            [this](const AuthorityCommandContext&, std::string_view) { return script(); }));
        // Commands reach the handler only while p1 is Ready under this instance id; otherwise they
        // are answered with PlayerNotReady.
        peers.BeginHandshake("p1", "client-1", 0.0, false, "hello-1");
        peers.MarkReady("p1", "client-1", 0);
        logged = processor.StaleSystemPlanDropped().Subscribe(
            [this](const AuthorityStaleSystemPlan& dropped) { drops.push_back(dropped); });
    }

    // The balance is read when Credit is called, not when the plan commits. With a balance of 100,
    // Credit(10) can only ever write 110, and only if the balance is still 100 at commit.
    AuthorityCommandPlan Credit(std::int64_t amount) {
        const std::int64_t plannedAgainst = balance;
        return AuthorityCommandPlan::Accept(
            [this, plannedAgainst, amount] {
                // The comparison comes before the write, so a stale plan leaves the balance as it
                // found it and can be dropped without undoing anything.
                if (balance != plannedAgainst) {
                    throw AuthorityStalePlanError("The balance changed since the credit was planned.");
                }
                balance = plannedAgainst + amount;
            },
            Events(1));
    }

    // Sends one command through a tick of its own and returns its answer. Reusing a sequence
    // number is allowed here and makes the command a repeat.
    Protocol::CommandResultMessage RunCommand(std::uint64_t sequence) {
        AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
        EXPECT_TRUE(processor.TryEnqueue(
            {"p1", Protocol::CommandMessage{"client-1", sequence, 0, CommandType, 1, "{}"}, ++receiveOrder, 1.0},
            rejection));
        // Only sealed commands are processed; without this the command would stay in the inbox and
        // there would be no result to dequeue.
        processor.SealInbox();
        processor.ProcessSealed(++tick, true);
        AuthorityCommandResultDispatch dispatch;
        EXPECT_TRUE(processor.TryDequeueResult(dispatch));
        return dispatch.Result;
    }

    // Empties the commit outbox, so a second call returns only what was published since the first.
    std::vector<Protocol::CommitMessage> Commits() {
        std::vector<Protocol::CommitMessage> commits;
        Protocol::CommitMessage commit;
        while (processor.TryDequeueCommit(commit)) {
            commits.push_back(commit);
        }
        return commits;
    }

    AuthorityPeerRegistry peers{5};
    AuthorityEventJournal journal{2048, 4194304};
    AuthorityCommandProcessor processor{peers, journal};
    std::function<AuthorityCommandPlan()> script = [this] { return Credit(1); };
    std::int64_t balance = 100;
    std::vector<AuthorityStaleSystemPlan> drops;
    // Declared after processor and drops, so it is destroyed before either of them.
    Foundation::Subscription logged;
    std::int64_t receiveOrder = 0;
    std::int64_t tick = 0;
};

// Both credits are planned at enqueue against 100. The first commits 110, so the second finds 110
// instead of 100 and throws.
TEST_F(StalePlanTest, SecondOfTwoQueuedSystemPlansOnOneBalanceIsDroppedAndLogged) {
    processor.EnqueueSystemPlan("credit-a", Credit(10));
    processor.EnqueueSystemPlan("credit-b", Credit(20));  // planned against the same 100
    // A subscriber that throws must neither fault the processor nor keep the fixture's own
    // subscriber from recording the drop.
    auto throwing = processor.StaleSystemPlanDropped().Subscribe(
        [](const AuthorityStaleSystemPlan&) { throw Foundation::InvalidOperationError("log sink failed"); });

    // The dropped plan still counts as processed, hence 2.
    EXPECT_EQ(processor.ProcessSealed(++tick, false), 2);
    EXPECT_FALSE(processor.IsFaulted());
    EXPECT_EQ(balance, 110);
    EXPECT_EQ(processor.Revision(), 1);
    EXPECT_EQ(journal.Count(), 1);
    auto commits = Commits();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].CauseClientInstanceId, "credit-a");
    EXPECT_EQ(processor.DroppedStaleSystemPlanCount(), 1);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].StableCauseId, "credit-b");
    EXPECT_EQ(drops[0].Sequence, 2u);
    EXPECT_EQ(drops[0].ServerTick, tick);
    EXPECT_EQ(drops[0].Revision, 1);
    EXPECT_EQ(drops[0].Message, "The balance changed since the credit was planned.");
    EXPECT_TRUE(processor.IsAtCheckpointBoundary());

    // The drop spent no revision: the next plan follows the first directly.
    processor.EnqueueSystemPlan("credit-c", Credit(5));
    processor.ProcessSealed(++tick, false);
    // Credit(5) was planned after the first commit, against 110, so it is current and writes 115.
    EXPECT_EQ(balance, 115);
    commits = Commits();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].PreviousRevision, 1);
    EXPECT_EQ(commits[0].Revision, 2);
}

TEST_F(StalePlanTest, StaleCommandIsRejectedAsConflictAndItsAnswerIsCached) {
    script = [this] {
        auto plan = Credit(10);
        // Credit(10) has already captured 100, so the commit action finds 101 and throws; the
        // balance ends at 101 and not 110.
        balance += 1;  // another change lands between planning and commit
        return plan;
    };
    const auto rejected = RunCommand(1);
    EXPECT_EQ(rejected, (Protocol::CommandResultMessage{"client-1", 1, CommandResultStatus::Rejected, 0, 0,
                                                        static_cast<std::uint16_t>(AuthorityCommandRejection::Conflict),
                                                        "Command was planned against state that has since changed."}));
    EXPECT_FALSE(processor.IsFaulted());
    EXPECT_EQ(balance, 101);
    EXPECT_EQ(processor.Revision(), 0);
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_TRUE(Commits().empty());
    EXPECT_TRUE(drops.empty());

    // Had the handler run again, its extra increment would have taken the balance to 102.
    EXPECT_EQ(RunCommand(1), rejected);  // the repeat is answered from the cache
    EXPECT_EQ(balance, 101);

    script = [this] { return Credit(10); };
    const auto accepted = RunCommand(2);
    EXPECT_EQ(accepted.Status, CommandResultStatus::Accepted);
    EXPECT_EQ(accepted.ResultingRevision, 1);
    // Planned and committed against 101, which gives 111.
    EXPECT_EQ(balance, 111);
}

// An error of another type says nothing about how much was already written, so it is not treated
// as a drop: the processor faults and the drop count stays 0.
TEST_F(StalePlanTest, AnyOtherCommitErrorStillFaults) {
    processor.EnqueueSystemPlan(
        "broken", AuthorityCommandPlan::Accept([] { throw Foundation::InvalidOperationError("half applied"); },
                                               Events(1)));
    processor.ProcessSealed(++tick, false);
    EXPECT_TRUE(processor.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(processor.FatalException()), "half applied");
    EXPECT_EQ(processor.DroppedStaleSystemPlanCount(), 0);
    EXPECT_TRUE(drops.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Commands
