#pragma once

// The labour records of scans and checkouts.

#include "features/labor/labor_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using Labor::CareerActionKind;
using Labor::CareerLaborRecord;
using Labor::EmployeeLaborRecord;
using Labor::EmployeeWorkKind;

}  // namespace Quorvane::Pellowick::Features::Customers::Server
