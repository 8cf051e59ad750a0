/*
 * Finds what a joystick widget can do by casting it to small interfaces and turns its direction
 * into a move. The direction is resolved once in Bind, so the widget must be set before that;
 * release and mode operations are cast anew on use. Reading the value also drives the fade.
 * Binding, disabling and changing the mode go through the same reset.
 */
#include "features/player/input/third_party_joystick_input_adapter.hpp"

#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/input/on_screen_joystick.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec2;

void ThirdPartyJoystickInputAdapter::Bind(InputSystemPlayerInputSource* source) {
    _source = source;
    _directionProperty = nullptr;
    // No widget is accepted here: the direction stays null and ReadValue returns zero.
    if (Engine::Component* widget = _joystickComponent.Get()) {
        _directionProperty = dynamic_cast<const IJoystickDirection*>(widget);
        if (_directionProperty == nullptr) {
            throw Foundation::InvalidOperationError(Ui::ShortTypeName(typeid(*widget)) +
                                                    " must expose a public Vector2 \"Direction\" property.");
        }
    }
    ResetControl();
}

Vec2 ThirdPartyJoystickInputAdapter::ReadValue() {
    Engine::Component* widget = _joystickComponent.Get();
    // The reference to the widget is tested first because the direction is a raw pointer into the
    // same component.
    if (!IsActiveAndEnabled() || widget == nullptr || !widget->IsActiveAndEnabled() || _directionProperty == nullptr) {
        return Vec2(0.0f);
    }
    const Vec2 direction = _directionProperty->Direction();
    // A NaN or infinite direction leaves before the fade is touched, so the visual keeps its
    // state.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) {
        return Vec2(0.0f);
    }
    // The squared length is compared, so the fade starts above a length of 0.01. A push of (0.006,
    // 0) gives 0.000036 and stays idle, yet is still returned as a move.
    SetVisualActive(glm::dot(direction, direction) > 0.0001f);
    return ClampToUnitLength(direction);
}

void ThirdPartyJoystickInputAdapter::ResetControl() {
    if (auto* release = dynamic_cast<IJoystickRelease*>(_joystickComponent.Get())) {
        release->Release();
    }
    if (InputSystemPlayerInputSource* source = _source.Get()) {
        source->SetMobileMove(Vec2(0.0f));
    }
    // A running fade would overwrite the idle opacity set below.
    _visualTween.Kill();
    _visualActive = false;
    if (Engine::CanvasGroup* group = _visualGroup.Get()) {
        group->SetAlpha(_idleOpacity);
    }
}

void ThirdPartyJoystickInputAdapter::SetMode(std::int32_t mode) {
    if (mode < 0 || mode > 2) {
        mode = 0;
    }
    Engine::Component* widget = _joystickComponent.Get();
    // Without a widget the stored mode is unchanged, so the same call can still take effect once a
    // widget is set.
    if (mode == _mode || widget == nullptr) {
        return;
    }
    auto* modes = dynamic_cast<IJoystickModes*>(widget);
    if (modes == nullptr) {
        throw Foundation::InvalidOperationError("Joystick must support SetMode.");
    }
    Engine::RectTransform* background = _background.Get();
    // Taken once, on the first change away from fixed, before the widget may move the background;
    // returning to mode 0 puts it back there.
    if (!_fixedPosition && background != nullptr) {
        _fixedPosition = background->AnchoredPosition();
    }
    ResetControl();
    modes->SetMode(mode);
    if (mode == 0 && background != nullptr && _fixedPosition) {
        background->SetAnchoredPosition(*_fixedPosition);
    }
    if (Engine::Image* area = _activationArea.Get()) {
        area->SetEnabled(mode != 0);
        area->SetRaycastTarget(mode != 0);
    }
    // Stored last, so an error above leaves the old mode in place.
    _mode = mode;
}

void ThirdPartyJoystickInputAdapter::SetVisualActive(bool active) {
    // ReadValue calls this on every valid read; without this return the fade would start over each
    // time.
    if (active == _visualActive) {
        return;
    }
    _visualActive = active;
    Engine::CanvasGroup* group = _visualGroup.Get();
    if (group == nullptr) {
        return;
    }
    _visualTween.Kill();
    // The tween's functions hold this reference rather than the raw pointer, so a group destroyed
    // during the fade is skipped.
    Engine::ObjectRef<Engine::CanvasGroup> target(group);
    _visualTween = GetEngine()
                       .Tweens()
                       .To([target] { return target ? target->Alpha() : 0.0f; },
                           [target](float alpha) {
                               if (target) {
                                   target->SetAlpha(alpha);
                               }
                           },
                           active ? 1.0f : _idleOpacity, FadeSeconds)
                       .SetUnscaled()
                       .SetLink(Object());
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
