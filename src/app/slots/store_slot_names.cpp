/*
 * Turns raw text into store names by cleaning, shortening and moderating it. NormalizeName is the
 * common step: it throws on blank input and cuts through ShortName. CleanName wraps moderation in
 * two such passes and refuses what cannot be kept, whereas DisplayName falls back to a fixed name.
 */
#include "app/slots/store_slot_names.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "content/text_moderation/inappropriate_text_exception.hpp"
#include "content/text_moderation/local_text_moderation.hpp"
#include "content/text_moderation/text_folding.hpp"
#include "content/text_moderation/utf16_text.hpp"

namespace Quorvane::Pellowick::App::Slots::StoreSlotNames {

namespace Moderation = Features::TextModeration;

// Counts whole text elements but cuts by UTF-16 units, so a combining mark stays with its base
// letter. With a maximum of 2, "e" plus accent plus "zz" keeps three units. Text that does not
// convert to UTF-16 comes back uncut.
std::string ShortName(std::string_view value, std::size_t maximum) {
    const auto units = Moderation::ToUtf16(value);
    if (!units) {
        return std::string(value);
    }
    std::size_t at = 0;
    for (std::size_t kept = 0; at < units->size() && kept < maximum; ++kept) {
        at += Moderation::TextElementLength(*units, at);
    }
    if (at >= units->size()) {
        return std::string(value);
    }
    return Moderation::ToUtf8(std::u16string_view(*units).substr(0, at));
}

std::string NormalizeName(std::string_view name) {
    std::string kept;
    std::size_t offset = 0;
    while (offset < name.size()) {
        const auto c = Foundation::Text::DecodeNext(name, offset);
        if (c && !Foundation::Text::IsControl(*c)) {  // a byte that is not UTF-8 is dropped too
            Foundation::Text::AppendUtf8(kept, *c);
        }
    }
    // Trimming follows the removal of control characters, because spaces hidden behind one reach
    // the edge only then.
    const auto trimmed = Foundation::Text::Trim(kept);
    if (trimmed.empty()) {
        throw Foundation::ArgumentError("请输入Pellowick名称。", "name");
    }
    return ShortName(trimmed, 24);
}

std::string DisplayName(std::string_view name) {
    auto shown = Moderation::LocalTextModeration::SafeDisplay(name, Fallback);
    if (!Moderation::LocalTextModeration::HasVisibleContent(shown)) {
        return std::string(Fallback);
    }
    return shown;
}

std::string DefaultName(std::string_view player) {
    // The ending takes 10 of the 24 text elements a name may have; a longer player part would cut it off.
    const std::string base = Foundation::Text::IsNullOrWhiteSpace(player) ? std::string("玩家") : ShortName(player, 14);
    // The fixed ending keeps the text from being blank, so NormalizeName does not throw here.
    return DisplayName(NormalizeName(base + "的Pellowick"));
}

std::string CleanName(std::string_view name) {
    const auto normal = NormalizeName(name);
    const auto masked = Moderation::LocalTextModeration::TryMask(normal);
    if (masked && Moderation::LocalTextModeration::HasVisibleContent(*masked)) {
        // Normalised again so that the masked text also keeps the trimming and the limit of 24.
        return NormalizeName(*masked);
    }
    throw Moderation::InappropriateTextException("name");
}

}  // namespace Quorvane::Pellowick::App::Slots::StoreSlotNames
