// CustomerWalking's recovery: lost agents put back on the public mesh, walled-in walkers moved out.

#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "features/customers/walking/customer_walking.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

namespace {

// The wider searches: of a lost agent's nearest point, and of a walled-in walker's way out.
constexpr std::array<float, 4> WideRadii = {1.0f, 2.0f, 4.0f, 8.0f};
// Probes per circle, 45 degrees apart from +z: i = 2 gives a quarter turn, so that probe lies on
// the +x side.
constexpr int RelocationDirections = 8;

}  // namespace

// Catches an agent that still counts as on the mesh while the nearest public point lies too far
// away. The countdown keeps this to one search per RecoverySeconds for a waiting walker, not one
// per frame.
bool CustomerWalking::NeedsOriginRecovery(Walker& walker, float seconds) {
    if (!walker.Order.WaitingWithoutCheckout || walker.RecoveryPending || !AgentOnMesh(walker)) {
        return false;
    }
    walker.OriginCheckSeconds -= seconds;
    if (walker.OriginCheckSeconds > 0.0f) {
        return false;
    }
    walker.OriginCheckSeconds = RecoverySeconds;
    const Vec3 position = _world.Position(*walker.Agent);
    const auto nearest = _world.FindNearest(position, _settings.TargetResolveRadius, _publicAreas);
    // Only x and z are compared, so a height difference between agent and mesh does not count as
    // being off it.
    return !nearest ||
           std::hypot(nearest->Position.x - position.x, nearest->Position.z - position.z) > OffMeshTolerance;
}

bool CustomerWalking::TryRecover(Walker& walker) {
    // Set before the early returns, so a failed try waits RecoverySeconds for the next. Success
    // replaces it with WatchdogSeconds below.
    walker.RetrySeconds = RecoverySeconds;
    if (!walker.Agent) {
        return false;
    }
    const Navigation::AgentId agent = *walker.Agent;
    const Vec3 position = _world.Position(agent);
    const bool wide = walker.FailedRecoveryAttempts >= _settings.WideRecoveryAfterAttempts;
    std::optional<Navigation::NavigationPoint> point;
    if (!wide) {
        point = _world.FindNearest(position, _settings.TargetResolveRadius, _publicAreas);
    } else {
        // The circles widen and stop at the first hit: 4 m is searched only when 1 m and 2 m found
        // nothing.
        for (const float radius : WideRadii) {
            if ((point = _world.FindNearest(position, radius, _publicAreas))) {
                break;
            }
        }
    }
    // Both failures count towards the wide search. The agent is disabled only when a point was
    // found and the warp to it failed.
    if (!point || !_world.Warp(agent, point->Position)) {
        if (point) {
            _world.SetEnabled(agent, false);
        }
        ++walker.FailedRecoveryAttempts;
        ++_counters.FailedRecoveries;
        return false;
    }
    ++(wide ? _counters.WideRecoveries : _counters.Recoveries);
    walker.RecoveryPending = false;
    walker.FailedRecoveryAttempts = 0;
    // Arrival, stalled retries and progress belonged to the old place. Kept, they would make the
    // watchdog judge the walker by a spot it has left.
    walker.Arrived = false;
    walker.StalledRetries = 0;
    walker.ProgressPosition = _world.Position(agent);
    walker.RetrySeconds = WatchdogSeconds;
    if (walker.HasTarget && (walker.Order.MayWalk || walker.Order.KeepQueueSlot)) {
        RequestNavigation(walker, true);
    } else {
        StopNavigation(walker);
    }
    return true;
}

// The caller must pass a walker that has an agent, as it is dereferenced unchecked.
bool CustomerWalking::TryRelocate(Walker& walker) {
    const Navigation::AgentId agent = *walker.Agent;
    const Vec3 position = _world.Position(agent);
    std::optional<Vec3> best;
    float bestDistance = 0.0f;
    for (const float radius : WideRadii) {
        for (int i = 0; i < RelocationDirections; ++i) {
            const float angle = glm::two_pi<float>() * static_cast<float>(i) / RelocationDirections;
            const Vec3 probe = position + Vec3(std::sin(angle), 0.0f, std::cos(angle)) * radius;
            const auto point = _world.FindNearest(probe, radius * 0.5f, _publicAreas);
            // The path is tried from the candidate, not from the walker, so points inside the same
            // enclosure are rejected.
            if (!point || _world.FindPath(point->Position, walker.Target, _publicAreas, _path) !=
                              Navigation::PathStatus::Complete) {
                continue;
            }
            const float distance = glm::length(point->Position - position);
            // The whole circle is compared before the search stops, so the nearest usable point of
            // that circle wins, not the first one found.
            if (!best || distance < bestDistance) {
                best = point->Position;
                bestDistance = distance;
            }
        }
        if (best) {
            break;
        }
    }
    if (!best || !_world.Warp(agent, *best)) {
        return false;  // an agent the warp left off the mesh is recovered by the next tick
    }
    ++_counters.Relocations;
    walker.ProgressPosition = *best;
    walker.RetrySeconds = WatchdogSeconds;
    RequestNavigation(walker, false);
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
