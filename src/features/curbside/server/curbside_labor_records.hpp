#pragma once

// The labour records of packed and delivered car orders.

#include "features/labor/labor_records.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {

using Labor::CareerActionKind;
using Labor::CareerLaborRecord;
using Labor::EmployeeLaborRecord;
using Labor::EmployeeWorkKind;

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
