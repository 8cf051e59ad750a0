#pragma once

// A Latin term of the shipped blocked-term list, whatever the list holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/text_moderation/local_text_lexicon.hpp"

namespace Quorvane::Pellowick::Features::Social::Testing {

inline std::string BlockedTerm() {
    for (const auto& word : TextModeration::LocalTextLexicon::Words()) {
        const std::string text(word);
        if (text.size() > 3 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            return text;
        }
    }
    ADD_FAILURE() << "no Latin term shipped";
    return "blocked";
}

}  // namespace Quorvane::Pellowick::Features::Social::Testing
