/*
 * Moves customers about by id: each walker holds its last order and, where the world grants one, a
 * navigation agent that does the walking. Add, Apply and Retire pass orders through ApplyOrder,
 * which sets the target and asks for a path; Tick then watches arrival, stalls, recovery and
 * turning, but does not step the world itself. A walker without an agent is moved in a straight
 * line by this code. `_retiring` must match the number of walkers flagged as retiring, and
 * `_erasures` must change with each erasure, or the lookup hint would dangle.
 */
#include "features/customers/walking/customer_walking.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

namespace {

constexpr float MinimumSpeed = 0.01f;
constexpr float MaximumSpeed = 20.0f;
// std::clamp would hand NaN back, hence the finite test first. A speed of 0 becomes 0.01, so an
// order stops a walker through MayWalk or Interrupted, not through its speed.
float ClampSpeed(float speed) { return std::isfinite(speed) ? std::clamp(speed, MinimumSpeed, MaximumSpeed) : 1.2f; }

float HorizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

float SquaredLength(Vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// fmod keeps the sign of its input, so negative results need the added turn: -90 gives 270, 450
// gives 90.
float Wrap(float degrees) {
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

bool Positive(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

CustomerWalking::CustomerWalking(Navigation::NavigationWorld& world, CustomerWalkingSettings settings)
    : _world(world), _settings(settings) {
    // Of the distances, SpawnPlacementRadius alone may be 0. Positive also refuses NaN and
    // infinity, which a plain `<= 0` test would let through.
    if (!Positive(settings.ArrivalDistance) || !Positive(settings.Acceleration) ||
        !Positive(settings.TurnSpeedDegrees) || !Positive(settings.TargetResolveRadius) ||
        !std::isfinite(settings.SpawnPlacementRadius) || settings.SpawnPlacementRadius < 0.0f ||
        settings.WideRecoveryAfterAttempts < 1 || settings.WideRelocationAfterRetries < 1) {
        throw Foundation::ArgumentOutOfRangeError(
            "settings", "Walking distances, acceleration and turn speed must be positive, retry counts at least 1.");
    }
    const int staff = world.Areas().IndexOf("StaffOnly");
    // Agents, nearest-point lookups and path searches share this mask, so they agree on where a
    // customer may go.
    _publicAreas = Navigation::AllAreas & ~Navigation::AreaBit(staff);
}

// The agents live in the world, not in the walkers, so they are handed back here; the world must
// outlive this object.
CustomerWalking::~CustomerWalking() { Clear(); }

Navigation::AgentParams CustomerWalking::ParamsFor(float speed) const {
    return Navigation::AgentParams{.Speed = ClampSpeed(speed),
                                   .Acceleration = _settings.Acceleration,
                                   .StoppingDistance = _settings.ArrivalDistance,
                                   .Areas = _publicAreas};
}

// With no public ground within the radius the raw point comes back, so a target is not guaranteed
// to be reachable.
Vec3 CustomerWalking::ResolveTarget(Vec3 point) const {
    const auto nearest = _world.FindNearest(point, _settings.TargetResolveRadius, _publicAreas);
    return nearest ? nearest->Position : point;
}

// ---- Walkers ----

void CustomerWalking::Add(std::string_view id, Vec3 position, const WalkOrder& order) {
    // A known id stays where it is and `position` is ignored. A retiring walker becomes active
    // again, which must also lower the count.
    if (const auto found = _walkers.find(id); found != _walkers.end()) {
        Walker& walker = found->second;
        if (walker.Retiring) {
            walker.Retiring = false;
            --_retiring;
        }
        ApplyOrder(walker, order);
        return;
    }
    Walker walker;
    const auto nearest = _world.FindNearest(position, _settings.SpawnPlacementRadius, _publicAreas);
    const Vec3 place = nearest ? nearest->Position : position;
    try {
        walker.Agent = _world.AddAgent(place, ParamsFor(order.Speed));
    } catch (const Foundation::InvalidOperationError&) {
        walker.Agent.reset();  // the world's area masks are used up by others: walk without an agent
    }
    walker.Position = place;
    walker.ProgressPosition = place;
    const Vec3 ahead = order.Target - place;
    // Yaw is 0 towards +z and 90 towards +x. A target almost underfoot gives no usable heading, so
    // the yaw keeps its default.
    if (ahead.x * ahead.x + ahead.z * ahead.z > 0.001f) {
        walker.YawDegrees = Wrap(glm::degrees(std::atan2(ahead.x, ahead.z)));
    }
    const auto [placed, inserted] = _walkers.emplace(std::string(id), std::move(walker));
    (void)inserted;
    ApplyOrder(placed->second, order);
}

// An order for a retiring walker is ignored; Add is the call that brings one back.
void CustomerWalking::Apply(std::string_view id, const WalkOrder& order) {
    if (const auto found = _walkers.find(id); found != _walkers.end() && !found->second.Retiring) {
        ApplyOrder(found->second, order);
    }
}

void CustomerWalking::Retire(std::string_view id, std::optional<Vec3> exit) {
    const auto found = _walkers.find(id);
    if (found == _walkers.end()) {
        return;
    }
    if (!exit) {
        Remove(id);
        return;
    }
    Walker& walker = found->second;
    // Retiring twice counts once, though the timers below start again with the new exit.
    if (!walker.Retiring) {
        walker.Retiring = true;
        ++_retiring;
    }
    walker.RetiringLifetimeSeconds = 0.0f;
    walker.RetiringStalledSeconds = 0.0f;
    walker.RetiringProgressPosition = PositionOf(walker);
    WalkOrder order;
    order.Target = *exit;
    order.Speed = walker.Order.Speed;
    walker.HasTarget = false;  // always a new walk
    ApplyOrder(walker, order);
}

void CustomerWalking::Remove(std::string_view id) {
    const auto found = _walkers.find(id);
    if (found == _walkers.end()) {
        return;
    }
    if (found->second.Agent) {
        _world.RemoveAgent(*found->second.Agent);
    }
    if (found->second.Retiring) {
        --_retiring;
    }
    _walkers.erase(found);
    // Tells FindWalker that its remembered iterator may point at an erased walker.
    ++_erasures;
}

void CustomerWalking::Clear() {
    for (auto& [id, walker] : _walkers) {
        if (walker.Agent) {
            _world.RemoveAgent(*walker.Agent);
        }
    }
    _walkers.clear();
    ++_erasures;
    _retiring = 0;
}

std::vector<std::string> CustomerWalking::ActiveIds() const {
    std::vector<std::string> ids;
    ids.reserve(ActiveCount());
    for (const auto& [id, walker] : _walkers) {
        if (!walker.Retiring) {
            ids.push_back(id);
        }
    }
    return ids;
}

bool CustomerWalking::Contains(std::string_view id) const {
    const auto found = _walkers.find(id);
    return found != _walkers.end() && !found->second.Retiring;
}

bool CustomerWalking::IsRetiring(std::string_view id) const {
    const auto found = _walkers.find(id);
    return found != _walkers.end() && found->second.Retiring;
}

// ---- Orders ----

void CustomerWalking::ApplyOrder(Walker& walker, const WalkOrder& order) {
    const float speed = ClampSpeed(order.Speed);
    if (walker.Agent && _world.Params(*walker.Agent).Speed != speed) {
        _world.SetSpeed(*walker.Agent, speed);
    }
    if (order.Interrupted) {
        // Must come before the agent is disabled: StopNavigation reaches the world only for an
        // enabled agent.
        StopNavigation(walker);
        if (walker.Agent) {
            _world.SetEnabled(*walker.Agent, false);
        }
        walker.Order = order;
        walker.Moving = false;
        return;
    }
    // Dropping HasTarget makes the order count as changed, so a walker whose agent was disabled
    // starts a new walk even to the same target.
    if (walker.Agent && !_world.IsEnabled(*walker.Agent)) {
        walker.HasTarget = false;
        walker.RecoveryPending = true;
    }
    const Vec3 target = ResolveTarget(order.Target);
    // Must be worked out before walker.Order is overwritten. The bound is a squared length:
    // 0.000001 stands for a distance of 0.001, so float noise does not restart a walk.
    const bool changed =
        !walker.HasTarget || walker.Order.MayWalk != order.MayWalk || SquaredLength(target - walker.Target) > 0.000001f;
    walker.Order = order;
    walker.Target = target;
    walker.HasTarget = true;

    if (walker.RecoveryPending) {
        TryRecover(walker);
    }
    // Checked before MayWalk, so a walker with a queue slot goes to it even when MayWalk is false.
    // A new slot leaves Stopped set, which makes TickQueueSlot ask for a path.
    if (order.KeepQueueSlot) {
        if (changed) {
            walker.Arrived = false;
            StopNavigation(walker);
        }
        TickQueueSlot(walker, 0.0f);
        return;
    }
    if (!order.MayWalk) {
        StopNavigation(walker);
        walker.Arrived = true;
        walker.Moving = false;
        return;
    }
    if (changed) {
        walker.Arrived = false;
        BeginWalk(walker);
        // A walker without an agent needs no path, and one off the mesh is left to the recovery in
        // TickWalker.
        if (AgentOnMesh(walker)) {
            ++_counters.Requests;
            RequestNavigation(walker, false);
        }
    }
}

void CustomerWalking::BeginWalk(Walker& walker) {
    walker.StalledRetries = 0;
    // Recovery counts down on the same timer, so a pending one must not be reset here.
    if (!walker.RecoveryPending) {
        // The first look is one period after the walk began: a path just asked for is still pending.
        walker.RetrySeconds = WatchdogSeconds;
        walker.ProgressPosition = PositionOf(walker);
    }
}

// A first request hands the target to the agent and is done if the world takes it. A retry, or a
// refused first request, searches the path at once and sets the destination only when that path is
// complete; callers count a false result towards relocation.
bool CustomerWalking::RequestNavigation(Walker& walker, bool retry) {
    if (!walker.Agent || !walker.HasTarget) {
        return false;
    }
    walker.Target = ResolveTarget(walker.Order.Target);  // the mesh may have changed since the order
    // Cleared even if the request then fails, so that TickQueueSlot waits for the watchdog and
    // does not ask again on each tick.
    walker.Stopped = false;
    const Navigation::AgentId agent = *walker.Agent;
    if (!retry && _world.SetDestination(agent, walker.Target)) {
        return true;
    }
    return _world.FindPath(_world.Position(agent), walker.Target, _publicAreas, _path) ==
               Navigation::PathStatus::Complete &&
           _world.SetDestination(agent, walker.Target);
}

void CustomerWalking::StopNavigation(Walker& walker) {
    walker.Stopped = true;
    walker.Moving = false;
    if (AgentOnMesh(walker)) {
        _world.Stop(*walker.Agent);
    }
}

// ---- Tick ----

void CustomerWalking::Tick(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return;
    }
    const auto dt = static_cast<float>(seconds);
    for (auto it = _walkers.begin(); it != _walkers.end();) {
        Walker& walker = it->second;
        if (!walker.Retiring) {
            TickWalker(walker, dt);
            ++it;
        } else if (TickRetiring(walker, dt)) {
            // Dropped in place and not through Remove, because the loop needs the iterator that
            // erase returns.
            if (walker.Agent) {
                _world.RemoveAgent(*walker.Agent);
            }
            --_retiring;
            ++_counters.RetiredDropped;
            it = _walkers.erase(it);
            ++_erasures;
        } else {
            ++it;
        }
    }
}

void CustomerWalking::TickWalker(Walker& walker, float seconds) {
    if (walker.Order.Interrupted) {
        walker.Moving = false;
        return;
    }
    if (!walker.Agent) {
        TickWithoutAgent(walker, seconds);
        return;
    }
    const Navigation::AgentId agent = *walker.Agent;
    if (NeedsOriginRecovery(walker, seconds)) {
        // An expired timer lets the recovery below try within this same tick.
        walker.RetrySeconds = 0.0f;
        walker.RecoveryPending = true;
    }
    if (!walker.RecoveryPending && !AgentOnMesh(walker)) {
        _world.SetEnabled(agent, false);
        walker.RetrySeconds = 0.0f;
        walker.RecoveryPending = true;
    }
    if (walker.RecoveryPending) {
        walker.RetrySeconds -= seconds;
        if (walker.RetrySeconds > 0.0f || !TryRecover(walker)) {
            walker.Moving = false;
            return;
        }
    }
    if (walker.Order.KeepQueueSlot) {
        TickQueueSlot(walker, seconds);
        return;
    }
    if (!walker.Order.MayWalk || walker.Arrived) {
        walker.Moving = false;
        return;
    }

    const Vec3 position = _world.Position(agent);
    const bool pending = _world.IsPathPending(agent);
    const bool complete = _world.GetPathStatus(agent) == Navigation::PathStatus::Complete;
    // A pending or incomplete path does not count as arrival, however near the target is. The
    // distance includes height, unlike that of a queue slot.
    if (!pending && complete && glm::length(position - walker.Target) <= ArrivalTolerance()) {
        walker.Arrived = true;
        ++_counters.Arrivals;
        StopNavigation(walker);
        return;
    }
    const Vec3 velocity = _world.Velocity(agent);
    walker.Moving = SquaredLength(velocity) > MovingSquaredSpeed;
    if (walker.Moving) {
        Turn(walker, velocity, seconds);
    }

    walker.RetrySeconds -= seconds;
    if (walker.RetrySeconds > 0.0f) {
        return;
    }
    const float moved = glm::length(position - walker.ProgressPosition);
    walker.ProgressPosition = position;
    walker.RetrySeconds = WatchdogSeconds;
    // Judged once per WatchdogSeconds: no destination, a stopped walker, too little ground covered
    // since the last look, or a finished search without a complete path. A pending search is no
    // stall by itself.
    const bool stalled =
        !_world.HasDestination(agent) || walker.Stopped || moved < MinimumProgress || (!pending && !complete);
    if (!stalled) {
        walker.StalledRetries = 0;
        return;
    }
    ++_counters.WatchdogRetries;
    const bool requested = RequestNavigation(walker, true);
    // Only a target the walker cannot reach counts: one that stands short of an unresolved target is left be.
    walker.StalledRetries = requested ? 0 : walker.StalledRetries + 1;
    // With a setting of 3, the third failed retry in a row relocates the walker; a retry that
    // succeeds in between sets the count back to 0.
    if (walker.StalledRetries >= _settings.WideRelocationAfterRetries) {
        walker.StalledRetries = 0;
        TryRelocate(walker);
    }
}

void CustomerWalking::TickQueueSlot(Walker& walker, float seconds) {
    const Vec3 position = PositionOf(walker);
    const float distance = HorizontalDistance(position, walker.Target);
    // The tolerance includes the agent's own stopping distance, and leaving takes one
    // ArrivalDistance more than arriving, so small shoves do not start a walk. With
    // ArrivalDistance 0.2 and an agent, a walker arrives within 0.4 and leaves beyond 0.6; at 0.5
    // it keeps whichever state it had.
    const float stopping = walker.Agent ? _settings.ArrivalDistance : 0.0f;
    const float tolerance = _settings.ArrivalDistance + stopping;
    // Taken before the update: true while Arrived is now false means that the walker was moved off
    // its slot and must walk back.
    const bool wasArrived = walker.Arrived;
    if (walker.Arrived) {
        walker.Arrived = distance <= tolerance + _settings.ArrivalDistance;
    } else if (distance <= tolerance) {
        walker.Arrived = true;
        ++_counters.Arrivals;
        StopNavigation(walker);
    }
    if (walker.Arrived) {
        walker.Moving = false;
        return;
    }
    if (!walker.Agent) {
        TickWithoutAgent(walker, seconds);
        return;
    }
    if (!AgentOnMesh(walker)) {
        walker.Moving = false;
        return;
    }
    const Navigation::AgentId agent = *walker.Agent;
    walker.RetrySeconds -= seconds;
    bool ranOut = false;
    bool stalled = false;
    if (walker.RetrySeconds <= 0.0f) {
        ranOut = true;
        stalled = glm::length(position - walker.ProgressPosition) < MinimumProgress;
        walker.ProgressPosition = position;
        walker.RetrySeconds = WatchdogSeconds;
    }
    const bool pathStale = ranOut && !_world.IsPathPending(agent) &&
                           (stalled || _world.GetPathStatus(agent) != Navigation::PathStatus::Complete);
    if (wasArrived || walker.Stopped) {
        // Just left its slot, or a new slot: walk (back) to it.
        ++_counters.Requests;
        RequestNavigation(walker, true);
        // The new path gets a full period before the watchdog judges it.
        walker.RetrySeconds = WatchdogSeconds;
        walker.ProgressPosition = position;
    } else if (pathStale) {
        ++_counters.WatchdogRetries;
        const bool requested = RequestNavigation(walker, true);
        walker.RetrySeconds = WatchdogSeconds;
        walker.StalledRetries = requested ? 0 : walker.StalledRetries + 1;
        if (walker.StalledRetries >= _settings.WideRelocationAfterRetries) {
            walker.StalledRetries = 0;
            TryRelocate(walker);
        }
    }
    const Vec3 velocity = _world.Velocity(agent);
    walker.Moving = SquaredLength(velocity) > MovingSquaredSpeed;
    if (walker.Moving) {
        Turn(walker, velocity, seconds);
    }
}

// Heads straight for the target without regard to obstacles. A kept queue slot overrides both
// MayWalk and Arrived, so such a walker still closes up to its slot.
void CustomerWalking::TickWithoutAgent(Walker& walker, float seconds) {
    if ((!walker.Order.MayWalk && !walker.Order.KeepQueueSlot) || (walker.Arrived && !walker.Order.KeepQueueSlot)) {
        walker.Moving = false;
        return;
    }
    Vec3 offset = walker.Target - walker.Position;
    // Height is left out, so Position.y stays as it was and a target at another height can still
    // be reached.
    offset.y = 0.0f;
    const float distance = glm::length(offset);
    if (distance <= _settings.ArrivalDistance) {
        if (!walker.Arrived) {
            ++_counters.Arrivals;
        }
        walker.Arrived = true;
        walker.Moving = false;
        return;
    }
    Turn(walker, offset, seconds);
    // With 0.3 left, speed 1.2 and 0.5 s, the step of 0.6 is cut to 0.3, so the target is not
    // overshot. The distance is above ArrivalDistance here, so the division below is defined.
    const float step = std::min(distance, ClampSpeed(walker.Order.Speed) * seconds);
    walker.Position += offset * (step / distance);
    walker.Moving = step > 0.0f;
}

bool CustomerWalking::TickRetiring(Walker& walker, float seconds) {
    TickWalker(walker, seconds);
    walker.RetiringLifetimeSeconds += seconds;
    walker.RetiringStalledSeconds += seconds;
    const Vec3 position = PositionOf(walker);
    // Measured from the last mark, not from the last tick, so slow but steady walking adds up and
    // resets the stall time.
    if (glm::length(position - walker.RetiringProgressPosition) >= RetiringProgress) {
        walker.RetiringProgressPosition = position;
        walker.RetiringStalledSeconds = 0.0f;
    }
    // A stall or the lifetime limit drops the walker even in view; near the exit it must also be
    // concealed, unless no IsConcealed callback is set.
    return walker.RetiringStalledSeconds >= RetiringStallSeconds ||
           walker.RetiringLifetimeSeconds >= RetiringLifetimeSeconds ||
           (glm::length(position - walker.Target) < RetiringExitDistance && (!IsConcealed || IsConcealed(position)));
}

void CustomerWalking::Turn(Walker& walker, Vec3 direction, float seconds) {
    if (direction.x * direction.x + direction.z * direction.z <= 0.000001f) {
        return;
    }
    const float wanted = glm::degrees(std::atan2(direction.x, direction.z));
    // remainder picks the shorter way round. From yaw 350 to a wanted 10 the difference of -340
    // becomes 20; at 360 degrees per second and 0.025 s the step is 9, so the yaw goes to 359 and
    // then, wrapped, to 8.
    float delta = std::remainder(wanted - walker.YawDegrees, 360.0f);
    const float step = _settings.TurnSpeedDegrees * seconds;
    delta = std::clamp(delta, -step, step);
    walker.YawDegrees = Wrap(walker.YawDegrees + delta);
}

// ---- Queries ----

Vec3 CustomerWalking::PositionOf(const Walker& walker) const {
    return walker.Agent ? _world.Position(*walker.Agent) : walker.Position;
}

bool CustomerWalking::AgentOnMesh(const Walker& walker) const {
    return walker.Agent && _world.IsEnabled(*walker.Agent) && _world.IsOnMesh(*walker.Agent);
}

// The erasure count must match before the hint is used; insertions leave map iterators valid.
// Const queries write the hint, so they must not run on two threads at once.
const CustomerWalking::Walker* CustomerWalking::FindWalker(std::string_view id) const {
    // The host asks about its customers in id order, the walkers' order: the next one is one comparison away.
    if (_hintErasures == _erasures && _hint.has_value()) {
        const auto hint = *_hint;
        if (hint->first == id) {
            return &hint->second;
        }
        if (const auto next = std::next(hint); next != _walkers.end() && next->first == id) {
            _hint = next;
            return &next->second;
        }
    }
    const auto found = _walkers.find(id);
    if (found == _walkers.end()) {
        return nullptr;
    }
    _hint = found;
    _hintErasures = _erasures;
    return &found->second;
}

bool CustomerWalking::HasReachedTarget(std::string_view id, Vec3 target) const {
    const Walker* found = FindWalker(id);
    if (found == nullptr) {
        return false;
    }
    const Walker& walker = *found;
    if (walker.Retiring || walker.Order.Interrupted || !walker.HasTarget) {
        return false;
    }
    // Resolved in the same way as the order's target, so that the same raw point still matches
    // when it lies off the mesh.
    const Vec3 resolved = ResolveTarget(target);
    if (glm::length(resolved - walker.Target) > SameTargetDistance) {
        return false;
    }
    if (!walker.Agent) {
        return walker.Arrived;
    }
    if (!AgentOnMesh(walker) || _world.IsPathPending(*walker.Agent)) {
        return false;
    }
    // Measured at the time of the call, as the Arrived flag may date from an earlier tick.
    return glm::length(_world.Position(*walker.Agent) - resolved) <= ArrivalTolerance();
}

WalkerPose CustomerWalking::PoseOf(const Walker& walker, Vec3 position) {
    return WalkerPose{position, walker.YawDegrees, walker.Moving, walker.Arrived, walker.Retiring};
}

// Finds retiring walkers too, unlike Contains; the pose carries the flag.
std::optional<WalkerPose> CustomerWalking::Pose(std::string_view id) const {
    const Walker* found = FindWalker(id);
    if (found == nullptr) {
        return std::nullopt;
    }
    return PoseOf(*found, PositionOf(*found));
}

// Two passes put the active walkers before the retiring ones, each group in map order. The visitor
// must not remove walkers, as erasing the current one would invalidate the loop's iterator.
void CustomerWalking::ForEachPose(const std::function<void(std::string_view, const WalkerPose&)>& visit) const {
    for (const bool retiring : {false, true}) {
        for (const auto& [id, walker] : _walkers) {
            if (walker.Retiring == retiring) {
                visit(id, PoseOf(walker, PositionOf(walker)));
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
