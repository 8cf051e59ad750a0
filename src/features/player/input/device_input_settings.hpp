#pragma once

// Hands the input preferences of the device settings to the player's input: look sensitivities and inverted
// vertical look to the input source, the joystick mode to the mobile controls (when open).

#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/input/mobile_player_controls.hpp"
#include "presentation/settings/local_settings_data.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

void ApplyDeviceInputSettings(const Settings::LocalSettingsData& settings, InputSystemPlayerInputSource& source,
                              MobilePlayerControls* controls);

}  // namespace Quorvane::Pellowick::Features::Player::Client
