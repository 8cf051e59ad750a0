#pragma once

// The small JSON record every player puts on a room when creating or joining
// it, so the others can show the player's name, avatar and social identity
// before any game state has been exchanged:
// {"displayName":"…","socialOpenId":"…","avatarUrl":"…"} (compact, in that order).
// Every field is cleaned on writing and again on reading another player's text.

#include <cstddef>
#include <string>
#include <string_view>

#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::App::Runtime {

struct ZadEziPlayerProperties final {
    ZadEziPlayerProperties() = delete;

    // A properties text longer than this (in characters or UTF-8 bytes) is not read at all.
    static constexpr std::size_t MaximumTextLength = 2048;

    // The name through the display-name rule (empty for a blank one), the open id when the open-id rule
    // accepts it, the avatar address through the avatar rule; anything refused becomes "".
    static std::string Encode(std::string_view displayName, std::string_view openId, std::string_view avatarUrl);
    // The account's name, open id and avatar; three empty members without an account.
    static std::string Encode(const Networking::ZadEzi::ZadEziAccountInfo* account);

    // One field of another player's properties text, cleaned again; "" for a blank, over-long or malformed text,
    // a missing member or one that is not a string.
    static std::string ReadDisplayName(std::string_view properties);
    static std::string ReadSocialOpenId(std::string_view properties);
    static std::string ReadAvatarUrl(std::string_view properties);
};

}  // namespace Quorvane::Pellowick::App::Runtime
