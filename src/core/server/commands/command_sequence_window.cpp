/*
 * Decides whether a command sequence is new from the highest one seen and a 64-bit mask of those
 * just below it.
 */
#include "core/server/commands/command_sequence_window.hpp"

namespace Quorvane::Pellowick::Server::Commands {

CommandSequenceObservation CommandSequenceWindow::Observe(std::uint64_t sequence) noexcept {
    if (sequence == 0) {
        return CommandSequenceObservation::Invalid;
    }
    if (_highest == 0) {
        _highest = sequence;
        _mask = 1;
        return CommandSequenceObservation::Accepted;
    }
    if (sequence > _highest) {
        const std::uint64_t ahead = sequence - _highest;
        // Older marks shift up and bit 0 marks the new highest: going from 5 to 8 turns mask 1
        // into 9. Shifting by 64 or more is undefined, so such a jump restarts the mask.
        _mask = ahead >= WindowSize ? 1 : (_mask << ahead) | 1;
        _highest = sequence;
        return CommandSequenceObservation::Accepted;
    }
    const std::uint64_t behind = _highest - sequence;
    // With highest 100, 37 is the oldest that can be accepted; 36 is too old.
    if (behind >= WindowSize) {
        return CommandSequenceObservation::TooOld;
    }
    const std::uint64_t bit = std::uint64_t{1} << behind;
    if ((_mask & bit) != 0) {
        return CommandSequenceObservation::Duplicate;
    }
    _mask |= bit;
    return CommandSequenceObservation::Accepted;
}

}  // namespace Quorvane::Pellowick::Server::Commands
