#pragma once

// A roster member and a hand-fed pose source for the staff tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "features/staff/shared/employee_pose.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared::Testing {

// "employee.3", named 小美, of `role` at `level`.
inline EmployeeState Member(EmployeeRole role, std::int32_t level = 1) {
    EmployeeState e;
    e.Id = "employee.3";
    e.CustomName = "小美";
    e.Role = role;
    e.Level = level;
    e.DailyWageCents = 12340;
    e.SpeedMillimetersPerSecond = 1500;
    return e;
}

// Hands each sample the test sends to the one subscriber.
class ScriptedPoseSource final : public IEmployeePoseSource {
public:
    std::shared_ptr<void> Subscribe(std::function<void(const EmployeePoseSnapshot&)> handler) override {
        _handler = std::move(handler);
        return std::make_shared<int>(0);
    }
    void Send(const EmployeePoseSnapshot& sample) { _handler(sample); }

private:
    std::function<void(const EmployeePoseSnapshot&)> _handler;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Shared::Testing
