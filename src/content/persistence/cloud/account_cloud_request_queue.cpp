/*
 * Checks the settings, fills the state that requests share, and drains by waiting at the same gate
 * the requests pass. The gate serves in arrival order, so a drain gets its turn only after the
 * requests ahead of it have ended or given up. The drain coroutine owns a share of the state and
 * so does not depend on the queue object.
 */
#include "content/persistence/cloud/account_cloud_request_queue.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Persistence::Cloud {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;

AccountCloudRequestQueue::AccountCloudRequestQueue(Foundation::Threading::Dispatcher& dispatcher,
                                                   std::optional<double> timeoutSeconds,
                                                   std::optional<double> writeIntervalSeconds)
    : _state(std::make_shared<State>()) {
    const double timeout = timeoutSeconds.value_or(DefaultTimeoutSeconds);
    const double interval = writeIntervalSeconds.value_or(DefaultWriteIntervalSeconds);
    // The finite check is needed as well: NaN compares false with 0 and would pass `timeout <= 0`.
    if (!std::isfinite(timeout) || timeout <= 0) {
        throw Foundation::ArgumentOutOfRangeError("timeout", timeout, "The cloud time-out must be positive.");
    }
    if (!std::isfinite(interval) || interval < 0) {
        throw Foundation::ArgumentOutOfRangeError("writeInterval", interval,
                                                  "The cloud write interval must not be negative.");
    }
    _state->Dispatcher = &dispatcher;
    _state->TimeoutSeconds = timeout;
    _state->WriteIntervalSeconds = interval;
    // NextWrite counts from this origin and starts at 0, so the first write has no spacing to wait
    // for.
    _state->Origin = dispatcher.Now();
}

Task<void> AccountCloudRequestQueue::DrainAsync(CancellationToken token, std::optional<double> deadlineSeconds) {
    // With the default time-out of 20 s this gives 40 s. A deadline of 0 still succeeds when the
    // gate is free.
    const double deadline = deadlineSeconds.value_or(2 * _state->TimeoutSeconds);
    if (!std::isfinite(deadline) || deadline < 0) {
        return Task<void>::FromException(Foundation::ArgumentOutOfRangeError(
            "deadlineSeconds", deadline, "The drain deadline must be finite and non-negative."));
    }
    return DrainCore(_state, std::move(token), deadline);
}

Task<void> AccountCloudRequestQueue::DrainCore(std::shared_ptr<State> state, CancellationToken token,
                                               double deadlineSeconds) {
    // Cancellation throws from here, before the permit is held, so there is nothing to release. A
    // drain is not counted in Waiting and takes none of the 8 places.
    const bool entered = co_await state->Gate->WaitAsync(*state->Dispatcher, deadlineSeconds, token);
    if (!entered) {
        throw Foundation::TimeoutError("Cloud queue drain timed out.");
    }
    state->Gate->Release();
}

}  // namespace Quorvane::Pellowick::Persistence::Cloud
