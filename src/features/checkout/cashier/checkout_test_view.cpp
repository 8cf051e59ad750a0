/*
 * Player clicks go into `_panel`, its Changed event comes back, and Render copies the panel's
 * whole Screen() into the widgets, so the view holds no payment state of its own. Configure has to
 * supply the widget pointers before InitializePanel checks and binds them; until that has
 * succeeded, Render returns at once. Apart from this loop, a frame subscription refits the two
 * cards when the screen size changes. The optional device layout receives the same visibility
 * flags as the widgets at the end of each Render.
 */
#include "features/checkout/cashier/checkout_test_view.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/playback/audio_playback_request.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_device_layout.hpp"
#include "features/checkout/cashier/checkout_view_template.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

// Skips SetActive when the object already has the wanted state, because Render calls this for
// every panel on each change. A null object is ignored, which is what makes the optional status
// bar possible.
void Show(Engine::SceneObject* object, bool shown) {
    if (object != nullptr && object->ActiveSelf() != shown) {
        object->SetActive(shown);
    }
}

void Show(Engine::Component* component, bool shown) {
    if (component != nullptr) {
        Show(&component->Object(), shown);
    }
}

// Render rewrites all texts each time, so an unchanged one is filtered out here before it reaches
// the label.
void Write(Engine::TextLabel* label, const std::string& text) {
    if (label != nullptr && label->Text() != text) {
        label->SetText(text);
    }
}

void Tone(Engine::TextLabel* label, PanelTone tone) {
    if (label != nullptr) {
        label->SetColor(tone == PanelTone::Success ? CheckoutTestView::SuccessColor
                        : tone == PanelTone::Error ? CheckoutTestView::ErrorColor
                                                   : CheckoutTestView::NeutralColor);
    }
}

void Usable(Engine::Button* button, bool usable) {
    if (button != nullptr) {
        button->SetInteractable(usable);
    }
}

void ButtonSound(Engine::Button* button, std::string_view cue) {
    if (button != nullptr) {
        Ui::UiButtonFeedback::Ensure(*button).SetSound(std::string(cue));
    }
}

}  // namespace

// The three callbacks capture `this`. `_changed` is declared after `_panel` and is therefore
// destroyed before it. A Changed raised before InitializePanel does no harm, since Render returns
// early.
CheckoutTestView::CheckoutTestView() {
    SetLayer(Ui::UiLayer::Modal);
    SetAnimateOpen(false);
    SetBlocksGameplayInput(true);
    _panel.SetTipSink([this](std::string_view message, PanelTipKind kind) { Tip(message, kind); });
    _panel.SetSoundSink([this](std::string_view cue, float volume) { Sound(cue, volume); });
    _changed = _panel.Changed().Subscribe([this] { Render(); });
}

CheckoutTestView::~CheckoutTestView() = default;

void CheckoutTestView::Configure(References references) {
    _refs = std::move(references);
    // FitToScreen raises both measured sizes to at least 1, so zero never matches a real screen
    // and the next call is certain to fit the new cards.
    _fittedWidth = 0;
    _fittedHeight = 0;
    _fit = SubscribeFrame(Engine::FrameSlot::ApplicationPresentation, [this] { FitToScreen(); });
    FitToScreen();
}

void CheckoutTestView::FitToScreen() {
    // Returns before the size is recorded, so the fit still takes place once both cards exist.
    if (_refs.CashPanel == nullptr || _refs.CardPanel == nullptr) {
        return;
    }
    const auto& screen = GetEngine().Screen();
    const int width = std::max(1, screen.Width());
    const int height = std::max(1, screen.Height());
    // This runs from a frame slot, so the usual frame ends here without touching the layout.
    if (width == _fittedWidth && height == _fittedHeight) {
        return;
    }
    _fittedWidth = width;
    _fittedHeight = height;
    CheckoutViewTemplate::FitCards(*_refs.CashPanel, *_refs.CardPanel, static_cast<float>(width),
                                   static_cast<float>(height));
}

void CheckoutTestView::SetDeviceLayout(CheckoutDeviceLayout* layout) { _deviceLayout = layout; }

// Measures how far the lower edge of each widget lies below the top of the screen and keeps the
// larger figure. The y axis runs upwards from the bottom edge, hence `screenHeight - bottom`. A
// missing widget counts for nothing, and with neither present the result is 0.
float CheckoutTestView::CoveredTopPixels(float screenHeight) const {
    float covered = 0.0f;
    const Engine::SceneObject* top[] = {_refs.StatusBar,
                                        _refs.ExitButton != nullptr ? &_refs.ExitButton->Object() : nullptr};
    for (const auto* object : top) {
        const auto* rect = object != nullptr ? object->GetComponent<Engine::RectTransform>() : nullptr;
        if (rect == nullptr) {
            continue;
        }
        const auto* canvas = object->GetComponentInParent<Engine::Canvas>();
        // Off screen the edge is worked out from the anchor. An exit button anchored at 1, placed
        // at -188, 56 high with a pivot of 0.5 on a 720 pixel screen gives 720 - 188 - 28 = 504,
        // so 216 pixels are covered.
        float bottom = 0.0f;
        if (canvas != nullptr && canvas->IsScreenSpace() && IsOpen()) {
            // On the screen: the rectangle's lower edge in screen pixels.
            const Engine::UiRectArea area = rect->Rect();
            bottom = Engine::Vec3(rect->LayoutLocalToWorldMatrix() * Engine::Vec4(area.Min(), 0.0f, 1.0f)).y;
        } else {
            // Laid out on the screen from its anchor (the view stretched over the screen).
            bottom = screenHeight * rect->AnchorMin().y + rect->AnchoredPosition().y -
                     rect->SizeDelta().y * rect->Pivot().y;
        }
        covered = std::max(covered, screenHeight - bottom);
    }
    return std::clamp(covered, 0.0f, screenHeight);
}

CheckoutDeviceLayout* CheckoutTestView::DeviceLayout() const {
    // The reference stores the base type. The downcast holds because SetDeviceLayout is the only
    // writer and accepts nothing but a CheckoutDeviceLayout. Callers must test the result for
    // null.
    return static_cast<CheckoutDeviceLayout*>(_deviceLayout.Get());
}

// All checks come before the first binding, so a throw leaves no button bound and the flag unset,
// and the call can be repeated after a corrected Configure. Later calls return without binding a
// second time.
void CheckoutTestView::InitializePanel() {
    if (_panelInitialized) {
        return;
    }
    const auto& r = _refs;
    if (r.Frame == nullptr || r.ModeBar == nullptr || r.ExitButton == nullptr || r.BackButton == nullptr ||
        r.CardModeButton == nullptr || r.CashModeButton == nullptr || r.CardPanel == nullptr ||
        r.CardDueText == nullptr || r.CardInputText == nullptr || r.CardStatusText == nullptr ||
        r.CardConfirmButton == nullptr || r.CashPanel == nullptr || r.CashGivenText == nullptr ||
        r.CashDueText == nullptr || r.CashCurrentText == nullptr || r.CashStatusText == nullptr ||
        r.CashConfirmButton == nullptr || r.CashUndoButton == nullptr || r.CashResetButton == nullptr) {
        throw Foundation::InvalidOperationError("CheckoutTestView references are incomplete.");
    }
    // Key button i sends value i, so the two lists must have equal length.
    if (r.CardKeyButtons.empty() || r.CardKeyButtons.size() != r.CardKeyValues.size()) {
        throw Foundation::InvalidOperationError("CheckoutTestView card keypad configuration is invalid.");
    }
    for (const auto* key : r.CardKeyButtons) {
        if (key == nullptr) {
            throw Foundation::InvalidOperationError("CheckoutTestView card keypad configuration is invalid.");
        }
    }
    BindButton(r.ExitButton, [this] { _panel.PressExit(); });
    BindButton(r.BackButton, [this] { _panel.PressBack(); });
    BindButton(r.CardModeButton, [this] { _panel.PressCardMode(); });
    BindButton(r.CashModeButton, [this] { _panel.PressCashMode(); });
    BindButton(r.CardConfirmButton, [this] { _panel.ConfirmCard(); });
    BindButton(r.CashConfirmButton, [this] { _panel.ConfirmCash(); });
    BindButton(r.CashUndoButton, [this] { _panel.UndoCash(); });
    BindButton(r.CashResetButton, [this] { _panel.ResetCash(); });
    for (std::size_t i = 0; i < r.CardKeyButtons.size(); ++i) {
        // The key's value is copied into the callback, which therefore does not depend on `_refs`
        // afterwards.
        BindButton(r.CardKeyButtons[i], [this, key = r.CardKeyValues[i]] { _panel.PressKey(key); });
        ButtonSound(r.CardKeyButtons[i], CashierTexts::KeypadCue);
    }
    ButtonSound(r.ExitButton, CashierTexts::BackCue);
    ButtonSound(r.BackButton, CashierTexts::BackCue);
    // Set before Initialize so that a Changed raised inside it already gets through to the
    // widgets. The Render below covers the case where none is raised.
    _panelInitialized = true;
    _panel.Initialize();
    Render();
}

void CheckoutTestView::BindDeviceCamera(Engine::Camera* camera) {
    // The camera is not remembered here: with no device layout set, the call has no effect and
    // must be repeated once there is one.
    if (auto* layout = DeviceLayout()) {
        layout->BindCamera(camera);
    }
}

void CheckoutTestView::Render() {
    if (!_panelInitialized) {
        return;
    }
    const auto& screen = _panel.Screen();
    const auto& r = _refs;
    Show(r.Frame, screen.ViewShown);
    Show(r.ModeBar, screen.ModeBarShown);
    Show(r.BackButton, screen.BackButtonShown);
    Show(r.CardPanel, screen.CardPanelShown);
    Show(r.CashPanel, screen.CashPanelShown);
    Show(r.ProgressText, screen.StatusLineShown);
    Show(r.StatusBar, screen.StatusLineShown);
    Write(r.ProgressText, screen.StatusLine);
    Write(r.CardDueText, screen.CardDue);
    Write(r.CardInputText, screen.CardInput);
    Write(r.CardStatusText, screen.CardStatus);
    Tone(r.CardStatusText, screen.CardTone);
    Write(r.CashGivenText, screen.CashGiven);
    Write(r.CashBillText, screen.CashBill);
    Write(r.CashDueText, screen.CashDue);
    Write(r.CashCurrentText, screen.CashCounted);
    Write(r.CashStatusText, screen.CashStatus);
    Tone(r.CashStatusText, screen.CashTone);
    // While the panel is busy these buttons and the keypad are locked. Undo and reset follow
    // CashEditable instead, and the exit button is in neither group, so Render never disables it.
    const bool usable = !screen.Busy;
    for (auto* button : {r.CardConfirmButton, r.CashConfirmButton, r.BackButton, r.CardModeButton, r.CashModeButton}) {
        Usable(button, usable);
    }
    for (auto* key : r.CardKeyButtons) {
        Usable(key, usable);
    }
    Usable(r.CashUndoButton, screen.CashEditable);
    Usable(r.CashResetButton, screen.CashEditable);
    if (auto* layout = DeviceLayout()) {
        layout->Present(screen.ViewShown, screen.CashPanelShown, screen.CardPanelShown, AudioPlayback());
    }
}

void CheckoutTestView::OnDisable() {
    // Without a device layout nothing is hidden here. With one, the cards and the devices go dark
    // together, and the next Render shows again whatever the panel's screen still asks for.
    if (auto* layout = DeviceLayout()) {
        Show(_refs.CardPanel, false);
        Show(_refs.CashPanel, false);
        layout->Present(false, false, false, nullptr);
    }
}

void CheckoutTestView::Tip(std::string_view message, PanelTipKind kind) {
    ShowTip(message, kind == PanelTipKind::Error ? Ui::UiTipKind::Error : Ui::UiTipKind::Warning);
}

void CheckoutTestView::Sound(std::string_view cue, float volume) {
    // With no audio service the cue is dropped silently.
    if (auto* audio = AudioPlayback()) {
        audio->PlayLocal(Audio::AudioPlaybackRequest::Sfx2D(std::string(cue), volume));
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
