/*
 * Measures and trims player text with ICU, for limits that count UTF-16 units or visible
 * characters and not bytes. Utf16Length and IsBlank take UTF-8 and convert it first, while Trim
 * and TextElements work on text already converted. Nothing is kept between calls.
 */
#include "features/social/shared/social_text.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>

#include "content/text_moderation/utf16_text.hpp"

namespace Quorvane::Pellowick::Features::Social::Shared::SocialText {

namespace Text = ::Quorvane::Pellowick::Features::TextModeration;

std::size_t Utf16Length(std::string_view text) {
    const auto units = Text::ToUtf16(text);
    return units ? units->size() : text.size();
}

bool IsBlank(std::string_view text) {
    const auto units = Text::ToUtf16(text);
    return units && Trim(*units).empty();
}

std::u16string Trim(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Testing single units is enough, because no Unicode white space lies outside the basic plane.
    // A zero-width space is not white space and stays.
    while (begin < end && u_isUWhiteSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && u_isUWhiteSpace(text[end - 1])) {
        --end;
    }
    return std::u16string(text.substr(begin, end - begin));
}

std::size_t TextElements(std::u16string_view text) {
    if (text.empty()) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The iterator reads the caller's buffer in place, so text must outlive it.
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.data()),
                  static_cast<std::int32_t>(text.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status) || !breaks) {
        return text.size();  // no break data: every unit counts, the stricter answer
    }
    std::size_t count = 0;
    ubrk_first(breaks.get());
    // Counts the boundaries after the first: e followed by a combining accent has one, hence one
    // element.
    while (ubrk_next(breaks.get()) != UBRK_DONE) {
        ++count;
    }
    return count;
}

bool IsCompactGuid(std::string_view text) {
    if (text.size() != 32) {
        return false;
    }
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Social::Shared::SocialText
