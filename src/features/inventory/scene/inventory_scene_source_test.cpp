/*
 * Drives the real client entry, runtime and replica behind an InventoryClientSceneSource, without
 * a server. A drop goes outwards: the source accepts it, an entry tick passes and the test takes
 * the command from the entry and decodes it. State comes inwards: encoded snapshots and commits
 * enter the replica and reach fakes through an InventorySceneBinding. Both directions share the
 * one world record that SetUp commits, so expected values are worked out from that record.
 */
#include "features/inventory/scene/inventory_scene_source.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

namespace World = Features::Inventory::Client::Testing;
using Features::Inventory::Client::InventoryClientRuntime;
using Features::Inventory::Client::InventoryReplica;
using Features::Inventory::Shared::Testing::Decode;
using Features::Inventory::Shared::Testing::Encode;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;

// The real client runtime and replica behind the binding.
class InventoryClientSceneSourceTest : public Testing::InventorySceneTest {
protected:
    // Members are initialised in the order they are declared, so the registry and replica must
    // stay above the entry and runtime that are built from them.
    std::shared_ptr<ClientReplicaRegistry> _registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<InventoryReplica> _replica = std::make_shared<InventoryReplica>();
    std::shared_ptr<ClientEntry> _entry = std::make_shared<ClientEntry>("client.1", _registry, _registry, "catalog");
    std::shared_ptr<InventoryClientRuntime> _runtime = std::make_shared<InventoryClientRuntime>(_entry, _replica);
    InventoryShared::InventorySnapshotDto _world = World::TestWorld();

    // The order matters: the replica registers before registrations are frozen, and the entry is
    // started before the world is staged and committed. The authority and the local player are set
    // last, so each test begins with a ready source.
    void SetUp() override {
        _replica->Register(_registry.get());
        _registry->FreezeRegistrations();
        ASSERT_TRUE(_entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(_entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        auto stage = _replica->Stage(Encode(_world));
        stage->Commit();
        stage->Dispose();
        _entry->BindAuthority("host", "session.1", 1, 0, true);
        _runtime->SetLocalPlayerId(World::Player);
    }
};

// The source reads the held box from the committed world, so the carry is there without any scene
// object.
TEST_F(InventoryClientSceneSourceTest, CarryRequestsGoOutAsCommandsAndReplicaCommitsReachTheScene) {
    EXPECT_THROW(InventoryClientSceneSource(nullptr), Foundation::ArgumentNullError);
    auto source = std::make_shared<InventoryClientSceneSource>(_runtime);
    EXPECT_TRUE(source->IsReady());
    EXPECT_EQ(source->GetCarry(World::Player).HeldEntityId, "box.held");
    EXPECT_NE(source->ShelfRuntime(), nullptr);
    EXPECT_NE(source->StorageRuntime(), nullptr);

    // A true result means the request was taken. The command itself is looked for only after a
    // tick in the ClientIntent phase.
    ASSERT_TRUE(source->TryDrop("0123456789abcdef0123456789abcdef", "box.held", {1.0f, 0.5f, 2.0f},
                                Engine::IdentityRotation(), false));
    _entry->Tick(Foundation::Lifecycle::RuntimePhase::ClientIntent,
                 Foundation::Lifecycle::RuntimeTickContext(0, 0, 0.05, 0, false, 0));
    Networking::Protocol::CommandMessage command;
    ASSERT_TRUE(_entry->TryDequeueCommand(command));
    EXPECT_EQ(command.CommandTypeId, InventoryShared::InventoryWireContract::DropCommandTypeId);
    // The payload is decoded again, so the check covers what is on the wire: the Z of 2.0 is the
    // third value passed to TryDrop.
    auto drop = Decode<InventoryShared::DropInventoryRequestDto>(command.Payload);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->EntityId, "box.held");
    EXPECT_FLOAT_EQ(drop->Position.Z, 2.0f);

    // The lane and shelf are declared before the binding, so they are destroyed after it; the
    // options hold only a plain pointer to the shelf.
    Testing::FakeLane lane("lane.1");
    Testing::FakeShelf shelf("shelf.1", {&lane});
    InventorySceneBindingOptions options;
    options.Players = std::make_shared<Testing::FakeScenePlayers>();
    options.Shelves = {&shelf};
    options.DeliveryBoxTemplate = DeliveryTemplate();
    InventorySceneBinding binding(_engine, _engine.Scenes().ActiveScene(), source, options);
    EXPECT_NE(binding.TryGetBox("box.held"), nullptr) << "the snapshot's boxes were spawned";
    EXPECT_EQ(binding.TryGetBox("box.held")->NetworkRuntime(), source.get());

    // The commit is built from the same world, so the lane's last applied quantity must be one
    // below the quantity recorded there.
    _replica->Apply(Encode(World::CustomerTakeCommit(_world, "lane.1")));
    ASSERT_FALSE(lane.Applied.empty());
    EXPECT_EQ(lane.Applied.back().Quantity, World::LaneIn(_world, "lane.1").Quantity - 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
