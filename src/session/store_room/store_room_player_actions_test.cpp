// The local player's own actions over a host and a guest store device on one bench: the guest walks (its pose
// sent as it goes) to the starter box, stocks a lane from it, fetches the pricing gun, prices a shelf, puts the
// gun back on its hook, opens the day at the door panel, takes the counter in cashier mode, serves a customer,
// leaves it and closes the door to new customers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using namespace Testing;
using Action = StoreRoomPlayerAction;
using Engine::Vec3;
using Features::StoreDay::Shared::StoreDayPhase;

constexpr const char* Ambient = "shelf.ambient.1";

Vec3 Ahead(Vec3 point, float metres) { return {point.x, 0.0f, point.z - metres}; }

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

    std::int32_t LaneUnits(const StoreRoomDevice& device, const char* lane) const {
        Features::Inventory::Shared::ShelfLaneStateDto state;
        return device.Inventory()->Replica()->TryGetLane(Ambient, lane, state) ? state.Quantity : -1;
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

TEST_F(StoreRoomPlayerActionsTest, EveryPlaceTheActionsNeedIsInReachOfTheWalkableFloor) {
    const auto& world = scene->Navigation().World();
    ASSERT_TRUE(world.IsBuilt());
    for (const Vec3 place : {places.Cashier, places.DoorPanel, places.ToolStorage, Vec3{1.5f, 0.2f, 2.0f}}) {
        const auto stand = world.FindNearest(place, StoreRoomPlayerActions::Reach, Engine::Navigation::AllAreas);
        ASSERT_TRUE(stand.has_value()) << place.x << ", " << place.z;
        const float x = stand->Position.x - place.x;
        const float z = stand->Position.z - place.z;
        EXPECT_LE(x * x + z * z, StoreRoomPlayerActions::Reach * StoreRoomPlayerActions::Reach);
    }
}

TEST_F(StoreRoomPlayerActionsTest, AGuestStocksPricesOpensAndServesByItsOwnActions) {
    auto& guest = StartRoom();
    auto& host = *room->Host;
    const auto water = LaneUnits(host, "lane.2");

    // The starter box of water, onto the water lane of the ambient shelf.
    StandAt({1.5f, 0.0f, 1.2f});
    ASSERT_EQ(actions->Interact(), Action::PickedUp);
    ASSERT_TRUE(Settle([&] { return actions->HeldContentId() == "product.water"; }));
    StandAt(Ahead({3.0f, 0.0f, -2.0f}, -1.0f));
    ASSERT_EQ(actions->Interact(), Action::Stocked);
    ASSERT_TRUE(Settle([&] { return LaneUnits(host, "lane.2") > water && LaneUnits(guest, "lane.2") > water; }));
    ASSERT_EQ(actions->Drop(), Action::Dropped);
    ASSERT_TRUE(Settle([&] { return actions->HeldContentId().empty(); }));

    // The pricing gun from the tool storage prices the shelf's products at market; then back on its hook.
    StandAt({places.ToolStorage.x, 0.0f, places.ToolStorage.z - 1.5f});
    ASSERT_EQ(actions->Interact(), Action::PickedUp);
    ASSERT_TRUE(Settle([&] { return actions->HeldContentId() == "tool.pricing_gun"; }));
    StandAt(Ahead({3.0f, 0.0f, -2.0f}, -1.0f));
    ASSERT_EQ(actions->UseTool(), Action::Priced);
    const auto priced = [](const StoreRoomDevice& device, const std::string& product) {
        const auto prices = device.Economy()->Replica()->Capture().Prices;
        return std::any_of(prices.begin(), prices.end(),
                           [&](const auto& price) { return price.ProductId == product && price.Revision > 0; });
    };
    for (const std::string product : {"product.cola", "product.water"}) {
        EXPECT_TRUE(Settle([&] { return priced(host, product) && priced(guest, product); })) << product;
    }
    // Back on its hook (the host's tool storage anchors are the scene's hooks), where it stays on both devices.
    StandAt({places.ToolStorage.x, 0.0f, places.ToolStorage.z - 1.5f});
    ASSERT_EQ(actions->Drop(), Action::Stored);
    const Vec3 hook = scene->PricingGunHook->GetTransform().Position();
    const auto onHook = [&](const StoreRoomDevice& device) {
        for (const auto& tool : device.Inventory()->Replica()->Capture().WorldCarryables) {
            if (tool.ContentId == "tool.pricing_gun") {
                if (!tool.IsStored || !tool.HeldByPlayerId.empty() || !tool.Physics || !tool.Physics->Position) {
                    return false;
                }
                const auto& at = *tool.Physics->Position;
                return std::abs(at.X - hook.x) + std::abs(at.Y - hook.y) + std::abs(at.Z - hook.z) < 0.01f;
            }
        }
        return false;
    };
    ASSERT_TRUE(Settle([&] { return actions->HeldContentId().empty() && onHook(host) && onHook(guest); }));
    Settle([] { return false; }, 3.0);
    EXPECT_TRUE(onHook(host));
    EXPECT_TRUE(onHook(guest));

    // The day opens at the door panel; the counter is taken and left in cashier mode; the panel stops admissions.
    StandAt({places.DoorPanel.x, 0.0f, places.DoorPanel.z + 1.0f});
    ASSERT_EQ(actions->Door(), Action::Opened);
    ASSERT_TRUE(Settle([&] { return guest.Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }));
    StandAt(places.Cashier);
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
    StandAt({places.DoorPanel.x, 0.0f, places.DoorPanel.z + 1.0f});
    ASSERT_EQ(actions->Door(), Action::Closed);
    EXPECT_TRUE(Settle([&] { return guest.Store()->Replica()->Capture().AdmissionsPaused; }));
}

TEST_F(StoreRoomPlayerActionsTest, OutOfReachOrWithTheWrongThingInHandNothingIsSent) {
    StartRoom();
    // Out in the street, away from everything.
    StandAt({0.0f, 0.0f, -14.0f});
    EXPECT_EQ(actions->Interact(), Action::None);
    EXPECT_EQ(actions->Door(), Action::None);
    EXPECT_EQ(actions->Drop(), Action::None) << "empty hands";
    // By the shelf without the gun; at the counter before the day opens.
    StandAt(Ahead({3.0f, 0.0f, -2.0f}, -1.0f));
    EXPECT_EQ(actions->UseTool(), Action::None);
    StandAt(places.Cashier);
    EXPECT_EQ(actions->Interact(), Action::None);
    // A tool in hand stocks nothing.
    StandAt({places.ToolStorage.x, 0.0f, places.ToolStorage.z - 1.5f});
    ASSERT_EQ(actions->Interact(), Action::PickedUp);
    ASSERT_TRUE(Settle([&] { return !actions->HeldContentId().empty(); }));
    StandAt(Ahead({3.0f, 0.0f, -2.0f}, -1.0f));
    EXPECT_EQ(actions->Interact(), Action::None);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
