/*
 * Drives the client's price and loan commands through a real client entry, registry and replica,
 * with the tests themselves playing the host. The fixture fills the replica from a snapshot, and
 * MakeReady then binds an authority so that the entry accepts commands. A test issues intents on
 * the runtime, collects what would leave the device with SentCommands, and may feed an answer back
 * into the entry. No commit event is ever applied here, so the mirrored revisions stay at the
 * snapshot's values, and any higher expected revision comes from the runtime's own bookkeeping.
 */
#include "features/economy/client/economy_client_runtime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/economy/shared/economy_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Pellowick::Client::Replication::ClientSyncState;
namespace EconomyJson = Shared::EconomyJson;

// Starts the entry but leaves it unbound, so a test that needs commands accepted must call
// MakeReady first.
class EconomyClientRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration has to come before the freeze on the next line, and both before the entry
        // is initialised and started.
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        Shared::EconomySnapshotDto snapshot;
        snapshot.Balances = {{Shared::EconomyCurrencyId::Primary, 5000}, {Shared::EconomyCurrencyId::Secondary, 0}};
        // The two products have different revisions, 3 and 0, so a test can tell whose revision a
        // command carries. The loan and its revision are left at their defaults.
        snapshot.Prices = {{"product.bread", 400, 3}, {"product.milk", 250, 0}};
        // Loads the mirror through the stage directly, without going through the registry. Stage
        // only parses and checks; the prices become visible to the runtime at Commit.
        auto stage = replica->Stage(EconomyJson::Write(snapshot));
        stage->Commit();
        stage->Dispose();
        // Price and loan intents are refused without a local player id, so it is set for every
        // test.
        runtime.SetLocalPlayerId("guest1");
    }

    // The assertion stops only this helper when it fails, not the test that called it.
    void MakeReady() {
        entry->BindAuthority("host", "session.1", 1, 0, true);
        ASSERT_TRUE(runtime.IsReady());
    }

    // Runs one ClientIntent tick and then empties the entry's outgoing queue. Commands are handed
    // over once, so a second call returns only what was issued since the first.
    std::vector<CommandMessage> SentCommands() {
        entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<CommandMessage> sent;
        CommandMessage message;
        while (entry->TryDequeueCommand(message)) {
            sent.push_back(message);
        }
        return sent;
    }

    // Declaration order matters from here on: the entry is built from the registry, and the
    // runtime from the entry and the replica, so each must be initialised before its user.
    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<EconomyReplica> replica = EconomyReplica::Create();
    // The registry is passed twice because it fills two of the entry's parameters. The catalog
    // text matches the one given to the registry.
    std::shared_ptr<ClientEntry> entry = std::make_shared<ClientEntry>("client.1", registry, registry, "catalog");
    EconomyClientRuntime runtime{entry, replica};
};

TEST_F(EconomyClientRuntimeTest, ChecksItsArguments) {
    try {
        // FAIL is reached only if the constructor returns, so the test needs both the raise and
        // the right parameter name.
        EconomyClientRuntime(nullptr, replica);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "client");
    }
    try {
        EconomyClientRuntime(entry, nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "replica");
    }
}

TEST_F(EconomyClientRuntimeTest, SendsPriceCommandsWithTheRevisionTheReplicaShows) {
    MakeReady();
    ASSERT_TRUE(runtime.TrySetProductPrice("0123456789abcdef0123456789abcdef", "product.bread", 450));
    // 10 cents is accepted here while 9 is refused in a later test, which pins the lower price
    // limit from both sides.
    ASSERT_TRUE(runtime.TrySetProductPrice("req.2", "product.milk", 10));
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 220);
    EXPECT_EQ(sent[0].CommandSchemaVersion, 11);
    std::optional<Shared::SetProductPriceRequestDto> request;
    ASSERT_TRUE(EconomyJson::TryRead(sent[0].Payload, request));
    // The last value, 3, is bread's revision in the snapshot. Milk's command below must carry 0,
    // so the revision is looked up by product.
    EXPECT_EQ(*request,
              (Shared::SetProductPriceRequestDto{"0123456789abcdef0123456789abcdef", "product.bread", 450, 3}));
    ASSERT_TRUE(EconomyJson::TryRead(sent[1].Payload, request));
    EXPECT_EQ(request->ExpectedRevision, 0u);
    // Compares the raw text as well, which fixes the member names and their order on the wire,
    // something the parsed comparison above would not notice.
    EXPECT_EQ(sent[0].Payload,
              R"({"requestId":"0123456789abcdef0123456789abcdef","productId":"product.bread","unitPriceCents":450,)"
              R"("expectedRevision":3})");
}

// Two changes of one product before the first is answered: the second waits for the answer and then expects the
// revision that answer leaves (sent at once with the mirrored revision, the host would refuse it as stale).
TEST_F(EconomyClientRuntimeTest, SendsAProductsPriceChangesOneAfterAnother) {
    MakeReady();
    std::vector<ProductPriceRefusal> refused;
    auto subscription =
        runtime.ProductPriceRefused().Subscribe([&](const ProductPriceRefusal& refusal) { refused.push_back(refusal); });
    // Plays the host's reply. The client instance id and sequence are copied from the sent command
    // so that the entry can match the result to it, and the ClientApplyEarly tick delivers it. A
    // waiting price is queued during that tick, which is why SentCommands is called after each
    // answer.
    const auto answer = [&](const CommandMessage& command, Networking::Protocol::CommandResultStatus status) {
        Networking::Protocol::CommandResultMessage result;
        result.ClientInstanceId = command.ClientInstanceId;
        result.CommandSequence = command.CommandSequence;
        result.Status = status;
        result.Reason = status == Networking::Protocol::CommandResultStatus::Rejected ? "Product price revision changed."
                                                                                      : "";
        ASSERT_TRUE(entry->TryEnqueueCommandResult("host", result, 0));
        entry->Tick(RuntimePhase::ClientApplyEarly, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
    };
    // Reduces a command to its price and expected revision. It uses EXPECT because the ASSERT
    // macros need a function returning void, and falls back to zeros when the payload does not
    // read.
    const auto expected = [](const CommandMessage& command) {
        std::optional<Shared::SetProductPriceRequestDto> request;
        EXPECT_TRUE(EconomyJson::TryRead(command.Payload, request));
        return request ? std::pair(request->UnitPriceCents, request->ExpectedRevision) : std::pair(0, 0u);
    };

    // Bread at 450 is sent with revision 3, 460 waits and is then replaced by 470, and milk at 300
    // goes out alongside. Four accepted intents therefore produce two commands.
    ASSERT_TRUE(runtime.TrySetProductPrice("req.1", "product.bread", 450));
    ASSERT_TRUE(runtime.TrySetProductPrice("req.2", "product.bread", 460));
    ASSERT_TRUE(runtime.TrySetProductPrice("req.3", "product.bread", 470));  // replaces the waiting 460
    ASSERT_TRUE(runtime.TrySetProductPrice("req.4", "product.milk", 300));   // another product goes at once
    auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(expected(sent[0]), std::pair(450, 3u));
    EXPECT_EQ(expected(sent[1]), std::pair(300, 0u));
    // Kept aside because `sent` is overwritten below, while milk's answer is held back until the
    // end.
    const CommandMessage milk = sent[1];
    EXPECT_TRUE(runtime.IsPricePending("product.bread"));

    // Accepted before its commit reached the mirror (still at revision 3): the next one expects 4.
    answer(sent[0], Networking::Protocol::CommandResultStatus::Accepted);
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(expected(sent[0]), std::pair(470, 4u));
    // A refusal is told, and what waited goes with the revision the mirror shows.
    ASSERT_TRUE(runtime.TrySetProductPrice("req.5", "product.bread", 480));
    // The refused command had expected 4, but the mirror still shows 3, so the waiting 480 must go
    // out with 3.
    answer(sent[0], Networking::Protocol::CommandResultStatus::Rejected);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].RequestId, "req.3");
    EXPECT_EQ(refused[0].ProductId, "product.bread");
    EXPECT_EQ(refused[0].Reason, "Product price revision changed.");
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(expected(sent[0]), std::pair(480, 3u));
    // A change to the price just accepted is not sent again; with nothing unanswered the runtime stops listening.
    ASSERT_TRUE(runtime.TrySetProductPrice("req.6", "product.bread", 480));
    answer(sent[0], Networking::Protocol::CommandResultStatus::Accepted);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_FALSE(runtime.IsPricePending("product.bread"));
    EXPECT_EQ(refused.size(), 1u);
    // Milk is the last price command unanswered, so its answer is what lets the subscriber count
    // fall to 0. The test's own subscription is on ProductPriceRefused and does not count here.
    answer(milk, Networking::Protocol::CommandResultStatus::Accepted);
    EXPECT_EQ(entry->CommandCompleted().SubscriberCount(), 0u);
}

// Each call breaks one condition and leaves the others valid, so a False points to a single cause:
// unpriced product, blank request id, space in the product id, price too low, price too high,
// blank player.
TEST_F(EconomyClientRuntimeTest, RefusesPriceCommandsItCannotSendAndQueuesNothing) {
    MakeReady();
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product.eggs", 450));  // not priced
    EXPECT_FALSE(runtime.TrySetProductPrice(" ", "product.bread", 450));
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product bread", 450));
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product.bread", 9));
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product.bread", 1000000));
    runtime.SetLocalPlayerId("");
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product.bread", 450));
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(EconomyClientRuntimeTest, LeavesPriceReadinessToTheEntryButNeedsReadinessForLoans) {
    // The entry has been started but no authority is bound yet, so it is still handshaking.
    ASSERT_EQ(entry->Replication().State(), ClientSyncState::Handshaking);
    EXPECT_FALSE(runtime.IsReady());
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product.bread", 450));  // the entry refuses it
    EXPECT_FALSE(runtime.TryBorrowLoan("req.1", "offer.small"));
    EXPECT_FALSE(runtime.TryRepayLoan("req.1"));

    MakeReady();
    EXPECT_FALSE(runtime.TryBorrowLoan("req.1", "offer small"));
    // Reuses the request id of the refused call above: a refused intent does not use the id up.
    EXPECT_TRUE(runtime.TryBorrowLoan("req.1", "offer.small"));
    EXPECT_TRUE(runtime.TryRepayLoan("req.2"));
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 221);
    EXPECT_EQ(sent[1].CommandTypeId, 222);
    // The revision is 0 because the snapshot in SetUp sets no loan revision.
    EXPECT_EQ(sent[1].Payload, R"({"requestId":"req.2","offerId":"","expectedRevision":0})");
}

TEST_F(EconomyClientRuntimeTest, ForwardsTheEntrysCommandResults) {
    int heard = 0;
    auto subscription = runtime.CommandCompleted().Subscribe([&](const auto&) { ++heard; });
    // The count is read on the entry's event after subscribing through the runtime, which shows
    // that both are the same event and not a relay.
    EXPECT_EQ(entry->CommandCompleted().SubscriberCount(), 1u);
    subscription.Reset();
    EXPECT_EQ(entry->CommandCompleted().SubscriberCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Client
