// The inventory's scene binding on every device of a store room: a headless host and a guest playing in an engine
// of its own each bind their store scene, so every replicated box is a network entity there. A box the guest drops
// falls under the guest's simulation, settles, and stands within 5 cm of one place in both scenes; the guest's
// restock plays its flight on the host's lane, and the carton or tool the guest holds shows in its figure's hands on
// the host from the remote carry pools; a held tool goes back on its stand through its storage target.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"
#include "features/inventory/storage/trash_bin_lid_presentation.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_inventory_scene.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Inventory::Shared::ProductBoxStateDto;

constexpr const char* JuiceBox = "box.starter.juice";
// The restock test also compares this id with a scene object's name: the host's lane is the one
// whose parent object is called "shelf.fridge.1".
constexpr const char* FridgeShelf = "shelf.fridge.1";
constexpr const char* PricingGun = "tool.pricing_gun.1";

// The store scene with the unit visuals a window draws (lanes and cartons show their units).
std::unique_ptr<StoreScene::StoreScene> InventorySceneWithUnits(Engine::Scene scene, const StoreRoomContent& content) {
    // World and Expansions are addresses of data that content holds, not copies, so content has to
    // stay alive at least while Build reads them.
    StoreScene::StoreSceneContent built;
    built.Expansions = &content.Buildables->ExpansionRules();
    built.World = &content.World;
    built.Products = content.Products;
    built.Shelves = content.Shelves;
    built.Buildables = content.Buildables;
    built.DisplayUnits = true;
    return StoreScene::StoreScene::Build(scene, built);
}

// Joins two engines to one room. The base fixture's _engine carries the host's scene and
// guestEngine the guest's, and the tests act through the guest and check the outcome on both.
// Input and replication take steps to arrive, so a test presses a key and then waits with Until
// instead of reading the result at once.
class StoreRoomInventorySceneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The builder is empty because the store scene is built into the active scene just after
        // Start; the name has to be registered before Start asks for it.
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        // Both store scenes come before the players, who take their spawn point and navigation
        // from them.
        hostScene = InventorySceneWithUnits(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestScene = InventorySceneWithUnits(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
        room = std::make_unique<Testing::Room>(directory);
        hostPlayers = std::make_unique<StoreRoomPlayers>(_engine, _engine.Scenes().ActiveScene(), *room->Host,
                                                         hostScene->PlayerSpawns[0]->GetTransform().Position(),
                                                         &hostScene->Navigation());
        auto hostMotion = MotionOf(*hostScene);
        // Players has to be filled in before BindScene is handed the motion. It is a raw pointer;
        // hostPlayers keeps the ownership, which sets the order in TearDown.
        hostMotion.Players = hostPlayers.get();
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), hostMotion);
        // The guest joins after the host has bound its scene. Join returns a reference to a device
        // of the room, so this pointer is good only until the room is reset.
        guest = &room->Join();
        room->GrantSelling();
        // This id is the key for the guest's carry state in the replica and for its presentations
        // in the host's remote carry pools.
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->RefreshLocalPlayerId(self);
        // The guest starts at spawn 1 and the host at spawn 0, so the two figures do not share a
        // starting point.
        players = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                     guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                     &guestScene->Navigation());
        auto motion = MotionOf(*guestScene);
        motion.Players = players.get();
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), motion);
        // Interaction is tested for null before its runtime is read, since this is polled from the
        // first step on. The lane is part of the condition because the restock test looks it up
        // without waiting. If the wait fails, GoogleTest skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(Until([&] {
            return guest->Interaction() != nullptr && guest->Interaction()->Runtime() != nullptr &&
                   guest->Inventory()->Client()->IsReady() &&
                   guest->Interaction()->FindLane(FridgeShelf, "lane.2") != nullptr;
        }));
        avatar = players->LocalPlayer();
    }
    void TearDown() override {
        // Each device was given a raw pointer to its players, so it releases them before they are
        // destroyed. The room goes next, and its directory is removed only after the room that was
        // built on it is gone.
        guest->ReleasePlayers();
        players.reset();
        room->Host->ReleasePlayers();
        hostPlayers.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Steps both engines until done returns true or the time limit passes, and returns false on
    // timeout. A condition that stays false therefore serves as a plain wait of the given length.
    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, guestEngine, done, seconds);
    }
    void WalkTo(Vec3 to) { room->WalkOnTheFloor(*avatar, _engine, guestEngine, to); }
    ::testing::AssertionResult AimAt(Vec3 point, const Engine::SceneObject* object) {
        // An object without an InteractionTarget, or a null one, fails at once without stepping.
        // Otherwise the aim is renewed at each check until the aimed target is this very
        // component; hitting some other target on the way does not count.
        auto* target = object != nullptr ? object->GetComponent<Features::Interaction::InteractionTarget>() : nullptr;
        auto& interaction = *guest->Interaction();
        if (target != nullptr && Until([&] { return interaction.AimAt(point) && interaction.Aimed() == target; }, 5.0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "aimed at "
                                             << (interaction.Aimed() ? interaction.Aimed()->TargetId() : "nothing");
    }
    // Reads the guest's replica, so it changes when the carry state arrives there and not at the
    // key press. An empty string means empty hands.
    std::string Held() const { return guest->Inventory()->Replica()->GetCarry(self).HeldEntityId; }
    // Returns null while the device has no binding or the binding has no such box, so a waiting
    // condition can poll it from the start.
    static Engine::SceneObject* BoxIn(const StoreRoomDevice& device, const std::string& id) {
        auto* binding = device.Inventory()->SceneBinding();
        auto* box = binding != nullptr ? binding->TryGetBox(id) : nullptr;
        return box != nullptr ? &box->Object() : nullptr;
    }

    // Members are destroyed in reverse order, so the guest's scene, declared below, goes before
    // the engine it was built in.
    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    // The random suffix gives each fixture a directory of its own, so test runs side by side do
    // not share saved files.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-inventory-scene-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::unique_ptr<StoreRoomPlayers> players;
    std::unique_ptr<StoreRoomPlayers> hostPlayers;
    // Belongs to players and stays null until SetUp has finished its wait.
    Features::Player::Client::LocalPlayerAvatar* avatar = nullptr;
};

TEST_F(StoreRoomInventorySceneTest, EveryReplicatedBoxIsANetworkEntityWithABodyInEveryScene) {
    for (const StoreRoomDevice* device : std::array<const StoreRoomDevice*, 2>{room->Host.get(), guest}) {
        auto* binding = device->Inventory()->SceneBinding();
        ASSERT_NE(binding, nullptr) << (device->IsHost() ? "host" : "guest");
        const auto world = device->Inventory()->Replica()->Capture();
        // Without this an empty world would pass the loop below with nothing checked.
        ASSERT_FALSE(world.Boxes.empty());
        for (const auto& box : world.Boxes) {
            auto* entity = binding->TryGetBox(box.BoxEntityId);
            ASSERT_NE(entity, nullptr) << box.BoxEntityId;
            EXPECT_NE(binding->TryGetPhysicsBody(box.BoxEntityId), nullptr) << box.BoxEntityId;
            EXPECT_EQ(entity->ProductId(), box.ProductId);
            const auto at = box.Position();
            // The record and the entity are compared on the same device, so this checks that the
            // binding places a box where that device's own replica says it is.
            EXPECT_LT(glm::distance(entity->Object().GetTransform().Position(), Vec3(at.X, at.Y, at.Z)), 0.05f)
                << box.BoxEntityId;
        }
        EXPECT_NE(binding->RemoteBoxProxies(), nullptr);
    }
    // Each scene draws its delivery stack in batches (the binding's stack views are placed on every device).
    for (auto* engine : std::array<Engine::EngineInstance*, 2>{&_engine, &guestEngine}) {
        const auto roots = engine->Scenes().ActiveScene().RootObjects();
        // The stack is found by the name of its root object, which has to be at the top level of
        // the scene.
        EXPECT_TRUE(std::any_of(roots.begin(), roots.end(),
                                [](const Engine::SceneObject* root) { return root->Name() == "[Delivery Stack]"; }))
            << (engine == &_engine ? "host" : "guest");
    }
}

TEST_F(StoreRoomInventorySceneTest, ADroppedBoxFallsAndSettlesInOnePlaceOnBothDevicesAndARestockFliesOnTheHost) {
    ProductBoxStateDto juice;
    ASSERT_TRUE(guest->Inventory()->Replica()->TryGetBox(JuiceBox, juice));
    const Vec3 box{juice.Position().X, juice.Position().Y, juice.Position().Z};
    // The guest stands 0.7 m to one side and 0.8 m back, about 1.06 m from the box across the
    // floor. The height is 0 because the walk is along the floor.
    WalkTo({box.x + 0.7f, 0.0f, box.z - 0.8f});
    ASSERT_TRUE(AimAt(box, guest->Interaction()->FindTarget(JuiceBox)));
    guest->Interaction()->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] { return Held() == JuiceBox; }));

    // The host shows the guest's carton in the guest's hands from its pool; its own box entity is hidden.
    auto* hostBinding = room->Host->Inventory()->SceneBinding();
    ASSERT_NE(hostBinding, nullptr);
    // The proxy lives in the host's engine and the avatar in the guest's, but both use the store's
    // coordinates, so their distance can be taken directly. It has to be active as well, since a
    // presentation may exist without being shown.
    ASSERT_TRUE(Until([&] {
        auto* proxy = hostBinding->RemoteBoxProxies()->GetPresentation(self);
        return proxy != nullptr && proxy->Object().ActiveInHierarchy() &&
               glm::distance(proxy->Position(), avatar->GetTransform().Position()) < 1.5f;
    })) << "the guest's carton in its hands on the host";
    EXPECT_EQ(hostBinding->RemoteBoxProxies()->ActiveCount(), 1u);
    // Runs both engines for 0.2 seconds more, so the figure's own carton is judged after the proxy
    // has been up for a moment.
    Until([] { return false; }, 0.2);
    auto* socket = hostBinding->RemoteBoxProxies()->GetPresentation(self)->Parent();
    ASSERT_NE(socket, nullptr);
    ASSERT_NE(socket->Parent(), nullptr);
    // The climb goes from the proxy to its socket and on to the socket's parent, where the
    // figure's own carton would be. No such child is as good as an inactive one.
    auto* ownCarton = socket->Parent()->Object().FindChild("HeldBox");
    EXPECT_TRUE(ownCarton == nullptr || !ownCarton->ActiveSelf()) << "one carton in the figure's hands";

    // Stocked once into the fridge's second lane: the host's lane plays the flight of the guest's unit.
    auto* lane = guest->Interaction()->FindLane(FridgeShelf, "lane.2");
    ASSERT_NE(lane, nullptr);
    WalkTo(lane->CustomerStandingPosition());
    // The aim point is raised 0.3 m above the lane's origin.
    const Vec3 laneAt = lane->GetTransform().Position() + Vec3(0.0f, 0.3f, 0.0f);
    ASSERT_TRUE(AimAt(laneAt, &lane->Object()));
    Features::Inventory::Client::ShelfLanePresentation* hostLane = nullptr;
    for (auto* entity : _engine.Scenes().ActiveScene().FindComponents<Features::Inventory::Client::ShelfLaneEntity>()) {
        // The lane id alone does not settle which shelf is meant, so the parent's name is compared
        // too. Lanes without a parent are passed over before that name is read.
        if (entity->LaneId() == "lane.2" && entity->Object().GetTransform().Parent() != nullptr &&
            entity->Object().GetTransform().Parent()->Object().Name() == FridgeShelf) {
            hostLane = entity->Presentation();
        }
    }
    ASSERT_NE(hostLane, nullptr);
    // The lane has to be still before the key press, or an animation already running would be
    // taken for the guest's restock.
    ASSERT_FALSE(hostLane->IsAnimating());
    guest->Interaction()->Press(Engine::Key::E);
    bool flew = false;
    ASSERT_TRUE(Until([&] {
        // The flight is remembered once seen, because it need not be running at the step when the
        // quantity arrives. If the lane animates at step 3 and the host's record reads 1 at step
        // 9, the wait still succeeds; a quantity without a flight does not.
        flew = flew || hostLane->IsAnimating();
        Features::Inventory::Shared::ShelfLaneStateDto state;
        return flew && room->Host->Inventory()->Replica()->TryGetLane(FridgeShelf, "lane.2", state) && state.Quantity == 1;
    })) << "the host's lane played the guest's restock: " << flew;

    // Dropped in front of the guest (onto the fridge's board), it falls under its owner's simulation (the host keeps
    // the loose boxes simulated) and comes to rest; the guest's scene shows it where the host's does.
    guest->Interaction()->Press(Engine::Key::Q);
    // Two things have to arrive: the guest's replica shows empty hands, and the host's pool has
    // taken its carton back.
    ASSERT_TRUE(Until([&] { return Held().empty() && hostBinding->RemoteBoxProxies()->ActiveCount() == 0; }))
        << "the hands' carton goes back to the pool once the box is dropped";
    ProductBoxStateDto dropped;
    ASSERT_TRUE(room->Host->Inventory()->Replica()->TryGetBox(JuiceBox, dropped));
    ASSERT_TRUE(dropped.Physics.has_value());
    // The guest let the box go, yet the record names the host's player id as the owner of its
    // simulation.
    EXPECT_EQ(dropped.Physics->SimulationOwnerPeerId, room->Host->Composition()->Router()->LocalPlayerId());
    // The height in the host's record once the hands are empty; the fall is measured from here.
    const float letGoAt = dropped.Position().Y;
    // These live outside the condition so that a timeout can print the last positions seen.
    Vec3 onHost{0.0f};
    Vec3 onGuest{0.0f};
    bool resting = false;
    ASSERT_TRUE(Until(
        [&] {
            auto* hostBox = BoxIn(*room->Host, JuiceBox);
            auto* guestBox = BoxIn(*guest, JuiceBox);
            auto* hostBody = room->Host->Inventory()->SceneBinding()->TryGetPhysicsBody(JuiceBox);
            // Either scene may lack the box's entity or body for a while, so that counts as not
            // yet and the wait goes on.
            if (hostBox == nullptr || guestBox == nullptr || hostBody == nullptr) {
                return false;
            }
            onHost = hostBox->GetTransform().Position();
            onGuest = guestBox->GetTransform().Position();
            resting = hostBody->IsLocalAuthority() && hostBody->IsSleeping();
            // Sleeping alone is not enough. A box let go at y 1.2 has to rest below 1.0, so one
            // that hangs where it was released fails, and the guest's copy has to be within 5 cm
            // of the host's at the same step.
            return resting && onHost.y < letGoAt - 0.2f && glm::distance(onHost, onGuest) < 0.05f;
        },
        30.0))
        << "let go at y " << letGoAt << "; host (" << onHost.x << ", " << onHost.y << ", " << onHost.z << "), guest ("
        << onGuest.x << ", " << onGuest.y << ", " << onGuest.z << "), resting " << resting;
    // It stays there: a second later both still agree.
    Until([] { return false; }, 1.0);
    // Both scenes are compared with the host's first resting place, not with each other, so a
    // drift they share is caught too.
    EXPECT_LT(glm::distance(BoxIn(*room->Host, JuiceBox)->GetTransform().Position(), onHost), 0.05f);
    EXPECT_LT(glm::distance(BoxIn(*guest, JuiceBox)->GetTransform().Position(), onHost), 0.05f);
}

TEST_F(StoreRoomInventorySceneTest, TheBinsLidOpensWhileThePlayerAimsAtTheBinAndClosesAfter) {
    auto* bin = guestScene->TrashBin;
    ASSERT_NE(bin, nullptr);
    auto* lid = bin->Object().GetComponent<Features::Inventory::Client::TrashBinLidPresentation>();
    ASSERT_NE(lid, nullptr);
    ASSERT_NE(lid->Lid(), nullptr);
    // Taken before the lid has moved, as the reference for the opening angle measured below.
    const Engine::Quat closed = lid->Lid()->LocalRotation();
    EXPECT_FALSE(lid->IsOpenRequested());

    // The bin is aimed at with a box in hand (it takes nothing from empty hands).
    ProductBoxStateDto juice;
    ASSERT_TRUE(guest->Inventory()->Replica()->TryGetBox(JuiceBox, juice));
    const Vec3 box{juice.Position().X, juice.Position().Y, juice.Position().Z};
    WalkTo({box.x + 0.7f, 0.0f, box.z - 0.8f});
    ASSERT_TRUE(AimAt(box, guest->Interaction()->FindTarget(JuiceBox)));
    guest->Interaction()->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] { return Held() == JuiceBox; }));
    // Carrying a box is not enough to open the lid; the guest is not aiming at the bin yet.
    EXPECT_FALSE(lid->IsOpenRequested());

    const Vec3 at = bin->GetTransform().Position();
    WalkTo({at.x + 0.3f, 0.0f, at.z + 1.3f});
    ASSERT_TRUE(AimAt(at + Vec3(0.0f, 0.6f, 0.0f), &bin->Object()));
    // The lid's angle grows negative as it opens, so opened far enough means below -99 degrees.
    ASSERT_TRUE(Until([&] { return lid->Angle() < -99.0f; }, 3.0)) << "opened to " << lid->Angle();
    EXPECT_TRUE(lid->IsOpenRequested());
    // This measures the lid's transform instead of trusting Angle(). The inverse of the closed
    // rotation leaves just the turn made since, and glm::angle gives it in radians without the
    // sign, so an Angle() of -100 shows up here as 100 degrees.
    EXPECT_GT(glm::degrees(glm::angle(glm::inverse(closed) * lid->Lid()->LocalRotation())), 99.0f);

    // Looking away, it closes again.
    ASSERT_TRUE(Until([&] { return guest->Interaction()->AimAt(at + Vec3(0.0f, 0.6f, 8.0f)) &&
                                   guest->Interaction()->Aimed() != bin->Object().GetComponent<
                                       Features::Interaction::InteractionTarget>(); }, 5.0));
    ASSERT_TRUE(Until([&] { return lid->Angle() > -0.01f; }, 3.0)) << "closed to " << lid->Angle();
    EXPECT_FALSE(lid->IsOpenRequested());
}

TEST_F(StoreRoomInventorySceneTest, AToolInTheGuestsHandShowsAsItsProxyOnTheHostAndGoesBackThroughItsStorageTarget) {
    // The pricing gun is the inventory's tool entity on both devices, with its storage target.
    for (const StoreRoomDevice* device : std::array<const StoreRoomDevice*, 2>{room->Host.get(), guest}) {
        auto* binding = device->Inventory()->SceneBinding();
        ASSERT_NE(binding->TryGetWorldCarryable(PricingGun), nullptr) << (device->IsHost() ? "host" : "guest");
        EXPECT_NE(binding->TryGetPhysicsBody(PricingGun), nullptr);
        EXPECT_NE(binding->TryGetToolStorageTarget(PricingGun), nullptr);
        EXPECT_NE(binding->RemoteCarryableProxies(), nullptr);
    }
    auto* guestBinding = guest->Inventory()->SceneBinding();
    auto* hostBinding = room->Host->Inventory()->SceneBinding();
    auto* gunObject = guest->Interaction()->FindTarget(PricingGun);
    // Compares addresses: the interaction's target is the binding's own tool entity and not a
    // second object for the same id. It also proves gunObject is not null before it is used.
    ASSERT_EQ(gunObject, &guestBinding->TryGetWorldCarryable(PricingGun)->Object());
    const Vec3 gunAt = gunObject->GetTransform().Position();
    WalkTo({gunAt.x, 0.0f, gunAt.z - 1.3f});
    ASSERT_TRUE(AimAt(gunAt, gunObject));
    guest->Interaction()->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] {
        // The slot has to hold the very carryable of the guest's tool entity. The guest carries
        // the real entity, while the host shows a pooled proxy for it.
        return Held() == PricingGun && players->CarrySlot()->HeldEntity() == guestBinding->TryGetWorldCarryable(PricingGun)->Carryable();
    })) << "the tool entity itself in the guest's hand";
    EXPECT_EQ(guest->Interaction()->FindTarget(PricingGun), nullptr) << "a held tool is no target";

    // On the host the guest's figure holds the gun's proxy at its carry socket, and neither the host's tool entity
    // nor the figure's own stand-in shows.
    ASSERT_TRUE(Until([&] {
        auto* proxy = hostBinding->RemoteCarryableProxies()->GetPresentation(self);
        return proxy != nullptr && proxy->Object().ActiveInHierarchy() &&
               glm::distance(proxy->Position(), avatar->GetTransform().Position()) < 1.5f;
    })) << "the guest's gun in its hands on the host";
    auto* proxy = hostBinding->RemoteCarryableProxies()->GetPresentation(self);
    EXPECT_EQ(proxy->Object().Name(), "tool.pricing_gun.InHand_Remote");
    ASSERT_NE(proxy->Parent(), nullptr);
    ASSERT_NE(proxy->Parent()->Parent(), nullptr);
    auto* standIn = proxy->Parent()->Parent()->Object().FindChild("HeldTool");
    EXPECT_TRUE(standIn == nullptr || !standIn->ActiveSelf()) << "one gun in the figure's hands";
    // Hiding is checked on the renderer of the "Look" child. The entity stays in the binding, so
    // the same renderer can be asked again once the tool is back.
    auto* hostLook = hostBinding->TryGetWorldCarryable(PricingGun)->Object().FindChild("Look");
    ASSERT_NE(hostLook, nullptr);
    auto* hostRenderer = hostLook->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(hostRenderer, nullptr);
    EXPECT_FALSE(hostRenderer->Enabled()) << "the host's gun entity is hidden while the guest carries it";

    // Put back through its storage target: the host hangs it on its stand, and the host's proxy goes back to its pool.
    auto* storage = guestBinding->TryGetToolStorageTarget(PricingGun);
    // The hook goes by the tool's id without the trailing ".1", while the target is fetched by the
    // full entity id; both have to lead to one object.
    ASSERT_EQ(guest->Interaction()->FindHook("tool.pricing_gun"), &storage->Object());
    // The target may not accept the tool at once, so this waits until it does before aiming and
    // pressing.
    ASSERT_TRUE(Until([&] { return storage->CanInteract(players->CarrySlot()); }, 2.0));
    ASSERT_TRUE(AimAt(storage->GetTransform().Position(), &storage->Object()));
    // The prompt is read before the key press, while the tool is still in hand.
    EXPECT_EQ(guest->Interaction()->Prompt().Primary, "按E归位");
    guest->Interaction()->Press(Engine::Key::E);
    // Waits for both sides together: the guest's hands are empty and the gun is a target again,
    // while the host has dropped the proxy and shows its own entity.
    ASSERT_TRUE(Until([&] {
        return Held().empty() && hostBinding->RemoteCarryableProxies()->GetPresentation(self) == nullptr &&
               hostRenderer->Enabled() && guest->Interaction()->FindTarget(PricingGun) != nullptr;
    })) << "refused: " << Held();
    Features::Inventory::Shared::NetworkCarryableStateDto gun;
    ASSERT_TRUE(room->Host->Inventory()->Replica()->TryGetWorldCarryable(PricingGun, gun));
    // Both the physics record and the position in it are optional, so they are checked before
    // being read.
    ASSERT_TRUE(gun.Physics && gun.Physics->Position);
    EXPECT_LT(glm::distance(Vec3(gun.Physics->Position->X, gun.Physics->Position->Y, gun.Physics->Position->Z),
                            hostScene->PricingGunHook->GetTransform().Position()),
              0.05f)
        << "on its stand";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
