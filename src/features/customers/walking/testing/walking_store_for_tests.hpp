#pragma once

// The navigation test store (engine/navigation/navigation_test_store_for_tests.hpp) built into a navigation world
// with a "StaffOnly" area, for the walking tests and benchmark, with the customer points of a small shop on it.

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/customers/server/customer_world_point.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking::Testing {

inline Engine::Navigation::NavigationSettings StoreSettings(int maxAgents = 256) {
    Engine::Navigation::NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    settings.MaxAgents = maxAgents;
    return settings;
}

struct WalkingStore {
    Engine::EngineInstance Engine{Engine::Testing::TestOptions()};
    Engine::Navigation::NavigationWorld World;
    Engine::Navigation::Testing::TestStore Layout;

    explicit WalkingStore(Engine::Navigation::NavigationSettings settings = StoreSettings())
        : World(std::move(settings)) {
        Engine.Scenes().Register("Main", [](Engine::Scene) {});
        Engine.Start("Main");
        Layout = Engine::Navigation::Testing::BuildTestStore(Engine, World.Areas().IndexOf("StaffOnly"));
        Engine.Physics().SyncTransforms();
        World.Build(Engine.Scenes().ActiveScene(), Layout.Profile);
    }
};

// Customer points on the test store, in millimetres: customers come from either street portal, enter through
// the door, shop at the four long faces of the two shelves and queue in the west aisle beside the counter.
namespace StorePoints {
inline constexpr Server::CustomerWorldPoint WestPortal{-13000, 0, -3000};
inline constexpr Server::CustomerWorldPoint EastPortal{13000, 0, -3000};
inline constexpr Server::CustomerWorldPoint Entry{0, 0, 600};
// The counter's first queue place.
inline constexpr Server::CustomerWorldPoint CheckoutHead{-5800, 0, 2200};

// The standing point of shelf face `face` (0 to 3: west and east of shelf A, west and east of shelf B) at row
// `row` (0 to 3, south to north).
inline Server::CustomerWorldPoint ShelfPoint(int face, int row) {
    constexpr int faces[4] = {-3950, -2050, 2050, 3950};
    return {faces[face % 4], 0, 3000 + 2000 * (row % 4)};
}

// Queue place `index`: three columns of ten places from the counter northwards (then over again).
inline Server::CustomerWorldPoint QueuePoint(int index) {
    constexpr int columns[3] = {-5800, -6900, -4700};
    return {columns[(index / 10) % 3], 0, CheckoutHead.ZMillimeters + 900 * (index % 10)};
}
}  // namespace StorePoints

}  // namespace Quorvane::Pellowick::Features::Customers::Walking::Testing
