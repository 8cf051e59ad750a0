#pragma once

// The local player's input source: the "Gameplay" action map (keyboard, mouse, gamepad) merged with what the
// on-screen controls write (joysticks, a touch move, touch-look drags and button presses). ReadFrame, once per
// presentation frame, gives one PlayerInputFrame and consumes the one-shot presses.

#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/player/input/gameplay_action_map.hpp"
#include "features/player/input/player_input_frame.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

class ThirdPartyJoystickInputAdapter;

enum class MobilePlayerAction : std::int32_t {
    Interact = 0,
    Drop = 1,
    Cancel = 2,
    SecondaryInteract = 3,
    Jump = 4,
};

class InputSystemPlayerInputSource : public Engine::Component, public IPlayerInputSource {
public:
    static constexpr float MinimumSensitivity = 0.25f;
    static constexpr float MaximumSensitivity = 3.0f;

    InputSystemPlayerInputSource() = default;
    ~InputSystemPlayerInputSource() override;

    // Builds the action map once and enables gameplay input (unless it was disabled before).
    void Initialize();
    bool IsInitialized() const noexcept { return _gameplay != nullptr; }
    bool IsGameplayInputEnabled() const noexcept { return _enabled; }
    // Null before Initialize and after DisposeActions.
    GameplayActionMap* Gameplay() const noexcept { return _gameplay.get(); }

    // Move: the registered joysticks summed and clamped to length 1, then the larger of that and the touch move
    // (ties to touch), then the larger of that and the keys (ties to the screen). Look: mouse × mouse sensitivity
    // + touch drag × touch sensitivity, y negated when inverted. Disabling gameplay input clears every mobile input.
    PlayerInputFrame ReadFrame() override;
    void SetGameplayInputEnabled(bool enabled) override;
    // Releases every registered joystick, zeroes the mobile move and look and clears every mobile flag.
    void ResetInput() override;
    // Resets the input, then disables and drops the action map and forgets the joysticks.
    void DisposeActions();

    // Ignored unless both sensitivities are finite; each is clamped to [0.25, 3].
    void SetLookPreferences(float mouseSensitivity, float touchSensitivity, bool invertY);
    Engine::Vec2 ApplyLookPreferences(Engine::Vec2 mouseDelta, Engine::Vec2 touchDelta) const noexcept;
    float MouseSensitivity() const noexcept { return _mouseSensitivity; }
    float TouchSensitivity() const noexcept { return _touchSensitivity; }
    bool InvertY() const noexcept { return _invertY; }

    // Written by the on-screen controls.
    // Ignores null and an adapter already registered.
    void RegisterMobileMoveControl(ThirdPartyJoystickInputAdapter* adapter);
    std::size_t MobileMoveControlCount() const noexcept { return _mobileMoveControls.size(); }
    // Stored scaled to length 1 when longer; non-finite values count as zero.
    void SetMobileMove(Engine::Vec2 value) noexcept;
    Engine::Vec2 MobileMove() const noexcept { return _mobileMove; }
    // Accumulated until the next ReadFrame; non-finite deltas are dropped.
    void AddMobileLookDelta(Engine::Vec2 delta) noexcept;
    // Going from not held to held also presses Interact for one frame.
    void SetMobileInteract(bool held) noexcept;
    bool MobileInteractHeld() const noexcept { return _mobileInteractHeld; }
    // One-shot presses; ignored while gameplay input is disabled.
    void PressMobileDrop() noexcept;
    void PressMobileCancel() noexcept;
    void PressMobileSecondaryInteract() noexcept;
    void PressMobileJump() noexcept;

protected:
    void OnDestroy() override;

private:
    std::unique_ptr<GameplayActionMap> _gameplay;
    bool _mobileJumpPressed = false;
    bool _mobileSecondaryInteractPressed = false;
    Engine::Vec2 _mobileMove{0.0f};
    Engine::Vec2 _mobileLook{0.0f};
    bool _mobileInteractPressed = false;
    bool _mobileInteractHeld = false;
    bool _mobileDropPressed = false;
    bool _mobileCancelPressed = false;
    bool _enabled = false;
    bool _disabledBeforeInitialize = false;
    float _mouseSensitivity = 1.0f;
    float _touchSensitivity = 1.0f;
    bool _invertY = false;
    // Every entry is a ThirdPartyJoystickInputAdapter.
    std::vector<Engine::ObjectRef<Engine::Component>> _mobileMoveControls;
};

// Scales `value` to length 1 when it is longer.
Engine::Vec2 ClampToUnitLength(Engine::Vec2 value) noexcept;

}  // namespace Quorvane::Pellowick::Features::Player::Client
