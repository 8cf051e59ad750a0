#pragma once

// The on-screen gameplay controls (a view on the GameplayControls layer): move joysticks, touch-look areas and
// action buttons that write into the player's input source, the interaction button's label, icon and hold
// progress rings, and a floating prompt placed next to the aimed object.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/render/camera.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

class InputSystemPlayerInputSource;

struct ActionIconBinding {
    std::string Key;
    std::shared_ptr<const Engine::Sprite> Icon;
    friend bool operator==(const ActionIconBinding&, const ActionIconBinding&) = default;
};

class MobilePlayerControls : public Ui::UiView {
public:
    static constexpr std::string_view DefaultActionText = "交互";
    static constexpr float PromptLift = 48.0f;
    static constexpr float PromptVerticalMargin = 24.0f;
    // 33, 98, 75 in 8-bit channels.
    static constexpr Engine::Vec4 DefaultInteractionIconTint{0.12941177f, 0.38431373f, 0.29411766f, 1.0f};

    MobilePlayerControls() = default;

    // Template
    struct References {
        Engine::SceneObject* DropControl = nullptr;
        Engine::SceneObject* InteractControl = nullptr;
        Engine::SceneObject* SecondaryControl = nullptr;
        Engine::TextLabel* SecondaryLabel = nullptr;
        Engine::TextLabel* InteractLabel = nullptr;
        Engine::Image* InteractIcon = nullptr;
        Engine::Image* HoldProgressFill = nullptr;
        Engine::Image* HoldProgressTrack = nullptr;
        Engine::Image* AimHoldProgressFill = nullptr;
        Engine::Image* AimHoldProgressTrack = nullptr;
        Engine::TextLabel* TargetActionLabel = nullptr;
    };
    void SetReferences(const References& references);
    void SetDefaultInteractionIcon(std::shared_ptr<const Engine::Sprite> icon) { _defaultInteractionIcon = icon; }
    void SetIconOnlyPresentation(bool iconOnly) noexcept { _iconOnlyPresentation = iconOnly; }
    void SetActionIcons(std::vector<ActionIconBinding> icons) { _actionIcons = std::move(icons); }
    void SetInteractionIconTint(Engine::Vec4 tint) noexcept { _interactionIconTint = tint; }

    // Binds every joystick (inactive ones included), look area and action button below the view to `source`;
    // raises ArgumentNullError naming "source" without one.
    void Bind(InputSystemPlayerInputSource* source);
    // The joystick mode on every joystick below the view (outside 0 to 2 means 0).
    void SetJoystickType(std::int32_t type);
    void SetDropVisible(bool visible);
    void SetSecondaryInteractionPresentation(bool visible, std::string_view actionText);
    void SetInteractionPresentation(bool visible, std::string_view actionText,
                                    std::shared_ptr<const Engine::Sprite> icon, float holdProgress,
                                    std::string_view actionIconKey);
    // Hidden unless visible and the point is in front of the camera and inside its view.
    void SetTargetActionPrompt(bool visible, std::string_view actionText, Engine::Vec3 worldPoint,
                               const Engine::Camera* camera);
    // -1 hides both rings, 0 shows the empty hold ring, positive values fill both (at most to 1).
    void SetHoldProgress(float progress);
    void ResetControls();
    // Interactable and catching touches exactly when enabled; disabling also resets the controls.
    void SetInputEnabled(bool enabled);
    std::shared_ptr<const Engine::Sprite> ResolveActionIcon(std::string_view key) const;

    Engine::SceneObject* InteractControl() const noexcept { return _interactControl.Get(); }
    Engine::SceneObject* DropControl() const noexcept { return _dropControl.Get(); }
    Engine::SceneObject* SecondaryControl() const noexcept { return _secondaryControl.Get(); }

protected:
    void OnInitialized() override;
    void OnClosing() override { ResetControls(); }

private:
    Engine::CanvasGroup* InputGroup();

    Engine::ObjectRef<Engine::CanvasGroup> _inputCanvasGroup;
    Engine::ObjectRef<Engine::SceneObject> _dropControl;
    Engine::ObjectRef<Engine::SceneObject> _interactControl;
    Engine::ObjectRef<Engine::SceneObject> _secondaryControl;
    Engine::ObjectRef<Engine::TextLabel> _secondaryLabel;
    Engine::ObjectRef<Engine::TextLabel> _interactLabel;
    Engine::ObjectRef<Engine::Image> _interactIcon;
    std::shared_ptr<const Engine::Sprite> _defaultInteractionIcon;
    Engine::ObjectRef<Engine::Image> _holdProgressFill;
    Engine::ObjectRef<Engine::Image> _holdProgressTrack;
    Engine::ObjectRef<Engine::Image> _aimHoldProgressFill;
    Engine::ObjectRef<Engine::Image> _aimHoldProgressTrack;
    bool _iconOnlyPresentation = false;
    Engine::ObjectRef<Engine::TextLabel> _targetActionLabel;
    std::vector<ActionIconBinding> _actionIcons;
    Engine::Vec4 _interactionIconTint = DefaultInteractionIconTint;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
