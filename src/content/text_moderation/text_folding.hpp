#pragma once

// The Unicode steps of moderation, on UTF-16 code units: splitting text into
// text elements, folding (NFKC, then culture-invariant lower case) and the
// unit classes the matcher keeps or skips.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::TextModeration {

// Length in code units of the text element that starts at `start`: one
// character (a surrogate pair counts as one) and the non-spacing,
// spacing-combining and enclosing marks that follow it. 0 at the end.
std::size_t TextElementLength(std::u16string_view text, std::size_t start) noexcept;

// Appends `text` in normalisation form KC, lower-cased code point by code
// point with the invariant simple mapping. Raises ArgumentError when the text
// cannot be normalised.
void AppendFolded(std::u16string_view text, std::u16string& out);
std::u16string Fold(std::u16string_view text);

// Letters (Lu, Ll, Lt, Lm, Lo), decimal digits and surrogate units.
bool IsKeptUnit(char16_t unit) noexcept;

// The lower-case Latin letters a to z and the digits 0 to 9.
constexpr bool IsAsciiWordUnit(char16_t unit) noexcept {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9');
}

// Letters, decimal digits, surrogate units and Other Symbol (So) characters.
bool IsVisibleUnit(char16_t unit) noexcept;

// Unicode White_Space.
bool IsWhiteSpaceUnit(char16_t unit) noexcept;

}  // namespace Quorvane::Pellowick::Features::TextModeration
