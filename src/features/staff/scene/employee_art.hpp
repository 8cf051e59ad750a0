#pragma once

// Our art for the employee figures: box-and-ball bodies in a colour per role on a humanoid rig (hips, spine,
// head, two-part arms and legs mapped as human bones) with an animator controller per role (parameters
// "IsMoving", "MoveX", "MoveY", "Carrying", "Working"; layers "Carrying" with an IK pass and "Working"; states
// "Idle", "Walk", "Carry", "CarryWalk" and "Work" cross-faded by the bools), the actor with its carry anchor and
// a world-space name plate, a closed carton with hand grips, the restock cart with two box anchors, the
// cleaner's broom and an icon per role ("employee.icon." + "cashier", "restocker", "cleaner", "security", "picker").

#include <memory>

#include "engine/render/material.hpp"
#include "features/staff/scene/employee_scene_root.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

struct EmployeeArt {
    static constexpr float CrossFadeSeconds = 0.15f;

    // Every part drawn with `shader` (the scene's lit shader).
    static std::shared_ptr<EmployeeCatalog> CreateCatalog(const std::shared_ptr<Engine::Shader>& shader);
    // The role colours of the shirts (for tests that look for the figures in a frame).
    static Engine::Vec4 RoleColour(Shared::EmployeeRole role);
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
