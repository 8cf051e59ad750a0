// A shelf lane on the real parts: the inventory client runtime over a replica
// and a client entry (the host's commits and rejections scripted here), a
// product box with its carton presentation, and the product unit layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/shelves/shelf_lane_adapters.hpp"
#include "features/inventory/shelves/shelves_for_tests.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommandResultStatus;
using Networking::Protocol::CommitMessage;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::Testing::Decode;
using Shared::Testing::Encode;

// shelf.1 / lane.1 holds 10 cola (capacity 24); player.1 holds box.held with 20 units.
class ShelfLaneRuntimeTest : public Testing::ShelfSceneTest {
public:
    void SetUp() override {
        ShelfSceneTest::SetUp();
        // The replica has to be registered before the registry is frozen, and both steps come
        // before the entry starts.
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        World = Testing::TestWorld();
        // The world goes in through the replica's stage and commit, so the lane lookup further
        // down already finds shelf.1 / lane.1.
        auto stage = replica->Stage(Encode(World));
        stage->Commit();
        stage->Dispose();
        entry->BindAuthority("host", "session.1", 1, 0, true);
        runtime.SetLocalPlayerId(Testing::Player);
        // The stocking clock follows the engine's unscaled time, so one call to _engine.Step moves
        // click timing and scene animation together.
        runtime.SetStockingClockSeconds([this] { return _engine.Time().UnscaledTime() + 10.0; });

        auto visuals = std::make_shared<ProductUnitLayoutVisuals>();
        // Zero lanes are requested because BuildShelf would give them the counting visuals. This
        // test adds its own lane with the real unit layout.
        auto& fixture = BuildShelf("shelf.1", "shelf.ambient.basic", 0);
        auto& laneObject = fixture.Object().CreateChild("Lane 1");
        laneObject.AddComponent<ShelfLanePresentation>().SetUnitVisuals(visuals);
        Lane = &laneObject.AddComponent<ShelfLaneEntity>();
        Lane->Configure("lane.1", Products, fixture.StorageType());
        Lane->SetNetworkRuntime(&adapter);
        Shared::ShelfLaneStateDto lane;
        ASSERT_TRUE(replica->TryGetLane("shelf.1", "lane.1", lane));
        // The lane starts from the mirrored record, so the view and the replica agree on 10 units
        // before the first click.
        Lane->ApplyNetworkState(&lane);

        auto& boxObject = _engine.CreateObject("Box");
        // The id has to be the one TestWorld uses, since Commit builds its restock for box.held.
        boxObject.AddComponent<Interaction::CarryableEntity>().SetSceneValues(
            "box.held", Interaction::CarryableKind::ProductBox, Testing::Cola, "可乐箱");
        ProductBoxModelParts parts;
        parts.StartsOpen = true;
        parts.ContentRoot = &boxObject.CreateChild("Content");
        boxObject.AddComponent<ProductBoxPresentation>().SetSceneValues(parts);
        Box = &boxObject.AddComponent<ProductBoxEntity>();
        Box->ConfigureCatalog(Products);
        // These 20 units repeat the box record in TestWorld; a different number here would put the
        // scene box out of step with the replica.
        Box->ConfigureState(20, 24, true);
        boxObject.AddComponent<ProductBoxStockingSource>();
        ASSERT_TRUE(Slot->TryCarry(boxObject.GetComponent<Interaction::CarryableEntity>()));
    }
    // The lane lives in the engine scene of the base class, which outlives this class's members.
    // It therefore has to let go of the adapter before the adapter is destroyed.
    void TearDown() override { Lane->SetNetworkRuntime(nullptr); }

    // The restocks the client sent since the last call.
    std::vector<CommandMessage> Sent() {
        // The intent phase is ticked before the queue is drained, so a click made just before this
        // call is included.
        entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<CommandMessage> sent;
        CommandMessage command;
        while (entry->TryDequeueCommand(command)) {
            sent.push_back(command);
        }
        return sent;
    }

    // Plays the host accepting a click. The caller chooses the units, so they need not match the
    // prediction, while the ids come from the sent command. A failed ASSERT leaves only this
    // helper, and the test body runs on.
    void Commit(const CommandMessage& command, std::int32_t units) {
        const auto request = Decode<Shared::RestockInventoryRequestDto>(command.Payload);
        ASSERT_TRUE(request.has_value());
        // The request id is echoed from the decoded command because predictions are looked up by
        // that id.
        const auto commit = Testing::RestockCommit(World, "box.held", "lane.1", units, request->RequestId);
        CommitMessage message;
        // The old revision is read before the increment, so the first commit leads from 0 to 1 and
        // the next from 1 to 2.
        message.PreviousRevision = _revision;
        message.Revision = ++_revision;
        message.ServerTick = _revision;
        // The client instance and sequence tie the commit to the command that caused it.
        message.CauseClientInstanceId = command.ClientInstanceId;
        message.CauseCommandSequence = command.CommandSequence;
        message.Events.push_back(Networking::Protocol::DomainEventRecord{
            Shared::InventoryWireContract::CommitEventTypeId, Shared::InventoryWireContract::SchemaVersion,
            Encode(commit)});
        ASSERT_TRUE(entry->TryEnqueueCommit("host", message, 0));
        // The commit is queued before the accepted result, and the tick inside Answer is the one
        // that processes both. Commit does not tick by itself.
        Answer(command, CommandResultStatus::Accepted);
        // The scene binding hands the committed restock to the lane in the same frame.
        Lane->ApplyCommittedRestock(Slot->HeldEntity()->Object().GetComponent<ProductBoxStockingSource>(),
                                    &*commit.Box, &*commit.Lane, units, [this] { ++Landed; }, commit.RequestId,
                                    commit.ActorPlayerId);
    }

    // Both revisions are the host's current one: 1 after a first commit, still 0 after a refusal,
    // since a refusal changes nothing in the world.
    void Answer(const CommandMessage& command, CommandResultStatus status) {
        CommandResultMessage result;
        result.ClientInstanceId = command.ClientInstanceId;
        result.CommandSequence = command.CommandSequence;
        result.Status = status;
        result.ResultingRevision = _revision;
        result.CurrentRevision = _revision;
        result.ReasonCode = status == CommandResultStatus::Rejected ? 2 : 0;
        ASSERT_TRUE(entry->TryEnqueueCommandResult("host", result, 0));
        entry->Tick(RuntimePhase::ClientApplyEarly, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
    }

    // Members are built in the order they are declared: the entry takes the registry, the runtime
    // takes the entry and the replica, and the adapter refers to the runtime. Reordering them
    // would hand over members that are not yet built.
    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<InventoryReplica> replica = std::make_shared<InventoryReplica>();
    std::shared_ptr<ClientEntry> entry = std::make_shared<ClientEntry>("client.1", registry, registry, "catalog");
    InventoryClientRuntime runtime{entry, replica};
    InventoryClientRuntimeShelfAdapter adapter{runtime};
    Shared::InventorySnapshotDto World;
    ShelfLaneEntity* Lane = nullptr;
    ProductBoxEntity* Box = nullptr;
    int Landed = 0;

private:
    // The scripted host's revision, raised only by Commit.
    std::int64_t _revision = 0;
};

enum class Host { Commits, Refuses };
struct HostCase {
    const char* Name;
    Host Answer;
    // Final counts once the answer is folded in. From 10 on the lane and 20 in the box, an
    // accepted click ends at 11 and 19, and a refused one returns to 10 and 20.
    int LaneAtEnd;
    int BoxAtEnd;
};

// The parameter interface is mixed in because the fixture already derives from the gtest base
// class; TestWithParam would bring in a second one.
class ShelfLaneHostAnswerTest : public ShelfLaneRuntimeTest, public ::testing::WithParamInterface<HostCase> {};

// Follows one click through three stages: the prediction shows at once, a single command goes out,
// and the host's answer either confirms the shown counts or takes them back.
TEST_P(ShelfLaneHostAnswerTest, AClickIsPredictedSentAndSettledByTheHostsAnswer) {
    const auto& c = GetParam();
    // Moves time past the click cooldown, so the interaction is not turned down for coming too
    // early.
    _engine.Step(0.3);
    ASSERT_TRUE(Lane->CanInteract(Slot));
    ASSERT_TRUE(Lane->TryInteract(Slot));
    EXPECT_EQ(Lane->Quantity(), 11);  // shown at once
    EXPECT_EQ(Lane->Presentation()->VisibleUnitCount(), 11);
    EXPECT_EQ(Box->RemainingQuantity(), 19);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].CommandTypeId, 212);
    const auto request = Decode<Shared::RestockInventoryRequestDto>(sent[0].Payload);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->ShelfEntityId, "shelf.1");
    EXPECT_EQ(request->ExpectedLaneRevision, 3u);
    EXPECT_EQ(request->ExpectedBoxRevision, 4u);

    if (c.Answer == Host::Commits) {
        Commit(sent[0], 1);
        EXPECT_EQ(Landed, 1);  // already shown: nothing flies again
    } else {
        Answer(sent[0], CommandResultStatus::Rejected);
    }
    // Both cases still show 11 here. A refusal is not visible until the stocking tick below has
    // folded it in.
    EXPECT_EQ(Lane->Quantity(), 11);
    // The tick settles the prediction, and the step then gives the scene time to follow before the
    // unit visuals are counted.
    runtime.TickStocking();
    _engine.Step(0.6);
    EXPECT_FALSE(Lane->RestockPrediction().has_value());
    EXPECT_EQ(Lane->Quantity(), c.LaneAtEnd);
    EXPECT_EQ(Lane->Presentation()->VisibleUnitCount(), c.LaneAtEnd);
    EXPECT_EQ(Box->RemainingQuantity(), c.BoxAtEnd);
    // The replica is checked as well as the view, so a lane that merely looks right does not pass.
    // After a refusal the mirrored quantity is still 10.
    Shared::ShelfLaneStateDto mirrored;
    ASSERT_TRUE(replica->TryGetLane("shelf.1", "lane.1", mirrored));
    EXPECT_EQ(mirrored.Quantity, c.LaneAtEnd);
}

// The lambda turns each case name into the test's suffix, so names must be unique and hold only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(HostAnswers, ShelfLaneHostAnswerTest,
                         ::testing::Values(HostCase{"Accepted", Host::Commits, 11, 19},
                                           HostCase{"Refused", Host::Refuses, 10, 20}),
                         [](const ::testing::TestParamInfo<HostCase>& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
