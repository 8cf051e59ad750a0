#pragma once

// Routes Bullet's allocations through a counting allocator, so the heap
// allocation counter of the no-allocation benchmarks sees Bullet's too.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"

namespace Quorvane::Pellowick::Engine::Physics::Testing {

inline void* CountedBulletAllocate(std::size_t size) {
    Foundation::Diagnostics::Testing::HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
inline void CountedBulletFree(void* memory) { std::free(memory); }

inline void CountBulletAllocations() { btAlignedAllocSetCustom(CountedBulletAllocate, CountedBulletFree); }

}  // namespace Quorvane::Pellowick::Engine::Physics::Testing
