/*
 * Holds at most one pending room id behind a mutex: Offer overwrites it, TryTake hands it out
 * once, and Dispose drops it and turns later offers into no-ops.
 */
#include "online/rooms/contract/invite_inbox.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

bool ZadEziInviteInbox::IsValidRoomId(std::string_view id) noexcept {
    namespace Text = Foundation::Text;
    if (id.empty() || Text::Utf16Length(id) > MaxRoomIdLength) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < id.size()) {
        const auto codePoint = Text::DecodeNext(id, offset);
        if (!codePoint.has_value() || Text::IsControl(*codePoint) || Text::IsWhiteSpace(*codePoint)) {
            return false;
        }
    }
    return true;
}

void ZadEziInviteInbox::Offer(std::string_view roomId) {
    // Checked before locking, as the test touches no shared state.
    if (!IsValidRoomId(roomId)) {
        return;
    }
    std::lock_guard lock(_gate);
    if (!_disposed) {
        _pending = std::string(roomId);
    }
}

bool ZadEziInviteInbox::TryTake(std::string& roomId) {
    std::lock_guard lock(_gate);
    // Cleared first so that a false return leaves no earlier id behind.
    roomId.clear();
    if (!_pending.has_value()) {
        return false;
    }
    roomId = std::move(*_pending);
    // A moved-from optional still has a value; without the reset the next take would succeed
    // again.
    _pending.reset();
    return true;
}

void ZadEziInviteInbox::Dispose() {
    std::lock_guard lock(_gate);
    _pending.reset();
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
