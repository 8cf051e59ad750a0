#pragma once

// The heap allocations a program counts when one of its sources includes heap_allocation_counter.hpp (or, in a
// test or bench, heap_allocation_counter_for_tests.hpp). Read them through ThreadHeapAllocations
// (frame_figures.hpp).

#include <atomic>
#include <cstdint>

namespace Quorvane::Pellowick::Foundation::Diagnostics {

// The calling thread's heap allocations so far; stays 0 unless the program counts them.
inline thread_local std::int64_t ThreadHeapAllocationCount = 0;

// Set before main when the program counts its heap allocations.
inline std::atomic<bool> HeapAllocationsCounted{false};

}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
