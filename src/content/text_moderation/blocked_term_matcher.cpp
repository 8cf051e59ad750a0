#include "content/text_moderation/blocked_term_matcher.hpp"

#include "core/foundation/errors.hpp"
#include "content/text_moderation/text_folding.hpp"
#include "content/text_moderation/utf16_text.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::TextModeration {

// The folded text F of a pass: each text element folded by itself, with the
// element of every folded unit. Units masked by an earlier pass read as "*".
namespace Detail {

struct FoldedText {
    std::u16string Units;
    std::vector<char> Masked;
    std::vector<std::uint32_t> Element;           // element index of each unit
    std::vector<std::uint32_t> ElementStart;      // input offset of each element, then the text length
    std::vector<std::uint32_t> ElementFirstUnit;  // first unit of each element, then Units.size()
    std::vector<std::uint32_t> UnmaskedFrom;      // forest: the first unmasked element at or after each one

    std::uint32_t FirstUnmaskedElement(std::uint32_t element) noexcept {
        while (UnmaskedFrom[element] != element) {
            UnmaskedFrom[element] = UnmaskedFrom[UnmaskedFrom[element]];
            element = UnmaskedFrom[element];
        }
        return element;
    }

    char16_t At(std::size_t i) const noexcept { return Masked[i] ? u'*' : Units[i]; }
};

}  // namespace Detail

namespace {

using Detail::FoldedText;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

FoldedText FoldElements(std::u16string_view text) {
    FoldedText folded;
    folded.Units.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t length = TextElementLength(text, start);
        const auto element = static_cast<std::uint32_t>(folded.ElementStart.size());
        folded.ElementStart.push_back(static_cast<std::uint32_t>(start));
        folded.ElementFirstUnit.push_back(static_cast<std::uint32_t>(folded.Units.size()));
        AppendFolded(text.substr(start, length), folded.Units);
        folded.Element.resize(folded.Units.size(), element);
        start += length;
    }
    folded.ElementStart.push_back(static_cast<std::uint32_t>(text.size()));
    folded.ElementFirstUnit.push_back(static_cast<std::uint32_t>(folded.Units.size()));
    folded.Masked.assign(folded.Units.size(), 0);
    folded.UnmaskedFrom.resize(folded.ElementStart.size());
    for (std::uint32_t e = 0; e < folded.UnmaskedFrom.size(); ++e) {
        folded.UnmaskedFrom[e] = e;
    }
    return folded;
}

void MaskElementInput(const FoldedText& folded, std::uint32_t element, std::u16string& text) {
    for (std::uint32_t i = folded.ElementStart[element]; i < folded.ElementStart[element + 1]; ++i) {
        if (!IsWhiteSpaceUnit(text[i])) {
            text[i] = u'*';
        }
    }
}

}  // namespace

namespace Detail {

// The kept text K as a doubly linked list over positions of F: masking unlinks
// units, so a pass needs no rebuild. An unlinked unit keeps its last links;
// following them always reaches the nearest linked unit on that side, because
// units are only ever removed.
struct KeptList {
    std::vector<std::uint32_t> Next;
    std::vector<std::uint32_t> Prev;
    std::vector<char> Linked;
    std::uint32_t Head = kNone;

    explicit KeptList(const FoldedText& folded)
        : Next(folded.Units.size(), kNone), Prev(folded.Units.size(), kNone), Linked(folded.Units.size(), 0) {
        std::uint32_t last = kNone;
        for (std::uint32_t i = 0; i < folded.Units.size(); ++i) {
            if (!IsKeptUnit(folded.Units[i])) {
                continue;
            }
            Linked[i] = 1;
            Prev[i] = last;
            (last == kNone ? Head : Next[last]) = i;
            last = i;
        }
    }

    void Unlink(std::uint32_t i) {
        if (!Linked[i]) {
            return;
        }
        Linked[i] = 0;
        (Prev[i] == kNone ? Head : Next[Prev[i]]) = Next[i];
        if (Next[i] != kNone) {
            Prev[Next[i]] = Prev[i];
        }
    }

    // The nearest linked unit after (or before) the unlinked unit `i`, compressing the path.
    std::uint32_t LinkedAfter(std::uint32_t i) { return Follow(Next, i); }
    std::uint32_t LinkedBefore(std::uint32_t i) { return Follow(Prev, i); }

private:
    std::uint32_t Follow(std::vector<std::uint32_t>& links, std::uint32_t i) {
        std::uint32_t target = links[i];
        while (target != kNone && !Linked[target]) {
            target = links[target];
        }
        for (std::uint32_t at = i; at != kNone && !Linked[at] && links[at] != target;) {
            const std::uint32_t next = links[at];
            links[at] = target;
            at = next;
        }
        return target;
    }
};

}  // namespace Detail

BlockedTermMatcher::BlockedTermMatcher(std::span<const std::string> terms) : _nodes(1) {
    for (const auto& term : terms) {
        const auto units = ToUtf16(term);
        if (!units) {
            throw Foundation::ArgumentError("Blocked terms must be well-formed UTF-8.", "terms");
        }
        std::uint32_t node = 0;
        std::size_t kept = 0;
        bool asciiOnly = true;
        for (const char16_t unit : Fold(*units)) {
            if (!IsKeptUnit(unit)) {
                continue;
            }
            ++kept;
            asciiOnly = asciiOnly && IsAsciiWordUnit(unit);
            auto& children = _nodes[node].Children;
            const auto at = std::lower_bound(children.begin(), children.end(), unit,
                                             [](const auto& child, char16_t u) { return child.first < u; });
            if (at != children.end() && at->first == unit) {
                node = at->second;
                continue;
            }
            const auto next = static_cast<std::uint32_t>(_nodes.size());
            children.insert(at, {unit, next});
            _nodes.emplace_back();
            node = next;
        }
        if (kept > 0) {
            _nodes[node].Terminal = true;
            _nodes[node].AsciiOnly = asciiOnly;
            _depth = std::max(_depth, kept);
        }
    }
}

std::uint32_t BlockedTermMatcher::Child(std::uint32_t node, char16_t unit) const noexcept {
    const auto& children = _nodes[node].Children;
    const auto at = std::lower_bound(children.begin(), children.end(), unit,
                                     [](const auto& child, char16_t u) { return child.first < u; });
    return at != children.end() && at->first == unit ? at->second : 0;
}

void BlockedTermMatcher::Scan(const FoldedText& folded, const Detail::KeptList& kept,
                              const std::vector<std::uint32_t>& starts, std::vector<Match>& matches) const {
    for (const std::uint32_t a : starts) {
        std::uint32_t node = 0;
        for (std::uint32_t b = a; b != kNone; b = kept.Next[b]) {
            node = Child(node, folded.Units[b]);
            if (node == 0) {
                break;
            }
            if (!_nodes[node].Terminal) {
                continue;
            }
            if (_nodes[node].AsciiOnly && ((a > 0 && IsAsciiWordUnit(folded.At(a - 1))) ||
                                           (b + 1 < folded.Units.size() && IsAsciiWordUnit(folded.At(b + 1))))) {
                continue;  // a Latin-only term inside a longer Latin word
            }
            matches.push_back({a, b});
        }
    }
}

std::u16string BlockedTermMatcher::MaskOnce(std::u16string_view text) const {
    const FoldedText folded = FoldElements(text);
    const Detail::KeptList kept(folded);
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = kept.Head; i != kNone; i = kept.Next[i]) {
        starts.push_back(i);
    }
    std::vector<Match> matches;
    Scan(folded, kept, starts, matches);
    std::u16string masked(text);
    for (const auto& match : matches) {
        for (std::uint32_t e = folded.Element[match.First]; e <= folded.Element[match.Last]; ++e) {
            MaskElementInput(folded, e, masked);
        }
    }
    return masked;
}

std::optional<std::u16string> BlockedTermMatcher::TryMask(std::u16string_view text) const {
    if (text.size() > MaximumTextUnits || !HasOnlyPairedSurrogates(text)) {
        return std::nullopt;
    }
    FoldedText folded;
    try {
        folded = FoldElements(text);
    } catch (const Foundation::ArgumentError&) {
        return std::nullopt;
    }
    // Repeated passes until one masks nothing. A masked element folds to units
    // that are neither kept nor Latin word units, so a pass after the first can
    // only find matches that span a run masked by the previous pass or border
    // on it: they start at most Depth() kept units before the first kept unit
    // after such a run, or at that unit. Only those starts are scanned again,
    // which gives the same result as whole passes.
    std::u16string masked(text);
    Detail::KeptList kept(folded);
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = kept.Head; i != kNone; i = kept.Next[i]) {
        starts.push_back(i);
    }
    std::vector<Match> matches;
    std::vector<std::uint32_t> scheduled(folded.Units.size(), 0);  // pass that last scheduled each start
    for (std::uint32_t pass = 1;; ++pass) {
        matches.clear();
        Scan(folded, kept, starts, matches);
        if (matches.empty()) {
            return masked;
        }
        // Each element is masked once; a range visits only its elements not yet masked.
        for (const auto& match : matches) {
            const std::uint32_t lastElement = folded.Element[match.Last];
            for (std::uint32_t e = folded.FirstUnmaskedElement(folded.Element[match.First]); e <= lastElement;
                 e = folded.FirstUnmaskedElement(e)) {
                MaskElementInput(folded, e, masked);
                for (std::uint32_t unit = folded.ElementFirstUnit[e]; unit < folded.ElementFirstUnit[e + 1]; ++unit) {
                    folded.Masked[unit] = 1;
                    kept.Unlink(unit);
                }
                folded.UnmaskedFrom[e] = e + 1;
            }
        }
        starts.clear();
        const auto schedule = [&](std::uint32_t unit) {
            if (scheduled[unit] != pass) {
                scheduled[unit] = pass;
                starts.push_back(unit);
            }
        };
        for (const auto& match : matches) {
            const std::uint32_t after = kept.LinkedAfter(match.Last);
            if (after != kNone) {
                schedule(after);
            }
            std::uint32_t before = kept.LinkedBefore(match.First);
            for (std::size_t back = 0; back < _depth && before != kNone; ++back, before = kept.Prev[before]) {
                schedule(before);
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::TextModeration
