// The replica and the client runtime in a running room: a real host authority
// with a small restock handler and the inventory snapshot section.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using namespace Testing;
using Server::Commands::AuthorityCommandContext;
using Server::Commands::AuthorityCommandPlan;
using Server::Commands::AuthorityCommandRejection;
using Shared::Testing::Decode;
using Shared::Testing::Encode;

// Restocks one unit per click when the revisions match; its state is a replica of its own.
class TestInventoryAuthority {
public:
    // The host's only copy of the inventory state: requests are checked against it and commits are
    // built from it. It is public so that the test can compare its capture with the client
    // replica's.
    std::shared_ptr<InventoryReplica> Mirror = std::make_shared<InventoryReplica>();

    // The world goes in through the encoded snapshot path, so the mirror holds a decoded copy and
    // does not depend on the caller's object. The stage is committed before it is disposed.
    explicit TestInventoryAuthority(const InventorySnapshotDto& world) {
        auto stage = Mirror->Stage(Encode(world));
        stage->Commit();
        stage->Dispose();
    }

    // The handler and the section keep a reference to this object, so it has to outlive the server
    // entry they are registered with.
    void Register(Server::Entry::AuthorityServerEntry& server) {
        server.Commands().RegisterHandler(std::make_shared<RestockHandler>(*this));
        server.Snapshots().Register(std::make_shared<Section>(*this));
    }

private:
    class RestockHandler final : public Server::Commands::IAuthorityCommandHandler {
    public:
        explicit RestockHandler(TestInventoryAuthority& authority) : _authority(authority) {}
        std::uint16_t CommandTypeId() const override { return InventoryWireContract::RestockCommandTypeId; }
        std::uint16_t SchemaVersion() const override { return InventoryWireContract::SchemaVersion; }
        // Judges a request against the mirror without changing it. A refusal returns early with
        // its reason; an accepted click returns the change as a callback together with the commit
        // event.
        AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
            const auto request = Decode<RestockInventoryRequestDto>(payload);
            auto& mirror = *_authority.Mirror;
            ProductBoxStateDto box;
            ShelfLaneStateDto lane;
            // The optional ids are tested before they are dereferenced. An unreadable payload, a
            // missing id and an unknown box or lane all end as InvalidPayload.
            if (!request || !request->BoxEntityId || !request->LaneId ||
                !mirror.TryGetBox(*request->BoxEntityId, box) ||
                !mirror.TryGetLane(request->ShelfEntityId, *request->LaneId, lane)) {
                return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload);
            }
            // The actor is taken from the command context and not from the payload; it decides
            // whose carry revision is compared and whom the commit names.
            const auto actor = context.TrustedSenderPlayerId();
            // All three revisions must match. The second click of the test carries box 5 and lane
            // 4, one more than the world's 4 and 3, so it passes only after the first commit has
            // reached the mirror.
            if (box.Revision != request->ExpectedBoxRevision || lane.Revision != request->ExpectedLaneRevision ||
                mirror.GetCarry(actor).Revision != request->ExpectedCarryRevision) {
                return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict);
            }
            const auto commit =
                Encode(RestockCommit(mirror.Capture(), box.BoxEntityId, lane.LaneId, 1, request->RequestId, actor));
            // The callback copies the encoded commit because the local is gone once Plan returns.
            // The mirror and the event use the same bytes, so host and client apply an identical
            // change.
            return AuthorityCommandPlan::Accept(
                [this, commit] { _authority.Mirror->Apply(commit); },
                {{InventoryWireContract::CommitEventTypeId, InventoryWireContract::SchemaVersion, commit}});
        }

    private:
        TestInventoryAuthority& _authority;
    };

    class Section final : public Server::Snapshots::IAuthoritySnapshotSectionProvider {
    public:
        explicit Section(const TestInventoryAuthority& authority) : _authority(authority) {}
        std::uint16_t SectionTypeId() const override { return InventoryWireContract::SnapshotSectionTypeId; }
        std::uint16_t SchemaVersion() const override { return InventoryWireContract::SchemaVersion; }
        // Captured when asked, so restocks applied before the call are already part of the
        // section.
        std::string CapturePayload() override { return Encode(_authority.Mirror->Capture()); }

    private:
        const TestInventoryAuthority& _authority;
    };
};

TEST(InventoryClientRuntimeRoomTest, ClicksOnTheHostAreCommittedAndTheRunEnds) {
    // Declared before the bench, which stops the runtime, so that they outlive it.
    TestInventoryAuthority authority(TestWorld());
    auto replica = std::make_shared<InventoryReplica>();
    // The composition and the runtime stay empty until the bench exists: they are built with its
    // network and clock, yet have to be declared before it.
    std::optional<Runtime::RuntimeComposition> composition;
    std::optional<InventoryClientRuntime> runtime;
    Runtime::Testing::RuntimeTestBench bench{Runtime::Testing::BenchNetwork::Development};
    auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(
        Runtime::RuntimeLaunchOptions::CreateHost(Player, "host-instance", "1.0.0", "1", "catalog-a"));
    composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
        options,
        bench.DevelopmentNetwork()->CreateEndpoint(Player, std::string("network.development.") + Player,
                                                   Networking::Loopback::DevelopmentNetworkConditions::Direct()),
        [&](Server::Entry::AuthorityServerEntry& server) { authority.Register(server); },
        [&](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { replica->Register(&registry); },
        bench.Clock()));
    bench.AddKernel("host", composition->Kernel());
    runtime.emplace(composition->Client(), replica);
    runtime->SetLocalPlayerId(Player);
    // The stocking clock is moved by hand and is independent of the bench clock, so the number of
    // steps does not affect how clicks are paced.
    double now = 5.0;
    runtime->SetStockingClockSeconds([&] { return now; });
    std::optional<InventoryRestockPrediction> last;
    int changes = 0;
    auto subscription = runtime->RestockPredictionChanged().Subscribe(
        [&](const std::optional<InventoryRestockPrediction>& p) { last = p, ++changes; });

    int accepted = 0;
    auto completions = runtime->ReliableCommandCompleted().Subscribe(
        [&](const Pellowick::Client::Entry::ClientCommandResultNotification& n) {
            accepted += n.Result.Status == Networking::Protocol::CommandResultStatus::Accepted ? 1 : 0;
        });

    bench.StartAll();
    ASSERT_TRUE(bench.StepUntil([&] { return composition->Server()->Peers().IsReady(Player, "host-instance"); }, 600));
    std::string reason;
    ASSERT_TRUE(composition->Router()->TryStartGameplay("StorePrototype", reason)) << reason;
    ASSERT_TRUE(bench.StepUntil([&] { return runtime->IsReady(); }, 600));
    EXPECT_EQ(replica->Capture(), authority.Mirror->Capture()) << "the snapshot section filled the replica";

    for (const char* id :
         {"0123456789abcdef0123456789abcde1", "0123456789abcdef0123456789abcde2", "0123456789abcdef0123456789abcde3"}) {
        ASSERT_TRUE(runtime->TryRestock(id, "box.held", "shelf.1", "lane.1")) << id;
        // 0.25 s is longer than the default pace of 220 ms, so no click is refused as too early.
        // The bench is not stepped between clicks, so the later ones are sent with predicted
        // revisions.
        now += 0.25;
    }
    // The test has to tick the stocking itself on every step: commits reach the replica as the
    // bench runs, but it is TickStocking that folds them in and ends the prediction.
    ASSERT_TRUE(bench.StepUntil(
        [&] {
            runtime->TickStocking();
            return !runtime->PendingStockingPrediction();
        },
        600));
    ShelfLaneStateDto lane;
    ASSERT_TRUE(replica->TryGetLane("shelf.1", "lane.1", lane));
    // Lane.1 starts with 10 units and the handler moves one per click: 10 + 3 = 13.
    EXPECT_EQ(lane.Quantity, 13);
    EXPECT_EQ(accepted, 3);
    // Each commit raises the lane's revision by one, from 3 to 6, so no click was applied twice or
    // merged with another.
    EXPECT_EQ(lane.Revision, 6u);
    EXPECT_EQ(replica->Capture(), authority.Mirror->Capture());
    EXPECT_EQ(last, std::nullopt);
    // A lower bound, because the number of reconciliations depends on how many ticks the three
    // commits are spread over.
    EXPECT_GE(changes, 5) << "three predictions, at least one reconciliation and the end";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
