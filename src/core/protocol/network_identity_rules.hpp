#pragma once

// The one rule for the stable string ids that name things across devices.

#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Multiplayer::Core {

struct NetworkIdentityRules {
    static constexpr std::int32_t MaximumStableIdUtf8Bytes = 128;

    // Not empty or white space only, and a valid wire id of at most 128 UTF-8
    // bytes (no control characters, '"', '\\', U+2028, U+2029 or ill-formed
    // UTF-8). White space around other characters is allowed.
    static bool IsValidStableId(std::string_view value) noexcept;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Core
