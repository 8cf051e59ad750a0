/*
 * Finds the dispatcher that bounded waits run their timer on, and reduces such a wait to a yes or
 * no.
 */
#include "online/zadezi/deadline.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi::Internal {

using namespace Foundation::Threading;

Dispatcher& RequireDispatcher() {
    auto* dispatcher = Dispatcher::Current();
    if (dispatcher == nullptr) {
        throw Foundation::InvalidOperationError("ZadEzi waits need a dispatcher on the calling thread.");
    }
    return *dispatcher;
}

Task<bool> FinishesWithin(Task<void> task, double seconds) {
    try {
        co_await WithDeadline(std::move(task), seconds, "");
        co_return true;
    } catch (const Foundation::TimeoutError&) {
        co_return false;
    } catch (...) {
        // A task that failed for another reason still finished in time, so its error is dropped.
        co_return true;
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi::Internal
