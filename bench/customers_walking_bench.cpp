// The host's customer walking on the navigation test store with 100 customers: one 60 Hz tick is the crowd
// update, the walkers' tick (arrival, watchdog, recovery), every customer's arrival question as the customer
// authority asks it, and for each customer that arrived a new target with the path query of its travel time and
// its position. allocations_per_tick counts our heap and Recast/Detour's; a warm tick should not allocate.
// The raw crowd without the walking is bench/engine_navigation_bench.cpp.

#include <DetourAlloc.h>
#include <RecastAlloc.h>
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "features/customers/walking/navigation_customer_walker.hpp"
#include "features/customers/walking/testing/walking_store_for_tests.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

namespace Customers = Quorvane::Pellowick::Features::Customers;
namespace Shared = Customers::Shared;
namespace Walking = Customers::Walking;
using Customers::Server::CustomerWorldPoint;
using Walking::NavigationCustomerWalker;
namespace Points = Walking::Testing::StorePoints;

// Allocates with malloc directly, paired with the free in CountedFree, and adds to the same
// counter as the rest of the heap. Relaxed order is enough because only the total is read, and no
// other data is published through it.
void* CountedDetourAlloc(std::size_t size, dtAllocHint) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void* CountedRecastAlloc(std::size_t size, rcAllocHint) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedFree(void* memory) { std::free(memory); }

// Installs the counting hooks for its own lifetime; passing nullptr puts the libraries' default
// allocators back. The hooks are process-wide, so it has to outlive every Recast or Detour object
// made under it, or a block could be freed by a different function than the one paired with its
// allocation.
struct CountRecastAllocations {
    CountRecastAllocations() {
        dtAllocSetCustom(CountedDetourAlloc, CountedFree);
        rcAllocSetCustom(CountedRecastAlloc, CountedFree);
    }
    ~CountRecastAllocations() {
        dtAllocSetCustom(nullptr, nullptr);
        rcAllocSetCustom(nullptr, nullptr);
    }
};

void HundredWalkingCustomersTick(benchmark::State& state) {
    // Declared outside the inner block so that the store and the walker are destroyed while the
    // hooks are still installed.
    CountRecastAllocations counting;
    {
        Walking::Testing::WalkingStore store;
        NavigationCustomerWalker walker(store.World);
        // Shelf points, queue places, the entrance and the street: where customers walk during a day.
        std::vector<CustomerWorldPoint> targets;
        // 16 shelf points, 6 queue places and 3 street or entrance points make 25 targets.
        for (int face = 0; face < 4; ++face) {
            for (int row = 0; row < 4; ++row) {
                targets.push_back(Points::ShelfPoint(face, row));
            }
        }
        for (int place = 0; place < 6; ++place) {
            targets.push_back(Points::QueuePoint(place));
        }
        targets.push_back(Points::Entry);
        targets.push_back(Points::WestPortal);
        targets.push_back(Points::EastPortal);

        struct Customer {
            std::string Id;
            std::size_t Target = 0;
        };
        std::vector<Customer> customers;
        for (int i = 0; i < 100; ++i) {
            // With 25 targets, customers 0, 25, 50 and 75 all start towards target 0, so four
            // share each first target.
            Customer customer{"customer-" + std::to_string(0x1000 + i) + "-" + std::to_string(i),
                              static_cast<std::size_t>(i) % targets.size()};
            Shared::CustomerEntityStateDto entering;
            entering.EntityId = customer.Id;
            entering.VisualSeed = static_cast<std::uint64_t>(i);
            entering.Phase = Shared::CustomerActivityPhase::GoingToShelf;
            const auto& target = targets[customer.Target];
            entering.TargetXMillimeters = target.XMillimeters;
            entering.TargetYMillimeters = target.YMillimeters;
            entering.TargetZMillimeters = target.ZMillimeters;
            // Speeds run from 1000 to 1495 mm/s and the origins differ for each customer, so the
            // crowd neither starts in one spot nor moves in step.
            entering.WalkSpeedMillimetersPerSecond = 1000 + 5 * i;
            entering.AdmissionOrigin =
                Shared::CustomerAdmissionOriginDto{"pedestrian", 1, -13000 + 260 * i, 0, -5000 + 40 * i};
            Shared::CustomerEntityCommitDto commit;
            commit.Kind = Shared::CustomerEntityChangeKind::Entered;
            commit.Customer = entering;
            walker.Apply(commit);
            customers.push_back(std::move(customer));
        }

        std::int64_t arrivals = 0;
        std::int64_t queries = 0;
        // The world steps first, so the walker's tick and the arrival questions see this tick's
        // positions.
        const auto tick = [&] {
            store.World.Step(1.0 / 60.0);
            walker.Tick(1.0 / 60.0);
            for (Customer& customer : customers) {
                if (!walker.HasCustomerArrived(customer.Id, targets[customer.Target])) {
                    continue;
                }
                ++arrivals;
                CustomerWorldPoint position;
                walker.TryGetCustomerPosition(customer.Id, position);
                // 7 and 25 share no factor, so a customer visits all 25 targets before repeating
                // one: from 20 it goes to 27 % 25 = 2. With 28 targets it would cycle through only
                // four.
                customer.Target = (customer.Target + 7) % targets.size();
                const auto& next = targets[customer.Target];
                // The distance is not used afterwards; the query is made for its cost, once per
                // arrival.
                std::int64_t distance = 0;
                walker.TryGetTravelDistanceMillimeters(position, next, distance);
                ++queries;
                Walking::WalkOrder order;
                order.Target = NavigationCustomerWalker::ToVec3(next);
                order.Speed = 1.2f;
                walker.Walking().Apply(customer.Id, order);
            }
        };
        // Ten simulated seconds of warm-up, so that first-use allocations and the initial entry
        // stay out of the measurement.
        for (int i = 0; i < 600; ++i) {
            tick();
        }
        // The warm-up ran the same lambda and raised both totals, so they restart here, and the
        // allocation baseline is read last before the loop.
        arrivals = 0;
        queries = 0;
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            tick();
        }
        const auto iterations = static_cast<double>(state.iterations());
        // Read before the other counters are set, because adding an entry to the counter map
        // allocates too.
        state.counters["allocations_per_tick"] = static_cast<double>(HeapAllocations.load() - before) / iterations;
        state.counters["arrivals_per_tick"] = static_cast<double>(arrivals) / iterations;
        state.counters["path_queries_per_tick"] = static_cast<double>(queries) / iterations;
        // A plain total, neither divided by the ticks nor reset after the warm-up.
        state.counters["watchdog_retries"] = static_cast<double>(walker.Walking().Counters().WatchdogRetries);
    }
}
BENCHMARK(HundredWalkingCustomersTick)->Unit(benchmark::kMicrosecond);

}  // namespace
