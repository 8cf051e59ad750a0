#pragma once

// The labour records of restocking.

#include "features/labor/labor_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Labor::CareerActionKind;
using Labor::CareerLaborRecord;
using Labor::EmployeeLaborRecord;
using Labor::EmployeeWorkKind;

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
