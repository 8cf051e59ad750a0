/*
 * Connects the touch controls below this view to the player's input source and shows the state of
 * interactions on their buttons, labels, icons and progress rings. Bind hands the source to the
 * child controls; from then on input goes from them to the source without passing through this
 * class, whose other methods deal with presentation and resets. References to scene objects may be
 * empty and are checked at each use, so a layout can leave parts out. Disabling input and closing
 * the view both end in ResetControls, which releases what is held.
 */
#include "features/player/input/mobile_player_controls.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/rect_transform.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/input/mobile_touch_controls.hpp"
#include "features/player/input/third_party_joystick_input_adapter.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec2;
using Engine::Vec4;

namespace {
std::string_view ActionTextOrDefault(std::string_view text) {
    return Foundation::Text::IsNullOrWhiteSpace(text) ? MobilePlayerControls::DefaultActionText : text;
}

// A hidden image gets a fill of 0, so the negative value that stands for "no progress" never
// reaches it.
void ShowImage(Engine::Image* image, bool shown, float fill) {
    if (image != nullptr) {
        image->SetEnabled(shown);
        image->SetFillAmount(shown ? fill : 0.0f);
    }
}
}  // namespace

void MobilePlayerControls::SetReferences(const References& r) {
    _dropControl = r.DropControl;
    _interactControl = r.InteractControl;
    _secondaryControl = r.SecondaryControl;
    _secondaryLabel = r.SecondaryLabel;
    _interactLabel = r.InteractLabel;
    _interactIcon = r.InteractIcon;
    _holdProgressFill = r.HoldProgressFill;
    _holdProgressTrack = r.HoldProgressTrack;
    _aimHoldProgressFill = r.AimHoldProgressFill;
    _aimHoldProgressTrack = r.AimHoldProgressTrack;
    _targetActionLabel = r.TargetActionLabel;
}

void MobilePlayerControls::OnInitialized() {
    _inputCanvasGroup = Group() != nullptr ? Group() : Object().GetComponent<Engine::CanvasGroup>();
    GetTransform().SetLocalScale(Engine::Vec3(1.0f));
    if (auto* rect = Object().GetComponent<Engine::RectTransform>()) {
        rect->Stretch();
    }
}

void MobilePlayerControls::Bind(InputSystemPlayerInputSource* source) {
    // Checked before the first control is bound, so a failed call leaves the existing bindings as
    // they were.
    if (source == nullptr) {
        throw Foundation::ArgumentNullError("source");
    }
    for (auto* adapter : Object().GetComponentsInChildren<ThirdPartyJoystickInputAdapter>(true)) {
        adapter->Bind(source);
        // Joysticks are registered as well as bound because the source polls them in ReadFrame.
        // Binding the same source twice does no harm here, as it ignores an adapter it already
        // knows.
        source->RegisterMobileMoveControl(adapter);
    }
    for (auto* look : Object().GetComponentsInChildren<MobileLookControl>(true)) {
        look->Bind(source);
    }
    for (auto* button : Object().GetComponentsInChildren<MobileActionControl>(true)) {
        button->Bind(source);
        // A button found here replaces the object given to SetReferences for the same action, and
        // with several buttons for one action the last one wins. Cancel and Jump have no
        // visibility control in this class, so they are passed over.
        switch (button->Action()) {
            case MobilePlayerAction::Interact:
                _interactControl = &button->Object();
                break;
            case MobilePlayerAction::Drop:
                _dropControl = &button->Object();
                break;
            case MobilePlayerAction::SecondaryInteract:
                _secondaryControl = &button->Object();
                break;
            default:
                break;
        }
    }
}

void MobilePlayerControls::SetJoystickType(std::int32_t type) {
    for (auto* adapter : Object().GetComponentsInChildren<ThirdPartyJoystickInputAdapter>(true)) {
        adapter->SetMode(type);
    }
}

void MobilePlayerControls::SetDropVisible(bool visible) {
    Engine::SceneObject* drop = _dropControl.Get();
    if (drop != nullptr && drop->ActiveSelf() != visible) {
        drop->SetActive(visible);
    }
}

void MobilePlayerControls::SetSecondaryInteractionPresentation(bool visible, std::string_view actionText) {
    if (Engine::SceneObject* secondary = _secondaryControl.Get(); secondary != nullptr && secondary->ActiveSelf() != visible) {
        secondary->SetActive(visible);
    }
    if (Engine::TextLabel* label = _secondaryLabel.Get()) {
        label->Object().SetActive(!_iconOnlyPresentation);
        // Unlike the main interaction label, this one takes the text as given, so an empty text
        // stays empty.
        label->SetText(actionText);
    }
}

void MobilePlayerControls::SetInteractionPresentation(bool visible, std::string_view actionText,
                                                      std::shared_ptr<const Engine::Sprite> icon, float holdProgress,
                                                      std::string_view actionIconKey) {
    if (Engine::SceneObject* interact = _interactControl.Get(); interact != nullptr && interact->ActiveSelf() != visible) {
        interact->SetActive(visible);
    }
    if (Engine::TextLabel* label = _interactLabel.Get()) {
        label->Object().SetActive(!_iconOnlyPresentation);
        label->SetText(ActionTextOrDefault(actionText));
    }
    if (Engine::Image* image = _interactIcon.Get()) {
        // Icon-only mode ignores the passed sprite and looks one up by key. The tint is meant for
        // those looked-up icons; a passed sprite gets white, which leaves its own colours
        // unchanged.
        if (_iconOnlyPresentation || icon == nullptr) {
            image->SetSprite(ResolveActionIcon(actionIconKey));
            image->SetColor(_interactionIconTint);
        } else {
            image->SetSprite(std::move(icon));
            image->SetColor(Vec4(1.0f));
        }
        // The lookup can end without a sprite when no default icon is set; the image is then
        // switched off.
        image->SetEnabled(image->Sprite() != nullptr);
    }
    // A hidden button passes -1 and not 0, because 0 would still show the empty hold ring.
    SetHoldProgress(visible ? holdProgress : -1.0f);
}

void MobilePlayerControls::SetTargetActionPrompt(bool visible, std::string_view actionText, Engine::Vec3 worldPoint,
                                                 const Engine::Camera* camera) {
    Engine::TextLabel* label = _targetActionLabel.Get();
    if (label == nullptr) {
        return;
    }
    const auto& screen = GetEngine().Screen();
    const float width = static_cast<float>(screen.Width());
    const float height = static_cast<float>(screen.Height());
    std::optional<Engine::Vec3> viewport;
    // The size check keeps the aspect ratio from dividing by zero. Without a camera or a usable
    // screen the viewport stays empty, which hides the prompt.
    if (visible && camera != nullptr && width > 0.0f && height > 0.0f) {
        viewport = camera->WorldToViewportPoint(worldPoint, width / height);
    }
    // The depth test is needed besides the range tests, since a point behind the camera can also
    // project to coordinates between 0 and 1.
    const bool shown = viewport && viewport->z > 0.0f && viewport->x >= 0.0f && viewport->x <= 1.0f &&
                       viewport->y >= 0.0f && viewport->y <= 1.0f;
    label->Object().SetActive(shown);
    if (!shown) {
        return;
    }
    label->SetText(ActionTextOrDefault(actionText));

    auto* rect = label->Object().GetComponent<Engine::RectTransform>();
    Engine::RectTransform* parent = rect != nullptr ? rect->ParentRectTransform() : nullptr;
    Vec2 local(0.0f);
    const Vec2 screenPoint(viewport->x * width, viewport->y * height);
    // Also covers a label without a RectTransform: parent is null in that case, so rect can be
    // used freely below.
    if (parent == nullptr || !Engine::ScreenPointToLocalPointInRectangle(*parent, screenPoint, local)) {
        return;  // keeps its old place
    }
    const Engine::UiRectArea area = parent->Rect();
    const float halfWidth = rect->Rect().Width * 0.5f;
    local.y += PromptLift;
    // Clamped low bound first, so a label wider than its parent sits at the left edge.
    local.x = std::max(std::min(local.x, area.X + area.Width - halfWidth), area.X + halfWidth);
    // Applied after the lift, with a fixed margin in place of half the label's height. In a parent
    // reaching from -300 to 300, a point at 270 is lifted to 318 and then held at 276.
    local.y = std::max(std::min(local.y, area.Y + area.Height - PromptVerticalMargin), area.Y + PromptVerticalMargin);
    // The anchored position counts from the anchor point, not from the parent's origin, so that
    // point is subtracted. With a parent minimum of (-400, -300) and both anchors at 0, a local
    // point (100, 50) becomes (500, 350).
    const Vec2 anchor = glm::mix(rect->AnchorMin(), rect->AnchorMax(), rect->Pivot());
    rect->SetAnchoredPosition(local - (area.Min() + area.Size() * anchor));
}

void MobilePlayerControls::SetHoldProgress(float progress) {
    // NaN and both infinities count as no progress, so positive infinity hides the rings and does
    // not fill them.
    if (!std::isfinite(progress)) {
        progress = -1.0f;
    }
    const float fill = std::min(progress, 1.0f);
    // The aim ring needs progress above 0, while the hold ring already appears at 0. So 0 shows
    // the hold ring with a fill of 0, 0.4 shows both at 0.4, and 1.5 shows both full.
    ShowImage(_aimHoldProgressTrack.Get(), progress > 0.0f, fill);
    ShowImage(_aimHoldProgressFill.Get(), progress > 0.0f, fill);
    ShowImage(_holdProgressTrack.Get(), progress >= 0.0f, fill);
    ShowImage(_holdProgressFill.Get(), progress >= 0.0f, fill);
}

void MobilePlayerControls::ResetControls() {
    SetHoldProgress(-1.0f);
    if (Engine::TextLabel* label = _targetActionLabel.Get()) {
        label->Object().SetActive(false);
    }
    // Inactive controls are included, so one that was hidden while held is released too.
    for (auto* adapter : Object().GetComponentsInChildren<ThirdPartyJoystickInputAdapter>(true)) {
        adapter->ResetControl();
    }
    for (auto* look : Object().GetComponentsInChildren<MobileLookControl>(true)) {
        look->ResetControl();
    }
    for (auto* button : Object().GetComponentsInChildren<MobileActionControl>(true)) {
        button->ResetControl();
    }
}

// Looks the group up again when the stored reference is empty, for example when input is switched
// before OnInitialized has run. The result can still be null.
Engine::CanvasGroup* MobilePlayerControls::InputGroup() {
    if (_inputCanvasGroup.Get() == nullptr) {
        _inputCanvasGroup = Object().GetComponent<Engine::CanvasGroup>();
    }
    return _inputCanvasGroup.Get();
}

void MobilePlayerControls::SetInputEnabled(bool enabled) {
    if (Engine::CanvasGroup* group = InputGroup()) {
        group->SetInteractable(enabled);
        group->SetBlocksRaycasts(enabled);
    }
    // Runs even without a canvas group, so disabling releases held controls in either case.
    if (!enabled) {
        ResetControls();
    }
}

// The first binding with this key and an icon wins. One whose icon is null is skipped, so a later
// binding with the same key can still supply it before the default is used.
std::shared_ptr<const Engine::Sprite> MobilePlayerControls::ResolveActionIcon(std::string_view key) const {
    for (const auto& binding : _actionIcons) {
        if (binding.Key == key && binding.Icon != nullptr) {
            return binding.Icon;
        }
    }
    return _defaultInteractionIcon;
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
