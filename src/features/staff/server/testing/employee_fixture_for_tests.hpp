#pragma once

// Test-only set-up shared by the staff server tests: an open floor with straight paths and a rule row with short
// timings.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server::Testing {

// Every point is walkable, employees spawn at the origin and walk straight lines.
class OpenFloorWorld : public IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override {
        corners = {from, to};
        return true;
    }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
};

// A cheap, fast row: 10 m/s, 500 ms per scan, payment and restock, 200 ms retry, 400 ms per sweep.
inline EmployeeRuleData QuickRow(EmployeeRole role, std::string id) {
    EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 100;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 10000;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 500;
    row.RetryMilliseconds = 200;
    row.CleanMilliseconds = 400;
    return row;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server::Testing
