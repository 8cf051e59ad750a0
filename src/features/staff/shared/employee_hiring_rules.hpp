#pragma once

// Rules shared by the host's authority and the management page: whether and how many of a role may be hired,
// an employee's display identity (name, gender, age, role name), the player-given name check, the cashier
// trial quote and the advert-coupon trial quote. Expected gameplay situations answer with a block reason,
// empty when allowed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/staff/shared/employee_growth_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {

class EmployeeHiringRules {
public:
    // "拣货员仅限在福利中使用广告券招聘" for a picker, empty otherwise.
    static std::string CashHireBlockReason(EmployeeRole role);
    static std::int32_t RoleLimit(const EmployeeRuleData& rule, std::int32_t storeLevel, std::int32_t availableSlots);
    static std::string BlockReason(const EmployeeRuleData& rule, std::int32_t storeLevel, std::int32_t availableSlots,
                                   std::int32_t roleCount);
};

class EmployeeIdentityRules {
public:
    static constexpr std::int32_t MaximumNameElements = 12;
    static constexpr std::int32_t MaximumNameLength = 48;
    static constexpr const char* InvalidNameMessage = "请输入1–12个字的有效名字";
    static const std::vector<std::string_view>& FemaleNames();
    static const std::vector<std::string_view>& MaleNames();
    static const std::vector<std::string_view>& GuardNames();

    static bool IsValidStoredName(std::string_view name) { return EmployeeValidation::IsValidStoredName(name); }
    // The cleaned, masked name to store, or false.
    static bool TryName(std::string_view value, std::string& name);
    static std::string Name(const EmployeeState& employee);
    static std::string_view Gender(EmployeeRole role);
    static std::int32_t Age(const EmployeeState& employee);
    static std::string_view RoleName(EmployeeRole role);
    // The number in "employee.<digits>"; raises ArgumentError "Expected a stable employee ID." naming "id".
    static std::int64_t Number(std::string_view id);
};

struct EmployeeTrialQuote {
    EmployeeTrialMode Mode = EmployeeTrialMode::None;
    std::string TargetEmployeeId;
    std::int32_t ExpectedEmployeeLevel = 0;
    std::int32_t TrialLevel = 0;
    std::string BlockReason;

    bool Available() const noexcept { return Mode != EmployeeTrialMode::None && BlockReason.empty(); }
    // Both quotes are available and offer the same trial (mode, target employee, its level, trial level).
    bool Matches(const EmployeeTrialQuote* other) const noexcept {
        return other != nullptr && Available() && other->Available() && Mode == other->Mode &&
               TargetEmployeeId == other->TargetEmployeeId && ExpectedEmployeeLevel == other->ExpectedEmployeeLevel &&
               TrialLevel == other->TrialLevel;
    }
};

struct EmployeeCouponTrialQuote {
    EmployeeRole Role{};
    std::int32_t BusinessDay = 0;
    std::int32_t Cost = 0;
    std::int32_t Seconds = 0;
    std::string BlockReason;

    bool Available() const noexcept { return BlockReason.empty(); }
    bool Matches(const EmployeeCouponTrialQuote* other) const noexcept {
        return other != nullptr && Available() && other->Available() && Role == other->Role &&
               BusinessDay == other->BusinessDay && Cost == other->Cost && Seconds == other->Seconds;
    }
};

class EmployeeTrialRules {
public:
    // TrialOverrideLevel when at least 1, else Level.
    static std::int32_t EffectiveLevel(const EmployeeState& employee) noexcept {
        return employee.TrialOverrideLevel >= 1 ? employee.TrialOverrideLevel : employee.Level;
    }
    // The cashier trial quote; `rule` must be the Cashier row (null rule or growth: blocked, syncing).
    static EmployeeTrialQuote Quote(const EmployeeRuleData* rule, const EmployeeGrowthRules* growth,
                                    std::int32_t storeLevel, std::int32_t availableSlots,
                                    const std::vector<EmployeeState>& members);
    static EmployeeTrialQuote Blocked(std::string reason);
};

class EmployeeCouponTrialRules {
public:
    static bool Supports(EmployeeRole role) noexcept {
        return static_cast<std::int32_t>(role) >= 1 && static_cast<std::int32_t>(role) <= 4;
    }
    static EmployeeCouponTrialQuote Quote(const EmployeeRuleData* rule, std::int32_t storeLevel,
                                          std::int32_t businessDay, const EmployeeSnapshot* state, bool ready);
};

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
