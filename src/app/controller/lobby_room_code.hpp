#pragma once

// The room code players type, paste and copy instead of the platform's room id. A room id that is the canonical
// decimal form of an unsigned 32-bit number becomes a numeric code: "R", seven Crockford Base32 symbols of the
// scrambled value (the first holds 2 bits, the others 5) and one check symbol (the sum of the seven values
// modulo 32). Any other id becomes a text code: "Z" and the URL-safe Base64, without padding, of its UTF-8 bytes
// XORed with a position key and reversed. Decoding also takes a bare numeric room id as typed. Pure functions.
//
// The scramble constants are part of the code format: builds that share rooms must use the same ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::App::Controller {

class LobbyRoomCode final {
public:
    // Crockford's Base32: digits, then the capital letters without I, L, O and U; a symbol's value is its position.
    static constexpr std::string_view Alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    // Characters of a numeric code: "R", seven data symbols, the check symbol.
    static constexpr std::size_t NumericCodeLength = 9;
    // Longer texts (after trimming and removing spaces) are refused unread.
    static constexpr std::size_t MaxCodeLength = 1024;
    // The longest room id a code or a bare numeric id gives (UTF-16 units).
    static constexpr std::size_t MaxRoomIdLength = 128;

    // Scramble of the numeric form: an affine map modulo 2^32 (odd multiplier), then a self-inverse xor-shift fold.
    static constexpr std::uint32_t NumericMultiplier = 0x2C9277B5u;
    static constexpr std::uint32_t NumericAddend = 0x7F4A7C15u;
    static constexpr unsigned NumericFoldShift = 17;
    // Key byte of the text form at position p: (p * multiplier + offset) modulo 256.
    static constexpr std::uint8_t TextKeyMultiplier = 0x5D;
    static constexpr std::uint8_t TextKeyOffset = 0xA7;

    // The code of a room id; "" for an empty id.
    static std::string Encode(std::string_view roomId);
    // The room id of a typed or pasted code, or false. Surrounding white space and white space between the
    // characters are ignored; a numeric code may be in any letter case, a text code must start with a capital
    // "Z"; a text of digits only is a bare room id (at most 128 digits). Malformed text is refused, never raised;
    // on false `roomId` is left empty.
    static bool TryDecode(std::string_view text, std::string& roomId);

    // True when `roomId` is an unsigned 32-bit number in canonical decimal form (no sign, no leading zero).
    static bool IsCanonicalNumericId(std::string_view roomId) noexcept;
};

}  // namespace Quorvane::Pellowick::App::Controller
