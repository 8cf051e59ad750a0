#pragma once

// The runtime's own thread numbers: small, positive and stable for the life of
// a thread. They are not operating-system handles; only equality is meaningful.

#include <cstdint>

namespace Quorvane::Pellowick::Foundation::Threading {

// The calling thread's number, assigned on first use from a counter starting at 1.
std::int32_t CurrentThreadId() noexcept;

}  // namespace Quorvane::Pellowick::Foundation::Threading
