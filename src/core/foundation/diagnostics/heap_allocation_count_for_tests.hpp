#pragma once

// The count of heap allocations that heap_allocation_counter_for_tests.hpp keeps. Any test source may read it;
// exactly one source of the binary includes the counter itself.

#include <atomic>
#include <cstdint>

namespace Quorvane::Pellowick::Foundation::Diagnostics::Testing {

inline std::atomic<std::int64_t> HeapAllocations{0};

// Called on every counted allocation while set, on the allocating thread (a bench counting its allocations by
// call site); it must not allocate. Null otherwise.
inline std::atomic<void (*)()> HeapAllocationObserver{nullptr};

}  // namespace Quorvane::Pellowick::Foundation::Diagnostics::Testing
