#pragma once

// Counts heap allocations for tests and benchmarks that check a path allocates
// nothing. Include this header in exactly one source file of a binary: it
// replaces the global operator new and delete with counting ones (all threads' in HeapAllocations, each thread's
// in ThreadHeapAllocationCount as a program's own counter keeps them).

#include <cstdlib>
#include <new>

#include "core/foundation/diagnostics/heap_allocation_count.hpp"
#include "core/foundation/diagnostics/heap_allocation_count_for_tests.hpp"

namespace Quorvane::Pellowick::Foundation::Diagnostics::Testing::Counting {
[[maybe_unused]] static const bool Installed = (HeapAllocationsCounted.store(true), true);
}  // namespace Quorvane::Pellowick::Foundation::Diagnostics::Testing::Counting

// The replacement pair is malloc and free on both sides; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++Quorvane::Pellowick::Foundation::Diagnostics::ThreadHeapAllocationCount;
    Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (auto* observe = Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocationObserver.load(
            std::memory_order_relaxed)) {
        observe();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// The non-throwing form too (temporary buffers of the standard algorithms use it), so no allocation of the
// replaced delete ever comes from another allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++Quorvane::Pellowick::Foundation::Diagnostics::ThreadHeapAllocationCount;
    Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (auto* observe = Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocationObserver.load(
            std::memory_order_relaxed)) {
        observe();
    }
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
