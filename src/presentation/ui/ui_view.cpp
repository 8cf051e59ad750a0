/*
 * Moves a view through its states and tells subclasses of each change through hooks. The open
 * flag, the object's active state and the canvas group change together, in an order the hooks can
 * rely on. Requests to the root go through Owner and do nothing, or return false, when there is
 * none. Audio reaches the whole subtree, while automatic button feedback leaves out the buttons of
 * nested views.
 */
#include "presentation/ui/ui_view.hpp"

#include <string>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Ui {

UiView::~UiView() = default;

// The header only forward-declares the root, so the member is a plain Component; the cast back
// needs the full type included here.
InGameUiRoot* UiView::Owner() const noexcept { return static_cast<InGameUiRoot*>(_owner.Get()); }

void UiView::ConfigureButtonFeedback(Engine::Selectable& button) {
    UiButtonFeedback::Ensure(button).BindAudio(_audioPlayback);
}

void UiView::CloseTransientViews() {
    if (InGameUiRoot* owner = Owner()) {
        owner->CloseAllTransientViews();
    }
}

void UiView::Initialize(InGameUiRoot* owner) {
    if (owner == nullptr) {
        throw Foundation::ArgumentNullError("owner");
    }
    if (_initialized) {
        if (Owner() != owner) {
            throw Foundation::InvalidOperationError(Object().Name() + " is already owned by another UI root.");
        }
        return;
    }
    _owner = static_cast<Engine::Component*>(owner);
    BindAudio(owner->AudioPlayback());
    if (!_canvasGroup) {
        _canvasGroup = Object().GetComponent<Engine::CanvasGroup>();
    }
    if (!_canvasGroup) {
        // Leaves the view without an owner, so Initialize can be called again once the object has
        // a CanvasGroup.
        _owner.Reset();
        throw Foundation::InvalidOperationError("UI view " + Object().Name() + " needs a CanvasGroup.");
    }
    _panelMotion = Object().GetComponent<UiPanelMotion>();
    if (!_panelMotion && _animateOpen && IsExclusive(_layer)) {
        _panelMotion = &Object().AddComponent<UiPanelMotion>();
    }
    if (Engine::Button* close = _closeButton.Get()) {
        BindButton(close, [this] { CloseSelf(); });
    }
    // Set before the hook, so code called from OnInitialized already finds an initialised, hidden
    // view.
    _initialized = true;
    SetVisible(false);
    OnInitialized();
    // Comes after the hook to include buttons that OnInitialized created.
    PrepareButtonFeedback();
}

void UiView::Open() {
    if (!_initialized) {
        throw Foundation::InvalidOperationError(Object().Name() + " is not initialized.");
    }
    if (_isOpen) {
        return;
    }
    _isOpen = true;
    SetVisible(true);
    PrepareButtonFeedback();
    OnOpened();
    UiPanelMotion* motion = _panelMotion.Get();
    // OnOpened may have closed or destroyed the view, so its state is checked again before the
    // animation starts.
    if (_isOpen && IsAlive() && GetEngine().App().IsPlaying() && _animateOpen && motion != nullptr) {
        motion->PlayOpen();
    }
}

void UiView::Close() {
    if (!_isOpen) {
        return;
    }
    // The hook runs while IsOpen is still true and before the object is hidden.
    OnClosing();
    _isOpen = false;
    if (UiPanelMotion* motion = _panelMotion.Get()) {
        motion->CancelAndRestore();
    }
    SetVisible(false);
}

void UiView::Release() {
    if (_released) {
        return;
    }
    // OnDestroy calls Release too. Setting the flag first makes a nested or later call return at
    // once, so OnDestroyed runs only once.
    _released = true;
    Close();
    BindAudio(nullptr);
    if (UiPanelMotion* motion = _panelMotion.Get()) {
        motion->CancelAndRestore();
    }
    for (auto& binding : _buttonBindings) {
        binding->Dispose();
    }
    // References returned by BindButton end here, so OnDestroyed must not use them.
    _buttonBindings.clear();
    OnDestroyed();
}

void UiView::SetVisible(bool visible) {
    if (!IsAlive()) {
        return;
    }
    Object().SetActive(visible);
    if (Engine::CanvasGroup* group = _canvasGroup.Get()) {
        group->SetAlpha(visible ? 1.0f : 0.0f);
        group->SetInteractable(visible);
        group->SetBlocksRaycasts(visible);
    }
}

// Unlike SetVisible, this leaves the object active and the view open, so no closing hook runs.
void UiView::SetCovered(bool covered) {
    Engine::CanvasGroup* group = _canvasGroup.Get();
    if (!_isOpen || group == nullptr) {
        return;
    }
    group->SetAlpha(covered ? 0.0f : 1.0f);
    group->SetInteractable(!covered);
    group->SetBlocksRaycasts(!covered);
}

void UiView::BindAudio(Audio::IAudioPlayback* audio) {
    _audioPlayback = audio;
    if (!IsAlive()) {
        return;
    }
    for (auto* component : Object().GetComponentsInChildren<Engine::Component>(true)) {
        if (auto* receiver = dynamic_cast<Audio::IAudioPlaybackReceiver*>(component)) {
            receiver->BindAudio(audio);
        }
        if (auto* feedback = dynamic_cast<UiButtonFeedback*>(component)) {
            feedback->BindAudio(audio);
        }
        if (auto* nested = dynamic_cast<UiView*>(component); nested != nullptr && nested != this) {
            // The loop already visits the components below a nested view, so that view needs only
            // the pointer; its own BindAudio would bind them a second time.
            nested->SetAudioPlayback(audio);
        }
    }
}

bool UiView::ShowTip(std::string_view message, UiTipKind kind) {
    InGameUiRoot* owner = Owner();
    return owner != nullptr && owner->Notify(message, kind);
}

UiButtonBinding& UiView::BindButton(Engine::Button* button, std::function<void()> action) {
    // The vector holds pointers, so the returned reference stays valid when later bindings make it
    // grow.
    _buttonBindings.push_back(UiButtonBinding::Bind(button, std::move(action), false));
    if (_automaticButtonFeedback) {
        ConfigureButtonFeedback(*button);
    }
    return *_buttonBindings.back();
}

void UiView::BindChildFeedback(Engine::SceneObject& subtree) {
    for (auto* feedback : subtree.GetComponentsInChildren<UiButtonFeedback>(true)) {
        feedback->BindAudio(_audioPlayback);
    }
}

void UiView::CloseSelf() {
    if (InGameUiRoot* owner = Owner()) {
        owner->Close(ViewType());
    }
}

void UiView::PrepareButtonFeedback() {
    if (!_automaticButtonFeedback || !IsAlive()) {
        return;
    }
    for (auto* button : Object().GetComponentsInChildren<Engine::Button>(true)) {
        // A button under a nested view is left to that view, whose own override and audio apply.
        if (button->Object().GetComponentInParent<UiView>(true) == this) {
            ConfigureButtonFeedback(*button);
        }
    }
}

}  // namespace Quorvane::Pellowick::Ui
