#pragma once

// The least worker pool the checkpoint needs: each piece of work runs on a
// thread of its own and completes a task there; the coordinator polls that
// task. Work must own everything it touches. Destroying the worker waits for
// running work, so no save is cut short by its owner going away.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class CheckpointWorker {
public:
    CheckpointWorker() = default;
    CheckpointWorker(const CheckpointWorker&) = delete;
    CheckpointWorker& operator=(const CheckpointWorker&) = delete;
    ~CheckpointWorker();

    // Starts `work` on a new thread; the task completes (on that thread) when
    // the work returns, faulted with its error when it throws.
    Foundation::Threading::Task<void> Run(std::function<void()> work);
    // Blocks until every work started so far has returned (called from inside
    // a work, that work's own thread is let go instead of waited for).
    void WaitForAll();

private:
    struct Running {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };

    std::mutex _mutex;
    std::vector<Running> _threads;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
