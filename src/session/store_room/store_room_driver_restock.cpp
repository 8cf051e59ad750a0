// The driver's restocker: in each preparation of the run it carries every loose box that still holds units to a lane
// of its product with room and stocks it there, through the player's own actions (pick up, stock click by click, set
// the empty box down), walking at a player's pace (the host admits no faster pose), then walks back to where it
// began.

#include <algorithm>
#include <cmath>

#include "session/store_room/store_room_driver.hpp"
#include "session/store_room/store_room_driver_lines.hpp"
#include "session/store_room/store_room_player_actions.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Inventory::Shared::InventorySnapshotDto;
using Features::Inventory::Shared::NetworkCarryableKind;
using Features::Inventory::Shared::ShelfFixtureStateDto;
using Features::StoreDay::Shared::StoreDayPhase;
using namespace DriverLines;

constexpr double WalkMetersPerSecond = 4.0;
constexpr double PoseIntervalSeconds = 0.1;
// The poses of the last steps reach the host before the action.
constexpr double ArrivalSettleSeconds = 0.4;
constexpr double ClickSeconds = 0.15;
// An action that sends nothing this many times in a row gives that box up for the preparation.
constexpr std::int32_t MaximumIdleClicks = 12;
// A preparation's restocking never holds the opening back longer than this.
constexpr double MaximumRestockSeconds = 45.0;

const ShelfFixtureStateDto* ShelfWithRoom(const InventorySnapshotDto& world, const std::string& productId) {
    for (const auto& shelf : world.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.ProductId == productId && lane.Quantity < lane.Capacity) {
                return &shelf;
            }
        }
    }
    return nullptr;
}

Engine::Vec3 Floor(float x, float z) { return {x, 0.0f, z}; }

}  // namespace

void StoreRoomDriver::Restock(double now) {
    const auto day = _device.Store()->Replica()->Capture();
    if (day.Phase != StoreDayPhase::Preparation || PastTheRun(day.DayNumber)) {
        _restockDone = false;
        _restockStartedAt = -1.0;
        _restockSkipped.clear();
        return;
    }
    if (_restockDone) {
        return;
    }
    if (!_hands) {
        _hands = std::make_unique<StoreRoomPlayerActions>(_device, StoreRoomPlayerPlaces{_options.CashierPosition});
        _hands->SetSendsPose(false);
        _walker = _options.CashierPosition;
    }
    if (_restockStartedAt < 0.0) {
        _restockStartedAt = now;
        _home = _walker;
        _lastWalkAt = now;
    }
    const std::string self = _composition->Router()->LocalPlayerId();
    const auto world = _device.Inventory()->Replica()->Capture();
    const auto carry = _device.Inventory()->Replica()->GetCarry(self);
    const bool giveUp = now - _restockStartedAt > MaximumRestockSeconds;
    if (now - _restockStartedAt > 2.0 * MaximumRestockSeconds) {
        // Even a box that will not go down holds the day back no longer.
        _restockDone = true;
        Say(_options.PlayerId + " restocker: stopped for this preparation");
        return;
    }

    // Where to go, and what to do there.
    Engine::Vec3 target = _home;
    std::string boxId;
    bool setDown = false;
    if (!carry.HeldEntityId.empty()) {
        const auto held = std::find_if(world.Boxes.begin(), world.Boxes.end(),
                                       [&](const auto& box) { return box.BoxEntityId == carry.HeldEntityId; });
        const bool stockable = carry.HeldKind == NetworkCarryableKind::ProductBox && held != world.Boxes.end() &&
                               held->RemainingQuantity > 0 && !giveUp && !_restockSkipped.contains(held->BoxEntityId);
        const auto* shelf = stockable ? ShelfWithRoom(world, held->ProductId) : nullptr;
        // A box emptied or without a lane with room, or anything else in hand, is set down where the player stands.
        setDown = shelf == nullptr;
        target = setDown ? _walker : Floor(shelf->Position.X, shelf->Position.Z);
        boxId = carry.HeldEntityId;
    } else if (!giveUp) {
        float best = -1.0f;
        for (const auto& box : world.Boxes) {
            if (!box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() || !box.HeldByDroneId.empty() ||
                box.IsInBoxStorage() || box.RemainingQuantity <= 0 || !box.Physics || !box.Physics->Position ||
                _restockSkipped.contains(box.BoxEntityId) || ShelfWithRoom(world, box.ProductId) == nullptr) {
                continue;
            }
            const auto at = Floor(box.Physics->Position->X, box.Physics->Position->Z);
            const float distance = glm::length(at - _walker);
            if (best < 0.0f || distance < best) {
                best = distance;
                target = at;
                boxId = box.BoxEntityId;
            }
        }
    }

    // Walk toward it, telling the host every PoseIntervalSeconds.
    const auto offset = target - _walker;
    const float distance = glm::length(offset);
    const float step = static_cast<float>(WalkMetersPerSecond * std::max(0.0, now - _lastWalkAt));
    _lastWalkAt = now;
    if (distance > 0.0f) {
        _walker = distance <= step ? target : _walker + offset * (step / distance);
        _arrivedAt = -1.0;
    }
    if (now >= _nextWalkPoseAt) {
        _nextWalkPoseAt = now + PoseIntervalSeconds;
        PublishPlayerPose(*_composition->Router(), ++_poseSequence, _walker, 0.0f);
    }
    if (_walker != target) {
        return;
    }
    if (_arrivedAt < 0.0) {
        _arrivedAt = now;
    }
    if (now - _arrivedAt < ArrivalSettleSeconds || now < _nextClickAt) {
        return;
    }
    _nextClickAt = now + ClickSeconds;
    _hands->Tick(now, _walker, 0.0f);
    if (boxId.empty()) {
        // Nothing left to carry, and back where the restocking began.
        _restockDone = true;
        Say(_options.PlayerId + " restocker: " + (giveUp ? "gave up for this preparation" : "nothing left to stock"));
        return;
    }
    const auto action = setDown ? _hands->Drop() : _hands->Interact();
    if (action == StoreRoomPlayerAction::PickedUp || action == StoreRoomPlayerAction::Dropped) {
        Say(_options.PlayerId + " restocker: " + ToString(action) + " box " + boxId);
    }
    if (action == StoreRoomPlayerAction::None) {
        if (++_idleClicks >= MaximumIdleClicks) {
            _idleClicks = 0;
            _restockSkipped.insert(boxId);
        }
    } else {
        _idleClicks = 0;
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
