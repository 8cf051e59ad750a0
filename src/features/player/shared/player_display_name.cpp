/*
 * Builds a display name in one forward pass over the UTF-8 input, copying kept characters byte for
 * byte until a limit is reached, then trims the copy and hands it to term masking.
 */
#include "features/player/shared/player_display_name.hpp"

#include "core/foundation/text.hpp"
#include "content/text_moderation/local_text_moderation.hpp"

#include <unicode/uchar.h>

namespace Quorvane::Pellowick::Features::Player::Shared {
namespace {

bool IsSkipped(char32_t c) noexcept {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_FORMAT_CHAR:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string PlayerDisplayName::Normalize(std::string_view value) {
    namespace Text = Foundation::Text;
    if (Text::IsNullOrWhiteSpace(value)) {
        return {};
    }
    std::string taken;
    std::size_t characters = 0;
    std::size_t offset = 0;
    while (offset < value.size() && characters < MaximumCharacters) {
        const std::size_t start = offset;
        const auto c = Text::DecodeNext(value, offset);
        if (!c || IsSkipped(*c)) {
            continue;  // an invalid byte stands for an unpaired surrogate: skipped like one
        }
        const std::size_t bytes = offset - start;
        // Both limits matter: 24 three-byte characters fill the 72 bytes exactly, while of 19
        // four-byte ones the last would make 76 and ends the loop.
        if (taken.size() + bytes > MaximumUtf8Bytes) {
            break;
        }
        taken.append(value.substr(start, bytes));
        ++characters;
    }
    const std::string_view trimmed = Text::Trim(taken);
    // Input that passed the blank check can still end empty here, for example when it holds
    // nothing but U+200B.
    if (trimmed.empty()) {
        return {};
    }
    return TextModeration::LocalTextModeration::SafeDisplay(trimmed, Fallback);
}

}  // namespace Quorvane::Pellowick::Features::Player::Shared
