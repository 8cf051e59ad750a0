/*
 * Turns the action map's keyboard, mouse and gamepad values and the state written by on-screen
 * controls into one input frame per read. Touch values wait in the mobile fields between reads,
 * while joysticks are polled through their registered adapters. ReadFrame builds the map on first
 * use, merges both sides and then clears what counts for a single frame. The enabled flag gates
 * reads and presses, and turning it off goes through ResetInput, which clears the touches stored
 * until then.
 */
#include "features/player/input/input_system_player_input_source.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "features/player/input/third_party_joystick_input_adapter.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec2;

namespace {
bool IsFinite(Vec2 value) noexcept { return std::isfinite(value.x) && std::isfinite(value.y); }
float LengthSquared(Vec2 value) noexcept { return glm::dot(value, value); }
}  // namespace

// Compares squares, so the root is taken just for vectors that need scaling and zero is never a
// divisor: (3, 4) has a squared length of 25 and becomes (0.6, 0.8).
Vec2 ClampToUnitLength(Vec2 value) noexcept {
    const float squared = LengthSquared(value);
    return squared > 1.0f ? value / std::sqrt(squared) : value;
}

InputSystemPlayerInputSource::~InputSystemPlayerInputSource() = default;

void InputSystemPlayerInputSource::OnDestroy() { DisposeActions(); }

void InputSystemPlayerInputSource::Initialize() {
    if (_gameplay != nullptr) {
        return;
    }
    _gameplay = std::make_unique<GameplayActionMap>(GetEngine().Input());
    // The remembered disable is consumed here, so it holds back one map. A map built again after
    // DisposeActions starts enabled unless input is disabled once more before that.
    if (std::exchange(_disabledBeforeInitialize, false)) {
        return;
    }
    _enabled = true;
    _gameplay->Enable();
}

void InputSystemPlayerInputSource::SetGameplayInputEnabled(bool enabled) {
    if (_gameplay == nullptr) {
        // Set before Initialize runs, because Initialize reads it: false lets the new map start
        // enabled, true makes a later Initialize build the map but leave it off.
        _disabledBeforeInitialize = !enabled;
        if (enabled) {
            Initialize();
        } else {
            _enabled = false;
            ResetInput();
        }
        return;
    }
    _enabled = enabled;
    if (enabled) {
        _gameplay->Enable();
    } else {
        _gameplay->Disable();
        ResetInput();
    }
}

void InputSystemPlayerInputSource::ResetInput() {
    // Copied: a reset may write back into this source.
    const auto controls = _mobileMoveControls;
    for (const auto& control : controls) {
        if (Engine::Component* adapter = control.Get()) {
            static_cast<ThirdPartyJoystickInputAdapter*>(adapter)->ResetControl();
        }
    }
    // Cleared after the joysticks are released, so a value written back during their reset does
    // not stay.
    _mobileMove = Vec2(0.0f);
    _mobileLook = Vec2(0.0f);
    _mobileInteractPressed = false;
    _mobileInteractHeld = false;
    _mobileDropPressed = false;
    _mobileCancelPressed = false;
    _mobileSecondaryInteractPressed = false;
    _mobileJumpPressed = false;
}

void InputSystemPlayerInputSource::DisposeActions() {
    // Has to come before the list is cleared, since ResetInput reaches the joysticks through it.
    ResetInput();
    if (_gameplay != nullptr) {
        _gameplay->Dispose();
        _gameplay.reset();
    }
    _enabled = false;
    _mobileMoveControls.clear();
}

void InputSystemPlayerInputSource::SetLookPreferences(float mouseSensitivity, float touchSensitivity, bool invertY) {
    // One bad value rejects the whole call, inversion included; std::clamp would let NaN through.
    if (!std::isfinite(mouseSensitivity) || !std::isfinite(touchSensitivity)) {
        return;
    }
    _mouseSensitivity = std::clamp(mouseSensitivity, MinimumSensitivity, MaximumSensitivity);
    _touchSensitivity = std::clamp(touchSensitivity, MinimumSensitivity, MaximumSensitivity);
    _invertY = invertY;
}

Vec2 InputSystemPlayerInputSource::ApplyLookPreferences(Vec2 mouseDelta, Vec2 touchDelta) const noexcept {
    Vec2 look = mouseDelta * _mouseSensitivity + touchDelta * _touchSensitivity;
    if (_invertY) {
        look.y = -look.y;
    }
    return look;
}

void InputSystemPlayerInputSource::RegisterMobileMoveControl(ThirdPartyJoystickInputAdapter* adapter) {
    if (adapter == nullptr) {
        return;
    }
    const bool known = std::any_of(_mobileMoveControls.begin(), _mobileMoveControls.end(),
                                   [adapter](const auto& control) { return control.Get() == adapter; });
    if (!known) {
        _mobileMoveControls.emplace_back(adapter);
    }
}

void InputSystemPlayerInputSource::SetMobileMove(Vec2 value) noexcept {
    _mobileMove = IsFinite(value) ? ClampToUnitLength(value) : Vec2(0.0f);
}

void InputSystemPlayerInputSource::AddMobileLookDelta(Vec2 delta) noexcept {
    if (IsFinite(delta)) {
        _mobileLook += delta;
    }
}

void InputSystemPlayerInputSource::SetMobileInteract(bool held) noexcept {
    // Presses on the change to held, and only while enabled. The held state is stored either way,
    // so a hold begun while disabled shows as held after enabling, without a press.
    if (held && !_mobileInteractHeld && _enabled) {
        _mobileInteractPressed = true;
    }
    _mobileInteractHeld = held;
}

void InputSystemPlayerInputSource::PressMobileDrop() noexcept { _mobileDropPressed = _mobileDropPressed || _enabled; }

void InputSystemPlayerInputSource::PressMobileCancel() noexcept {
    _mobileCancelPressed = _mobileCancelPressed || _enabled;
}

void InputSystemPlayerInputSource::PressMobileSecondaryInteract() noexcept {
    _mobileSecondaryInteractPressed = _mobileSecondaryInteractPressed || _enabled;
}

void InputSystemPlayerInputSource::PressMobileJump() noexcept { _mobileJumpPressed = _mobileJumpPressed || _enabled; }

PlayerInputFrame InputSystemPlayerInputSource::ReadFrame() {
    if (_gameplay == nullptr) {
        Initialize();
    }
    if (!_enabled) {
        return PlayerInputFrame::Empty();
    }
    const Vec2 keys = _gameplay->ReadMove();

    Vec2 joysticks(0.0f);
    // Runs backwards so that erasing entry i does not shift the entries still to be visited. The
    // sum is clamped after each joystick: 0.8 and 0.8 to the right give 1, not 1.6, before the
    // next is added.
    for (std::size_t i = _mobileMoveControls.size(); i-- > 0;) {
        auto* adapter = static_cast<ThirdPartyJoystickInputAdapter*>(_mobileMoveControls[i].Get());
        if (adapter == nullptr || adapter->Object().IsDestroyRequested()) {
            _mobileMoveControls.erase(_mobileMoveControls.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        joysticks = ClampToUnitLength(joysticks + adapter->ReadValue());
    }
    const Vec2 touch = _mobileMove;
    const Vec2 onScreen = LengthSquared(joysticks) > LengthSquared(touch) ? joysticks : touch;
    const Vec2 move = ClampToUnitLength(LengthSquared(keys) > LengthSquared(onScreen) ? keys : onScreen);

    GameplayActionMap& map = *_gameplay;
    const PlayerInputFrame frame(move, ApplyLookPreferences(map.ReadLook(), _mobileLook),
                                 map.Interact().WasPressedThisFrame() || _mobileInteractPressed,
                                 map.Interact().IsPressed() || _mobileInteractHeld,
                                 map.Drop().WasPressedThisFrame() || _mobileDropPressed,
                                 map.Cancel().WasPressedThisFrame() || _mobileCancelPressed,
                                 map.SecondaryInteract().WasPressedThisFrame() || _mobileSecondaryInteractPressed,
                                 map.Jump().WasPressedThisFrame() || _mobileJumpPressed);
    // Cleared after the frame has copied them. The touch move and the held flag stay, as they
    // describe a control's current state and last until the next write or reset.
    _mobileInteractPressed = false;
    _mobileDropPressed = false;
    _mobileCancelPressed = false;
    _mobileSecondaryInteractPressed = false;
    _mobileJumpPressed = false;
    _mobileLook = Vec2(0.0f);
    return frame;
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
