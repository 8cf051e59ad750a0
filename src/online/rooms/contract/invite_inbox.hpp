#pragma once

// The one-slot invitation mailbox: platform callback threads offer room ids,
// the application takes them on the main thread. The newest invitation wins.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziInviteInbox final {
public:
    static constexpr std::size_t MaxRoomIdLength = 128;

    ZadEziInviteInbox() = default;
    ZadEziInviteInbox(const ZadEziInviteInbox&) = delete;
    ZadEziInviteInbox& operator=(const ZadEziInviteInbox&) = delete;
    ~ZadEziInviteInbox() { Dispose(); }

    // Non-empty, at most 128 UTF-16 units, no control and no white-space character, valid UTF-8.
    static bool IsValidRoomId(std::string_view id) noexcept;

    void Offer(std::string_view roomId);
    bool TryTake(std::string& roomId);
    void Dispose();

private:
    std::mutex _gate;
    std::optional<std::string> _pending;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
