// The cashier trial's quote from the replicas and its description in the coupon dialog.

#include "session/store_day/wiring/rewarded_ads/cashier_trial_quotes.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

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
    return left && right && left->Available() && right->Available() && left->Mode == right->Mode &&
           left->TargetEmployeeId == right->TargetEmployeeId &&
           left->ExpectedEmployeeLevel == right->ExpectedEmployeeLevel && left->TrialLevel == right->TrialLevel;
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

std::optional<ClawCouponWiring::CashierQuote> ClawCouponWiring::QuoteClientCashierTrial(
    const std::vector<Staff::EmployeeState>* employees) {
    const auto& rows = _session.Rules().EmployeeRules;
    const auto* licences = _session.Licences();
    const auto* licenceReplica = licences != nullptr ? licences->Replica().get() : nullptr;
    if (!rows || licenceReplica == nullptr || !licenceReplica->IsReady()) {
        return std::nullopt;
    }
    const auto cashier = std::find_if(rows->begin(), rows->end(), [](const auto& row) {
        return row.Role == static_cast<std::int32_t>(Staff::EmployeeRole::Cashier);
    });
    if (cashier == rows->end()) {
        return std::nullopt;
    }
    if (!_couponEmployeeGrowth) {
        try {
            _couponEmployeeGrowth.emplace(*rows, _session.StoreBalance().EmployeeGrowth);
        } catch (const Foundation::ArgumentError&) {
            return std::nullopt;  // no usable growth record: no quote
        }
    }
    std::vector<Staff::EmployeeState> replicated;
    if (employees == nullptr) {
        if (const auto& replica = _session.Employees().Replica()) {
            replicated = replica->Capture().Employees;
        }
        employees = &replicated;
    }
    return Staff::EmployeeTrialRules::Quote(&*cashier, &*_couponEmployeeGrowth, licenceReplica->Level(),
                                            licenceReplica->EmployeeSlotsPerRole(), *employees);
}

std::string ClawCouponWiring::CashierTrialDescription(const std::optional<CashierQuote>& quote,
                                                      const std::vector<Staff::EmployeeState>* employees) const {
    std::vector<Staff::EmployeeState> replicated;
    if (employees == nullptr) {
        if (const auto& replica = _session.Employees().Replica()) {
            replicated = replica->Capture().Employees;
        }
        employees = &replicated;
    }
    const auto& rules = _ads.CouponRules();
    return CashierTrialQuotes::Description(quote, *employees, rules ? rules->Data().CashierTrialSeconds : 0);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
