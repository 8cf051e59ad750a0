/*
 * Runs each piece of work on its own thread and keeps the thread objects until they can be joined.
 * Run also sweeps out threads whose work has ended, so the list does not grow with every call, and
 * the destructor joins the rest.
 */
#include "content/persistence/storage/checkpoint_worker.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

namespace {

void Finish(std::thread& thread) {
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // let go from inside the work's own completion
    } else if (thread.joinable()) {
        thread.join();
    }
}

}  // namespace

CheckpointWorker::~CheckpointWorker() { WaitForAll(); }

void CheckpointWorker::WaitForAll() {
    std::vector<Running> threads;
    {
        std::lock_guard lock(_mutex);
        // Threads are taken out under the lock but joined outside it; otherwise a completion that
        // calls back into the worker would block on _mutex while its own thread is being joined.
        threads.swap(_threads);
    }
    for (auto& running : threads) {
        Finish(running.Thread);
    }
}

Foundation::Threading::Task<void> CheckpointWorker::Run(std::function<void()> work) {
    if (!work) {
        throw Foundation::ArgumentNullError("work");
    }
    Foundation::Threading::TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), completion, done]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Set before the task completes, so that code woken by the task can already have this
        // thread swept out by its next Run.
        done->store(true);
        if (error) {
            completion.TrySetException(error);
        } else {
            completion.TrySetResult();
        }
    });
    std::vector<Running> finished;
    {
        std::lock_guard lock(_mutex);
        for (auto it = _threads.begin(); it != _threads.end();) {
            if (it->Done->load()) {
                finished.push_back(std::move(*it));
                it = _threads.erase(it);
            } else {
                ++it;
            }
        }
        _threads.push_back({std::move(thread), std::move(done)});
    }
    for (auto& running : finished) {
        Finish(running.Thread);
    }
    return task;
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
