/*
 * Hands each thread a number from a shared atomic counter on its first call and keeps it
 * thread-local.
 */
#include "core/foundation/threading/thread_id.hpp"

#include <atomic>

namespace Quorvane::Pellowick::Foundation::Threading {

namespace {
std::atomic<std::int32_t> nextThreadId{1};
}

std::int32_t CurrentThreadId() noexcept {
    thread_local const std::int32_t id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

}  // namespace Quorvane::Pellowick::Foundation::Threading
