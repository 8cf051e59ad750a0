/*
 * Tests the store scene inside an engine and the way a store room device treats its checkpoint.
 * The scene tests share a fixture that builds the scene from the packaged content and takes its
 * motion; they follow walking customers, the binding and release of figures and counters, and a
 * shelf placed at run time. Tests that need a room create it over a temporary directory, bind the
 * scene to the host and let the room end before the directory is removed. Where a change has to
 * travel, the engine is stepped inside the room's wait condition. The device tests need no engine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;

using Testing::Packaged;
using Testing::PriceThePackagedProducts;
using Testing::TickingPlayer;

// Builds a new store scene for each test. The motion is copied by tests that add customers or a
// player to it, so the fixture's own stays as MotionOf returned it.
class StoreRoomSceneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the store scene is built into the active scene of its
        // engine.
        EngineTest::SetUp();
        scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        motion = MotionOf(*scene);
    }

    // Moves a point onto the navigation mesh, looking no further than 0.3 m. A miss is recorded as
    // a failure but doesn't stop the test.
    Vec3 OnMesh(Vec3 point) {
        Vec3 sampled{};
        EXPECT_TRUE(motion.Navigation->SamplePosition(point, 0.3f, sampled)) << point.x << ", " << point.z;
        return sampled;
    }

    // Declared before the motion, which holds plain pointers into it; members are destroyed in
    // reverse order, so the motion goes first.
    std::unique_ptr<StoreScene::StoreScene> scene;
    StoreRoomMotion motion;
};

TEST_F(StoreRoomSceneTest, CustomersWalkFromTheStreetToTheCounterWhereTheCashierStands) {
    ASSERT_NE(motion.Surface, nullptr);
    ASSERT_TRUE(motion.Surface->World().IsBuilt());
    const auto queue = scene->CounterLayout->QueuePoints();
    ASSERT_FALSE(queue.empty());
    // Queue places are optional values. The asserts leave the test here rather than let the
    // dereferences below read an empty one.
    ASSERT_TRUE(queue.front().has_value());
    std::vector<Vec3> corners;
    // Each path starts at the street spawn, so a break in the mesh at the entry, the first queue
    // place or the pay point shows up as its own failure with its coordinates.
    for (const Vec3 to : {motion.Points.Entry, *queue.front(), *scene->CounterLayout->PayPoint()}) {
        EXPECT_TRUE(motion.Navigation->CalculatePath(OnMesh(motion.Points.Spawn), OnMesh(to), corners))
            << to.x << ", " << to.z;
    }
    // The host hands the counter's lease only to a player within 10 m of the first queue point.
    EXPECT_LE(glm::distance(CashierStandPoint(*scene), *queue.front()), 10.0f);
    // Ordered boxes are stacked inside the store, behind its front wall.
    ASSERT_NE(motion.Delivery, nullptr);
    EXPECT_GT(motion.Delivery->GetDropPosition(0).z, -9.75f);
}

// Drives the walking component without a host: one customer commit is written into a replica by
// hand, and the component has to carry that customer to its target over the following frames.
TEST_F(StoreRoomSceneTest, TheHostsCustomersWalkOnTheMeshAndAnswerTheShoppingWorld) {
    auto replica = std::make_shared<Features::Customers::Client::CustomerEntityReplica>();
    auto& walking = _engine.Scenes().ActiveScene().CreateObject("[CustomerWalking]").AddComponent<StoreRoomCustomerWalking>();
    // The component is bound while the replica is still empty, so the customer reaches it through
    // the commit applied later.
    walking.Bind(*motion.Surface, motion.Points, replica);
    // The shopping world asks the last customer presentation of the scene.
    const auto presentations = _engine.Scenes().ActiveScene().FindComponents<StoreDay::IShoppingCustomerPresentation>();
    ASSERT_FALSE(presentations.empty());
    EXPECT_EQ(presentations.back(), &walking);

    const Vec3 target = *scene->CounterLayout->QueuePoints().front();
    Features::Customers::Shared::CustomerEntityStateDto customer;
    // The id is made from the same 7 and 1 that go into VisualSeed and PlanIndex, which keeps the
    // three in agreement.
    customer.EntityId = Features::Customers::Shared::CustomerMotionWire::ExpandId(7, 1);
    customer.PlanIndex = 1;
    customer.VisualSeed = 7;
    customer.Phase = Features::Customers::Shared::CustomerActivityPhase::Entering;
    // Targets travel as whole millimetres and the cast cuts towards zero: 1.2345 m becomes 1234.
    // The loss stays under a millimetre, far below the 0.3 m allowed at the end.
    customer.TargetXMillimeters = static_cast<std::int32_t>(target.x * 1000.0f);
    customer.TargetYMillimeters = static_cast<std::int32_t>(target.y * 1000.0f);
    customer.TargetZMillimeters = static_cast<std::int32_t>(target.z * 1000.0f);
    customer.WalkSpeedMillimetersPerSecond = 1000;
    Features::Customers::Shared::CustomerEntityCommitDto commit;
    commit.StateRevision = 1;
    commit.Kind = Features::Customers::Shared::CustomerEntityChangeKind::Entered;
    commit.Customer = customer;
    replica->Apply(Features::Customers::Shared::CustomerJson::Write(commit));

    // A customer coming in appears on the street; the first queue place is a walk away, not a jump.
    Vec3 at{};
    ASSERT_TRUE(walking.TryGetPosition(customer.EntityId, at));
    EXPECT_GT(glm::distance(at, target), 3.0f);
    EXPECT_FALSE(walking.HasReachedTarget(customer.EntityId, target));
    // The frame counts bracket the walk: 60 must be too few and 260 in total enough. Changing the
    // walk speed, the frame length or the distance to the counter means choosing them again.
    StepFrames(60);
    EXPECT_FALSE(walking.HasReachedTarget(customer.EntityId, target)) << "about 8 m at 1 m/s";
    StepFrames(200);
    EXPECT_TRUE(walking.HasReachedTarget(customer.EntityId, target));
    ASSERT_TRUE(walking.TryGetPosition(customer.EntityId, at));
    EXPECT_LT(glm::distance(at, target), 0.3f);
    const auto pose = walking.CaptureMotion(customer.EntityId);
    ASSERT_TRUE(pose.has_value());
    // The captured pose is in millimetres as well; one unit of slack covers a difference in
    // rounding against the cast here.
    EXPECT_NEAR(pose->Z, static_cast<std::int32_t>(at.z * 1000.0f), 1);
}

// Runs a host and a guest side by side, each with its own engine and scene. The host's figures
// walk on the mesh, while the guest's take their poses from the motion pages it receives.
TEST_F(StoreRoomSceneTest, TheStoreDayBindsAWindowsCustomerFiguresAndAGuestsFollowTheHost) {
    // The guest's window is an engine of its own with its own store scene.
    Engine::EngineInstance guestEngine(Engine::Testing::TestOptions());
    guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
    guestEngine.Start("Main");
    // Declared after the guest's engine, so the scene is destroyed while that engine still exists.
    auto guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Packaged());
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-figures-" + Crypto::NewRandomHexId128());
    {
        // The players are declared before the room and so outlive it, since the motions below hand
        // out their addresses. The enclosing block ends the room before its directory is deleted.
        TickingPlayer hostPlayer;
        TickingPlayer guestPlayer;
        Testing::Room room(directory);
        auto hostMotion = motion;
        hostMotion.Customers = scene->Customers;
        hostMotion.Player = &hostPlayer;
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), hostMotion);
        auto& guest = room.Join();
        room.GrantSelling();
        auto guestMotion = MotionOf(*guestScene);
        guestMotion.Surface = nullptr;  // a guest walks nobody
        guestMotion.Customers = guestScene->Customers;
        guestMotion.Player = &guestPlayer;
        guest.BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), guestMotion);
        ASSERT_EQ(room.Host->Store()->CustomerPresentation(), scene->Customers);
        // Both sides are bound, but only the side given a surface simulates navigation.
        EXPECT_TRUE(scene->Customers->IsBound() && scene->Customers->SimulatesNavigation());
        EXPECT_TRUE(guestScene->Customers->IsBound());
        EXPECT_FALSE(guestScene->Customers->SimulatesNavigation()) << "the host's figures lead";

        const std::string self = guest.Composition()->Router()->LocalPlayerId();
        // The guest's player id is read from its router and passed to economy and store before the
        // guest sends any commands.
        guest.Economy()->RefreshLocalPlayerId(self);
        guest.Store()->RefreshLocalPlayerId(self);
        PriceThePackagedProducts(guest);
        // One frame advances both engines and both players by the same time, so neither side runs
        // ahead of the other.
        const auto frame = [&] {
            _engine.Step(Testing::FrameSeconds);
            guestEngine.Step(Testing::FrameSeconds);
            hostPlayer.Ticked.Raise(static_cast<float>(Testing::FrameSeconds));
            guestPlayer.Ticked.Raise(static_cast<float>(Testing::FrameSeconds));
        };
        // Opening the day is tried again after each frame until it is accepted, with a new random
        // id for each try.
        ASSERT_TRUE(room.StepUntil([&] {
            frame();
            return guest.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
        }));
        // Customers come in on the host; a guest's figure takes the poses of the pages the host's tick publishes.
        const auto followed = [&] {
            for (const auto& customer : guest.Store()->CustomerReplica()->Capture().ActiveCustomers) {
                const auto* view = guestScene->Customers->FindView(customer.EntityId);
                if (view != nullptr && view->HasMotion) {
                    return true;
                }
            }
            return false;
        };
        // Waits for both halves: pages have arrived, and at least one of the guest's figures has
        // taken a pose. A page count alone wouldn't show that the figures use them.
        ASSERT_TRUE(room.StepUntil(
            [&] {
                frame();
                return guest.Store()->CustomerMotion().PagesReceived() > 0 && followed();
            },
            60.0));
        EXPECT_GT(room.Host->Store()->CustomerMotion().PublishedSequence(), 0U);

        // The scenes are let go while the room still runs, which shows that unbinding alone
        // releases the figures and clears the host's presentation pointer.
        room.Host->Store()->UnbindScene();
        EXPECT_FALSE(scene->Customers->IsBound());
        EXPECT_EQ(room.Host->Store()->CustomerPresentation(), nullptr);
        guest.Store()->UnbindScene();
    }
    std::filesystem::remove_all(directory);
}

// Takes counters through their life in the store: registered before the figures are bound, refused
// for a bad identity or a missing presentation, added while the scene is bound, and released one
// by one or with the whole scene.
TEST_F(StoreRoomSceneTest, TheScenesCountersAreBoundWithTheFiguresAndReleasedWithTheScene) {
    using Features::Customers::Client::CheckoutStationTestController;
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-counters-" + Crypto::NewRandomHexId128());
    {
        TickingPlayer player;
        Testing::Room room(directory);
        auto* store = room.Host->Store();
        auto* counter = scene->Counter->GetComponent<CheckoutStationTestController>();
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->StationId(), "checkout.initial");
        // Registering this early neither throws nor binds. After BindScene the same counter is
        // bound without being registered a second time.
        store->RegisterCheckoutStation(counter);
        EXPECT_FALSE(store->IsCheckoutStationBound(counter)) << "no figures bound yet";

        auto hostMotion = motion;
        hostMotion.Customers = scene->Customers;
        hostMotion.Player = &player;
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), hostMotion);
        EXPECT_TRUE(store->IsCheckoutStationBound(counter));
        EXPECT_TRUE(scene->CounterPresentation->IsBound());

        // Creates a counter object in the active scene under the given id, which also becomes its
        // station id. The returned pointer belongs to that object.
        const auto counterNamed = [&](const std::string& id, bool withPresentation) {
            auto& object = _engine.Scenes().ActiveScene().CreateObject(id);
            if (withPresentation) {
                Features::Customers::Client::CheckoutStationTemplate::Build(object, nullptr);
            }
            auto* station = object.GetComponent<CheckoutStationTestController>();
            // The template may already have put a controller on the object, so one is added only
            // when none is found.
            if (station == nullptr) {
                station = &object.AddComponent<CheckoutStationTestController>();
            }
            station->ConfigureStationId(id);
            return station;
        };
        // Each row is wrong in one way only. The first has a presentation but reuses the id of the
        // scene's own counter; the second has an id of its own but no presentation.
        const struct {
            std::string Id;
            bool WithPresentation;
            std::string Error;
        } refused[] = {
            {"checkout.initial", true, "Duplicate checkout station identity."},
            {"checkout.bare", false, "Checkout world presentation is missing."},
        };
        for (const auto& row : refused) {
            auto* station = counterNamed(row.Id, row.WithPresentation);
            // The call has to throw InvalidOperationError with exactly the row's text. Returning
            // normally reaches ADD_FAILURE, and another kind of exception isn't caught here and
            // fails the test too.
            try {
                store->RegisterCheckoutStation(station);
                ADD_FAILURE() << row.Id << " was bound";
            } catch (const Foundation::InvalidOperationError& error) {
                EXPECT_EQ(std::string(error.what()), row.Error);
            }
            EXPECT_FALSE(store->IsCheckoutStationBound(station)) << row.Id;
        }

        // A counter placed at run time is bound on its own and let go when it goes.
        auto* placed = counterNamed("checkout.placed", true);
        store->RegisterCheckoutStation(placed);
        ASSERT_TRUE(store->IsCheckoutStationBound(placed));
        auto* placedPresentation = placed->Object().GetComponent<Features::Customers::Client::CheckoutWorldPresentation>();
        EXPECT_TRUE(placedPresentation->IsBound());
        store->UnregisterCheckoutStation(placed);
        EXPECT_FALSE(store->IsCheckoutStationBound(placed));
        EXPECT_FALSE(placedPresentation->IsBound());
        // Letting the placed counter go must leave the scene's own counter bound.
        EXPECT_TRUE(scene->CounterPresentation->IsBound());

        store->UnbindScene();
        EXPECT_FALSE(store->IsCheckoutStationBound(counter));
        EXPECT_FALSE(scene->CounterPresentation->IsBound());
    }
    std::filesystem::remove_all(directory);
}

// Follows one placement from a guest's command to the host's construction replica, then to the
// shopping world's lanes and the shelf shown in the scene.
TEST_F(StoreRoomSceneTest, AShelfBuiltAtRunTimeStandsInTheSceneAndTheShoppingWorldTakesItsLanes) {
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-built-shelf-" + Crypto::NewRandomHexId128());
    {
        Testing::Room room(directory);
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), motion);
        auto& guest = room.Join();
        room.GrantSelling();
        // Both counts are taken before the placement, so the checks look for one more than before
        // and don't depend on how much the packaged content holds.
        const std::size_t packaged = scene->ShelfFixtures.size();
        const auto standing = room.Host->Construction().Replica()->Instances().size();
        const Construction::Shared::GridPoseDto pose("store.main", 10, -6, 0);
        guest.Construction().Client()->Place({"place.1", "buildable.shelf.ambient.basic", pose});
        ASSERT_TRUE(room.StepUntil([&] {
            _engine.Step(Testing::FrameSeconds);
            return room.Host->Construction().Replica()->Instances().size() == standing + 1;
        }));
        std::string built;
        // The test doesn't choose the new instance's id, so it finds it by the pose it asked for.
        for (const auto& [id, instance] : room.Host->Construction().Replica()->Instances()) {
            if (instance.Pose == pose) {
                built = id;
            }
        }
        ASSERT_FALSE(built.empty());
        auto& shopping = room.Host->Store()->Shopping();
        // A second wait, because the shopping world may take the lane later than the replica shows
        // the instance. The lane's id is the shelf's id followed by /lane/lane.00.
        ASSERT_TRUE(room.StepUntil([&] {
            _engine.Step(Testing::FrameSeconds);
            return shopping.FindLane(built, built + "/lane/lane.00") != nullptr;
        }));
        EXPECT_NE(scene->FindShelf(built), nullptr);
        EXPECT_EQ(scene->ShelfFixtures.size(), packaged + 1);
        for (const auto& shelf : Packaged().World.Shelves) {
            EXPECT_NE(scene->FindShelf(shelf.ShelfEntityId), nullptr) << "the packaged shelves stay";
        }
        // The host is shut down while the scene lives on, and the shelf has to survive that.
        room.Host->Shutdown();
        EXPECT_NE(scene->FindShelf(built), nullptr) << "the scene keeps what it shows";
    }
    std::filesystem::remove_all(directory);
}

// Covers the device's use of its save directory. Each test gets a directory of its own, removed
// afterwards.
class StoreRoomDeviceTest : public ::testing::Test {
protected:
    // Removing a directory that was never created is not an error, so a test need not have written
    // anything.
    void TearDown() override { std::filesystem::remove_all(directory); }

    StoreRoomSettings HostSettings() {
        StoreRoomSettings settings;
        settings.SaveDirectory = directory;
        settings.RestoreCheckpoint = true;
        settings.SaveProtection = Testing::TestSaveProtection();
        return settings;
    }

    // GoogleTest creates a new fixture object for each test, so this runs per test and the test's
    // name keeps the directories apart.
    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("store-room-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(StoreRoomDeviceTest, AHostRestoresOnlyAStoredCheckpointAndNeedsASaveDirectory) {
    StoreRoomSettings noDirectory;
    EXPECT_THROW(StoreRoomDevice(Packaged(), noDirectory), std::invalid_argument);

    // Restoring is switched on but the directory holds no checkpoint. That counts as a new store,
    // not as an error.
    StoreRoomDevice fresh(Packaged(), HostSettings());
    EXPECT_FALSE(fresh.Restored().has_value()) << "nothing stored: a new store";
    EXPECT_NE(fresh.Checkpoint(), nullptr);
}

TEST_F(StoreRoomDeviceTest, AnUnreadableCheckpointIsRefusedAndLeftAsItIs) {
    std::filesystem::create_directories(directory);
    // HostSettings doesn't choose a slot, so this has to be the file of the default one. Under
    // another name the device would find nothing stored and start without throwing.
    const auto slot = directory / "store-1.save";
    {
        // The inner scope closes the stream, so the text is in the file before the device tries to
        // read it.
        std::ofstream broken(slot, std::ios::binary);
        broken << "not a save";
    }
    EXPECT_ANY_THROW(StoreRoomDevice(Packaged(), HostSettings()));
    // Reading the bytes back shows that the refused start neither replaced nor deleted the
    // player's file.
    std::ifstream kept(slot, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "not a save");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
