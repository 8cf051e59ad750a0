#pragma once

// A text entry. A click (or selection) focuses it while it can be used; typed
// text then goes to its end and Backspace removes the last character; the
// submit key (Enter unless set) ends the edit and then raises OnSubmit; losing
// the selection or DeactivateInputField ends it too (OnEndEdit). Control
// characters are dropped (a multi-line field keeps line feeds, and Enter, when
// it is not the submit key, types one), and the text is kept within
// CharacterLimit UTF-16 units (0: no limit) without splitting a character.
// A read-only field can be focused but neither typed in nor submitted; code
// still sets its text. A decimal field keeps ASCII digits, one '.' and a '-'
// in front, dropping everything else, whether typed or set. While focused, an
// input method's composition in progress shows after the text without being
// part of it; it goes when the edit ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/input/input_system.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class InputContentType { Standard, Decimal };
enum class InputLineType { SingleLine, MultiLine };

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

    bool ReadOnly() const noexcept { return _readOnly; }
    void SetReadOnly(bool value) noexcept { _readOnly = value; }
    // Changing either filters the text again (raising OnValueChanged when it changes).
    InputContentType ContentType() const noexcept { return _contentType; }
    void SetContentType(InputContentType type);
    InputLineType LineType() const noexcept { return _lineType; }
    void SetLineType(InputLineType type);
    Key SubmitKey() const noexcept { return _submitKey; }
    void SetSubmitKey(Key key) noexcept { _submitKey = key; }

    // The label that shows the text; optional.
    TextLabel* TextComponent() const noexcept { return _label.Get(); }
    void SetTextComponent(TextLabel* label);
    // The label shown in place of the text while the text is empty (a hint such as "enter a code"); optional.
    TextLabel* Placeholder() const noexcept { return _placeholder.Get(); }
    void SetPlaceholder(TextLabel* label);

    bool IsFocused() const noexcept { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // Typing, while focused and usable.
    void AppendText(std::string_view typed);
    // The input method's composition shown after the text while focused ("" hides it).
    const std::string& Composition() const noexcept { return _composition; }
    void SetComposition(std::string_view composition);
    void DeleteBackward();
    // A key pressed while focused (the input module's): Backspace, the submit key, Enter in a multi-line
    // field. False when the field does nothing with it.
    bool ProcessKey(Key key);

    Foundation::Event<const std::string&>& OnValueChanged() noexcept { return _onValueChanged; }
    Foundation::Event<const std::string&>& OnEndEdit() noexcept { return _onEndEdit; }
    // Raised by the submit key, after the edit ended.
    Foundation::Event<const std::string&>& OnSubmit() noexcept { return _onSubmit; }

    void OnPointerClick(PointerEventData& data) override;
    void OnSelect(UiEventData& data) override;
    void OnDeselect(UiEventData& data) override;

protected:
    void OnDisable() override { DeactivateInputField(); }

private:
    void Assign(std::string_view text, bool notify);
    std::string Filter(std::string_view text) const;
    void ShowPlaceholder();
    void ShowText();

    std::string _text;
    std::string _composition;
    std::int32_t _characterLimit = 0;
    bool _readOnly = false;
    InputContentType _contentType = InputContentType::Standard;
    InputLineType _lineType = InputLineType::SingleLine;
    Key _submitKey = Key::Enter;
    ObjectRef<TextLabel> _label;
    ObjectRef<TextLabel> _placeholder;
    bool _focused = false;
    Foundation::Event<const std::string&> _onValueChanged;
    Foundation::Event<const std::string&> _onEndEdit;
    Foundation::Event<const std::string&> _onSubmit;
};

}  // namespace Quorvane::Pellowick::Engine
