// The counter taken with the pricing gun in hand, through the window's own interaction: the player's view turned by
// mouse motion and E pressed on the engine's input. The aimed counter offers "按E收银" with the gun held; E puts the
// gun down beside the player (the host records it lying in the store) and then enters the cashier mode; Q leaves the
// counter, which the host then gives free.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/customers/scene/player_feature_root_scene_player.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Customers::Client::CheckoutStationTestController;

constexpr const char* Gun = "tool.pricing_gun.1";

class StoreRoomCounterEntryTest : public Engine::Testing::EngineTest {
protected:
    void TearDown() override {
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-counter-entry-" + Crypto::NewRandomHexId128());
};

TEST_F(StoreRoomCounterEntryTest, WithTheGunInHandTheCounterOffersItsCashierModeAndPutsTheGunDownFirst) {
    auto scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
    Testing::Room room(directory);
    auto& host = *room.Host;
    // As the window does: the player root, the customers' player over it, the scene, the UI root and the counters'
    // player and UI roots; the interaction over the same players.
    StoreRoomPlayers players(_engine, _engine.Scenes().ActiveScene(), host,
                             scene->PlayerSpawns[0]->GetTransform().Position(), &scene->Navigation());
    Features::Customers::Client::PlayerFeatureRootScenePlayer scenePlayer(&players.Root());
    auto motion = MotionOf(*scene);
    motion.Customers = scene->Customers;
    motion.Player = &scenePlayer;
    host.BindScene(_engine, _engine.Scenes().ActiveScene(), motion);
    scene->UiRoot->Initialize({});
    StoreRoomInteraction interaction(_engine, *scene, host, players);
    auto* counter = scene->Counter->GetComponent<CheckoutStationTestController>();
    const auto until = [&](const std::function<bool()>& done, double seconds = 20.0) {
        return room.StepUntil(
            [&] {
                _engine.Step(Testing::FrameSeconds);
                return done();
            },
            seconds);
    };
    ASSERT_TRUE(until([&] {
        return interaction.Runtime() != nullptr && counter->Mode().IsRuntimeReady() &&
               interaction.FindTarget(Gun) != nullptr;
    }));
    host.Store()->CheckoutStations().BindHud(&players.Root(), scene->UiRoot);
    auto* avatar = players.LocalPlayer();
    const auto held = [&] {
        return host.Inventory()->Replica()->GetCarry(players.Root().LocalPlayerId()).HeldEntityId;
    };
    const auto walkTo = [&](Vec3 to) {
        // At 2.5 m/s (the host admits no faster pose), then a while for the last poses to arrive.
        const Vec3 from = avatar->GetTransform().Position();
        const Vec3 way = Vec3(to.x, from.y, to.z) - from;
        const int steps = std::max(30, static_cast<int>(glm::length(way) / 2.5f / Testing::FrameSeconds));
        for (int step = 1; step <= steps; ++step) {
            avatar->RestoreLocomotion(from + way * (static_cast<float>(step) / static_cast<float>(steps)));
            until([] { return true; });
        }
        until([] { return false; }, 1.5);
    };
    const auto aim = [&](Vec3 point, const Features::Interaction::InteractionTarget* target) {
        return until([&] { return interaction.AimAt(point) && interaction.Aimed() == target; }, 5.0);
    };

    // The gun off its stand.
    auto* gunObject = interaction.FindTarget(Gun);
    const Vec3 gunAt = gunObject->GetTransform().Position();
    walkTo({gunAt.x, 0.0f, gunAt.z - 1.3f});
    ASSERT_TRUE(aim(gunAt, gunObject->GetComponent<Features::Interaction::InteractionTarget>()));
    interaction.Press(Engine::Key::E);
    ASSERT_TRUE(until([&] { return held() == Gun && players.CarrySlot()->HasHeldEntity(); }));

    // At the counter with the gun: the counter is aimed at and offers its cashier mode.
    walkTo(CashierStandPoint(*scene));
    auto* target = scene->Counter->GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(aim(scene->Counter->GetTransform().Position() + Vec3(0.0f, 0.9f, 0.0f), target))
        << "aimed at " << (interaction.Aimed() != nullptr ? interaction.Aimed()->TargetId() : "nothing");
    EXPECT_EQ(interaction.Prompt().Primary, "按E收银");

    std::string refused;
    auto refusals = host.Composition()->Client()->CommandCompleted().Subscribe(
        [&](const Client::Entry::ClientCommandResultNotification& notice) {
            if (notice.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
                refused += std::to_string(notice.Command.CommandTypeId) + ": " + notice.Result.Reason + "; ";
            }
        });
    // E: the gun goes down first, in the store beside the player, then the counter's cashier mode begins.
    interaction.Press(Engine::Key::E);
    bool waited = false;
    ASSERT_TRUE(until([&] {
        waited = waited || counter->Mode().IsWaitingForEntryDrop();
        return counter->Mode().IsInCheckout();
    })) << "refused: " << refused;
    EXPECT_TRUE(waited) << "the cashier mode waited for the gun to leave the hand";
    EXPECT_TRUE(held().empty());
    EXPECT_FALSE(players.CarrySlot()->HasHeldEntity());
    Features::Inventory::Shared::NetworkCarryableStateDto gun;
    ASSERT_TRUE(host.Inventory()->Replica()->TryGetWorldCarryable(Gun, gun));
    ASSERT_TRUE(gun.HeldByPlayerId.empty() && gun.Physics && gun.Physics->Position);
    const Vec3 lying(gun.Physics->Position->X, gun.Physics->Position->Y, gun.Physics->Position->Z);
    EXPECT_LT(glm::distance(Vec3(lying.x, 0.0f, lying.z), Vec3(CashierStandPoint(*scene).x, 0.0f,
                                                            CashierStandPoint(*scene).z)),
              2.5f)
        << "beside the player";
    ASSERT_TRUE(until([&] { return counter->Mode().HasLease(); }));

    // Q on the engine's input leaves the counter: the mode ends and the host frees the station.
    _engine.Input().QueueKey(Engine::Key::Q, true);
    ASSERT_TRUE(until([&] { return !counter->IsInCheckout(); }, 2.0));
    _engine.Input().QueueKey(Engine::Key::Q, false);
    EXPECT_TRUE(until([&] {
        return host.Store()->CheckoutReplica()->Capture(counter->StationId()).OwnerPlayerId.empty();
    }));
    host.Store()->UnbindScene();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
