// The session binding a loaded gameplay scene on the host: rack slots reach the authority, standalone scene bodies
// the physics authority, and the box physics replication runs on the binding's ticks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/inventory/session/inventory_session_room_for_tests.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"
#include "presentation/visual_effects/game_effects.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Features::Inventory::Client::BoxStorageSlotTarget;

// Builds a scene with a box, a ladder tool, one rack slot and a networked door, starts a host and
// guest room, and then binds one of the two sessions to that scene. SetUp creates the objects
// before StartRoom but leaves BindScene to the tests, so a test can still add objects or change
// sockets and options first. The tests that bind the guest swap the socket map over to the guest's
// id, since the fixture has one scene and one set of players. Results are read from what the
// binding passed on to the authority, the physics, the log or an effect player.
class InventorySessionSceneTest : public Testing::InventorySceneTest, public Testing::SessionRoom {
protected:
    Engine::Scene _scene = _engine.Scenes().ActiveScene();
    std::shared_ptr<Testing::FakeScenePlayers> _players = std::make_shared<Testing::FakeScenePlayers>();

    void SetUp() override {
        auto& local = _engine.CreateObject("LocalPlayer");
        auto& slot = local.AddComponent<Features::Interaction::PlayerCarrySlot>();
        slot.BindViewHoldSocket(&local.CreateChild("ViewHold").GetTransform());
        _players->Local = &local.GetTransform();
        // The key is the peer the bound session plays as. The host is the default here, and guest
        // tests overwrite the whole map before binding.
        _players->Sockets = {{Testing::HostId, &local.CreateChild("Socket").GetTransform()}};
        SceneBox("box.a");
        SceneTool("tool.ladder.1", "tool.ladder");
        RackSlot("rack.1.slot.1", {4.0f, 0.0f, 1.0f});
        auto& door = _engine.CreateObject("Door");
        door.GetTransform().SetPosition({6.0f, 1.0f, 0.0f});
        door.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.5f));
        door.AddComponent<Engine::Physics::RigidBody>();
        // With a network entity id, a rigid body and host simulated mode, the door takes part in
        // physics without being an inventory object. The first test looks it up as "door.1" in the
        // physics authority.
        door.AddComponent<Multiplayer::Scene::NetworkEntity>("door.1");
        door.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>(
            Multiplayer::Physics::NetworkPhysicsSimulationMode::HostSimulated);
        StartRoom();
    }

    BoxStorageSlotTarget& RackSlot(const std::string& id, Engine::Vec3 at) {
        auto& object = _engine.CreateObject(id);
        object.GetTransform().SetPosition(at);
        object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.5f));
        auto& anchor = object.CreateChild("Anchor").GetTransform();
        auto& access = object.CreateChild("Access").GetTransform();
        // The access point lies one unit further along Z than the slot, so the slot SetUp places
        // at z 1 is expected to report an access Z of 2. The anchor gets no position of its own
        // and stays at the slot.
        access.SetPosition(at + Engine::Vec3(0.0f, 0.0f, 1.0f));
        auto& slot = object.AddComponent<BoxStorageSlotTarget>();
        slot.Configure(id, &anchor, &access);
        return slot;
    }

    // Makes a new options value on each call while sharing the same players object, so changes to
    // _players->Sockets made before the call reach the next binding.
    InventorySceneBindingOptions Options() {
        InventorySceneBindingOptions options;
        options.Players = _players;
        options.DeliveryBoxTemplate = DeliveryTemplate();
        return options;
    }
};

TEST_F(InventorySessionSceneTest, BindingTheSceneRegistersItsAnchorsAndRunsThePhysicsReplication) {
    auto& session = *host.Session;
    auto& binding = session.BindScene(_engine, _scene, Options());
    EXPECT_EQ(session.SceneBinding(), &binding);
    ASSERT_NE(session.PhysicsReplication(), nullptr);
    const auto slot = session.Authority()->TryStorageSlot("rack.1.slot.1", false);
    ASSERT_TRUE(slot);
    EXPECT_FLOAT_EQ(slot->Position.X, 4.0f);
    EXPECT_FLOAT_EQ(slot->Access.Z, 2.0f);
    std::optional<NetworkPhysicsStateDto> door;
    // The door was never registered by hand, so finding it here shows that binding did it, with
    // the host as simulation owner and the position taken from its transform.
    ASSERT_TRUE(session.PhysicsAuthority()->Service().TryCaptureState("door.1", false, door));
    EXPECT_EQ(door->SimulationOwnerPeerId, Testing::HostId);
    EXPECT_FLOAT_EQ(door->Position->X, 6.0f);

    // The binding's ticks drive the replication: the host simulates and samples the loose box.
    for (int i = 0; i < 6; ++i) {
        // Six ticks of 0.02 add up to 0.12 seconds of presentation time.
        binding.HandlePresentationTick(0.02f);
    }
    EXPECT_EQ(binding.TryGetPhysicsBody("box.a")->Role(), NetworkPhysicsBodyRole::LocalAuthorityDynamic);
    // The whole list is compared, so it also shows that the door and the ladder are not among the
    // replication's eligible bodies.
    EXPECT_EQ(session.PhysicsReplication()->EligibleIds(), std::vector<std::string>{"box.a"});

    // A second bind must throw and not silently replace the live binding. FAIL is reached when
    // nothing is thrown, and the exact text tells this refusal from the other
    // InvalidOperationError at the end of the test.
    try {
        session.BindScene(_engine, _scene, Options());
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Inventory gameplay scene is already bound.");
    }
    // After the binding's Dispose a new binding clears and registers the slots again.
    binding.Dispose();
    // Plants a slot that has no object in the scene. It must be gone after the next bind, which
    // shows that binding replaces the registered slots and does not merely add to them.
    session.Authority()->RegisterBoxStorage("rack.gone.slot.1", {}, {}, {});
    auto& again = session.BindScene(_engine, _scene, Options());
    EXPECT_FALSE(again.IsDisposed());
    EXPECT_TRUE(session.Authority()->TryStorageSlot("rack.1.slot.1", false));
    EXPECT_FALSE(session.Authority()->TryStorageSlot("rack.gone.slot.1", false));
    EXPECT_EQ(session.RegisteredShelves().size(), 0u);

    session.Dispose();
    EXPECT_EQ(session.SceneBinding(), nullptr);
    EXPECT_EQ(session.PhysicsReplication(), nullptr);
    session.UnregisterDynamicShelf(nullptr);  // nothing without a binding
    EXPECT_TRUE(session.RegisteredShelves().empty());
    // The null argument is reported even though no binding is left, whereas unregistering null
    // above is quietly accepted.
    EXPECT_THROW(session.RegisterDynamicShelf(nullptr), Foundation::ArgumentNullError);
    // Disposing the session also drops its composition, so binding a scene now fails for that
    // reason and no longer because a scene is already bound.
    try {
        session.BindScene(_engine, _scene, Options());
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Bind the runtime composition before the gameplay scene.");
    }
}

TEST_F(InventorySessionSceneTest, TheHostTakesTheDropAreaAndLogsTheAuthoritysWarnings) {
    auto& session = *host.Session;
    auto options = Options();
    options.DropArea = Engine::Vec3(2.0f, 0.5f, 3.0f);
    session.BindScene(_engine, _scene, options);
    EXPECT_EQ(session.Authority()->DropArea(), (Features::Inventory::Shared::InventoryPositionDto{2.0f, 0.5f, 3.0f}));
    // Raises the warning directly on the authority. It should reach the log with the "[Inventory]
    // " prefix added on the way.
    session.Authority()->Warnings().Raise("Missing employee recovery position.");
    EXPECT_TRUE(_logSink->Contains("[Inventory] Missing employee recovery position."));

    session.Dispose();
    // The authority outlives the session's Dispose and can still raise warnings, but the session
    // must have stopped listening. Clearing the sink first keeps earlier lines out of the check.
    _logSink->Clear();
    session.Authority()->Warnings().Raise("after the scene");
    EXPECT_FALSE(_logSink->Contains("after the scene"));
}

TEST_F(InventorySessionSceneTest, TwoActiveSlotsWithOneIdFailTheBindingEvenOnAGuest) {
    // SetUp already made a slot with this id at x 4, so this second one at x 5 is the duplicate.
    auto& inactive = RackSlot("rack.1.slot.1", {5.0f, 0.0f, 1.0f});
    inactive.Object().SetActive(false);
    // An inactive duplicate is ignored (the guest's client is the local player there).
    _players->Sockets = {{Testing::GuestId, _players->Local}};
    ASSERT_NO_THROW(guest.Session->BindScene(_engine, _scene, Options()));
    // Without this Dispose the next bind would fail with the "already bound" message and never get
    // to the duplicate check.
    guest.Session->SceneBinding()->Dispose();
    inactive.Object().SetActive(true);
    try {
        guest.Session->BindScene(_engine, _scene, Options());
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Invalid or duplicate box storage slot.");
    }
}

// A window binds its scene before the first snapshot: a tool entity the mirror does not know yet is the inventory's,
// never a standalone body (which would have to be host simulated).
TEST_F(InventorySessionSceneTest, AToolTheMirrorDoesNotKnowYetIsBoundAsATool) {
    // SetUp has already started the room by now, so this tool joins the scene after the handshake.
    SceneTool("tool.late.1", "tool.broom");
    _players->Sockets = {{Testing::GuestId, _players->Local}};
    ASSERT_NO_THROW(guest.Session->BindScene(_engine, _scene, Options()));
    EXPECT_NE(guest.Session->SceneBinding()->TryGetWorldCarryable("tool.late.1"), nullptr);
    EXPECT_NE(guest.Session->SceneBinding()->TryGetToolStorageTarget("tool.late.1"), nullptr);
}

TEST_F(InventorySessionSceneTest, EffectsTheHostSendsArePlayedOnTheScenesEffectPlayerUntilTheSceneIsUnbound) {
    _players->Sockets = {{Testing::GuestId, _players->Local}};
    VisualEffects::VisualEffectPlayer effects(_engine, _scene, 4, nullptr);
    effects.Register("inventory.trash-disposal", VisualEffects::GameEffects::Create().TrashDisposal);
    auto options = Options();
    // The options carry a plain pointer to a local of this test, so the player has to stay alive
    // for as long as the binding may use it.
    options.Effects = &effects;
    guest.Session->BindScene(_engine, _scene, std::move(options));
    VisualEffects::VisualEffectPlaybackRequest puff;
    puff.EffectId = "inventory.trash-disposal";
    puff.X = 1.0f;
    puff.Z = 2.0f;
    const auto sent = host.Composition->ServerVisualEffects()->Broadcast(puff);
    ASSERT_FALSE(sent.AcceptedTargets.empty()) << sent.Error;
    // The request travels from the host to the guest over the bench network, so the effect shows
    // up some frames after Broadcast returns.
    ASSERT_TRUE(StepUntil([&] { return effects.ActiveCount() == 1; }));

    // One the scene does not know is reported, not played.
    auto unknown = puff;
    unknown.EffectId = "no.such-effect";
    host.Composition->ServerVisualEffects()->Broadcast(unknown);
    // Waiting for the log line proves that the request arrived, which gives the unchanged count
    // below its meaning.
    ASSERT_TRUE(StepUntil([&] { return _logSink->Contains("Scene effect was not played: no.such-effect"); }));
    EXPECT_EQ(effects.ActiveCount(), 1);

    // Once the binding is disposed (the scene going, its player with it) no request reaches the player.
    guest.Session->SceneBinding()->Dispose();
    host.Composition->ServerVisualEffects()->Broadcast(puff);
    // The condition never holds, so this simply runs about 60 frames, one second, to give a stray
    // request time to arrive. The false result is expected and ignored.
    StepUntil([] { return false; }, 1.0);
    EXPECT_EQ(effects.ActiveCount(), 1);
    EXPECT_EQ(effects.PooledCount(), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
