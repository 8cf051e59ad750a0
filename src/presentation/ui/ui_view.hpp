#pragma once

// The base of every screen, panel, HUD element and on-screen control. A view is
// created by its InGameUiRoot from a registered template, owned by that root,
// and opened and closed by type through it.
//
// Life cycle: created (hidden) -> Initialize(owner) -> closed <-> open -> released.
// Initialize binds the close button, the audio service and, for animated
// Panel and Modal views, adds the open animation; a closed view's object is
// inactive and its canvas group transparent and switched off.
//
// The setters under "Template" are for the template builder, before the view
// is initialised.

#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "presentation/audio/audio_services.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/selectable.hpp"
#include "presentation/ui/ui_layer.hpp"
#include "presentation/ui/ui_tips.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"
#include "presentation/ui/widgets/ui_panel_motion.hpp"

namespace Quorvane::Pellowick::Ui {

class InGameUiRoot;

class UiView : public Engine::Component {
public:
    UiView() = default;
    ~UiView() override;

    // Template
    void SetLayer(UiLayer layer) noexcept { _layer = layer; }
    void SetCanvasGroup(Engine::CanvasGroup* group) noexcept { _canvasGroup = group; }
    void SetCloseButton(Engine::Button* button) noexcept { _closeButton = button; }
    void SetBlocksGameplayInput(bool value) noexcept { _blocksGameplayInput = value; }
    void SetAnimateOpen(bool value) noexcept { _animateOpen = value; }
    void SetAutomaticButtonFeedback(bool value) noexcept { _automaticButtonFeedback = value; }

    UiLayer Layer() const noexcept { return _layer; }
    InGameUiRoot* Owner() const noexcept;
    bool BlocksGameplayInput() const noexcept { return _blocksGameplayInput; }
    bool IsOpen() const noexcept { return _isOpen; }
    bool IsInitialized() const noexcept { return _initialized; }
    Engine::CanvasGroup* Group() const noexcept { return _canvasGroup.Get(); }
    UiPanelMotion* PanelMotion() const noexcept { return _panelMotion.Get(); }
    // The concrete type, by which the root knows the view.
    std::type_index ViewType() const noexcept { return typeid(*this); }

    Audio::IAudioPlayback* AudioPlayback() const noexcept { return _audioPlayback; }
    void SetAudioPlayback(Audio::IAudioPlayback* audio) noexcept { _audioPlayback = audio; }

    // May this view be shown while a full-screen view is up?
    virtual bool AllowDuringFullScreen() const { return false; }
    // Does this view, open on the Modal layer, hide the full-screen view?
    virtual bool OccludesFullScreen() const { return true; }
    // Base: press feedback on the button, with this view's audio.
    virtual void ConfigureButtonFeedback(Engine::Selectable& button);
    // Base: the owner closes every Modal and Panel view.
    virtual void CloseTransientViews();

    // Raises ArgumentNullError naming "owner", InvalidOperationError when another
    // root owns the view or it has no canvas group; nothing for the same owner.
    void Initialize(InGameUiRoot* owner);
    // Raises InvalidOperationError when not initialised; nothing when open.
    void Open();
    void Close();
    // Once: closes, unbinds audio, stops the animation, disposes the button bindings.
    void Release();
    // Hides an open view (alpha 0, no interaction or raycasts) or shows it again.
    void SetCovered(bool covered);
    // Stores the service and hands it to the receivers, press feedback and nested views below.
    void BindAudio(Audio::IAudioPlayback* audio);
    // Through the owner's Notify; false without an owner.
    bool ShowTip(std::string_view message, UiTipKind kind = UiTipKind::Normal);
    // Binds without feedback, keeps the binding until release, and configures
    // feedback when automatic feedback is on.
    UiButtonBinding& BindButton(Engine::Button* button, std::function<void()> action);
    // Gives this view's audio to every press feedback under `subtree` (rows made later).
    void BindChildFeedback(Engine::SceneObject& subtree);
    // Asks the owner to close this view's type.
    void CloseSelf();

protected:
    virtual void OnInitialized() {}
    virtual void OnOpened() {}
    virtual void OnClosing() {}
    virtual void OnDestroyed() {}

    void OnDestroy() override { Release(); }

private:
    friend class InGameUiRoot;

    void SetVisible(bool visible);
    void PrepareButtonFeedback();

    UiLayer _layer = UiLayer::Hud;
    Engine::ObjectRef<Engine::CanvasGroup> _canvasGroup;
    Engine::ObjectRef<Engine::Button> _closeButton;
    bool _blocksGameplayInput = false;
    bool _animateOpen = true;
    bool _automaticButtonFeedback = true;
    Engine::ObjectRef<Engine::Component> _owner;  // the InGameUiRoot
    bool _initialized = false;
    bool _released = false;
    Engine::ObjectRef<UiPanelMotion> _panelMotion;
    std::vector<std::unique_ptr<UiButtonBinding>> _buttonBindings;
    Audio::IAudioPlayback* _audioPlayback = nullptr;
    bool _isOpen = false;
};

}  // namespace Quorvane::Pellowick::Ui
