// The driver's restocker: in each preparation of the run it carries every loose box that still holds units to a lane
// of its product with room and stocks it there, then puts the emptied box in the bin, as a player does: it walks
// the floor's paths at a player's pace (the host admits no faster pose), turns its view onto the box, the lane or
// the bin by mouse motion and presses E (Q sets down a box no lane takes) through the device's interaction runtime,
// then walks back to where it began.

#include <algorithm>
#include <cmath>

#include "core/crypto/random.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {
namespace {

using Engine::Vec3;
using Features::Inventory::Shared::InventorySnapshotDto;
using Features::Inventory::Shared::NetworkCarryableKind;
using Features::StoreDay::Shared::StoreDayPhase;
using StoreRoom::PublishPlayerPose;
using namespace DriverLines;

constexpr double WalkMetersPerSecond = 4.0;
constexpr double PoseIntervalSeconds = 0.1;
// The poses of the last steps reach the host before the action.
constexpr double ArrivalSettleSeconds = 0.4;
constexpr double ClickSeconds = 0.15;
// Presses (or aims) that change nothing this many times in a row give that box up for the preparation.
constexpr std::int32_t MaximumIdleClicks = 12;
constexpr std::int32_t MaximumAimFrames = 240;
// A preparation's restocking never holds the opening back longer than this.
constexpr double MaximumRestockSeconds = 45.0;
// Where the player stands from a box or the bin, and how far it looks for the floor there.
constexpr float StandOff = 1.0f;
constexpr float FloorSearch = 1.5f;

// A lane of the product with room: shelf and lane ids, or empty.
std::pair<std::string, std::string> LaneWithRoom(const InventorySnapshotDto& world, const std::string& productId) {
    for (const auto& shelf : world.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.ProductId == productId && lane.Quantity < lane.Capacity) {
                return {shelf.ShelfEntityId, lane.LaneId};
            }
        }
    }
    return {};
}

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void StoreBotDriver::Restock(double now) {
    const auto day = _device.Store()->Replica()->Capture();
    if (day.Phase != StoreDayPhase::Preparation || PastTheRun(day.DayNumber)) {
        _restockDone = false;
        _restockStartedAt = -1.0;
        _restockSkipped.clear();
        _rackRefused.clear();
        return;
    }
    if (_restockDone) {
        return;
    }
    auto* interaction = _device.Interaction();
    if (interaction == nullptr) {
        _restockDone = true;
        Say(_options.PlayerId + " restocker: no store scene to act in");
        return;
    }
    auto* avatar = interaction->Players().LocalPlayer();
    if (avatar == nullptr || interaction->Runtime() == nullptr ||
        (_restockStartedAt < 0.0 && RestockWaitsForTheRack())) {
        return;
    }
    if (_restockStartedAt < 0.0) {
        _restockStartedAt = now;
        _walker = avatar->GetTransform().Position();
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
    auto& floor = interaction->Scene().Navigation().World();
    const auto onFloor = [&](Vec3 point) {
        const auto found = floor.FindNearest(point, FloorSearch, Engine::Navigation::AllAreas);
        return found ? found->Position : point;
    };
    const auto standBy = [&](Vec3 thing) {
        Vec3 away = Flat(_walker - thing);
        away = glm::length(away) > 1e-3f ? glm::normalize(away) : Vec3(0.0f, 0.0f, -1.0f);
        return onFloor(Flat(thing) + away * StandOff);
    };

    // Where to stand, what to look at and which key to press there.
    Vec3 stand = _home;
    Vec3 aim{0.0f};
    Features::Interaction::InteractionTarget* expected = nullptr;
    Engine::Key key = Engine::Key::E;
    double clickSeconds = ClickSeconds;
    std::string rackSlot;  // the staff rack's slot the held box goes on, instead of a press
    std::string boxId;
    std::string progress;
    if (!carry.HeldEntityId.empty()) {
        boxId = carry.HeldEntityId;
        const auto held = std::find_if(world.Boxes.begin(), world.Boxes.end(),
                                       [&](const auto& box) { return box.BoxEntityId == carry.HeldEntityId; });
        const bool isBox = carry.HeldKind == NetworkCarryableKind::ProductBox && held != world.Boxes.end();
        const auto lane = isBox && held->RemainingQuantity > 0 && !giveUp && !_restockSkipped.contains(boxId)
                              ? LaneWithRoom(world, held->ProductId)
                              : std::pair<std::string, std::string>{};
        auto* target = lane.first.empty() ? nullptr : interaction->FindLane(lane.first, lane.second);
        auto* bin = interaction->Scene().TrashBin;
        auto rack = target != nullptr ? FreeStaffRackSlot() : std::nullopt;
        if (!rack && isBox && held->RemainingQuantity > 0 && !giveUp) {
            rack = FreeBuiltRackSlot();
        }
        if (rack) {
            // The store's restocker stocks it from the rack (or it is kept on the rack the grower built).
            rackSlot = rack->first;
            stand = onFloor(rack->second);
        } else if (target != nullptr) {
            stand = onFloor(target->CustomerStandingPosition());
            aim = target->GetTransform().Position() + Vec3(0.0f, 0.3f, 0.0f);
            expected = target->Object().GetComponent<Features::Interaction::InteractionTarget>();
            // A lane takes a click no sooner than its stocking interval after the last.
            clickSeconds = std::max(ClickSeconds, static_cast<double>(target->RepeatIntervalSeconds()) + 0.05);
        } else if (isBox && held->RemainingQuantity <= 0 && bin != nullptr) {
            // The emptied box goes in the bin.
            stand = standBy(bin->GetTransform().Position());
            aim = bin->GetTransform().Position() + Vec3(0.0f, 0.6f, 0.0f);
            expected = bin->Object().GetComponent<Features::Interaction::InteractionTarget>();
        } else {
            // Anything else in hand is set down in front of the player, where it stands.
            stand = _walker;
            key = Engine::Key::Q;
        }
        progress = boxId + ":" + (isBox ? std::to_string(held->RemainingQuantity) : std::string("tool"));
    } else if (!giveUp) {
        float best = -1.0f;
        for (const auto& box : world.Boxes) {
            if (!box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() || !box.HeldByDroneId.empty() ||
                box.IsInBoxStorage() || box.RemainingQuantity <= 0 || _restockSkipped.contains(box.BoxEntityId) ||
                LaneWithRoom(world, box.ProductId).first.empty() ||
                interaction->FindTarget(box.BoxEntityId) == nullptr) {
                continue;
            }
            const auto position = box.Position();
            const Vec3 at{position.X, position.Y, position.Z};
            const float distance = glm::length(Flat(at - _walker));
            if (best < 0.0f || distance < best) {
                best = distance;
                boxId = box.BoxEntityId;
                aim = at;
            }
        }
        if (!boxId.empty()) {
            stand = standBy(aim);
            expected = interaction->FindTarget(boxId)->GetComponent<Features::Interaction::InteractionTarget>();
            progress = "pick:" + boxId;
        }
    }

    // Walk the floor's path toward the standing point, telling the host every PoseIntervalSeconds.
    const float step = static_cast<float>(WalkMetersPerSecond * std::max(0.0, now - _lastWalkAt));
    _lastWalkAt = now;
    if (glm::length(Flat(stand - _walker)) > 0.02f) {
        Engine::Navigation::NavigationPath path;
        Vec3 next = stand;
        if (floor.IsBuilt() && floor.FindPath(_walker, stand, Engine::Navigation::AllAreas, path) !=
                                   Engine::Navigation::PathStatus::Invalid) {
            for (const Vec3 corner : path.Corners) {
                if (glm::length(Flat(corner - _walker)) > 0.02f) {
                    next = corner;
                    break;
                }
            }
        }
        const Vec3 offset = next - _walker;
        const float distance = glm::length(offset);
        _walker = distance <= step ? next : _walker + offset * (step / distance);
        avatar->RestoreLocomotion(_walker);
        _arrivedAt = -1.0;
    }
    if (now >= _nextWalkPoseAt) {
        _nextWalkPoseAt = now + PoseIntervalSeconds;
        PublishPlayerPose(*_composition->Router(), ++_poseSequence, _walker, 0.0f);
    }
    if (glm::length(Flat(stand - _walker)) > 0.02f) {
        return;
    }
    if (_arrivedAt < 0.0) {
        _arrivedAt = now;
        _aimFrames = 0;
    }
    if (now - _arrivedAt < ArrivalSettleSeconds) {
        return;
    }
    if (boxId.empty()) {
        // Nothing left to carry, and back where the restocking began.
        _restockDone = true;
        Say(_options.PlayerId + " restocker: " + (giveUp ? "gave up for this preparation" : "nothing left to stock"));
        return;
    }
    const bool aimed = key == Engine::Key::Q || !rackSlot.empty() ||
                       (interaction->AimAt(aim) && interaction->Aimed() == expected);
    if (!aimed) {
        if (++_aimFrames >= MaximumAimFrames) {
            _aimFrames = 0;
            _restockSkipped.insert(boxId);
            Say(_options.PlayerId + " restocker: cannot see box " + boxId + "'s target, skipped");
        }
        return;
    }
    if (now < _nextClickAt) {
        return;
    }
    _nextClickAt = now + clickSeconds;
    if (progress != _restockProgress) {
        if (_restockProgress.starts_with("pick:") && !carry.HeldEntityId.empty()) {
            Say(_options.PlayerId + " restocker: picked up box " + carry.HeldEntityId);
        }
        _restockProgress = progress;
        _idleClicks = 0;
    } else if (++_idleClicks >= MaximumIdleClicks) {
        _idleClicks = 0;
        if (!rackSlot.empty()) {
            _rackRefused.insert(rackSlot);  // the next free slot, or a lane after all
        } else {
            _restockSkipped.insert(boxId);
        }
        return;
    }
    if (!rackSlot.empty()) {
        if (_idleClicks == 0) {
            Say(_options.PlayerId + " restocker: box " + boxId + " onto the " +
                (rackSlot.starts_with("staff.") ? "staff" : "built") + " rack's " + rackSlot);
        }
        _device.Inventory()->Client()->TryStoreBox(Crypto::NewRandomHexId128(), boxId, rackSlot);
        return;
    }
    interaction->Press(key);
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
