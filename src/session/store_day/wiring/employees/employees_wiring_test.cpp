// Employees in the running store: a cashier hired from a guest walks out of the staff room to the counter on the
// scene's navmesh and serves the customers alone; its poses reach the guest; the roster is saved and restored.

#include "session/store_day/wiring/employees/employees_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/testing/store_host_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Employees::Shared::EmployeeAction;
using Features::Employees::Shared::EmployeeActivity;
using Features::Employees::Shared::EmployeeRole;
using Testing::StoreRoom;

// The packaged employee rows, every role open from store level 1.
std::vector<DataTables::EmployeeRuleData> EmployeeRows() {
    // Level limits are lowered on both the role and its training steps, so a fresh store at level
    // 1 can hire without first earning progress.
    auto rows = DataTables::Testing::DefaultCatalog().Load<DataTables::EmployeeRuleData>("employees");
    for (auto& row : rows) {
        row.RequiredLevel = 1;
        for (auto& level : row.TrainingLevels) {
            level.RequiredStoreLevel = 1;
        }
    }
    return rows;
}

// The navigation test store's staff room (x 3.6..8.4, z 12..16.4) is where employees come in.
constexpr Engine::Vec3 StaffDoor{6.0f, 0.0f, 15.0f};
constexpr Engine::Vec3 CounterAt{-6.0f, 0.0f, 6.0f};

// Adds to the room's scene what the employee world needs: a navigation surface, an entrance and
// one counter. The surface is only created here; SetUp gives it geometry and builds it.
Testing::StoreRoomOptions EmployeeOptions() {
    Testing::StoreRoomOptions options;
    options.Rules.EmployeeRules = EmployeeRows();
    options.ExtendScene = [](Engine::Scene scene) {
        Engine::Navigation::NavigationSettings settings;
        // SetUp looks this area up by the same name, so the two strings must match.
        settings.Areas.Add("StaffOnly");
        scene.CreateObject("[Navigation]").AddComponent<Engine::Navigation::NavigationSurface>(settings);
        auto& spawn = scene.CreateObject("[EmployeeSpawn]");
        spawn.GetTransform().SetPosition(StaffDoor);
        // Only the spawn point is set. No catalog is given, since the test reads positions from
        // the roster and the poses, not from figures.
        scene.CreateObject("[Employees]").AddComponent<Features::Employees::Client::Scene::EmployeeSceneRoot>().SpawnPoint =
            &spawn;
        auto& counter = scene.CreateObject("checkout.initial.counter");
        counter.GetTransform().SetPosition(CounterAt);
        Features::Customers::Client::CheckoutStationTemplate::Build(counter, nullptr);
    };
    return options;
}

class EmployeesWiringTest : public ::testing::Test {
protected:
    // The guest joins before the navigation is built, and the hire comes only after the host's
    // world reports ready. Without a built surface the employee would have no path to walk.
    void SetUp() override {
        room.AddHost();
        room.AddGuest("guest1");
        room.StartHost();
        room.Join(room.Guest());
        // The floor, walls and shelves of the navigation test store, baked with the counter standing in it.
        auto& engine = *room.Host().Engine;
        const auto counters =
            engine.Scenes().ActiveScene().FindComponents<Features::Customers::Client::CheckoutStationTestController>();
        // Exactly one, because the next line takes the front one and the cashier must have a
        // single station to choose.
        ASSERT_EQ(counters.size(), 1u);
        counters.front()->ConfigureStationId("checkout.initial");
        auto* surface = Engine::Navigation::NavigationSurface::Find(engine.Scenes().ActiveScene());
        ASSERT_NE(surface, nullptr);
        // The staff room is built with the index this surface gave the area, so the room and the
        // surface agree on which area it is.
        const auto store = Engine::Navigation::Testing::BuildTestStore(engine, surface->World().Areas().IndexOf("StaffOnly"));
        // The profile has to be in place before Build, which bakes from it.
        surface->Profile() = store.Profile;
        surface->Build();
        ASSERT_TRUE(Host().World().Ready());
        // The guest hires and later opens the store, so it needs the right before either.
        room.GrantSelling("guest1");
        // Every device's pose source hands on what it takes.
        guestPoses = room.Guest().Store->Employees().Poses()->Subscribe(
            [this](const Features::Employees::Shared::EmployeePoseSnapshot& sample) { lastPose = sample; });
    }

    EmployeesWiring& Host() { return room.Host().Store->Employees(); }
    Features::Employees::Shared::EmployeeSnapshot Roster() { return Host().Authority()->Capture(); }

    // Sends the hire from the guest, so it passes through the network and the host's management
    // check. True once Submit has accepted the request, which does not yet mean that the employee
    // is on the roster.
    bool Hire(EmployeeRole role) {
        Features::Employees::Shared::EmployeeRequest request;
        // 24 letters and eight digits give 32 characters; the first hire ends in 10000001. The
        // count goes up with each call, while repeated tries within one call send the same id.
        request.RequestId = std::string(24, 'a') + std::to_string(10000000 + ++requests);
        request.Action = EmployeeAction::Hire;
        request.Role = role;
        return room.StepUntil([&] { return room.Guest().Store->Employees().Client()->Submit(request); }, 5.0);
    }

    StoreRoom room{EmployeeOptions()};
    // Held as a member so the subscription lasts through the test.
    std::shared_ptr<void> guestPoses;
    std::optional<Features::Employees::Shared::EmployeePoseSnapshot> lastPose;
    int requests = 0;
};

TEST_F(EmployeesWiringTest, AHiredCashierWalksFromTheStaffRoomToTheCounterAndServesTheCustomersAlone) {
    ASSERT_TRUE(Hire(EmployeeRole::Cashier));
    ASSERT_TRUE(room.StepUntil([&] { return room.Guest().Store->Employees().Replica()->Capture().Employees.size() == 1; }))
        << "the guest mirrors the roster";

    // Read from the host's authority. The limit of 0.7 m leaves room for a standing point slightly
    // off the spawn object.
    const auto spawned = Roster().Employees.at(0).Position;
    EXPECT_LT(Features::Employees::Shared::EmployeePoint::Distance(spawned, {StaffDoor.x, StaffDoor.y, StaffDoor.z}),
              0.7f)
        << "it comes in through the staff room";
    // Waits for the activity rather than the position, as it shows that the employee has arrived
    // and taken up the till. On a timeout the authority's own reason is printed.
    ASSERT_TRUE(room.StepUntil([&] { return Roster().Employees.at(0).Activity == EmployeeActivity::Cashier; }, 60.0))
        << Roster().Employees.at(0).Reason;
    EXPECT_EQ(Roster().Employees.at(0).StationId, "checkout.initial");
    ASSERT_TRUE(room.StepUntil([&] { return lastPose && !lastPose->Employees.empty(); }));
    // Compares the guest's last pose with the host's roster on the floor plane only; height is
    // left out. Half a metre allows for the pose being a little older than the roster.
    const auto& pose = lastPose->Employees.at(0);
    const auto at = Roster().Employees.at(0).Position;
    EXPECT_LT(std::hypot(pose.X - at.X, pose.Z - at.Z), 0.5f) << "the guest sees it at the counter";

    room.PriceAndOpen(room.Guest());
    // One finished sale is enough: no player works the till, so the cashier must have served it.
    ASSERT_TRUE(room.StepUntil(
        [&] { return room.Host().Store->CustomerEntityAuthority()->CaptureSales().Transactions >= 1; }, 90.0))
        << "nobody but the employee is at the till";

    // The roster goes into the store's checkpoint and comes back on a new host; a store saved before employees
    // existed loads with nobody.
    ASSERT_TRUE(room.StepUntil([&] { return room.Settled() && !Host().Authority()->Pending(); }));
    ASSERT_TRUE(room.SaveCheckpoint());
    const auto document = *room.Host().Repository->Load(Testing::SlotId).Document;
    const auto saved = std::find_if(document.Sections.begin(), document.Sections.end(),
                                    [](const auto& section) { return section.TypeId == StoreCheckpointSections::Employees; });
    // Checked before the loop, as otherwise the older save would differ in nothing from the saved
    // one.
    ASSERT_NE(saved, document.Sections.end());
    // The same document is restored twice, with the section and without it. Each round has its own
    // folder and its own copy, so the removal cannot leak into the other.
    for (const bool withEmployees : {true, false}) {
        SCOPED_TRACE(withEmployees ? "saved roster" : "older save");
        Persistence::Testing::ScratchDirectory folder;
        auto stored = document;
        if (!withEmployees) {
            std::erase_if(stored.Sections,
                          [](const auto& section) { return section.TypeId == StoreCheckpointSections::Employees; });
        }
        Testing::RoomSaveRepository(folder.Path())->Save(Testing::SlotId, stored);
        auto options = room.Options();
        options.SaveDirectory = folder.Path();
        options.Restore = true;
        // A separate host that reads the folder just written, so the roster can only come from the
        // save and not from the room still running.
        Testing::StoreHost restored(options);
        const auto roster = restored.session.Employees().Authority()->Capture();
        // One employee with the section, none without it: a missing section must load as an empty
        // roster and not as an error.
        ASSERT_EQ(roster.Employees.size(), withEmployees ? 1u : 0u);
        if (withEmployees) {
            EXPECT_EQ(roster.Employees[0].Role, EmployeeRole::Cashier);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
