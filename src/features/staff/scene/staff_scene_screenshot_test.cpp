// A real frame of the store room with employees walking, carrying a box, pushing the restock cart and sweeping,
// the guard dog and a drone over its pad: run under a virtual display (the staff_scene.Screenshot test sets
// PWK_DISPLAY_TESTS); skipped in the headless run.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/camera.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/store_room_scene.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/staff/drones/view/drone_art.hpp"
#include "features/staff/drones/view/drone_pad_view.hpp"
#include "features/staff/drones/view/drone_visual.hpp"
#include "features/staff/guard_dog/view/store_dog_art.hpp"
#include "features/staff/guard_dog/view/store_dog_scene.hpp"
#include "features/staff/scene/employee_art.hpp"
#include "features/staff/scene/employee_presenter.hpp"
#include "features/staff/scene/employee_scene_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeRole;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;
namespace InventoryTesting = Inventory::Client::Testing;

// Opens a 960 by 540 window for the test and offers two pixel counters. The assertions compare
// counts between frames rather than exact images, so small differences in shading do not decide
// the result.
class StaffSceneScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    static constexpr std::array<const char*, 5> Names{"阿强", "小美", "小雨", "老周", "大伟"};

    void SetUp() override {
        auto options = WindowOptions(960, 540);
        // Hands the font setup the same strings that the roster uses as custom names, so a name
        // added to the roster belongs in `Names` as well.
        options.Fonts.Texts.assign(Names.begin(), Names.end());
        OpenWindow(std::move(options), "the staff_scene.Screenshot test", "StoreStaff");
        // The drawer takes references to the backend's UI and renderer, so it can only be built
        // when a backend exists.
        if (_backend != nullptr) {
            _widgets =
                std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        }
    }
    void TearDown() override { _widgets.reset(); }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;

    // Pixels that differ between the two frames by more than a little.
    static int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int changed = 0;
        // Walks four bytes per pixel and ignores the fourth. The bound stops at the shorter
        // buffer, so frames of unequal size are compared only over their common part. A pixel
        // counts when its three channel differences add up to more than 30: 10 in each channel
        // gives 30 and does not count, 10, 10 and 11 gives 31 and does.
        for (std::size_t at = 0; at + 3 < a.size() && at + 3 < b.size(); at += 4) {
            changed += std::abs(a[at] - b[at]) + std::abs(a[at + 1] - b[at + 1]) + std::abs(a[at + 2] - b[at + 2]) > 30
                           ? 1
                           : 0;
        }
        return changed;
    }
    // Pixels whose hue is near the colour's (the brightness may differ with the light).
    static int Hued(const std::vector<std::uint8_t>& frame, Engine::Vec4 colour) {
        const Engine::Vec3 want = glm::normalize(Engine::Vec3(colour));
        int count = 0;
        for (std::size_t at = 0; at + 3 < frame.size(); at += 4) {
            const Engine::Vec3 c(frame[at], frame[at + 1], frame[at + 2]);
            // The length test comes first because it drops dark pixels, whose hue is unreliable,
            // and keeps a black one from being normalised as a zero vector. The dot product of two
            // unit vectors is the cosine of their angle, so 0.995 allows about 5.7 degrees. For
            // pure red, (200, 10, 10) gives about 0.998 and counts, while (200, 20, 20) gives
            // about 0.990 and does not.
            if (glm::length(c) > 40.0f && glm::dot(glm::normalize(c), want) > 0.995f) {
                ++count;
            }
        }
        return count;
    }
};

TEST_F(StaffSceneScreenshot, EmployeesWalkCarryAndSweepBesideTheDogAndADrone) {
    const auto art = Construction::World::StoreRoomArt::Create();
    const auto store = Construction::World::StoreRoomScene::Build(_engine->Scenes().ActiveScene(), art);
    const auto buildables = Construction::Shared::Testing::DefaultBuildableCatalog();
    store.Shell->Generate(buildables->ExpansionRules(), false);
    store.Shell->Present(1, false);
    const auto shader = art.Floor->GetShader();

    // The roster: a restocker carrying a box, one pushing the cart, a cleaner sweeping and a cashier walking.
    auto world = InventoryTesting::TestWorld();
    auto held = InventoryTesting::TestBox("box.7", InventoryTesting::Cola, 12, 3);
    // The holding is stated on both sides: the box names its employee here, and the carrier's
    // `BoxId` names the box below. Keep the two in step.
    held.HeldByEmployeeId = "employee.2";
    world.Boxes.push_back(held);
    for (const char* id : {"box.c1", "box.c2", "box.c3"}) {
        auto box = InventoryTesting::TestBox(id, InventoryTesting::Milk, 6);
        // The three cart boxes are tied to the pusher only through this id; the pusher has
        // `UsesCart` set and no `BoxId`.
        box.HeldByEmployeeId = "employee.5";
        world.Boxes.push_back(box);
    }
    auto inventory = std::make_shared<Inventory::Client::InventoryReplica>();
    inventory->Stage(Inventory::Shared::Testing::Encode(world))->Commit();
    const auto member = [](int number, EmployeeRole role, float x, float z) {
        auto e = Testing::Member(role);
        // The number picks the name modulo five, so employee 1 gets the second name and employee 5
        // wraps round to the first.
        e.CustomName = Names[static_cast<std::size_t>(number) % Names.size()];
        e.Id = "employee." + std::to_string(number);
        e.DefinitionId = "employee.staff";
        e.Position = {x, 0.0f, z};
        return e;
    };
    auto carrier = member(2, EmployeeRole::Restocker, -2.6f, -6.5f);
    carrier.FacingDirection = {0.0f, 0.0f, -1.0f};
    carrier.BoxId = "box.7";
    auto sweeper = member(3, EmployeeRole::Cleaner, 1.0f, -4.0f);
    sweeper.Activity = EmployeeActivity::Cleaning;
    sweeper.FacingDirection = {-1.0f, 0.0f, 0.0f};
    auto pusher = member(5, EmployeeRole::Restocker, 3.0f, -7.0f);
    pusher.FacingDirection = {-0.5f, 0.0f, -0.87f};
    pusher.UsesCart = true;
    Shared::EmployeeSnapshot roster;
    roster.Revision = 1;
    // Above the highest employee number in use, which is 5, so the next id would not collide with
    // one in the roster.
    roster.NextNumber = 10;
    roster.Employees = {member(1, EmployeeRole::Cashier, -0.8f, -8.0f), carrier, sweeper, pusher};
    auto replica = EmployeeReplica::Create();
    // The roster is written as JSON and staged like a received payload, so the replica is filled
    // through its own decoding and not by direct assignment.
    replica->Stage(RecordJson::Write(roster))->Commit();

    auto& employees = _engine->CreateObject("Employees");
    auto& root = employees.AddComponent<EmployeeSceneRoot>();
    root.Catalog = EmployeeArt::CreateCatalog(shader);
    Testing::ScriptedPoseSource poses;
    EmployeePresenter presenter(root, replica, inventory, nullptr, &poses);
    // The poses for 1, 2 and 5 differ from their roster positions, which gives those figures a
    // distance to walk: employee 2 goes from z -6.5 to -7.7. Employee 3 keeps its position, so it
    // sweeps on the spot.
    poses.Send({1,
                std::nullopt,
                {{"employee.1", -0.2f, 0.0f, -9.2f, 150.0f},
                 {"employee.2", -2.6f, 0.0f, -7.7f, 180.0f},
                 {"employee.3", 1.0f, 0.0f, -4.0f, -120.0f},
                 {"employee.5", 2.5f, 0.0f, -8.0f, 210.0f}}});

    // The dog walks past; a drone flies over its pad.
    auto& dogs = _engine->CreateObject("Dogs");
    auto& dogScene = dogs.AddComponent<StoreDog::View::StoreDogScene>();
    dogScene.DogTemplate = StoreDog::View::StoreDogArt::CreateTemplate(shader);
    dogScene.Home = &dogs.CreateChild("Home");
    dogScene.Validate();
    // Number 4 is left free in the roster above, so the dog's id matches none of the human
    // figures.
    auto& dog = dogScene.CreateDog("employee.4");
    StoreDog::Shared::DogState dogState;
    dogState.EmployeeId = "employee.4";
    dogState.Spawned = true;
    dogState.Activity = StoreDog::Shared::DogActivity::Roam;
    dogState.Speed = 1.2f;
    dogState.Position = {-1.4f, 0.0f, -7.4f};
    dogState.Yaw = 90.0f;
    auto& pad = _engine->Instantiate(*Drones::View::DroneArt::CreatePad(shader), Engine::Vec3(2.2f, 0.0f, -2.2f),
                                     Engine::IdentityRotation());
    auto& drone = _engine->Instantiate(*Drones::View::DroneArt::CreateDrone(shader), _engine->Scenes().ActiveScene());
    Drones::Shared::DroneState droneState;
    droneState.PadId = "drone.pad.1";
    droneState.Enabled = true;
    droneState.Phase = Drones::Shared::DronePhase::ToBox;
    droneState.Position = {2.2f, 1.6f, -3.2f};
    droneState.Yaw = 200.0f;
    droneState.Speed = 1.0f;
    droneState.Battery = 0.6f;

    auto& cameraObject = _engine->CreateObject("Camera");
    cameraObject.GetTransform().SetPosition({0.0f, 3.2f, -13.0f});
    cameraObject.GetTransform().SetLocalEulerAngles({15.0F, 0.0F, 0.0F});
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    auto& sun = _engine->CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
    sun.AddComponent<Engine::DirectionalLight>();

    // Twelve steps of a thirtieth of a second, 0.4 seconds in all, let movement and animation get
    // under way before the frame is taken. Each view receives its state before the engine steps,
    // so the step already works with it.
    for (int i = 0; i < 12; ++i) {
        presenter.Tick(1.0f / 30.0f, &cameraObject.GetTransform());
        dog.Present(dogState, true);
        drone.GetComponent<Drones::View::DroneVisual>()->Present(droneState, 1.0f, 400, true, 1.0f / 30.0f, 2.0f, 0.0f);
        pad.GetComponent<Drones::View::DronePadView>()->Present(droneState, false);
        _engine->Step(1.0 / 30.0);
    }
    EXPECT_TRUE(presenter.LookOf("employee.2").IsMoving);
    EXPECT_TRUE(presenter.LookOf("employee.2").Carrying);
    EXPECT_TRUE(presenter.LookOf("employee.3").Sweeping);
    EXPECT_EQ(dog.AnimationState(), "Walk");
    EXPECT_TRUE(presenter.Actor("employee.2")->GetComponent<EmployeeActorView>()->Nameplate()->ActiveSelf());
    const auto all = Frame();
    ASSERT_FALSE(all.empty());
    Save(all, "staff-scene.png");
    // A fatal assertion inside a helper only leaves that helper, so the test has to ask for it
    // here to stop as well.
    ASSERT_FALSE(HasFatalFailure());

    // Each group draws a real share of the frame; the shirts show their role colours.
    employees.SetActive(false);
    const auto noEmployees = Frame();
    employees.SetActive(true);
    dog.Object().SetActive(false);
    const auto noDog = Frame();
    dog.Object().SetActive(true);
    drone.SetActive(false);
    const auto noDrone = Frame();
    drone.SetActive(true);
    EXPECT_GT(Changed(all, noEmployees), 15000);
    EXPECT_GT(Changed(all, noDog), 2000);
    EXPECT_GT(Changed(all, noDrone), 1500);
    for (const auto role : {EmployeeRole::Cashier, EmployeeRole::Restocker, EmployeeRole::Cleaner}) {
        // The scenery may contain pixels of the same hue, so the count without employees is
        // subtracted: 900 with them and 500 without leaves 400, which passes. The picker is not in
        // the loop because the roster has none.
        EXPECT_GT(Hued(all, EmployeeArt::RoleColour(role)) - Hued(noEmployees, EmployeeArt::RoleColour(role)), 300)
            << static_cast<int>(role);
    }
    // The same subtraction for the dog, against the frame in which only the dog is hidden.
    EXPECT_GT(Hued(all, StoreDog::View::StoreDogArt::Fur) - Hued(noDog, StoreDog::View::StoreDogArt::Fur), 1000);
    presenter.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
