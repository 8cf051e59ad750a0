#include "features/personal/storage/personal_file_writer.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

PersonalFileWorker::PersonalFileWorker() : _thread([this] { Run(); }) {}

PersonalFileWorker::~PersonalFileWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

void PersonalFileWorker::Post(std::function<void()> work) {
    if (!work) throw Foundation::ArgumentNullError("work");
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(work));
    }
    _changed.notify_all();
}

void PersonalFileWorker::Wait() {
    if (std::this_thread::get_id() == _thread.get_id()) return;  // from inside a work: nothing to wait for
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return _queue.empty() && !_running; });
}

// Runs the queue in order; on stopping, finishes what was posted first.
void PersonalFileWorker::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [&] { return _stopping || !_queue.empty(); });
        if (_queue.empty()) return;
        auto work = std::move(_queue.front());
        _queue.pop_front();
        _running = true;
        lock.unlock();
        try {
            work();
        } catch (...) {
            // a work reports its own errors; one that escapes must not end the queue
        }
        lock.lock();
        _running = false;
        _changed.notify_all();
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
