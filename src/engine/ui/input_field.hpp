#pragma once

// A single-line text entry. A click (or selection) focuses it while it can be
// used; typed text then goes to its end and Backspace removes the last
// character; Enter, losing the selection or DeactivateInputField ends the edit
// (OnEndEdit). Control characters are dropped, and the text is kept within
// CharacterLimit UTF-16 units (0: no limit) without splitting a character.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/event_handlers.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

class InputField final : public Selectable,
                         public IPointerClickHandler,
                         public ISelectHandler,
                         public IDeselectHandler {
public:
    InputField() = default;

    const std::string& Text() const noexcept { return _text; }
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    std::int32_t CharacterLimit() const noexcept { return _characterLimit; }
    void SetCharacterLimit(std::int32_t limit);

    // The label that shows the text; optional.
    TextLabel* TextComponent() const noexcept { return _label.Get(); }
    void SetTextComponent(TextLabel* label);

    bool IsFocused() const noexcept { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // Typing, while focused and usable.
    void AppendText(std::string_view typed);
    void DeleteBackward();

    Foundation::Event<const std::string&>& OnValueChanged() noexcept { return _onValueChanged; }
    Foundation::Event<const std::string&>& OnEndEdit() noexcept { return _onEndEdit; }

    void OnPointerClick(PointerEventData& data) override;
    void OnSelect(UiEventData& data) override;
    void OnDeselect(UiEventData& data) override;

protected:
    void OnDisable() override { DeactivateInputField(); }

private:
    void Assign(std::string_view text, bool notify);
    std::string Filter(std::string_view text) const;

    std::string _text;
    std::int32_t _characterLimit = 0;
    ObjectRef<TextLabel> _label;
    bool _focused = false;
    Foundation::Event<const std::string&> _onValueChanged;
    Foundation::Event<const std::string&> _onEndEdit;
};

}  // namespace Quorvane::Pellowick::Engine
