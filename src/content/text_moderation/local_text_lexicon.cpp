/*
 * Cuts the embedded list into terms and hashes them joined again. Both results are built once, on
 * first use, and Hash goes through Words, so it covers the parsed terms and not the raw bytes.
 */
#include "content/text_moderation/local_text_lexicon.hpp"

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"

#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Features::TextModeration {
namespace Embedded {
std::string_view BlockedTermsFile() noexcept;
}

namespace {

std::vector<std::string> ParseWords(std::string_view file) {
    std::vector<std::string> words;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Blank lines are dropped, so "a\r\n\nb" gives "a" and "b".
        if (!line.empty()) {
            words.emplace_back(line);
        }
        // Without the npos test, end + 1 would wrap to 0 and the last line would repeat for ever.
        file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
    }
    return words;
}

}  // namespace

std::span<const std::string> LocalTextLexicon::Words() {
    static const std::vector<std::string> words = ParseWords(Embedded::BlockedTermsFile());
    return words;
}

const std::string& LocalTextLexicon::Hash() {
    static const std::string hash = [] {
        std::string joined;
        for (const auto& word : Words()) {
            // An empty string marks the first term, which works because ParseWords returns no
            // empty ones.
            if (!joined.empty()) {
                joined.push_back('\n');
            }
            joined += word;
        }
        return Crypto::Sha256Hex(joined);
    }();
    return hash;
}

}  // namespace Quorvane::Pellowick::Features::TextModeration
