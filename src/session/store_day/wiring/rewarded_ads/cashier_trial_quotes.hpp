#pragma once

// The cashier trial as the coupon dialog shows it. The trial is no longer sold for coupons (its entry in the
// welfare panel stays disabled and the host refuses it), but the dialog still describes the trial the store
// would offer now and notices when that offer changed under an open dialog.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/staff/shared/employee_hiring_rules.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

struct CashierTrialQuotes {
    using Quote = Features::Employees::Shared::EmployeeTrialQuote;
    using Employee = Features::Employees::Shared::EmployeeState;

    static constexpr const char* SyncingText = "正在同步试用信息";

    // Both quotes exist, are available and offer the same trial (mode, target employee, its level, trial level).
    static bool Same(const std::optional<Quote>& left, const std::optional<Quote>& right);
    // "正在同步试用信息" without a quote, the block reason of an unavailable one; a hire
    // "Lv.<trial> 收银员 · <M> 分钟"; an overlay "<name> · Lv.<now> → Lv.<trial>\n临时代班 <M> 分钟", where the name
    // is the target employee's display name (its id when not among `employees`) with "<" and ">" shown as "‹" "›",
    // and M the trial's whole minutes.
    static std::string Description(const std::optional<Quote>& quote, const std::vector<Employee>& employees,
                                   std::int32_t trialSeconds);
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
