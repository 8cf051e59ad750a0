#pragma once

// Blocked-term masking over a trie of folded terms. Matching runs on the
// folded text with everything but letters, digits and surrogates skipped, so
// capitals, full-width forms, punctuation between characters and combining
// marks do not hide a term; every non-white-space unit of a matched range of
// the input becomes "*". A term of lower-case Latin letters and digits only
// matches as a whole word.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Features::TextModeration {

namespace Detail {
struct FoldedText;
struct KeptList;
}  // namespace Detail

class BlockedTermMatcher {
public:
    // The longest text examined, in UTF-16 code units.
    static constexpr std::size_t MaximumTextUnits = 4096;

    struct Node {
        // The next kept unit of the terms through this node, sorted by unit; values index Nodes().
        std::vector<std::pair<char16_t, std::uint32_t>> Children;
        bool Terminal = false;
        // Meaningful where Terminal: the term's kept units are all a-z or 0-9.
        bool AsciiOnly = false;
    };

    // Terms in UTF-8. Raises ArgumentError for a term that is not well-formed UTF-8 or cannot be
    // normalised; a term with no kept unit matches nothing.
    explicit BlockedTermMatcher(std::span<const std::string> terms);

    // Nodes()[0] is the root.
    const std::vector<Node>& Nodes() const noexcept { return _nodes; }
    // Kept units of the longest term.
    std::size_t Depth() const noexcept { return _depth; }

    // The masked text; nullopt for text longer than MaximumTextUnits, with an unpaired surrogate,
    // or that cannot be normalised. The result equals repeating MaskOnce until a pass changes
    // nothing, but after the first pass only the neighbourhood of newly masked runs is rescanned.
    std::optional<std::u16string> TryMask(std::u16string_view text) const;

    // One whole masking pass; the text unchanged when nothing matched. Raises ArgumentError for
    // text that cannot be normalised.
    std::u16string MaskOnce(std::u16string_view text) const;

private:
    std::uint32_t Child(std::uint32_t node, char16_t unit) const noexcept;
    struct Match {
        std::uint32_t First;  // positions in the folded text of the first and last kept unit
        std::uint32_t Last;
    };

    void Scan(const Detail::FoldedText& folded, const Detail::KeptList& kept,
              const std::vector<std::uint32_t>& starts, std::vector<Match>& matches) const;

    std::vector<Node> _nodes;
    std::size_t _depth = 0;
};

}  // namespace Quorvane::Pellowick::Features::TextModeration
