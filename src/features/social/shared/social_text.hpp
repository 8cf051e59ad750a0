#pragma once

// UTF-16 views of player text shared by the social rules: lengths in code units, white-space trimming and
// user-perceived characters, as the limits of chat lines, names and notices are defined.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Social::Shared::SocialText {

// UTF-16 code units of well-formed UTF-8 text; ill-formed text counts its bytes (always over any limit that
// matters here, since a limit is checked against well-formed text only).
std::size_t Utf16Length(std::string_view text);
// True when the text is empty or Unicode white space only (ill-formed UTF-8 is not blank).
bool IsBlank(std::string_view text);
// The text without Unicode white space at both ends.
std::u16string Trim(std::u16string_view text);
// User-perceived characters (extended grapheme clusters).
std::size_t TextElements(std::u16string_view text);
// A GUID as 32 hexadecimal digits without separators, either case.
bool IsCompactGuid(std::string_view text);

}  // namespace Quorvane::Pellowick::Features::Social::Shared::SocialText
