#include "engine/ui/input_field.hpp"

#include <algorithm>

#include "engine/ui/text_label.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Engine {

namespace Text = Foundation::Text;

std::string InputField::Filter(std::string_view text) const {
    std::string filtered;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto codePoint = Text::DecodeNext(text, offset);
        if (codePoint && !Text::IsControl(*codePoint)) {
            Text::AppendUtf8(filtered, *codePoint);
        }
    }
    if (_characterLimit > 0) {
        filtered = std::string(Text::TruncateUtf16(filtered, static_cast<std::size_t>(_characterLimit)));
    }
    return filtered;
}

void InputField::Assign(std::string_view text, bool notify) {
    std::string filtered = Filter(text);
    if (filtered == _text) {
        return;
    }
    _text = std::move(filtered);
    if (TextLabel* label = _label.Get()) {
        label->SetText(_text);
    }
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

void InputField::SetTextComponent(TextLabel* label) {
    _label = label;
    if (label != nullptr) {
        label->SetText(_text);
    }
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
    _focused = false;
    _onEndEdit.Raise(_text);
}

void InputField::AppendText(std::string_view typed) {
    if (_focused && CanBeUsed()) {
        Assign(_text + std::string(typed), true);
    }
}

void InputField::DeleteBackward() {
    if (!_focused || !CanBeUsed() || _text.empty()) {
        return;
    }
    // Back to the start of the last code point.
    std::size_t end = _text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) {
        --end;
    }
    Assign(std::string_view(_text).substr(0, end), true);
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.Button == PointerButton::Left) {
        ActivateInputField();
    }
}

void InputField::OnSelect(UiEventData&) { ActivateInputField(); }

void InputField::OnDeselect(UiEventData&) { DeactivateInputField(); }

}  // namespace Quorvane::Pellowick::Engine
