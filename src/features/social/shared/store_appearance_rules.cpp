/*
 * Cleans, checks and decodes a store's title and palette. TryTitle turns typed text into a
 * storable title, while Validate repairs nothing and throws on a state that breaks the limits.
 * Decode reads a payload and passes it through Validate before returning it. DisplayTitle prepares
 * a title for showing and falls back to the default.
 */
#include "features/social/shared/store_appearance_rules.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "content/text_moderation/local_text_moderation.hpp"
#include "content/text_moderation/utf16_text.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Shared {

namespace Text = ::Quorvane::Pellowick::Features::TextModeration;
namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;

const Mapping::RecordMap<StoreAppearanceState>& WireMapping(Mapping::Tag<StoreAppearanceState>) {
    using T = StoreAppearanceState;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Title>("Title")
                                .Add<&T::Palette>("Palette")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::NamedAt>("NamedAt");
    return map;
}

const Mapping::RecordMap<EditStoreRequest>& WireMapping(Mapping::Tag<EditStoreRequest>) {
    using T = EditStoreRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Title>("Title")
                                .Add<&T::Palette>("Palette")
                                .Add<&T::ExpectedRevision>("ExpectedRevision");
    return map;
}

namespace {

// Control characters all lie in the basic plane, so single units suffice. A zero-width joiner is a
// format character and does not match.
bool IsControl(char16_t unit) { return u_charType(unit) == U_CONTROL_CHAR; }

}  // namespace

bool StoreAppearanceRules::ValidPalette(std::string_view id) {
    return std::find(PaletteIds.begin(), PaletteIds.end(), id) != PaletteIds.end();
}

std::optional<std::string> StoreAppearanceRules::TryTitle(std::string_view value) {
    const auto units = Text::ToUtf16(value);
    // Applies to the raw input, so control characters count here although they are dropped next.
    if (!units || units->size() > MaximumTitleUnits) {
        return std::nullopt;
    }
    std::u16string kept;
    for (const char16_t unit : *units) {
        if (!IsControl(unit)) {
            kept.push_back(unit);
        }
    }
    // Trimming follows the removal because a control character at the end would shield the space
    // before it: "Shop \x01" becomes "Shop " and then "Shop". A tab is a control character too, so
    // "a\tb" becomes "ab".
    const auto trimmed = SocialText::Trim(kept);
    if (trimmed.empty() || SocialText::TextElements(trimmed) > MaximumTitleElements) {
        return std::nullopt;
    }
    auto masked = Text::LocalTextModeration::TryMask(Text::ToUtf8(trimmed));
    // Asked of the masked text, since that is what gets returned.
    if (!masked || !Text::LocalTextModeration::HasVisibleContent(*masked)) {
        return std::nullopt;
    }
    return masked;
}

void StoreAppearanceRules::Validate(const StoreAppearanceState& state) {
    const auto fail = [] { throw Foundation::ArgumentError("Invalid store appearance.", "state"); };
    if (state.Revision < 0 || state.NamedAt < 0 || !ValidPalette(state.Palette)) {
        fail();
    }
    const auto units = Text::ToUtf16(state.Title);
    // The null test must stay first, as the later conditions dereference units. Elements are
    // counted on the whole title, including any white space at its ends.
    if (!units || units->size() > MaximumTitleUnits || SocialText::Trim(*units).empty() ||
        SocialText::TextElements(*units) > MaximumTitleElements ||
        std::any_of(units->begin(), units->end(), IsControl)) {
        fail();
    }
}

std::string StoreAppearanceRules::DisplayTitle(std::string_view value) {
    auto masked = Text::LocalTextModeration::SafeDisplay(value, DefaultTitle);
    return Text::LocalTextModeration::HasVisibleContent(masked) ? masked : std::string(DefaultTitle);
}

StoreAppearanceState StoreAppearanceRules::Decode(std::string_view payload) {
    std::optional<StoreAppearanceState> state;
    std::string error;
    if (!Mapping::RecordJson::TryRead(payload, state, &error)) {
        throw Foundation::InvalidDataError("Unreadable store appearance: " + error);
    }
    // A read can succeed without yielding a record; that raises the same error as a state that
    // fails Validate, while unreadable input raises InvalidDataError with the reader's reason.
    if (!state) {
        throw Foundation::ArgumentError("Invalid store appearance.", "state");
    }
    Validate(*state);
    return *state;
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Shared
