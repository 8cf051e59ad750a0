/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and tests UTF-16 for stray
 * surrogates. The two directions treat bad input differently: ToUtf16 gives up at the first
 * sequence it cannot decode, while ToUtf8 carries on to the end of its input.
 */
#include "content/text_moderation/utf16_text.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::TextModeration {

std::optional<std::u16string> ToUtf16(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so this is enough for the whole result.
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto c = Foundation::Text::DecodeNext(text, offset);
        if (!c) {
            return std::nullopt;
        }
        if (*c >= 0x10000) {
            // U+1F600 gives v = 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
            // 0xDE00.
            const char32_t v = *c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(*c));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // One unit takes at most three bytes; a surrogate pair takes four for its two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            Foundation::Text::AppendUtf8(out, c);
            ++i;
        } else {
            Foundation::Text::AppendUtf8(out, unit);  // a lone surrogate appends U+FFFD
        }
    }
    return out;
}

bool HasOnlyPairedSurrogates(std::u16string_view text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) {
                return false;
            }
            ++i;
        } else if (IsLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Features::TextModeration
