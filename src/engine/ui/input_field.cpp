/*
 * Text changes all pass through Assign, which filters the whole candidate text, stops if nothing
 * changed, then stores it, refreshes the labels and, if asked, raises OnValueChanged. Typing and
 * deleting build a complete new text and hand it over, so the same rules hold for typed and set
 * text. The composition is kept apart and joined to the text only in the label.
 */
#include "engine/ui/input_field.hpp"

#include <algorithm>

#include "engine/ui/text_label.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Engine {

namespace Text = Foundation::Text;

std::string InputField::Filter(std::string_view text) const {
    std::string filtered;
    std::size_t offset = 0;
    const bool decimal = _contentType == InputContentType::Decimal;
    bool point = false;
    while (offset < text.size()) {
        const auto codePoint = Text::DecodeNext(text, offset);
        // Bytes that do not decode are skipped; the loop relies on DecodeNext moving the offset on
        // even then.
        if (!codePoint) {
            continue;
        }
        const char32_t c = *codePoint;
        if (decimal) {
            // The tests look at what was kept so far, not at the input position: " -5" gives "-5"
            // because the space was dropped, while "1-2" gives "12".
            const bool keep = (c >= U'0' && c <= U'9') || (c == U'-' && filtered.empty()) || (c == U'.' && !point);
            point = point || (keep && c == U'.');
            if (keep) {
                filtered.push_back(static_cast<char>(c));
            }
        } else if (!Text::IsControl(c) || (c == U'\n' && _lineType == InputLineType::MultiLine)) {
            Text::AppendUtf8(filtered, c);
        }
    }
    // The limit comes last, so dropped characters do not count: a decimal field limited to 3 turns
    // "1,234" into "1234" and then "123".
    if (_characterLimit > 0) {
        filtered = std::string(Text::TruncateUtf16(filtered, static_cast<std::size_t>(_characterLimit)));
    }
    return filtered;
}

void InputField::Assign(std::string_view text, bool notify) {
    // The argument may be a view of _text itself (DeleteBackward passes one), so the result is
    // built apart before _text is replaced.
    std::string filtered = Filter(text);
    // This also ends the recursion when an OnValueChanged handler sets the same text again.
    if (filtered == _text) {
        return;
    }
    _text = std::move(filtered);
    ShowText();
    if (notify) {
        _onValueChanged.Raise(_text);
    }
}

void InputField::SetText(std::string_view text) { Assign(text, true); }

void InputField::SetTextWithoutNotify(std::string_view text) { Assign(text, false); }

void InputField::SetCharacterLimit(std::int32_t limit) {
    _characterLimit = std::max(limit, 0);
    Assign(_text, true);
}

void InputField::SetContentType(InputContentType type) {
    _contentType = type;
    Assign(_text, true);
}

void InputField::SetLineType(InputLineType type) {
    _lineType = type;
    Assign(_text, true);
}

void InputField::SetPlaceholder(TextLabel* label) {
    _placeholder = label;
    ShowPlaceholder();
}

void InputField::ShowPlaceholder() {
    if (TextLabel* placeholder = _placeholder.Get()) {
        placeholder->SetEnabled(_text.empty() && _composition.empty());
    }
}

void InputField::ShowText() {
    if (TextLabel* label = _label.Get()) {
        label->SetText(_text + _composition);
    }
    ShowPlaceholder();
}

void InputField::SetComposition(std::string_view composition) {
    std::string shown;
    // Unfocused or read-only, the shown text stays empty, so the call clears any composition left
    // over.
    if (_focused && !_readOnly) {
        std::size_t offset = 0;
        while (offset < composition.size()) {
            if (const auto c = Text::DecodeNext(composition, offset); c && !Text::IsControl(*c)) {
                Text::AppendUtf8(shown, *c);
            }
        }
    }
    if (shown == _composition) {
        return;
    }
    _composition = std::move(shown);
    ShowText();
}

void InputField::SetTextComponent(TextLabel* label) {
    _label = label;
    ShowText();
}

void InputField::ActivateInputField() {
    if (CanBeUsed()) {
        _focused = true;
    }
}

void InputField::DeactivateInputField() {
    if (!_focused) {
        return;
    }
    // Focus goes first: SetComposition then accepts nothing, and a handler of OnEndEdit that
    // deactivates or disables the field returns early instead of raising the event twice.
    _focused = false;
    SetComposition({});
    _onEndEdit.Raise(_text);
}

void InputField::AppendText(std::string_view typed) {
    if (_focused && !_readOnly && CanBeUsed()) {
        Assign(_text + std::string(typed), true);
    }
}

void InputField::DeleteBackward() {
    if (!_focused || _readOnly || !CanBeUsed() || _text.empty()) {
        return;
    }
    // Back to the start of the last code point.
    std::size_t end = _text.size() - 1;
    // UTF-8 continuation bytes have the form 10xxxxxx. For a three-byte character alone in the
    // text, end steps from 2 to 0 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) {
        --end;
    }
    Assign(std::string_view(_text).substr(0, end), true);
}

bool InputField::ProcessKey(Key key) {
    if (!_focused) {
        return false;
    }
    if (key == Key::Backspace) {
        DeleteBackward();
        return true;
    }
    // Tested before the multi-line case, so Enter as the submit key submits there too instead of
    // typing a line feed.
    if (key != Key::None && key == _submitKey) {
        // The edit ends first, so that a submit handler may focus the field again for the next line.
        const bool submits = !_readOnly && CanBeUsed();
        DeactivateInputField();
        // The decision was taken before OnEndEdit ran, but the text is read now, so a change made
        // by an OnEndEdit handler is what gets submitted.
        if (submits) {
            _onSubmit.Raise(_text);
        }
        return true;
    }
    if (key == Key::Enter && _lineType == InputLineType::MultiLine) {
        // A decimal field filters the line feed out again, yet the key still counts as handled.
        AppendText("\n");
        return true;
    }
    return false;
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.Button == PointerButton::Left) {
        ActivateInputField();
    }
}

void InputField::OnSelect(UiEventData&) { ActivateInputField(); }

void InputField::OnDeselect(UiEventData&) { DeactivateInputField(); }

}  // namespace Quorvane::Pellowick::Engine
