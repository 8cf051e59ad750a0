// The pricing gun through the player's own path: a guest whose device binds its scene with its players (the
// interaction runtime and the pricing both bound there) takes the gun off its stand, aims at a lane and presses E:
// the prompt offers pricing, the panel opens on that lane, and the price confirmed there reaches both replicas.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_pricing.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Pricing::Client::PricingPanelView;

constexpr const char* Gun = "tool.pricing_gun.1";

// Runs two engines in one process: the base fixture's for the host and guestEngine for the joined
// guest, each with its own store scene, so a price seen on both sides has passed between devices.
class StoreRoomPricingAimTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The scene registers with an empty builder because BuildStoreRoomScene fills it once the
        // engine has started and the scene is active.
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
        room = std::make_unique<Testing::Room>(directory);
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        room->GrantSelling();
        // The id the router gave the guest goes to the inventory, economy and store before the
        // scene is bound; Held later looks up the carry under the same id.
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        players = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                     guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                     &guestScene->Navigation());
        // The players must be in the motion before BindScene takes it by move; setting them
        // afterwards would not reach the guest's binding.
        auto motion = MotionOf(*guestScene);
        motion.Players = players.get();
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), std::move(motion));
        // What a window's HUD does: the UI root initialised (the pricing panel joins it), the UI's input service.
        guestScene->UiRoot->Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        input = std::make_unique<Ui::UiInputService>(guestScene->UiCanvas);
        interaction = guest->Interaction();
        ASSERT_NE(interaction, nullptr);
        ASSERT_NE(guest->Pricing(), nullptr);
        // A fatal failure here or above ends SetUp early and GoogleTest skips the test body, so
        // the body can rely on the runtime, a ready inventory and the cola lane. TearDown still
        // runs, and its resets accept pointers that were never filled.
        ASSERT_TRUE(Until([&] {
            return interaction->Runtime() != nullptr && guest->Inventory()->Client()->IsReady() &&
                   interaction->FindLane("shelf.ambient.1", "lane.1") != nullptr;
        }));
        avatar = players->LocalPlayer();
    }
    void TearDown() override {
        input.reset();
        // The players go before the room: their bindings detach from the device's player module.
        players.reset();
        room.reset();
        // The directory goes only after the room that was built on it.
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Steps both engines along with the room, as a change made on one device needs the other to
    // run before it shows there.
    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, guestEngine, done, seconds);
    }

    void WalkTo(Vec3 to) { room->WalkOnTheFloor(*avatar, _engine, guestEngine, to); }

    ::testing::AssertionResult AimAt(Vec3 point, const Engine::SceneObject* object) {
        // A missing object or one without an InteractionTarget fails at once. Otherwise the aim is
        // repeated on each step until the aimed target is this very one, so hitting a neighbour
        // does not count; the failure message names what was hit instead.
        const auto* target = object != nullptr ? object->GetComponent<Features::Interaction::InteractionTarget>() : nullptr;
        if (target != nullptr &&
            Until([&] { return interaction->AimAt(point) && interaction->Aimed() == target; }, 5.0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "aimed at "
                                             << (interaction->Aimed() ? interaction->Aimed()->TargetId() : "nothing");
    }

    // Reads the carry from the guest's inventory replica, not from what the scene shows in the
    // avatar's hands.
    std::string Held() const { return guest->Inventory()->Replica()->GetCarry(self).HeldEntityId; }
    // Gives -1 for a missing price and for one still at revision 0, so a starting price cannot
    // pass for a confirmed one: 420 cents at revision 0 reads as -1, at revision 1 as 420.
    static std::int32_t Price(const StoreRoomDevice& device) {
        const auto price = device.Economy()->Replica()->TryGetProductPrice("product.cola");
        return price && price->Revision > 0 ? price->UnitPriceCents : -1;
    }

    // Declared ahead of the scenes, the players and the driver, so it is built before them and
    // destroyed after them; the driver's initialiser already needs it.
    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-pricing-aim-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::unique_ptr<StoreRoomPlayers> players;
    std::unique_ptr<Ui::UiInputService> input;
    StoreRoomInteraction* interaction = nullptr;
    Features::Player::Client::LocalPlayerAvatar* avatar = nullptr;
    Engine::UiTestDriver driver{guestEngine};
};

TEST_F(StoreRoomPricingAimTest, TheGunAimedAtALaneOpensThePanelWhosePriceReachesEveryReplica) {
    auto* gun = interaction->FindTarget(Gun);
    ASSERT_NE(gun, nullptr);
    const Vec3 gunAt = gun->GetTransform().Position();
    // Stands on the floor 1.3 short of the gun along z, leaving the aim itself to AimAt.
    WalkTo({gunAt.x, 0.0f, gunAt.z - 1.3f});
    ASSERT_TRUE(AimAt(gunAt, gun));
    interaction->Press(Engine::Key::E);
    // Waits for both the replica's carry and the avatar's carry slot, since the next press depends
    // on the gun being in hand.
    ASSERT_TRUE(Until([&] { return Held() == Gun && players->CarrySlot()->HasHeldEntity(); }));

    // In the aisle in front of the ambient shelf (its lanes face the street), aiming at the cola lane.
    auto* cola = interaction->FindLane("shelf.ambient.1", "lane.1");
    ASSERT_NE(cola, nullptr);
    const Vec3 laneAt = cola->GetTransform().Position();
    WalkTo({laneAt.x, 0.0f, laneAt.z - 1.4f});
    // Aims 0.25 above the lane's origin, clear of the price label, which hangs 0.12 below it.
    ASSERT_TRUE(AimAt(laneAt + Vec3(0.0f, 0.25f, 0.0f), &cola->Object()));
    EXPECT_NE(interaction->Prompt().Primary.find("定价"), std::string::npos) << interaction->Prompt().Primary;
    interaction->Press(Engine::Key::E);
    PricingPanelView* panel = nullptr;
    // TryGet fills the panel pointer, and the short circuit keeps IsOpen from being called until
    // it has.
    ASSERT_TRUE(Until([&] { return guestScene->UiRoot->TryGet(panel) && panel->IsOpen(); }, 2.0));
    EXPECT_EQ(guest->Pricing()->Controller()->ActiveLane(), cola);

    auto refs = panel->Current();
    ASSERT_TRUE(driver.Click(*refs.PriceInput));
    // Clears up to eight characters of whatever price the field opened with; leftovers would run
    // together with the typed text, as 3.50 and 4.20 would.
    for (int i = 0; i < 8; ++i) {
        driver.TapKey(Engine::Key::Backspace);
    }
    ASSERT_TRUE(driver.Type(*refs.PriceInput, "4.20"));
    driver.TapKey(Engine::Key::Enter);
    ASSERT_TRUE(driver.Click(*refs.Confirm));
    // Checked without stepping the engines again, so the panel has to close on the click itself
    // and not wait for the host's answer.
    EXPECT_FALSE(panel->IsOpen());
    // The typed 4.20 is 420 in cents. Both devices must show it at the same step, each with a
    // revision above 0.
    ASSERT_TRUE(Until([&] { return Price(*room->Host) == 420 && Price(*guest) == 420; }));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
