// The cashier trial's description in the coupon dialog.

#include "session/store_day/wiring/rewarded_ads/cashier_trial_quotes.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Staff = Features::Employees::Shared;

namespace {

// A display name may hold angle brackets, which the dialog's rich text would read as markup.
std::string CashierTrialShownName(std::string name) {
    std::string shown;
    for (const char c : name) {
        if (c == '<') {
            shown += "\u2039";
        } else if (c == '>') {
            shown += "\u203A";
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

bool CashierTrialQuotes::Same(const std::optional<Quote>& left, const std::optional<Quote>& right) {
    return left && left->Matches(right ? &*right : nullptr);
}

std::string CashierTrialQuotes::Description(const std::optional<Quote>& quote, const std::vector<Employee>& employees,
                                            std::int32_t trialSeconds) {
    if (!quote) {
        return SyncingText;
    }
    if (!quote->Available()) {
        return quote->BlockReason.empty() ? std::string(SyncingText) : quote->BlockReason;
    }
    const auto minutes = std::to_string(trialSeconds / 60);
    if (quote->Mode == Staff::EmployeeTrialMode::Hire) {
        return "Lv." + std::to_string(quote->TrialLevel) + " 收银员 · " + minutes + " 分钟";
    }
    std::string name = quote->TargetEmployeeId;
    const auto found = std::find_if(employees.begin(), employees.end(),
                                    [&](const Employee& e) { return e.Id == quote->TargetEmployeeId; });
    if (found != employees.end()) {
        try {
            name = Staff::EmployeeIdentityRules::Name(*found);
        } catch (const Foundation::ArgumentError&) {
            // An id the naming rules cannot read: the id itself is shown.
        }
    }
    return CashierTrialShownName(std::move(name)) + " · Lv." + std::to_string(quote->ExpectedEmployeeLevel) +
           " → Lv." + std::to_string(quote->TrialLevel) + "\n临时代班 " + minutes + " 分钟";
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
