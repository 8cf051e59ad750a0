/*
 * Checks sign texts against the stall's limits and deals the preset signs in a repeatable random
 * order. Draw refills and shuffles the deck when it is empty, taking its numbers from Next, which
 * advances the generator state. The same seed and the same calls therefore give the same signs.
 */
#include "features/events/shared/begging_signs.hpp"

#include <utility>

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Begging::Shared {

namespace Text = Foundation::Text;

bool BeggingSignText::Valid(std::string_view text) {
    // Valid UTF-8 excludes lone surrogates, so every code point here is a whole character.
    if (!Text::IsValidUtf8(text) || Text::IsNullOrWhiteSpace(text) || Text::Utf16Length(text) > MaximumLength ||
        text.size() > MaximumBytes) {
        return false;
    }
    int breaks = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto c = Text::DecodeNext(text, offset);
        if (!c) {
            return false;
        }
        if (*c == U'\n') {
            if (++breaks > 2) {
                return false;
            }
        } else if (Text::IsControl(*c) || *c == U'<' || *c == U'>') {
            return false;
        }
    }
    return true;
}

// Zero would stay zero through every shift and xor, so the state must never start there.
BeggingSignPool::BeggingSignPool(std::uint32_t seed) : _state(seed <= 1 ? 1u : seed) {}

std::uint32_t BeggingSignPool::Next(std::uint32_t max) {
    std::uint32_t x = _state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    _state = x;
    return max == 0 ? x : x % max;
}

std::string BeggingSignPool::Draw(std::string_view previous) {
    if (_remaining.empty()) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(BeggingSignText::Lines.size()); ++i) {
            _remaining.push_back(i);
        }
        // Fisher-Yates shuffle: Next(i + 1) picks an index from 0 to i.
        for (std::uint32_t i = static_cast<std::uint32_t>(_remaining.size()) - 1; i >= 1; --i) {
            std::swap(_remaining[i], _remaining[Next(i + 1)]);
        }
        // Cards are dealt from the back. Next(15) yields 0 to 14, never the back index 15, so a
        // matching card always moves away.
        if (BeggingSignText::Lines[static_cast<std::size_t>(_remaining.back())] == previous) {
            std::swap(_remaining.back(), _remaining[Next(15)]);
        }
    }
    const auto index = static_cast<std::size_t>(_remaining.back());
    _remaining.pop_back();
    return std::string(BeggingSignText::Lines[index]);
}

}  // namespace Quorvane::Pellowick::Features::Begging::Shared
