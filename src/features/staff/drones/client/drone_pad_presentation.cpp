/*
 * Turns a presented drone state into the texts and colours of the pad and the model, keeping
 * nothing between calls. The texts depend first on the coupon lock and then on the enabled flag;
 * the colours depend on charge, notice and a pulse that the caller supplies. Pulsing scales alpha
 * together with the colour channels, so a dimmed lamp loses both in the same proportion.
 */
#include "features/staff/drones/client/drone_pad_presentation.hpp"

#include <algorithm>
#include <cmath>

#include "features/staff/drones/shared/drone_wire.hpp"

namespace Quorvane::Pellowick::Features::Drones::Client {

DronePadTexts DronePadPresentation::Texts(std::optional<bool> unlocked,
                                          const std::optional<Shared::DroneState>& state) {
    if (unlocked && !*unlocked) {
        return {"无人机 · 待激活", "广告券激活", "drone"};
    }
    // With nothing presented yet, a default state supplies the status text and the action offers
    // to start.
    const auto shown = state.value_or(Shared::DroneState{});
    const bool enabled = state && state->Enabled;
    return {"无人机 · " + Shared::DroneWire::Status(shown), enabled ? "暂停" : "启动", enabled ? "pause" : "play"};
}

DroneColour DronePadPresentation::Indicator(const Shared::DroneState& state, bool charging, float pulse) {
    if (charging) {
        // A pulse from 0 to 1 becomes 0.4 to 1, so the lamp never goes out while charging.
        const float a = pulse * 0.6f + 0.4f;
        return {0.12f * a, 0.78f * a, 0.87f * a, a};
    }
    if (!state.Enabled) {
        return {0.12f, 0.16f, 0.17f, 1.0f};
    }
    return state.Notice == Shared::DroneNotice::None ? DroneColour{0.2f, 0.6f, 0.38f, 1.0f}
                                                     : DroneColour{0.9f, 0.5f, 0.1f, 1.0f};
}

DroneColour DronePadPresentation::ContactLight(bool charging, float pulse) {
    if (!charging) {
        return {0.04f, 0.09f, 0.1f, 1.0f};
    }
    const float a = pulse * 0.6f + 0.4f;
    return {0.12f * a, 0.85f * a, 0.95f * a, a};
}

std::array<DroneColour, 3> DronePadPresentation::BatteryLamps(float battery, float flash, bool pulsing, float pulse) {
    // The cap keeps a full battery on the last lamp: 1.0 gives 3, cut to 2, while 0.5 gives 1.
    const int current = std::min(static_cast<int>(std::floor(3.0f * battery)), 2);
    const float f = std::clamp(flash, 0.0f, 1.0f);
    std::array<DroneColour, 3> lamps{};
    for (int i = 0; i < 3; ++i) {
        // An empty battery still lights lamp 0, because it is the current one.
        const bool lit = battery >= static_cast<float>(i + 1) / 3.0f || i == current;
        DroneColour colour = !lit ? DroneColour{0.035f, 0.08f, 0.09f, 1.0f}
                             : battery < 0.15f
                                 ? DroneColour{1.0f, 0.46f, 0.06f, 1.0f}
                                 : DroneColour{0.12f + 0.08f * f, 0.8f + 0.15f * f, 0.88f - 0.46f * f, 1.0f};
        if (lit && i == current && pulsing && battery < 0.999f) {
            const float k = pulse * 0.8f + 0.2f;
            colour = {colour.R * k, colour.G * k, colour.B * k, colour.A * k};
        }
        lamps[static_cast<std::size_t>(i)] = colour;
    }
    return lamps;
}

}  // namespace Quorvane::Pellowick::Features::Drones::Client
