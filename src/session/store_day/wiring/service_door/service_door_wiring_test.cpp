// The service doors: who opens them, what a scene without a shell does, a scene without players swinging them on
// the engine's frames, and the doors closed at once when the scene unbinds.

#include "session/store_day/wiring/service_door/service_door_wiring.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/service_door_view.hpp"
#include "features/construction/world/store_room_art.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/spine/store_day_services.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Construction::World::ServiceDoorView;
using Construction::World::StoreRoomShell;
using Engine::Vec3;

class ServiceDoorWiringTest : public Engine::Testing::EngineTest {
protected:
    // The packaged store's shell, with its utility and staff doors.
    StoreRoomShell& AddShell() {
        auto& shell = _engine.CreateObject("Shell").AddComponent<StoreRoomShell>();
        shell.SetSettings(art.ShellSettings());
        shell.Generate(catalog->ExpansionRules(), false);
        return shell;
    }
    // An initialised player root whose local avatar stands at `at`.
    Features::Player::Client::PlayerFeatureRoot& AddPlayer(Vec3 at) {
        auto& root = Features::Player::Replication::Testing::CreatePlayerRoot(_engine);
        root.Initialize("p1", &bridge, at, Engine::IdentityRotation());
        return root;
    }
    void Bind() {
        StoreDaySceneContext context(_engine, _engine.Scenes().ActiveScene());
        doors.BindScene(context);
    }
    static Vec3 DoorPosition(const StoreRoomShell& shell, std::size_t index) {
        return shell.ServiceDoors().at(index)->GetTransform().Position();
    }

    Construction::World::StoreRoomArt art = Construction::World::StoreRoomArt::Create();
    std::unique_ptr<Construction::Shared::BuildableCatalog> catalog =
        Construction::Shared::Testing::DefaultBuildableCatalog();
    Features::Player::Client::Testing::RecordingPoseBridge bridge;
    ServiceDoorWiring doors;
};

TEST_F(ServiceDoorWiringTest, WithoutAShellNothingIsPresented) {
    auto& player = AddPlayer({0, 0, 0});
    Bind();  // a player root, no shell
    EXPECT_FALSE(doors.IsPresenting());
    doors.EmployeePositions = [](std::vector<Vec3>& positions) { positions.push_back({0, 0, 0}); };
    doors.PresentServiceDoors(0.1);
    EXPECT_TRUE(doors.Actors().empty());
    player.Object().DestroyImmediate();
}

// A scene without players (a headless host) still swings its doors for the employees, on the engine's frames.
TEST_F(ServiceDoorWiringTest, WithoutAPlayerRootTheEmployeesOpenTheDoorsOnTheEnginesFrames) {
    auto& shell = AddShell();
    ASSERT_EQ(shell.ServiceDoors().size(), 2u);
    const Vec3 door = DoorPosition(shell, 0);
    bool atDoor = false;
    doors.EmployeePositions = [&](std::vector<Vec3>& positions) {
        positions.push_back(atDoor ? door : Vec3(100, 0, 100));
    };
    Bind();
    ASSERT_TRUE(doors.IsPresenting());
    EXPECT_EQ(doors.Shell(), &shell);
    StepFrames(2);
    EXPECT_FALSE(shell.ServiceDoors()[0]->IsOpen()) << "nobody near";
    atDoor = true;
    StepFrames(3);
    EXPECT_TRUE(shell.ServiceDoors()[0]->IsOpen());
    EXPECT_GT(shell.ServiceDoors()[0]->Angle(), 0.0f) << "the swing advances with the engine's frames";
    EXPECT_FALSE(shell.ServiceDoors()[1]->IsOpen());
    doors.UnbindScene();
    EXPECT_FALSE(shell.ServiceDoors()[0]->IsOpen());
    EXPECT_FALSE(doors.IsPresenting());
}

// Each row puts one actor (or nobody) at the first door and ticks the player root once.
TEST_F(ServiceDoorWiringTest, APlayerOrAShownEmployeeAtADoorOpensItAndUnbindingClosesEveryDoor) {
    struct Case {
        const char* Name;
        bool PlayerAtDoor;
        bool EmployeeAtDoor;
        bool Opens;
    };
    const Case cases[] = {
        {"nobody near", false, false, false},
        {"the local player", true, false, true},
        {"a shown employee", false, true, true},
    };
    auto& shell = AddShell();
    ASSERT_EQ(shell.ServiceDoors().size(), 2u);
    const Vec3 door = DoorPosition(shell, 0);
    for (const auto& c : cases) {
        auto& player = AddPlayer(c.PlayerAtDoor ? door : Vec3(100, 0, 100));
        doors.EmployeePositions = [&](std::vector<Vec3>& positions) {
            if (c.EmployeeAtDoor) {
                positions.push_back(door);
            }
        };
        Bind();
        ASSERT_TRUE(doors.IsPresenting()) << c.Name;
        player.Tick(0.1f);
        EXPECT_EQ(shell.ServiceDoors()[0]->IsOpen(), c.Opens) << c.Name;
        EXPECT_FALSE(shell.ServiceDoors()[1]->IsOpen()) << c.Name;
        player.Tick(0.1f);  // the swing advances with the frames
        EXPECT_EQ(shell.ServiceDoors()[0]->Angle() > 0.0f, c.Opens) << c.Name;

        doors.UnbindScene();
        for (const auto& view : shell.ServiceDoors()) {
            EXPECT_FALSE(view->IsOpen()) << c.Name;
            EXPECT_EQ(view->Angle(), 0.0f) << c.Name;
        }
        EXPECT_FALSE(doors.IsPresenting()) << c.Name;
        player.Tick(0.1f);  // no longer presented
        EXPECT_FALSE(shell.ServiceDoors()[0]->IsOpen()) << c.Name;
        player.Shutdown();
        player.Object().DestroyImmediate();
    }
}

// In the running store the doors open for the employees the store's services say are shown.
TEST_F(ServiceDoorWiringTest, TheStoresShownEmployeesOpenTheDoors) {
    auto& shell = AddShell();
    const Vec3 door = DoorPosition(shell, 1);
    auto& player = AddPlayer({100, 0, 100});
    StoreDayServices services;
    ServiceDoorWiring store(services);
    StoreDaySceneContext context(_engine, _engine.Scenes().ActiveScene());
    store.BindScene(context);
    player.Tick(0.1f);
    EXPECT_FALSE(shell.ServiceDoors()[1]->IsOpen()) << "no employee shown";
    services.ShownEmployeePositions = [door](std::vector<std::array<float, 3>>& positions) {
        positions.push_back({door.x, door.y, door.z});
    };
    player.Tick(0.1f);
    EXPECT_TRUE(shell.ServiceDoors()[1]->IsOpen());
    EXPECT_FALSE(shell.ServiceDoors()[0]->IsOpen());
    store.UnbindScene();
    player.Shutdown();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
