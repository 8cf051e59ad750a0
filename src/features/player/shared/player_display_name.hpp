#pragma once

// The one form of a player's display name that every device shows and compares.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Player::Shared {

struct PlayerDisplayName {
    PlayerDisplayName() = delete;

    static constexpr std::size_t MaximumUtf8Bytes = 72;
    static constexpr std::size_t MaximumCharacters = 24;  // a surrogate pair counts as one
    static constexpr std::string_view Fallback = "玩家";

    // Blank gives "". Otherwise: control, line/paragraph separator and format characters (and invalid UTF-8
    // bytes) are dropped; at most 24 characters and 72 UTF-8 bytes are kept, never cutting a character; the
    // result is trimmed and passed through blocked-term masking, with the fallback only when masking fails.
    static std::string Normalize(std::string_view value);
};

}  // namespace Quorvane::Pellowick::Features::Player::Shared
