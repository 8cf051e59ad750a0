// The store's management in a running room: the licences decide what may be ordered and a guest with the
// management right buys one; employees hired by the guest come in through the staff area, a restocker takes a box
// a player stored on the staff rack to its lane while the guest sees it walk, a cleaner sweeps litter off the shop
// floor; automatic purchasing, once a
// manager turns it on, orders by itself while the day runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/staff/cleaning/shared/cleaning_records.hpp"
#include "features/orders/shared/auto_purchase_records.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Employees::Shared::EmployeeAction;
using Features::Employees::Shared::EmployeeRole;
using Testing::PriceThePackagedProducts;

constexpr const char* ColaBox = "box.starter.cola";

// Lane "lane.1" of the ambient shelf, the cola's, as a device mirrors it.
std::int32_t ColaOnTheShelf(const StoreRoomDevice& device) {
    for (const auto& shelf : device.Inventory()->Replica()->Capture().Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (shelf.ShelfEntityId == "shelf.ambient.1" && lane.LaneId == "lane.1") {
                return lane.Quantity;
            }
        }
    }
    return -1;
}

std::optional<Features::Inventory::Shared::ProductBoxStateDto> Box(const StoreRoomDevice& device, std::string_view id) {
    for (const auto& box : device.Inventory()->Replica()->Capture().Boxes) {
        if (box.BoxEntityId == id) {
            return box;
        }
    }
    return std::nullopt;
}

// A host and a guest with the management right, each with the store scene bound; the host's new store starts at
// `level` (and with automatic purchasing unlocked when asked).
class StoreRoomStaffTest : public Engine::Testing::EngineTest {
protected:
    void Start(std::int32_t level, bool autoPurchaseUnlocked = false) {
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestEngine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        guestEngine->Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine->Start("Main");
        guestScene = BuildStoreRoomScene(guestEngine->Scenes().ActiveScene(), Testing::Packaged());
        directory = std::filesystem::temp_directory_path() / ("store-room-staff-" + Crypto::NewRandomHexId128());
        room = std::make_unique<Testing::Room>(directory, false, Testing::TestSaveProtection(), false, 1,
                                               StoreRoomSettings::NewStoreStart{level, autoPurchaseUnlocked});
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        room->GrantSelling();
        auto motion = MotionOf(*guestScene);
        motion.Surface = nullptr;
        guest->BindScene(*guestEngine, guestEngine->Scenes().ActiveScene(), motion);
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
    }

    void TearDown() override {
        if (room) {
            room->Host->Shutdown();
            guest->Shutdown();
            room.reset();
            std::filesystem::remove_all(directory);
        }
    }

    bool Step(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, *guestEngine, done, seconds);
    }

    // The guest stands at `at` as the host's reach checks read it.
    void StandAt(Engine::Vec3 at) {
        PublishPlayerPose(*guest->Composition()->Router(), ++poseSequence, at, 0.0F);
        Step([] { return false; }, 0.5);
    }

    bool Hire(EmployeeRole role) {
        Features::Employees::Shared::EmployeeRequest request;
        request.RequestId = Crypto::NewRandomHexId128();
        request.Action = EmployeeAction::Hire;
        request.Role = role;
        return Step([&] { return guest->Store()->Employees().Client()->Submit(request); }, 5.0);
    }

    const Features::Employees::Shared::EmployeeSnapshot Roster() const {
        return room->Host->Store()->Employees().Authority()->Capture();
    }

    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<Engine::EngineInstance> guestEngine;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory;
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::uint64_t poseSequence = 0;
};

TEST_F(StoreRoomStaffTest, TheStarterLicenceCoversThePackagedStockAndABoughtOneOpensItsProducts) {
    Start(1);
    auto& licences = *guest->Store()->Licences();
    ASSERT_TRUE(Step([&] { return licences.Replica()->IsReady(); }));
    const struct {
        const char* Product;
        bool Orderable;
    } before[] = {{"product.cola", true},
                  {"product.water", true},
                  {"product.juice", true},
                  {"product.chips", false},
                  {"product.bread", false}};
    for (const auto& row : before) {
        EXPECT_EQ(licences.Replica()->CanOrder(row.Product), row.Orderable) << row.Product;
        EXPECT_EQ(room->Host->Store()->Licences()->Authority()->CanOrder(row.Product), row.Orderable) << row.Product;
    }

    // The bakery needs store level 2: refused, nothing spent. The snacks are for sale from level 1.
    const auto money = [&] {
        return room->Host->Economy()->Authority()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    };
    const auto start = money();
    ASSERT_TRUE(Step([&] { return licences.Client()->Buy(Crypto::NewRandomHexId128(), "license.bakery"); }));
    Step([] { return false; }, 1.0);
    EXPECT_FALSE(licences.Replica()->CanOrder("product.bread"));
    EXPECT_EQ(money(), start);
    ASSERT_TRUE(Step([&] { return licences.Client()->Buy(Crypto::NewRandomHexId128(), "license.snacks"); }));
    ASSERT_TRUE(Step([&] { return licences.Replica()->CanOrder("product.chips"); }));
    EXPECT_TRUE(room->Host->Store()->Licences()->Authority()->CanOrder("product.chips"));
    EXPECT_EQ(money(), start - 30000);
}

TEST_F(StoreRoomStaffTest, EmployeesComeInThroughTheStaffAreaAndARestockerStocksFromTheRack) {
    Start(4);
    // The staff area is on the mesh for employees and off it for customers.
    const auto& staff = hostScene->Staff;
    std::vector<std::pair<std::string, Engine::Vec3>> places{{"spawn", staff.EmployeeSpawn->GetTransform().Position()}};
    for (const auto& slot : staff.Slots) {
        places.emplace_back(slot.Id, slot.Access->GetTransform().Position());
    }
    const int staffOnly = hostScene->Navigation().World().Areas().IndexOf("StaffOnly");
    for (const auto& [name, at] : places) {
        const auto found = hostScene->Navigation().World().FindNearest(at, 0.3F, Engine::Navigation::AllAreas);
        ASSERT_TRUE(found.has_value()) << name;
        EXPECT_EQ(found->Area, staffOnly) << name;
        Engine::Vec3 sampled{};
        EXPECT_FALSE(hostScene->ShoppingNavigation()->SamplePosition(at, 0.25F, sampled)) << name;
    }

    // The guest carries the cola box onto the rack (standing between the two, within reach of both).
    StandAt({7.0F, 0.0F, 1.5F});
    ASSERT_TRUE(Step([&] { return guest->Inventory()->Client()->TryPickup(Crypto::NewRandomHexId128(), ColaBox); }));
    ASSERT_TRUE(Step([&] {
        const auto box = Box(*room->Host, ColaBox);
        return box && box->HeldByPlayerId == self;
    }));
    const std::string slot = staff.Slots[0].Id;
    ASSERT_TRUE(
        Step([&] { return guest->Inventory()->Client()->TryStoreBox(Crypto::NewRandomHexId128(), ColaBox, slot); }));
    // Both devices: the host's own replica takes its commits over the loopback, a frame after the guest may.
    ASSERT_TRUE(Step([&] {
        const auto box = Box(*guest, ColaBox);
        const auto hosts = Box(*room->Host, ColaBox);
        return box && box->BoxStorageSlotId == slot && hosts && hosts->BoxStorageSlotId == slot;
    }));
    ASSERT_TRUE(room->Host->Store()->Employees().World().CanTakeBox(*Box(*room->Host, ColaBox)));

    // Two employees: a cashier and a restocker; the guest mirrors both and takes their poses.
    std::vector<Features::Employees::Shared::EmployeePoseSnapshot> poses;
    const auto subscription = guest->Store()->Employees().Poses()->Subscribe(
        [&](const Features::Employees::Shared::EmployeePoseSnapshot& sample) { poses.push_back(sample); });
    const auto shelved = ColaOnTheShelf(*guest);
    ASSERT_TRUE(Hire(EmployeeRole::Cashier));
    ASSERT_TRUE(Hire(EmployeeRole::Restocker));
    ASSERT_TRUE(Step([&] { return guest->Store()->Employees().Replica()->Capture().Employees.size() == 2; }));
    std::string restocker;
    for (const auto& employee : Roster().Employees) {
        if (employee.Role == EmployeeRole::Restocker) {
            restocker = employee.Id;
        }
    }
    ASSERT_FALSE(restocker.empty());
    ASSERT_TRUE(Step([&] { return ColaOnTheShelf(*guest) > shelved; }, 90.0))
        << "the restocker takes the stored box to the cola's lane";
    // The guest saw the restocker in the staff strip beside the rack (east of the wall) on its way.
    bool seenInTheStaffArea = false;
    for (const auto& sample : poses) {
        for (const auto& entry : sample.Employees) {
            seenInTheStaffArea = seenInTheStaffArea || (entry.EmployeeId == restocker && entry.X > 12.35F);
        }
    }
    EXPECT_TRUE(seenInTheStaffArea);
}

TEST_F(StoreRoomStaffTest, AHiredCleanerSweepsTheLitterWhileTheGuestSeesItWalk) {
    Start(5);
    // Litter lands on the shop floor in front of the guest.
    StandAt({-2.0F, 0.0F, -3.0F});
    auto* cleaning = room->Host->Store()->Cleaning().CleaningAuthority();
    ASSERT_NE(cleaning, nullptr);
    const auto request = Networking::Protocol::Mapping::RecordJson::Write(
        Features::Cleaning::Shared::SpawnTestLitterRequest{Crypto::NewRandomHexId128()});
    room->Host->Composition()->Server()->Commands().EnqueueSystemPlan("test-litter", cleaning->PlanTest(self, request));
    ASSERT_TRUE(Step([&] { return guest->Store()->Cleaning().CleaningReplica()->Capture().size() == 1; }));
    const auto litter = guest->Store()->Cleaning().CleaningReplica()->Capture().front();
    const Engine::Vec3 at{litter.Position[0], litter.Position[1], litter.Position[2]};

    std::vector<Features::Employees::Shared::EmployeePoseSnapshot> poses;
    const auto subscription = guest->Store()->Employees().Poses()->Subscribe(
        [&](const Features::Employees::Shared::EmployeePoseSnapshot& sample) { poses.push_back(sample); });
    ASSERT_TRUE(Hire(EmployeeRole::Cleaner));
    ASSERT_TRUE(Step([&] { return guest->Store()->Employees().Replica()->Capture().Employees.size() == 1; }));
    const std::string cleaner = Roster().Employees.front().Id;
    ASSERT_TRUE(Step([&] { return guest->Store()->Cleaning().CleaningReplica()->Capture().empty(); }, 90.0))
        << "the cleaner sweeps the litter away";
    EXPECT_TRUE(cleaning->Capture().empty());
    // The guest saw the cleaner come in from the staff strip and stand by the litter to sweep it.
    bool fromTheStaffArea = false;
    bool byTheLitter = false;
    for (const auto& sample : poses) {
        for (const auto& entry : sample.Employees) {
            if (entry.EmployeeId == cleaner) {
                fromTheStaffArea = fromTheStaffArea || entry.X > 12.35F;
                byTheLitter = byTheLitter || std::hypot(entry.X - at.x, entry.Z - at.z) <= 1.6F;
            }
        }
    }
    EXPECT_TRUE(fromTheStaffArea);
    EXPECT_TRUE(byTheLitter);
}

TEST_F(StoreRoomStaffTest, AutomaticPurchasingOrdersByItselfOnceAManagerTurnsItOn) {
    Start(6, true);
    auto& purchases = *guest->Store()->AutoPurchase();
    ASSERT_TRUE(Step([&] { return purchases.Replica()->Capture().Unlocked; }));
    EXPECT_FALSE(purchases.Replica()->Capture().Enabled);
    PriceThePackagedProducts(*guest);
    ASSERT_TRUE(Step([&] { return guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }));
    Step([] { return false; }, 7.0);
    EXPECT_TRUE(guest->Store()->Orders()->Capture().Orders.empty()) << "switched off, it buys nothing";

    Features::Orders::Shared::AutoPurchaseRequest request;
    request.Action = Features::Orders::Shared::AutoPurchaseAction::ConfigureStore;
    request.SettingsRevision = purchases.Replica()->Capture().SettingsRevision;
    request.Enabled = true;
    request.ReserveCents = purchases.Replica()->Capture().ReserveCents;
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(request);
    ASSERT_TRUE(Step([&] {
        return guest->Composition()->Client()->TrySubmitIntent(
            Client::Entry::ClientIntent{Features::Orders::Shared::AutoPurchaseWire::Command,
                                        Features::Orders::Shared::AutoPurchaseWire::Schema, payload});
    }));
    ASSERT_TRUE(Step([&] { return purchases.Replica()->Capture().Enabled; }));
    // The juice (4 on its lane and 10 in a box, 16 lane places) falls below its default lower bound; the rack's
    // free places leave room for one box.
    ASSERT_TRUE(Step([&] { return !guest->Store()->Orders()->Capture().Orders.empty(); }, 30.0));
    const auto order = guest->Store()->Orders()->Capture().Orders.front();
    EXPECT_EQ(order.ProductId, "product.juice");
    EXPECT_TRUE(order.Automatic);
    EXPECT_GE(purchases.Replica()->Capture().Serial, 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
