/*
 * Runs the street from a map of pedestrian states in ordinal id order. Walking moves the states in
 * place, while spawns, removals, hits and releases are made on copies and reach the map when the
 * plan built by PlanState commits. Reservations are a separate set of ids, which the admission
 * planners consult and a committed removal clears. For the devices, TryCanonicalize writes the due
 * poses into a packet without recording anything, and OnCanonicalBroadcastAdmitted then stores
 * what was shown. PoseDue compares that record with the map to decide who needs a pose next.
 */
#include "features/customers/street/server/street_population_authority.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {
namespace {

namespace Wire = Shared::StreetPopulationWire;
namespace Protocol = Networking::Protocol;
using Shared::StreetPedestrianState;
using Shared::StreetPoint;

// CanPlan refuses a state whose revision is this high and spawning stops when _sequence reaches
// it, so adding one there cannot wrap to 0.
constexpr std::uint32_t MaximumCount = std::numeric_limits<std::uint32_t>::max();

// Single precision is what the path and distance calls take; 12500 mm becomes 12.5.
StreetPoint Metres(const CustomerWorldPoint& point) {
    return {static_cast<float>(point.XMillimeters) / 1000.0f, static_cast<float>(point.YMillimeters) / 1000.0f,
            static_cast<float>(point.ZMillimeters) / 1000.0f};
}

// Millimetres rounded to nearest, halves to even (the default rounding mode).
std::int32_t Millimetres(double metresTimesThousand) {
    // The rounded value must fit in 32 bits, because converting a double outside that range to an
    // integer is undefined.
    return static_cast<std::int32_t>(std::nearbyint(metresTimesThousand));
}

Shared::CustomerAdmissionOriginDto Origin(const StreetPedestrianState& state, bool singlePrecision) {
    Shared::CustomerAdmissionOriginDto origin;
    origin.PedestrianId = state.Id;
    origin.VisualSeed = state.VisualSeed;
    std::int32_t* targets[] = {&origin.XMillimeters, &origin.YMillimeters, &origin.ZMillimeters};
    for (std::size_t i = 0; i < 3; ++i) {
        // The two branches can differ by a millimetre, since the float product is rounded once
        // before Millimetres rounds it again. A coordinate of 1.0065 gives exactly 1006.5 as a
        // float and so 1006, while the double product stays just above the half and gives 1007.
        const float metres = state.Position[i];
        *targets[i] = singlePrecision ? Millimetres(static_cast<double>(metres * 1000.0f))
                                      : Millimetres(static_cast<double>(metres) * 1000.0);
    }
    return origin;
}

// Adds up the legs between neighbouring corners. Starting at index 1 makes an empty or one-point
// path come out as 0.
float PathLength(const std::vector<StreetPoint>& path) {
    float length = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) {
        length += Wire::Distance(path[i - 1], path[i]);
    }
    return length;
}

// NextCorner is the index of the corner being walked to, so on a path of two corners 1 is still
// walking and 2 has finished.
bool AtLastCorner(const StreetPedestrianState& state) {
    return static_cast<std::size_t>(state.NextCorner) >= state.Path.size();
}

}  // namespace

// Shared ownership lets this object outlive the authority, whose destructor clears Owner. From
// then on the section is an empty array.
class StreetPopulationAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(StreetPopulationAuthority* owner) : Owner(owner) {}
    std::uint16_t SectionTypeId() const override { return Wire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Wire::Schema; }
    std::string CapturePayload() override { return Owner ? Owner->CapturePayload() : "[]"; }
    StreetPopulationAuthority* Owner;
};

// One object both writes the pose packet and hears of its admission, because only an admitted
// packet may change what is recorded as shown. Without an owner it refuses pulses and ignores
// broadcasts.
class StreetPopulationAuthority::PoseHandler final
    : public ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler,
      public ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralBroadcastObserver {
public:
    explicit PoseHandler(StreetPopulationAuthority* owner) : Owner(owner) {}
    std::uint16_t StateTypeId() const override { return Wire::Pose; }
    std::uint16_t SchemaVersion() const override { return Wire::Schema; }
    bool TryCanonicalize(std::string_view sender, double elapsed, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical) override {
        return Owner && Owner->TryCanonicalize(sender, elapsed, incoming, canonical);
    }
    void OnCanonicalBroadcastAdmitted(const Protocol::EphemeralMessage& canonical) override {
        if (Owner) {
            Owner->OnCanonicalBroadcastAdmitted(canonical);
        }
    }
    StreetPopulationAuthority* Owner;
};

StreetPopulationAuthority::StreetPopulationAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                                                     std::shared_ptr<IStreetPopulationWorld> world)
    : _server(server), _world(std::move(world)) {
    // Both arguments are checked before anything is registered, so a throw here leaves no provider
    // or handler pointing at an unfinished authority.
    if (_server == nullptr) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    _snapshotProvider = std::make_shared<SnapshotProvider>(this);
    _poseHandler = std::make_shared<PoseHandler>(this);
    _server->Snapshots().Register(_snapshotProvider);
    _server->Ephemeral().Register(_poseHandler);
}

StreetPopulationAuthority::~StreetPopulationAuthority() {
    _snapshotProvider->Owner = nullptr;
    _poseHandler->Owner = nullptr;
}

std::string StreetPopulationAuthority::CapturePayload() const { return Wire::WriteSnapshot(Capture()); }

std::vector<StreetPedestrianState> StreetPopulationAuthority::Capture() const {
    std::vector<StreetPedestrianState> states;
    states.reserve(_states.size());
    for (const auto& [id, state] : _states) {
        states.push_back(state.Copy());
    }
    return states;
}

std::optional<StreetPedestrianState> StreetPopulationAuthority::TryGet(std::string_view id) const {
    const auto* state = Find(id);
    return state ? std::optional(state->Copy()) : std::nullopt;
}

// The pointer leads into the map and holds until that entry is erased. Walking and commits change
// the state behind it, so code that runs later has to look the id up again.
const StreetPedestrianState* StreetPopulationAuthority::Find(std::string_view id) const {
    const auto found = _states.find(id);
    return found == _states.end() ? nullptr : &found->second;
}

// An unset hook means that nobody is paused.
bool StreetPopulationAuthority::Paused(std::string_view id) const {
    return IsPausedForConversation && IsPausedForConversation(id);
}

bool StreetPopulationAuthority::TryPathFrom(const StreetPoint& from, const StreetPoint& to,
                                            std::vector<StreetPoint>& path) {
    path.clear();
    // Two corners are the least a walk needs: the callers that store the path set NextCorner to 1,
    // which must be a valid index.
    return _world->TryPath(from, to, path) && path.size() >= 2;
}

// Writes the event and captures the state from the same copy, so what is published and what is
// committed agree. Raising the revision is left to the caller; nothing in the map changes until
// the commit action runs.
StreetPopulationAuthority::Plan StreetPopulationAuthority::PlanState(const StreetPedestrianState& next, bool removed,
                                                                     std::function<void()> extra) {
    Protocol::DomainEventRecord event;
    event.TypeId = Wire::Event;
    event.SchemaVersion = Wire::Schema;
    event.Payload = Wire::Write(Shared::StreetPopulationCommit{removed, next});
    auto state = next.Copy();
    return Plan::Accept(
        [this, state = std::move(state), removed, extra = std::move(extra)] {
            // Runs before the map is touched, so a stale check that throws here leaves both the
            // state and its reservation as they were.
            if (extra) {
                extra();
            }
            // A removal also drops the reservation, or the id would go on counting as reserved in
            // TryPlanAdmission after its pedestrian had gone.
            if (removed) {
                _states.erase(state.Id);
                _admissions.erase(state.Id);
            } else {
                _states.insert_or_assign(state.Id, state.Copy());
            }
        },
        {std::move(event)});
}

void StreetPopulationAuthority::Tick(std::int32_t milliseconds) {
    auto& commands = _server->Commands();
    // Without a positive step, an active session and at least one route, nobody walks and the
    // spawn timer stands still.
    if (milliseconds < 1 || !_server->SessionActive() || _world->RouteCount() <= 0) {
        return;
    }
    // Walking and the spawn interval run on every step. A plan carries whole pedestrian states as this step reads
    // them and its commit writes them back unchecked, so plans are made only while no plan is queued at all.
    const bool plan = commands.HasPublicationCapacity() && commands.QueuedSystemPlanCount() == 0;
    if (plan && TickTutorialWaiting()) {
        return;
    }
    const float seconds = static_cast<float>(milliseconds) / 1000.0f;
    // The conversation pause comes from a hook and not from the state, so it is tested here before
    // Advance is called. A reservation does not stop a pedestrian from walking.
    for (auto& [id, state] : _states) {
        if (!Paused(id)) {
            Wire::Advance(state, seconds);
        }
    }
    // The devices' copies walk on from their last pose the same way, for a while.
    for (auto& [id, shown] : _admittedPoses) {
        if (!Paused(id) && !shown.Predicted.Interrupted) {
            // Cuts the last step so that the prediction ends at PosePredictionSeconds. At age 1.4
            // s a step of 0.2 s walks only 0.1 s, and later steps walk 0. The age still grows by
            // the full step, since PoseDue measures the refresh time with it.
            const float step = std::min(seconds, std::max(0.0f, PosePredictionSeconds - shown.AgeSeconds));
            shown.AgeSeconds += seconds;
            Wire::Advance(shown.Predicted, step);
        }
    }
    if (!plan) {
        _untilSpawn -= seconds;  // the spawn waits for a step that may plan, its interval does not
        return;
    }
    // A queued removal ends the step, so that no spawn is planned on top of it and one tick queues
    // at most one plan.
    if (TickRemoval()) {
        return;
    }
    TickSpawn(seconds);
}

bool StreetPopulationAuthority::TickRemoval() {
    for (const auto& [id, state] : _states) {
        // The waiting tutorial pedestrian is created with its path already finished, so without
        // the first test it would be removed as soon as it was concealed. An interrupted
        // pedestrian is kept because PlanResume still needs its state and path.
        if (Wire::IsTutorialWaiting(&state) || state.Interrupted || !AtLastCorner(state) ||
            !_world->IsConcealed(state.Position)) {
            continue;
        }
        _server->Commands().EnqueueSystemPlan("street-remove-" + id, PlanState(state.Copy(), true));
        // One removal per step; others who have finished are found again on a later tick.
        return true;
    }
    return false;
}

void StreetPopulationAuthority::TickSpawn(float seconds) {
    _untilSpawn -= seconds;
    // On a full street the timer stays at or below 0, so a place that becomes free is filled on
    // the next step that gets this far, without another full interval.
    if (_untilSpawn > 0.0f) {
        return;
    }
    const auto wanted = std::min(_world->MaximumPedestrians(), Shared::StreetPopulationWire::MaximumActors);
    if (static_cast<std::int64_t>(_states.size()) >= wanted || _sequence == MaximumCount) {
        return;
    }
    const std::int32_t routeCount = _world->RouteCount();
    // Pairs sort by count first and route number second. If routes 0, 1 and 2 have 2, 0 and 1
    // walkers, they are tried in the order 1, 2, 0.
    std::vector<std::pair<std::int64_t, std::int32_t>> routes;  // (count, route)
    routes.reserve(static_cast<std::size_t>(routeCount));
    for (std::int32_t route = 0; route < routeCount; ++route) {
        routes.emplace_back(0, route);
    }
    for (const auto& [id, state] : _states) {
        // A route number outside the present range is left uncounted, as it would index past the
        // vector. The tutorial pedestrian has route 0 and counts there.
        if (state.Route >= 0 && state.Route < routeCount) {
            ++routes[static_cast<std::size_t>(state.Route)].first;
        }
    }
    std::stable_sort(routes.begin(), routes.end());
    for (const auto& [count, route] : routes) {
        const auto known = _routeSpawnCounts.find(route);
        const std::uint32_t spawned = known == _routeSpawnCounts.end() ? 0 : known->second;
        std::vector<StreetPoint> path;
        // The flag alternates with the spawns committed on this route: false for the first, true
        // for the second. A route that cannot be built, or whose start is in view, gives way to
        // the next one in the order.
        if (!_world->TryBuildRoute(route, spawned % 2 == 1, path) || path.size() < 2 ||
            !_world->IsConcealed(path.front())) {
            continue;
        }
        // The number is only borrowed here. _sequence advances in the commit, so a plan that never
        // commits leaves the number to the next attempt.
        const std::uint32_t number = _sequence + 1;
        StreetPedestrianState state;
        state.Id = std::string(Wire::IdPrefix) + std::to_string(number);
        state.Revision = 1;
        // The widening to 64 bits comes before the multiplication, which would overflow 32 bits
        // for large sequence numbers. The first pedestrian has seed 314159, remainder 4 and so
        // 0.24 on top of WalkSpeed; the second has seed 322078, remainder 3 and 0.18.
        state.VisualSeed = static_cast<std::uint64_t>(_sequence) * 7919u + 314159u;
        state.Route = route;
        state.Position = path.front();
        state.Path = std::move(path);
        // Corner 0 is the position itself, so the walk begins towards corner 1.
        state.NextCorner = 1;
        state.Speed = _world->WalkSpeed() + static_cast<float>(state.VisualSeed % 5) * 0.06f;
        if (!state.Valid()) {
            throw Foundation::InvalidOperationError("Invalid street population configuration or route.");
        }
        // The counters and the timer change together with the map. Setting them while planning
        // would use up a number, a turn of the flag and an interval even if the pedestrian never
        // appeared.
        auto plan = PlanState(state, false, [this, number, route = route, spawned] {
            _sequence = number;
            _routeSpawnCounts[route] = spawned + 1;
            _untilSpawn = _world->SpawnIntervalSeconds();
        });
        _server->Commands().EnqueueSystemPlan("street-spawn-" + std::to_string(number), plan);
        return;
    }
    // No route had a usable start out of sight, so the search rests for a second instead of asking
    // for all routes again on each step.
    _untilSpawn = 1.0f;
}

// Works in two phases: while the hook wants a waiting pedestrian it creates one, and once the hook
// no longer does it gives that pedestrian a path to walk away on. Returns true only when it has
// queued a plan.
bool StreetPopulationAuthority::TickTutorialWaiting() {
    const bool wanted = NeedsTutorialWaitingCustomer && NeedsTutorialWaitingCustomer();
    if (wanted) {
        // The created flag is set in the commit and never cleared, so an authority places this
        // pedestrian at most once, even if it has since been admitted or has left.
        if (_tutorialWaitingCreated || !TutorialWaitingPoint ||
            static_cast<std::int64_t>(_states.size()) >= Wire::MaximumActors) {
            return false;
        }
        const auto point = TutorialWaitingPoint();
        if (!point) {
            return false;
        }
        StreetPedestrianState state;
        state.Id = std::string(Wire::TutorialWaitingId);
        state.Revision = 1;
        state.VisualSeed = 314159;
        state.Route = 0;
        state.Position = Metres(*point);
        // Both corners are the standing point and NextCorner is already past them, so the
        // pedestrian counts as finished and has nowhere to walk.
        state.Path = {state.Position, state.Position};
        state.NextCorner = 2;
        state.Speed = _world->WalkSpeed();
        if (!state.Valid()) {
            throw Foundation::InvalidOperationError("Invalid tutorial waiting point.");
        }
        _server->Commands().EnqueueSystemPlan("tutorial-customer-wait",
                                              PlanState(state, false, [this] { _tutorialWaitingCreated = true; }));
        return true;
    }
    // A released pedestrian keeps its id, so finding the id is not enough and IsTutorialWaiting is
    // asked too. One that is reserved stays where it is for its admission.
    const auto* waiting = Find(Wire::TutorialWaitingId);
    if (waiting == nullptr || !Wire::IsTutorialWaiting(waiting) || _admissions.contains(waiting->Id)) {
        return false;
    }
    std::vector<StreetPoint> route;
    std::vector<StreetPoint> path;
    // The way out leads from the waiting spot to the far end of route 0. If there is no path yet,
    // nothing is queued and a later tick tries again.
    if (!_world->TryBuildRoute(0, false, route) || route.size() < 2 ||
        !TryPathFrom(waiting->Position, route.back(), path)) {
        return false;
    }
    auto released = waiting->Copy();
    ++released.Revision;
    released.Path = std::move(path);
    released.NextCorner = 1;
    if (!released.Valid()) {
        return false;
    }
    _server->Commands().EnqueueSystemPlan("tutorial-customer-release", PlanState(released, false));
    return true;
}

// Builds a removal that checks the pedestrian again at commit, since time passes between planning
// and publishing. If it was planned at revision 3 and a hit has since made it 4, the commit throws
// staleMessage and removes nobody.
StreetPopulationAuthority::Plan StreetPopulationAuthority::PlanAdmissionRemoval(const StreetPedestrianState& chosen,
                                                                                std::string staleMessage,
                                                                                bool checkInterrupted,
                                                                                bool refuseReserved) {
    const auto id = chosen.Id;
    const auto revision = chosen.Revision;
    return PlanState(
        chosen.Copy(), true, [this, id, revision, checkInterrupted, refuseReserved, message = std::move(staleMessage)] {
            const auto* current = Find(id);
            // Only the flyer admission sets refuseReserved, so a reservation made after planning
            // stops it. The other two admissions accept such a reservation and release it with the
            // removal.
            if (current == nullptr || current->Revision != revision || (checkInterrupted && current->Interrupted) ||
                (refuseReserved && _admissions.contains(id))) {
                throw Foundation::InvalidOperationError(message);
            }
            _admissions.erase(id);
        });
}

bool StreetPopulationAuthority::TryPlanAdmission(const CustomerWorldPoint& entry,
                                                 std::int32_t speedMillimetersPerSecond, double maximumSeconds,
                                                 std::int32_t keep, Shared::CustomerAdmissionOriginDto& origin,
                                                 std::optional<Plan>& removal) {
    // Cleared first so that a false return never leaves a plan from an earlier call. The origin is
    // written only on success.
    removal.reset();
    // Written as a negated comparison so that a NaN time limit is refused as well.
    if (speedMillimetersPerSecond < 1 || !(maximumSeconds > 0.0)) {
        return false;
    }
    // With 5 pedestrians and 2 reservations 3 are unreserved: a keep of 3 refuses the admission, a
    // keep of 2 allows it.
    const auto unreserved = static_cast<std::int64_t>(_states.size()) - static_cast<std::int64_t>(_admissions.size());
    if (unreserved <= keep) {
        return false;
    }
    // Starts as the distance that can be walked in time: 1400 mm/s for 10 s gives 14 m. It then
    // shrinks to the best path found so far, so pedestrians farther off than that are dropped
    // without a path search.
    float bound = static_cast<float>(static_cast<double>(speedMillimetersPerSecond) / 1000.0 * maximumSeconds);
    const auto target = Metres(entry);
    const StreetPedestrianState* chosen = nullptr;
    std::vector<StreetPoint> path;
    for (const auto& [id, state] : _states) {
        if (state.Interrupted || Paused(id) || _admissions.contains(id) || AtLastCorner(state) ||
            !(Wire::Distance(state.Position, target) <= bound)) {
            continue;
        }
        if (!TryPathFrom(state.Position, target, path)) {
            continue;
        }
        // The null test on chosen below lets in a path exactly as long as the first limit; after
        // that only a shorter one wins.
        const float length = PathLength(path);
        // Map order is ordinal, so on equal lengths the first candidate is the ordinally smallest id.
        if (length < bound || (length == bound && chosen == nullptr)) {
            chosen = &state;
            bound = length;
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    origin = Origin(*chosen, false);
    removal = PlanAdmissionRemoval(*chosen, "Pedestrian admission plan is stale.", true, false);
    return true;
}

bool StreetPopulationAuthority::TryPlanTutorialAdmission(const CustomerWorldPoint& entry,
                                                         Shared::CustomerAdmissionOriginDto& origin,
                                                         std::optional<Plan>& removal) {
    removal.reset();
    const auto* waiting = Find(Wire::TutorialWaitingId);
    std::vector<StreetPoint> path;
    // No time limit applies here, and AtLastCorner must not be tested, because a waiting
    // pedestrian is always at its last corner. That same test keeps it out of TryPlanAdmission.
    if (waiting == nullptr || !Wire::IsTutorialWaiting(waiting) || _admissions.contains(waiting->Id) ||
        !TryPathFrom(waiting->Position, Metres(entry), path)) {
        return false;
    }
    origin = Origin(*waiting, false);
    removal = PlanAdmissionRemoval(*waiting, "Tutorial admission plan is stale.", false, false);
    return true;
}

bool StreetPopulationAuthority::TryPlanSpecificAdmission(std::string_view id, const CustomerWorldPoint& entry,
                                                         Shared::CustomerAdmissionOriginDto& origin,
                                                         std::optional<Plan>& removal) {
    removal.reset();
    // CanPlan has looked the id up, which is what makes dereferencing Find below valid.
    if (!CanPlan(id)) {
        return false;
    }
    const auto& state = *Find(id);
    std::vector<StreetPoint> path;
    if (state.Interrupted || Paused(id) || AtLastCorner(state) || !TryPathFrom(state.Position, Metres(entry), path)) {
        return false;
    }
    origin = Origin(state, true);
    removal = PlanAdmissionRemoval(state, "Stale flyer admission.", true, true);
    return true;
}

void StreetPopulationAuthority::ReserveAdmission(std::string_view id) {
    if (Find(id) == nullptr || _admissions.contains(id)) {
        throw Foundation::InvalidOperationError("Pedestrian already reserved.");
    }
    // Adds the id only, with no event and no new revision. It leaves the set when the removal of
    // that pedestrian commits.
    _admissions.emplace(id);
}

bool StreetPopulationAuthority::CanPlan(std::string_view id) const {
    // A commit writes back a whole state, so a plan made beside a queued one could undo it; hence
    // the empty queue. The revision limit leaves room for the increment made by the caller.
    const auto* state = Find(id);
    return state != nullptr && !Wire::IsTutorialWaiting(state) && !_admissions.contains(id) &&
           state->Revision < MaximumCount && _server->Commands().QueuedSystemPlanCount() == 0;
}

StreetPopulationAuthority::Plan StreetPopulationAuthority::PlanInterrupt(std::string_view id, std::uint32_t hit) {
    if (CanPlan(id) && hit != 0) {
        const auto& state = *Find(id);
        // Hit numbers must rise for each pedestrian. After hit 2, a repeated 2 is refused and 3 is
        // accepted, but only once the pedestrian has resumed. The path is kept for PlanResume.
        if (!state.Interrupted && state.Hit < hit) {
            auto next = state.Copy();
            next.Interrupted = true;
            next.Hit = hit;
            ++next.Revision;
            return PlanState(next, false);
        }
    }
    return Plan::Reject(Commands::AuthorityCommandRejection::Conflict, std::string(InterruptRejection));
}

StreetPopulationAuthority::Plan StreetPopulationAuthority::PlanResume(std::string_view id, std::uint32_t hit,
                                                                      const StreetPoint& landing) {
    if (CanPlan(id) && Wire::Point(landing)) {
        const auto& state = *Find(id);
        // The number must be that of the hit which stopped the pedestrian, so a late request for
        // an earlier hit cannot raise it from a newer one.
        if (state.Interrupted && state.Hit == hit) {
            const auto length = state.Path.size();
            const auto next = static_cast<std::size_t>(state.NextCorner);
            std::vector<StreetPoint> path;
            // Leads from the landing point back to the corner it was heading for, then adds the
            // corners after it. With five corners and NextCorner 2, the path goes to corner 2 and
            // then 3 and 4 follow. If the route was already finished, min picks the last corner
            // and none follow.
            if (TryPathFrom(landing, state.Path[std::min(next, length - 1)], path)) {
                for (std::size_t i = next + 1; i < length; ++i) {
                    path.push_back(state.Path[i]);
                }
                auto resumed = state.Copy();
                resumed.Interrupted = false;
                ++resumed.Revision;
                resumed.Position = landing;
                resumed.Path = std::move(path);
                // The new path begins at the landing point, so the old corner index no longer
                // applies.
                resumed.NextCorner = 1;
                if (resumed.Valid()) {
                    return PlanState(resumed, false);
                }
            }
        }
    }
    return Plan::Reject(Commands::AuthorityCommandRejection::Conflict, std::string(InterruptRejection));
}

bool StreetPopulationAuthority::TryCanonicalize(std::string_view trustedSenderPlayerId, double,
                                                const Protocol::EphemeralMessage& incoming,
                                                Protocol::EphemeralMessage& canonical) {
    // The pulse carries no positions: its payload must be exactly "{}", and the poses are read
    // from the authority's own map.
    if (trustedSenderPlayerId != _world->HostId() || incoming.Payload != "{}") {
        return false;
    }
    std::vector<const StreetPedestrianState*> due;  // the map is already in ordinal order
    for (const auto& [id, state] : _states) {
        if (PoseDue(state)) {
            due.push_back(&state);
        }
    }
    // Starts at the first due id after the last one sent, so everyone gets a turn when more are
    // due than fit. If none comes after it, the round begins again at 0.
    std::size_t start = 0;
    for (std::size_t i = 0; i < due.size(); ++i) {
        if (Foundation::Text::Utf16OrdinalCompare(due[i]->Id, _poseAfterId) > 0) {
            start = i;
            break;
        }
    }
    Shared::StreetPopulationPose pose;
    const auto count = due.size();
    // With ten due, a start of 8 and eight places, indices 8, 9 and then 0 to 5 are sent. With
    // nobody due the loop body, and so the division by count, is not reached and an empty packet
    // results.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, Wire::MaximumPoseActors); ++i) {
        const auto& state = *due[(start + i) % count];
        pose.Items.push_back({state.Id, state.Revision, state.Position, state.NextCorner});
    }
    canonical = Protocol::EphemeralMessage{std::string(trustedSenderPlayerId), incoming.Sequence, Wire::Pose,
                                           Wire::Schema, Wire::Write(pose)};
    return true;
}

void StreetPopulationAuthority::OnCanonicalBroadcastAdmitted(const Protocol::EphemeralMessage& canonical) {
    // A sequence number no higher than the last recorded one is a repeat or arrived late, and must
    // not replace newer poses.
    if (canonical.StateTypeId != Wire::Pose || canonical.StateSchemaVersion != Wire::Schema ||
        canonical.EntityId != _world->HostId() || canonical.Sequence <= _lastPoseAdmitted) {
        return;
    }
    std::optional<Shared::StreetPopulationPose> pose;
    if (!Wire::TryRead(canonical.Payload, pose) || !pose ||
        pose->Items.size() > static_cast<std::size_t>(Wire::MaximumPoseActors)) {
        return;
    }
    _posePacketAdmitted = true;  // an empty street's packet too: the devices have seen it as it is
    if (pose->Items.empty()) {
        return;
    }
    // Has to be read before the loop, which moves the items out of the packet.
    _poseAfterId = pose->Items.back().Id;
    _lastPoseAdmitted = canonical.Sequence;
    for (auto& item : pose->Items) {
        // The pedestrian may have been removed between writing the packet and its admission.
        const auto state = _states.find(item.Id);
        if (state == _states.end()) {
            continue;
        }
        auto& shown = _admittedPoses[item.Id];
        // The walk goes on from where the pedestrian is now: the devices make up the packet's delay themselves.
        shown.Predicted = state->second;  // assigned in place: the kept path keeps its capacity
        shown.AgeSeconds = 0.0f;
        // Keeps the revision that was sent, not the present one, so a pedestrian changed in
        // between is due again at once.
        shown.Pose = std::move(item);
    }
    // Drops the records of pedestrians who have left the street, which would otherwise pile up.
    std::erase_if(_admittedPoses, [&](const auto& entry) { return !_states.contains(entry.first); });
}

bool StreetPopulationAuthority::PoseDue(const StreetPedestrianState& state) const {
    const auto found = _admittedPoses.find(state.Id);
    // A new revision means a change that walking on cannot predict, such as a hit or a new path,
    // so it is due whatever the distance.
    if (found == _admittedPoses.end() || found->second.Pose.Revision != state.Revision) {
        return true;
    }
    const auto& shown = found->second;
    if (shown.Pose.Position == state.Position && shown.Pose.NextCorner == state.NextCorner) {
        return false;  // it stands where the devices were shown it
    }
    if (shown.AgeSeconds >= PoseRefreshSeconds || shown.Predicted.Position.size() != state.Position.size()) {
        return true;
    }
    // Compares squares and so needs no root. Being 0.04 m off on two axes gives 0.0032, above the
    // limit of 0.0025, and is due; 0.03 m on both gives 0.0018 and is not.
    double squared = 0.0;
    for (std::size_t i = 0; i < state.Position.size(); ++i) {
        const double d = static_cast<double>(state.Position[i]) - static_cast<double>(shown.Predicted.Position[i]);
        squared += d * d;
    }
    return squared > static_cast<double>(PoseDriftMetres) * static_cast<double>(PoseDriftMetres);
}

bool StreetPopulationAuthority::HasPoseChanges() const {
    if (!_posePacketAdmitted) {
        return true;
    }
    // On an empty street this is false, so pulses stop once the first packet has been admitted.
    return std::any_of(_states.begin(), _states.end(), [this](const auto& entry) { return PoseDue(entry.second); });
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
