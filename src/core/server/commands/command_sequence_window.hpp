#pragma once

// Per client stream: accepts each command sequence once within a window of 64
// below the highest seen, in any order.

#include <cstdint>

namespace Quorvane::Pellowick::Server::Commands {

enum class CommandSequenceObservation : std::uint8_t {
    Accepted = 0,
    Duplicate = 1,
    TooOld = 2,
    Invalid = 3,
};

class CommandSequenceWindow {
public:
    static constexpr std::uint64_t WindowSize = 64;

    CommandSequenceObservation Observe(std::uint64_t sequence) noexcept;

    // 0 while none has been seen.
    std::uint64_t HighestSequence() const noexcept { return _highest; }
    // Bit i stands for (highest - i).
    std::uint64_t SeenMask() const noexcept { return _mask; }

private:
    std::uint64_t _highest = 0;
    std::uint64_t _mask = 0;
};

}  // namespace Quorvane::Pellowick::Server::Commands
