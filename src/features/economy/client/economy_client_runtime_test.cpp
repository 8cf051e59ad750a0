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

class EconomyClientRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        Shared::EconomySnapshotDto snapshot;
        snapshot.Balances = {{Shared::EconomyCurrencyId::Primary, 5000}, {Shared::EconomyCurrencyId::Secondary, 0}};
        snapshot.Prices = {{"product.bread", 400, 3}, {"product.milk", 250, 0}};
        auto stage = replica->Stage(EconomyJson::Write(snapshot));
        stage->Commit();
        stage->Dispose();
        runtime.SetLocalPlayerId("guest1");
    }

    void MakeReady() {
        entry->BindAuthority("host", "session.1", 1, 0, true);
        ASSERT_TRUE(runtime.IsReady());
    }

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
    std::shared_ptr<EconomyReplica> replica = EconomyReplica::Create();
    std::shared_ptr<ClientEntry> entry = std::make_shared<ClientEntry>("client.1", registry, registry, "catalog");
    EconomyClientRuntime runtime{entry, replica};
};

TEST_F(EconomyClientRuntimeTest, ChecksItsArguments) {
    try {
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
    ASSERT_TRUE(runtime.TrySetProductPrice("req.2", "product.milk", 10));
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 220);
    EXPECT_EQ(sent[0].CommandSchemaVersion, 11);
    std::optional<Shared::SetProductPriceRequestDto> request;
    ASSERT_TRUE(EconomyJson::TryRead(sent[0].Payload, request));
    EXPECT_EQ(*request,
              (Shared::SetProductPriceRequestDto{"0123456789abcdef0123456789abcdef", "product.bread", 450, 3}));
    ASSERT_TRUE(EconomyJson::TryRead(sent[1].Payload, request));
    EXPECT_EQ(request->ExpectedRevision, 0u);
    EXPECT_EQ(sent[0].Payload,
              R"({"requestId":"0123456789abcdef0123456789abcdef","productId":"product.bread","unitPriceCents":450,)"
              R"("expectedRevision":3})");
}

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
    ASSERT_EQ(entry->Replication().State(), ClientSyncState::Handshaking);
    EXPECT_FALSE(runtime.IsReady());
    EXPECT_FALSE(runtime.TrySetProductPrice("req.1", "product.bread", 450));  // the entry refuses it
    EXPECT_FALSE(runtime.TryBorrowLoan("req.1", "offer.small"));
    EXPECT_FALSE(runtime.TryRepayLoan("req.1"));

    MakeReady();
    EXPECT_FALSE(runtime.TryBorrowLoan("req.1", "offer small"));
    EXPECT_TRUE(runtime.TryBorrowLoan("req.1", "offer.small"));
    EXPECT_TRUE(runtime.TryRepayLoan("req.2"));
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].CommandTypeId, 221);
    EXPECT_EQ(sent[1].CommandTypeId, 222);
    EXPECT_EQ(sent[1].Payload, R"({"requestId":"req.2","offerId":"","expectedRevision":0})");
}

TEST_F(EconomyClientRuntimeTest, ForwardsTheEntrysCommandResults) {
    int heard = 0;
    auto subscription = runtime.CommandCompleted().Subscribe([&](const auto&) { ++heard; });
    EXPECT_EQ(entry->CommandCompleted().SubscriberCount(), 1u);
    subscription.Reset();
    EXPECT_EQ(entry->CommandCompleted().SubscriberCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Client
