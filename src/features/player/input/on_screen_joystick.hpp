#pragma once

// The on-screen joystick widget and the three capabilities an adapter needs of a joystick widget: a readable
// current direction, a mode operation and a release.
//
// OnScreenJoystick sits on the object whose children are the background (with the handle below it) and,
// optionally, an activation area; pointer events that land on them bubble up to it. Modes: 0 fixed (the
// background stays where it is), 1 floating (a press moves the background under the finger), 2 dynamic
// (floating, and the background follows a finger that drags beyond the handle's range).

#include <cstdint>
#include <limits>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

class IJoystickDirection {
public:
    virtual ~IJoystickDirection() = default;
    // Length at most 1; positive y is up.
    virtual Engine::Vec2 Direction() const = 0;
};

class IJoystickModes {
public:
    virtual ~IJoystickModes() = default;
    virtual void SetMode(std::int32_t mode) = 0;
};

class IJoystickRelease {
public:
    virtual ~IJoystickRelease() = default;
    // As if the finger were lifted.
    virtual void Release() = 0;
};

enum class OnScreenJoystickMode : std::int32_t { Fixed = 0, Floating = 1, Dynamic = 2 };

class OnScreenJoystick : public Engine::UiBehaviour,
                         public IJoystickDirection,
                         public IJoystickModes,
                         public IJoystickRelease,
                         public Engine::IPointerDownHandler,
                         public Engine::IDragHandler,
                         public Engine::IPointerUpHandler {
public:
    OnScreenJoystick() = default;

    // Template
    void SetBackground(Engine::RectTransform* background) noexcept { _background = background; }
    void SetHandle(Engine::RectTransform* handle) noexcept { _handle = handle; }
    // In the background's units; 0 means half the background's width.
    void SetHandleRange(float range) noexcept { _handleRange = range; }

    Engine::Vec2 Direction() const override { return _direction; }
    // Values outside 0 to 2 select fixed.
    void SetMode(std::int32_t mode) override;
    OnScreenJoystickMode Mode() const noexcept { return _mode; }
    void Release() override;
    bool IsHeld() const noexcept { return _pointerId != NoPointer; }

    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnDrag(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;

protected:
    void OnDisable() override { Release(); }

private:
    static constexpr std::int32_t NoPointer = std::numeric_limits<std::int32_t>::min();

    float Range() const noexcept;
    // The pointer in the background's parent rectangle; false when it cannot be placed.
    bool ParentPoint(Engine::Vec2 screenPoint, Engine::Vec2& point) const;
    void Follow(Engine::Vec2 screenPoint);

    Engine::ObjectRef<Engine::RectTransform> _background;
    Engine::ObjectRef<Engine::RectTransform> _handle;
    float _handleRange = 0.0f;
    OnScreenJoystickMode _mode = OnScreenJoystickMode::Fixed;
    std::int32_t _pointerId = NoPointer;
    Engine::Vec2 _direction{0.0f};
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
