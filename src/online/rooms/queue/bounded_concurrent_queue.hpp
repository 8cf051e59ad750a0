#pragma once

// The first-in, first-out queue through which producers on other threads hand
// items to the online layer's runtime thread. It never blocks a producer beyond
// the append and never grows past its capacity: an item that does not fit is
// dropped and counted. The drop count only grows (Clear keeps it), so a consumer
// that compares it with the value it saw last detects every loss.

#include "core/foundation/errors.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi::Internal {

template <class T>
class BoundedConcurrentQueue final {
public:
    // Raises ArgumentOutOfRangeError naming "capacity" for a capacity below 1.
    explicit BoundedConcurrentQueue(std::int32_t capacity) : _capacity(capacity) {
        if (capacity < 1) {
            throw Foundation::ArgumentOutOfRangeError("capacity", capacity,
                                                      "A bounded queue must hold at least one item.");
        }
    }
    BoundedConcurrentQueue(const BoundedConcurrentQueue&) = delete;
    BoundedConcurrentQueue& operator=(const BoundedConcurrentQueue&) = delete;

    std::int32_t Capacity() const noexcept { return _capacity; }

    // Appends while fewer than Capacity items are held; otherwise counts one drop.
    bool TryEnqueue(T item) {
        {
            std::lock_guard lock(_gate);
            if (_count.load(std::memory_order_relaxed) < _capacity) {
                _queue.push_back(std::move(item));
                _count.fetch_add(1, std::memory_order_seq_cst);
                return true;
            }
        }
        _droppedCount.fetch_add(1, std::memory_order_seq_cst);
        return false;
    }

    // Removes the oldest item; false and a default item when empty.
    bool TryDequeue(T& item) {
        std::lock_guard lock(_gate);
        if (_queue.empty()) {
            item = T();
            return false;
        }
        item = std::move(_queue.front());
        _queue.pop_front();
        _count.fetch_sub(1, std::memory_order_seq_cst);
        return true;
    }

    // Copies the oldest item without removing it; false and a default item when empty.
    bool TryPeek(T& item) const {
        std::lock_guard lock(_gate);
        if (_queue.empty()) {
            item = T();
            return false;
        }
        item = _queue.front();
        return true;
    }

    // Removes every item; the drop count stays. Items are destroyed outside the lock.
    void Clear() {
        std::deque<T> removed;
        {
            std::lock_guard lock(_gate);
            removed.swap(_queue);
            _count.store(0, std::memory_order_seq_cst);
        }
    }

    // Lock-free reads; each may lag one concurrent operation.
    std::int32_t Count() const noexcept { return _count.load(std::memory_order_seq_cst); }
    std::int32_t DroppedCount() const noexcept { return _droppedCount.load(std::memory_order_seq_cst); }

private:
    mutable std::mutex _gate;
    std::deque<T> _queue;
    const std::int32_t _capacity;
    std::atomic<std::int32_t> _count{0};
    std::atomic<std::int32_t> _droppedCount{0};
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi::Internal
