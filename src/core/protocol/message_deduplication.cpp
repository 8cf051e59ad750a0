/*
 * Decides whether a message id is new, repeated or too old. The sender's window is found or
 * created first, then judges the id against its highest accepted id and a 64-bit mask of those
 * just below it.
 */
#include "core/protocol/message_deduplication.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

MessageWindowResult MessageDeduplicationWindow::Observe(std::uint64_t messageId) noexcept {
    if (messageId == 0) {
        return MessageWindowResult::Invalid;
    }
    if (_highestMessageId != 0 && messageId <= _highestMessageId) {
        const std::uint64_t distance = _highestMessageId - messageId;
        // With 100 as the highest, 37 uses bit 63 and 36 is too old. Testing first also keeps the
        // shift below 64, past which it is undefined.
        if (distance >= WindowSize) {
            return MessageWindowResult::TooOld;
        }
        const std::uint64_t bit = std::uint64_t{1} << distance;
        if ((_seenMask & bit) != 0) {
            return MessageWindowResult::Duplicate;
        }
        _seenMask |= bit;
        return MessageWindowResult::Accepted;
    }
    const std::uint64_t advance = messageId - _highestMessageId;
    // Going from 100 to 103 moves the bit of 100 to position 3 and marks 103 at bit 0. A jump of
    // 64 or more leaves no old id in range, so the mask restarts at 1.
    _seenMask = (_highestMessageId != 0 && advance < WindowSize) ? (_seenMask << advance) | 1 : 1;
    _highestMessageId = messageId;
    return MessageWindowResult::Accepted;
}

void MessageDeduplicationWindow::Reset() noexcept {
    _highestMessageId = 0;
    _seenMask = 0;
}

MessageWindowResult SenderMessageDeduplicator::Observe(std::string_view senderId, std::uint64_t messageId) {
    if (Foundation::Text::IsNullOrWhiteSpace(senderId)) {
        return MessageWindowResult::Invalid;
    }
    auto entry = _windows.find(senderId);
    if (entry == _windows.end()) {
        // The key string is built only for a new sender; the lookup works on the view.
        entry = _windows.emplace(std::string(senderId), MessageDeduplicationWindow()).first;
    }
    return entry->second.Observe(messageId);
}

bool SenderMessageDeduplicator::RemoveSender(std::string_view senderId) {
    if (senderId.empty()) {
        return false;
    }
    const auto entry = _windows.find(senderId);
    if (entry == _windows.end()) {
        return false;
    }
    // A later id from this sender starts a fresh window with no memory of earlier ones.
    _windows.erase(entry);
    return true;
}

void SenderMessageDeduplicator::Reset() noexcept { _windows.clear(); }

}  // namespace Quorvane::Pellowick::Networking::Protocol
