// Coupon hires and trials, and when trials end.

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_placement.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeState;
using Shared::EmployeeTrialMode;

constexpr const char* Busy = "员工任务正在处理，请重试";
constexpr const char* Unreachable = "员工入口不可到达";

}  // namespace

// Builds a hire without applying it: checks run first, the new employee goes into a copy of the
// state, and the roster changes when the returned plan is committed. PlanCashierTrial also ends
// here when its quote asks for a new hire.
AuthorityCommandPlan EmployeeAuthorityRuntime::PlanCouponHire(EmployeeRole role, bool trial) {
    // A queued change was computed from the present state, and a second one beside it would make
    // one of the two stale, so the caller is told to retry.
    if (_pending || !_world->Ready()) {
        return Reject(Busy);
    }
    const auto rule = _rules.find(role);
    if (rule == _rules.end()) {
        return Reject("岗位尚未开放");
    }
    if (trial && role != EmployeeRole::Cashier) {
        return Reject("该岗位不支持试用");
    }
    if (trial && std::any_of(_state.Employees.begin(), _state.Employees.end(),
                             [](const EmployeeState& e) { return e.OnTrial(); })) {
        return Reject("试用收银员尚未离岗");
    }
    // All edits go to this copy, so a rejection further down leaves _state as it was.
    EmployeeSnapshot next = _state.Copy();
    // An empty reason means the hire is allowed.
    if (auto reason = HiringBlockReason(rule->second, next); !reason.empty()) {
        return Reject(reason);
    }
    EmployeePoint spawn;
    // The number is tested first because incrementing the largest int64 would overflow. Both
    // failures give the same message.
    if (next.NextNumber == std::numeric_limits<std::int64_t>::max() ||
        !EmployeePlacement::TryFreeSpawn(*_world, next, {}, spawn)) {
        return Reject(Unreachable);
    }
    EmployeeState employee;
    // The id takes the number before it is raised: with NextNumber 5 the employee is "employee.5"
    // and 6 is stored for the next hire.
    employee.Id = "employee." + std::to_string(next.NextNumber);
    ++next.NextNumber;
    employee.DefinitionId = rule->second.DefinitionId;
    employee.Role = role;
    employee.DailyWageCents = trial ? 0 : rule->second.DailyWageCents;
    // No deadline is set for this kind of trial, so CouponTrialExpired asks the CashierTrialActive
    // hook instead of comparing times.
    employee.CouponTrial = trial;
    employee.Position = spawn;
    employee.ReturnPoint = spawn;
    employee.SpeedMillimetersPerSecond = rule->second.WalkSpeedMillimetersPerSecond;
    // Comes after role, trial flag and base speed because it can replace level and speed: the
    // trial cashier in the tests goes from 1500 to the 1700 of level 3.
    InitializeGrowth(employee);
    next.Employees.push_back(std::move(employee));
    return Change(std::move(next), nullptr);
}

Shared::EmployeeTrialQuote EmployeeAuthorityRuntime::QuoteCashierTrial() const {
    const auto rule = _rules.find(EmployeeRole::Cashier);
    // Without a store level hook the largest value stands in, so no level requirement can block
    // the quote.
    const std::int32_t storeLevel = _storeLevel ? _storeLevel() : std::numeric_limits<std::int32_t>::max();
    const std::int32_t slots = _availableSlots ? _availableSlots() : rule->second.MaximumCount;
    return Shared::EmployeeTrialRules::Quote(&rule->second, GrowthRules(), storeLevel, slots, _state.Employees);
}

// The expected values are what the caller was shown. The quote is computed again here and a
// difference in target, level or trial level is refused, so nobody confirms an offer that has
// since changed.
AuthorityCommandPlan EmployeeAuthorityRuntime::PlanCashierTrial(std::string_view expectedTargetId,
                                                                std::int32_t expectedEmployeeLevel,
                                                                std::int32_t expectedTrialLevel, std::int64_t endUtc) {
    if (_pending || !_world->Ready()) {
        return Reject(Busy);
    }
    if (!CashierTrialUtcNow) {
        return Reject("试用服务尚未就绪");
    }
    // The end is exclusive: a trial that would end exactly now is already too late.
    if (CashierTrialUtcNow() >= endUtc) {
        return Reject("试用信息已过期，请重试");
    }
    const auto quote = QuoteCashierTrial();
    if (!quote.Available()) {
        return Reject(quote.BlockReason);
    }
    if (expectedTargetId != quote.TargetEmployeeId || expectedEmployeeLevel != quote.ExpectedEmployeeLevel ||
        expectedTrialLevel != quote.TrialLevel) {
        return Reject("试用对象或等级已更新，请重新查看");
    }
    // A new hire does not store endUtc; it stays for as long as the trial benefit is active.
    if (quote.Mode == EmployeeTrialMode::Hire) {
        return PlanCouponHire(EmployeeRole::Cashier, true);
    }
    EmployeeSnapshot next = _state.Copy();
    auto* target = next.Find(quote.TargetEmployeeId);
    // The cashier's own Level is left alone. The raise lives in these two fields and lapses
    // through TrialOverrideExpired.
    target->TrialOverrideLevel = quote.TrialLevel;
    target->TrialOverrideUntilUtc = endUtc;
    return Change(std::move(next), nullptr);
}

Shared::EmployeeCouponTrialQuote EmployeeAuthorityRuntime::QuoteEmployeeTrial(EmployeeRole role) const {
    const auto rule = _rules.find(role);
    // Days start at 1, also when the hook is missing or returns less. The last argument tells the
    // quote whether a day source exists at all.
    const std::int32_t day = _businessDay ? std::max(_businessDay(), 1) : 1;
    return Shared::EmployeeCouponTrialRules::Quote(rule == _rules.end() ? nullptr : &rule->second,
                                                   _storeLevel ? _storeLevel() : 0, day, &_state,
                                                   static_cast<bool>(_businessDay));
}

AuthorityCommandPlan EmployeeAuthorityRuntime::PlanEmployeeTrial(EmployeeRole role, std::int32_t expectedBusinessDay,
                                                                 std::int32_t expectedCost,
                                                                 std::int32_t expectedSeconds, std::int64_t nowUtc) {
    if (_pending || !_world->Ready()) {
        return Reject(Busy);
    }
    // Besides catching a missing time, this keeps the deadline positive; a TrialUntilUtc below 1
    // would be read as having no deadline.
    if (nowUtc < 1) {
        return Reject("试用服务尚未就绪");
    }
    const auto quote = QuoteEmployeeTrial(role);
    if (!quote.Available()) {
        return Reject(quote.BlockReason);
    }
    if (expectedBusinessDay != quote.BusinessDay || expectedCost != quote.Cost || expectedSeconds != quote.Seconds) {
        return Reject("试用信息已更新，请重新查看");
    }
    EmployeeSnapshot next = _state.Copy();
    EmployeePoint spawn;
    if (next.NextNumber == std::numeric_limits<std::int64_t>::max() ||
        !EmployeePlacement::TryFreeSpawn(*_world, next, {}, spawn)) {
        return Reject(Unreachable);
    }
    // Widened before multiplying, since 32 bits overflow above 2147483 seconds. 600 seconds become
    // 600000.
    const std::int64_t length = static_cast<std::int64_t>(quote.Seconds) * 1000;
    // Compared by subtraction so that the check itself cannot overflow.
    if (nowUtc > std::numeric_limits<std::int64_t>::max() - length) {
        throw Foundation::OverflowError();
    }
    const auto& rule = _rules.at(role);
    EmployeeState employee;
    employee.Id = "employee." + std::to_string(next.NextNumber);
    ++next.NextNumber;
    employee.DefinitionId = rule.DefinitionId;
    employee.Role = role;
    employee.CouponTrial = true;
    employee.TrialUntilUtc = nowUtc + length;
    employee.Position = spawn;
    employee.ReturnPoint = spawn;
    employee.SpeedMillimetersPerSecond = rule.WalkSpeedMillimetersPerSecond;
    InitializeGrowth(employee);
    // This trial runs at level 1 whatever InitializeGrowth chose. The speed has to follow the
    // level; without a work rule for level 1 the speed already set is kept.
    if (employee.Level != 1) {
        employee.Level = 1;
        const auto derived = _workRules.find({role, 1});
        if (derived != _workRules.end()) {
            employee.SpeedMillimetersPerSecond = derived->second.WalkSpeedMillimetersPerSecond;
        }
    }
    next.Employees.push_back(std::move(employee));
    // The old entry goes before the new one is added, so a role has one entry, holding its latest
    // trial day.
    std::erase_if(next.TrialUsage, [role](const Shared::EmployeeTrialUsage& u) { return u.Role == role; });
    next.TrialUsage.push_back({role, quote.BusinessDay});
    return Change(std::move(next), nullptr);
}

bool EmployeeAuthorityRuntime::TrialOverrideExpired(const EmployeeState& employee) const {
    if (employee.TrialOverrideLevel < 1) {
        return false;
    }
    // Without a clock the raise counts as over, so it cannot outlast the service that would end
    // it.
    return !CashierTrialUtcNow || CashierTrialUtcNow() >= employee.TrialOverrideUntilUtc;
}

bool EmployeeAuthorityRuntime::CouponTrialExpired(const EmployeeState& employee) const {
    // An employee already asked to leave is not reported again.
    if (!employee.CouponTrial || employee.DismissRequested) {
        return false;
    }
    if (employee.TrialUntilUtc < 1) {
        return !CashierTrialActive || !CashierTrialActive();
    }
    // A dated trial needs the clock to end; without one it is not expired, unlike a raised level.
    return CashierTrialUtcNow && CashierTrialUtcNow() >= employee.TrialUntilUtc;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
