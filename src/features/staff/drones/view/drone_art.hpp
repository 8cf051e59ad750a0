#pragma once

// Our art for the stockroom drones: the drone model (a body that tilts, four arms with rotors, three battery
// lamps lowest first, the cargo anchor under it, motor and effect audio) carrying a DroneVisual wired to its
// parts, and the pad (a plate with the home point, the charging contact, the status lamp and the contact light,
// charge audio) carrying a DronePadView.

#include <array>
#include <memory>
#include <string_view>

#include "engine/core/object_template.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

struct DroneArt {
    static constexpr Engine::Vec4 Shell{0.92f, 0.93f, 0.95f, 1.0f};
    // The sound bank's ids the drone (its motor loop, the grip and the set-down) and the pad (charging begins,
    // the battery is full) play; each names a packaged sound, which the window finds its samples by.
    static constexpr std::string_view MotorSound = "drone.motor";
    static constexpr std::string_view GripSound = "drone.grip";
    static constexpr std::string_view PlaceSound = "drone.place";
    static constexpr std::string_view ChargeStartSound = "drone.charge-start";
    static constexpr std::string_view ChargeReadySound = "drone.charge-ready";
    static constexpr std::array<std::string_view, 5> Sounds{MotorSound, GripSound, PlaceSound, ChargeStartSound,
                                                            ChargeReadySound};

    static std::shared_ptr<const Engine::ObjectTemplate> CreateDrone(const std::shared_ptr<Engine::Shader>& shader);
    static std::shared_ptr<const Engine::ObjectTemplate> CreatePad(const std::shared_ptr<Engine::Shader>& shader);
};

}  // namespace Quorvane::Pellowick::Features::Drones::View
