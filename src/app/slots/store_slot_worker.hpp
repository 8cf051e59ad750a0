#pragma once

// Where a pass's heavy steps run (decoding and hashing a downloaded copy,
// reading the device checkpoint, hashing the device record, protecting an
// upload): during gameplay on a worker thread, awaited, so the frame does not
// stall; otherwise at once on the calling thread. Off-thread work needs a
// dispatcher on the calling thread to come back to; without one it runs at
// once. The work reads files, decodes, encodes and hashes, and touches nothing
// the main thread changes meanwhile. Destruction waits for work still running
// (each piece is one bounded step over local files and memory).

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::App::Slots {

class StoreSlotWorker {
public:
    StoreSlotWorker() = default;
    StoreSlotWorker(const StoreSlotWorker&) = delete;
    StoreSlotWorker& operator=(const StoreSlotWorker&) = delete;
    ~StoreSlotWorker() {
        std::unique_lock lock(_gate->Mutex);
        _gate->Idle.wait(lock, [this] { return _gate->Running == 0; });
    }

    template <class T>
    Foundation::Threading::Task<T> Run(bool offThread, std::function<T()> work) {
        if (!offThread || Foundation::Threading::Dispatcher::Current() == nullptr) {
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    return Foundation::Threading::CompletedTask();
                } else {
                    return Foundation::Threading::FromResult(work());
                }
            } catch (...) {
                return Foundation::Threading::Task<T>::FromError(std::current_exception());
            }
        }
        Foundation::Threading::TaskCompletionSource<T> done;
        auto task = done.GetTask();
        {
            std::lock_guard lock(_gate->Mutex);
            ++_gate->Running;
        }
        std::thread([gate = _gate, done, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    done.TrySetResult();
                } else {
                    done.TrySetResult(work());
                }
            } catch (...) {
                done.TrySetException(std::current_exception());
            }
            std::lock_guard lock(gate->Mutex);
            --gate->Running;
            gate->Idle.notify_all();
        }).detach();
        return task;
    }

private:
    struct Gate {
        std::mutex Mutex;
        std::condition_variable Idle;
        int Running = 0;
    };
    std::shared_ptr<Gate> _gate = std::make_shared<Gate>();
};

}  // namespace Quorvane::Pellowick::App::Slots
