/*
 * Drives an InventoryReplica through the JSON payloads it would receive and compares its captured
 * state, its events and its cart queries with expected values. The fixture installs TestWorld()
 * before each test, and then records raised events as strings in a journal, so a test can check
 * how many events fired and in which order as well as the resulting state. Snapshots go through
 * Stage, Commit, Rollback and Dispose; commits go through Apply, which returns an undo action.
 * Many tests capture the state first and require an equal capture after a refusal, a rollback or
 * an undo. One test runs the replica inside a registry transaction to check that a later failure
 * also takes back an earlier event.
 */
#include "features/inventory/client/inventory_replica.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using namespace Testing;
using Kind = InventoryOperationKind;
using Shared::Testing::Encode;

// The message of an InvalidOperationError, "data" for an InvalidDataError, or "" without an error.
std::string Failure(const std::function<void()>& action) {
    // An InvalidDataError is reduced to the fixed word "data", so the tables below do not depend
    // on a parser's wording, while an InvalidOperationError keeps its exact message. Another
    // exception type passes through and fails the test. An error whose message is empty would look
    // the same as success.
    try {
        action();
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    } catch (const Foundation::InvalidDataError&) {
        return "data";
    }
    return {};
}

// Shared starting point: a replica that already holds TestWorld(), with a journal of what it
// raises afterwards. Tests clear the journal after their own set-up so that it holds only the
// events of the step under test.
class InventoryReplicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The world goes in before the subscriptions are made, so the "snapshot" of this first
        // install is not in the journal.
        Install(TestWorld());
        _subscriptions.push_back(replica->CommitApplied().Subscribe(
            [this](const InventoryCommitDto& c) { journal.push_back("commit " + c.RequestId); }));
        _subscriptions.push_back(replica->SnapshotApplied().Subscribe([this] { journal.push_back("snapshot"); }));
    }

    // Runs the full stage life cycle from encoded JSON, so the world passes the same decoding and
    // validation as a received snapshot. It may be called again within a test to reset the
    // replica.
    void Install(const InventorySnapshotDto& world) {
        auto stage = replica->Stage(Encode(world));
        stage->Commit();
        stage->Dispose();
    }

    InventoryReplica::UndoAction Apply(const InventoryCommitDto& commit) { return replica->Apply(Encode(commit)); }

    ShelfLaneStateDto Lane(const std::string& laneId) const {
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing lane
        // records a failure and the default lane is returned.
        ShelfLaneStateDto lane;
        EXPECT_TRUE(replica->TryGetLane("shelf.1", laneId, lane));
        return lane;
    }

    std::shared_ptr<InventoryReplica> replica = std::make_shared<InventoryReplica>();
    std::vector<std::string> journal;
    // Keeps the subscriptions for the length of the test. Members are destroyed in reverse order,
    // so these go before the journal that the callbacks write to.
    std::vector<Foundation::Subscription> _subscriptions;
};

TEST_F(InventoryReplicaTest, RegistersAsApplierOfEvent310AndConsumerOfSection410) {
    EXPECT_EQ(replica->EventTypeId(), 310);
    EXPECT_EQ(replica->SectionTypeId(), 410);
    EXPECT_EQ(replica->SchemaVersion(), 31);
    Pellowick::Client::Replication::ClientReplicaRegistry registry(
        std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    replica->Register(&registry);
    // Registering once makes the replica reachable as snapshot consumer under its section id, and
    // the registry hands back the same shared object.
    EXPECT_EQ(registry.TryGetSnapshotConsumer(410), replica);
    // Caught by hand because the test also checks which parameter the error names, which
    // EXPECT_THROW cannot do.
    try {
        replica->Register(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "registry");
    }
    // This replica lives on the stack and no shared_ptr owns it. Register refuses that with an
    // InvalidOperationError, so a replica has to be created through a shared_ptr before it is
    // registered.
    InventoryReplica unshared;
    EXPECT_THROW(unshared.Register(&registry), Foundation::InvalidOperationError);
}

TEST_F(InventoryReplicaTest, ANewReplicaIsEmptyAtFullCapacity) {
    // A replica without a snapshot equals a default InventorySnapshotDto, whose capacity is 100
    // percent rather than 0, so base shelf capacities apply unscaled.
    const auto empty = InventoryReplica().Capture();
    EXPECT_EQ(empty, InventorySnapshotDto{});
    EXPECT_EQ(empty.ShelfCapacityPercent, 100);
}

TEST_F(InventoryReplicaTest, RefusesSnapshotsTheValidationRefusesAndKeepsItsState) {
    const auto before = replica->Capture();
    journal.clear();
    // An empty payload and a JSON null both count as a missing snapshot and share one message with
    // a percentage that ValidPercent refuses, here 90. Broken JSON and a member of the wrong type
    // fail earlier, while decoding, and come out as "data".
    const struct {
        std::string payload;
        std::string failure;
    } cases[] = {
        {"", "Inventory snapshot is missing or capacity invalid."},
        {"null", "Inventory snapshot is missing or capacity invalid."},
        {R"({"shelfPercent":90})", "Inventory snapshot is missing or capacity invalid."},
        {"{", "data"},
        {R"({"boxes":7})", "data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Failure([&] { replica->Stage(c.payload); }), c.failure) << c.payload;
    }
    // A box listed twice decodes well and is refused only by validation. The test asks just for
    // some error, because which of the duplicate checks speaks first is not the point here.
    auto repeated = TestWorld();
    repeated.Boxes.push_back(repeated.Boxes.front());
    EXPECT_NE(Failure([&] { replica->Stage(Encode(repeated)); }), "");
    EXPECT_EQ(replica->Capture(), before);
    EXPECT_TRUE(journal.empty());
}

TEST_F(InventoryReplicaTest, AStageReplacesTheStateOnCommitAndPutsItBackOnRollback) {
    const auto before = replica->Capture();
    auto next = TestWorld();
    next.Boxes = {next.Boxes[2], next.Boxes[1]};  // a snapshot keeps its own order
    // The shortened box list no longer contains box.held. A carry slot that still named it would
    // be refused as dangling, so the slots have to go as well.
    next.CarrySlots.clear();
    next.Shelves[0].Lanes[1].Capacity = 7;  // normalised: unlabelled lanes have capacity 0
    journal.clear();

    // Stage decodes and validates but installs nothing; the new world becomes visible only with
    // Commit.
    auto stage = replica->Stage(Encode(next));
    EXPECT_EQ(replica->Capture(), before) << "staging leaves the live state alone";
    stage->Commit();
    const auto installed = replica->Capture();
    ASSERT_EQ(installed.Boxes.size(), 2u);
    EXPECT_EQ(installed.Boxes[0].BoxEntityId, "box.col.2");
    EXPECT_EQ(installed.Shelves[0].Lanes[1].Capacity, 0);
    EXPECT_FALSE(replica->GetBoxInStorageSlot("player.handcart.slot.1")) << "the slot index follows the snapshot";
    // Rollback after Commit restores the previous world together with its slot index, so the box
    // in the first cart slot is found again.
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), before);
    EXPECT_EQ(replica->GetBoxInStorageSlot("player.handcart.slot.1")->BoxEntityId, "box.cart.a");
    // A second Rollback has nothing left to restore. The journal shows it: one "snapshot" comes
    // from Commit and one from the first Rollback, and no third follows.
    stage->Rollback();
    stage->Dispose();
    EXPECT_EQ(journal, (std::vector<std::string>{"snapshot", "snapshot"}));

    journal.clear();
    auto unused = replica->Stage(Encode(next));
    unused->Rollback();
    unused->Dispose();
    EXPECT_EQ(replica->Capture(), before);
    EXPECT_TRUE(journal.empty()) << "rolling back a stage never committed does nothing";
}

TEST_F(InventoryReplicaTest, QueriesHandOutCopies) {
    // The captured snapshot, the box and the lane are changed locally and then read again. The
    // replica still has to report 20 units in the box and 10 in the lane, so a caller cannot alter
    // the mirror through a result.
    auto captured = replica->Capture();
    captured.Boxes.clear();
    ProductBoxStateDto box;
    ASSERT_TRUE(replica->TryGetBox("box.held", box));
    box.RemainingQuantity = 0;
    auto lane = Lane("lane.1");
    lane.Quantity = 0;
    EXPECT_NE(replica->Capture(), captured);
    ASSERT_TRUE(replica->TryGetBox("box.held", box));
    EXPECT_EQ(box.RemainingQuantity, 20);
    EXPECT_EQ(Lane("lane.1").Quantity, 10);
    EXPECT_EQ(replica->Capture().Boxes.size(), TestWorld().Boxes.size());

    NetworkCarryableStateDto carryable;
    // TryGetCarryable also answers for product boxes by presenting the box as a carryable, with
    // the product as content. TryGetWorldCarryable looks only among the world carryables, so the
    // same id fails there.
    ASSERT_TRUE(replica->TryGetCarryable("box.held", carryable));
    EXPECT_EQ(carryable.Kind, NetworkCarryableKind::ProductBox);
    EXPECT_EQ(carryable.ContentId, Cola);
    EXPECT_EQ(carryable.HeldByPlayerId, Player);
    EXPECT_EQ(carryable.Revision, 4u);
    EXPECT_EQ(carryable.Physics, BoxIn(TestWorld(), "box.held").Physics);
    EXPECT_FALSE(carryable.IsStored);
    EXPECT_FALSE(replica->TryGetCarryable("box.none", carryable));
    EXPECT_FALSE(replica->TryGetWorldCarryable("box.held", carryable)) << "a box is no world carryable";
    EXPECT_FALSE(replica->TryGetLane("shelf.1", "lane.9", lane));
    EXPECT_FALSE(replica->TryGetLane("shelf.9", "lane.1", lane));

    EXPECT_EQ(replica->GetCarry(Player).HeldEntityId, "box.held");
    // A player without a carry slot gets an empty hand at revision 0 instead of an error.
    // ProductBox is the kind that stands for an empty hand, as ValidateCarry also sets it.
    EXPECT_EQ(replica->GetCarry("player.9"),
              (PlayerCarryStateDto{"player.9", "", NetworkCarryableKind::ProductBox, "", 0}));
    EXPECT_EQ(replica->EffectiveShelfCapacity(24), 24);
}

TEST_F(InventoryReplicaTest, RefusedCommitsChangeNothingAndRaiseNothing) {
    const auto world = TestWorld();
    // Each commit starts out acceptable and gets one wrong detail, so the expected message belongs
    // to that detail. Here the lane revision is one higher than the step the restock should
    // produce.
    auto staleLane = RestockCommit(world, "box.held", "lane.1", 1, "r.1");
    staleLane.Lane->Revision += 1;
    auto missingLane = CustomerTakeCommit(world, "lane.1");
    missingLane.Lane->LaneId = "lane.9";
    auto unknownBox = RestockCommit(world, "box.held", "lane.1", 1, "r.1");
    unknownBox.Box->SetBoxEntityId("box.none");
    const struct {
        std::string name;
        std::string payload;
        std::string failure;
    } cases[] = {
        {"empty", "", "Inventory commit is incomplete."},
        {"null", "null", "Inventory commit is incomplete."},
        {"not JSON", "{\"rid\":", "data"},
        {"wrong member type", R"({"rid":5})", "data"},
        {"stale lane revision", Encode(staleLane), "Invalid player shelf transfer."},
        {"customer take on a missing lane", Encode(missingLane), "Inventory commit targets an unknown shelf lane."},
        {"unknown box", Encode(unknownBox), "Inventory transfer changed box provenance."},
    };
    // One capture serves all the cases. Comparing after every refusal would expose a commit that
    // had changed a box or lane before it failed.
    const auto before = replica->Capture();
    journal.clear();
    for (const auto& c : cases) {
        EXPECT_EQ(Failure([&] { replica->Apply(c.payload); }), c.failure) << c.name;
        EXPECT_EQ(replica->Capture(), before) << c.name;
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(InventoryReplicaTest, AppliesACommitAndRaisesCommitAppliedOnceWithACopy) {
    const auto commit = RestockCommit(TestWorld(), "box.held", "lane.1", 2, "r.1");
    std::vector<InventoryCommitDto> heard;
    // A second subscriber beside the journal keeps the whole commit, so its content can be
    // compared as well as its request id.
    auto subscription = replica->CommitApplied().Subscribe([&](const InventoryCommitDto& c) { heard.push_back(c); });
    journal.clear();
    const auto undo = Apply(commit);
    ASSERT_TRUE(undo);
    // An applied commit raises only its own event. "snapshot" is left to installs, rollbacks and
    // undos, which replace state without a commit.
    EXPECT_EQ(journal, std::vector<std::string>{"commit r.1"});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], commit);
    // The commit carries the resulting lane, box and carry slot, not differences, so the mirror
    // must equal those records field by field.
    EXPECT_EQ(Lane("lane.1"), *commit.Lane);
    ProductBoxStateDto box;
    ASSERT_TRUE(replica->TryGetBox("box.held", box));
    EXPECT_EQ(box, *commit.Box);
    EXPECT_EQ(replica->GetCarry(Player), *commit.CarrySlot);
}

TEST_F(InventoryReplicaTest, TakingABoxOutOfADeliveryColumnLowersTheBoxesAboveIt) {
    // Taking box.col.3 lowers boxes 4 and 5 only; the ones beneath stay. Taking the top box, or
    // box.col.other, lowers nothing.
    const struct {
        std::string box;
        std::vector<std::string> lowered;
    } cases[] = {
        {"box.col.1", {"box.col.2", "box.col.3", "box.col.4", "box.col.5"}},
        {"box.col.3", {"box.col.4", "box.col.5"}},
        {"box.col.5", {}},
        {"box.col.other", {}},
    };
    for (const auto& c : cases) {
        // Starts each case from the full column again, because the previous pickup removed a box
        // from it and moved others.
        Install(TestWorld());
        const auto before = replica->Capture();
        auto commit = TestCommit(Kind::Pickup, OtherPlayer, "pick." + c.box);
        commit.Box = BoxIn(before, c.box);
        // The carried box leaves its column, gets a holder and moves on one revision. The carry
        // slot below must name the same box, so that holder and slot agree.
        commit.Box->DeliveryColumn = 0;
        commit.Box->HeldByPlayerId = OtherPlayer;
        commit.Box->Revision += 1;
        commit.CarrySlot = PlayerCarryStateDto{OtherPlayer, c.box, NetworkCarryableKind::ProductBox, Cola, 2};
        // The test does not fill LoweredBoxes in the commit it sends. The list is read from the
        // event, where the replica reports which boxes it moved.
        std::vector<std::string> lowered;
        auto subscription =
            replica->CommitApplied().Subscribe([&](const InventoryCommitDto& c2) { lowered = c2.LoweredBoxes; });
        Apply(commit);
        EXPECT_EQ(lowered, c.lowered) << c.box;
        for (const auto& was : before.Boxes) {
            ProductBoxStateDto now;
            ASSERT_TRUE(replica->TryGetBox(was.BoxEntityId, now));
            if (was.BoxEntityId == c.box) {
                EXPECT_EQ(now, *commit.Box);
                continue;
            }
            const bool isLowered = std::find(c.lowered.begin(), c.lowered.end(), was.BoxEntityId) != c.lowered.end();
            // Each lowered box drops by one step of 0.38 however many boxes stood above the taken
            // one, and every other box keeps its height.
            EXPECT_FLOAT_EQ(now.Position().Y, was.Position().Y - (isLowered ? 0.38f : 0.0f)) << was.BoxEntityId;
            // Lowering follows from the pickup and does not count as a change of the box, so its
            // revision stays and later commits can still build on it.
            EXPECT_EQ(now.Revision, was.Revision);
        }
    }
}

TEST_F(InventoryReplicaTest, ApplyingEachKindOfChangeKeepsTheListsSortedAndTheSlotIndexCurrent) {
    // The commits below all run on one replica without a reset, so each has to fit the state left
    // by those before it. Records taken from this world value are still current only for boxes no
    // earlier step has touched.
    const auto world = TestWorld();
    // A new shelf and a new box sort in by id.
    auto shelf = TestCommit(Kind::ShelfCreated, Player, "s.1");
    // "shelf.0" sorts before "shelf.1", and "box.aaa" before the other box ids, so both must
    // appear at the front although they arrived last.
    shelf.ShelfEntityId = "shelf.0";
    shelf.Shelf = ShelfFixtureStateDto{"shelf.0", InventoryStorageType::Ambient, {0, 0, 0}, {{"lane.1", "", 0, 0, 0}}};
    Apply(shelf);
    auto delivered = TestCommit(Kind::BoxCreated, "@authority", "d.1");
    delivered.Box = TestBox("box.aaa", Cola, 24);
    delivered.Box->BoxStorageSlotId = "rack.1.slot.1";
    Apply(delivered);
    auto state = replica->Capture();
    EXPECT_EQ(state.Shelves.front().ShelfEntityId, "shelf.0");
    EXPECT_EQ(state.Boxes.front().BoxEntityId, "box.aaa");
    EXPECT_EQ(replica->GetBoxInStorageSlot("rack.1.slot.1")->BoxEntityId, "box.aaa");

    // A cart box stored in a rack leaves its cart slot.
    auto stored = TestCommit(Kind::CartBoxStored, Player, "c.1");
    stored.Box = BoxIn(world, "box.cart.c");
    stored.Box->BoxStorageSlotId = "rack.1.slot.2";
    stored.Box->Revision += 1;
    stored.Box->SetPhysicsOwnershipEpoch(2);
    Apply(stored);
    // Both directions of the slot index are checked: the old cart slot must be empty and the new
    // rack slot must find the box. An index that only added entries would fail the first check.
    EXPECT_FALSE(replica->GetBoxInStorageSlot("player.handcart.slot.4"));
    EXPECT_EQ(replica->GetBoxInStorageSlot("rack.1.slot.2")->BoxEntityId, "box.cart.c");

    // Emptied cart boxes go at once and leave the index.
    auto disposal = TestCommit(Kind::CartEmptyBoxesDisposed, Player, "x.1");
    // This operation takes a list of box ids, while BoxDisposed further down uses the single
    // RemovedBoxEntityId and needs a carry slot because the box was in a hand.
    disposal.RemovedBoxEntityIds = std::vector<std::string>{"box.cart.b"};
    disposal.DisposalBinEntityId = "bin.1";
    Apply(disposal);
    ProductBoxStateDto box;
    EXPECT_FALSE(replica->TryGetBox("box.cart.b", box));
    EXPECT_FALSE(replica->GetBoxInStorageSlot("player.handcart.slot.3"));

    // The held box thrown away empties the hand.
    auto thrown = TestCommit(Kind::BoxDisposed, Player, "x.2");
    thrown.RemovedBoxEntityId = "box.held";
    thrown.DisposalBinEntityId = "bin.1";
    thrown.CarrySlot = PlayerCarryStateDto{Player, "", NetworkCarryableKind::ProductBox, "", 3};
    Apply(thrown);
    EXPECT_FALSE(replica->TryGetBox("box.held", box));
    EXPECT_EQ(replica->GetCarry(Player).Revision, 3u);

    // A capacity upgrade re-rates the labelled lanes.
    auto upgrade = TestCommit(Kind::ShelfCapacityUpgraded, "@authority", "u.1");
    // The base capacity of 24 at 125 percent gives 24 * 125 / 100 = 30. The unlabelled lane.2 has
    // no product to rate and stays at 0.
    upgrade.ShelfCapacityPercent = 125;
    Apply(upgrade);
    EXPECT_EQ(replica->Capture().ShelfCapacityPercent, 125);
    EXPECT_EQ(Lane("lane.1").Capacity, 30);
    EXPECT_EQ(Lane("lane.1").Revision, 4u);
    EXPECT_EQ(Lane("lane.2").Capacity, 0);
    EXPECT_EQ(replica->EffectiveShelfCapacity(24), 30);

    // The new shelf moves and goes.
    auto moved = shelf;
    moved.Operation = Kind::ShelfMoved;
    moved.Shelf->Position = {5, 0, 5};
    Apply(moved);
    EXPECT_EQ(replica->Capture().Shelves.front().Position, (InventoryPositionDto{5, 0, 5}));
    auto destroyed = TestCommit(Kind::ShelfDestroyed, Player, "s.3");
    destroyed.RemovedShelfEntityId = "shelf.0";
    Apply(destroyed);
    EXPECT_EQ(replica->Capture().Shelves.size(), 1u);
}

TEST_F(InventoryReplicaTest, UndoPutsTheMirrorBackExactly) {
    const auto before = replica->Capture();
    journal.clear();
    const auto undoRestock = Apply(RestockCommit(TestWorld(), "box.held", "lane.1", 2, "r.1"));
    // Undo counts as replacing the state, so it raises "snapshot" and not a second commit event.
    // The journal at the end shows the pairs.
    undoRestock();
    EXPECT_EQ(replica->Capture(), before);

    auto delivered = TestCommit(Kind::BoxCreated, "@authority", "d.1");
    delivered.Box = TestBox("box.new", Cola, 24);
    delivered.Box->BoxStorageSlotId = "rack.1.slot.1";
    const auto undoDelivery = Apply(delivered);
    undoDelivery();
    EXPECT_EQ(replica->Capture(), before);
    // The slot index must go back with the box list; otherwise the slot would still point to a box
    // that no longer exists.
    EXPECT_FALSE(replica->GetBoxInStorageSlot("rack.1.slot.1"));
    EXPECT_EQ(journal, (std::vector<std::string>{"commit r.1", "snapshot", "commit d.1", "snapshot"}));

    // A customer take's undo puts back only its lane.
    const auto undoTake = Apply(CustomerTakeCommit(TestWorld(), "lane.1"));
    Apply(RestockCommit(TestWorld(), "box.held", "lane.3", 1, "r.2"));
    journal.clear();
    undoTake();
    EXPECT_EQ(Lane("lane.1"), LaneIn(TestWorld(), "lane.1"));
    EXPECT_EQ(Lane("lane.3").Quantity, 1);
    EXPECT_EQ(journal, std::vector<std::string>{"snapshot"});
}

TEST_F(InventoryReplicaTest, WhenALaterEventOfTheCommitFailsTheEarlierOnesAreUndone) {
    auto registry = std::make_shared<Pellowick::Client::Replication::ClientReplicaRegistry>(
        std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    replica->Register(registry.get());
    // Registration is closed before the transaction begins, and the events then find the replica
    // through the registry by type 310 and schema version 31.
    registry->FreezeRegistrations();
    const auto before = replica->Capture();
    auto stale = RestockCommit(TestWorld(), "box.held", "lane.3", 1, "r.2");
    // The box revision does not follow from the one in the mirror, which makes the second event of
    // the transaction fail after the first has been applied.
    stale.Box->Revision = 9;
    auto transaction = registry->BeginTransaction();
    transaction->Apply({310, 31, Encode(RestockCommit(TestWorld(), "box.held", "lane.1", 2, "r.1"))});
    // The first event shows at once, inside the open transaction: 10 units plus 2 make 12.
    EXPECT_EQ(Lane("lane.1").Quantity, 12);
    EXPECT_THROW(transaction->Apply({310, 31, Encode(stale)}), Foundation::InvalidOperationError);
    // Disposing a transaction that was not committed undoes what it applied, so lane.1 is back at
    // 10 units.
    transaction->Dispose();
    EXPECT_EQ(replica->Capture(), before);
}

TEST_F(InventoryReplicaTest, AFailingSubscriberFailsTheCommitAndLeavesTheMirrorAsItWas) {
    const auto before = replica->Capture();
    // Subscribers run as part of Apply, so their exception reaches the caller, and the change
    // already made has to be taken back before it does.
    auto failing = replica->CommitApplied().Subscribe(
        [](const InventoryCommitDto&) { throw Foundation::InvalidOperationError("presentation failed"); });
    // The two commits cover both forms of undo, the general one and the one for a customer take
    // that restores a single lane. The second is built from TestWorld() too, so it fits only if
    // the first left nothing behind.
    for (const auto& commit :
         {RestockCommit(TestWorld(), "box.held", "lane.1", 2, "r.1"), CustomerTakeCommit(TestWorld(), "lane.1")}) {
        EXPECT_EQ(Failure([&] { Apply(commit); }), "presentation failed");
        EXPECT_EQ(replica->Capture(), before);
    }
}

TEST_F(InventoryReplicaTest, FindsBoxesOnTheCart) {
    // Cart: slot 1 cola 5, slot 3 milk 0, slot 4 cola 7.
    auto predicted = BoxIn(TestWorld(), "box.cart.c");
    predicted.RemainingQuantity = 2;
    // The chosen box is the one in the highest matching slot within the capacity, while the units
    // are summed over all matching boxes. With capacity 3, slot 4 is out of reach and slot 3 wins
    // although its box is empty. Once a product is given, empty boxes no longer match, so milk
    // finds nothing. Without a product the units stay 0.
    const struct {
        std::string name;
        std::int32_t capacity;
        std::optional<std::string_view> product;
        const ProductBoxStateDto* predicted;
        std::optional<std::string> box;
        std::int32_t units;
    } cases[] = {
        {"any box: the highest occupied slot", 6, std::nullopt, nullptr, "box.cart.c", 0},
        {"any box within a smaller cart", 3, std::nullopt, nullptr, "box.cart.b", 0},
        {"a product sums its boxes", 6, Cola, nullptr, "box.cart.c", 12},
        {"the predicted remainder counts", 6, Cola, &predicted, "box.cart.c", 7},
        {"empty boxes are skipped", 6, Milk, nullptr, std::nullopt, 0},
        {"no cart", 0, Cola, nullptr, std::nullopt, 0},
        {"a huge capacity visits the six slots", 1 << 30, Cola, nullptr, "box.cart.c", 12},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that an expected 0 proves the method wrote the value itself, even when
        // it finds no box.
        std::int32_t units = -1;
        EXPECT_EQ(replica->FindCartBox(c.capacity, c.product, c.predicted, units), c.box) << c.name;
        EXPECT_EQ(units, c.units) << c.name;
    }
    // Capacity counts slot positions, not boxes: only two boxes stand in the first three slots,
    // yet the limit has to be 3 to reach the empty one.
    EXPECT_TRUE(replica->HasEmptyCartBox(6));
    EXPECT_TRUE(replica->HasEmptyCartBox(3));
    EXPECT_FALSE(replica->HasEmptyCartBox(2)) << "the empty box stands in the third slot";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
