#pragma once

// The bounded, locked first-in, first-out queue through which socket threads and
// platform callbacks hand data to the runtime thread.
//
// Bounded twice: by the number of items and by the sum of a weight (normally
// UTF-8 bytes) that the producer states per item. A full queue refuses the new
// item and keeps everything already queued. Every operation is one critical
// section under the queue's own lock, so concurrent producers can never pass a
// bound together. The queue never calls out while holding its lock, so callers
// may call in while holding a lock of their own. The items sit in a ring that grows
// to the most ever queued at once and then keeps its storage.

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport {

template <class T>
class BoundedMpscQueue final {
public:
    // Raises ArgumentOutOfRangeError naming "maxCount" for a count below 1, then
    // "maxBytes" for a weight bound of 0 or less.
    BoundedMpscQueue(std::int32_t maxCount, std::int64_t maxBytes) : _maxCount(maxCount), _maxBytes(maxBytes) {
        if (maxCount < 1) {
            throw Foundation::ArgumentOutOfRangeError("maxCount", maxCount,
                                                      "A bounded queue must hold at least one item.");
        }
        if (maxBytes <= 0) {
            throw Foundation::ArgumentOutOfRangeError("maxBytes", maxBytes,
                                                      "A bounded queue needs a positive weight bound.");
        }
    }
    BoundedMpscQueue(const BoundedMpscQueue&) = delete;
    BoundedMpscQueue& operator=(const BoundedMpscQueue&) = delete;

    std::int32_t MaxCount() const noexcept { return _maxCount; }
    std::int64_t MaxBytes() const noexcept { return _maxBytes; }

    std::int32_t Count() const {
        std::lock_guard lock(_gate);
        return static_cast<std::int32_t>(_count);
    }

    std::int64_t Bytes() const {
        std::lock_guard lock(_gate);
        return _bytes;
    }

    // Appends when both bounds still hold with the item; false leaves the queue
    // unchanged. A weight of 0 counts against the item bound only. A negative
    // weight raises ArgumentOutOfRangeError naming "byteCount".
    bool TryEnqueue(T item, std::int32_t byteCount) {
        if (byteCount < 0) {
            throw Foundation::ArgumentOutOfRangeError("byteCount", byteCount, "An item weight cannot be negative.");
        }
        std::lock_guard lock(_gate);
        if (static_cast<std::int64_t>(_count) >= _maxCount || _bytes + byteCount > _maxBytes) {
            return false;
        }
        if (_count == _ring.size()) {
            Grow();
        }
        _ring[(_head + _count) % _ring.size()] = WeightedItem{std::move(item), byteCount};
        ++_count;
        _bytes += byteCount;
        return true;
    }

    // Removes the oldest item; false (and a default item) when empty.
    bool TryDequeue(T& item) {
        std::lock_guard lock(_gate);
        if (_count == 0) {
            item = T();
            return false;
        }
        WeightedItem& front = _ring[_head];
        item = std::move(front.Item);
        _bytes -= front.ByteCount;
        front = WeightedItem{};  // nothing of the item stays behind in the ring
        _head = (_head + 1) % _ring.size();
        --_count;
        return true;
    }

    // Copies the oldest item without removing it; false (and a default item) when empty.
    bool TryPeek(T& item) const {
        std::lock_guard lock(_gate);
        if (_count == 0) {
            item = T();
            return false;
        }
        item = _ring[_head].Item;
        return true;
    }

    void Clear() {
        std::vector<WeightedItem> removed;
        {
            std::lock_guard lock(_gate);
            removed.swap(_ring);
            _head = 0;
            _count = 0;
            _bytes = 0;
        }
        // Items are destroyed outside the lock.
    }

private:
    struct WeightedItem {
        T Item{};
        std::int32_t ByteCount = 0;
    };

    // Twice the room (at most the item bound), the items moved over oldest first; under the lock.
    void Grow() {
        const std::size_t size =
            std::min(std::max<std::size_t>(_ring.size() * 2, 4), static_cast<std::size_t>(_maxCount));
        std::vector<WeightedItem> grown(size);
        for (std::size_t i = 0; i < _count; ++i) {
            grown[i] = std::move(_ring[(_head + i) % _ring.size()]);
        }
        _ring.swap(grown);
        _head = 0;
    }

    mutable std::mutex _gate;
    std::vector<WeightedItem> _ring;
    std::size_t _head = 0;
    std::size_t _count = 0;
    std::int32_t _maxCount;
    std::int64_t _maxBytes;
    std::int64_t _bytes = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
