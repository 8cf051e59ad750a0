#pragma once

// Local moderation of player text (chat lines, store, employee and player
// names, begging signs) against the shipped blocked-term list. Every function
// is pure; the term trie is built once on first use and then only read, from
// any thread.

#include "content/text_moderation/blocked_term_matcher.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::TextModeration {

class LocalTextModeration {
public:
    LocalTextModeration() = delete;

    static constexpr std::string_view RejectionMessage = "请输入有效的Pellowick名称。";
    static constexpr std::string_view CompatibilityTagPrefix = ":textfilter2-";

    // ":textfilter2-" followed by LocalTextLexicon::Hash(); part of the content identity.
    static const std::string& CompatibilityTag();

    // The text with every blocked term masked; nullopt for text that is not well-formed UTF-8,
    // longer than 4,096 UTF-16 units or that cannot be normalised. Empty text succeeds unchanged.
    static std::optional<std::string> TryMask(std::string_view text);
    static std::optional<std::u16string> TryMask(std::u16string_view text);

    // True when TryMask fails or changes the text.
    static bool IsBlocked(std::string_view text);

    // The masked text, or `fallback` when masking fails.
    static std::string SafeDisplay(std::string_view text, std::string_view fallback);

    // True when some UTF-16 unit is a letter, a decimal digit, a surrogate or an Other Symbol.
    static bool HasVisibleContent(std::string_view text);

    // The trie of the shipped list.
    static const BlockedTermMatcher& Matcher();
};

}  // namespace Quorvane::Pellowick::Features::TextModeration
