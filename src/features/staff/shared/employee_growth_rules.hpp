#pragma once

// Training levels and experience rates per role: level limits, the next training step and why it is blocked,
// experience per unit of work, the role a kind of work belongs to, the level a trial starts at, and the work
// timings of a level adjusted by the store's permanent service percent.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/rows/employee_rows.hpp"
#include "features/staff/shared/employee_wire.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {

using EmployeeRuleData = DataTables::EmployeeRuleData;
using EmployeeTrainingLevelData = DataTables::EmployeeTrainingLevelData;
using EmployeeGrowthRuleData = DataTables::EmployeeGrowthRuleData;

class EmployeeGrowthRules {
public:
    // Raises ArgumentError ("Invalid employee growth rules.", "Missing employee training levels.", "Invalid
    // employee training level: <id>", "Invalid employee guard profile.", "Employee growth requires roles.",
    // a duplicate role).
    EmployeeGrowthRules(const std::vector<EmployeeRuleData>& roles, const EmployeeGrowthRuleData& data);

    EmployeeGrowthRuleData Data() const { return _data; }
    // 1 for Security; the number of training levels otherwise. A role without rows raises ArgumentError.
    std::int32_t MaxLevel(EmployeeRole role) const;
    std::int32_t MaximumExperience(EmployeeRole role) const;
    std::optional<EmployeeTrainingLevelData> Find(EmployeeRole role, std::int32_t level) const;
    // None for a Security employee, a coupon trial or a raised level.
    std::optional<EmployeeTrainingLevelData> Next(const EmployeeState& employee) const;
    std::int32_t TrialLevelAtHire(EmployeeRole role, std::int32_t storeLevel) const;
    // Empty when the employee may be trained now (null: no employee).
    std::string TrainingBlockReason(const EmployeeState* employee, std::int32_t storeLevel, bool authorized,
                                    std::int64_t balanceCents) const;
    // Raises ArgumentOutOfRangeError naming "kind" for an undefined kind.
    std::int32_t ExperiencePerUnit(EmployeeWorkKind kind) const;
    static EmployeeRole WorkRole(EmployeeWorkKind kind);
    static bool Finite(float value) noexcept;

private:
    const std::vector<EmployeeTrainingLevelData>& Levels(EmployeeRole role) const;

    EmployeeGrowthRuleData _data;
    std::map<EmployeeRole, std::vector<EmployeeTrainingLevelData>> _levels;
};

// A role's work timings: the role row, with a level's timings when growth is configured, and the permanent
// service percent applied.
class EmployeeWorkRules {
public:
    static constexpr const char* InvalidServiceEffect = "Invalid permanent employee service effect.";

    // The role row with the walking speed and the scan, payment, clean and restock timings of `level` (a
    // picker's restock time is its level's pick time).
    static EmployeeRuleData Derive(const EmployeeRuleData& row, const EmployeeTrainingLevelData& level);
    // Scan, payment, restock and clean times scaled by `percent` / 100, rounded up. Raises
    // InvalidOperationError InvalidServiceEffect unless `percent` is 88..100.
    static EmployeeRuleData ApplyService(const EmployeeRuleData& row, std::int32_t percent);
    // `percent` clamped into 88..100 (a restored or foreign effect never stops a host step).
    static std::int32_t ClampServicePercent(std::int32_t percent) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
