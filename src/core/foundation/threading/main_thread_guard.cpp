/*
 * Compares the calling thread's id with the one recorded at construction and throws when an
 * operation runs on another thread.
 */
#include "core/foundation/threading/main_thread_guard.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/threading/thread_id.hpp"

#include <string>
#include <utility>

namespace Quorvane::Pellowick::Foundation::Threading {

MainThreadGuard::MainThreadGuard() : _mainThreadId(CurrentThreadId()) {}

MainThreadGuard::MainThreadGuard(std::int32_t mainThreadId) : _mainThreadId(mainThreadId) {
    if (mainThreadId < 1) {
        throw ArgumentOutOfRangeError("mainThreadId", mainThreadId, "The main thread id must be at least 1.");
    }
}

bool MainThreadGuard::IsMainThread() const noexcept {
    return CurrentThreadId() == _mainThreadId;
}

void MainThreadGuard::EnsureMainThread(std::string_view operationName) const {
    const std::int32_t current = CurrentThreadId();
    if (current == _mainThreadId) {
        return;
    }
    // A name that is not blank is used as it stands, surrounding spaces included. "Tick" with main
    // thread 1 and caller 2 gives "Tick must run on managed thread 1, but current thread is 2."
    // The text is built only after the check failed, so the main thread pays for no string work.
    std::string message(Text::IsNullOrWhiteSpace(operationName) ? std::string_view("The requested operation") : operationName);
    message += " must run on managed thread ";
    message += std::to_string(_mainThreadId);
    message += ", but current thread is ";
    message += std::to_string(current);
    message += '.';
    throw InvalidOperationError(std::move(message));
}

}  // namespace Quorvane::Pellowick::Foundation::Threading
