// The delivery stack driven by a real inventory mirror, as the scene binding drives it: every stacked box of a
// snapshot is tracked, a commit's box that left the stack is removed and the boxes above it are lowered.

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"
#include "features/inventory/ui/delivery/delivery_test_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Features::Inventory::Client::Testing;  // NOLINT(google-build-using-namespace)
using Features::Inventory::Shared::InventoryCommitDto;
using Features::Inventory::Shared::Testing::Encode;

// Wires a replica to the views with two subscriptions, so that the tests act on the replica and
// read the outcome from the views.
class DeliveryStackReplicaTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& closed = _engine.CreateObject("Closed");
        closed.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
            Testing::ColouredMaterial("cardboard", Engine::Vec4(0.7f, 0.5f, 0.3f, 1.0f)));
        DeliveryCartonTemplate description;
        description.ClosedVisual = &closed;
        description.LabelList = "product.cola";
        // The views must exist before the first stage is committed below, because the callbacks
        // use them without a null check.
        _views = std::make_unique<DeliveryStackViews>(description, _engine.Time(), _sink);
        _snapshot = _replica->SnapshotApplied().Subscribe([this] {
            // Boxes that the new snapshot no longer holds would stay tracked without this.
            _views->Clear();
            for (const auto& box : _replica->Capture().Boxes) {
                if (box.DeliveryColumn > 0) {
                    // Passing false puts the box straight at its resting place, with no fall.
                    _views->Track(box, false);
                }
            }
        });
        _commits = _replica->CommitApplied().Subscribe([this](const InventoryCommitDto& commit) {
            const double now = _engine.Time().RealtimeSinceStartup();
            // Column 0 marks a box that stands in no delivery column, so a commit that carries
            // such a box takes it off the stack. Remove does nothing for a box that was not
            // tracked.
            if (commit.Box.has_value() && commit.Box->DeliveryColumn == 0) {
                _views->Remove(commit.Box->BoxEntityId);
            }
            for (const auto& id : commit.LoweredBoxes) {
                _views->Lower(id, now);
            }
        });
        // Subscribing comes first, so this commit already reaches the snapshot callback and fills
        // the stack before a test body starts.
        auto stage = _replica->Stage(Encode(TestWorld()));
        stage->Commit();
        stage->Dispose();
    }

    std::shared_ptr<Features::Inventory::Client::InventoryReplica> _replica =
        std::make_shared<Features::Inventory::Client::InventoryReplica>();
    std::shared_ptr<Testing::RecordingDrawSink> _sink = std::make_shared<Testing::RecordingDrawSink>();
    std::unique_ptr<DeliveryStackViews> _views;
    // Members are destroyed in reverse order of declaration, so both subscriptions go before the
    // views and the replica that their callbacks use.
    Foundation::Subscription _snapshot;
    Foundation::Subscription _commits;
};

TEST_F(DeliveryStackReplicaTest, ABoxTakenFromAColumnLeavesItAndTheBoxesAboveComeDownOneTier) {
    // Five boxes in column 3 and one in column 4.
    EXPECT_EQ(_views->TrackedCount(), 6u);
    EXPECT_EQ(_views->ColumnBoxIds(3),
              (std::vector<std::string>{"box.col.1", "box.col.2", "box.col.3", "box.col.4", "box.col.5"}));
    EXPECT_EQ(_views->ColumnBoxIds(4), (std::vector<std::string>{"box.col.other"}));

    // Keeps the state from before the pickup, both to build the commit's box and to compare
    // heights afterwards.
    const auto before = _replica->Capture();
    auto commit = TestCommit(Features::Inventory::Shared::InventoryOperationKind::Pickup, OtherPlayer, "pick.3");
    commit.Box = BoxIn(before, "box.col.3");
    // This is the value that makes the commit callback remove the box.
    commit.Box->DeliveryColumn = 0;
    commit.Box->HeldByPlayerId = OtherPlayer;
    commit.Box->Revision += 1;
    commit.CarrySlot = Features::Inventory::Shared::PlayerCarryStateDto{
        OtherPlayer, "box.col.3", Features::Inventory::Shared::NetworkCarryableKind::ProductBox, Cola, 2};
    (void)_replica->Apply(Encode(commit));

    // The remaining ids keep their order from the bottom up, with the gap closed.
    EXPECT_EQ(_views->ColumnBoxIds(3), (std::vector<std::string>{"box.col.1", "box.col.2", "box.col.4", "box.col.5"}));
    Features::Inventory::Shared::ProductBoxStateDto mirrored;
    ASSERT_TRUE(_replica->TryGetBox("box.col.4", mirrored));
    // The replica and the views lower the box separately, so equal heights show that both moved it
    // by the same step.
    EXPECT_FLOAT_EQ(_views->Find("box.col.4")->Position().Y, mirrored.Position().Y);
    // This box is below the gap and must not move.
    EXPECT_FLOAT_EQ(_views->Find("box.col.2")->Position().Y, BoxIn(before, "box.col.2").Position().Y);

    // A new snapshot replaces the stack.
    auto stage = _replica->Stage(Encode(TestWorld()));
    stage->Commit();
    stage->Dispose();
    // The same world is staged again, so box.col.3 is back in its column.
    EXPECT_EQ(_views->ColumnBoxIds(3).size(), 5u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
