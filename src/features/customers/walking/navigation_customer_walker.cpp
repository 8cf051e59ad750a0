/*
 * Turns the host's committed customer states into walk orders and answers the customer world's
 * questions in whole millimetres. Commits and rebuilds pass through OrderOf, and through Place for
 * customers not walking yet, into `_walking`, which owns the movement. Arrival and position are
 * read back from there, while distance, reachability and waiting points are searched directly on
 * `_world` over the same public areas. Those searches share the scratch `_path`, so its length has
 * to be read before the next search overwrites it.
 */
#include "features/customers/walking/navigation_customer_walker.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <limits>

#include "features/customers/server/deterministic_customer_random.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

using Shared::CustomerActivityPhase;
using Shared::CustomerEntityChangeKind;

namespace {

// Halves round to even in the default rounding mode: 0.0625 m is 62.5 and gives 62. NaN and
// infinity give 0, and larger values are clamped, because casting a double outside the integer's
// range is undefined.
std::int32_t ToMillimeters(float metres) {
    const double value = std::nearbyint(static_cast<double>(metres) * 1000.0);
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

NavigationCustomerWalker::NavigationCustomerWalker(Navigation::NavigationWorld& world, CustomerWalkingSettings settings)
    : _world(world), _walking(world, settings) {}

NavigationCustomerWalker::NavigationCustomerWalker(Navigation::NavigationSurface& surface,
                                                   CustomerWalkingSettings settings)
    : NavigationCustomerWalker(surface.World(), settings) {}

// A float holds whole numbers exactly up to 16,777,216, so coordinates within about 16.7 km of the
// origin enter the division unrounded.
Vec3 NavigationCustomerWalker::ToVec3(const Point& point) {
    return {static_cast<float>(point.XMillimeters) / 1000.0f, static_cast<float>(point.YMillimeters) / 1000.0f,
            static_cast<float>(point.ZMillimeters) / 1000.0f};
}

NavigationCustomerWalker::Point NavigationCustomerWalker::ToPoint(Vec3 position) {
    return {ToMillimeters(position.x), ToMillimeters(position.y), ToMillimeters(position.z)};
}

WalkOrder NavigationCustomerWalker::OrderOf(const State& state) {
    WalkOrder order;
    order.Target = ToVec3({state.TargetXMillimeters, state.TargetYMillimeters, state.TargetZMillimeters});
    order.Speed = static_cast<float>(state.WalkSpeedMillimetersPerSecond) / 1000.0f;
    // Set whatever the phase, so a knocked-down customer keeps its target and walking rights for
    // when it is up again.
    order.Interrupted = state.IsInterrupted;
    switch (state.Phase) {
        case CustomerActivityPhase::Entering:
        case CustomerActivityPhase::GoingToShelf:
        case CustomerActivityPhase::InspectingShelf:
        case CustomerActivityPhase::TakingProduct:
        case CustomerActivityPhase::GoingToCheckout:
        case CustomerActivityPhase::Leaving:
            order.MayWalk = true;
            break;
        case CustomerActivityPhase::WaitingForCheckout:
            // Queue index 2 keeps the slot. Index -1 without a station lets the customer wander.
            // Index -1 with a station sets neither flag, so it stands.
            order.WaitingWithoutCheckout = state.QueueIndex < 0 && state.CheckoutStationId.empty();
            order.MayWalk = order.WaitingWithoutCheckout;
            order.KeepQueueSlot = state.QueueIndex >= 0;
            break;
        default:  // Browsing stands
            order.MayWalk = false;
            break;
    }
    return order;
}

// An unset callback and one that returns nothing both end as no exit, which makes Retire drop the
// walker at once. A given exit is resolved first, so that walkers head for a point they can stand
// on.
std::optional<Vec3> NavigationCustomerWalker::Exit() const {
    if (!ExitPoint) {
        return std::nullopt;
    }
    const auto exit = ExitPoint();
    return exit ? std::optional<Vec3>(_walking.ResolveTarget(ToVec3(*exit))) : std::nullopt;
}

void NavigationCustomerWalker::Place(const State& state) {
    const WalkOrder order = OrderOf(state);
    // The fallback for every phase: a customer first seen in the middle of its visit appears at
    // its target, as does an entering one with neither origin nor spawn point.
    Vec3 position = order.Target;
    if (state.Phase == CustomerActivityPhase::Entering) {
        if (state.AdmissionOrigin) {
            position = ToVec3({state.AdmissionOrigin->XMillimeters, state.AdmissionOrigin->YMillimeters,
                               state.AdmissionOrigin->ZMillimeters});
        } else if (SpawnPoint) {
            if (const auto spawn = SpawnPoint(state.VisualSeed)) {
                position = ToVec3(*spawn);
            }
        }
    }
    _walking.Add(state.EntityId, position, order);
}

void NavigationCustomerWalker::Apply(const Shared::CustomerEntityCommitDto& commit) {
    switch (commit.Kind) {
        case CustomerEntityChangeKind::Reset: {
            // Asked once, so all customers of this reset leave by the same exit.
            const auto exit = Exit();
            for (const auto& id : _walking.ActiveIds()) {
                _walking.Retire(id, exit);
            }
            return;
        }
        case CustomerEntityChangeKind::Entered:
            if (commit.Customer) {
                Place(*commit.Customer);
            }
            return;
        case CustomerEntityChangeKind::Updated:
            if (commit.Customer) {
                // A retiring walker is not contained, so an update for it goes to Place, whose Add
                // makes it active again where it stands.
                if (_walking.Contains(commit.Customer->EntityId)) {
                    _walking.Apply(commit.Customer->EntityId, OrderOf(*commit.Customer));
                } else {
                    Place(*commit.Customer);
                }
            }
            return;
        case CustomerEntityChangeKind::Departed:
            if (commit.Customer) {
                _walking.Retire(commit.Customer->EntityId, Exit());
            }
            return;
    }
}

void NavigationCustomerWalker::Rebuild(const std::vector<State>& active) {
    const auto exit = Exit();
    for (const auto& id : _walking.ActiveIds()) {
        const bool listed =
            std::any_of(active.begin(), active.end(), [&](const State& state) { return state.EntityId == id; });
        // Customers missing from the snapshot retire before the listed ones are handled, so a
        // walker placed below cannot be taken for a leftover.
        if (!listed) {
            _walking.Retire(id, exit);
        }
    }
    for (const auto& state : active) {
        if (_walking.Contains(state.EntityId)) {
            _walking.Apply(state.EntityId, OrderOf(state));
        } else {
            Place(state);
        }
    }
}

// ---- The world interfaces ----

bool NavigationCustomerWalker::HasCustomerArrived(std::string_view customerId, const Point& target) {
    return _walking.HasReachedTarget(customerId, ToVec3(target));
}

bool NavigationCustomerWalker::TryGetCustomerPosition(std::string_view customerId, Point& point) {
    // One lookup: a walker that is retiring has no position here, as for one that is not walking.
    auto pose = _walking.Pose(customerId);
    if (pose && pose->Retiring) {
        pose.reset();
    }
    // The point is overwritten on failure too, so a caller that ignores the result sees zeros and
    // not an old position.
    point = pose ? ToPoint(pose->Position) : Point{};
    return pose.has_value();
}

bool NavigationCustomerWalker::TryGetTravelDistanceMillimeters(const Point& from, const Point& to,
                                                               std::int64_t& distance) {
    distance = 0;
    if (_world.FindPath(ToVec3(from), ToVec3(to), _walking.PublicAreas(), _path) != Navigation::PathStatus::Complete) {
        return false;
    }
    // The length is rounded to the nearest millimetre: 12.3456 m gives 12346.
    distance = std::llround(static_cast<double>(_path.Length) * 1000.0);
    return true;
}

bool NavigationCustomerWalker::CanReachCheckout(const Point& origin, const Point& destination) {
    return _world.FindPath(ToVec3(origin), ToVec3(destination), _walking.PublicAreas(), _path) ==
           Navigation::PathStatus::Complete;
}

bool NavigationCustomerWalker::TryGetWaitingWalkPoint(const Point& origin, std::uint64_t seed, double radiusMeters,
                                                      Point& point) {
    // Cleared first, so each way of failing leaves a zero point.
    point = {};
    if (!std::isfinite(radiusMeters) || radiusMeters <= 0.0) {
        return false;
    }
    const Vec3 from = ToVec3(origin);
    // Capped at 100 m: a request for 250 m searches as if it were 100, and the path limit below
    // shrinks with it.
    const auto radius = static_cast<float>(std::min(radiusMeters, 100.0));
    // The seed fixes the sequence of draws, so the same origin, radius and mesh give the same
    // point again.
    Server::DeterministicCustomerRandom random(seed);
    for (int attempt = 0; attempt < WaitingWalkAttempts; ++attempt) {
        const double angle = random.NextUnitDouble() * glm::two_pi<double>();
        // The square root spreads the probes evenly over the disc, where a plain draw would crowd
        // them at the centre. A draw of 0.25 gives half the radius, the circle that holds a
        // quarter of the area.
        const double reach = std::sqrt(random.NextUnitDouble()) * radius;
        const Vec3 probe =
            from + Vec3(static_cast<float>(std::sin(angle) * reach), 0.0f, static_cast<float>(std::cos(angle) * reach));
        const auto nearest = _world.FindNearest(probe, _walking.Settings().TargetResolveRadius, _walking.PublicAreas());
        // The length limit turns down points that are close in a straight line but a long way
        // round: with a radius of 5 m, a path of 11 m is refused. The next attempt then uses the
        // next two draws.
        if (!nearest ||
            _world.FindPath(from, nearest->Position, _walking.PublicAreas(), _path) !=
                Navigation::PathStatus::Complete ||
            _path.Length > 2.0f * radius) {
            continue;
        }
        point = ToPoint(nearest->Position);
        return true;
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
