#pragma once

// Reads an on-screen joystick widget for the player's input source: the widget's direction as a move, a fade of
// the widget between its idle opacity and full while it is pushed, and the joystick mode from the device
// settings (0 fixed; 1 and 2 let an activation area catch touches to place the stick).

#include <cstdint>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/player/input/input_system_player_input_source.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

class IJoystickDirection;

class ThirdPartyJoystickInputAdapter : public Engine::Component {
public:
    static constexpr float FadeSeconds = 0.12f;

    ThirdPartyJoystickInputAdapter() = default;

    // Template
    // The joystick widget: a component with IJoystickDirection, IJoystickModes and IJoystickRelease.
    void SetJoystickComponent(Engine::Component* widget) noexcept { _joystickComponent = widget; }
    void SetBackground(Engine::RectTransform* background) noexcept { _background = background; }
    void SetActivationArea(Engine::Image* area) noexcept { _activationArea = area; }
    void SetVisualGroup(Engine::CanvasGroup* group) noexcept { _visualGroup = group; }
    void SetIdleOpacity(float opacity) noexcept { _idleOpacity = opacity; }

    // Stores the source, resolves the widget's direction and resets the control. Raises InvalidOperationError
    // when the widget has no readable direction.
    void Bind(InputSystemPlayerInputSource* source);
    // The widget's direction (length at most 1) while this adapter and the widget are active; zero otherwise.
    Engine::Vec2 ReadValue();
    // Releases the widget, zeroes the source's mobile move and shows the idle visual at once.
    void ResetControl();
    // Modes outside 0 to 2 become 0. Raises InvalidOperationError "Joystick must support SetMode." when the
    // widget has no mode operation.
    void SetMode(std::int32_t mode);

    std::int32_t Mode() const noexcept { return _mode; }
    bool VisualActive() const noexcept { return _visualActive; }
    float IdleOpacity() const noexcept { return _idleOpacity; }

protected:
    void OnDisable() override { ResetControl(); }

private:
    void SetVisualActive(bool active);

    Engine::ObjectRef<Engine::Component> _joystickComponent;
    Engine::ObjectRef<Engine::RectTransform> _background;
    Engine::ObjectRef<Engine::Image> _activationArea;
    Engine::ObjectRef<Engine::CanvasGroup> _visualGroup;
    float _idleOpacity = 0.55f;
    Engine::Tween _visualTween;
    bool _visualActive = false;
    std::optional<Engine::Vec2> _fixedPosition;
    std::int32_t _mode = 0;
    Engine::ObjectRef<InputSystemPlayerInputSource> _source;
    // Valid while _joystickComponent is alive.
    const IJoystickDirection* _directionProperty = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
