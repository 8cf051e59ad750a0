// Racks and bins bound to the real inventory client runtime: the intents they send carry the revisions the
// local player saw in the replica.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/storage/box_storage_rack.hpp"
#include "features/inventory/storage/inventory_client_storage_runtime.hpp"
#include "features/inventory/storage/storage_test_scene_for_tests.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::Testing::Decode;
using Shared::Testing::Encode;

// The shared test store with player.1's hand empty and box.rack (revision 3) in the rack's first slot.
Shared::InventorySnapshotDto RackWorld() {
    auto world = Testing::TestWorld();
    // A hold is recorded on both sides, in the box and in the carry slot, so both are cleared to
    // keep the world consistent.
    for (auto& box : world.Boxes) {
        box.HeldByPlayerId.clear();
    }
    world.CarrySlots[0].HeldEntityId.clear();
    world.CarrySlots[0].HeldContentId.clear();
    auto stored = Testing::TestBox("box.rack", Testing::Cola, 9, 3);
    stored.BoxStorageSlotId = "rack.a.slot.1";
    world.Boxes.push_back(stored);
    return world;
}

class StorageRuntimeTest : public Testing::StorageSceneTest {
protected:
    // The members are initialized in declaration order and each one is built from those above it:
    // the registry feeds the entry, the entry and replica feed the client, and the client feeds
    // the storage adapter. Keep this order when adding members.
    std::shared_ptr<ClientReplicaRegistry> _registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<InventoryReplica> _replica = std::make_shared<InventoryReplica>();
    std::shared_ptr<ClientEntry> _entry = std::make_shared<ClientEntry>("client.1", _registry, _registry, "catalog");
    std::shared_ptr<InventoryClientRuntime> _client = std::make_shared<InventoryClientRuntime>(_entry, _replica);
    std::shared_ptr<InventoryClientStorageRuntime> _storage = std::make_shared<InventoryClientStorageRuntime>(_client);
    // Not owned: it points at the component built on the engine's "Rack" object in SetUp.
    BoxStorageRack* _rack = nullptr;

    void SetUp() override {
        StorageSceneTest::SetUp();
        // The order matters: the replica registers before registrations are frozen, and the entry
        // is started, the world installed and the authority bound before the client is expected to
        // be ready.
        _replica->Register(_registry.get());
        _registry->FreezeRegistrations();
        ASSERT_TRUE(_entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(_entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        Install(RackWorld());
        _entry->BindAuthority("host", "session.1", 1, 0, true);
        ASSERT_TRUE(_client->IsReady());
        _client->SetLocalPlayerId(Testing::Player);
        _client->SetDrivenCartCapacity([] { return 6; });

        _rack = &BuildBoxStorageRack(_engine.CreateObject("Rack"));
        _rack->ConfigureInstance("rack.a");
        // The slots get the adapter rather than a fake, so each interaction runs through the
        // adapter and client into the entry's command queue.
        for (auto* slot : _rack->Slots()) {
            slot->Bind(_storage);
        }
        PlacePlayer({0.5f, 0.0f, -1.0f});
    }

    // Writes a whole world straight into the replica, without a message passing through the entry.
    // SetUp uses it for the first state and a test may call it again to replace that state.
    void Install(const Shared::InventorySnapshotDto& world) {
        auto stage = _replica->Stage(Encode(world));
        stage->Commit();
        stage->Dispose();
    }

    // The index counts from zero while slot ids count from one, so Slot(1) is "rack.a.slot.2".
    // Availability is refreshed on each call against the current hand and player position; a
    // reference kept from an earlier call is not refreshed by itself.
    BoxStorageSlotTarget& Slot(int index) {
        auto& slot = *_rack->Slots().at(static_cast<std::size_t>(index));
        slot.RefreshAvailability(_hand, &_player->GetTransform());
        return slot;
    }

    std::vector<CommandMessage> Sent() {
        // The intent phase is ticked before the queue is read, and the loop then empties the
        // queue. Each call therefore returns only what was sent since the previous one, which is
        // why both halves of the first test expect exactly one command.
        _entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<CommandMessage> sent;
        CommandMessage command;
        while (_entry->TryDequeueCommand(command)) {
            sent.push_back(command);
        }
        return sent;
    }
};

TEST_F(StorageRuntimeTest, TakeAndStoreSendTheRevisionsSeen) {
    auto& occupied = Slot(0);
    EXPECT_EQ(occupied.StoredBoxEntityId(), "box.rack");
    ASSERT_TRUE(occupied.TryInteract(_hand));
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].CommandTypeId, 210);
    auto pickup = Decode<Shared::PickupInventoryRequestDto>(sent[0].Payload);
    ASSERT_TRUE(pickup.has_value());
    EXPECT_EQ(pickup->EntityId, "box.rack");
    // The box was installed with revision 3, and that number must come back in the request.
    EXPECT_EQ(pickup->ExpectedEntityRevision, 3u);
    EXPECT_EQ(pickup->ExpectedCarryRevision, 2u);

    // Empty hands at an empty slot: the top box of the driven cart (slot index 3).
    auto& empty = Slot(1);
    ASSERT_EQ(empty.BoxToStore(_hand), "box.cart.c");
    ASSERT_TRUE(empty.TryInteract(_hand));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].CommandTypeId, 211);
    auto store = Decode<Shared::DropInventoryRequestDto>(sent[0].Payload);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->EntityId, "box.cart.c");
    EXPECT_EQ(store->BoxStorageSlotId, "rack.a.slot.2");
    EXPECT_EQ(store->ExpectedEntityRevision, 1u);
    // Still 2, as in the pickup: the test installs no answer to the first command, so the
    // replica's carry state has not moved on.
    EXPECT_EQ(store->ExpectedCarryRevision, 2u);
    // Only the length of the generated id is checked, since its content is not fixed by the test.
    EXPECT_EQ(store->RequestId.size(), 32u);
}

TEST_F(StorageRuntimeTest, SlotsFollowReplacedReplicaState) {
    auto& slot = Slot(1);
    EXPECT_FALSE(slot.Occupant().has_value());
    auto world = RackWorld();
    // Moves the same box from the first slot to the second by changing its slot id; the rack and
    // its bindings stay untouched.
    for (auto& box : world.Boxes) {
        if (box.BoxEntityId == "box.rack") {
            box.BoxStorageSlotId = "rack.a.slot.2";
        }
    }
    Install(world);
    // Slots are fetched again through Slot() so that they are refreshed after the install. The box
    // must appear in the new slot and be gone from the old one.
    EXPECT_EQ(Slot(1).StoredBoxEntityId(), "box.rack");
    EXPECT_FALSE(Slot(0).Occupant().has_value());
    EXPECT_EQ(Slot(1).ActionText(), "取箱");
}

TEST_F(StorageRuntimeTest, BinDisposesTheCartsEmptyBoxes) {
    auto& object = _engine.CreateObject("Bin");
    // The object stays inactive while its components are added, so the target already has its id
    // and texts when the object is activated.
    object.SetActive(false);
    auto& bin = object.AddComponent<TrashBinEntity>();
    object.AddComponent<Interaction::InteractionTarget>().SetSceneValues("bin.1", "垃圾桶", "丢弃");
    object.SetActive(true);
    bin.BindInventory(_storage);
    // The label differs from the plain text given to the target above, because the hand is empty
    // and the cart holds an empty box.
    EXPECT_EQ(bin.ActionText(), "丢弃空箱") << "box.cart.b is empty";
    ASSERT_TRUE(bin.TryInteract(_hand));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].CommandTypeId, 214);
    auto dispose = Decode<Shared::DisposeBoxRequestDto>(sent[0].Payload);
    ASSERT_TRUE(dispose.has_value());
    // The flag marks command 214 as covering the cart's empty boxes instead of one named box.
    EXPECT_TRUE(dispose->EmptyCart);
    EXPECT_EQ(dispose->BinEntityId, "bin.1");
    EXPECT_EQ(dispose->ExpectedCarryRevision, 2u);
}

TEST_F(StorageRuntimeTest, AdapterNeedsARuntime) {
    // A try block is used because the parameter name is checked as well as the type. FAIL() is
    // reached only if construction succeeds with null.
    try {
        InventoryClientStorageRuntime adapter(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "runtime");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
