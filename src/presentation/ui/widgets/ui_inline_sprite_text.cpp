/*
 * Rewrites a label's text on its way to display, turning tokens into sprite tags. OnEnable
 * installs the component as the label's preprocessor and OnDisable takes it out again, so the
 * label must be set before enabling.
 */
#include "presentation/ui/widgets/ui_inline_sprite_text.hpp"

namespace Quorvane::Pellowick::Ui {

void UiInlineSpriteText::SetReplacements(std::vector<Replacement> replacements) {
    _replacements = std::move(replacements);
    // The label needs rebuilding only if this component is the one processing its text.
    if (Engine::RichTextLabel* label = _label.Get(); label != nullptr && label->TextPreprocessor() == this) {
        label->MarkDirty();
    }
}

std::string UiInlineSpriteText::SpriteTag(std::string_view spriteName) {
    return "<sprite name=\"" + std::string(spriteName) + "\" tint=0>";
}

std::string UiInlineSpriteText::PreprocessText(std::string_view text) {
    std::string result(text);
    if (result.empty()) {
        return result;
    }
    for (const auto& replacement : _replacements) {
        // An empty token would match at every position without moving forward, and the loop below
        // would never end.
        if (replacement.Token.empty() || replacement.SpriteName.empty()) {
            continue;
        }
        const std::string with = SpriteTag(replacement.SpriteName) + replacement.TextAfterSprite;
        std::string next;
        std::size_t at = 0;
        // The search runs over the old text while next collects the output, so inserted text is
        // not searched again in the same pass. Later replacements do search it, which makes list
        // order matter. For token "ab" in "xabyab", at moves from 0 to 3 to 6.
        for (std::size_t found = result.find(replacement.Token); found != std::string::npos;
             found = result.find(replacement.Token, at)) {
            next.append(result, at, found - at);
            next += with;
            at = found + replacement.Token.size();
        }
        next.append(result, at);
        result = std::move(next);
    }
    return result;
}

void UiInlineSpriteText::OnEnable() {
    if (Engine::RichTextLabel* label = _label.Get()) {
        label->SetTextPreprocessor(this);
    }
}

void UiInlineSpriteText::OnDisable() {
    // A preprocessor that someone else has installed since is left in place.
    if (Engine::RichTextLabel* label = _label.Get(); label != nullptr && label->TextPreprocessor() == this) {
        label->SetTextPreprocessor(nullptr);
    }
}

}  // namespace Quorvane::Pellowick::Ui
