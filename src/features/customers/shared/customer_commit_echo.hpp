#pragma once

// The host's own customer commits as its authority committed them, handed to the replica of the same device so
// it applies them without reading their JSON back. The authority keeps each commit with the exact text of its
// event; the replica takes a commit only for a payload equal to that text, and reads any other payload as usual.
// A small ring: the oldest entry goes when it is full, and taking an entry drops the ones kept before it (their
// commits were applied from text or will never come). It also keeps a few customer states the replica has applied,
// so the authority's next copies reuse their storage. Runtime thread only.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CustomerCommitEcho final {
public:
    static constexpr std::size_t Capacity = 32;

    // Keeps `commit`, written as `text` (its event's payload).
    void Push(std::string text, CustomerEntityCommitDto commit) {
        auto& entry = NextEntry();
        entry.Text = std::move(text);
        entry.Commit = std::move(commit);
        ++_count;
    }

    // Keeps `commit`, its text written by `write(commit, text)` into the entry's own text (whose capacity is kept
    // from one commit to the next).
    template <class WriteText>
    void Push(CustomerEntityCommitDto commit, WriteText write) {
        auto& entry = NextEntry();
        write(commit, entry.Text);
        entry.Commit = std::move(commit);
        ++_count;
    }

    // A copy of `state`, written into the storage of a state the replica is done with when one is kept.
    CustomerEntityStateDto CopyOf(const CustomerEntityStateDto& state) {
        if (_spareCount == 0) {
            return state;
        }
        auto& spare = _spares[--_spareCount];
        spare = state;  // assigned in place: its texts and lists keep their capacity
        return std::move(spare);
    }

    // A customer state the replica has applied, kept (up to a few) for CopyOf's next copies.
    void Recycle(CustomerEntityStateDto&& state) {
        if (_spareCount < SpareCapacity) {
            _spares[_spareCount++] = std::move(state);
        }
    }

    // The commit kept for exactly this payload, with every entry before it dropped; none when no entry matches
    // (nothing is dropped then).
    std::optional<CustomerEntityCommitDto> Take(std::string_view payload) {
        for (std::size_t i = 0; i < _count; ++i) {
            auto& entry = _ring[(_first + i) % Capacity];
            if (entry.Text == payload) {
                std::optional<CustomerEntityCommitDto> taken(std::move(entry.Commit));
                Drop(i + 1);
                ++_taken;
                return taken;
            }
        }
        return std::nullopt;
    }

    std::size_t Size() const noexcept { return _count; }
    // Commits taken so far.
    std::size_t Taken() const noexcept { return _taken; }

private:
    struct Entry {
        std::string Text;
        CustomerEntityCommitDto Commit;
    };

    static constexpr std::size_t SpareCapacity = 64;

    Entry& NextEntry() {
        if (_count == Capacity) {
            Drop(1);
        }
        return _ring[(_first + _count) % Capacity];
    }

    void Drop(std::size_t entries) {
        for (std::size_t i = 0; i < entries; ++i) {
            auto& entry = _ring[_first];
            entry.Text.clear();
            entry.Commit.Customer.reset();
            _first = (_first + 1) % Capacity;
        }
        _count -= entries;
    }

    std::array<Entry, Capacity> _ring;
    std::array<CustomerEntityStateDto, SpareCapacity> _spares;
    std::size_t _spareCount = 0;
    std::size_t _first = 0;
    std::size_t _count = 0;
    std::size_t _taken = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
