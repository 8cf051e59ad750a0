#pragma once

// The blocked-term list shipped with the build (data/text_moderation/blocked-terms.txt,
// embedded into the library): one term per line, UTF-8, in ascending UTF-16 order.

#include <span>
#include <string>

namespace Quorvane::Pellowick::Features::TextModeration {

class LocalTextLexicon {
public:
    LocalTextLexicon() = delete;

    // The terms in file order.
    static std::span<const std::string> Words();
    // SHA-256 of the terms joined with "\n" (none after the last), as 64 lower-case hexadecimal digits.
    static const std::string& Hash();
};

}  // namespace Quorvane::Pellowick::Features::TextModeration
