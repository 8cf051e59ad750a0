// The simulation step: walking, poses, and the one decision per step that changes the roster.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_placement.hpp"
#include "features/staff/server/employee_restock_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Shared::EmployeeActivity;
using Shared::EmployeeState;


// Used twice in Tick: to ask the server for room before deciding, and to hold back a finished plan
// that exceeds it.
constexpr std::int32_t CommitLimitBytes = 65536;

// These two walks get rid of a box, so a dismissal, or a pause with the cart, lets them continue
// instead of forcing a new decision at every step.
bool IsSafeBoxHandover(const EmployeeState& e) noexcept {
    return e.Activity == EmployeeActivity::ReturningBox || e.Activity == EmployeeActivity::WalkingToBin;
}

// The UTF-8 size of a plan's events as the processor counts a system plan.
std::size_t PlanBytes(const AuthorityCommandPlan& plan, const std::string& cause) {
    std::size_t bytes = cause.size() + 256;
    for (const auto& event : plan.Events()) {
        bytes += Json::Write(event).size();
    }
    return bytes;
}

}  // namespace

// The activity must already be Cashier, so one who is still walking to the station does not own
// it. A pause or a dismissal request ends ownership at once.
bool EmployeeAuthorityRuntime::OwnsStation(std::string_view employeeId, std::string_view stationId) const {
    const auto* e = _state.Find(employeeId);
    return e != nullptr && e->Role == EmployeeRole::Cashier && e->StationId == stationId &&
           e->Activity == EmployeeActivity::Cashier && !e->Paused && !e->DismissRequested;
}

bool EmployeeAuthorityRuntime::HasCashierAtStation(std::string_view stationId) const {
    return std::any_of(_state.Employees.begin(), _state.Employees.end(),
                       [&](const EmployeeState& e) { return OwnsStation(e.Id, stationId); });
}

// A path with too many corners counts as no path. On failure the old route and activity stay and
// only the reason and the retry timer change, so callers must check the result before recording a
// target.
bool EmployeeAuthorityRuntime::Move(EmployeeState& e, const EmployeePoint& target, EmployeeActivity activity,
                                    std::string_view reason) {
    std::vector<EmployeePoint> corners;
    if (_world->TryPath(e.Position, target, corners) && corners.size() <= Shared::EmployeeWire::MaximumRoutePoints) {
        e.Route = std::move(corners);
        e.SpeedMillimetersPerSecond = WorkRule(e).WalkSpeedMillimetersPerSecond;
        e.Reason = std::string(reason);
        e.NavigationBlocked = false;
        e.Activity = activity;
        // Tick walks an employee only while the timer is zero, so a leftover wait would hold up
        // the new route.
        e.RemainingMilliseconds = 0;
        return true;
    }
    e.Reason = "路径受阻";
    e.RemainingMilliseconds = _rules.at(e.Role).RetryMilliseconds;
    return false;
}

// Spends a distance budget along the route, across several corners if it lasts. At 1500 mm/s a
// step of 100 ms gives 0.15 m: a corner 0.1 m away is reached and 0.05 m goes towards the next.
void EmployeeAuthorityRuntime::Advance(EmployeeState& e, std::int32_t milliseconds) {
    float budget = static_cast<float>(e.SpeedMillimetersPerSecond) / 1000.0f * static_cast<float>(milliseconds) / 1000.0f;
    while (budget > 0.0f && !e.Route.empty()) {
        const EmployeePoint corner = e.Route.front();
        const float d = EmployeePoint::Distance(e.Position, corner);
        // A corner within the budget or closer than a millimetre is taken whole, which also avoids
        // dividing by a distance near zero.
        const float fraction = (d < 0.001f || d <= budget) ? 1.0f : budget / d;
        const EmployeePoint candidate{e.Position.X + fraction * (corner.X - e.Position.X),
                                      e.Position.Y + fraction * (corner.Y - e.Position.Y),
                                      e.Position.Z + fraction * (corner.Z - e.Position.Z)};
        // Position and route stay as they are when blocked. The flag stops further walking, and
        // once the retry time is over it makes the employee due for a new decision.
        if (!_world->CanWalk(e.Position, candidate)) {
            e.Reason = "路径受阻";
            e.NavigationBlocked = true;
            e.RemainingMilliseconds = _rules.at(e.Role).RetryMilliseconds;
            return;
        }
        const float dx = candidate.X - e.Position.X;
        const float dz = candidate.Z - e.Position.Z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // Too short a move gives no usable direction, so the old facing stays. Height is left out,
        // as facing is horizontal.
        if (length > 0.00001f) {
            e.FacingDirection = {dx / length, 0.0f, dz / length};
        }
        // The millimetre of tolerance snaps to the corner exactly and removes it, so rounding
        // cannot leave a tiny rest of the route. The budget may end just below zero, which stops
        // the loop.
        if (d <= budget + 0.001f) {
            e.Position = corner;
            e.Route.erase(e.Route.begin());
            budget -= d;
        } else {
            e.Position = candidate;
            budget = 0.0f;
        }
    }
}

// Keeps this employee from choosing the same target for five retry periods, for example 5000 ms
// with a retry time of 1000. Deferring again restarts the period, and other employees are not
// affected.
void EmployeeAuthorityRuntime::Defer(const EmployeeState& e, const std::string& targetId) {
    if (targetId.empty()) {
        return;
    }
    constexpr std::size_t MaximumDeferrals = 2048;
    if (_pickupRetryAfter.size() >= MaximumDeferrals) {
        // A full table gives up the entry closest to its end, the one that would have been free
        // soonest anyway.
        const auto earliest = std::min_element(_pickupRetryAfter.begin(), _pickupRetryAfter.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
        _pickupRetryAfter.erase(earliest);
    }
    _pickupRetryAfter[{e.Id, targetId}] =
        _simulationMilliseconds + 5 * static_cast<std::int64_t>(_rules.at(e.Role).RetryMilliseconds);
}

// Presence alone is enough, because Tick removes expired entries before any decision is made.
bool EmployeeAuthorityRuntime::Deferred(std::string_view employeeId, std::string_view targetId) const {
    return _pickupRetryAfter.contains(std::pair{std::string(employeeId), std::string(targetId)});
}

// Makes one decision for a cleaner: start cleaning, commit the cleaning, or choose new litter. No
// value means that only the roster copy changed; a plan means the world has to change in the same
// commit.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::Cleaner(EmployeeState& e, EmployeeSnapshot& next,
                                                                      const EmployeeRuleData& rule) {
    if (e.Paused || e.DismissRequested) {
        EmployeePlacement::ResetTask(e);
        if (e.DismissRequested) {
            return Dismiss(e, next);
        }
        return std::nullopt;
    }
    auto* cleaning = dynamic_cast<IEmployeeCleaningWorld*>(_world.get());
    if (cleaning == nullptr) {
        EmployeePlacement::ResetTask(e);
        e.Reason = "清洁服务未就绪";
        e.RemainingMilliseconds = rule.RetryMilliseconds;
        return std::nullopt;
    }
    // The deferral needs the litter id of the blocked task, so it comes before the reset.
    if (e.NavigationBlocked) {
        Defer(e, e.LitterId);
        EmployeePlacement::ResetTask(e);
    }
    auto litter = cleaning->Litter();
    const auto item = std::find_if(litter.begin(), litter.end(), [&](const auto& l) { return l.Id == e.LitterId; });
    if (item != litter.end() &&
        (e.Activity == EmployeeActivity::WalkingToLitter || e.Activity == EmployeeActivity::Cleaning)) {
        EmployeePoint point;
        // The point is worked out again on arrival, and within 0.2 m of it counts as being there.
        if (cleaning->TryCleanPoint(e.Position, *item, point) && EmployeePoint::Distance(point, e.Position) <= 0.2f) {
            // Cleaning takes two decisions. The first turns the employee to the litter and starts
            // the timer; the second comes when the timer has run out and plans the removal.
            if (e.Activity == EmployeeActivity::WalkingToLitter) {
                e.FacingDirection = {item->Position.X - e.Position.X, 0.0f, item->Position.Z - e.Position.Z};
                e.Reason = "清扫中";
                e.Activity = EmployeeActivity::Cleaning;
                e.RemainingMilliseconds = rule.CleanMilliseconds;
                return std::nullopt;
            }
            auto plan = cleaning->Clean(e);
            // The refused plan is still returned, so that Tick can show its detail as the reason;
            // the deferral makes the next search pass over this litter.
            if (!plan.Accepted()) {
                Defer(e, e.LitterId);
            }
            EmployeePlacement::ResetTask(e);
            return plan;
        }
        Defer(e, e.LitterId);
        EmployeePlacement::ResetTask(e);
    }
    EmployeePlacement::ResetTask(e);
    // Equal distances are settled by id, so the choice does not depend on the order in which the
    // world lists its litter.
    std::stable_sort(litter.begin(), litter.end(), [&](const EmployeeLitter& a, const EmployeeLitter& b) {
        const float da = EmployeePoint::Distance(e.Position, a.Position);
        const float db = EmployeePoint::Distance(e.Position, b.Position);
        return da != db ? da < db : a.Id < b.Id;
    });
    for (const auto& candidate : litter) {
        // Litter claimed by a paused or leaving colleague is free to take.
        const bool claimed = std::any_of(next.Employees.begin(), next.Employees.end(), [&](const EmployeeState& o) {
            return o.Id != e.Id && !o.Paused && !o.DismissRequested && o.LitterId == candidate.Id;
        });
        EmployeePoint point;
        // Move comes last because it changes the employee; the litter id is recorded only after it
        // succeeds. A reason left by a failed Move is replaced below the loop.
        if (Deferred(e.Id, candidate.Id) || claimed || !cleaning->TryCleanPoint(e.Position, candidate, point) ||
            !Move(e, point, EmployeeActivity::WalkingToLitter, "前往清扫")) {
            continue;
        }
        e.LitterId = candidate.Id;
        return std::nullopt;
    }
    e.Reason = litter.empty() ? "地面干净" : "等待可清扫垃圾";
    e.RemainingMilliseconds = rule.RetryMilliseconds;
    return std::nullopt;
}

// Plans the refund and takes the employee out of the roster copy, but only if the credit is
// accepted. Fractions of a cent are dropped: 999 paid at 50 percent returns 499. With no refund
// the plan is empty, and the shorter roster alone makes the change.
AuthorityCommandPlan EmployeeAuthorityRuntime::Dismiss(const EmployeeState& e, EmployeeSnapshot& next) {
    // Compares by division so that the check itself cannot overflow; the test for zero guards that
    // division.
    if (e.PaidCents != 0 && e.RefundPercent > std::numeric_limits<std::int64_t>::max() / e.PaidCents) {
        throw Foundation::OverflowError();
    }
    const std::int64_t refund = e.PaidCents * e.RefundPercent / 100;
    auto plan = refund != 0 ? Economy().PlanCredit("dismiss-" + e.Id, Economy::Shared::EconomyCurrencyId::Primary,
                                                   refund, Economy::Shared::EconomyTransactionReason::Refund, e.Id)
                            : AuthorityCommandPlan::AcceptNoChange();
    if (plan.Accepted()) {
        // The employee may be an element of the very list being erased from, so the id is copied
        // before elements shift.
        const std::string id = e.Id;
        std::erase_if(next.Employees, [&id](const EmployeeState& other) { return other.Id == id; });
    }
    return plan;
}

// Makes one decision on the roster copy. A bad position is dealt with before any role work, and an
// employee who is paused or leaving hands back a held box before anything else happens.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::Step(EmployeeState& e, EmployeeSnapshot& next) {
    const auto rule = WorkRule(e);
    // A pause normally freezes the employee as it is, but one with a cart goes on so that its
    // boxes can be handed back.
    if (e.Paused && !e.DismissRequested && !e.UsesCart) {
        return std::nullopt;
    }
    const auto* recovery = dynamic_cast<const IEmployeeRecoveryWorld*>(_world.get());
    // Someone standing where nobody can stand is moved to a free place at the entrance; if there
    // is none, the employee waits and tries again.
    if (recovery != nullptr && !recovery->IsStandingPositionValid(e.Position)) {
        EmployeePoint point;
        if (EmployeePlacement::TryFreeSpawn(*_world, next, e.Id, point)) {
            EmployeePlacement::ResetAtEntrance(e, point);
        } else {
            e.Reason = "店门口暂时无法到达";
        }
        e.RemainingMilliseconds = rule.RetryMilliseconds;
        return std::nullopt;
    }
    if (e.Role == EmployeeRole::Cleaner) {
        return Cleaner(e, next, rule);
    }
    if (e.Role == EmployeeRole::Picker) {
        return Picker(e, next, rule);
    }
    const bool restocker = e.Role == EmployeeRole::Restocker;
    const InventorySnapshotDto* inventory = &DecisionInventory();
    if (restocker) {
        // Must run before the box lookup, since it can fill in the box id from boxes the store
        // says this employee holds.
        RecoverCartTask(e, *inventory);
    }
    const auto* box = e.BoxId.empty() ? nullptr : EmployeeRestockRules::FindBox(*inventory, e.BoxId);
    // The box id is set while the employee is still on the way to the box, so only the store's
    // holder field tells whether it is carried.
    const bool held = box != nullptr && box->HeldByEmployeeId == e.Id;
    const bool working = !e.Paused && !e.DismissRequested;
    if (e.NavigationBlocked && !e.Route.empty() && (working || IsSafeBoxHandover(e))) {
        e.Route.clear();
        e.NavigationBlocked = false;
        // With a box in hand the employee keeps it and decides anew. A restocker without one
        // defers that box and drops the task, so it does not walk straight back to the same
        // obstacle.
        if (held || !restocker) {
            e.Activity = EmployeeActivity::Idle;
        } else {
            Defer(e, e.BoxId);
            EmployeePlacement::ResetTask(e);
        }
    }
    if (working) {
        if (e.Role == EmployeeRole::Cashier) {
            return Cashier(e, next, rule);
        }
        if (e.Role == EmployeeRole::Security) {
            e.Reason = "看家巡逻";
            e.Activity = EmployeeActivity::Idle;
            return std::nullopt;
        }
        if (restocker) {
            return Restocker(e, next, rule, *inventory);
        }
        return std::nullopt;
    }
    // Dismissal is not reached while a box is held; it follows in a later decision, once the box
    // has been handed back.
    if (held) {
        return HandBack(e, rule, *box, *inventory);
    }
    EmployeePlacement::ResetTask(e);
    if (!e.DismissRequested) {
        return std::nullopt;
    }
    return Dismiss(e, next);
}

// The flag blocks further decisions and saving while the plan waits. If queueing throws, it is
// cleared again, or the runtime would stay blocked.
void EmployeeAuthorityRuntime::Queue(const std::string& cause, const AuthorityCommandPlan& plan) {
    _pending = true;
    try {
        _server->Commands().EnqueueSystemPlan(cause, plan);
    } catch (...) {
        _pending = false;
        throw;
    }
}

// Each step counts down timers and walks every employee who may move, then queues at most one
// plan. While a plan is pending, walking goes on but decisions stop.
void EmployeeAuthorityRuntime::Tick(std::int32_t milliseconds) {
    if (_server == nullptr || !_world->Ready()) {
        return;
    }
    const std::int32_t step = std::max(0, milliseconds);
    _simulationMilliseconds += step;
    std::erase_if(_pickupRetryAfter, [this](const auto& entry) {
        return entry.second <= _simulationMilliseconds || _state.Find(entry.first.first) == nullptr;
    });
    const auto* curbside = dynamic_cast<const IEmployeeCurbsideWorld*>(_world.get());
    // The outer optional tells whether the order was fetched in this step, the inner one whether
    // there is an order. It is fetched at most once, and only when a picker is in the roster.
    std::optional<std::optional<Curbside::Shared::CurbsideState>> order;
    const auto taskCurrent = [&](const EmployeeState& e) {
        if (e.Role != EmployeeRole::Picker || curbside == nullptr) {
            return true;
        }
        if (!order) {
            order = curbside->Order();
        }
        return PickerTaskCurrent(e, *order);
    };
    for (auto& e : _state.Employees) {
        e.RemainingMilliseconds = std::max(0, e.RemainingMilliseconds - step);
        if (taskCurrent(e) && !e.Route.empty() && !e.NavigationBlocked && e.RemainingMilliseconds == 0 &&
            (!e.Paused || e.DismissRequested || (e.UsesCart && IsSafeBoxHandover(e)))) {
            Advance(e, step);
        }
    }
    // Poses go out before the checks that can end the step, so movement stays visible while a plan
    // is pending.
    PublishPose();
    // Drops the inventory kept from an earlier step, so that decisions read the current store.
    _decisionInventory.reset();
    if (_pending || !_server->Commands().HasSystemSimulationCapacity(1, CommitLimitBytes)) {
        return;
    }
    const auto retirement = PlanGuardTrainingRetirement();
    if (!retirement.Accepted()) {
        return;
    }
    // A retirement that has something to commit takes this step's one plan, so employee decisions
    // wait.
    if (!retirement.Events().empty()) {
        Queue("guard-training-retirement-" + std::to_string(_state.Revision), retirement);
        return;
    }
    const std::size_t n = _state.Employees.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Goes round the roster from the cursor: with three employees and the cursor at 2, the
        // order is 2, 0, 1.
        const std::size_t index = (_cursor + i) % n;
        auto& current = _state.Employees[index];
        const bool trialExpired = CouponTrialExpired(current);
        const bool overrideExpired = TrialOverrideExpired(current);
        // A player at the station interrupts the cashier even if its timer is still running. One
        // already waiting for the player is left out, or it would be interrupted again at every
        // step.
        bool playerTookStation = false;
        if (current.Role == EmployeeRole::Cashier && current.Activity != EmployeeActivity::WaitingForPlayer &&
            !current.StationId.empty()) {
            for (const auto& station : _world->Stations()) {
                playerTookStation = playerTookStation || (station.Id == current.StationId && station.PlayerOccupied);
            }
        }
        const bool currentTask = taskCurrent(current);
        const bool due = current.RemainingMilliseconds == 0 &&
                         (current.Route.empty() || current.NavigationBlocked ||
                          ((current.Paused || current.DismissRequested) && !IsSafeBoxHandover(current)));
        if (currentTask && !trialExpired && !overrideExpired && !playerTookStation && !due) {
            continue;
        }
        // Decisions work on a copy, so a rejected or oversized change leaves the live roster
        // alone.
        EmployeeSnapshot next = _state.Copy();
        auto& e = next.Employees[index];
        if (trialExpired) {
            // An expired trial takes the same path as a dismissal; clearing the route and the
            // timer lets it start at once.
            e.DismissRequested = true;
            e.Route.clear();
            e.RemainingMilliseconds = 0;
        }
        if (overrideExpired) {
            e.TrialOverrideLevel = 0;
            e.TrialOverrideUntilUtc = 0;
        }
        if (!currentTask) {
            EmployeePlacement::ResetTask(e);
        }
        if (playerTookStation) {
            e.Route.clear();
            e.NavigationBlocked = false;
            e.RemainingMilliseconds = 0;
        }
        auto dependency = Step(e, next);
        // A refusal becomes the visible reason, cut to the permitted length, and is then dropped
        // so that the roster change can commit without it.
        if (dependency && !dependency->Accepted()) {
            e.Reason = std::string(Shared::EmployeeText::TruncateUtf16(dependency->Detail(), Shared::EmployeeWire::MaximumReasonUnits));
            e.RemainingMilliseconds = _rules.at(e.Role).RetryMilliseconds;
            dependency.reset();
        }
        if (index < next.Employees.size() && next.Employees.size() == n) {
            EmployeePoint apart;
            if (EmployeePlacement::TrySeparation(*_world, e, next, apart)) {
                // Move replaces the reason, so the old one is passed back in and stepping aside
                // does not alter the shown status.
                const auto reason = e.Reason;
                Move(e, apart, EmployeeActivity::Idle, reason);
            }
        }
        // Leaves the timer out of the comparison; otherwise each renewed wait would count as a
        // change and cause a commit.
        auto withoutTimer = [](EmployeeState copy) {
            copy.RemainingMilliseconds = 0;
            return Json::Write(copy);
        };
        const bool changed = next.Employees.size() != n ||
                             (dependency && (!dependency->Events().empty() || !dependency->IsNoMutation())) ||
                             (index < next.Employees.size() && withoutTimer(e) != withoutTimer(current));
        if (!changed) {
            // Nothing is committed, but the new wait has to be kept, or the employee would be due
            // again at the next step. The loop then tries the next one.
            current.RemainingMilliseconds = next.Employees[index].RemainingMilliseconds;
            continue;
        }
        auto plan = Change(std::move(next), dependency ? &*dependency : nullptr);
        if (!plan.Accepted()) {
            return;
        }
        const std::string cause = "employees-" + std::to_string(_state.Revision + 1);
        if (PlanBytes(plan, cause) > static_cast<std::size_t>(CommitLimitBytes)) {
            return;  // too large for one commit: the decision waits rather than faulting the host
        }
        // Moves past the employee just served so that the others get their turn. The early returns
        // above leave the cursor alone, and the search starts from the same place next time.
        _cursor = (index + 1) % std::max<std::size_t>(1, n);
        Queue(cause, plan);
        return;
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
