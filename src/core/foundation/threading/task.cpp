/*
 * Lets a task be completed, abandoned or waited on from different threads by ordering those steps
 * under one mutex, so a waiter is either stored for the producer to take or told at once that it
 * came too late.
 */
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Foundation::Threading::detail {

std::exception_ptr TaskStateBase::Error() const {
    // Pending and successful tasks return null without taking the lock.
    if (Status() == TaskStatus::Faulted || Status() == TaskStatus::Canceled) {
        std::lock_guard lock(_mutex);
        return _error;
    }
    return nullptr;
}

AddResult TaskStateBase::TryAddContinuation(Continuation continuation) {
    std::lock_guard lock(_mutex);
    if (Status() != TaskStatus::Pending) {
        return AddResult::Completed;
    }
    if (_abandoned) {
        return AddResult::Abandoned;
    }
    _continuations.push_back(std::move(continuation));
    return AddResult::Added;
}

bool TaskStateBase::TrySetError(std::exception_ptr error) {
    if (!error) {
        throw ArgumentNullError("error");
    }
    const auto status = ErrorIs<OperationCanceledError>(error) ? TaskStatus::Canceled : TaskStatus::Faulted;
    // The error is moved only if this call completes the task; a later call returns false and
    // leaves the first outcome in place.
    return TryComplete(status, [&] { _error = std::move(error); });
}

void TaskStateBase::Abandon() noexcept {
    std::vector<Continuation> continuations;
    {
        std::lock_guard lock(_mutex);
        if (Status() != TaskStatus::Pending || _abandoned) {
            return;
        }
        _abandoned = true;
        continuations.swap(_continuations);
    }
    // Runs after the unlock, because destroying a frame unwinds its locals and may abandon other
    // tasks in turn. Callbacks are destroyed uncalled with the vector.
    for (auto& continuation : continuations) {
        if (continuation.Handle) {
            continuation.Handle.destroy();
        }
    }
}

void TaskStateBase::RethrowIfFailed() const {
    if (auto error = Error()) {
        std::rethrow_exception(error);
    }
}

}  // namespace Quorvane::Pellowick::Foundation::Threading::detail
