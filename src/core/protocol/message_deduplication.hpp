#pragma once

// Each envelope acted upon once: a sliding window over the last 64 message ids
// of one sender, and one window per trusted sender.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quorvane::Pellowick::Networking::Protocol {

enum class MessageWindowResult : std::int32_t {
    Accepted = 1,
    Duplicate = 2,
    TooOld = 3,
    Invalid = 4,
};

class MessageDeduplicationWindow {
public:
    static constexpr std::uint64_t WindowSize = 64;

    MessageWindowResult Observe(std::uint64_t messageId) noexcept;
    void Reset() noexcept;

    // 0 before the first accepted id.
    std::uint64_t HighestMessageId() const noexcept { return _highestMessageId; }

private:
    std::uint64_t _highestMessageId = 0;
    std::uint64_t _seenMask = 0;  // bit k: id HighestMessageId - k was accepted
};

class SenderMessageDeduplicator {
public:
    // A blank sender id is Invalid and creates no window. Ids compare exactly (case-sensitive).
    MessageWindowResult Observe(std::string_view senderId, std::uint64_t messageId);
    // Whether a window was removed.
    bool RemoveSender(std::string_view senderId);
    void Reset() noexcept;

    std::size_t SenderCount() const noexcept { return _windows.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, MessageDeduplicationWindow, Hash, std::equal_to<>> _windows;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
