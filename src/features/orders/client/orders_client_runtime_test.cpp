/*
 * Tests the order sender against a real client entry that is started and bound to a host but has
 * no network behind it. Intents wait in the entry until a tick of the client-intent phase turns
 * them into command messages, which the tests then take out and compare with the requests.
 */
#include "features/orders/client/orders_client_runtime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/client/orders_replica.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::CartEditKind;
using Shared::CheckoutCartRequest;
using Shared::EditOrderCartRequest;
namespace OrdersJson = Shared::OrdersJson;

class OrdersClientRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        // The entry is initialised, started and bound to a host, in that order, before a test
        // submits anything.
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        entry->BindAuthority("host", "session.1", 1, 0, true);
    }

    // Ticks once, then empties the outgoing queue, so each call returns only the commands sent
    // since the previous one.
    std::vector<CommandMessage> SentCommands() {
        entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<CommandMessage> sent;
        CommandMessage message;
        while (entry->TryDequeueCommand(message)) {
            sent.push_back(message);
        }
        return sent;
    }

    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<OrdersReplica> replica = OrdersReplica::Create();
    // The final 2 is the number of intents that can wait, which the last test fills.
    std::shared_ptr<ClientEntry> entry = std::make_shared<ClientEntry>("client.1", registry, registry, "catalog", 2);
    // Declared after entry because it is built from it.
    OrdersClientRuntime runtime{entry};
};

TEST_F(OrdersClientRuntimeTest, NeedsAClient) {
    try {
        OrdersClientRuntime missing(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "client");
    }
    // Compares addresses: the runtime hands out the entry's own event, not one of its own.
    EXPECT_EQ(&runtime.CommandCompleted(), &entry->CommandCompleted());
}

TEST_F(OrdersClientRuntimeTest, SendsEachIntentWithItsRecordAndTheRevisionsGiven) {
    ASSERT_TRUE(runtime.TryPlace("req.1", "milk", 2, 600));
    // A total of 0 is sent like any other; this side does not judge the quote.
    ASSERT_TRUE(runtime.TryPlace("req.2", "ice", 1, 0));
    // Draining here frees both places in the queue for the checkout and the edit below.
    auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 250);
    EXPECT_EQ(sent[0].CommandSchemaVersion, 6);
    // Pins the exact wire text, so renaming a short key or changing the field order fails here.
    EXPECT_EQ(sent[0].Payload, R"({"r":"req.1","p":"milk","n":2,"quote":600})");
    std::optional<Shared::PlaceOrderRequest> place;
    ASSERT_TRUE(OrdersJson::TryRead(sent[1].Payload, place));
    EXPECT_EQ(place, (Shared::PlaceOrderRequest{"req.2", "ice", 1, 0}));

    // The 7 here and in the edit is the revision the caller saw; it must reach the payload
    // unchanged.
    const CheckoutCartRequest checkout{7u, std::string("cart.1"), std::vector<Shared::CartLine>{{"milk", 2}}, true, 660};
    const EditOrderCartRequest edit{std::string("edit.1"), 7u, CartEditKind::AdjustQuantity, std::string("milk"), -1,
                                    false};
    ASSERT_TRUE(runtime.TryCheckout(checkout));
    ASSERT_TRUE(runtime.TryEditCart(edit));
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 251);
    EXPECT_EQ(sent[1].CommandTypeId, 252);
    EXPECT_EQ(sent[0].CommandSchemaVersion, 6);
    EXPECT_EQ(sent[1].CommandSchemaVersion, 6);
    EXPECT_EQ(sent[0].Payload, OrdersJson::Write(checkout));
    EXPECT_EQ(sent[1].Payload, OrdersJson::Write(edit));
    std::optional<EditOrderCartRequest> read;
    ASSERT_TRUE(OrdersJson::TryRead(sent[1].Payload, read));
    EXPECT_EQ(read, edit);
}

TEST_F(OrdersClientRuntimeTest, AnIntentTheClientDoesNotTakeAnswersFalseAndSendsNothing) {
    ASSERT_TRUE(runtime.TryPlace("req.1", "milk", 1, 300));
    ASSERT_TRUE(runtime.TryPlace("req.2", "milk", 1, 300));
    // No tick has run since the two orders were accepted, so both still occupy the queue.
    EXPECT_FALSE(runtime.TryEditCart(EditOrderCartRequest{std::string("edit.1"), 0u, CartEditKind::SetExpress,
                                                          std::nullopt, 0, true}));  // queue of two is full
    // The tick sends the two accepted orders only; the refused edit was not kept for later.
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 250);
    EXPECT_EQ(sent[1].CommandTypeId, 250);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client
