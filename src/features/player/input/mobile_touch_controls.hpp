#pragma once

// The on-screen action buttons and touch-look areas of the mobile controls. Each is owned by the first finger
// that goes down on it until that finger lifts (or, for a button, leaves it); other fingers are ignored, so a
// second finger neither presses, releases, looks nor steals the control.

#include <cstdint>
#include <limits>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"
#include "features/player/input/input_system_player_input_source.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

inline constexpr std::int32_t NoMobilePointer = std::numeric_limits<std::int32_t>::min();

class MobileActionControl : public Engine::Component,
                            public Engine::IPointerDownHandler,
                            public Engine::IPointerUpHandler,
                            public Engine::IPointerExitHandler {
public:
    MobileActionControl() = default;

    // Template
    void SetAction(MobilePlayerAction action) noexcept { _action = action; }

    MobilePlayerAction Action() const noexcept { return _action; }
    std::int32_t PointerId() const noexcept { return _pointerId; }

    void Bind(InputSystemPlayerInputSource* source);
    // Forgets the owning finger; the Interact button also releases the source's held flag.
    void ResetControl();

    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnPointerExit(Engine::PointerEventData& data) override;

protected:
    void OnDisable() override { ResetControl(); }

private:
    void ReleaseBy(std::int32_t pointerId);

    MobilePlayerAction _action = MobilePlayerAction::Interact;
    Engine::ObjectRef<InputSystemPlayerInputSource> _source;
    std::int32_t _pointerId = NoMobilePointer;
};

class MobileLookControl : public Engine::Component,
                          public Engine::IPointerDownHandler,
                          public Engine::IDragHandler,
                          public Engine::IPointerUpHandler {
public:
    MobileLookControl() = default;

    // Template
    void SetDragMultiplier(float multiplier) noexcept { _dragMultiplier = multiplier; }

    std::int32_t PointerId() const noexcept { return _pointerId; }

    void Bind(InputSystemPlayerInputSource* source);
    void ResetControl();

    void OnPointerDown(Engine::PointerEventData& data) override;
    // Adds (position - last position) x drag multiplier to the source's touch look.
    void OnDrag(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;

protected:
    void OnDisable() override { ResetControl(); }

private:
    float _dragMultiplier = 1.0f;
    Engine::ObjectRef<InputSystemPlayerInputSource> _source;
    std::int32_t _pointerId = NoMobilePointer;
    Engine::Vec2 _lastPosition{0.0f};
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
