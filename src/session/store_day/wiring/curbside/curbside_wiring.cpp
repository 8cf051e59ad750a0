/*
 * Joins the curbside car orders to the store day. On the host an authority runs the order on the
 * customers' simulation ticks, reserves stock and can hold back the day's settlement; each device
 * keeps a replica, which a bound scene turns into a drawn car and an order panel. Player requests
 * go out through SubmitCurbside, one at a time, until CurbsideCompleted frees the next. The scene
 * also supplies the car's paths, so road positions exist only while a scene is bound. Other
 * features reach all this through callbacks in the session's services.
 */
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/curbside/shared/curbside_json.hpp"
#include "features/events/shared/traffic_flow.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/scene/shelf_scene_adapters.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/staff/shared/employee_wire.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/curbside/curbside_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Curbside::Server::CurbsideAuthority;
using Features::Curbside::Shared::CurbsidePhase;
using Features::Curbside::Shared::CurbsideWire;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::Traffic::Shared::TrafficFlow;

// The service callbacks are set before an authority or a scene exists. Each therefore looks up
// what it needs when it is called and answers empty if that is not there yet.
CurbsideWiring::CurbsideWiring(StoreDayContext& session)
    : _session(session),
      _world(std::make_shared<CurbsideWorld>(*this, session)),
      _replica(Features::Curbside::Client::CurbsideReplica::Create()) {
    auto& services = _session.Services();
    services.CurbsideRoadOrder = [this] { return RoadOrder(); };
    // Read from the replica and not the authority, so it also answers on a device that hosts
    // nothing.
    services.CurbsideIdle = [this] { return _replica->State().Phase == CurbsidePhase::Empty; };
    services.CurbsideCarAt = [this](const CurbsideState& state) -> std::optional<std::array<float, 3>> {
        const auto at = CurbsidePoint(state, 0.0f);
        return at ? std::optional<std::array<float, 3>>({at->x, at->y, at->z}) : std::nullopt;
    };
    // A picker fetches the carton where it rests and hands it over at the scene's handover point.
    services.CurbsideOrderPoint = [this](const CurbsideState& order,
                                         bool pickup) -> std::optional<Features::Employees::Shared::EmployeePoint> {
        auto* scene = _scene.Get();
        auto* handover = scene != nullptr ? scene->Handover() : nullptr;
        // A pickup needs only a bound scene, as the carton's place comes from the order itself.
        // Handing over also needs the scene's handover object.
        if (scene == nullptr || (!pickup && handover == nullptr)) {
            return std::nullopt;
        }
        if (pickup) {
            return Features::Employees::Shared::EmployeePoint{order.BoxX, order.BoxY, order.BoxZ};
        }
        const auto at = handover->Position();
        return Features::Employees::Shared::EmployeePoint{at.x, at.y, at.z};
    };
}

// The slots emptied here hold callbacks that capture `this` or a pointer to the authority, so a
// call after destruction would reach a dead object. The session must still be alive at this point.
CurbsideWiring::~CurbsideWiring() {
    UnbindCurbside();
    auto& services = _session.Services();
    services.CarOrders = nullptr;
    services.CurbsideRoadOrder = {};
    services.CurbsideIdle = {};
    services.CurbsideCarAt = {};
    services.CurbsideOrderPoint = {};
}

Features::Curbside::Server::ICurbsideWorld* CurbsideWiring::World() const noexcept { return _world.get(); }

// ---- the authority (host) -----------------------------------------------------------------------------------------

void CurbsideWiring::ConfigureAuthority() {
    auto* server = _session.AuthorityServer();
    const auto& rules = _session.StoreBalance().Curbside;
    // Unusable rules throw and are only logged. `_authority` then stays null, which the rest of
    // the class reads as a store without car orders: no save section, no reserved units and no car
    // on the road.
    try {
        CurbsideWire::ValidateRules(rules);
    } catch (const std::exception& error) {
        _session.LogWarning(std::string("No curbside cars: ") + error.what());
        return;  // a store without usable curbside rules has no car orders
    }
    // Only the room's authority player may ask for a car for development (the command is refused in any case).
    auto developer = [this](std::string_view playerId) {
        // The router is asked on each call, so a change of authority player is followed. An empty
        // id is turned down first, so it cannot match an authority id that is empty too.
        const auto& router = _session.Router();
        return router && !playerId.empty() && playerId == router->AuthorityPlayerId();
    };
    // The authority is given the address of the session's own rules, not of a local copy, so the
    // session's balance has to outlive it.
    _authority = std::make_unique<CurbsideAuthority>(&rules, _world, std::move(developer));
    _authority->Warning = [this](std::string_view message) { _session.LogWarning(message); };
    // A picker's packed units and delivered orders are its experience (the employees read the signal).
    _authority->EmployeeGrowthSignal = [](const Features::Curbside::Server::EmployeeLaborRecord& record) {
        return std::optional(Features::Employees::Shared::EmployeeGrowthWire::Labor(record));
    };
    _authority->Register(server);
    auto* authority = _authority.get();
    _session.Services().CarOrders = authority;
    if (auto* inventory = _session.InventoryAuthority()) {
        // Units still to be packed for the car are reported to the inventory as reserved by an
        // outside order.
        inventory->SetExternalOrderReservedUnits([this](std::string_view productId) { return ReservedUnits(productId); });
        // A player carrying the curbside carton counts as having full hands for the inventory,
        // although the carton is not an inventory item there.
        inventory->SetIsCarryExternallyOccupied(
            [authority](std::string_view playerId) { return authority->IsCarriedBy(playerId); });
    }
    if (auto* day = _session.StoreDayAuthority()) {
        // The day cannot complete while the authority says its order still blocks the settlement.
        day->SetCanCompleteDay([authority] { return !authority->BlocksSettlement(); });
    }
    // The requested day is ignored: the answer is the authority's state at the time of the call.
    _session.Services().CurbsideDay = [authority](std::int32_t) -> std::optional<CurbsideState> {
        return authority->Capture();
    };
    // The order's clock is the customers' simulation, so its time advances by simulated
    // milliseconds and not by drawn frames. Dropping `_tick` stops it.
    _tick = _session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
}

void CurbsideWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    if (_authority) {
        _authority->RegisterSave(registry);
    }
}

// Depends on the same condition as RegisterSave, so the announced section ids and the registered
// sections agree when the rules were refused.
std::vector<std::uint16_t> CurbsideWiring::SaveSectionTypeIds() const {
    return _authority ? std::vector<std::uint16_t>{CurbsideWire::Save} : std::vector<std::uint16_t>{};
}

// Checks a checkpoint without touching the live order. A checkpoint that holds no curbside state,
// or a store without an authority, passes with nothing to check.
void CurbsideWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (!_authority || !checkpoint.Curbside) {
        return;
    }
    // A throwaway authority takes the saved order through every restore check.
    CurbsideAuthority probe(&_session.StoreBalance().Curbside, _world);
    probe.Restore(checkpoint.Curbside);
}

// Unlike the validation above, this hands on the saved state even when it is empty, so the
// authority also learns that there was no saved order.
void CurbsideWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        _authority->Restore(checkpoint.Curbside);
    }
}

// Empty means that no car can be placed on the road here, for want of an authority or a scene. A
// host with a scene but no current order still returns a state, in the Empty phase.
std::optional<CurbsideWiring::CurbsideState> CurbsideWiring::RoadOrder() const {
    if (!_authority || _scene.Get() == nullptr) {
        return std::nullopt;
    }
    return _authority->Capture();
}

std::int32_t CurbsideWiring::ReservedUnits(std::string_view productId) const {
    if (!_authority) {
        return 0;
    }
    const auto state = _authority->Capture();
    // Only an order that can still be packed holds stock. Once the car departs, units it never
    // received are free again.
    if (state.Phase != CurbsidePhase::Approaching && state.Phase != CurbsidePhase::Waiting) {
        return 0;
    }
    std::int32_t units = 0;
    for (const auto& line : state.Lines) {
        if (line.ProductId == productId) {
            // A line asking for 5 with 2 packed reserves 3. An overpacked line counts as 0, so it
            // cannot reduce what another line of the same product reserves.
            units += std::max(0, line.Required - line.Packed);
        }
    }
    return units;
}

// Turns the packed units back into boxes, all or nothing: `boxes` is emptied first and filled only
// when every packed line has a known product, so a false return leaves it empty.
bool CurbsideWiring::TryReturnBoxes(const CurbsideState& order, std::string_view infix, const Engine::Vec3& handover,
                                    std::vector<Box>& boxes) const {
    boxes.clear();
    std::vector<Box> made;
    for (const auto& line : order.Lines) {
        if (line.Packed <= 0) {
            continue;
        }
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (!_session.Products()->TryGet(line.ProductId, product) || !product) {
            return false;
        }
        // At least 1, because a capacity of 0 would never reduce `left` and the loop below would
        // not end.
        const std::int32_t capacity = std::max(1, product->ShelfCapacity());
        // With 25 units packed and a capacity of 12, this makes boxes of 12, 12 and 1.
        for (std::int32_t left = line.Packed; left > 0; left -= capacity) {
            // Counts across all lines of the order and not per line, so two products never share a
            // box id or a place in the stack.
            const auto n = static_cast<std::int32_t>(made.size());
            Box box;
            box.BoxEntityId = order.OrderId() + std::string(infix) + std::to_string(n);
            box.ProductId = line.ProductId;
            box.Quantity = std::min(left, capacity);
            // The remainder picks the place in the row along x and the whole quotient picks the
            // layer, so box number ReturnRowLength starts the second layer above box 0.
            box.X = handover.x + static_cast<float>(n % ReturnRowLength) * ReturnSpacing;
            box.Y = handover.y + ReturnBaseHeight + static_cast<float>(n / ReturnRowLength) * ReturnRowHeight;
            box.Z = handover.z;
            made.push_back(std::move(box));
        }
    }
    boxes = std::move(made);
    return true;
}

// ---- the car on the road (host) -----------------------------------------------------------------------------------

bool CurbsideWiring::EnsurePaths() {
    // The paths are built on first use and kept until a scene is bound or unbound. Callers may
    // dereference both after a true result.
    auto* scene = _scene.Get();
    if (scene == nullptr) {
        return false;
    }
    if (!_arrival || !_departure) {
        auto arrival = scene->ArrivalAnchors();
        auto departure = scene->DepartureAnchors();
        // Both anchor lists are checked before either path is stored, so there is never an arrival
        // without a departure.
        if (arrival.size() < 2 || departure.size() < 2) {
            return false;
        }
        _arrival.emplace(std::move(arrival));
        _departure.emplace(std::move(departure));
    }
    return true;
}

// Gives the car's place `extraSeconds` from now if its timeline kept running; 0 gives the present
// place. A waiting car stands at the end of the arrival path.
std::optional<Engine::Vec3> CurbsideWiring::CurbsidePoint(const CurbsideState& state, float extraSeconds) {
    if (!EnsurePaths()) {
        return std::nullopt;
    }
    const bool departing = state.Phase == CurbsidePhase::Departing;
    const auto& path = departing ? *_departure : *_arrival;
    float progress = 1.0f;
    if (state.Phase != CurbsidePhase::Waiting) {
        // With a duration of 10000, 7500 remaining and half a second extra, 500 + 10000 - 7500 =
        // 3000 ms are driven, a progress of 0.3. The clamp keeps a look-ahead past the end on the
        // path, and the divisor of at least 1 avoids dividing by zero.
        const double driven = double{extraSeconds} * 1000.0 + state.DurationMilliseconds - state.RemainingMilliseconds;
        progress = static_cast<float>(std::clamp(driven / std::max(state.DurationMilliseconds, 1), 0.0, 1.0));
    }
    return path.Position(path.Distance(progress, departing));
}

// Tells whether the car may drive its next step: it compares the stretch ahead with the free way
// before crossing obstacles, trucks and lane cars. Without a road, a scene or paths there is
// nothing to check, and the car may go.
bool CurbsideWiring::CanAdvanceCurbside(const CurbsideState& state, std::int32_t milliseconds) {
    const auto& services = _session.Services();
    auto* flow = services.Road;
    if (flow == nullptr || _scene.Get() == nullptr) {
        return true;
    }
    const auto now = CurbsidePoint(state, 0.0f);
    // Looks LookAheadSeconds beyond the step itself, so the car stops before it reaches the
    // obstacle and not on touching it.
    const auto ahead = CurbsidePoint(state, static_cast<float>(milliseconds) * 0.001f + LookAheadSeconds);
    if (!now || !ahead) {
        return true;
    }
    const float dx = ahead->x - now->x;
    const float dz = ahead->z - now->z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // A stretch this short gives no usable heading, and the division by `d` below needs a length
    // above zero.
    if (d < StillMeters) {
        return true;
    }
    auto obstacles = services.CrossingObstaclesNow();
    const auto trucks = services.TruckObstaclesNow();
    obstacles.insert(obstacles.end(), trucks.begin(), trucks.end());
    const bool departing = state.Phase == CurbsidePhase::Departing;
    const auto& routes = flow->Routes();
    const auto& cars = flow->Cars();
    // Car i drives on route i; the double bound keeps the index valid if the two lists differ in
    // length.
    for (std::size_t i = 0; i < cars.size() && i < routes.size(); ++i) {
        const auto& car = cars[i];
        // A car in the air neither blocks the way nor has to be given way to.
        if (car.AirborneUntil >= 1) {
            continue;
        }
        const auto& route = routes[i];
        const float x = route.X(car.TravelMilliseconds);
        // Pulling out from the kerb, the car gives way to a lane car coming along near its way.
        if (departing && now->z > KerbLineZ && car.Speed > MovingLaneCarSpeed &&
            std::abs(route.Z - ahead->z) < LaneCarAcross &&
            std::abs(x - ahead->x) < route.HalfLength + LaneCarAlongMargin) {
            return false;
        }
        obstacles.push_back({x, route.Y, route.Z, route.HalfLength, route.HalfWidth});
    }
    // The heading as a unit vector: dx = 3 and dz = 4 give d = 5 and a heading of (0.6, 0.8).
    const float hx = dx / d;
    const float hz = dz / d;
    // One obstacle that leaves less free way than the stretch `d` is enough to hold the car.
    return std::none_of(obstacles.begin(), obstacles.end(), [&](const Features::Traffic::Shared::TrafficObstacle& obstacle) {
        return TrafficFlow::Clearance(now->x, now->y, now->z, hx, hz, CarHalfLength, CarHalfWidth, obstacle, CarGap) < d;
    });
}

// ---- every device -------------------------------------------------------------------------------------------------

void CurbsideWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

void CurbsideWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // The earlier subscription is dropped first, so binding to a composition without a client
    // leaves no old callback behind.
    _completed = {};
    if (const auto& client = composition.Client()) {
        _completed = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
                CurbsideCompleted(result);
            });
    }
}

// Starts by unbinding, so it can be called again for a new scene, and a scene without a curbside
// part leaves nothing of the previous one.
void CurbsideWiring::BindScene(StoreDaySceneContext& context) {
    UnbindCurbside();
    auto scene = context.GameplayScene();
    auto* curbside = scene.FindLastComponent<Features::Curbside::Client::CurbsideScene>();
    if (curbside == nullptr) {
        return;  // no car drawn; on the host the timeline stands still
    }
    auto* players = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    auto* uiRoot = scene.FindLastComponent<Ui::InGameUiRoot>();
    if (uiRoot != nullptr) {
        // The car's order panel, unless it is registered already (the root then refuses the catalog, keeping
        // nothing): the presentation shows it every frame while a car waits.
        try {
            uiRoot->AddCatalog(std::make_shared<const Ui::UiViewCatalog>(
                "Curbside",
                std::vector<Ui::UiViewCatalog::Entry>{{Features::Curbside::Client::CurbsideHudTemplate()}}));
        } catch (const Foundation::InvalidOperationError&) {
        }
    }
    Features::Curbside::Client::CurbsidePresentationServices services;
    services.Scene = curbside;
    services.Replica = _replica;
    services.Players = players;
    services.Slot = scene.FindLastComponent<Features::Interaction::PlayerCarrySlot>();
    services.Products = _session.Products();
    services.UiRoot = uiRoot;
    services.Shelves = [inventory = _session.Inventory()] {
        std::vector<Features::Inventory::Client::ShelfFixture*> shelves;
        for (auto* fixture : inventory->RegisteredShelves()) {
            // Registered shelves that are not scene adapters, or whose adapter has no fixture, are
            // left out, so the list holds no null pointers.
            auto* adapter = dynamic_cast<Session::Inventory::ShelfFixtureSceneAdapter*>(fixture);
            if (auto* shelf = adapter != nullptr ? adapter->Fixture() : nullptr) {
                shelves.push_back(shelf);
            }
        }
        return shelves;
    };
    services.Submit = [this](const Features::Curbside::Shared::CurbsideRequest& request) {
        return SubmitCurbside(request);
    };
    services.LocalId = [this] { return _session.LocalPlayerId(); };
    services.Name = [this](std::string_view playerId) { return CarrierName(playerId); };
    // A picker's carton hangs on its figure, labelled with its name.
    services.BindEmployeeBox = [this](std::string_view employeeId, Engine::SceneObject* carton) {
        // Looked up on each call, so a callback set after this binding is still used. While there
        // is none, the answer is false.
        const auto& hang = _session.Services().HangPickerCarton;
        return hang && hang(employeeId, carton);
    };
    services.EmployeeName = [this](std::string_view employeeId) {
        const auto& label = _session.Services().PickerLabel;
        return label ? label(employeeId) : std::string("拣货员");
    };
    services.IsClosing = [this] {
        // Taken from the day's replica, so guests see the closing phase as the host does.
        const auto phase = _session.Replica()->Capture().Phase;
        return phase == StoreDayPhase::Closing || phase == StoreDayPhase::Completed;
    };
    _presentation = std::make_unique<Features::Curbside::Client::CurbsidePresentation>(std::move(services));
    _scene = Engine::ObjectRef(curbside);
    _uiRoot = Engine::ObjectRef(uiRoot);
    // Paths from an earlier scene are discarded; the next position asked for builds them from the
    // new scene's anchors.
    _arrival.reset();
    _departure.reset();
    // The car follows the local player's presentation tick where the scene has a player root; a device without
    // one (headless) follows the engine's presentation frame.
    _frames.Present(players, context.EngineInstance(), [this](float seconds) { PresentCurbside(seconds); });
}

void CurbsideWiring::UnbindScene() { UnbindCurbside(); }

// No player gives an empty name, meaning nobody carries the carton. A player whose name cannot be
// found gets UnknownCarrier, so the two cases stay apart.
std::string CurbsideWiring::CarrierName(std::string_view playerId) const {
    if (playerId.empty()) {
        return {};
    }
    const auto& lookup = _session.Services().PlayerDisplayName;
    auto name = lookup ? lookup(playerId) : std::string();
    return name.empty() ? std::string(UnknownCarrier) : name;
}

void CurbsideWiring::UnbindCurbside() {
    // The frame callback goes first, so no tick can reach the presentation while it is being
    // disposed. The method may run repeatedly, as binding, disposal and destruction all call it.
    _frames.Reset();
    if (_presentation) {
        _presentation->Dispose();
        _presentation.reset();
    }
    _scene = {};
    _uiRoot = {};
    _arrival.reset();
    _departure.reset();
    _commandPending = false;
}

// Releases the simulation and command subscriptions before the scene, so neither calls back into a
// wiring that is shutting down.
void CurbsideWiring::Dispose() {
    _tick = {};
    _completed = {};
    UnbindCurbside();
    _session.Services().CarOrders = nullptr;
}

bool CurbsideWiring::SubmitCurbside(const Features::Curbside::Shared::CurbsideRequest& request) {
    auto* client = _session.Client();
    const auto* composition = _session.Composition();
    // Only one curbside command may be under way. False tells the caller that nothing was sent.
    if (_commandPending || client == nullptr || !client->IsReady() || composition == nullptr ||
        !composition->Client()) {
        return false;
    }
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = CurbsideWire::Command;
    intent.SchemaVersion = CurbsideWire::Schema;
    intent.Payload = Features::Curbside::Shared::CurbsideJson::Write(request);
    // The flag takes the result of the submission, so an intent the client turns down does not
    // block the next attempt.
    _commandPending = composition->Client()->TrySubmitIntent(intent);
    return _commandPending;
}

void CurbsideWiring::CurbsideCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    // Results of all the client's commands arrive here; another feature's result must not release
    // the pending curbside command.
    if (result.Command.CommandTypeId != CurbsideWire::Command) {
        return;
    }
    // Cleared before the outcome is looked at, so accepted and rejected commands both allow the
    // next one. Only a rejection is shown to the player.
    _commandPending = false;
    if (result.Completion != Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
        return;
    }
    if (auto* uiRoot = _uiRoot.Get()) {
        uiRoot->Notify(result.Result.Reason, Ui::UiTipKind::Warning);
    }
}

void CurbsideWiring::PresentCurbside(double frameSeconds) {
    auto* client = _session.Client();
    const bool ready = client != nullptr && client->IsReady();
    if (!ready) {
        // While the client is not ready, the result of an earlier command may never arrive, and a
        // flag left set would block every later request.
        _commandPending = false;
    }
    if (_presentation) {
        // Ticked even when the client is not ready, with `ready` passed on so that the
        // presentation can tell.
        _presentation->Tick(static_cast<float>(frameSeconds), ready);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
