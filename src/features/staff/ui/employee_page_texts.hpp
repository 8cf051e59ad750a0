#pragma once

// What the staff page and the training panel show: money in yuan, remaining trial times, the recruitment card
// of a role, the hire caption and why a hire is blocked, a staff row, the dismiss question, and the training
// panel's texts and work effects. The widget layer writes these into its labels and buttons.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/staff/shared/employee_growth_rules.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

struct EmployeeCardTexts {
    std::string Wage;   // "日工资  ¥…"
    std::string Level;  // "商店 Lv.…" with " · 同步中" or " · 已达标"
    std::string Count;  // "在职 c / limit"
    std::int32_t ShownLevel = 0;
};

struct EmployeeHireCaption {
    std::string Caption;
    bool Unlocked = true;
};

struct EmployeeRowTexts {
    std::string Name;
    std::string Details;
    std::string Status;
    std::string PauseText;
    std::string DismissText = "解雇";
    std::string Growth;
    bool GrowthShown = false;
    bool ButtonsEnabled = false;  // rename, pause, dismiss
    std::string TrainingCaption;
    bool TrainingShown = false;
    bool TrainingEnabled = false;
};

struct EmployeeTrainingTexts {
    std::string Title;
    std::string CurrentHeading;
    std::string Current;
    std::string NextHeading;
    std::string Next;
    std::string Requirements;
    std::string Price;
    std::string Reason;
    bool TrainEnabled = false;
};

class EmployeePageTexts {
public:
    static constexpr std::int32_t UnlimitedLevel = 2147483647;

    // Cents as yuan with at most two decimals and no trailing zeros: 150000 → "1500", 12340 → "123.4".
    static std::string Yuan(std::int64_t cents);
    // Milliseconds as seconds with at most two decimals: 1250 → "1.25".
    static std::string Seconds(std::int32_t milliseconds);
    // "同步中" without a server time, "交接中" once over, else mm:ss (125 s → "02:05").
    static std::string RemainingTrialTime(const Shared::EmployeeState& employee, std::int64_t serverTimeMilliseconds);

    static EmployeeCardTexts Card(const Shared::EmployeeRuleData& rule, std::int32_t count, std::int32_t limit,
                                  std::int32_t storeLevel, bool ready);
    // "招聘", or "店铺 Lv.<n> 解锁" (locked) while a known store level is below the rule's.
    static EmployeeHireCaption HireCaption(const Shared::EmployeeRuleData& rule, bool ready,
                                           std::optional<std::int32_t> storeLevel);
    // "今日已用" for a trial used today, else "<cost> 试用".
    static std::string TrialLabel(std::int32_t couponCost, bool usedToday);
    // Empty when the hire may be sent.
    static std::string HireBlockReason(const Shared::EmployeeRuleData& rule, std::int32_t count,
                                       std::int32_t availableSlots, bool ready, std::int32_t storeLevel,
                                       std::optional<std::int64_t> balanceCents);

    static EmployeeRowTexts Row(const Shared::EmployeeState& employee, bool enabled,
                                const Shared::EmployeeGrowthRules* growth, std::int64_t serverTimeMilliseconds);
    // "解雇 <name>？" and, for a refund of at least one yuan's hundredth share, "\n退还 ¥…".
    static std::string DismissQuestion(const Shared::EmployeeState& employee);
    static std::string DailyWages(const std::vector<Shared::EmployeeState>& roster);
    static std::string StaffTab(std::size_t rosterSize);

    static EmployeeTrainingTexts Training(const Shared::EmployeeState& employee,
                                          const Shared::EmployeeGrowthRules& growth, std::int32_t storeLevel,
                                          bool pending, std::string_view reason, std::int64_t serverTimeMilliseconds);
    // The work effects of a training level; "正在同步培训资料" without one.
    static std::string Effects(Shared::EmployeeRole role,
                               const std::optional<Shared::EmployeeTrainingLevelData>& level);
    // The extra-training button's label: the block reason, or "加训 +100经验".
    static std::string ExtraTrainingLabel(std::string_view reason);
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
