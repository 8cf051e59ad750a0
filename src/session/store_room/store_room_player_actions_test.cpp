// The counter's seat over a host and a guest store device on one bench: the guest walks (its pose sent as it goes)
// to the cashier's place, takes the counter once the day is open, serves a customer and leaves it; every place a
// player uses can be reached from the walkable floor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using namespace Testing;
using Action = StoreRoomPlayerAction;
using Engine::Vec3;
using Features::StoreDay::Shared::StoreDayPhase;

class StoreRoomPlayerActionsTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        places = PlacesOf(*scene);
    }
    void TearDown() override {
        actions.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    StoreRoomDevice& StartRoom() {
        room = std::make_unique<Room>(directory);
        // The host's counter answers from the scene (its queue points: where a cashier may stand).
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*scene));
        auto& guest = room->Join();
        room->GrantSelling();
        const std::string self = guest.Composition()->Router()->LocalPlayerId();
        guest.Inventory()->RefreshLocalPlayerId(self);
        guest.Economy()->RefreshLocalPlayerId(self);
        guest.Store()->RefreshLocalPlayerId(self);
        EXPECT_TRUE(room->StepUntil([&] { return guest.Inventory()->Client()->IsReady(); }));
        actions = std::make_unique<StoreRoomPlayerActions>(guest, places);
        return guest;
    }

    // Walks the player there at a plausible pace, its pose going out every frame step.
    void StandAt(Vec3 at) {
        const Vec3 from = where;
        const float metres = std::max(std::abs(at.x - from.x), std::abs(at.z - from.z));
        const int frames = static_cast<int>(metres / 4.0f / FrameSeconds) + 10;
        for (int frame = 1; frame <= frames; ++frame) {
            const float t = std::min(1.0f, static_cast<float>(frame) / static_cast<float>(frames - 5));
            where = from + (at - from) * t;
            now += FrameSeconds;
            actions->Tick(now, where, 180.0f);
            _engine.Step(FrameSeconds);
            room->Bench.StepUntil([] { return false; }, 1);
        }
    }

    // The action's request came back from the host.
    bool Settle(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepUntil(
            [&] {
                now += FrameSeconds;
                actions->Tick(now, where, 180.0f);
                _engine.Step(FrameSeconds);
                return done();
            },
            seconds);
    }

    static std::int64_t Money(const StoreRoomDevice& device) {
        const auto balances = device.Economy()->Replica()->Capture().Balances;
        return balances.empty() ? 0 : balances.front().Amount;
    }

    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("store-room-actions-" +
                                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<StoreScene::StoreScene> scene;
    StoreRoomPlayerPlaces places;
    std::unique_ptr<Room> room;
    std::unique_ptr<StoreRoomPlayerActions> actions;
    Vec3 where{1.5f, 0.0f, 0.5f};
    double now = 0.0;
};

TEST_F(StoreRoomPlayerActionsTest, EveryPlaceAPlayerUsesIsInReachOfTheWalkableFloor) {
    const auto& world = scene->Navigation().World();
    ASSERT_TRUE(world.IsBuilt());
    for (const Vec3 place : {places.Cashier, places.DoorPanel, places.ToolStorage, Vec3{1.5f, 0.2f, 2.0f}}) {
        const auto stand = world.FindNearest(place, StoreRoomInteraction::Reach, Engine::Navigation::AllAreas);
        ASSERT_TRUE(stand.has_value()) << place.x << ", " << place.z;
        const float x = stand->Position.x - place.x;
        const float z = stand->Position.z - place.z;
        EXPECT_LE(x * x + z * z, StoreRoomInteraction::Reach * StoreRoomInteraction::Reach);
    }
}

TEST_F(StoreRoomPlayerActionsTest, AGuestAtTheCounterTakesItServesACustomerAndLeavesIt) {
    auto& guest = StartRoom();
    auto& host = *room->Host;
    StandAt(places.Cashier);
    EXPECT_EQ(actions->Interact(), Action::None) << "the counter opens with the day";
    EXPECT_EQ(actions->Drop(), Action::None) << "not in cashier mode";
    PriceThePackagedProducts(guest);
    ASSERT_TRUE(guest.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
    ASSERT_TRUE(Settle([&] { return guest.Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }));
    ASSERT_EQ(actions->Interact(), Action::CashierStarted);
    ASSERT_TRUE(Settle([&] { return actions->InCashierMode(); }));
    EXPECT_EQ(actions->Interact(), Action::None) << "nobody queues yet";
    // Customers walk in on the mesh, take units and queue; pressed at the counter, the player scans their basket,
    // opens the payment and takes it: the money rises on both devices.
    const auto before = Money(host);
    int frames = 0;
    std::set<Action> served;
    ASSERT_TRUE(Settle(
        [&] {
            if (++frames % 15 == 0) {
                served.insert(actions->Interact());
            }
            return Money(host) > before && Money(guest) == Money(host);
        },
        120.0));
    EXPECT_TRUE(served.contains(Action::Scanned));
    EXPECT_TRUE(served.contains(Action::Paid));
    ASSERT_EQ(actions->Drop(), Action::CashierEnded);
    ASSERT_TRUE(Settle([&] { return !actions->InCashierMode(); }));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
