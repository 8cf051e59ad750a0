// The host's employee step with 20 employees walking 64-corner routes: one 50 ms tick is the clock and timers,
// walking with a walkability test per step, the pose sample (every second tick, to a sink that takes it) and
// the decision scan. allocations_per_tick counts our heap; walking and the scan should not allocate.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/staff/server/employee_authority.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

namespace Employees = Quorvane::Pellowick::Features::Employees;
using Employees::Server::EmployeePoint;
using Employees::Shared::EmployeeRole;

// Stands in for the store with no obstacles, so the walking cost excludes any real geometry. The
// employees start with routes written by hand in Walkers, so TryPath matters only when the runtime
// itself asks for a new path.
class OpenFloor final : public Employees::Server::IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override {
        // A path here is the straight line: its start and its goal, replacing whatever the vector
        // held.
        corners = {from, to};
        return true;
    }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
};

class TakingSink final : public Employees::Shared::IEmployeePoseSink {
public:
    bool IsReady() const override { return true; }
    bool TryPublish(std::uint64_t, std::string_view payload) override {
        // Counts the payload's length and keeps no copy of it, so the sink adds nothing to the
        // heap count.
        Bytes += payload.size();
        return true;
    }
    std::size_t Bytes = 0;
};

// The id must equal the DefinitionId strings in Walkers, which tie each employee to its row. With
// 50 ms ticks, the 500 ms intervals span ten ticks.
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

// Odd numbers become restockers and even ones cashiers, ten of each, standing 1 m apart along x.
// Rebuilt in full for each reset.
Employees::Shared::EmployeeSnapshot Walkers(std::int64_t revision) {
    Employees::Shared::EmployeeSnapshot roster;
    roster.Revision = static_cast<std::uint32_t>(revision);
    for (int i = 1; i <= 20; ++i) {
        Employees::Shared::EmployeeState e;
        e.Id = "employee." + std::to_string(i);
        e.DefinitionId = i % 2 == 0 ? "employee.cashier" : "employee.restocker";
        e.Role = i % 2 == 0 ? EmployeeRole::Cashier : EmployeeRole::Restocker;
        e.DailyWageCents = 200;
        e.SpeedMillimetersPerSecond = 1500;
        e.Position = {static_cast<float>(i), 0.0f, 0.0f};
        for (int p = 0; p < 64; ++p) {
            // The corners swing to either side of z = 0, ever further out: 1, -2, 3, -4. Each leg
            // is therefore 2 m longer than the one before (3, 5, 7), and x never changes.
            e.Route.push_back({static_cast<float>(i), 0.0f, static_cast<float>(p + 1) * (p % 2 == 0 ? 1.0f : -1.0f)});
        }
        roster.Employees.push_back(std::move(e));
    }
    // One past employee.20, so that the next number is not already in the roster.
    roster.NextNumber = 21;
    return roster;
}

void BM_EmployeeTickTwentyWalkers(benchmark::State& state) {
    Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    // The runtime gets this object through a lambda that captures it by reference, so it must be
    // declared before employees, to be destroyed after them.
    Quorvane::Pellowick::Features::Economy::Server::EconomyAuthorityRuntime economy;
    auto sink = std::make_shared<TakingSink>();
    Employees::Server::EmployeeAuthorityRuntime employees(
        {Row(EmployeeRole::Cashier, "employee.cashier"), Row(EmployeeRole::Restocker, "employee.restocker")},
        std::make_shared<OpenFloor>(), [&economy] { return &economy; });
    employees.Register(server);
    employees.BindPoseSink(sink);
    // Commit returns a callable, and the second pair of parentheses runs it at once.
    const auto reset = [&] { employees.Change(Walkers(0), nullptr).Commit()(); };
    reset();
    std::int64_t ticks = 0;
    // Read after the first reset, whose allocations are thus left out. PauseTiming stops the clock
    // but not this counter, so resets inside the loop do count.
    const std::int64_t before = HeapAllocations.load();
    for (auto _ : state) {
        employees.Tick(50);
        if (++ticks % 800 == 0) {  // the routes run out after about 850 ticks: walk them again
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
    state.counters["allocations_per_tick"] =
        static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
    // An average over all ticks: with poses sampled on every second tick, one sample comes to
    // about twice this figure.
    state.counters["pose_bytes_per_tick"] = static_cast<double>(sink->Bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmployeeTickTwentyWalkers);

}  // namespace
