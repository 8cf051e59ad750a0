/*
 * Tests the counter at the edges of the 64-bit range on both sides. The authority test pushes
 * commands through the real processor and compares value, result and revision; the replica test
 * applies events inside a registry transaction and then lets the transaction undo them.
 */
#include "core/runtime/development/development_counter_feature.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Runtime::Development {
namespace {

using Server::Commands::AuthorityCommandRejection;

constexpr auto Max = std::numeric_limits<std::int64_t>::max();
constexpr auto Min = std::numeric_limits<std::int64_t>::min();

TEST(DevelopmentCounterTest, DeltaThatWouldOverflowTheCounterIsRefused) {
    Server::Entry::AuthorityServerEntry server(std::nullopt, 4, 15.0, 64, 1 << 20);
    DevelopmentCounterAuthority counter;
    ConfigureDevelopmentCounterAuthority(server, counter);
    // The commands below are sent as this peer, so it is taken through the handshake and marked
    // ready first.
    server.Peers().BeginHandshake("guest", "guest-instance", 0.0, false, "hello-1");
    server.Peers().MarkReady("guest", "guest-instance", 0);
    auto& processor = server.Commands();

    struct Case {
        std::int64_t Start;
        std::int64_t Delta;
        bool Accepted;
        std::int64_t End;
    };
    // Covers both ends of the range, with sums that just fit beside sums that just do not. In a
    // refused case End equals Start; the last row adds the two extremes, which gives -1.
    const Case cases[] = {
        {1, Max, false, 1},  // would wrap negative
        {0, Max, true, Max},
        {Max - 1, 1, true, Max},
        {Max, 1, false, Max},
        {-1, Min, false, -1},
        {0, Min, true, Min},
        {Min, -1, false, Min},
        {Min, Max, true, -1},
    };
    // Not reset between cases, because all the commands come from the same client instance and
    // each needs a new number.
    std::uint64_t sequence = 0;
    for (const auto& c : cases) {
        // Written directly, not by a command, so the revision read next is not affected.
        counter.Value = c.Start;
        const auto revision = processor.Revision();
        AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
        ASSERT_TRUE(processor.TryEnqueue(
            {"guest",
             Networking::Protocol::CommandMessage{"guest-instance", ++sequence, 0, DevelopmentCounterCommand, 1,
                                                  DevelopmentCounterDeltaPayload(c.Delta)},
             static_cast<std::int64_t>(sequence), 1.0},
            rejection));
        processor.SealInbox();
        processor.ProcessSealed(static_cast<std::int64_t>(sequence), true);
        Server::Commands::AuthorityCommandResultDispatch dispatch;
        ASSERT_TRUE(processor.TryDequeueResult(dispatch));
        Networking::Protocol::CommitMessage commit;
        // Empties the commit queue so that nothing from this case is left for the next one.
        while (processor.TryDequeueCommit(commit)) {
        }

        EXPECT_EQ(counter.Value, c.End) << c.Start << " + " << c.Delta;
        EXPECT_EQ(dispatch.Result.Status == Networking::Protocol::CommandResultStatus::Accepted, c.Accepted)
            << c.Start << " + " << c.Delta;
        // An accepted command raises the revision by exactly one; a refused one leaves it alone.
        EXPECT_EQ(processor.Revision(), revision + (c.Accepted ? 1 : 0));
        if (!c.Accepted) {
            EXPECT_EQ(dispatch.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::Conflict));
        }
    }
    // The overflows were refused while planning, so no error came out of applying a plan.
    EXPECT_FALSE(processor.IsFaulted());
}

TEST(DevelopmentCounterTest, EventThatWouldOverflowAReplicaIsMalformed) {
    Client::Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(),
                                                        "catalog");
    DevelopmentCounterReplica replica;
    replica.Value = Max;
    ConfigureDevelopmentCounterReplica(registry, replica);
    // Registration comes first, then the freeze, then the transaction.
    registry.FreezeRegistrations();
    auto transaction = registry.BeginTransaction();
    EXPECT_THROW(transaction->Apply({DevelopmentCounterEvent, 1, DevelopmentCounterDeltaPayload(1)}),
                 Foundation::InvalidDataError);
    // The failed event left no partial change, and the same transaction goes on to take another
    // event.
    EXPECT_EQ(replica.Value, Max);
    EXPECT_EQ(replica.EventsSinceSnapshot, 0);
    // The largest value plus the smallest is -1, so this event fits.
    transaction->Apply({DevelopmentCounterEvent, 1, DevelopmentCounterDeltaPayload(Min)});
    EXPECT_EQ(replica.Value, -1);
    // Disposed without a commit, so the applied event is undone: -1 minus the smallest value is
    // the largest again.
    transaction->Dispose();
    EXPECT_EQ(replica.Value, Max);  // undone
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Development
