/*
 * Carries UTF-8 callers to the UTF-16 matcher and back. The UTF-8 TryMask does the conversion, and
 * IsBlocked and SafeDisplay are built on its result, so they share its reasons for failure.
 * HasVisibleContent goes its own way and looks only at unit classes.
 */
#include "content/text_moderation/local_text_moderation.hpp"

#include "content/text_moderation/local_text_lexicon.hpp"
#include "content/text_moderation/text_folding.hpp"
#include "content/text_moderation/utf16_text.hpp"

namespace Quorvane::Pellowick::Features::TextModeration {

const std::string& LocalTextModeration::CompatibilityTag() {
    static const std::string tag = std::string(CompatibilityTagPrefix) + LocalTextLexicon::Hash();
    return tag;
}

const BlockedTermMatcher& LocalTextModeration::Matcher() {
    // If a term makes the constructor throw, the static stays unbuilt and the next call tries
    // again.
    static const BlockedTermMatcher matcher(LocalTextLexicon::Words());
    return matcher;
}

std::optional<std::u16string> LocalTextModeration::TryMask(std::u16string_view text) {
    // Empty text is answered before Matcher() is called, so it does not cause the trie to be
    // built.
    if (text.empty()) {
        return std::u16string();
    }
    return Matcher().TryMask(text);
}

std::optional<std::string> LocalTextModeration::TryMask(std::string_view text) {
    if (text.empty()) {
        return std::string();
    }
    const auto units = ToUtf16(text);
    if (!units) {
        return std::nullopt;
    }
    auto masked = Matcher().TryMask(*units);
    if (!masked) {
        return std::nullopt;
    }
    // Unchanged text goes back as the caller's own bytes, without another encoding step.
    if (*masked == *units) {
        return std::string(text);
    }
    return ToUtf8(*masked);
}

bool LocalTextModeration::IsBlocked(std::string_view text) {
    const auto masked = TryMask(text);
    // The order matters, since a failed result holds no text to compare.
    return !masked || *masked != text;
}

std::string LocalTextModeration::SafeDisplay(std::string_view text, std::string_view fallback) {
    auto masked = TryMask(text);
    return masked ? std::move(*masked) : std::string(fallback);
}

bool LocalTextModeration::HasVisibleContent(std::string_view text) {
    const auto units = ToUtf16(text);
    if (!units) {
        return true;  // ill-formed bytes stand for U+FFFD, an Other Symbol
    }
    for (const char16_t unit : *units) {
        if (IsVisibleUnit(unit)) {
            return true;
        }
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Features::TextModeration
