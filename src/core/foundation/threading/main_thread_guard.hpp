#pragma once

// Refuses runtime operations called from a thread other than the runtime's own.

#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Foundation::Threading {

class MainThreadGuard final {
public:
    // Records the calling thread as the main thread.
    MainThreadGuard();

    // Foundation-internal: records the given thread id (see CurrentThreadId).
    // An id below 1 raises ArgumentOutOfRangeError naming "mainThreadId".
    explicit MainThreadGuard(std::int32_t mainThreadId);

    // Always at least 1.
    std::int32_t MainThreadId() const noexcept { return _mainThreadId; }

    // Safe to call from any thread.
    bool IsMainThread() const noexcept;

    // Nothing on the main thread; elsewhere raises InvalidOperationError. An absent
    // (null or empty) or white-space-only name reads as "The requested operation".
    void EnsureMainThread(std::string_view operationName = {}) const;
    void EnsureMainThread(const char* operationName) const {
        EnsureMainThread(operationName != nullptr ? std::string_view(operationName) : std::string_view());
    }

private:
    std::int32_t _mainThreadId;
};

}  // namespace Quorvane::Pellowick::Foundation::Threading
