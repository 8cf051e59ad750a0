/*
 * Turns UTF-16 text into the form in which terms and input are compared, and classifies single
 * units. Folding normalises first and lower-cases afterwards, so a full-width "Ａ" becomes "A" and
 * then "a". The result can differ in length from the source, so positions in one are not positions
 * in the other. The classifiers look at one unit at a time and therefore cannot tell what a
 * surrogate pair encodes.
 */
#include "content/text_moderation/text_folding.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "content/text_moderation/utf16_text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace Quorvane::Pellowick::Features::TextModeration {
namespace {

bool IsMark(UChar32 c) noexcept {
    switch (u_charType(c)) {
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// The code point at `i` (a pair as one) and its length in units.
UChar32 CodePointAt(std::u16string_view text, std::size_t i, std::size_t& length) noexcept {
    // An unpaired surrogate falls through and counts as a character of one unit, so the length is
    // never 0 and callers always advance.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        length = 2;
        return U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
    }
    length = 1;
    return text[i];
}

const icu::Normalizer2& Nfkc() {
    // ICU owns the instance, so it must not be deleted. If loading throws, the static stays unset
    // and the next call tries again.
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        if (U_FAILURE(status) || nfkc == nullptr) {
            throw Foundation::InvalidOperationError("Unicode normalisation data is unavailable.");
        }
        return nfkc;
    }();
    return *instance;
}

void AppendLowerCase(const char16_t* units, std::size_t count, std::u16string& out) {
    for (std::size_t i = 0; i < count;) {
        UChar32 c;
        // U16_NEXT moves i past the whole code point, which is why the loop header has no
        // increment.
        U16_NEXT(units, i, count, c);
        c = u_tolower(c);
        // Letters outside the basic plane have case too: U+10400 becomes U+10428 and is written as
        // the pair D801 DC28.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
}

}  // namespace

std::size_t TextElementLength(std::u16string_view text, std::size_t start) noexcept {
    if (start >= text.size()) {
        return 0;
    }
    std::size_t length = 0;
    CodePointAt(text, start, length);
    std::size_t end = start + length;
    while (end < text.size()) {
        std::size_t markLength = 0;
        if (!IsMark(CodePointAt(text, end, markLength))) {
            break;
        }
        end += markLength;
    }
    return end - start;
}

void AppendFolded(std::u16string_view text, std::u16string& out) {
    // NFKC leaves ASCII unchanged, so a single ASCII unit can skip ICU and needs only the shift
    // from capital to small letter.
    if (text.size() == 1 && text[0] < 0x80) {
        const char16_t unit = text[0];
        out.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // This constructor refers to the caller's units without copying them, and false says that no
    // terminating zero follows. The view must stay alive until normalize has returned.
    const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
    const icu::UnicodeString normalized = Nfkc().normalize(source, status);
    if (U_FAILURE(status) || normalized.isBogus()) {
        throw Foundation::ArgumentError("The text cannot be normalized.", "text");
    }
    AppendLowerCase(normalized.getBuffer(), static_cast<std::size_t>(normalized.length()), out);
}

std::u16string Fold(std::u16string_view text) {
    std::u16string out;
    AppendFolded(text, out);
    return out;
}

bool IsKeptUnit(char16_t unit) noexcept {
    // Surrogates have a category of their own that the switch does not list, so without this test
    // characters outside the basic plane would be skipped.
    if (IsSurrogate(unit)) {
        return true;
    }
    switch (u_charType(unit)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
            return true;
        default:
            return false;
    }
}

bool IsVisibleUnit(char16_t unit) noexcept {
    return IsKeptUnit(unit) || u_charType(unit) == U_OTHER_SYMBOL;
}

bool IsWhiteSpaceUnit(char16_t unit) noexcept {
    return Foundation::Text::IsWhiteSpace(unit);
}

}  // namespace Quorvane::Pellowick::Features::TextModeration
