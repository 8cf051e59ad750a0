#pragma once

// Counts each thread's heap allocations for a program's own frame figures (ThreadHeapAllocations): include this
// header in exactly one source of a program. It replaces the global operator new and delete with ones that add 1
// to the calling thread's count (one thread-local increment) around malloc and free. Tests and benches include
// heap_allocation_counter_for_tests.hpp instead, which also counts for them.

#include <cstdlib>
#include <new>

#include "core/foundation/diagnostics/heap_allocation_count.hpp"

namespace Quorvane::Pellowick::Foundation::Diagnostics::Counting {
[[maybe_unused]] static const bool Installed = (HeapAllocationsCounted.store(true), true);
}  // namespace Quorvane::Pellowick::Foundation::Diagnostics::Counting

// The replacement pair is malloc and free on both sides; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++Quorvane::Pellowick::Foundation::Diagnostics::ThreadHeapAllocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// The non-throwing form too, so no allocation of the replaced delete ever comes from another allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++Quorvane::Pellowick::Foundation::Diagnostics::ThreadHeapAllocationCount;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
