// The stockroom drone and the guard dog in a running store room, host and guest each with the store scene of its
// own construction replica: the starter pad stands in both scenes with the drone drawn over it, the guest walks to
// it and switches the drone on with E through the interaction runtime, and the boxes the guest orders are flown
// from the delivery area into every slot of the staff rack with the carton drawn under the drone on both devices,
// and the store saved then opens again with the boxes in their slots. A hired security guard's dog is drawn on both
// with the guard's name on its plate and its pet target, and the guest pets it with E.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/text_label.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"
#include "features/staff/drones/view/drone_visual.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "features/staff/scene/employee_art.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Drones::View::DroneVisual;
using Features::Employees::Shared::EmployeeAction;
using Features::Employees::Shared::EmployeeRole;
using Features::Interaction::InteractionTarget;

constexpr const char* StarterPad = "stockroom.starter.drone";

// A new store at `level`; host and guest bound to scenes that follow their own construction replicas, the guest
// walking and acting through the interaction runtime as a window's player does.
class StoreRoomDroneDogTest : public Engine::Testing::EngineTest {
protected:
    void Start(std::int32_t level) {
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        room = std::make_unique<Testing::Room>(directory, false, Testing::TestSaveProtection(), false, 1,
                                               // the first drone unlocked as a coupon would
                                               StoreRoomSettings::NewStoreStart{level, false, 1});
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged(),
                                        room->Host->Construction().Replica());
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        room->GrantSelling();
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged(),
                                         guest->Construction().Replica());
        players = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                     guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                     &guestScene->Navigation());
        if (drawEmployees) {
            // The employees drawn as the window draws them.
            guestScene->Staff.Employees->Catalog = Features::Employees::Client::Scene::EmployeeArt::CreateCatalog(
                StoreScene::StoreSceneArt::Create().ShelfFrame->GetShader());
        }
        auto motion = MotionOf(*guestScene);
        motion.Surface = nullptr;
        motion.Players = players.get();
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), std::move(motion));
        ASSERT_TRUE(Until([&] {
            return guest->Interaction() != nullptr && guest->Interaction()->Runtime() != nullptr &&
                   players->LocalPlayer() != nullptr && guest->Store()->Client()->IsReady();
        }));
    }

    void TearDown() override {
        if (room) {
            room->Host->Shutdown();
            guest->Shutdown();
            players.reset();
            room.reset();
        }
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, guestEngine, done, seconds);
    }

    void WalkTo(Vec3 to) { room->WalkOnTheFloor(*players->LocalPlayer(), _engine, guestEngine, to); }

    // Keeps turning the view onto where `point` says until `target` is the one under the aim, then presses E.
    ::testing::AssertionResult UseWithE(const std::function<Vec3()>& point, const InteractionTarget* target) {
        auto* interaction = guest->Interaction();
        if (!Until([&] { return interaction->AimAt(point()) && interaction->Aimed() == target; }, 8.0)) {
            return ::testing::AssertionFailure()
                   << "aimed at " << (interaction->Aimed() ? interaction->Aimed()->TargetId() : "nothing");
        }
        interaction->Press(Engine::Key::E);
        return ::testing::AssertionSuccess();
    }

    // The host's drone as its replica holds it.
    auto HostDrone() const { return room->Host->Store()->Drones().DroneReplica()->Capture(); }

    // The guest walks up to the starter pad once it stands in both scenes and switches its drone on with E.
    ::testing::AssertionResult SwitchOnTheStarterDrone() {
        Features::Drones::View::DronePadView* pad = nullptr;
        if (!Until([&] {
                pad = guestScene->Drones->Pad(StarterPad);
                return pad != nullptr && hostScene->Drones->Pad(StarterPad) != nullptr;
            })) {
            return ::testing::AssertionFailure() << "the starter pad stands in both scenes";
        }
        const Vec3 home = pad->Home()->GetTransform().Position();
        WalkTo({home.x - 1.6F, 0.0F, home.z});
        if (auto used = UseWithE([&] { return home; }, TargetOn(pad)); !used) {
            return used;
        }
        if (!Until([&] { return HostDrone().Enabled; })) {
            return ::testing::AssertionFailure() << "the host switched its drone on";
        }
        return ::testing::AssertionSuccess();
    }

    static InteractionTarget* TargetOn(const Engine::Component* component) {
        return component != nullptr ? component->Object().GetComponent<InteractionTarget>() : nullptr;
    }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-drone-dog-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    bool drawEmployees = false;  // the guest draws the employees' figures
    std::unique_ptr<StoreRoomPlayers> players;
};

// The carton drawn under a device's drone (none while it carries nothing).
const Features::Inventory::Client::ProductBoxPresentation* DrawnCargo(Engine::Scene scene) {
    const auto* drone = scene.FindLastComponent<DroneVisual>();
    const auto* anchor = drone != nullptr ? drone->CargoAnchor() : nullptr;
    return anchor != nullptr && anchor->ActiveInHierarchy()
               ? anchor->GetComponentInChildren<Features::Inventory::Client::ProductBoxPresentation>()
               : nullptr;
}

TEST_F(StoreRoomDroneDogTest, TheGuestSwitchesTheStarterDroneOnAtItsPadAndItFliesAnOrderedBoxToTheRack) {
#if defined(__SANITIZE_ADDRESS__)
    // Flights, the settling and a second room from the save take minutes under the sanitizer, past its test limit;
    // the plain build runs it whole, and the other drone tests run here.
    GTEST_SKIP() << "too slow under the sanitizer";
#endif
    Start(1);
    Features::Drones::View::DronePadView* pads[2] = {};
    ASSERT_TRUE(Until([&] {
        pads[0] = hostScene->Drones->Pad(StarterPad);
        pads[1] = guestScene->Drones->Pad(StarterPad);
        return pads[0] != nullptr && pads[1] != nullptr &&
               _engine.Scenes().ActiveScene().FindLastComponent<DroneVisual>() != nullptr &&
               guestEngine.Scenes().ActiveScene().FindLastComponent<DroneVisual>() != nullptr;
    })) << "the starter pad stands in both scenes with its drone drawn over it";
    auto* target = TargetOn(pads[1]);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetId(), StarterPad);
    EXPECT_EQ(target->ActionText(), "启动");

    const Vec3 home = pads[1]->Home()->GetTransform().Position();
    WalkTo({home.x - 1.6F, 0.0F, home.z});
    ASSERT_TRUE(UseWithE([&] { return home; }, target));
    const auto enabled = [](const StoreRoomDevice& device) {
        return device.Store()->Drones().DroneReplica()->Capture().Enabled;
    };
    ASSERT_TRUE(Until([&] { return enabled(*room->Host) && enabled(*guest); })) << "the host took the toggle";

    Testing::PriceThePackagedProducts(*guest);
    ASSERT_TRUE(Until([&] { return guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }));
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
    ASSERT_TRUE(guest->Store()->Products()->TryGet("product.cola", cola));
    // As many boxes as the staff rack has slots, so the drone fills every one of them.
    constexpr std::int32_t Boxes = StoreScene::StoreSceneStaffArea::RackSlotCount;
    ASSERT_TRUE(Until([&] {
        return guest->Store()->Orders()->Capture().Orders.empty() &&
               guest->Store()->OrdersClient()->TryPlace(Crypto::NewRandomHexId128(), "product.cola", Boxes,
                                                       std::int64_t{Boxes} * cola->UnitCostCents() *
                                                           cola->UnitsPerBox());
    }));
    bool hostDrew = false;
    bool guestDrew = false;
    std::set<std::string> stored;
    ASSERT_TRUE(Until(
        [&] {
            hostDrew = hostDrew || DrawnCargo(_engine.Scenes().ActiveScene()) != nullptr;
            guestDrew = guestDrew || DrawnCargo(guestEngine.Scenes().ActiveScene()) != nullptr;
            stored.clear();
            for (const auto& box : guest->Inventory()->Replica()->Capture().Boxes) {
                if (box.ProductId == "product.cola" && !box.BoxStorageSlotId.empty()) {
                    stored.insert(box.BoxStorageSlotId);
                }
            }
            return stored.size() == static_cast<std::size_t>(Boxes);
        },
        240.0))
        << stored.size() << " stored, notice "
        << static_cast<int>(room->Host->Store()->Drones().DroneReplica()->Capture().Notice);
    EXPECT_TRUE(hostDrew) << "the host drew the carton under its drone";
    EXPECT_TRUE(guestDrew) << "and so did the guest";
    const auto rack = StoreScene::StoreSceneStaffArea::SlotIds();
    EXPECT_EQ(stored, std::set<std::string>(rack.begin(), rack.end()));

    // With the boxes on the rack the drone has nothing left to do: it goes home and its state stops changing.
    const auto drone = [this] { return room->Host->Store()->Drones().DroneReplica()->Capture(); };
    Until([] { return false; }, 15.0);
    const auto settled = drone();
    Until([] { return false; }, 10.0);
    EXPECT_EQ(drone().Revision, settled.Revision)
        << "phase " << static_cast<int>(drone().Phase) << " notice " << static_cast<int>(drone().Notice);

    // The store saved with the boxes where the drone set them down opens again with them in those slots.
    const auto before = room->Host->SavedCheckpointRevision();
    room->Host->Checkpoint()->RequestCheckpoint();
    ASSERT_TRUE(Until(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the write finishes on its worker
            return room->Host->SavedCheckpointRevision() > before;
        },
        10.0));
    std::unique_ptr<Testing::Room> reopened;
    try {
        reopened = std::make_unique<Testing::Room>(directory, true);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    ASSERT_TRUE(reopened->Host->Restored().has_value());
    std::set<std::string> restored;
    for (const auto& box : reopened->Host->Restored()->Inventory.Boxes) {
        if (box.ProductId == "product.cola" && !box.BoxStorageSlotId.empty()) {
            restored.insert(box.BoxStorageSlotId);
        }
    }
    EXPECT_EQ(restored, stored);
    reopened->Host->Shutdown();
}

// The pad of a drone that is out with a box stays where it is: the guest's move is refused with the drone's reason,
// and the same move goes through once the drone is back on its pad.
TEST_F(StoreRoomDroneDogTest, APadStaysPutWhileItsDroneIsOutWithABox) {
    Start(1);
    ASSERT_TRUE(SwitchOnTheStarterDrone());
    const auto drone = [this] { return HostDrone(); };

    Testing::PriceThePackagedProducts(*guest);
    ASSERT_TRUE(Until([&] { return guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }));
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
    ASSERT_TRUE(guest->Store()->Products()->TryGet("product.cola", cola));
    ASSERT_TRUE(Until([&] {
        return guest->Store()->OrdersClient()->TryPlace(Crypto::NewRandomHexId128(), "product.cola", 1,
                                                       cola->UnitCostCents() * cola->UnitsPerBox());
    }));
    ASSERT_TRUE(Until([&] { return drone().Carrying; }, 120.0)) << "the drone took the delivered box";

    auto& construction = guest->Construction();
    std::vector<Construction::Client::ConstructionCommandResult> results;
    auto listening = construction.Client()->Completed().Subscribe(
        [&](const Construction::Client::ConstructionCommandResult& result) { results.push_back(result); });
    const auto pose = construction.Replica()->TryGet(StarterPad)->Pose;
    const auto revision = room->Host->Construction().Replica()->Revision();
    construction.Client()->Move({"", Crypto::NewRandomHexId128(), StarterPad, pose});
    ASSERT_TRUE(Until([&] { return results.size() == 1; }));
    EXPECT_FALSE(results[0].Succeeded);
    EXPECT_EQ(results[0].Detail, "请先暂停，等待无人机返回");
    EXPECT_EQ(room->Host->Construction().Replica()->Revision(), revision) << "nothing was built or moved";

    ASSERT_TRUE(Until([&] { return !drone().Carrying && Features::Drones::Shared::DroneWire::AtPad(drone()); },
                      120.0))
        << "the drone came home";
    construction.Client()->Move({"", Crypto::NewRandomHexId128(), StarterPad, pose});
    ASSERT_TRUE(Until([&] { return results.size() == 2; }));
    EXPECT_TRUE(results[1].Succeeded) << results[1].Detail;
}

// A hired cashier's name plate shows to the guest's view in front of it, and hides once the guest turns away.
TEST_F(StoreRoomDroneDogTest, AnEmployeesNamePlateShowsToTheLocalPlayersViewInFrontOfIt) {
    drawEmployees = true;
    Start(6);
    Features::Employees::Shared::EmployeeRequest hire;
    hire.RequestId = Crypto::NewRandomHexId128();
    hire.Action = EmployeeAction::Hire;
    hire.Role = EmployeeRole::Cashier;
    ASSERT_TRUE(Until([&] { return guest->Store()->Employees().Client()->Submit(hire); }, 5.0));
    Features::Employees::Client::Scene::EmployeeActorView* figure = nullptr;
    ASSERT_TRUE(Until(
        [&] {
            const auto roster = guest->Store()->Employees().Replica()->Capture().Employees;
            if (roster.empty()) {
                return false;
            }
            const auto name = Features::Employees::Shared::EmployeeIdentityRules::Name(roster.front());
            for (auto* view : guestEngine.Scenes().ActiveScene().FindComponents<
                     Features::Employees::Client::Scene::EmployeeActorView>()) {
                if (view->DisplayName() == name && view->Nameplate() != nullptr) {
                    figure = view;
                }
            }
            return figure != nullptr;
        },
        30.0))
        << "the cashier is drawn on the guest: " << [&] {
               std::string seen;
               for (auto* view : guestEngine.Scenes().ActiveScene().FindComponents<
                        Features::Employees::Client::Scene::EmployeeActorView>()) {
                   seen += view->DisplayName() + (view->Nameplate() != nullptr ? "+plate " : " ");
               }
               return seen + std::to_string(guest->Store()->Employees().Replica()->Capture().Employees.size());
           }();
    auto* avatar = players->LocalPlayer();
    const auto face = [&](bool towards) {
        Vec3 offset = figure->Nameplate()->GetTransform().Position() - avatar->ViewTransform()->Position();
        offset.y = 0.0F;
        const float yaw = glm::degrees(std::atan2(offset.x, offset.z)) + (towards ? 0.0F : 180.0F);
        avatar->GetTransform().SetLocalEulerAngles({0.0F, yaw, 0.0F});
        avatar->RestoreLocomotion(avatar->GetTransform().Position());
        return Until([&] { return figure->Nameplate()->ActiveSelf() == towards; }, 2.0);
    };
    ASSERT_LT(glm::length(figure->Nameplate()->GetTransform().Position() - avatar->ViewTransform()->Position()),
              25.0F);
    EXPECT_TRUE(face(true)) << "in front of the guest's view";
    EXPECT_TRUE(face(false)) << "behind the guest's view";
}

TEST_F(StoreRoomDroneDogTest, AHiredGuardsDogIsDrawnWithItsNameOnBothDevicesAndTheGuestPetsIt) {
    Start(6);
    Features::Employees::Shared::EmployeeRequest hire;
    hire.RequestId = Crypto::NewRandomHexId128();
    hire.Action = EmployeeAction::Hire;
    hire.Role = EmployeeRole::Security;
    ASSERT_TRUE(Until([&] { return guest->Store()->Employees().Client()->Submit(hire); }, 5.0));
    const auto shown = [](const StoreRoomDevice& device) {
        return device.Store()->GuardDogs().PresentedDogs().size() == 1;
    };
    ASSERT_TRUE(Until([&] { return shown(*room->Host) && shown(*guest); }, 30.0)) << "a dog for the guard on both";

    const auto guard = guest->Store()->Employees().Replica()->Capture().Employees.front();
    const auto name = Features::Employees::Shared::EmployeeIdentityRules::Name(guard);
    auto* dog = guestEngine.Scenes().ActiveScene().FindLastComponent<Features::StoreDog::View::StoreDogView>();
    ASSERT_NE(dog, nullptr);
    auto* target = TargetOn(dog);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetId(), guard.Id);
    EXPECT_EQ(target->DisplayName(), name);
    const auto* plate = dog->Object().GetComponentInChildren<Features::Employees::Client::Scene::EmployeeActorView>();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->DisplayName(), name) << "the guard's name on the dog's plate";

    const auto at = [dog] { return dog->GetTransform().Position(); };
    WalkTo(at() + Vec3(1.2F, 0.0F, 0.0F));
    const auto petted = [&guard](const StoreRoomDevice& device) {
        const auto state = device.Store()->GuardDogs().DogReplica()->Capture(guard.Id);
        return state && state->Activity == Features::StoreDog::Shared::DogActivity::Pet;
    };
    // The dog may be walking: aim at its head again until the pet is taken.
    bool done = false;
    for (int attempt = 0; attempt < 5 && !done; ++attempt) {
        ASSERT_TRUE(Until([&] { return guest->Store()->GuardDogs().CanPetDogLocally(guard.Id); }, 15.0));
        if (UseWithE([&] { return dog->PetAnchor()->GetTransform().Position(); }, target)) {
            done = Until([&] { return petted(*room->Host) && petted(*guest); }, 6.0);
        }
    }
    EXPECT_TRUE(done) << "the guest's pet reached the host and came back";
}

// The host's commits after `revision` other than the street's passers-by coming and going, one
// "revision:type,type" each.
std::string CommitsAfter(const StoreRoomDevice& host, std::int64_t revision) {
    std::vector<Networking::Protocol::CommitMessage> commits;
    if (!host.Composition()->Server()->Journal().TryReadAfter(revision, commits)) {
        return " (the journal no longer reaches back)";
    }
    std::string text;
    for (const auto& commit : commits) {
        std::string types;
        bool street = true;
        for (const auto& event : commit.Events) {
            street = street && event && event->TypeId == Features::Customers::Shared::StreetPopulationWire::Event;
            types += (event ? std::to_string(event->TypeId) : std::string("null")) + ",";
        }
        if (!street) {
            text += " " + std::to_string(commit.Revision) + ":" + types;
        }
    }
    return text;
}

// A store nobody plays in, its first drone switched on with no box to fly, stops committing but for the street:
// the finish of a played day waits for a quiet second.
TEST_F(StoreRoomDroneDogTest, AnIdleStoreWithAWorkingDroneSettles) {
    Start(1);
    ASSERT_TRUE(SwitchOnTheStarterDrone());

    Until([] { return false; }, 12.0);
    const auto settled = room->Host->Composition()->Server()->Commands().Revision();
    Until([] { return false; }, 10.0);
    EXPECT_EQ(CommitsAfter(*room->Host, settled), "");
    EXPECT_TRUE(Until([&] {
        return guest->Composition()->Client()->Replication().AppliedRevision() ==
               room->Host->Composition()->Server()->Commands().Revision();
    })) << "the guest keeps up";
}
}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
