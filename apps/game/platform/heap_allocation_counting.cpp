// The window counts each thread's heap allocations for its frame line (PWK_COUNT_HEAP_ALLOCATIONS).
#include "core/foundation/diagnostics/heap_allocation_counter.hpp"
