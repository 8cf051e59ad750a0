/*
 * Runs a fleet of delivery trucks on the server and decides when the boxes of an order may be
 * handed out. Each tick advances a working state: pending orders are grouped onto trucks, the
 * trucks drive, unload and leave, and the result is queued as a system plan. When that plan
 * commits, the working state becomes the published state, which snapshots and delivery decisions
 * read. Between queueing and commit the fleet stands still, so the two states cannot drift apart.
 * If no usable truck world exists, orders are released after a grace period instead.
 */
#include "features/orders/server/delivery_truck_authority.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {
namespace {

using Shared::DeliveryFleetState;
using Shared::DeliveryTruckPhase;
using Shared::DeliveryTruckState;
using Shared::DeliveryTruckWire;
using Shared::OrderStateDto;

// Holds a plain reference while the snapshot registry shares ownership of the provider, so the
// authority must stay alive and at the same address for as long as snapshots can be captured.
class FleetSnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit FleetSnapshotProvider(const DeliveryTruckAuthority& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return DeliveryTruckWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return DeliveryTruckWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const DeliveryTruckAuthority& _authority;
};

bool Finite(float value) { return std::isfinite(value); }

// A world distance made safe for the fleet records: 0 to `maximum`, 0 for what is not a number.
float Bounded(float value, float maximum) { return value > 0.0f ? std::min(value, maximum) : 0.0f; }

bool Carries(const DeliveryTruckState& truck, std::string_view shipment) {
    return std::find(truck.Shipments.begin(), truck.Shipments.end(), shipment) != truck.Shipments.end();
}

// A shipment may span several orders; it counts as unfinished while at least one of them is still
// pending.
bool HasPendingOrder(std::string_view shipment, const std::vector<OrderStateDto>& pending) {
    return std::any_of(pending.begin(), pending.end(),
                       [&](const OrderStateDto& order) { return order.ShipmentId() == shipment; });
}

// Trucks in these phases take up no room on the street: others do not queue behind them and an
// express truck cannot knock them off.
bool Retired(DeliveryTruckPhase phase) {
    return phase == DeliveryTruckPhase::Waiting || phase == DeliveryTruckPhase::Flying;
}

}  // namespace

DeliveryTruckAuthority::DeliveryTruckAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                                               OrdersAuthorityRuntime& orders,
                                               std::shared_ptr<IDeliveryTruckWorld> world, float normalSpeed,
                                               float expressSpeed, std::int32_t unloadMilliseconds,
                                               const std::optional<DeliveryFleetState>& fleet,
                                               std::int32_t dispatchMilliseconds, float tutorialSpeed,
                                               std::function<bool()> tutorialEligible,
                                               std::int32_t graceMilliseconds)
    : _server(server),
      _orders(orders),
      _world(std::move(world)),
      _normalSpeed(normalSpeed),
      _expressSpeed(expressSpeed),
      _tutorialSpeed(tutorialSpeed),
      _unloadMs(unloadMilliseconds),
      _dispatchMs(dispatchMilliseconds),
      _graceMs(graceMilliseconds),
      _tutorialEligible(std::move(tutorialEligible)) {
    // Accepted speeds satisfy 0 < normal <= tutorial < express <= 60. Unloading must last at least
    // 1 ms, while dispatch delay and grace may be 0. The finite checks are needed because NaN
    // would slip through a comparison such as `expressSpeed > 60.0f`.
    if (!Finite(normalSpeed) || !Finite(expressSpeed) || !Finite(tutorialSpeed) || !(normalSpeed > 0.0f) ||
        !(normalSpeed < expressSpeed) || expressSpeed > 60.0f || tutorialSpeed < normalSpeed ||
        !(tutorialSpeed < expressSpeed) || unloadMilliseconds < 1 || dispatchMilliseconds < 0 ||
        graceMilliseconds < 0) {
        throw Foundation::ArgumentError("Invalid delivery rules", "rules");
    }
    Restore(fleet);
    server.Snapshots().Register(std::make_shared<FleetSnapshotProvider>(*this));
    orders.CanDeliver = [this](const OrderStateDto& order) { return CanDeliver(order); };
    orders.CaptureTruck = [this] { return Capture(); };
    orders.RestoreTruck = [this](const DeliveryFleetState& restored) { Restore(restored); };
    // A dropped plan never runs its commit callback, so `_pending` would stay set and every later
    // tick would return at once. Clearing it here restarts the fleet, and `_republish` makes the
    // next tick publish even if nothing else changes.
    _dropped = server.Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Pellowick::Server::Commands::AuthorityStaleSystemPlan& dropped) {
            // Drops of other features' plans, and drops that arrive when no fleet publication is
            // in flight, are not ours to handle.
            if (dropped.StableCauseId != CauseId || !_pending) {
                return;
            }
            _pending = false;
            _republish = true;
            Log("Delivery fleet publication dropped (" + dropped.Message + "); the next tick publishes again.");
        });
}

// Writes the published state, not the working one, so a snapshot matches the last committed
// revision and shows no movement that has not been announced.
std::string DeliveryTruckAuthority::CapturePayload() const { return Shared::OrdersJson::Write(_published); }

// Passes the given fleet through the JSON writer and `Decode` before any member is assigned, so an
// exception there leaves the current fleet intact. No fleet means a default, empty one. Working
// and published state start out equal, with no publication pending.
void DeliveryTruckAuthority::Restore(const std::optional<DeliveryFleetState>& fleet) {
    auto restored = fleet ? DeliveryFleetState::Decode(Shared::OrdersJson::Write(*fleet)) : DeliveryFleetState{};
    _state = restored;
    _published = std::move(restored);
    _pending = false;
    _republish = false;
    _sincePublish = 0;
    _truckless.clear();
}

bool DeliveryTruckAuthority::WorldReady() const { return _world != nullptr && _world->Ready(); }

std::string DeliveryTruckAuthority::UnreadyReason() const {
    if (_world == nullptr) {
        return "the store has no delivery truck world";
    }
    auto reason = _world->UnreadyReason();
    return reason.empty() ? std::string("the delivery truck world is not ready") : reason;
}

void DeliveryTruckAuthority::Log(const std::string& message) {
    if (Warning) {
        Warning(message);
    }
}

// With a ready world, an order is released by a published truck that carries its shipment and has
// stood unloading long enough. With `StopAt` 10000 and an unload time of 3000, that is once the
// published clock reaches 13000. Since that clock moves only when a publication commits, the
// answer can lag behind the working state.
bool DeliveryTruckAuthority::CanDeliver(const OrderStateDto& order) {
    if (WorldReady()) {
        const auto shipment = order.ShipmentId();
        for (const auto& truck : _published.Trucks) {
            if (truck.Phase == DeliveryTruckPhase::Unloading && Carries(truck, shipment) &&
                _published.Clock - truck.StopAt >= _unloadMs) {
                return true;
            }
        }
        return false;
    }
    // Without a world, the due time plus the grace decides: an order due at 50000 with a grace of
    // 20000 is held until 70000.
    if (_orders.ElapsedMilliseconds() - order.DueMilliseconds < _graceMs) {
        return false;
    }
    // `_truckless` limits the log to one line per order however often this is asked. Ids of orders
    // that are gone or completed are removed first, so the set does not grow with finished orders.
    if (!_truckless.contains(order.OrderId)) {
        const auto& orders = _orders.Orders();
        std::erase_if(_truckless, [&](const std::string& id) {
            return std::none_of(orders.begin(), orders.end(), [&](const OrderStateDto& kept) {
                return kept.OrderId == id && !kept.Completed();
            });
        });
        _truckless.insert(order.OrderId);
        Log("Handing out the boxes of " + order.OrderId + " without a truck " + std::to_string(_graceMs) +
            " ms after they were due: " + UnreadyReason() + ".");
    }
    return true;
}

// Express takes precedence: a truck that is both express and tutorial drives by the express
// values.
DeliveryTruckAuthority::Kind DeliveryTruckAuthority::KindOf(const DeliveryTruckState& truck) const {
    if (truck.Express) {
        return {ExpressAcceleration, ExpressBraking, _expressSpeed};
    }
    return {NormalAcceleration, NormalBraking, truck.Tutorial ? _tutorialSpeed : _normalSpeed};
}

void DeliveryTruckAuthority::Tick(std::int32_t milliseconds) {
    // The commit callback overwrites `_state` with the copy that was queued, so anything driven
    // while a publication is pending would be lost. Time passed in such ticks is not added to the
    // fleet clock.
    if (milliseconds < 1 || _pending) {
        return;
    }
    if (!WorldReady()) {
        // A world that names its reason cannot run trucks for good (no scene, no street): say so once.
        if (!_unreadyReported && (_world == nullptr || !_world->UnreadyReason().empty())) {
            _unreadyReported = true;
            Log("Delivery trucks cannot run: " + UnreadyReason() + ". Paid boxes are handed out without a truck " +
                std::to_string(_graceMs) + " ms after they are due.");
        }
        return;
    }
    // Both reports are armed again, so a world that fails later is logged anew.
    _unreadyReported = false;
    _truckless.clear();
    // The fleet drives on every step; other features' queued plans (the orders' own box among them) do not stop
    // it. Only the publication waits for room in the queue.
    if (!_server.SessionActive()) {
        return;
    }
    _state.Clock = Foundation::CheckedAdd(_state.Clock, milliseconds);
    _sincePublish = Foundation::CheckedAdd(_sincePublish, milliseconds);
    const auto pending = _orders.CapturePendingOrders();
    // An idle fleet publishes nothing, though its clock has advanced. `_republish` keeps the tick
    // going because the state still owed may be that of a fleet that has just become empty.
    if (_state.Trucks.empty() && pending.empty() && !_republish) {
        return;
    }

    bool changed = false;
    for (auto& truck : _state.Trucks) {
        truck.Clock = _state.Clock;
        // Departure comes before loading, so a truck whose time is up takes no more boxes: with
        // `DepartAt` 5000 and the clock at 5000, a shipment found in this tick goes to another
        // truck.
        if (truck.Phase == DeliveryTruckPhase::Waiting && truck.DepartAt <= _state.Clock) {
            truck.Phase = DeliveryTruckPhase::Arriving;
            changed = true;
        }
    }
    // `Load` stands on the left of `||` so that it runs even when `changed` is already true; the
    // call to `Move` below is written the same way.
    changed = Load(pending) || changed;

    auto& trucks = _state.Trucks;
    std::vector<std::size_t> order(trucks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Trucks move from front to back, so a follower measures its gap to where the truck ahead has
    // already gone. Ties go to the lower id, the same rule `Move` uses to decide who is ahead.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (trucks[a].Distance != trucks[b].Distance) {
            return trucks[a].Distance > trucks[b].Distance;
        }
        return trucks[a].Id < trucks[b].Id;
    });
    // Removal is only marked during the loop, since erasing a truck would shift the positions
    // stored in `order`.
    std::vector<bool> removed(trucks.size(), false);
    const float seconds = static_cast<float>(milliseconds) * 0.001f;
    for (const auto index : order) {
        if (!removed[index]) {
            changed = Move(trucks, removed, index, pending, seconds) || changed;
        }
    }
    std::vector<DeliveryTruckState> remaining;
    for (std::size_t i = 0; i < trucks.size(); ++i) {
        if (!removed[i]) {
            remaining.push_back(std::move(trucks[i]));
        }
    }
    trucks = std::move(remaining);

    // Changes go out at once; plain driving is sent at intervals of at least
    // `PublishMilliseconds`. That counter is reset on commit, not on queueing, so a dropped plan
    // does not restart the wait.
    if (changed || _republish || (_sincePublish >= PublishMilliseconds && !trucks.empty())) {
        if (Pellowick::Server::Commands::HasRoomForSystemPlan(_server.Commands())) {
            Publish();
        } else {
            _republish = true;  // published once there is room
        }
    }
}

// Puts every pending shipment that no truck carries onto one, and returns whether any was loaded.
// Orders with the same shipment id form one group and travel together, in the sequence in which
// they first appear in `pending`.
bool DeliveryTruckAuthority::Load(const std::vector<OrderStateDto>& pending) {
    struct Group {
        std::string Shipment;
        std::vector<const OrderStateDto*> Orders;
    };
    std::vector<Group> groups;
    for (const auto& order : pending) {
        auto shipment = order.ShipmentId();
        // Trucks in any phase count, which keeps a shipment from being sent twice while its orders
        // stay pending.
        if (std::any_of(_state.Trucks.begin(), _state.Trucks.end(),
                        [&](const DeliveryTruckState& truck) { return Carries(truck, shipment); })) {
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.Shipment == shipment; });
        if (group == groups.end()) {
            groups.push_back({std::move(shipment), {&order}});
        } else {
            group->Orders.push_back(&order);
        }
    }

    bool changed = false;
    for (const auto& group : groups) {
        const auto& first = *group.Orders.front();
        // The tutorial truck goes out at most once per fleet state, for the shipment containing
        // `order.1`, and not if the group's first order is automatic. The eligibility callback is
        // asked last, only when all else holds; an unset callback means no tutorial.
        const bool tutorial =
            !_state.TutorialDispatched && !first.Automatic &&
            std::any_of(group.Orders.begin(), group.Orders.end(),
                        [](const OrderStateDto* order) { return order->OrderId == "order.1"; }) &&
            _tutorialEligible && _tutorialEligible();
        // The first order of the group settles express for the whole shipment.
        const bool express = first.Express;
        DeliveryTruckState* chosen = nullptr;
        // Ordinary shipments share a truck that is still waiting. Express and tutorial trucks
        // start out as arriving, so they are never found here.
        if (!tutorial && !express) {
            for (auto& truck : _state.Trucks) {
                if (truck.Phase == DeliveryTruckPhase::Waiting) {
                    chosen = &truck;
                    break;
                }
            }
        }
        if (chosen == nullptr) {
            // At capacity, a truck with no shipments left, either departing or flying, gives up
            // its place early. If every truck still carries something, loading fails rather than
            // dropping boxes.
            if (_state.Trucks.size() >= DeliveryFleetState::MaximumTrucks) {
                const auto empty = std::find_if(_state.Trucks.begin(), _state.Trucks.end(),
                                                [](const DeliveryTruckState& truck) { return truck.Shipments.empty(); });
                if (empty == _state.Trucks.end()) {
                    throw Foundation::InvalidOperationError("Delivery fleet capacity exceeded");
                }
                _state.Trucks.erase(empty);
            }
            if (_state.NextId == std::numeric_limits<std::int64_t>::max()) {
                throw Foundation::OverflowError("Delivery truck ids are exhausted.");
            }
            DeliveryTruckState truck;
            truck.Id = _state.NextId++;
            truck.Clock = _state.Clock;
            truck.Tutorial = tutorial;
            truck.Express = express;
            // Direct trucks start at once. Others wait out the dispatch delay: created at 20000
            // with a delay of 5000, one leaves at 25000, and a shipment that joins at 23000 does
            // not postpone it.
            const bool direct = express || tutorial;
            truck.Phase = direct ? DeliveryTruckPhase::Arriving : DeliveryTruckPhase::Waiting;
            truck.DepartAt = direct ? _state.Clock : Foundation::CheckedAdd(_state.Clock, _dispatchMs);
            // Express trucks enter at full speed; the rest accelerate from standstill.
            truck.Speed = express ? _expressSpeed : 0.0f;
            _state.TutorialDispatched = _state.TutorialDispatched || tutorial;
            _state.Trucks.push_back(std::move(truck));
            // The pointer is taken after the insertion, because `push_back` may move the vector's
            // storage.
            chosen = &_state.Trucks.back();
        }
        chosen->Shipments.push_back(group.Shipment);
        changed = true;
    }
    return changed;
}

// Advances one truck by one tick. The result tells whether something happened that should be
// published at once, such as a new phase, a takeover, a removal, or starting or stopping; a mere
// change of distance returns false.
bool DeliveryTruckAuthority::Move(std::vector<DeliveryTruckState>& trucks, std::vector<bool>& removed,
                                  std::size_t self, const std::vector<OrderStateDto>& pending, float seconds) {
    auto& truck = trucks[self];
    const auto clock = _state.Clock;
    switch (truck.Phase) {
    case DeliveryTruckPhase::Flying:
        // A knocked-off truck stays in the fleet for this long after its launch, then is removed.
        if (clock - truck.LaunchAt >= FlyingMilliseconds) {
            removed[self] = true;
            return true;
        }
        return false;
    case DeliveryTruckPhase::Unloading: {
        // Time alone does not send the truck off: it also waits until none of its shipments has a
        // pending order, as clearing them earlier would make `Load` dispatch them again.
        const bool unloaded = std::none_of(truck.Shipments.begin(), truck.Shipments.end(),
                                           [&](const std::string& shipment) { return HasPendingOrder(shipment, pending); });
        if (clock - truck.StopAt >= _unloadMs && unloaded) {
            truck.Phase = DeliveryTruckPhase::Departing;
            truck.Shipments.clear();
            truck.Speech = SpeechDeparting;
            return true;
        }
        return false;
    }
    case DeliveryTruckPhase::Arriving:
    case DeliveryTruckPhase::Departing:
        break;
    default:
        return false;
    }

    const auto startPhase = truck.Phase;
    const float startSpeed = truck.Speed;
    const bool arriving = truck.Phase == DeliveryTruckPhase::Arriving;
    // The stop is limited to the street's length, so an arriving truck cannot be sent past the
    // end. A NaN from the world becomes 0.
    const float length = Bounded(_world->Length(), 1000.0f);
    const float target = arriving ? Bounded(_world->StopDistance(), length) : length;
    const float remaining = std::max(0.0f, target - truck.Distance);
    float gap = std::numeric_limits<float>::infinity();
    // Express trucks keep an infinite gap: neither obstacles nor other trucks slow them down.
    if (!truck.Express) {
        const float clearance = _world->Clearance(truck);
        // Written so that NaN fails the comparison and counts as a blocked road.
        gap = clearance > 0.0f ? clearance : 0.0f;
        for (std::size_t i = 0; i < trucks.size(); ++i) {
            const auto& other = trucks[i];
            if (i == self || removed[i] || Retired(other.Phase)) {
                continue;
            }
            // Of two trucks at the same distance, the lower id is ahead. Without this tie-break
            // neither would see the other and both would drive on overlapped.
            const bool ahead =
                other.Distance > truck.Distance || (other.Distance == truck.Distance && other.Id < truck.Id);
            if (ahead) {
                gap = std::min(gap, std::max(0.0f, other.Distance - truck.Distance - FollowingDistance));
            }
        }
    }

    const auto kind = KindOf(truck);
    // The highest speed from which the truck can still brake to a halt in the free distance, from
    // v = sqrt(2 * braking * distance). With a braking of 4 and 8 units free, that is sqrt(64) =
    // 8, capped by the truck's own top speed.
    const float allowed = std::min(kind.Speed, std::sqrt(2.0f * kind.Braking * std::min(remaining, gap)));
    if (truck.Speed < allowed) {
        truck.Speed = std::min(allowed, truck.Speed + seconds * kind.Acceleration);
    } else {
        truck.Speed = std::max(allowed, truck.Speed - seconds * kind.Braking);
    }
    // Braking is gradual, so the speed can still exceed `allowed` when the gap shrinks suddenly.
    // Limiting the step to `remaining` and `gap` keeps the truck from passing its target or
    // running into the one ahead.
    const float step = std::max(0.0f, std::min({remaining, gap, seconds * truck.Speed}));
    const float before = truck.Distance;
    truck.Distance = std::min(truck.Distance + step, 1000.0f);
    const bool moved = step > 0.0f;

    bool changed = false;
    if (truck.Express && arriving && moved) {
        bool took = false;
        for (std::size_t i = 0; i < trucks.size(); ++i) {
            auto& other = trucks[i];
            // The window reaches from behind the old position to ahead of the new one, so a long
            // step cannot jump over a truck. Unloading and departing trucks are hit too.
            if (i == self || removed[i] || Retired(other.Phase) || other.Distance < before - TakeoverBehind ||
                other.Distance > truck.Distance + TakeoverAhead) {
                continue;
            }
            for (const auto& shipment : other.Shipments) {
                // Only boxes still owed move to the express truck. They then count as carried, so
                // `Load` does not send them again, and they are released after the express truck
                // has done its own unloading.
                if (HasPendingOrder(shipment, pending) && !Carries(truck, shipment)) {
                    truck.Shipments.push_back(shipment);
                }
            }
            other.Shipments.clear();
            other.Phase = DeliveryTruckPhase::Flying;
            other.Speed = 0.0f;
            other.LaunchAt = clock;
            other.Speech = SpeechKnockedOff;
            took = true;
        }
        if (took) {
            truck.Speech = SpeechTakeover;
            changed = true;
        }
    }
    if (moved) {
        // Reports the stretch as driven, before the distance is snapped to the target below.
        _world->Sweep(before, truck.Distance, truck.Express);
    }
    // The takeover line stays until the truck reaches its stop, where the unloading line replaces
    // it.
    if (truck.Speech != SpeechTakeover) {
        truck.Speech = gap < HeldUpGap ? SpeechHeldUp : (arriving ? SpeechDriving : SpeechDeparting);
    }
    // Snapping to the exact target ends the approach, since the allowed speed shrinks towards 0 as
    // the distance does and the last bit would take ever longer.
    if (remaining < ArrivalTolerance || truck.Distance >= target - ArrivalTolerance) {
        truck.Distance = target;
        truck.Speed = 0.0f;
        if (arriving) {
            truck.Phase = DeliveryTruckPhase::Unloading;
            truck.StopAt = clock;
            truck.Speech = SpeechUnloading;
        } else {
            removed[self] = true;
        }
        changed = true;
    }
    // Crossing `StandingSpeed` in either direction counts as a change, so starts and stops are
    // published without waiting for the interval.
    if (truck.Phase != startPhase || (startSpeed < StandingSpeed) != (truck.Speed < StandingSpeed)) {
        changed = true;
    }
    return changed;
}

// Queues a copy of the working state as the next revision. Nothing counts as published until the
// plan commits; `_published` keeps its old revision until then, so a retry after a drop uses the
// same number.
void DeliveryTruckAuthority::Publish() {
    if (_published.Revision == std::numeric_limits<std::uint64_t>::max()) {
        throw Foundation::OverflowError("Delivery fleet revision is exhausted.");
    }
    auto next = _state;
    next.Revision = _published.Revision + 1;
    std::vector<Networking::Protocol::DomainEventRecord> events{
        {DeliveryTruckWire::Event, DeliveryTruckWire::Schema, Shared::OrdersJson::Write(next)}};
    // Set before queueing, because the commit callback and the drop handler both clear it; set
    // afterwards, it could undo their work and stop the fleet.
    _pending = true;
    _server.Commands().EnqueueSystemPlan(CauseId, AuthorityCommandPlan::Accept(
                                                      [this, next = std::move(next)] {
                                                          _pending = false;
                                                          _republish = false;
                                                          _published = next;
                                                          _state = next;
                                                          _sincePublish = 0;
                                                      },
                                                      std::move(events)));
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server
