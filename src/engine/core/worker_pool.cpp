/*
 * Runs queued closures on a fixed number of threads that wait on one condition variable. Enqueue
 * appends an item and starts the threads on the first accepted call; the workers take items from
 * the front, so work starts in the order it was queued. The mutex guards the deque, the thread
 * list and the stop flag, and is released while an item runs.
 */
#include "engine/core/worker_pool.hpp"

namespace Quorvane::Pellowick::Engine {

WorkerPool::WorkerPool(int threadCount) : _threadCount(threadCount) {
    if (threadCount < 1) {
        throw Foundation::ArgumentOutOfRangeError("threadCount", threadCount,
                                                  "A worker pool needs at least one thread.");
    }
}

WorkerPool::~WorkerPool() { Shutdown(); }

bool WorkerPool::Enqueue(std::function<void()> item) {
    std::lock_guard lock(_mutex);
    if (_stopping) {
        return false;
    }
    _queue.push_back(std::move(item));
    // Empty here means no thread was started yet: Shutdown empties the list too, but sets
    // _stopping first.
    if (_threads.empty()) {
        _threads.reserve(static_cast<std::size_t>(_threadCount));
        for (int i = 0; i < _threadCount; ++i) {
            _threads.emplace_back([this] { WorkerMain(); });
        }
    }
    _wake.notify_one();
    return true;
}

void WorkerPool::Shutdown() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        dropped.swap(_queue);
        // Joining must happen without the lock, because a worker needs it to see _stopping. A
        // second call finds both containers empty and joins nothing.
        threads.swap(_threads);
    }
    _wake.notify_all();
    for (auto& thread : threads) {
        thread.join();
    }
    // Dropped here, on the calling thread: their tasks are abandoned.
    dropped.clear();
}

void WorkerPool::WorkerMain() {
    for (;;) {
        std::function<void()> item;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping) {
                return;
            }
            item = std::move(_queue.front());
            _queue.pop_front();
        }
        item();
    }
}

}  // namespace Quorvane::Pellowick::Engine
