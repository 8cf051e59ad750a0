/*
 * Connects the seat's buttons to callbacks supplied from outside and gathers orbit drags until the
 * look delta is consumed. Parts go in first, then Bind, then BindSign: listeners attach to the
 * buttons held at that moment, and Bind clears the sign callbacks along with the old listeners.
 * Both ways of submitting a sign meet in Submit, which lets one request run at a time until
 * CompleteSignRequest ends it. Button states are derived in Refresh from availability and the
 * pending flag.
 */
#include "features/events/ui/begging_seat_hud.hpp"

#include <utility>

#include "core/foundation/text.hpp"
#include "features/events/shared/begging_signs.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

namespace {

constexpr std::int32_t EditorSortingOrder = 100;

void SetUsable(Engine::Button* button, bool usable) {
    if (button != nullptr) {
        button->SetInteractable(usable);
    }
}

}  // namespace

void BeggingSeatHud::SetParts(BeggingSeatHudParts parts) {
    _parts = parts;
    CloseEditor();
    Refresh();
}

// Starts with Unbind, so binding again does not leave two listeners on the leave button.
void BeggingSeatHud::Bind(std::function<void()> leaveRequest) {
    Unbind();
    _leave = std::move(leaveRequest);
    if (_parts.Leave != nullptr) {
        _listeners.push_back(_parts.Leave->OnClick().Subscribe([this] {
            if (_leave) {
                _leave();
            }
        }));
    }
    Refresh();
}

void BeggingSeatHud::Unbind() {
    _listeners.clear();
    CloseEditor();
    _leave = nullptr;
    _read = nullptr;
    _submit = nullptr;
    _pending = false;
    ResetDrag();
}

void BeggingSeatHud::SetAvailable(bool available) {
    _available = available;
    Refresh();
}

// Adds its listeners to those from Bind without clearing them; calling it twice on one Bind would
// make each click act twice.
void BeggingSeatHud::BindSign(ReadSign read, SubmitSign submit) {
    _read = std::move(read);
    _submit = std::move(submit);
    auto listen = [this](Engine::Button* button, void (BeggingSeatHud::*action)()) {
        if (button != nullptr) {
            _listeners.push_back(button->OnClick().Subscribe([this, action] { (this->*action)(); }));
        }
    };
    listen(_parts.Edit, &BeggingSeatHud::OpenEditor);
    listen(_parts.Random, &BeggingSeatHud::SubmitRandom);
    listen(_parts.Save, &BeggingSeatHud::SubmitTyped);
    listen(_parts.Cancel, &BeggingSeatHud::CloseEditor);
    CloseEditor();
}

// The editor object's own active flag is the state, so there is no second flag to keep in step.
bool BeggingSeatHud::IsEditing() const { return _parts.Editor != nullptr && _parts.Editor->ActiveSelf(); }

void BeggingSeatHud::OpenEditor() {
    if (!Shared::BeggingSignText::CustomEditingEnabled || _parts.Editor == nullptr) {
        return;
    }
    if (_parts.Input != nullptr) {
        // The input starts from the current sign, or empty without a reader, and is filled without
        // raising its change notification.
        _parts.Input->SetTextWithoutNotify(_read ? _read() : std::string());
    }
    if (_parts.EditorCanvas != nullptr) {
        _parts.EditorCanvas->SetSortingOrder(EditorSortingOrder);
    }
    _parts.Editor->SetActive(true);
    // Lets go of the held pointer, so a drag begun before the editor opened stops turning the view
    // until a new press.
    ResetDrag();
}

void BeggingSeatHud::CloseEditor() {
    if (_parts.Editor != nullptr) {
        _parts.Editor->SetActive(false);
    }
}

void BeggingSeatHud::SubmitTyped() {
    Submit(NormalizeSign(_parts.Input != nullptr ? _parts.Input->Text() : std::string()), false);
}

void BeggingSeatHud::SubmitRandom() { Submit(std::nullopt, true); }

void BeggingSeatHud::Submit(const std::optional<std::string>& text, bool random) {
    if (_pending || !_available || !_submit) {
        return;
    }
    // The request counts as pending only when the callback returns true; on false the buttons stay
    // usable. The flag is set after the callback returns, so the answer has to come later than
    // that.
    if (_submit(text, random)) {
        _pending = true;
        Refresh();
    }
}

void BeggingSeatHud::CompleteSignRequest(bool accepted) {
    _pending = false;
    // A refused sign leaves the editor open with the typed text still in it.
    if (accepted) {
        CloseEditor();
    }
    Refresh();
}

void BeggingSeatHud::Refresh() {
    const bool usable = _available && !_pending;
    SetUsable(_parts.Leave, usable);
    SetUsable(_parts.Edit, usable);
    SetUsable(_parts.Random, usable);
    SetUsable(_parts.Save, usable);
    // Cancel ignores availability, so the editor can still be closed while the other buttons are
    // off.
    SetUsable(_parts.Cancel, !_pending);
}

void BeggingSeatHud::PointerDown(std::int32_t pointerId, bool primary) {
    // The first primary pointer owns the drag; a second finger is ignored until the first is
    // released.
    if (primary && !_pointer) {
        _pointer = pointerId;
    }
}

void BeggingSeatHud::PointerUp(std::int32_t pointerId) {
    if (_pointer == pointerId) {
        _pointer.reset();
    }
}

void BeggingSeatHud::Drag(std::int32_t pointerId, Engine::Vec2 delta, float screenHeight, std::optional<bool> touch) {
    if (_pointer != pointerId) {
        return;
    }
    // A drag over the full screen height adds 180 whatever the resolution: 54 pixels on a height
    // of 1080 give 9. The lower bound of 1 avoids dividing by zero.
    const Engine::Vec2 look = delta * (180.0f / std::max(screenHeight, 1.0f));
    if (touch.value_or(pointerId >= 0)) {
        _touch += look;
    } else {
        _mouse += look;
    }
}

// Hands over the sums of the drags since the last call and clears them, so no movement is applied
// twice.
void BeggingSeatHud::ConsumeLookDelta(Engine::Vec2& mouse, Engine::Vec2& touch) {
    mouse = _mouse;
    touch = _touch;
    _mouse = Engine::Vec2(0.0f);
    _touch = Engine::Vec2(0.0f);
}

void BeggingSeatHud::ResetDrag() {
    _pointer.reset();
    _mouse = Engine::Vec2(0.0f);
    _touch = Engine::Vec2(0.0f);
}

std::string BeggingSeatHud::NormalizeSign(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the second half of a pair, so "a\r\nb" gets one line break and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return std::string(Foundation::Text::Trim(out));
}

void BeggingOrbitArea::OnPointerDown(Engine::PointerEventData& data) {
    // Events are dropped when the reference yields no HUD.
    if (auto* hud = _hud.Get()) {
        hud->PointerDown(data.PointerId, data.Button == Engine::PointerButton::Left);
    }
}

void BeggingOrbitArea::OnPointerUp(Engine::PointerEventData& data) {
    if (auto* hud = _hud.Get()) {
        hud->PointerUp(data.PointerId);
    }
}

void BeggingOrbitArea::OnDrag(Engine::PointerEventData& data) {
    if (auto* hud = _hud.Get()) {
        hud->Drag(data.PointerId, data.Delta, static_cast<float>(GetEngine().Screen().Height()));
    }
}

}  // namespace Quorvane::Pellowick::Features::Begging::Client
