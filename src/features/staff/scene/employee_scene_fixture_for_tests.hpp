#pragma once

// Roster records for the figure tests.

#include <cstdint>

#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene::Testing {

inline Shared::EmployeeState Member(Shared::EmployeeRole role, std::int32_t level = 1) {
    Shared::EmployeeState e;
    e.Id = "employee.3";
    e.CustomName = "小美";
    e.Role = role;
    e.Level = level;
    e.DailyWageCents = 12340;
    e.SpeedMillimetersPerSecond = 1500;
    return e;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene::Testing
