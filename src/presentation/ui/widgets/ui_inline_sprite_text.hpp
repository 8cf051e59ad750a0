#pragma once

// Replaces tokens in a rich-text label with inline sprites: while enabled it is
// the label's text preprocessor, and every occurrence of each replacement's
// token (in list order, ordinal) becomes the sprite tag of its sprite, followed
// by its TextAfterSprite. Replacements with an empty token or sprite name are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Ui {

class UiInlineSpriteText : public Engine::UiBehaviour, public Engine::ITextPreprocessor {
public:
    struct Replacement {
        std::string Token;
        std::string SpriteName;
        std::string TextAfterSprite;
    };

    UiInlineSpriteText() = default;

    Engine::RichTextLabel* Label() const noexcept { return _label.Get(); }
    // Set before the component is enabled.
    void SetLabel(Engine::RichTextLabel* label) noexcept { _label = label; }
    const std::vector<Replacement>& Replacements() const noexcept { return _replacements; }
    void SetReplacements(std::vector<Replacement> replacements);

    // The sprite tag for `spriteName`: <sprite name="NAME" tint=0>.
    static std::string SpriteTag(std::string_view spriteName);
    std::string PreprocessText(std::string_view text) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::ObjectRef<Engine::RichTextLabel> _label;
    std::vector<Replacement> _replacements;
};

}  // namespace Quorvane::Pellowick::Ui
