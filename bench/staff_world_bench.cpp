// The host's employee step over the navmesh world: 20 employees walk navmesh paths across the navigation test
// store (the "StaffOnly" back room included), every step tested with a navmesh ray. One 50 ms tick is the
// clock, walking, the pose sample and the decision scan; allocations_per_tick counts our heap.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/world/employee_store_world.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

namespace Employees = Quorvane::Pellowick::Features::Employees;
namespace Engine = Quorvane::Pellowick::Engine;
using Employees::Server::EmployeePoint;
using Employees::Shared::EmployeeRole;

// Reports that no player has a position. The coordinates are still zeroed, so a caller that reads
// them after false finds defined values.
class NobodyPositions final : public Quorvane::Pellowick::Features::Inventory::Server::IInventoryPlayerPositionSource {
public:
    bool TryGetPlayerPosition(std::string_view, float& x, float& y, float& z) const override {
        x = y = z = 0.0f;
        return false;
    }
};

// Walkers must use the same ids and roles as these rows. The speed of 1500 mm/s gives 75 mm a tick
// at 50 ms, the same speed that Walkers sets on each employee.
Employees::Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) {
    Employees::Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = row.RetryMilliseconds = 500;
    return row;
}

// Twenty employees on paths from the front of the store to the back room and back.
Employees::Shared::EmployeeSnapshot Walkers(const Employees::World::EmployeeStoreWorld& world) {
    Employees::Shared::EmployeeSnapshot roster;
    for (int i = 1; i <= 20; ++i) {
        Employees::Shared::EmployeeState e;
        e.Id = "employee." + std::to_string(i);
        e.DefinitionId = i % 2 == 0 ? "employee.cashier" : "employee.restocker";
        e.Role = i % 2 == 0 ? EmployeeRole::Cashier : EmployeeRole::Restocker;
        e.DailyWageCents = 200;
        e.SpeedMillimetersPerSecond = 1500;
        // Spreads the starts along the front from x = -6.3 (i = 1) to x = 7.0 (i = 20), all at z =
        // 1, so the paths to the shared goal differ in length.
        e.Position = {-7.0f + 0.7f * static_cast<float>(i), 0.0f, 1.0f};
        std::vector<EmployeePoint> there;
        std::vector<EmployeePoint> back;
        // The results are not tested here: the benchmark checks the length of the finished route
        // instead, before it measures anything.
        world.TryPath(e.Position, {6.0f, 0.0f, 15.0f}, there);
        world.TryPath({6.0f, 0.0f, 15.0f}, e.Position, back);
        e.Route = there;
        e.Route.insert(e.Route.end(), back.begin(), back.end());
        // Only ever shortens: a route of 70 corners is cut to 64 and then ends before the starting
        // point, while one of 10 keeps its 10.
        e.Route.resize(std::min<std::size_t>(e.Route.size(), 64));
        roster.Employees.push_back(std::move(e));
    }
    roster.NextNumber = 21;
    return roster;
}

// Order matters in the setup: the area, the store, the physics sync and the mesh must all be in
// place before Walkers can ask for paths. Objects handed on by reference or address (navigation,
// inventory, economy) are declared before their users and so outlive them.
void BM_EmployeeTickTwentyNavmeshWalkers(benchmark::State& state) {
    auto log = std::make_shared<Engine::CapturingLogSink>();
    Engine::EngineInstance engine{Engine::Testing::TestOptions(log)};
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");
    Engine::Navigation::NavigationSettings settings;
    // Added before the navigation world is constructed from these settings, because the store is
    // built with the index that world gives for this name.
    settings.Areas.Add("StaffOnly");
    Engine::Navigation::NavigationWorld navigation{settings};
    const auto store = Engine::Navigation::Testing::BuildTestStore(engine, navigation.Areas().IndexOf("StaffOnly"));
    // The store's objects were created just now and no engine step has run, so their transforms
    // are passed to physics by hand before the mesh is built.
    engine.Physics().SyncTransforms();
    navigation.Build(engine.Scenes().ActiveScene(), store.Profile);
    Quorvane::Pellowick::Features::Inventory::Server::InventoryAuthorityRuntime inventory{
        Quorvane::Pellowick::Features::Inventory::Shared::InventorySnapshotDto{}, std::make_shared<NobodyPositions>()};
    Employees::World::EmployeeStorePlaces places;
    // A fixed point at the front of the store, half a metre nearer the front than the line where
    // the walkers start.
    places.Entrance = [] { return EmployeePoint{0.0f, 0.0f, 0.5f}; };
    auto world = std::make_shared<Employees::World::EmployeeStoreWorld>(navigation, &inventory, nullptr, places);

    Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    Quorvane::Pellowick::Features::Economy::Server::EconomyAuthorityRuntime economy;
    Employees::Server::EmployeeAuthorityRuntime employees(
        {Row(EmployeeRole::Cashier, "employee.cashier"), Row(EmployeeRole::Restocker, "employee.restocker")}, world,
        [&economy] { return &economy; });
    employees.Register(server);
    // Paths are searched once, outside the measured loop; each reset copies this roster.
    const auto walkers = Walkers(*world);
    for (const auto& e : walkers.Employees) {
        // A path with both its ends has at least two corners, so there and back make four or more.
        // Fewer means that a path is missing, and the benchmark would time employees who have
        // little or nowhere to walk. SkipWithError does not leave the function, hence the return.
        if (e.Route.size() < 4) {
            state.SkipWithError("no navmesh path across the store");
            return;
        }
    }
    const auto reset = [&] {
        auto roster = walkers;
        // The copy takes the revision the runtime holds at this moment, so a later reset does not
        // bring back the one stored in the roster.
        roster.Revision = employees.Capture().Revision;
        employees.Change(roster, nullptr).Commit()();
    };
    reset();
    std::int64_t ticks = 0;
    // The path searches and the first reset come before this reading and are not counted. Later
    // resets are, since pausing the timer does not pause the heap counter.
    const std::int64_t before = HeapAllocations.load();
    for (auto _ : state) {
        employees.Tick(50);
        if (++ticks % 400 == 0) {  // about 30 m walked: start the routes again
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
    // Adds up the routes as they stand after the last tick, at most 20 * 64 = 1280 corners. It
    // depends on how many ticks have passed since the last reset, so compare it only between runs
    // of equal length. Zero would mean that nobody had a route left at the end.
    std::size_t corners = 0;
    for (const auto& e : employees.Capture().Employees) {
        corners += e.Route.size();
    }
    state.counters["corners_left"] = static_cast<double>(corners);
    state.counters["allocations_per_tick"] =
        static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmployeeTickTwentyNavmeshWalkers);

}  // namespace
