/*
 * Builds a small, fixed set of staff rules from the bottom up: a training step, then a role's row
 * holding three such steps, then the list of five role rows. The list is handed out in two forms,
 * wrapped together with the experience settings as growth rules and as bare rows for the page's
 * inputs. Both forms must name the same roles and ids, so a role added to one belongs in the other
 * too. Each call creates new values, so tests share no state through them.
 */
#pragma once

// Test-only rows, growth rules and employees for the staff page tests: three training levels per role, a hire
// price of 1500 yuan and a daily wage of 123.4 yuan.

#include <cstdint>
#include <string>
#include <vector>

#include "features/staff/shared/employee_growth_rules.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "features/staff/shared/employee_records_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI::Testing {

using Shared::EmployeeRole;
using Shared::EmployeeRuleData;
using Shared::EmployeeState;
using Shared::EmployeeTrainingLevelData;

inline EmployeeTrainingLevelData Level(std::int32_t level, std::int32_t storeLevel, std::int32_t experience,
                                       std::int32_t price) {
    EmployeeTrainingLevelData l;
    l.Level = level;
    l.RequiredStoreLevel = storeLevel;
    l.RequiredExperience = experience;
    l.TrainingPriceCents = price;
    // Only walking and restocking change with the level: level 2 walks at 1700 mm/s and restocks
    // in 1800 ms, against 1600 and 1900 at level 1.
    l.WalkSpeedMillimetersPerSecond = 1500 + 100 * level;
    l.ScanMilliseconds = 1000;
    l.PaymentMilliseconds = 1255;
    l.RestockMilliseconds = 2000 - 100 * level;
    l.CleanMilliseconds = 1500;
    l.PickMilliseconds = 700;
    l.DogWalkSpeed = 1.5f;
    l.DogRunSpeed = 4.0f;
    l.DogDetectionMeters = 8.0f;
    l.DogBarkMilliseconds = 1000;
    l.DogAttackMilliseconds = 1000;
    l.DogIdleMilliseconds = 1000;
    return l;
}

inline EmployeeRuleData Rule(EmployeeRole role, std::string id, std::int32_t requiredLevel = 1) {
    EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 150000;
    row.DailyWageCents = 12340;
    row.RequiredLevel = requiredLevel;
    row.RefundPercent = 50;
    // Together with RequiredLevel these make three store levels, the same number as MaximumCount
    // below.
    row.AdditionalHireLevels = {4, 8};
    row.MaximumCount = 3;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = row.CleanMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    // Arguments are level, store level, experience and price in cents. Level 1 is free, and level
    // 2 needs store level 3, 100 experience and 50000 cents. The page tests check texts made from
    // these numbers.
    row.TrainingLevels = {Level(1, 1, 0, 0), Level(2, 3, 100, 50000), Level(3, 5, 200, 90000)};
    row.TrialCouponCost = 2;
    row.TrialSeconds = 600;
    return row;
}

inline Shared::EmployeeGrowthRules Growth() {
    DataTables::EmployeeGrowthRuleData d;
    d.DailyExperienceCap = 100;
    d.ScanExperience = d.CheckoutExperience = d.RestockExperience = d.CleanExperience = 1;
    d.OrderDeliveryExperience = d.OrderPackExperience = d.CatchThiefExperience = 1;
    d.GuardDutyIntervalMilliseconds = 1000;
    d.GuardDutyExperience = 1;
    d.GuardDutyDailyExperienceCap = 100;
    return Shared::EmployeeGrowthRules(
        {Rule(EmployeeRole::Cashier, "employee.cashier"), Rule(EmployeeRole::Restocker, "employee.restocker"),
         Rule(EmployeeRole::Cleaner, "employee.cleaner"), Rule(EmployeeRole::Security, "employee.guard"),
         Rule(EmployeeRole::Picker, "employee.picker")},
        d);
}

using Shared::Testing::Member;

inline std::vector<EmployeeRuleData> Rules() {
    return {Rule(EmployeeRole::Cashier, "employee.cashier"), Rule(EmployeeRole::Restocker, "employee.restocker"),
            Rule(EmployeeRole::Cleaner, "employee.cleaner"), Rule(EmployeeRole::Security, "employee.guard"),
            Rule(EmployeeRole::Picker, "employee.picker")};
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI::Testing
