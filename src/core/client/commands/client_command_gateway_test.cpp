/*
 * Tests the gateway through its public calls alone, with times passed in as plain numbers, so no
 * test waits. The cases cover argument errors by parameter name, numbering across a reset,
 * completion by status, and results that match nothing. The last two drive the retry rules, one as
 * a simulated resend loop and one as a single scan with a limit.
 */
#include "core/client/commands/client_command_gateway.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Client::Commands {
namespace {

using Foundation::ArgumentOutOfRangeError;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommandResultStatus;

// Returns the parameter name carried by the error the action throws. It catches the base
// ArgumentError, so range errors are covered as well; an exception of another kind passes through
// and fails the test.
template <class F>
std::string ParamOf(F action) {
    try {
        action();
    } catch (const Foundation::ArgumentError& error) {
        return error.ParamName();
    }
    return "(no error)";
}

// Takes the status as a raw byte so that a test can build one that has no mapping, such as 9.
CommandResultMessage Result(std::string clientId, std::uint64_t sequence, std::uint8_t status) {
    CommandResultMessage result;
    result.ClientInstanceId = std::move(clientId);
    result.CommandSequence = sequence;
    result.Status = static_cast<CommandResultStatus>(status);
    return result;
}

TEST(ClientCommandGatewayTest, ArgumentChecks) {
    EXPECT_EQ(ParamOf([] { ClientCommandGateway(" ", 1); }), "clientInstanceId");
    EXPECT_EQ(ParamOf([] { ClientCommandGateway("c", 0); }), "maxPendingCommands");
    ClientCommandGateway gateway("c", 4);
    EXPECT_EQ(ParamOf([&] { gateway.CanCreate(-1); }), "reservedCommands");
    EXPECT_EQ(ParamOf([&] { gateway.Create(0, 1, "", 0); }), "commandTypeId");
    EXPECT_EQ(ParamOf([&] { gateway.Create(1, 0, "", 0); }), "schemaVersion");
    EXPECT_EQ(ParamOf([&] { gateway.Create(1, 1, "", -1); }), "appliedRevision");
    for (double now : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Nothing is pending, so a valid time would return false here; the error shows that the
        // time is checked before the lookup.
        EXPECT_EQ(ParamOf([&] { gateway.MarkSent(1, now); }), "nowSeconds");
        EXPECT_EQ(ParamOf([&] { gateway.GetDueRetries(now, 1, 5, 16); }), "nowSeconds");
    }
    EXPECT_EQ(ParamOf([&] { gateway.GetDueRetries(0, 0, 5, 16); }), "retryAfterSeconds");
    EXPECT_EQ(ParamOf([&] { gateway.GetDueRetries(0, 1, 0, 16); }), "maxAttempts");
    EXPECT_EQ(ParamOf([&] { gateway.GetDueRetries(0, 1, 5, 0); }), "maxResults");
    // A plain test for values of 0 or less would let NaN through.
    EXPECT_EQ(ParamOf([&] { gateway.HasExhaustedCommand(0, std::nan(""), 5); }), "retryAfterSeconds");
    EXPECT_EQ(ParamOf([&] { gateway.HasExhaustedCommand(0, 1, 0); }), "maxAttempts");
}

TEST(ClientCommandGatewayTest, NumbersCommandsForTheLifeOfTheGateway) {
    ClientCommandGateway gateway("client.1", 2);
    const CommandMessage first = gateway.Create(7, 2, "{}", 40);
    EXPECT_EQ(first, (CommandMessage{"client.1", 1, 40, 7, 2, "{}"}));
    // The second command fills the limit of 2, so the next Create must fail.
    gateway.Create(7, 2, "", 40);
    EXPECT_FALSE(gateway.CanCreate(0));
    try {
        gateway.Create(7, 2, "", 40);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The pending client command limit has been reached.");
    }
    gateway.ResetSessionBoundary();
    EXPECT_EQ(gateway.PendingCount(), 0);
    // With nothing pending, 1 reserved is below the limit of 2, but 2 reserved leaves no room.
    EXPECT_TRUE(gateway.CanCreate(1));
    EXPECT_FALSE(gateway.CanCreate(2));
    // Number 3 shows both that the refused Create used up no number and that the reset did not
    // start the count again.
    EXPECT_EQ(gateway.Create(7, 2, "", 0).CommandSequence, 3u);
    EXPECT_EQ(gateway.NextSequence(), 4u);
}

TEST(ClientCommandGatewayTest, CompletionsByStatus) {
    struct Case {
        std::uint8_t Status;
        ClientCommandCompletion Completion;
    };
    for (const Case c :
         {Case{1, ClientCommandCompletion::Accepted}, Case{2, ClientCommandCompletion::Rejected},
          Case{3, ClientCommandCompletion::DuplicateAccepted}, Case{9, ClientCommandCompletion::Unknown}}) {
        ClientCommandGateway gateway("client.1", 4);
        const auto created = gateway.Create(7, 1, "p", 0);
        std::optional<CommandMessage> answered;
        EXPECT_EQ(gateway.Complete(Result("client.1", 1, c.Status), answered), c.Completion);
        // Holds for status 9 as well: the command is handed back although the completion is
        // Unknown.
        EXPECT_EQ(answered, created);
        EXPECT_EQ(gateway.PendingCount(), 0);  // removed whatever the status
    }
}

TEST(ClientCommandGatewayTest, ForeignOrUnknownResultsAnswerNothing) {
    ClientCommandGateway gateway("client.1", 4);
    gateway.Create(7, 1, "p", 0);
    std::optional<CommandMessage> answered;
    // Ids are compared exactly, so the capital letter makes this another client's result and the
    // command stays pending.
    EXPECT_EQ(gateway.Complete(Result("Client.1", 1, 1), answered), ClientCommandCompletion::Unknown);
    EXPECT_FALSE(answered);
    EXPECT_EQ(gateway.Complete(Result("client.1", 2, 1)), ClientCommandCompletion::Unknown);
    EXPECT_EQ(gateway.PendingCount(), 1);
    EXPECT_EQ(gateway.Complete(Result("client.1", 1, 1)), ClientCommandCompletion::Accepted);
    // The first answer removed the entry, so the same answer again finds nothing.
    EXPECT_EQ(gateway.Complete(Result("client.1", 1, 1)), ClientCommandCompletion::Unknown);
}

// The session router's use: deliver at once, scan every second for retries of
// 1 s, 5 attempts, 16 results, and give up 1 s after the fifth delivery.
TEST(ClientCommandGatewayTest, UnansweredCommandIsSentAtMostFiveTimesAtLeastOneSecondApart) {
    ClientCommandGateway gateway("client.1", 4);
    const auto command = gateway.Create(7, 1, "p", 0);
    EXPECT_FALSE(gateway.MarkSent(99, 0));
    EXPECT_TRUE(gateway.GetDueRetries(100, 1, 5, 16).empty());  // never sent: not a retry

    std::vector<double> sends;
    const double start = 0.3;
    ASSERT_TRUE(gateway.MarkSent(command.CommandSequence, start));
    sends.push_back(start);
    // A negative value stands for not yet exhausted, since valid times start at 0.
    double exhaustedAt = -1;
    // Adding 0.25 to 0.3 over and over rounds, which can leave a gap just below 1.0 and put a
    // resend off to the next step. That is why the gaps below are checked as at least 1.0 and not
    // against fixed times.
    for (double now = start; now < 20; now += 0.25) {
        for (const auto& due : gateway.GetDueRetries(now, 1, 5, 16)) {
            ASSERT_TRUE(gateway.MarkSent(due.Command.CommandSequence, now));
            sends.push_back(now);
        }
        if (exhaustedAt < 0 && gateway.HasExhaustedCommand(now, 1, 5)) {
            exhaustedAt = now;
        }
    }
    ASSERT_EQ(sends.size(), 5u);
    for (std::size_t i = 1; i < sends.size(); ++i) {
        EXPECT_GE(sends[i] - sends[i - 1], 1.0);
    }
    EXPECT_DOUBLE_EQ(exhaustedAt, sends.back() + 1.0);
}

TEST(ClientCommandGatewayTest, DueRetriesInSequenceOrderUpToTheLimit) {
    ClientCommandGateway gateway("client.1", 8);
    for (int i = 0; i < 4; ++i) {
        gateway.MarkSent(gateway.Create(7, 1, "", 0).CommandSequence, 0);
    }
    // At 1.0 this delivery is only 0.5 old, so command 2 is passed over. Commands 1, 3 and 4 are
    // due, and the limit of 2 leaves 1 and 3.
    gateway.MarkSent(2, 0.5);
    const auto due = gateway.GetDueRetries(1.0, 1, 5, 2);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].Command.CommandSequence, 1u);
    EXPECT_EQ(due[1].Command.CommandSequence, 3u);
    EXPECT_EQ(due[0].SendAttempt, 1);
    EXPECT_EQ(due[0].LastSentAtSeconds, 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Commands
