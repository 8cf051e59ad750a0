// The drone's phase machine: what one host simulation step does to a drone.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/staff/drones/server/drone_authority.hpp"

#include "core/server/commands/authority_commit_limit.hpp"

namespace Quorvane::Pellowick::Features::Drones::Server {

using Shared::DroneNotice;
using Shared::DronePhase;
using Shared::DroneState;
using Shared::DroneWire;

namespace {

// Charging counts the battery as full from here up, so float rounding cannot hold the drone just
// short of 1.
constexpr float FullBattery = 0.999999f;

bool Flies(DronePhase phase) noexcept {
    return phase == DronePhase::ToBox || phase == DronePhase::ToRack || phase == DronePhase::Return ||
           phase == DronePhase::Recover;
}

DronePoint Raised(const DronePoint& p, float by) { return {p[0], p[1] + by, p[2]}; }

}  // namespace

// A queued change sets _pending, and until it commits a step returns at once without moving Clock,
// battery or timers.
void DroneAuthority::Tick(std::int64_t milliseconds) {
    if (milliseconds < 1 || !_server->SessionActive() || _pending) {
        return;
    }
    // Decides beside other features' queued plans: its own change is never more than one, its commit checks the
    // revision, and the inventory's plan it carries checks its own.
    const bool decide = Commands::HasRoomForSystemPlan(_server->Commands());
    std::string padId;
    DronePoint home;
    bool available = false;
    const bool hasPad = _world->TryPad(padId, home, available);
    // Checked before time advances, so no phase works with another pad's home point. Without room
    // in the queue the step ends here and the next one meets the same mismatch.
    if (!hasPad || padId != _state.PadId) {
        if (decide) {
            TickPadChange(hasPad, padId, home);
        }
        return;
    }
    if (decide && TickUnlimitedBattery()) {
        return;
    }
    AdvanceInPlace(milliseconds);
    if (!decide) {
        // Only moving on along a clear flight; every decision waits for room in the system plan queue.
        if (Flies(_state.Phase) && _state.Flight && !_state.Flight->Held && !FlightFinished()) {
            // With false a blocked step queues nothing: the drone keeps its position and the next
            // step tests the way again.
            FollowFlight(false);
        }
        return;
    }
    RunPhase(home, available);
}

bool DroneAuthority::TickPadChange(bool hasPad, const std::string& padId, const DronePoint& home) {
    if (!hasPad) {
        if (_state.PadId.empty()) {
            return false;
        }
        // Goes into Queue together with the fresh state. The box is released LiftOffset below the
        // drone: at height 2.5 with an offset of 0.5, that is 2.0.
        std::optional<Plan_> release;
        if (_state.Carrying) {
            // The box goes down through the inventory before the drone forgets it.
            auto plan = _world->Release(_state.PadId, _state.BoxId, Raised(_state.Position, -_rules.LiftOffset));
            if (!plan.Accepted()) {
                return true;  // tried again on the next step
            }
            release = std::move(plan);
        }
        Queue(Fresh("", {0.0f, 0.0f, 0.0f}, false), release, {}, false, false);
        return true;
    }
    const bool enabled = _second && CouponLevel && CouponLevel() > 0;
    Queue(Fresh(padId, home, enabled), std::nullopt, {}, false, false);
    return true;
}

// WorkSeconds 0 marks a battery that does not run down. The state is pinned to a full level with
// rate 0; once that holds outside Charging, this returns false and the step goes on.
bool DroneAuthority::TickUnlimitedBattery() {
    const auto tier = ResolveBatteryTier ? ResolveBatteryTier() : std::nullopt;
    if (!tier || tier->WorkSeconds != 0) {
        return false;
    }
    if (_state.Battery == 1.0f && _state.BatteryRate == 0.0f && !_state.RechargeRequired &&
        _state.Phase != DronePhase::Charging) {
        return false;
    }
    auto next = _state.Copy();
    // Charging has no purpose now, so the drone docks. One flying home merely to recharge goes
    // back to seeking, unless it is switched off or carries a box.
    if (next.Phase == DronePhase::Charging) {
        next = Next(DronePhase::Docked);
    } else if (next.Phase == DronePhase::Return && next.RechargeRequired && next.Enabled && !next.Carrying) {
        next = Next(DronePhase::Seeking);
    }
    next.RechargeRequired = false;
    next.Battery = 1.0f;
    next.BatteryRate = 0.0f;
    QueueDirect(next, std::nullopt);
    return true;
}

// A change that keeps the flight as it is (no new route).
void DroneAuthority::QueueDirect(const DroneState& next, const std::optional<Plan_>& dependency) {
    auto plan = Change(next, dependency);
    const auto cause = "drone-" + next.PadId + "-" + std::to_string(_state.Revision + 1);
    _queued = next;
    _pending = true;
    auto commit = [this, inner = plan.Commit()] {
        // Both marks are cleared before the inner commit runs, so it finds nothing pending. _retry
        // ends at 0 so the next step need not wait.
        _queued.reset();
        _pending = false;
        inner();
        _retry = 0;
    };
    _server->Commands().EnqueueSystemPlan(cause, Plan_::Accept(std::move(commit), plan.Events()));
}

void DroneAuthority::AdvanceInPlace(std::int64_t milliseconds) {
    // Sampled while the state still holds the old Clock: from 1000 with a 50 ms step, the level is
    // asked for at 1050. RechargeRequired is not cleared here when the level rises again.
    _state.Battery = DroneWire::SampleBattery(_state, _state.Clock + milliseconds);
    if (_state.Battery <= 0.0f) {
        _state.RechargeRequired = true;
    }
    _retry -= milliseconds;
    _state.Clock += milliseconds;
    _state.Remaining = static_cast<std::int32_t>(std::max<std::int64_t>(0, _state.Remaining - milliseconds));
    UpdateObstacleRecovery(milliseconds);
}

// Adds up unbroken Blocked time and turns the bypass on at the limit. The bypass outlasts the
// notice: it ends when the drone is at its pad and is either switched off or no longer Blocked.
void DroneAuthority::UpdateObstacleRecovery(std::int64_t milliseconds) {
    if (DroneWire::AtPad(_state) && (!_state.Enabled || _state.Notice != DroneNotice::Blocked)) {
        ResetObstacleRecovery();
        return;
    }
    if (_bypass) {
        return;
    }
    if (_state.Notice != DroneNotice::Blocked) {
        _blocked = 0;
        return;
    }
    _blocked = static_cast<std::int32_t>(std::min<std::int64_t>(ObstacleRecoveryMilliseconds, _blocked + milliseconds));
    if (_blocked >= ObstacleRecoveryMilliseconds && _obstacles) {
        _bypass = true;
        _obstacles->SetObstacleBypass(true);
        // Lets a held flight look for a new route in this same step. The escape ends too, or
        // RunTask would answer the held flight with ReturnHome.
        _retry = 0;
        if (_escaping && _escape) {
            _escape->EndEscape();
        }
        _escaping = false;
    }
}

void DroneAuthority::ResetObstacleRecovery() {
    _blocked = 0;
    if (_bypass && _obstacles) {
        _obstacles->SetObstacleBypass(false);
    }
    _bypass = false;
}

bool DroneAuthority::FlightFinished() const {
    return !_state.Flight || _corner >= static_cast<std::int32_t>(_state.Flight->Points.size());
}

void DroneAuthority::RunPhase(const DronePoint& home, bool available) {
    switch (_state.Phase) {
        case DronePhase::Docked:
            _state.Position = home;
            _state.Speed = 0.0f;
            if (!available) {
                return;
            }
            if (_state.Battery < 1.0f && ResolveBatteryTier) {
                Queue(Next(DronePhase::Charging), std::nullopt, {}, false, false);
            } else if (_state.Enabled && _retry <= 0) {
                _retry = _rules.RetryMilliseconds;
                FindNext(home, true);
            }
            return;
        case DronePhase::Seeking:
            // Waits just while the drone could work and the retry time runs. Switched off or in
            // need of charge, it goes to FindNext without delay.
            if (!(_state.Enabled && !_state.RechargeRequired && _retry > 0)) {
                FindNext(home, available);
            }
            return;
        case DronePhase::Charging: {
            _state.Position = home;
            _state.Speed = 0.0f;
            if (!available) {
                Queue(Next(DronePhase::Docked), std::nullopt, {}, false, false);
                return;
            }
            if (_state.Battery >= FullBattery) {
                auto next = Next(DronePhase::Docked);
                next.RechargeRequired = false;
                // Exactly 1, because Docked sends a lower level back to Charging.
                next.Battery = 1.0f;
                Queue(next, std::nullopt, {}, false, false);
                _retry = 0;
                return;
            }
            const auto tier = ResolveBatteryTier ? ResolveBatteryTier() : std::nullopt;
            // Battery share per millisecond: 100 ChargeSeconds give 1 / 100000 = 0.00001; no tier
            // or 0 seconds gives 0. The tolerance below keeps rounding from queuing Charging again
            // on each step.
            const double rate = tier && tier->ChargeSeconds > 0 ? 1.0 / (tier->ChargeSeconds * 1000.0) : 0.0;
            if (std::fabs(rate - _state.BatteryRate) > 0.000000001) {
                Queue(Next(DronePhase::Charging), std::nullopt, {}, false, false);
            } else if (!_state.RechargeRequired && _state.Enabled && _retry <= 0) {
                // A partly charged drone may leave for work, while one that ran flat has
                // RechargeRequired set and stays until full.
                _retry = _rules.RetryMilliseconds;
                FindNext(home, available);
            }
            return;
        }
        default:
            RunTask(home, available);
    }
}

}  // namespace Quorvane::Pellowick::Features::Drones::Server
