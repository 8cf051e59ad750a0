#pragma once

// The code-built standard layout of the staff page (1180 x 700): the two tabs, five recruitment cards, the staff
// rows (built as the roster grows) and the training panel.

#include "engine/core/scene_object.hpp"
#include "features/staff/ui/employee_staff_page.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

EmployeeStaffPage& BuildEmployeeStaffPage(Engine::SceneObject& parent);

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
