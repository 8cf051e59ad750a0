#pragma once

// Roster records and pose samples for the figure tests.

#include "features/staff/shared/employee_records_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene::Testing {

using Shared::Testing::Member;
using Shared::Testing::ScriptedPoseSource;

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene::Testing
