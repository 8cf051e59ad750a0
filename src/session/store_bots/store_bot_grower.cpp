// The grower: in the run's first preparation it buys the next expansion through the device's expansion flow (the
// expansion page's buy button), builds a counter in the new room and a box rack in the stockroom, trying the spots
// a player would move the ghost to until the host accepts one; the restocker waits for the rack and puts its first
// box there (store_bot_rack.cpp); then the grower takes a move lease on the rack and leaves it unrenewed. The host
// reports the leases it sees begin and end. Once the player's cashier has served a customer at the built counter, the
// grower hands that counter to a hired cashier: the player's cashier goes to the packaged counter and the grower
// hires a cashier (the staff command a manager sends), who takes the free built counter. The leaser holds a move
// lease until its process ends; the host says when the lease of an owner no longer Ready is gone.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_scene/store_scene_checkouts.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {
namespace {

using namespace DriverLines;
using Construction::Shared::GridPoseDto;
using Features::Employees::Shared::EmployeeActivity;
using Features::Employees::Shared::EmployeeRole;
using Features::StoreDay::Shared::StoreDayPhase;

constexpr const char* CounterDefinition = "buildable.checkout.basic";
constexpr const char* RackDefinition = "buildable.storage.box_rack";
constexpr const char* DronePadDefinition = "buildable.drone.pad";
// How long the lease waits at most for the restocker's box on the rack.
constexpr double RackBoxWaitSeconds = 60.0;
// Hire requests the grower sends for the built counter before it gives up.
constexpr int HireTries = 3;

// The spots tried in order: the counter in the first expansion's room (beyond the base store's row 7), the rack
// in the stockroom's base part.
const std::vector<GridPoseDto>& CounterSpots() {
    static const std::vector<GridPoseDto> spots{GridPoseDto("store.main", 0, 14, 0), GridPoseDto("store.main", 8, 14, 0),
                                                GridPoseDto("store.main", -8, 14, 0),
                                                GridPoseDto("store.main", 0, 11, 0)};
    return spots;
}

const std::vector<GridPoseDto>& RackSpots() {
    static const std::vector<GridPoseDto> spots{
        GridPoseDto("stockroom.yard", 28, 0, 0), GridPoseDto("stockroom.yard", 28, -4, 0),
        GridPoseDto("stockroom.yard", 24, 0, 0), GridPoseDto("stockroom.yard", 30, 4, 0),
        GridPoseDto("stockroom.yard", 24, -4, 0)};
    return spots;
}

}  // namespace

std::int32_t StoreBotDriver::Standing(std::string_view definitionId) const {
    std::int32_t count = 0;
    for (const auto& [id, building] : _device.Construction().Replica()->Instances()) {
        count += building.DefinitionId == definitionId ? 1 : 0;
    }
    return count;
}

std::string StoreBotDriver::ConstructionFields() const {
    const auto& expansion = _device.Construction().Replica()->Expansion();
    return " expansions=" + std::to_string(expansion ? expansion->OpenedCount : 0) +
           " counters=" + std::to_string(Standing(CounterDefinition)) +
           " racks=" + std::to_string(Standing(RackDefinition)) +
           " rackboxes=" + std::to_string(BoxesOnBuiltRacks());
}

bool StoreBotDriver::RestockWaitsForTheRack() const {
    return Has("grower") && !GrowerDone() && Standing(RackDefinition) == 0;
}

std::pair<std::string, Engine::Vec3> StoreBotDriver::CashierCounter() const {
    auto* interaction = _device.Interaction();
    const auto* checkouts = interaction != nullptr ? interaction->Scene().Checkouts.get() : nullptr;
    if (Has("grower") && checkouts != nullptr) {
        const auto& replica = *_device.Construction().Replica();
        for (const auto& [id, building] : replica.Instances()) {
            if (building.DefinitionId != CounterDefinition || replica.IsMoving(id) || id == _handedCounter) {
                continue;
            }
            const auto* station = checkouts->Station(id);
            const auto* authoring =
                station != nullptr
                    ? station->Object().GetComponent<Pellowick::Features::Customers::Client::CheckoutStationAuthoring>()
                    : nullptr;
            if (authoring != nullptr && authoring->CashierStandPoint() != nullptr) {
                return {id, authoring->CashierStandPoint()->Position()};
            }
        }
    }
    return {std::string(Features::Customers::Shared::CheckoutStationWireContract::DefaultStationId),
            _options.CashierPosition};
}

bool StoreBotDriver::GrowerDone() const {
    // Only a new store's first preparation grows it.
    return _growStep >= 4 || _device.Store()->Replica()->Capture().DayNumber > 1;
}

void StoreBotDriver::Grow(double now) {
    auto& construction = _device.Construction();
    const auto day = _device.Store()->Replica()->Capture();
    auto* client = construction.Client();
    auto* expansions = construction.Expansions();
    if (GrowerDone() || day.Phase != StoreDayPhase::Preparation || day.DayNumber > 1 || client == nullptr ||
        expansions == nullptr || !client->IsReady() || !construction.Replica()->HasSnapshot() || now < _nextGrowAt ||
        !_growRequest.empty()) {
        return;
    }
    _nextGrowAt = now + RetrySeconds;
    if (!_growListening) {
        _growListening = true;
        _growResults = client->Completed().Subscribe([this](const Construction::Client::ConstructionCommandResult& result) {
            if (result.RequestId != _growRequest) {
                return;
            }
            _growRequest.clear();
            if (result.Succeeded) {
                ++_growStep;
                _growSpot = 0;
            } else {
                Say(_options.PlayerId + " grower: refused: " + result.Detail);
                ++_growSpot;
            }
        });
    }
    const auto& expansion = construction.Replica()->Expansion();
    switch (_growStep) {
        case 0: {
            // The expansion page's buy button for the next expansion, once its reason allows it.
            if (expansion && expansion->OpenedCount >= 1 && Standing(CounterDefinition) > 0 &&
                Standing(RackDefinition) > 0) {
                Say(_options.PlayerId + " grower: the store has grown already");
                _growStep = 4;
                return;
            }
            if (expansion && expansion->OpenedCount >= 1) {
                Say(_options.PlayerId + " grower: expansion " + std::to_string(expansion->OpenedCount) + " opened");
                _growStep = 1;
                return;
            }
            if (expansions->InFlight() || !expansion) {
                return;
            }
            if (const auto reason = expansions->BlockReason(); !reason.empty()) {
                if (_growReason != reason) {
                    _growReason = reason;
                    Say(_options.PlayerId + " grower: expansion blocked: " + reason);
                }
                return;
            }
            if (expansions->Purchase(expansion->OpenedCount + 1)) {
                Say(_options.PlayerId + " grower: buying expansion " + std::to_string(expansion->OpenedCount + 1));
            }
            return;
        }
        case 1:
        case 2: {
            const bool counter = _growStep == 1;
            const auto& spots = counter ? CounterSpots() : RackSpots();
            if (_growSpot >= spots.size()) {
                Say(_options.PlayerId + " grower: no spot for the " + (counter ? "counter" : "rack"));
                _growStep = 4;
                return;
            }
            _growRequest = Crypto::NewRandomHexId128();
            Say(_options.PlayerId + " grower: placing the " + (counter ? "counter" : "rack") + " at " +
                std::to_string(spots[_growSpot].CellX) + "," + std::to_string(spots[_growSpot].CellZ));
            client->Place({_growRequest, counter ? CounterDefinition : RackDefinition, spots[_growSpot]});
            return;
        }
        case 3: {
            // Once the restocker's first box is on the rack (or it had none for it), a move lease on the rack, never
            // renewed: the host ends it after its time.
            if (_growWaitSince < 0.0) {
                _growWaitSince = now;
            }
            if (Has("restocker") && !_restockDone && BoxesOnBuiltRacks() == 0 &&
                now - _growWaitSince < RackBoxWaitSeconds) {
                return;
            }
            for (const auto& [id, building] : construction.Replica()->Instances()) {
                if (building.DefinitionId != RackDefinition) {
                    continue;
                }
                _growRequest = Crypto::NewRandomHexId128();
                Say(_options.PlayerId + " grower: taking a move lease on " + id);
                client->MovePreview({_growRequest, id, Crypto::NewRandomHexId128(), true, false});
                return;
            }
            _growStep = 4;
            return;
        }
        default:
            return;
    }
}

void StoreBotDriver::StaffBuiltCounter(double now) {
    auto* store = _device.Store();
    auto& employees = store->Employees();
    const auto roster = employees.Replica()->Capture().Employees;
    const auto cashier = std::find_if(roster.begin(), roster.end(),
                                      [](const auto& employee) { return employee.Role == EmployeeRole::Cashier; });
    if (_handedCounter.empty()) {
        // The player's cashier served a customer at the built counter: the counter goes to a hired cashier.
        if (!_paidAtBuiltCounter || _cashierStation.empty() ||
            _cashierStation == Features::Customers::Shared::CheckoutStationWireContract::DefaultStationId) {
            return;
        }
        _handedCounter = _cashierStation;
        Say(_options.PlayerId + " grower: hands the counter " + _handedCounter + " over to a hired cashier");
        return;
    }
    const std::string self = _composition->Router()->LocalPlayerId();
    if (cashier == roster.end()) {
        // Hired once the player's cashier let the built counter go, so the employee finds it free.
        if (store->CheckoutReplica()->Capture(_handedCounter).OwnerPlayerId == self || now < _nextHireAt ||
            employees.Client() == nullptr || _hireTries >= HireTries) {
            return;
        }
        Features::Employees::Shared::EmployeeRequest request;
        request.RequestId = Crypto::NewRandomHexId128();
        request.Action = Features::Employees::Shared::EmployeeAction::Hire;
        request.Role = EmployeeRole::Cashier;
        _nextHireAt = now + ManageSeconds;
        if (employees.Client()->Submit(request)) {
            ++_hireTries;
            Say(_options.PlayerId + " grower: hiring a cashier for " + _handedCounter);
        }
        return;
    }
    if (!_hireSeen) {
        _hireSeen = true;
        Say(_options.PlayerId + " grower: hired the cashier " + cashier->Id);
    }
    const bool staffed = cashier->StationId == _handedCounter && cashier->Activity == EmployeeActivity::Cashier;
    if (staffed != _builtCounterStaffed) {
        _builtCounterStaffed = staffed;
        Say(_options.PlayerId + " grower: the hired cashier " + cashier->Id + (staffed ? " staffs " : " left ") +
            _handedCounter);
    }
    if (!staffed || !store->CheckoutReplica()->Capture(_handedCounter).OwnerPlayerId.empty()) {
        return;
    }
    // Each customer who completes their checkout there while the employee alone works it.
    std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
    store->CustomerReplica()->CopyStationCustomers(_handedCounter, &waiting);
    for (const auto& customer : waiting) {
        if (customer.CheckoutStationId == _handedCounter &&
            customer.CheckoutStage == Features::Customers::Shared::CustomerCheckoutStage::Completed &&
            _paidToEmployee.insert(customer.EntityId).second) {
            Say(_options.PlayerId + " grower: " + customer.EntityId + " paid at " + _handedCounter +
                " to the hired cashier " + cashier->Id);
        }
    }
}

void StoreBotDriver::ReportLeases() {
    // Every device: each lease as it begins and ends, with how long it held in seconds of the device's clock.
    const auto& replica = *_device.Construction().Replica();
    std::map<std::string, double> now;
    for (const auto& [id, building] : replica.Instances()) {
        if (!replica.IsMoving(id)) {
            continue;
        }
        const auto seen = _leasesSeen.find(id);
        now.emplace(id, seen != _leasesSeen.end() ? seen->second : _now);
        if (seen == _leasesSeen.end()) {
            Say(_options.PlayerId + " construction: lease on " + id + " began");
        }
    }
    for (const auto& [id, since] : _leasesSeen) {
        if (!now.contains(id)) {
            Say(_options.PlayerId + " construction: lease on " + id + " ended after " +
                std::to_string(static_cast<std::int64_t>(_now - since)) + " s");
        }
    }
    _leasesSeen = std::move(now);
    ReportLeasesOfDeparted();
}

void StoreBotDriver::ReportLeasesOfDeparted() {
    // The host: each lease whose owner is no longer a Ready peer, and the construction tick it was gone at (the
    // first tick after the owner left queues its release, the server's next step commits it).
    auto* authority = _device.Construction().Authority();
    auto* store = _device.Store();
    if (authority == nullptr || store == nullptr || store->Customers() == nullptr || !_composition->IsHost()) {
        return;
    }
    if (!_countingTicks) {
        // Subscribed after the session's lease tick: each count also says whether the server's queue held system
        // plans after it (a tick with plans queued releases no lease).
        _countingTicks = true;
        _constructionTicks = store->Customers()->SimulationTicked().Subscribe([this](std::int32_t) {
            ++_constructionTick;
            if (!_departedLeases.empty() && _composition->Server()->Commands().QueuedSystemPlanCount() > 0) {
                ++_queuedTicks;
            }
        });
    }
    const auto& peers = _composition->Server()->Peers();
    std::set<std::string> leased;
    for (const auto& lease : authority->CaptureMovePreviews()) {
        const std::string id = lease.InstanceId.value_or("");
        const std::string owner = lease.OwnerPlayerId.value_or("");
        leased.insert(id);
        const Server::Replication::AuthorityPeer* peer = nullptr;
        const bool ready = peers.TryGet(owner, peer) && peer != nullptr &&
                           peer->State == Server::Replication::AuthorityPeerSyncState::Ready;
        if (!ready && _departedLeases.empty()) {
            _queuedTicks = 0;
        }
        if (!ready && _departedLeases.try_emplace(id, owner, _constructionTick).second) {
            Say("host: peer " + owner + " no longer Ready after construction tick " +
                std::to_string(_constructionTick) + ", holding the lease on " + id);
        }
    }
    for (auto it = _departedLeases.begin(); it != _departedLeases.end();) {
        if (leased.contains(it->first)) {
            ++it;
            continue;
        }
        Say("host construction: lease on " + it->first + " released at construction tick " +
            std::to_string(_constructionTick) + ", its owner " + it->second.first + " left (" +
            std::to_string(_queuedTicks) + " ticks with system plans queued)");
        it = _departedLeases.erase(it);
    }
}

void StoreBotDriver::Lease(double now) {
    // Once it plays: a move lease on the drone pad (no other player's errand needs it in a preparation), never
    // renewed; its process ends well within the lease's time. A refusal is asked again a second later, as a player
    // tries again once the host has given the right.
    if (_leaseRefused) {
        _leaseRefused = false;
        _leaseRequest.clear();
        _leaseResults = {};
        _leaseRetryAt = now + 1.0;
    }
    auto& construction = _device.Construction();
    auto* client = construction.Client();
    if (!_leaseRequest.empty() || now < _leaseRetryAt || client == nullptr || !client->IsReady() ||
        !construction.Replica()->HasSnapshot()) {
        return;
    }
    for (const auto& [id, building] : construction.Replica()->Instances()) {
        if (building.DefinitionId != DronePadDefinition || construction.Replica()->IsMoving(id)) {
            continue;
        }
        _leaseRequest = Crypto::NewRandomHexId128();
        _leaseResults = client->Completed().Subscribe(
            [this, id](const Construction::Client::ConstructionCommandResult& result) {
                if (result.RequestId == _leaseRequest) {
                    Say(_options.PlayerId + " leaser: " +
                        (result.Succeeded ? "holds the move lease on " + id : "refused: " + result.Detail));
                    _leaseRefused = !result.Succeeded;
                }
            });
        Say(_options.PlayerId + " leaser: taking a move lease on " + id);
        client->MovePreview({_leaseRequest, id, Crypto::NewRandomHexId128(), true, false});
        return;
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
