/*
 * Runs the start-up update check as one sequence: initialise the kit, wait for its start-up, then
 * ask it for a forced update. The shared context holds the flag that the check was issued, and a
 * set flag makes a later call return at once. An exception in the sequence is caught, reduced to a
 * kind name and passed to the warning callback.
 */
#include "online/zadezi/game_update.hpp"

#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

std::string ZadEziGameUpdate::ErrorKindName(const std::exception_ptr& error) {
    using namespace Foundation;
    if (ErrorIs<ZadEziInitializationException>(error)) return "ZadEziInitializationException";
    if (ErrorIs<Kit::KitError>(error)) return "KitError";
    if (ErrorIs<TimeoutError>(error)) return "TimeoutError";
    if (ErrorIs<OperationCanceledError>(error)) return "OperationCanceledError";
    if (ErrorIs<ObjectDisposedError>(error)) return "ObjectDisposedError";
    if (ErrorIs<InvalidOperationError>(error)) return "InvalidOperationError";
    if (ErrorIs<ArgumentError>(error)) return "ArgumentError";
    // The general kind stands last, so it names only errors that none of the lines above matched.
    if (ErrorIs<Error>(error)) return "Error";
    return "UnknownError";
}

// The parameters are taken by value because the coroutine still uses them after its first
// suspension, when the caller's own objects may be gone.
Task<void> ZadEziGameUpdate::CheckOnceAsync(std::shared_ptr<ZadEziKitContext> context, ZadEziRuntimeOptions options,
                                            CancellationToken lifetime, Warn warn) {
    if (context->UpdateCheckIssued() || lifetime.IsCancellationRequested()) co_return;
    std::exception_ptr failure;
    try {
        context->InitializeSdk(options);
        auto waiter = std::make_shared<ZadEziInitializationWaiter>(*context->Kit().Startup);
        std::exception_ptr waited;
        try {
            co_await waiter->WaitAsync(ZadEziKitContext::InitializationSeconds);
        } catch (...) {
            waited = std::current_exception();
        }
        // The wait's error is held back until here, so the waiter is disposed after success and
        // failure alike.
        waiter->Dispose();
        if (waited) std::rethrow_exception(waited);
        // Another call may have issued the check, or the lifetime may have ended, during the wait.
        if (context->UpdateCheckIssued() || lifetime.IsCancellationRequested()) co_return;
        if (context->Kit().Update == nullptr) throw PlatformNotSupportedError("The kit offers no update check.");
        context->MarkUpdateCheckIssued();
        context->Kit().Update->CheckForceUpdate();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && warn) warn("[StartupUpdate] " + ErrorKindName(failure));
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
