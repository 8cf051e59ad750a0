/*
 * Lets the host's delivery trucks drive on the scene's road and shows them on every device. Each
 * simulation tick steps the truck authority, which asks DeliveryWorld how far a truck may go and
 * reports the stretch it covered; both are answered from the bound scene, the street traffic and
 * the session's services. Road actors and crossings are read at most once in a step and shared by
 * its questions. Drawing is separate: BindScene gives the replica to the scene, and a frame
 * callback presents it.
 */
#include "session/store_day/wiring/delivery_truck/delivery_truck_wiring.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/render/camera.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Orders::Shared::DeliveryFleetState;
using Features::Orders::Shared::DeliveryTruckPhase;
using Features::Orders::Shared::DeliveryTruckState;
using Features::Traffic::Shared::TrafficFlow;

// Infinity is the neutral start for taking minimums, and it is also the answer when nothing stands
// in the way.
constexpr float Unlimited = std::numeric_limits<float>::infinity();

}  // namespace

// The fleet's road questions, answered from the session's scene and street at each call; it keeps nothing itself.
class DeliveryTruckWiring::DeliveryWorld final : public Features::Orders::Server::IDeliveryTruckWorld {
public:
    explicit DeliveryWorld(DeliveryTruckWiring& o) : _o(o) {}

    // Both the scene and the street traffic are needed. Clearance and the length getters fall back
    // to plain values without them, so Ready is what tells such values from real ones.
    bool Ready() override { return _o._scene.Get() != nullptr && _o._session.Services().Road != nullptr; }
    float StopDistance() override {
        auto* scene = _o._scene.Get();
        return scene != nullptr ? scene->StopDistance() : 0.0f;
    }
    float Length() override {
        auto* scene = _o._scene.Get();
        return scene != nullptr ? scene->Length() : 0.0f;
    }
    float Clearance(const DeliveryTruckState& truck) override { return _o.Clearance(truck); }
    void Sweep(float before, float after, bool express) override { _o.Sweep(before, after, express); }
    std::string UnreadyReason() override {
        if (_o._scene.Get() == nullptr) {
            // Before the gameplay scene is bound (a room's store runs before its window loads the scene) the
            // trucks only wait for it.
            return _o._sceneSearched ? "no delivery truck scene" : std::string();
        }
        return _o._session.Services().Road == nullptr ? "no street traffic" : std::string();
    }

private:
    DeliveryTruckWiring& _o;
};

DeliveryTruckWiring::DeliveryTruckWiring(StoreDayContext& session)
    : _session(session),
      _world(std::make_shared<DeliveryWorld>(*this)),
      _replica(Features::Orders::Client::DeliveryTruckReplica::Create()) {
    _session.Services().TruckObstacles = [this] { return DeliveryObstacles(); };
}

// The obstacle hook set in the constructor captures this object, so it is emptied here; otherwise
// the services would call into a destroyed wiring.
DeliveryTruckWiring::~DeliveryTruckWiring() {
    UnbindTrucks();
    _session.Services().TruckObstacles = {};
}

Features::Orders::Server::IDeliveryTruckWorld& DeliveryTruckWiring::World() const noexcept { return *_world; }

void DeliveryTruckWiring::ConfigureAuthority() {
    auto* orders = _session.OrdersAuthority();
    if (orders == nullptr) {
        return;  // no orders: no shipments to carry
    }
    const auto& balance = _session.StoreBalance();
    orders->TipPercent = balance.DeliveryTipPercent;
    const auto& saved = _session.SavedOrders();
    // A saved fleet wins. Failing that, one is made from the save's single truck, or from no truck
    // when nothing was saved.
    const DeliveryFleetState fleet = saved && saved->Fleet ? *saved->Fleet
                                                           : DeliveryFleetState::FromLegacy(saved ? saved->Truck
                                                                                                  : std::nullopt);
    // The store's first order rides a truck of its own while the tutorial has not seen the first checkout.
    auto tutorialEligible = [this] {
        const auto milestones = _session.Services().Milestones();
        // Unknown milestones count as not eligible, so the tutorial truck is used only when the
        // first checkout is known to be outstanding.
        return milestones.has_value() &&
               !Features::Tutorial::Shared::Has(*milestones, Features::Tutorial::Shared::TutorialMilestone::FirstCheckout);
    };
    _authority = std::make_unique<Features::Orders::Server::DeliveryTruckAuthority>(
        *_session.AuthorityServer(), *orders, _world, balance.DeliveryNormalSpeed, balance.DeliveryExpressSpeed,
        balance.DeliveryUnloadMilliseconds, fleet, balance.DeliveryDispatchMilliseconds, balance.DeliveryTutorialSpeed,
        std::move(tutorialEligible));
    _authority->Warning = [this](std::string_view message) { _session.LogWarning(message); };
    _tick = _session.Customers()->SimulationTicked().Subscribe([this](std::int32_t milliseconds) {
        if (!_authority) {
            return;
        }
        // The guard clears _stepping even when Tick throws. Clearing _stepActorsRead at the start
        // makes every step read the road afresh, while the questions within one step see the same
        // actors.
        struct Step {
            DeliveryTruckWiring& Owner;
            explicit Step(DeliveryTruckWiring& owner) : Owner(owner) {
                Owner._stepping = true;
                Owner._stepActorsRead = false;
            }
            ~Step() { Owner._stepping = false; }
        } step(*this);
        _authority->Tick(milliseconds);
    });
}

void DeliveryTruckWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// ---- the road (host) ----------------------------------------------------------------------------------------------

std::vector<DeliveryTruckWiring::Obstacle> DeliveryTruckWiring::FleetObstacles(const DeliveryFleetState& fleet,
                                                                                const TruckScene& scene) {
    std::vector<Obstacle> obstacles;
    for (const auto& truck : fleet.Trucks) {
        if (truck.Phase == DeliveryTruckPhase::Waiting || truck.Phase == DeliveryTruckPhase::Flying) {
            continue;  // parked off the road, or already thrown off it
        }
        const auto at = scene.Point(truck.Distance);
        obstacles.push_back({at.x, at.y, at.z, HalfLength, HalfWidth});
    }
    return obstacles;
}

// Empty on a device without the authority and while no scene is bound, since a truck's distance
// becomes a position only through the scene's path.
std::vector<DeliveryTruckWiring::Obstacle> DeliveryTruckWiring::DeliveryObstacles() const {
    auto* scene = _scene.Get();
    if (scene == nullptr || !_authority) {
        return {};
    }
    return FleetObstacles(_authority->Capture(), *scene);
}

float DeliveryTruckWiring::Clearance(const DeliveryTruckState& truck) const {
    auto* scene = _scene.Get();
    const auto& services = _session.Services();
    auto* flow = services.Road;
    if (scene == nullptr || flow == nullptr) {
        return Unlimited;
    }
    const auto p = scene->Point(truck.Distance);
    const auto d = scene->Direction(truck.Distance);
    float clearance = Unlimited;
    // Keeps the smallest value: obstacles that allow 9, 4 and 6 leave 4.
    const auto against = [&](const Obstacle& obstacle, float gap) {
        clearance = std::min(clearance,
                             TrafficFlow::Clearance(p.x, p.y, p.z, d.x, d.z, HalfLength, HalfWidth, obstacle, gap));
    };
    for (const auto& obstacle : CrossingObstaclesNow()) {
        against(obstacle, CrossingGap);
    }
    const auto& routes = flow->Routes();
    const auto& cars = flow->Cars();
    // Car i drives route i, so the loop stops at the end of the shorter list.
    for (std::size_t i = 0; i < cars.size() && i < routes.size(); ++i) {
        // Sweep sets this mark on a car it throws; such a car no longer blocks the road.
        if (cars[i].AirborneUntil >= 1) {
            continue;
        }
        const auto& route = routes[i];
        // Only x changes as a car travels; y, z and the half sizes are fixed by its route.
        against({route.X(cars[i].TravelMilliseconds), route.Y, route.Z, route.HalfLength, route.HalfWidth}, CarGap);
    }
    if (const auto car = services.CurbsideCarObstacle ? services.CurbsideCarObstacle() : std::nullopt) {
        against(*car, CarGap);
    }
    return clearance;
}

void DeliveryTruckWiring::ReadStepActors() const {
    if (_stepActorsRead) {
        return;
    }
    const auto& services = _session.Services();
    if (services.RoadActors) {
        services.RoadActors(_stepActors);
    } else {
        // Without the service the list is emptied, or actors of an earlier step would stay in it.
        _stepActors.clear();
    }
    _stepCrossings.clear();
    if (services.CrossingObstacles) {
        // The crossings are worked out from the actors just read, so this must follow them.
        services.CrossingObstacles(_stepActors, _stepCrossings);
    }
    // Set last: if a service throws, the next question reads again instead of using half-filled
    // lists.
    _stepActorsRead = true;
}

// Outside a step the services' own list is returned. Inside one, the reference is to the step's
// list, which a later step refills, so it should not be kept.
const std::vector<RoadActor>& DeliveryTruckWiring::RoadActorsNow() const {
    if (!_stepping) {
        return _session.Services().RoadActorsNow();
    }
    ReadStepActors();
    return _stepActors;
}

const std::vector<DeliveryTruckWiring::Obstacle>& DeliveryTruckWiring::CrossingObstaclesNow() const {
    if (!_stepping) {
        return _session.Services().CrossingObstaclesNow();
    }
    ReadStepActors();
    return _stepCrossings;
}

// Treats the truck's move as a line from `before` to `after` and tests what lies along it. `along`
// is the distance in the direction of travel and `side` the horizontal distance from the line.
// Moving from (0,0,0) to (2,0,0), an actor at (3,0,1) has along 3 and side 1: one past the end of
// the move, so it is hit only if HitReach is at least 1 and HitSide more than 1.
void DeliveryTruckWiring::Sweep(float before, float after, bool express) {
    auto* scene = _scene.Get();
    if (scene == nullptr) {
        return;
    }
    const auto p0 = scene->Point(before);
    const auto p1 = scene->Point(after);
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float dz = p1.z - p0.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A truck that did not move reaches nobody (its direction would be none).
    if (length <= StillMeters) {
        return;
    }
    const float ux = dx / length;
    const float uy = dy / length;
    const float uz = dz / length;
    const auto& services = _session.Services();
    const std::int64_t clock = services.TrafficMilliseconds ? services.TrafficMilliseconds() : 0;
    // Only an express truck throws cars; for a normal one this part is skipped.
    if (auto* flow = services.Road; express && flow != nullptr) {
        const auto& routes = flow->Routes();
        auto& cars = flow->Cars();
        for (std::size_t i = 0; i < cars.size() && i < routes.size(); ++i) {
            auto& car = cars[i];
            const auto& route = routes[i];
            if (car.AirborneUntil >= 1) {
                continue;
            }
            const float x = route.X(car.TravelMilliseconds);
            const float along = ux * (x - p0.x) + uy * (route.Y - p0.y) + uz * (route.Z - p0.z);
            const float side = std::abs(uz * (x - p0.x) - ux * (route.Z - p0.z));
            // The stretch is widened at both ends by the reach and the car's half length. Sideways
            // the two half widths are added, so with 1 each a car 1.9 away is struck and one
            // exactly 2 away is not.
            if (along >= -LaunchReach - route.HalfLength && along <= length + LaunchReach + route.HalfLength &&
                side < route.HalfWidth + HalfWidth) {
                // The car's place is stored and its motion stopped. The AirborneUntil mark then
                // keeps it out of Clearance and out of further sweeps for as long as it is 1 or
                // more.
                car.LaunchX = x;
                car.Speed = 0.0f;
                car.Acceleration = 0.0f;
                car.LaunchAt = clock;
                car.AirborneUntil = clock + LaunchMilliseconds;
            }
        }
    }
    const auto& balance = _session.StoreBalance();
    // The hit carries the configured speed of the truck's kind, not one worked out from this
    // step's distance.
    const float speed = express ? balance.DeliveryExpressSpeed : balance.DeliveryNormalSpeed;
    for (const auto& actor : RoadActorsNow()) {
        const auto& at = actor.Position;
        // Height is measured from where the move began, so actors well above or below the road are
        // passed over.
        if (std::abs(at[1] - p0.y) >= HitHeight) {
            continue;
        }
        const float along = ux * (at[0] - p0.x) + uy * (at[1] - p0.y) + uz * (at[2] - p0.z);
        const float side = std::abs(uz * (at[0] - p0.x) - ux * (at[2] - p0.z));
        // The hit is submitted only after the position fits. If it is refused, the search goes on
        // to the next actor.
        if (along >= -HitReach && along <= length + HitReach && side < HitSide &&
            services.SubmitRoadHit && services.SubmitRoadHit(actor, ux, uz, speed, clock)) {
            return;  // one hit a step
        }
    }
}

// ---- every device -------------------------------------------------------------------------------------------------

void DeliveryTruckWiring::BindScene(StoreDaySceneContext& context) {
    UnbindTrucks();
    // Set before the search, so that a scene without trucks is reported as a reason, while a scene
    // not yet bound stays silent.
    _sceneSearched = true;
    auto* scene = context.GameplayScene().FindLastComponent<TruckScene>();
    if (scene == nullptr) {
        return;  // no trucks drawn; the fleet's world is not ready and boxes come after the grace time
    }
    auto* camera = context.GameplayScene().FindLastComponent<Engine::Camera>();
    auto* ui = context.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    _uiRoot = Engine::ObjectRef(ui);
    scene->Bind(_replica, ui != nullptr ? ui->AudioPlayback() : nullptr, camera);
    _scene = Engine::ObjectRef(scene);
    auto* player = context.GameplayScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    // Readiness is worked out anew in every frame, so trucks follow a connection that drops or
    // returns without binding again.
    _presentation.Present(player, context.EngineInstance(), [this](float seconds) {
        const auto& router = _session.Router();
        auto* client = _session.Client();
        PresentDeliveryTruck(seconds,
                             client != nullptr && client->IsReady() && router && router->CanExchangeEphemeral());
    });
}

void DeliveryTruckWiring::PresentDeliveryTruck(double frameSeconds, bool ready) {
    if (auto* scene = _scene.Get()) {
        // The UI root's audio may be bound after the scene (the window's settings bind it).
        auto* ui = _uiRoot.Get();
        scene->BindAudio(ui != nullptr ? ui->AudioPlayback() : nullptr);
        scene->Present(static_cast<float>(frameSeconds), ready);
    }
}

void DeliveryTruckWiring::UnbindScene() {
    UnbindTrucks();
    // Cleared here and not in UnbindTrucks, which BindScene also calls: only a scene that is gone
    // puts the trucks back to waiting silently.
    _sceneSearched = false;
}

void DeliveryTruckWiring::UnbindTrucks() {
    // The frame callback goes first, so no frame can present a scene that has been unbound.
    _presentation.Reset();
    if (auto* scene = _scene.Get()) {
        scene->Unbind();
    }
    _scene = {};
    _uiRoot = {};
}

void DeliveryTruckWiring::Dispose() {
    // Ticks stop before the scene is released, so the fleet takes no further step during the
    // teardown.
    _tick = {};
    UnbindTrucks();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
