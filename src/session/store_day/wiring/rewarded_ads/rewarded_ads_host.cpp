// The rewarded-ad authority's host work beside its configuration: the employees' coupon trials and the
// authority's maintenance plans (lost claw attempts, owed purchase refunds, retired sessions, the claw date).

#include <algorithm>
#include <string>

#include "features/staff/server/employee_authority.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Employees::Shared::EmployeeRole;

// Links the two authorities in both directions: the employees get the advert clock and the trial
// flag, and the advert authority gets the trial's price and its two planners. Both must exist
// before this call, otherwise no hook is set.
void RewardedAdsWiring::ConfigureCouponTrialAuthority() {
    auto* employees = _session.Services().EmployeeAuthority;
    if (!_authority || employees == nullptr) {
        return;
    }
    // Each call finds the authorities again: both live until the session is disposed, neither is copied here.
    auto employeeAuthority = [this] { return _session.Services().EmployeeAuthority; };
    employees->CashierTrialUtcNow = [this] { return Personal().AdUtcNow(); };
    // The authority is checked on each call, so the answer is false when there is none.
    employees->CashierTrialActive = [this] { return _authority && _authority->TrialActive(); };
    // Without employee rules the list stays empty and every role's cost below comes out as 0.
    std::vector<DataTables::EmployeeRuleData> rows;
    if (const auto& rules = _session.Rules().EmployeeRules) {
        rows = *rules;
    }
    // The hook owns its rows, so it does not depend on the session's rules staying alive or
    // unchanged. A role without a row, such as 42 with the default tables, costs 0.
    _authority->EmployeeTrialCost = [rows = std::move(rows)](const Request& request) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& candidate) { return candidate.Role == request.TrialRole; });
        return row != rows.end() ? row->TrialCouponCost : 0;
    };
    // The player id is not used. The day, cost and seconds the request expected go along, so the
    // plan is made against what the player was shown. A missing employee authority becomes a
    // Conflict rejection instead of a null call.
    _authority->EmployeeTrialBenefit = [employeeAuthority](const std::string&, const Request& request,
                                                           std::int64_t now) {
        auto* authority = employeeAuthority();
        if (authority == nullptr) {
            return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                std::string(UnavailableText));
        }
        return authority->PlanEmployeeTrial(static_cast<EmployeeRole>(request.TrialRole),
                                            request.ExpectedTrialBusinessDay, request.ExpectedCost,
                                            request.ExpectedTrialSeconds, now);
    };
    // The last argument is the trial's deadline here, whereas the employee trial's hook above
    // receives the current time in the same position.
    _authority->CashierTrialBenefit = [employeeAuthority](const std::string&, const Request& request,
                                                          std::int64_t deadline) {
        auto* authority = employeeAuthority();
        if (authority == nullptr) {
            return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                std::string(UnavailableText));
        }
        return authority->PlanCashierTrial(request.ExpectedTrialTargetId, request.ExpectedTrialEmployeeLevel,
                                           request.ExpectedTrialLevel, deadline);
    };
}

// Queues at most one maintenance plan per call, taking the first step in a fixed order that has
// something to do.
void RewardedAdsWiring::TickAuthorityMaintenance() {
    auto* server = _session.AuthorityServer();
    if (_couponDatePending || !_authority || server == nullptr || !server->SessionActive()) {
        return;
    }
    auto& commands = server->Commands();
    // Planning waits for an idle command queue, so the plan is made from a state that no queued
    // system plan is about to change.
    if (commands.PersistenceCaptureRequested() || !commands.CanAdvanceSystemSimulation() ||
        commands.QueuedSystemPlanCount() > 0) {
        return;
    }
    // An accepted plan without events means "nothing to do" throughout this method, so a store
    // that does not run the claw feature passes straight on to the refunds.
    auto plan = _session.IsRunning(StoreDayFeature::ClawCoupons) ? _session.Services().ClawOrphanRecovery()
                                                                  : Plan::AcceptNoChange();
    if (plan.Accepted() && plan.Events().empty()) {
        // Coupons of a two-step purchase that ended without its benefit go back to their player.
        plan = _authority->PlanPurchaseRefunds();
    }
    // Each step is asked only if the one before was accepted and empty. If the refunds have
    // events, retiring sessions and the claw date wait for a later call; a refusal also ends the
    // chain.
    if (plan.Accepted() && plan.Events().empty()) {
        plan = _authority->PlanRetirePersonalSessions();
    }
    if (plan.Accepted() && plan.Events().empty()) {
        plan = _authority->PlanClawDateAdvance();
    }
    if (!plan.Accepted() || plan.Events().empty()) {
        return;  // a refused plan is dropped; the next idle frame asks again
    }
    // Set before queuing and cleared by the commit, this flag keeps later ticks from planning the
    // same work twice.
    _couponDatePending = true;
    commands.EnqueueSystemPlan("claw-personal-maintenance", Plan::Accept(
                                                                [this, commit = plan.Commit()] {
                                                                    // Cleared first: a commit found stale
                                                                    // (dropped) must not stop the maintenance.
                                                                    _couponDatePending = false;
                                                                    // A plan can carry events without a commit function,
                                                                    // and calling an empty one would throw.
                                                                    if (commit) {
                                                                        commit();
                                                                    }
                                                                },
                                                                plan.Events()));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
