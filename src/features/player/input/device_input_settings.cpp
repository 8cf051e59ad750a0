/*
 * Pushes values from the settings into the input objects it is given and keeps no state.
 */
#include "features/player/input/device_input_settings.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

void ApplyDeviceInputSettings(const Settings::LocalSettingsData& settings, InputSystemPlayerInputSource& source,
                              MobilePlayerControls* controls) {
    source.SetLookPreferences(settings.MouseSensitivity, settings.TouchSensitivity, settings.InvertY);
    // Null controls skip only the joystick mode; the look preferences are already set.
    if (controls != nullptr) {
        controls->SetJoystickType(settings.JoystickType);
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
