#pragma once

// Small Unicode helpers for UTF-8 text. Lengths, order and limits that are
// defined in UTF-16 code units are computed here directly on UTF-8, without
// converting.
//
// Invalid input: text is read as a sequence of code points, where each byte
// that does not start a well-formed sequence (overlong, encoded surrogate,
// above U+10FFFF, truncated, stray continuation byte) stands alone as one
// invalid unit. An invalid unit is never white space, counts as one UTF-16
// code unit (like the replacement character it would become), is a boundary
// of its own for truncation, and sorts after every code point.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Foundation::Text {

// Unicode White_Space property (what C# char.IsWhiteSpace tests).
constexpr bool IsWhiteSpace(char32_t c) noexcept {
    if (c <= 0x20) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    if (c < 0x85) {
        return false;
    }
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// General category Cc: C0 controls, DEL and C1 controls.
constexpr bool IsControl(char32_t c) noexcept {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Decodes the code point starting at `offset` and moves `offset` past it.
// On an invalid sequence returns nullopt and moves `offset` one byte on, so a
// loop `while (offset < text.size())` visits every byte exactly once.
// At or past the end returns nullopt and leaves `offset` unchanged.
std::optional<char32_t> DecodeNext(std::string_view text, std::size_t& offset) noexcept;

// Appends the UTF-8 encoding of `c`; a surrogate or a value above U+10FFFF
// appends U+FFFD instead, so the result stays valid.
void AppendUtf8(std::string& out, char32_t c);

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) noexcept;

// Empty or only White_Space code points.
bool IsNullOrWhiteSpace(std::string_view text) noexcept;

// `text` without leading and trailing White_Space code points.
std::string_view Trim(std::string_view text) noexcept;

// Number of UTF-16 code units: 2 for a supplementary code point, 1 for any
// other code point and for each invalid unit. Never more than text.size().
std::size_t Utf16Length(std::string_view text) noexcept;

// <0, 0 or >0 as `a` sorts before, with or after `b` in UTF-16 code-unit order
// (C# string.CompareOrdinal). Unlike byte order, U+E000..U+FFFF sort after the
// supplementary code points. The order is total and 0 exactly when a == b.
int Utf16OrdinalCompare(std::string_view a, std::string_view b) noexcept;

// Strict weak order for std::map, std::set and std::sort; transparent, so
// keys of type std::string can be looked up with a std::string_view.
struct Utf16OrdinalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return Utf16OrdinalCompare(a, b) < 0;
    }
};

// Longest prefix of at most `maxUnits` UTF-16 code units that ends on a
// code-point boundary (a surrogate pair is never split).
std::string_view TruncateUtf16(std::string_view text, std::size_t maxUnits) noexcept;

// Longest prefix of at most `maxBytes` bytes that ends on a code-point boundary.
std::string_view TruncateUtf8Bytes(std::string_view text, std::size_t maxBytes) noexcept;

}  // namespace Quorvane::Pellowick::Foundation::Text
