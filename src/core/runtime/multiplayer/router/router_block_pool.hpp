#pragma once

// Memory for the router's per-commit records, kept for reuse: `MakePooled<T>(pool)` is `std::make_shared<T>()`
// whose one block (the count and the record) comes from a free list of blocks of that size, so a steady stream of
// commits takes no allocation for them. Only the memory is reused: each record is constructed afresh and destroyed
// when its last owner lets go, exactly as with make_shared. The records' owners keep the pool alive (their blocks'
// allocator holds it), so a record may outlive the router. Runtime thread only.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Quorvane::Pellowick::Networking::Multiplayer::RouterRecords {

class BlockPool {
public:
    // Blocks kept free at most; beyond that a returned block is freed.
    static constexpr std::size_t MaxKeptBlocks = 256;

    BlockPool() { _free.reserve(MaxKeptBlocks); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() {
        for (void* block : _free) {
            ::operator delete(block);
        }
    }

    // A block of `bytes`: a kept one when it has that size (the first size asked for is the pool's), else new.
    void* Take(std::size_t bytes) {
        if (_blockBytes == 0) {
            _blockBytes = bytes;
        }
        if (bytes == _blockBytes && !_free.empty()) {
            void* block = _free.back();
            _free.pop_back();
            return block;
        }
        return ::operator new(bytes);
    }

    void Give(void* block, std::size_t bytes) noexcept {
        if (bytes == _blockBytes && _free.size() < MaxKeptBlocks) {
            _free.push_back(block);  // within the reserved capacity: never allocates
            return;
        }
        ::operator delete(block);
    }

    std::size_t FreeBlocks() const noexcept { return _free.size(); }

private:
    std::size_t _blockBytes = 0;
    std::vector<void*> _free;
};

template <class T>
class PoolAllocator {
public:
    using value_type = T;

    explicit PoolAllocator(std::shared_ptr<BlockPool> pool) noexcept : _pool(std::move(pool)) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : _pool(other.Pool()) {}

    T* allocate(std::size_t count) { return static_cast<T*>(_pool->Take(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { _pool->Give(block, count * sizeof(T)); }

    const std::shared_ptr<BlockPool>& Pool() const noexcept { return _pool; }

    template <class U>
    bool operator==(const PoolAllocator<U>& other) const noexcept {
        return _pool == other.Pool();
    }

private:
    std::shared_ptr<BlockPool> _pool;
};

template <class T>
std::shared_ptr<T> MakePooled(const std::shared_ptr<BlockPool>& pool) {
    return std::allocate_shared<T>(PoolAllocator<T>(pool));
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer::RouterRecords
