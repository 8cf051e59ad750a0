/*
 * Drives the street's cars on the host and shows them on every device. Binding a scene builds the
 * road flow from the cars' routes, and the authority counts as ready only while that flow exists.
 * For each stretch of time the authority calls the sweep, which gathers the people, turns those on
 * crossings, the trucks and the curbside car into obstacles, moves the cars and queues at most one
 * hit. Presentation frames move the view and, on the host, send clock samples; receivers pass
 * these through a sequence floor to the replica.
 */
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/server/commands/authority_commit_limit.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/customers/street/server/street_population_authority.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Curbside::Shared::CurbsidePhase;
using Features::Traffic::Shared::TrafficFlow;
using Features::Traffic::Shared::TrafficWire;
using Networking::Protocol::EphemeralMessage;

// FNV-1a over the id's bytes: a short, stable name for an id of any length.
std::uint64_t ShortHash(std::string_view text) noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended, flip the upper bits and give another hash than on other platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

TrafficWiring::TrafficWiring(StoreDayContext& session)
    : _session(session), _replica(Features::Traffic::Client::TrafficReplica::Create()) {
    // The callbacks hold this, so the destructor has to take them back. They can be called before
    // ConfigureAuthority; the clock then answers 0.
    auto& services = _session.Services();
    services.RoadActors = [this](std::vector<RoadActor>& into) { CaptureRoadActors(into); };
    services.CrossingObstacles = [this](const std::vector<RoadActor>& actors, std::vector<Obstacle>& into) {
        // This service replaces the caller's list, while AppendCrossingObstacles itself only adds
        // to it.
        into.clear();
        AppendCrossingObstacles(actors, into);
    };
    services.CurbsideCarObstacle = [this] { return CurbsideObstacle(); };
    services.TrafficMilliseconds = [this] { return _authority ? _authority->Milliseconds() : 0; };
    services.SubmitRoadHit = [this](const RoadActor& actor, float dx, float dz, float speed, std::int64_t clock) {
        return SubmitRoadHit(actor, dx, dz, speed, clock);
    };
}

TrafficWiring::~TrafficWiring() {
    // Runs before the services are cleared, because it also withdraws the Road pointer to the flow
    // owned here.
    UnbindTraffic();
    auto& services = _session.Services();
    services.RoadActors = {};
    services.CrossingObstacles = {};
    services.CurbsideCarObstacle = {};
    services.TrafficMilliseconds = {};
    services.SubmitRoadHit = {};
}

// Needs the session's customers to exist already, since their simulation step drives the clock.
// Without a bound scene the authority exists but reports that it is not ready.
void TrafficWiring::ConfigureAuthority() {
    _authority = std::make_unique<Features::Traffic::Server::TrafficAuthority>(
        _session.AuthorityServer(),
        [this] {
            const auto& router = _session.Router();
            return router ? router->AuthorityPlayerId() : std::string();
        },
        [this] { return _flow != nullptr; },
        [this](std::int64_t before, std::int64_t after) { SweepTrafficPlayers(before, after); });
    // Without a flow the caller's list stays as it was.
    _authority->CaptureCars = [this](std::vector<Features::Traffic::Shared::TrafficMotion>& into) {
        if (_flow) {
            into = _flow->Cars();
        }
    };
    _tick = _session.Customers()->SimulationTicked().Subscribe([this](std::int32_t milliseconds) {
        if (_authority) {
            _authority->Tick(milliseconds);
        }
    });
}

void TrafficWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// ---- the road (host) ----------------------------------------------------------------------------------------------

std::vector<RoadActor> TrafficWiring::CaptureRoadActors() const {
    std::vector<RoadActor> actors;
    CaptureRoadActors(actors);
    return actors;
}

// Overwrites the entries already in the list, adds more only when they run out, and cuts off the
// rest at the end. With 5 entries from the last step and 3 people now, the first 3 are rewritten
// and 2 removed. Reusing entries keeps their id buffers, which saves allocations on each step. The
// order is players, pedestrians, customers, and the sweep tests people in that order.
void TrafficWiring::CaptureRoadActors(std::vector<RoadActor>& actors) const {
    std::size_t count = 0;
    auto add = [&actors, &count](std::string_view id, bool npc, const Position& where) {
        if (count == actors.size()) {
            actors.emplace_back();
        }
        auto& actor = actors[count++];
        actor.Id.assign(id.data(), id.size());
        actor.Npc = npc;
        actor.Position = where;
    };
    auto* server = _session.AuthorityServer();
    const auto& position = _session.Services().CharacterPosition;
    // Where combat places a character, as the road's three coordinates.
    auto at = [&position](bool customer, std::string_view id) -> std::optional<Position> {
        const auto found = position(customer, id);
        return found ? std::optional(Position{(*found)[0], (*found)[1], (*found)[2]}) : std::nullopt;
    };
    if (server != nullptr && position) {
        server->Peers().ForEachPeer([&](const auto& peer) {
            if (const auto where = at(false, peer.PlayerId)) {
                add(peer.PlayerId, false, *where);
            }
        });
    }
    // Pedestrians carry their own position, so they are found even when no CharacterPosition
    // service is set. Players and customers are left out in that case.
    if (auto* street = _session.Services().Pedestrians) {
        street->VisitStates([&](const auto& pedestrian) {
            // A state without exactly three coordinates is skipped, which keeps the indexing below
            // in range.
            if (pedestrian.Position.size() == 3) {
                add(pedestrian.Id, true, {pedestrian.Position[0], pedestrian.Position[1], pedestrian.Position[2]});
            }
        });
    }
    if (auto* customers = _session.CustomerEntityAuthority(); customers != nullptr && position) {
        // Read in place: copying every record each step was most of the host's allocations.
        customers->VisitActive([&](const auto& customer) {
            if (const auto where = at(true, customer.EntityId)) {
                add(customer.EntityId, true, *where);
            }
        });
    }
    actors.resize(count);
}

// Tests a box around each crossing's centre: half the width along x, half the road's width along
// z, both edges included, and a height limit that is exclusive. A crossing 4 m wide reaches 2 m to
// either side of its centre. Without a root or crossings nobody is yielded to.
bool TrafficWiring::ShouldYieldTo(const RoadActor& actor) const {
    auto* root = _root.Get();
    if (root == nullptr || !root->CrosswalkAreas()) {
        return false;
    }
    const auto& crossings = *root->CrosswalkAreas();
    const auto& at = actor.Position;
    return std::any_of(crossings.Centers.begin(), crossings.Centers.end(), [&](const std::array<float, 3>& centre) {
        return std::abs(at[0] - centre[0]) <= crossings.Width * 0.5f &&
               std::abs(at[2] - centre[2]) <= crossings.RoadWidth * 0.5f &&
               std::abs(at[1] - centre[1]) < CrossingHeight;
    });
}

TrafficWiring::Obstacle TrafficWiring::RoadObstacle(const RoadActor& actor) {
    // Takes x and height from the person but z from the middle of the road, with the road's half
    // width. One person on a crossing therefore blocks the full width of the road, whichever side
    // they stand on.
    return {actor.Position[0], actor.Position[1], RoadCentreZ, CrossingHalfLength, RoadHalfWidth};
}

std::vector<TrafficWiring::Obstacle> TrafficWiring::CrossingObstacles(const std::vector<RoadActor>& actors) const {
    std::vector<Obstacle> obstacles;
    AppendCrossingObstacles(actors, obstacles);
    return obstacles;
}

void TrafficWiring::AppendCrossingObstacles(const std::vector<RoadActor>& actors, std::vector<Obstacle>& into) const {
    for (const auto& actor : actors) {
        if (ShouldYieldTo(actor)) {
            into.push_back(RoadObstacle(actor));
        }
    }
}

std::optional<TrafficWiring::Obstacle> TrafficWiring::CurbsideObstacle() const {
    const auto& services = _session.Services();
    // Both services are needed: one tells the order, the other where its car stands. An order in
    // the Empty phase has no car on the road and gives no obstacle.
    if (!services.CurbsideRoadOrder || !services.CurbsideCarAt) {
        return std::nullopt;
    }
    const auto order = services.CurbsideRoadOrder();
    if (!order || order->Phase == CurbsidePhase::Empty) {
        return std::nullopt;
    }
    const auto at = services.CurbsideCarAt(*order);
    if (!at) {
        return std::nullopt;
    }
    return Obstacle{(*at)[0], (*at)[1], (*at)[2], CurbsideHalfLength, CurbsideHalfWidth};
}

std::string TrafficWiring::RoadHitCauseId(std::int64_t clock, std::string_view actorId) {
    // Sixteen hexadecimal digits and the terminating zero.
    char hash[17];
    std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(ShortHash(actorId)));
    // The clock makes hits of different steps distinct, and the hash does so for people hit at the
    // same time. A hit at clock 12000 gives the prefix, then "12000-" and 16 digits, so the length
    // does not grow with the actor's id.
    std::string cause(HitCausePrefix);
    cause += std::to_string(clock);
    cause += '-';
    cause += hash;
    return cause;
}

// Returns true when the hit has been queued, not when it has taken effect. False lets the sweep go
// on to the next person.
bool TrafficWiring::SubmitRoadHit(const RoadActor& actor, float dx, float dz, float speed, std::int64_t clock) {
    auto* server = _session.AuthorityServer();
    const auto& planHit = _session.Services().PlanVehicleHit;
    // Room in the queue is checked before planning, so no plan is made that could not be queued.
    // The speed must be finite because clamp passes NaN through unchanged.
    if (!planHit || server == nullptr || !std::isfinite(speed) ||
        !Pellowick::Server::Commands::HasRoomForSystemPlan(server->Commands())) {
        return false;
    }
    // The lower limit gives even a very slow car a noticeable push, and the upper one bounds the
    // push of a fast car.
    const float distance = std::clamp(speed * KnockBackPerSpeed, MinimumKnockBack, MaximumKnockBack);
    auto plan = planHit(actor.Npc, actor.Id, dx, dz, distance);
    if (!plan.Accepted()) {
        return false;
    }
    server->Commands().EnqueueSystemPlan(RoadHitCauseId(clock, actor.Id), std::move(plan));
    ++_hitsQueued;
    return true;
}

void TrafficWiring::SweepTrafficPlayers(std::int64_t before, std::int64_t after) {
    if (!_flow) {
        return;
    }
    // People are captured once, before the cars move, so yielding and hits in this step work from
    // the same positions.
    CaptureRoadActors(_sweepActors);
    const auto& actors = _sweepActors;
    auto& obstacles = _sweepObstacles;
    obstacles.clear();
    AppendCrossingObstacles(actors, obstacles);
    const auto& services = _session.Services();
    if (services.TruckObstacles) {
        const auto trucks = services.TruckObstacles();
        obstacles.insert(obstacles.end(), trucks.begin(), trucks.end());
    }
    if (const auto car = CurbsideObstacle()) {
        obstacles.push_back(*car);
    }
    // A copy from before the tick. The hit test needs both ends of the stretch each car drives in
    // this step.
    _sweepPreviousCars = _flow->Cars();
    const auto& previous = _sweepPreviousCars;
    _flow->Tick(after - before, after, obstacles);
    if (!services.PlanVehicleHit) {
        return;  // without combat the cars drive and nobody is knocked down
    }
    const auto& routes = _flow->Routes();
    const auto& cars = _flow->Cars();
    for (std::size_t i = 0; i < cars.size() && i < previous.size(); ++i) {
        const auto& was = previous[i];
        const auto& now = cars[i];
        // A car that stands still does not hit somebody who walks into it. The earlier speed
        // counts as well, so a car that brakes to a stop within this step can still hit.
        const bool moved = now.TravelMilliseconds - was.TravelMilliseconds >= MovedTravelMilliseconds ||
                           was.Speed >= MovingSpeed;
        // A car that is airborne at either end of the step hits nobody.
        if (was.AirborneUntil > 0 || now.AirborneUntil > 0 || !moved) {
            continue;
        }
        const auto& route = routes[i];
        // Whole milliseconds make consecutive stretches meet without a gap: travel from 100.7 to
        // 116.9 is tested as 100 to 116, and the next step starts at 116.
        const double from = std::trunc(was.TravelMilliseconds);
        const double to = std::trunc(now.TravelMilliseconds);
        for (const auto& actor : actors) {
            const auto& at = actor.Position;
            // The person is pushed along x in the route's direction. The higher of the two speeds
            // is used, so braking during the step does not soften the hit. If the hit is refused,
            // the search goes on with the next person.
            if (route.Hits(from, to, at[0], at[1], at[2], HitRadius) &&
                SubmitRoadHit(actor, static_cast<float>(route.Direction), 0.0f, std::max(was.Speed, now.Speed),
                              after)) {
                return;  // one hit a step; a car still in contact hits in a later step
            }
        }
    }
    SweepCurbsideCar(actors, after);
}

bool TrafficWiring::SweepCurbsideCar(const std::vector<RoadActor>& actors, std::int64_t clock) {
    const auto& services = _session.Services();
    auto order = services.CurbsideRoadOrder && services.CurbsideCarAt ? services.CurbsideRoadOrder() : std::nullopt;
    // The order is remembered before any of the checks, so a sweep that finds no order also clears
    // the memory and the next one has nothing to compare with.
    auto previous = std::exchange(_lastOrder, std::move(order));
    const auto& current = _lastOrder;
    // A car waiting at the kerb, or a new order or phase since the previous sweep, has not driven into anybody.
    if (!previous || !current || previous->Serial != current->Serial || previous->Phase != current->Phase ||
        (current->Phase != CurbsidePhase::Approaching && current->Phase != CurbsidePhase::Departing)) {
        return false;
    }
    const auto p0 = services.CurbsideCarAt(*previous);
    const auto p1 = services.CurbsideCarAt(*current);
    if (!p0 || !p1) {
        return false;
    }
    const float sx = (*p1)[0] - (*p0)[0];
    const float sz = (*p1)[2] - (*p0)[2];
    const float squared = sx * sx + sz * sz;
    // Too small a movement gives no usable direction. Written as a negated comparison, the test
    // also stops on NaN, and the division below never sees a zero length.
    if (!(squared > CurbsideStillSquared)) {
        return false;
    }
    const float length = std::sqrt(squared);
    const float nx = sx / length;
    const float nz = sz / length;
    for (const auto& actor : actors) {
        const auto& at = actor.Position;
        // Someone well above or below the car, measured from its earlier position, is not touched.
        if (!(std::abs(at[1] - (*p0)[1]) < CurbsideHeight)) {
            continue;
        }
        const float ox = at[0] - (*p0)[0];
        const float oz = at[2] - (*p0)[2];
        // Splits the person's offset into a part along the car's movement and a part across it.
        // For a move of (3, 4) the length is 5 and the direction (0.6, 0.8); a person at offset
        // (4, 3) is 4.8 along and 1.4 to the side. The reach extends the tested stretch behind the
        // start and beyond the end.
        const float along = nx * ox + nz * oz;
        const float side = std::abs(nz * ox - nx * oz);
        // The speed is the distance moved since the previous sweep: its knock-back is normally the least one.
        if (along >= -CurbsideReach && side < CurbsideSide && along <= length + CurbsideReach &&
            SubmitRoadHit(actor, nx, nz, length, clock)) {
            return true;
        }
    }
    return false;
}

// ---- every device -------------------------------------------------------------------------------------------------

void TrafficWiring::BindScene(StoreDaySceneContext& scene) {
    // Binding again starts from an unbound state, so no subscription or flow of the former scene
    // remains.
    UnbindTraffic();
    auto* root = scene.GameplayScene().FindLastComponent<StreetTrafficSceneRoot>();
    if (root == nullptr || root->View() == nullptr) {
        return;  // no street traffic: the authority is not ready and nothing is swept
    }
    // Built in a local first: if this throws, the view is not bound and Road is still null.
    auto flow = std::make_unique<TrafficFlow>(root->Routes());
    root->View()->Bind(_replica);
    _flow = std::move(flow);
    // Points into the flow owned here, so it has to be withdrawn before the flow is destroyed.
    _session.Services().Road = _flow.get();
    _root = Engine::ObjectRef(root);
    // The cars follow the local player's presentation tick where the scene has a player root (the last one); a
    // device without one (headless) follows the engine's presentation frame.
    auto* player = scene.GameplayScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    Foundation::Event<float>* ticks = player != nullptr ? &player->PresentationTicked() : &_frames;
    if (player == nullptr) {
        auto* engine = &scene.EngineInstance();
        _frame = engine->Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, engine] {
            _frames.Raise(static_cast<float>(engine->Time().UnscaledDeltaTime()));
        });
    }
    _present = ticks->Subscribe([this](float seconds) { PresentTraffic(seconds); });
    // Without a router the cars are still presented, but no samples arrive.
    if (const auto& router = _session.Router()) {
        _samples = router->AuthorityEphemeralReceived().Subscribe(
            [this](const EphemeralMessage& message) { OnTrafficSample(message); });
    }
    // The sending sequence is not reset here. Within one epoch the receivers keep their floor and
    // would refuse numbers that start again from 1.
    _pulse = 0.0;
    _floor.Reset();
}

void TrafficWiring::UnbindScene() { UnbindTraffic(); }

void TrafficWiring::UnbindTraffic() {
    // The subscriptions go first, so no frame or sample arrives while the flow and the view are
    // being taken apart.
    _samples = {};
    _present = {};
    _frame = {};
    // Road is cleared only if it still points to this wiring's flow, and before that flow is
    // destroyed.
    if (_session.Services().Road == _flow.get()) {
        _session.Services().Road = nullptr;
    }
    _flow.reset();
    _lastOrder.reset();
    // The reference yields null when the scene has already destroyed the root, so there may be no
    // view left to unbind.
    if (auto* root = _root.Get(); root != nullptr && root->View() != nullptr) {
        root->View()->Unbind();
    }
    _root = {};
}

void TrafficWiring::Dispose() {
    // Stops the simulation tick but keeps the authority object. With the flow gone it reports that
    // it is not ready.
    _tick = {};
    UnbindTraffic();
}

void TrafficWiring::PresentTraffic(double frameSeconds) {
    const auto& router = _session.Router();
    auto* client = _session.Client();
    const bool ready = client != nullptr && client->IsReady() && router && router->CanExchangeEphemeral();
    // Every device presents its cars, ready or not; the view is told which. Only sending, further
    // down, is restricted to the host.
    if (auto* root = _root.Get(); root != nullptr && root->View() != nullptr) {
        root->View()->Present(frameSeconds, ready);
    }
    // The host is the device whose local player is the authority. The test for an empty id keeps
    // two unset ids from counting as equal.
    if (!ready || !_authority || router->AuthorityPlayerId().empty() ||
        router->LocalPlayerId() != router->AuthorityPlayerId()) {
        return;
    }
    _pulse += frameSeconds;
    if (_pulse < SampleSeconds) {
        return;
    }
    // Restarts from zero instead of carrying the remainder, so one long frame sends a single
    // sample and no burst follows.
    _pulse = 0.0;
    EphemeralMessage sample;
    sample.EntityId = router->AuthorityPlayerId();
    sample.StateTypeId = TrafficWire::Pose;
    sample.StateSchemaVersion = TrafficWire::Schema;
    sample.Payload = _authority->CaptureTimePayload();
    // Raised before use, so the first sample is number 1. The number is spent even if the router
    // does not take the sample, so numbers may be skipped but are not repeated.
    sample.Sequence = ++_sequence;
    router->TrySetAuthorityOriginEphemeral(sample);
}

void TrafficWiring::OnTrafficSample(const EphemeralMessage& message) {
    if (const auto& router = _session.Router()) {
        ReceiveTraffic(message, router->AuthorityPlayerId(), router->AuthorityEpoch());
    }
}

void TrafficWiring::ReceiveTraffic(const EphemeralMessage& message, std::string_view authorityPlayerId,
                                   std::uint32_t authorityEpoch) {
    if (message.StateTypeId != TrafficWire::Pose || message.StateSchemaVersion != TrafficWire::Schema ||
        message.EntityId != authorityPlayerId) {
        return;
    }
    // Sequences are the authority's own: a new authority or epoch starts a new floor. A sample the replica
    // refuses leaves the floor where it was.
    auto floor = _floor;
    // Tried on a copy of the floor. If sample 9 passes here but its payload is refused below, the
    // real floor stays put and a valid sample 8 arriving later can still be applied.
    if (!floor.TryAccept(authorityPlayerId, authorityEpoch, message.Sequence)) {
        return;
    }
    // A payload that cannot be read drops this one sample; the exception does not reach the
    // router's event.
    try {
        _replica->ReceiveTime(message.Payload);
    } catch (const std::exception&) {
        return;
    }
    _floor = std::move(floor);
    ++_samplesApplied;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
