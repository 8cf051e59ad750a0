// A window's counter in the running store: its own cashier mode is bound to the device's store-day client, while
// the local player works the counter through the player's actions on the same client; the window's player and UI
// roots reach every counter; a save asked while a customer checks out there is written.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/customers/scene/player_feature_root_scene_player.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::StoreDay::Shared::StoreDayPhase;
using Testing::Packaged;
using Testing::PriceThePackagedProducts;
using Testing::TickingPlayer;

using StoreRoomCounterTest = Engine::Testing::EngineTest;
using StoreDayCheckoutStationsSource = StoreDay::StoreDayCheckoutStations::EffectsSource;

// The store's scene with the host's store bound to it, a ticking player walking it and its initial counter.
struct CounterRoom {
    // The initializers run in the order the members are declared, and they depend on it: places
    // reads the finished scene, and host refers into the finished room. The body needs all of
    // them, since it binds the scene to the host with this object's own player.
    CounterRoom(Engine::EngineInstance& engine, const std::filesystem::path& directory)
        : scene(BuildStoreRoomScene(engine.Scenes().ActiveScene(), Packaged())), places(PlacesOf(*scene)),
          room(directory), host(*room.Host) {
        auto motion = MotionOf(*scene);
        motion.Customers = scene->Customers;
        // The host goes on using this player after the constructor returns, so it gets the address
        // of the member rather than of a local.
        motion.Player = &player;
        host.BindScene(engine, engine.Scenes().ActiveScene(), motion);
        counter = scene->Counter->GetComponent<Features::Customers::Client::CheckoutStationTestController>();
    }

    // Members are destroyed from the last to the first, so the room goes while the player and the
    // scene bound to it still exist. Keep the room declared after both.
    std::unique_ptr<StoreScene::StoreScene> scene;
    StoreRoomPlayerPlaces places;
    TickingPlayer player;
    Testing::Room room;
    StoreRoomDevice& host;
    Features::Customers::Client::CheckoutStationTestController* counter = nullptr;
};

// Steps until the counter's cashier mode follows the store-day client, prices the shelved products, opens the day
// and takes the counter with the player's interaction.
void OpenTheDayAtTheCounter(CounterRoom& bound, StoreRoomPlayerActions& actions, const std::function<void()>& frame) {
    // A failed ASSERT leaves only this function, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE. The condition runs the caller's frame before it looks, so the
    // engine and the player advance together with the room.
    ASSERT_TRUE(bound.room.StepUntil([&] {
        frame();
        return bound.counter->Mode().IsRuntimeReady();
    })) << "the counter's cashier mode follows the store-day client";
    PriceThePackagedProducts(bound.host);
    // The accepted request is not yet an open day: the phase is read from the replica, and the
    // room is stepped until it says Open. Each request carries its own random id.
    ASSERT_TRUE(bound.host.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
    ASSERT_TRUE(bound.room.StepUntil([&] {
        frame();
        return bound.host.Store()->Replica()->Capture().Phase == StoreDayPhase::Open;
    }));
    // The result tells what this press did, so nothing may have taken the counter through these
    // actions earlier. Cashier mode itself may follow later, and the tests wait for InCashierMode.
    ASSERT_EQ(actions.Interact(), StoreRoomPlayerAction::CashierStarted);
}

// Two cashier modes share one client here: the one in the counter's controller and the one behind
// the player's actions. The sale is made through the actions, then the test checks that the player
// still holds the counter and that the controller never ended up in a checkout.
TEST_F(StoreRoomCounterTest, TheCountersOwnCashierModeLeavesThePlayersLeaseAloneAndTheCustomersArePaid) {
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-counter-" + Crypto::NewRandomHexId128());
    {
        // The inner block ends the room's life before remove_all deletes the directory it was
        // given.
        CounterRoom bound(_engine, directory);
        // The names bind by position, not by name, so they must follow the order of CounterRoom's
        // members. They are references to those members, not copies.
        auto& [scene, places, player, room, host, counter] = bound;
        // No test code registered the counter: binding the scene did it.
        ASSERT_TRUE(host.Store()->IsCheckoutStationBound(counter));

        StoreRoomPlayerActions actions(host, places);
        double now = 0.0;
        const auto frame = [&] {
            // One frame moves the clock, the player's pose, the engine and the player's tick by
            // the same step, in this order. The pose is repeated every frame, which keeps the
            // player at the cashier's place.
            now += Testing::FrameSeconds;
            actions.Tick(now, places.Cashier, 180.0f);
            _engine.Step(Testing::FrameSeconds);
            player.Ticked.Raise(static_cast<float>(Testing::FrameSeconds));
        };
        ASSERT_NO_FATAL_FAILURE(OpenTheDayAtTheCounter(bound, actions, frame));
        ASSERT_TRUE(room.StepUntil([&] {
            frame();
            return actions.InCashierMode();
        }));
        const auto sales = [&] { return host.Store()->CustomerReplica()->CaptureSales().GrossRevenueCents; };
        int frames = 0;
        ASSERT_TRUE(room.StepUntil(
            [&] {
                frame();
                // The player presses once in fifteen frames: on frame 15, 30, 45 and so on, never
                // on the first. A sale needs several presses, and the frames between them let the
                // customers and the checkout move on.
                if (++frames % 15 == 0) {
                    actions.Interact();
                }
                return sales() > 0;
            },
            120.0));
        EXPECT_TRUE(actions.InCashierMode()) << "the player kept the counter";
        EXPECT_FALSE(counter->IsInCheckout());
        // Unbinding by hand, while the scene is still alive, lets the next line see the counter's
        // mode closed.
        host.Store()->UnbindScene();
        EXPECT_FALSE(counter->Mode().IsRuntimeReady());
    }
    std::filesystem::remove_all(directory);
}

// The final save of a departure while the player works the counter and customers shop and pay: each one asked
// along the way (a customer queued at the counter, placing, presenting, paying) is written, and the checkout goes on.
TEST_F(StoreRoomCounterTest, AFinalSaveWithACustomerAtTheCounterIsWrittenEveryTimeItIsAsked) {
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-counter-save-" + Crypto::NewRandomHexId128());
    {
        CounterRoom bound(_engine, directory);
        auto& [scene, places, player, room, host, counter] = bound;
        StoreRoomPlayerActions actions(host, places);
        double now = 0.0;
        int frames = 0;
        const auto frame = [&] {
            now += Testing::FrameSeconds;
            actions.Tick(now, places.Cashier, 180.0f);
            _engine.Step(Testing::FrameSeconds);
            player.Ticked.Raise(static_cast<float>(Testing::FrameSeconds));
            // This frame also runs inside OpenTheDayAtTheCounter, before the counter is taken.
            // Without the InCashierMode check a press on frame 15 could take it early, and the
            // helper's own Interact would no longer return CashierStarted.
            if (++frames % 15 == 0 && actions.InCashierMode()) {
                actions.Interact();
            }
        };
        ASSERT_NO_FATAL_FAILURE(OpenTheDayAtTheCounter(bound, actions, frame));
        // A customer queued at the counter or in its checkout.
        const auto checkingOut = [&] {
            for (const auto& customer : host.Store()->CustomerReplica()->Capture().ActiveCustomers) {
                // None and Completed are the two ends of a checkout and do not count; a customer
                // at any stage between them does.
                if (customer.CheckoutStage != Features::Customers::Shared::CustomerCheckoutStage::None &&
                    customer.CheckoutStage != Features::Customers::Shared::CustomerCheckoutStage::Completed) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(room.StepUntil([&] {
            frame();
            return actions.InCashierMode() && checkingOut();
        }, 120.0)) << "a customer comes to the counter";

        // Counts finished transactions, where the first test adds up cents.
        const auto sales = [&] { return host.Store()->CustomerReplica()->CaptureSales().Transactions; };
        // The loop below goes on while nothing has been sold or somebody is still checking out,
        // and stops after 240 rounds at the latest. At half a second each, that is about 120
        // seconds of play, besides the frames spent waiting for saves.
        int saves = 0;
        // Half a second of play between the saves, so the checkout goes on while they are asked.
        for (int played = 0; played < 240 && (sales() == 0 || checkingOut()); ++played) {
            // The frame count also runs on during the saves, so the wait ends at the next multiple
            // of 30 and may be shorter than 30 frames: a save that ends at frame 47 leaves 13, up
            // to frame 60.
            ASSERT_TRUE(room.StepUntil([&] {
                frame();
                return frames % 30 == 0;
            }));
            // Only moments with a customer at the counter are worth a save here. A skipped round
            // still uses up one of the 240.
            if (!checkingOut()) {
                continue;
            }
            // Read before the flush is asked for. Read afterwards, it could already hold the new
            // revision, and the wait for a higher one would fail.
            const auto before = host.SavedCheckpointRevision();
            auto flush = host.Checkpoint()->FlushAsync();
            // The write itself takes real time on its worker: each frame gives it a millisecond.
            ASSERT_TRUE(room.StepUntil([&] {
                frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Completion alone does not prove a write, so the saved revision must rise too;
                // whether the flush succeeded is checked separately below.
                return flush.IsCompleted() && host.SavedCheckpointRevision() > before;
            }, 10.0)) << "save " << saves << " with " << host.Store()->CustomerReplica()->ActiveCount()
                      << " customers in the store";
            EXPECT_TRUE(flush.IsCompletedSuccessfully()) << "save " << saves;
            ++saves;
        }
        // At least three saves must have met a checkout under way, and the sale checked next shows
        // that they did not stop it.
        EXPECT_GT(saves, 2);
        EXPECT_GT(sales(), 0);
        host.Store()->UnbindScene();
    }
    std::filesystem::remove_all(directory);
}

// Goes through the registry of counters directly, with no day opened and no frame stepped: what is
// checked here must hold as soon as a counter is registered or unregistered.
TEST_F(StoreRoomCounterTest, ACounterIsBoundOnceFacesItsCashierQueuesToTheRearWallAndTakesOnlyAReadyTreesEffects) {
    using Features::Customers::Client::CheckoutStationAuthoring;
    using Features::Customers::Client::CheckoutStationTestController;
    using StoreDay::CheckoutBusinessEffects;
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-counter-" + Crypto::NewRandomHexId128());
    {
        auto scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        TickingPlayer player;
        Testing::Room room(directory);
        auto* store = room.Host->Store();
        auto motion = MotionOf(*scene);
        motion.Customers = scene->Customers;
        motion.Player = &player;
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), motion);
        auto& counters = store->CheckoutStations();
        auto* initial = scene->Counter->GetComponent<CheckoutStationTestController>();
        // BindScene has registered this counter already, so this is the second time.
        store->RegisterCheckoutStation(initial);
        EXPECT_EQ(counters.Count(), 1u) << "registered twice, bound once";
        const auto* authoring = scene->Counter->GetComponent<CheckoutStationAuthoring>();
        ASSERT_NE(authoring->CashierStandPoint(), nullptr);
        EXPECT_EQ(counters.LookTarget("checkout.initial"), &authoring->CashierStandPoint()->Object());
        // The figures hold eight queue transforms; every later slot still comes from the shopping world, up to the
        // last one the store's floor holds before its rear wall.
        for (const std::int32_t index : {0, 7, 8, 11}) {
            // The indices sit on the edges: 0 and 7 are the first and last of the eight
            // transforms, 8 is the first slot beyond them and 11 is the last that fits, which
            // makes twelve slots in all.
            EXPECT_TRUE(counters.QueuePosition("checkout.initial", index).has_value()) << index;
        }
        EXPECT_FALSE(counters.QueuePosition("checkout.initial", 12).has_value()) << "against the rear wall";
        // An unknown id gets no position, rather than one from some other counter.
        EXPECT_FALSE(counters.QueuePosition("checkout.unknown", 0).has_value());

        // A placed counter without a cashier stand point: the customers look at the counter itself.
        const auto placedCounter = [&](const std::string& id) {
            auto& object = _engine.Scenes().ActiveScene().CreateObject(id);
            object.GetTransform().SetPosition({-2.0f, 0.0f, 1.0f});
            Features::Customers::Client::CheckoutStationTemplate::Build(object, nullptr);
            auto* station = object.GetComponent<CheckoutStationTestController>();
            // The id is set before the caller registers the station, because the counters are
            // looked up by it afterwards.
            station->ConfigureStationId(id);
            return station;
        };
        auto* bare = placedCounter("checkout.bare");
        auto* bareAuthoring = bare->Object().GetComponent<CheckoutStationAuthoring>();
        // A fresh set of points takes over the customer and queue points but leaves the cashier
        // stand point unset. SetPoints then replaces the whole set, before the counter is
        // registered.
        CheckoutStationAuthoring::Points points;
        points.CustomerCheckout = bareAuthoring->CustomerCheckoutPoint();
        points.Queue = bareAuthoring->QueuePoints();
        bareAuthoring->SetPoints(points);
        store->RegisterCheckoutStation(bare);
        EXPECT_EQ(counters.LookTarget("checkout.bare"), &bare->Object());
        store->UnregisterCheckoutStation(bare);
        EXPECT_EQ(counters.LookTarget("checkout.bare"), nullptr);
        // AutomaticCardAmount is not called here: the test is whether the function is set at all,
        // so an unregistered counter must have none.
        EXPECT_FALSE(bare->Mode().IsRuntimeReady() || bare->Mode().AutomaticCardAmount) << "released";

        // The tree's effects only while it answers; none (not replicated, no rules) is the plain counter.
        const struct {
            const char* Name;
            // The first two rows differ in kind: one has no source to ask, the other has a source
            // that answers with nothing. Both must give default effects.
            StoreDayCheckoutStationsSource Source;
            CheckoutBusinessEffects Expected;
        } cases[] = {
            {"no tree", {}, {}},
            {"tree not ready", [] { return std::optional<CheckoutBusinessEffects>(); }, {}},
            {"tree grants all",
             [] {
                 // The 12 is the number of checkout slots; the three flags around it switch on the
                 // card amount, the cash change and continuous checkout.
                 return std::optional(CheckoutBusinessEffects{true, true, 12, true});
             },
             {true, true, 12, true}},
        };
        int placed = 0;
        for (const auto& row : cases) {
            SCOPED_TRACE(row.Name);
            // Set before the row's counter is registered, so the new counter starts with these
            // effects. The initial counter was registered long before and must follow the change
            // as well.
            counters.SetBusinessEffects(row.Source);
            // Every row gets an id of its own: checkout.placed.1, then .2, then .3.
            auto* station = placedCounter("checkout.placed." + std::to_string(++placed));
            store->RegisterCheckoutStation(station);
            const auto* grown = station->Object().GetComponent<CheckoutStationAuthoring>();
            EXPECT_EQ(station->Mode().AutomaticCardAmount(), row.Expected.AutomaticCardAmount);
            EXPECT_EQ(station->Mode().AutomaticCashChange(), row.Expected.AutomaticCashChange);
            EXPECT_EQ(grown->EffectiveSlots(), row.Expected.CheckoutSlots);
            EXPECT_EQ(grown->Continuous(), row.Expected.ContinuousCheckout);
            EXPECT_EQ(initial->Mode().AutomaticCardAmount(), row.Expected.AutomaticCardAmount) << "read when asked";
            store->UnregisterCheckoutStation(station);
        }
        store->UnbindScene();
        EXPECT_EQ(counters.Count(), 0u);
    }
    std::filesystem::remove_all(directory);
}

// CanInteract is the probe throughout: it is asked before the two roots are bound, with both, with
// one missing, with none, and after the scene is unbound. CounterRoom does not fit here, since the
// player root needs the host before the scene is bound.
TEST_F(StoreRoomCounterTest, TheWindowsPlayerAndUiRootReachEveryCounterUntilTheyAreTakenAway) {
    using Features::Customers::Client::CheckoutStationTestController;
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-counter-" + Crypto::NewRandomHexId128());
    {
        auto scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        Testing::Room room(directory);
        auto& host = *room.Host;
        // As the window does: the player root first, the customers' player over it, then the scene.
        StoreRoomPlayers players(_engine, _engine.Scenes().ActiveScene(), host,
                                 scene->PlayerSpawns[0]->GetTransform().Position(), &scene->Navigation());
        // Holds the address of the player root, so it has to be declared after players and
        // destroyed before it.
        Features::Customers::Client::PlayerFeatureRootScenePlayer scenePlayer(&players.Root());
        auto motion = MotionOf(*scene);
        motion.Customers = scene->Customers;
        motion.Player = &scenePlayer;
        host.BindScene(_engine, _engine.Scenes().ActiveScene(), motion);
        scene->UiRoot->Initialize({});
        auto* counter = scene->Counter->GetComponent<CheckoutStationTestController>();
        // Waits for both the local player and a ready mode, so the refusal checked next can only
        // come from the roots that are not bound yet.
        ASSERT_TRUE(room.StepUntil([&] {
            _engine.Step(Testing::FrameSeconds);
            return players.LocalPlayer() != nullptr && counter->Mode().IsRuntimeReady();
        }));
        EXPECT_FALSE(counter->CanInteract(nullptr)) << "no player yet: the counter's own cashier mode is closed";

        auto& counters = host.Store()->CheckoutStations();
        counters.BindHud(&players.Root(), scene->UiRoot);
        EXPECT_TRUE(counter->CanInteract(nullptr)) << "the local player may take the counter";
        // A counter placed later gets the same player and UI root.
        auto& object = _engine.Scenes().ActiveScene().CreateObject("checkout.placed");
        object.GetTransform().SetPosition({-2.0f, 0.0f, 1.0f});
        Features::Customers::Client::CheckoutStationTemplate::Build(object, nullptr);
        auto* placed = object.GetComponent<CheckoutStationTestController>();
        placed->ConfigureStationId("checkout.placed");
        // Registered after BindHud, and BindHud is not called again before the check, so
        // registering must pass on the roots already held.
        host.Store()->RegisterCheckoutStation(placed);
        EXPECT_TRUE(placed->CanInteract(nullptr));

        // Either root missing closes it.
        counters.BindHud(&players.Root(), nullptr);
        // The player root is still bound here, which shows that it is not enough by itself.
        EXPECT_FALSE(counter->CanInteract(nullptr)) << "no UI root";
        counters.BindHud(nullptr, nullptr);
        EXPECT_FALSE(counter->CanInteract(nullptr));
        EXPECT_FALSE(placed->CanInteract(nullptr));
        counters.BindHud(&players.Root(), scene->UiRoot);
        EXPECT_TRUE(placed->CanInteract(nullptr)) << "given back to the bound counters";
        // scenePlayer and players are declared after the room and so are destroyed before it; the
        // scene is unbound while both still exist.
        host.Store()->UnbindScene();
        EXPECT_FALSE(counter->CanInteract(nullptr)) << "released with the scene";
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
