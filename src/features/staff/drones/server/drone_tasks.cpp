// The drone's tasks: handling a box, following a flight, finding the next job, going home and recovering.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/staff/drones/server/drone_authority.hpp"

namespace Quorvane::Pellowick::Features::Drones::Server {

using Shared::DroneNotice;
using Shared::DronePhase;
using Shared::DroneWire;

namespace {

// How far a box may lie from the recorded pickup point before the job is given up: 0.2 m is
// accepted, 0.3 m is not.
constexpr double BoxMovedMetres = 0.25;
constexpr double SlotMovedMetres = 0.05;
constexpr double HomeMetres = 0.03;
DronePoint Raised(const DronePoint& p, float by) { return {p[0], p[1] + by, p[2]}; }

}  // namespace

// Handles the phases RunPhase does not treat itself. The job is checked again on each call, before
// any waiting or flying, because boxes and slots can change between steps. Each branch that queues
// a change returns, so a step queues no second one.
void DroneAuthority::RunTask(const DronePoint& home, bool available) {
    const auto phase = _state.Phase;
    DronePoint approach;
    DronePoint destination;
    // A drone switched off with a box in its grip carries on until the box is set down; switched
    // off with nothing held, it turns home.
    if (_state.Enabled || _state.Carrying) {
        if (phase == DronePhase::ToBox || phase == DronePhase::Grip) {
            DronePoint box;
            if (!_world->TryBox(_state.BoxId, box) ||
                (_pickup && DroneWire::Distance(box, *_pickup) > BoxMovedMetres) ||
                !_world->TrySlot(_state.SlotId, approach, destination)) {
                SeekOrReturn(home, DroneNotice::None);
                return;
            }
        }
    } else if (phase != DronePhase::Return) {
        ReturnHome(home, DroneNotice::None);
        return;
    }
    // The box is already held here, so a lost slot leads to Recover, which looks for a place to
    // store it, and not to SeekOrReturn.
    if (phase == DronePhase::ToRack && !_world->TrySlot(_state.SlotId, approach, destination)) {
        Recover();
        return;
    }
    if (phase == DronePhase::Place) {
        if (!_world->TrySlot(_state.SlotId, approach, destination) ||
            DroneWire::Distance(destination, _state.BoxDestination) > SlotMovedMetres) {
            Recover();
            return;
        }
        if (_state.Remaining > 0) {
            return;
        }
        // The slot was compared with BoxDestination just above, so the box is set down where the
        // drone lined up for it. A refused plan leaves the drone carrying.
        auto drop = _world->Drop(_state.PadId, _state.BoxId, _state.SlotId, destination);
        if (!drop.Accepted()) {
            Recover();
            return;
        }
        // Queued with the drop plan, so the box leaves the drone's state along with the
        // inventory's change. A drone switched off during the haul goes home from here.
        auto next = Next(_state.Enabled ? DronePhase::Seeking : DronePhase::Return);
        next.Carrying = false;
        next.BoxId.clear();
        next.SlotId.clear();
        DroneRoute route;
        if (!_state.Enabled) {
            _world->TryRoute(_state.Position, home, false, "", route);
        }
        Queue(next, drop, route, false, false);
        return;
    }
    if (phase == DronePhase::Grip) {
        if (_state.Remaining > 0) {
            return;
        }
        DroneRoute route;
        // The loaded route is found before the pickup is asked for, so a box with no way to its
        // slot stays where it is. The route ignores the box itself, which would otherwise stand in
        // its own way.
        if (!_world->TrySlot(_state.SlotId, approach, destination) ||
            !_world->TryRoute(_state.Position, approach, true, _state.BoxId, route)) {
            SeekOrReturn(home, DroneNotice::Blocked);
            return;
        }
        DronePoint box = _pickup.value_or(_state.Position);
        auto pickup = _world->Pickup(_state.PadId, _state.BoxId, box);
        if (!pickup.Accepted()) {
            SeekOrReturn(home, DroneNotice::None);
            return;
        }
        auto next = Next(DronePhase::ToRack);
        next.Carrying = true;
        next.BoxDestination = destination;
        Queue(next, pickup, route, false, false);
        return;
    }
    // A held flight is not followed. Once the retry time is over, a new route is sought to the
    // same last point, and the phase stays as it is. If there is none, a loaded drone recovers and
    // an empty one drops the job.
    if (_state.Flight && _state.Flight->Held) {
        if (_retry > 0) {
            return;
        }
        _retry = _rules.RetryMilliseconds;
        if (_escaping) {
            ReturnHome(home, DroneNotice::Blocked);
            return;
        }
        DroneRoute route;
        if (!_world->TryRoute(_state.Position, _state.Flight->Points.back(), _state.Carrying, _state.BoxId, route)) {
            if (_state.Carrying) {
                Recover();
            } else {
                SeekOrReturn(home, DroneNotice::None);
            }
            return;
        }
        Queue(Next(phase), std::nullopt, route, false, false);
        return;
    }
    if (FlightFinished()) {
        if (phase == DronePhase::Return) {
            if (DroneWire::Distance(_state.Position, home) <= HomeMetres) {
                Queue(Next(DronePhase::Docked), std::nullopt, {}, false, false);
                return;
            }
            // The flight ended away from the pad, as an escape route can. A drone fit for work
            // looks for a job from where it is; otherwise the way home is tried again, once per
            // retry time.
            if (_retry > 0) {
                return;
            }
            _retry = _rules.RetryMilliseconds;
            if (_state.Enabled && available && !_state.RechargeRequired) {
                FindNext(home, available);
            } else {
                ReturnHome(home, DroneNotice::Blocked);
            }
            return;
        }
        if (phase == DronePhase::Recover) {
            if (_retry <= 0) {
                Recover();
            }
            return;
        }
        if (phase == DronePhase::ToRack) {
            auto next = Next(DronePhase::Place);
            const double dx = static_cast<double>(_state.BoxDestination[0]) - _state.Position[0];
            const double dz = static_cast<double>(_state.BoxDestination[2]) - _state.Position[2];
            // Degrees from the +z axis towards +x, the arguments being (dx, dz): a destination
            // straight along +x gives 90, one along -z gives 180.
            next.Yaw = static_cast<float>(std::atan2(dx, dz) * 180.0 / std::numbers::pi);
            next.Remaining = _rules.PlaceMilliseconds;
            Queue(next, std::nullopt, {}, false, false);
            return;
        }
    }
    // False means the way was blocked and a change is already queued, so nothing more may be
    // decided in this step.
    if (!FollowFlight(true)) {
        return;
    }
    if (phase == DronePhase::ToBox && FlightFinished()) {
        auto next = Next(DronePhase::Grip);
        next.Remaining = _rules.GripMilliseconds;
        Queue(next, std::nullopt, {}, false, false);
    }
}

// Moves the drone to where the flight should be at Clock, provided the whole way there is clear.
// On a blocked way position, yaw and _corner stay as they were. True also covers having no flight.
bool DroneAuthority::FollowFlight(bool mayQueue) {
    if (!_state.Flight) {
        return true;
    }
    const auto& flight = *_state.Flight;
    float yaw = _state.Yaw;
    std::int32_t corner = 0;
    const auto at = flight.Sample(_state.Clock, yaw, corner);
    const bool escapeStep = _escaping && !_state.Carrying && _escape;
    DronePoint from = _state.Position;
    bool clear = true;
    // Tests each leg round the corners passed since the last step, not the straight line across
    // them. With _corner 1 and corner 3 the legs end at Points[1], Points[2] and the sampled
    // point.
    for (std::int32_t i = _corner; clear && i <= corner; ++i) {
        const auto& to = i < corner ? flight.Points[static_cast<std::size_t>(i)] : at;
        clear = escapeStep ? _escape->ClearEscapeStep(from, to)
                           : _world->ClearStep(from, to, _state.Carrying, _state.BoxId);
        from = to;
    }
    if (clear) {
        _state.Position = at;
        _state.Yaw = yaw;
        _state.Speed = flight.Speed;
        _corner = corner;
        return true;
    }
    if (mayQueue) {
        auto next = Next(_state.Phase);
        next.Notice = DroneNotice::Blocked;
        // The corners not yet reached. The min keeps the start within the list when all are
        // passed; the last point then stands in, so the queued route has a point to aim for.
        const DroneRoute rest(
            flight.Points.begin() + std::min<std::size_t>(static_cast<std::size_t>(_corner), flight.Points.size()),
            flight.Points.end());
        _retry = _rules.RetryMilliseconds;
        Queue(next, std::nullopt, rest.empty() ? DroneRoute{flight.Points.back()} : rest, true, _escaping);
    }
    return false;
}

// Tries for a job first, then hovers, goes home or escapes, depending on phase and notice. An
// empty battery or RechargeRequired overrides all of these.
void DroneAuthority::FindNext(const DronePoint& home, bool available) {
    if (_state.RechargeRequired || _state.Battery <= 0.0f) {
        ReturnHome(home, DroneNotice::None);
        return;
    }
    auto notice = DroneNotice::None;
    if (available && _state.Enabled) {
        if (const auto job = _world->FindJob(_state.Position, notice)) {
            DroneRoute route;
            if (_world->TryRoute(_state.Position, Raised(job->Pickup, _rules.LiftOffset), false, job->BoxId, route)) {
                // Kept so that RunTask can tell whether the box has moved since the job was
                // chosen.
                _pickup = job->Pickup;
                auto next = Next(DronePhase::ToBox);
                next.BoxId = job->BoxId;
                next.SlotId = job->SlotId;
                next.BoxDestination = job->Destination;
                Queue(next, std::nullopt, route, false, false);
                return;
            }
            notice = DroneNotice::Blocked;
        }
    }
    // A seeking drone hovers while jobs are blocked, or for as long as Remaining lasts when there
    // are none. Full racks send it home straight away.
    if (_state.Phase == DronePhase::Seeking && available && _state.Enabled &&
        (notice == DroneNotice::Blocked || (notice == DroneNotice::None && _state.Remaining > 0))) {
        Notice(notice);
        _retry = _rules.RetryMilliseconds;
        return;
    }
    if (!DroneWire::AtPad(_state)) {
        ReturnHome(home, notice);
        return;
    }
    DroneRoute route;
    // A drone at its pad that found no reachable job may leave by an escape route. The phase is
    // Return, so when that flight ends RunTask calls FindNext from the new place.
    if (_state.Enabled && available && _escape && _escape->TryEscapeRoute(_state.Position, route) && !route.empty()) {
        auto next = Next(DronePhase::Return);
        next.Notice = notice;
        Queue(next, std::nullopt, route, false, true);
        _retry = _rules.RetryMilliseconds;
        return;
    }
    Notice(notice);
}

void DroneAuthority::ReturnHome(const DronePoint& home, DroneNotice notice) {
    auto next = Next(DronePhase::Return);
    next.BoxId.clear();
    next.SlotId.clear();
    next.Notice = notice;
    DroneRoute route;
    bool escaping = false;
    if (!_world->TryRoute(_state.Position, home, false, "", route)) {
        // A failed search may have left points behind, so the route is emptied before the escape
        // is tried and again if that fails. With neither, the drone stays put, Blocked, until the
        // next retry.
        route.clear();
        if (_escape && _escape->TryEscapeRoute(_state.Position, route) && !route.empty()) {
            escaping = true;
        } else {
            route.clear();
            next.Notice = DroneNotice::Blocked;
        }
    }
    Queue(next, std::nullopt, route, false, escaping);
    _retry = _rules.RetryMilliseconds;
}

void DroneAuthority::SeekOrReturn(const DronePoint& home, DroneNotice notice) {
    if (!_state.Enabled || _state.RechargeRequired || _state.Battery <= 0.0f) {
        ReturnHome(home, DroneNotice::None);
        return;
    }
    auto next = Next(DronePhase::Seeking);
    if (!next.Carrying) {
        next.BoxId.clear();
        next.SlotId.clear();
    }
    next.Notice = notice;
    // Hover time allowed without a job: a retry time of 500 gives 1500 ms, one of 30000 is capped
    // at 60000.
    next.Remaining = std::min(60000, 3 * _rules.RetryMilliseconds);
    Queue(next, std::nullopt, {}, false, false);
    _retry = 0;
}

// Starts from a Blocked state with no route and turns it into ToRack once storage is found. With
// _cargo another slot may be chosen, so SlotId is replaced; without it the present slot alone is
// tried. If both fail, RunTask calls this again after the retry time.
void DroneAuthority::Recover() {
    _retry = _rules.RetryMilliseconds;
    auto next = Next(DronePhase::Recover);
    next.Notice = DroneNotice::Blocked;
    next.BoxDestination = {999.0f, 999.0f, 999.0f};
    DroneRoute route;
    if (_cargo) {
        Shared::DroneCargoStorageRoute found;
        if (_cargo->FindCargoStorage(_state.Position, _state.BoxId, _state.SlotId, found) ==
                Shared::DroneCargoStorageSearchResult::Found &&
            DroneWire::Point(found.Destination)) {
            next.Phase = DronePhase::ToRack;
            next.Notice = DroneNotice::None;
            next.SlotId = found.SlotId;
            next.BoxDestination = found.Destination;
            route = found.Points;
        }
    } else {
        DronePoint approach;
        DronePoint destination;
        if (_world->TrySlot(_state.SlotId, approach, destination) &&
            _world->TryRoute(_state.Position, approach, true, _state.BoxId, route)) {
            next.Phase = DronePhase::ToRack;
            next.Notice = DroneNotice::None;
            next.BoxDestination = destination;
        } else {
            route.clear();
        }
    }
    Queue(next, std::nullopt, route, false, false);
}

void DroneAuthority::Notice(DroneNotice notice) {
    // An unchanged notice queues nothing, so repeated retries do not each produce a change.
    if (_state.Notice != notice) {
        auto next = _state.Copy();
        next.Notice = notice;
        Queue(next, std::nullopt, {}, false, false);
    }
}

}  // namespace Quorvane::Pellowick::Features::Drones::Server
