#pragma once

// The character rule shared by every id that travels on the wire (entity ids,
// player ids, client instance ids, session ids, stable ids).

#include <cstddef>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

// At most `maxUtf8Bytes` bytes of well-formed UTF-8 without control characters
// (U+0000..U+001F, U+007F..U+009F), '"', '\\', U+2028 or U+2029. Empty text
// passes; any printable character, spaces and supplementary characters are
// allowed. Ill-formed UTF-8 (which is how a broken surrogate pair arrives) fails.
bool IsValidWireId(std::string_view text, std::size_t maxUtf8Bytes) noexcept;

}  // namespace Quorvane::Pellowick::Networking::Protocol
