#pragma once

// A store for the employee world tests: the navigation test store's navmesh (a "StaffOnly" back room included)
// under the inventory service fixture's small world, whose rack access point (3, 0, 1), shelf and bin lie on
// its floor. Lane fronts and bins are given as places; the adapter is built over both.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"
#include "features/staff/world/employee_store_world.hpp"

namespace Quorvane::Pellowick::Features::Employees::World::Testing {

inline Engine::Navigation::NavigationSettings StoreNavigationSettings() {
    Engine::Navigation::NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    return settings;
}

class EmployeeStoreFixture : public Inventory::Server::Testing::InventoryServiceFixture {
public:
    void SetUp() override {
        InventoryServiceFixture::SetUp();
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        store = Engine::Navigation::Testing::BuildTestStore(engine, navigation.Areas().IndexOf("StaffOnly"));
        engine.Physics().SyncTransforms();
        navigation.Build(engine.Scenes().ActiveScene(), store.Profile);
        places.Entrance = [] { return EmployeePoint{0.0f, 0.0f, 0.5f}; };
        places.LaneFront = [](std::string_view shelfId, std::string_view) -> std::optional<EmployeePoint> {
            if (shelfId != "shelf.1") {
                return std::nullopt;
            }
            return EmployeePoint{4.5f, 0.0f, 1.2f};
        };
        places.Bins = [this] { return bins; };
        MakeWorld();
    }
    void MakeWorld(Curbside::Server::CurbsideAuthority* curbside = nullptr) {
        world = std::make_shared<EmployeeStoreWorld>(navigation, authority.get(), curbside, places);
    }

    std::shared_ptr<Engine::CapturingLogSink> log = std::make_shared<Engine::CapturingLogSink>();
    Engine::EngineInstance engine{Engine::Testing::TestOptions(log)};
    Engine::Navigation::NavigationWorld navigation{StoreNavigationSettings()};
    Engine::Navigation::Testing::TestStore store;
    // Bin 1 in the middle aisle (the inventory's disposal target), bin 2 in the "StaffOnly" back room.
    std::vector<EmployeeBin> bins = {{"bin.1", {0.0f, 0.0f, 5.0f}}, {"bin.2", {6.0f, 0.0f, 15.0f}}};
    EmployeeStorePlaces places;
    std::shared_ptr<EmployeeStoreWorld> world;
};

}  // namespace Quorvane::Pellowick::Features::Employees::World::Testing
