// The input pilot's box plans: one window's player drops a carton that falls and comes to rest, each window says
// where its own scene shows it at rest, and the other window's player stocks a lane from that carton while the
// first window watches the units fly.

#include <cmath>
#include <cstdio>
#include <utility>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_room/store_room_players.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Inventory::Shared::InventoryOperationKind;

// How long the carton must stand still in the scene, once the host has it at rest, before its pose is said.
constexpr double StillSeconds = 1.5;
constexpr float StillMetres = 0.001F;
// How long the stocking window stays in the room after its units landed, for the other window to see them.
constexpr double LingerSeconds = 5.0;

std::string Metres(Vec3 at) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f,%.3f,%.3f", at.x, at.y, at.z);
    return text;
}

// How far the hands of the figure this window draws of `playerId` are from the grips of the carton at its carry
// socket ("left,right" in metres), or empty while it shows no carton there.
std::string HandsOffTheCarton(const Session::StoreRoom::StoreRoomPlayers* players, const std::string& playerId) {
    using Engine::Animation::HumanBone;
    Features::Player::Client::RemotePlayerPresenter* figure = nullptr;
    if (players == nullptr || !players->Root().TryGetRemotePlayer(playerId, figure) || figure == nullptr) {
        return {};
    }
    const auto* socket = figure->RemoteCarrySocket();
    const auto* animator = figure->BodyAnimator();
    const Engine::SceneObject* carton = nullptr;
    for (std::size_t i = 0; socket != nullptr && i < socket->GetTransform().ChildCount(); ++i) {
        const auto& child = socket->GetTransform().GetChild(i).Object();
        carton = child.ActiveInHierarchy() ? &child : carton;
    }
    if (carton == nullptr || animator == nullptr) {
        return {};
    }
    float off[2] = {0.0F, 0.0F};
    const std::pair<HumanBone, const char*> hands[] = {{HumanBone::LeftHand, "LeftGrip"},
                                                       {HumanBone::RightHand, "RightGrip"}};
    for (int side = 0; side < 2; ++side) {
        const auto* hand = animator->GetBoneTransform(hands[side].first);
        const auto* grip = carton->FindChild(hands[side].second);
        if (hand == nullptr || grip == nullptr) {
            return {};
        }
        off[side] = glm::distance(hand->Position(), grip->GetTransform().Position());
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f,%.3f", off[0], off[1]);
    return text;
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::BoxesDropperSteps() {
    return {{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"ready", 60.0, [this] { return Ready(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"company", 300.0,
             [this] { return _store.Players()->Root().RemotePlayerCount() > 0 ? Status::Done : Status::Running; }},
            {"pick-up-box", 60.0, [this] { return PickUpBox(true); }},
            {"drop-the-box", 30.0, [this] { return DropTheBox(); }},
            {"box-at-rest", 40.0, [this] { return BoxAtRest(); }},
            {"see-the-restock-flight", 300.0, [this] { return SeeTheRestockFlight(); }},
            // The room stays open until the other player has finished stocking and left.
            {"company-leaves", 120.0,
             [this] { return _store.Players()->Root().RemotePlayerCount() == 0 ? Status::Done : Status::Running; }},
            {"say-the-boxes", 10.0, [this] {
                 if (!_pendingShots.empty()) {
                     return Status::Running;
                 }
                 Say("finished: " + _boxRest + "; " + _flight);
                 return Status::Done;
             }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::BoxesWatcherSteps() {
    return {{"in-the-store", 90.0, [this] { return InTheStore(); }},
            {"watch-the-drop", 400.0, [this] { return WatchTheDrop(); }},
            {"box-at-rest", 60.0, [this] { return BoxAtRest(); }},
            {"pick-up-box", 60.0, [this] { return PickUpBox(true); }},
            {"stock-three-units", 40.0, [this] { return StockLane(ChosenLane, false); }},
            {"linger", LingerSeconds + 5.0, [this] {
                 if (const auto since = _timers.try_emplace("linger", Now()).first->second;
                     Now() - since < LingerSeconds || !_pendingShots.empty()) {
                     return Status::Running;
                 }
                 Say("finished: " + _boxRest + "; stocked " + std::to_string(StockedUnits) + " units into " +
                     Shelf + "/" + ChosenLane);
                 return Status::Done;
             }}};
}

Features::Inventory::Client::ProductBoxEntity* GameInputPilot::SceneBox() const {
    const auto* device = _store.Device();
    auto* binding = device != nullptr && device->Inventory() ? device->Inventory()->SceneBinding() : nullptr;
    return binding != nullptr ? binding->TryGetBox(_boxId) : nullptr;
}

// Q with the carton in hand; where the space ahead takes no carton, the view turns a quarter and Q again. Done once
// the carton has left the hand; the height it left from is kept.
GameInputPilot::Status GameInputPilot::DropTheBox() {
    if (Held() != _boxId) {
        if (auto* box = SceneBox()) {
            _boxHighest = box->GetTransform().Position().y;
        }
        Shoot("box-dropped");
        Say("the box " + _boxId + " left the hand");
        _boxLast.reset();
        return Status::Done;
    }
    if (_phase == 0) {
        _timers["turned"] = Now();
        _phase = 1;
    }
    if (Every("turn", 4.5)) {
        auto* camera = _store.Players()->LocalCamera();
        const Vec3 forward = camera->GetTransform().Forward();
        _dropYaw = glm::degrees(std::atan2(forward.x, forward.z)) + (_phase > 1 ? 90.0F : 0.0F);
        ++_phase;
    }
    if (_phase > 2 && !TurnTo(_dropYaw, 10.0F, 2.0F)) {
        return Status::Running;
    }
    if (Every("drop", 1.5)) {
        _input.Tap(Engine::Key::Q);
    }
    return Status::Running;
}

// The dropper's carton held by another player, then out of that player's hand.
GameInputPilot::Status GameInputPilot::WatchTheDrop() {
    const auto* device = _store.Device();
    const auto me = _store.PlayerId();
    for (const auto& box : device->Inventory()->Replica()->Capture().Boxes) {
        if (_boxId.empty() && !box.HeldByPlayerId.empty() && box.HeldByPlayerId != me) {
            _boxId = box.BoxEntityId;
            _dropper = box.HeldByPlayerId;
            Say("sees " + _dropper + " holding the box " + _boxId);
            Shoot("box-in-their-hands");
        }
        // The holder's figure holds the carton in its hands (its carry IK on the carton's sides).
        if (box.BoxEntityId == _boxId && box.HeldByPlayerId == _dropper && Every("hands", 0.5)) {
            if (const auto off = HandsOffTheCarton(_store.Players(), _dropper); !off.empty()) {
                Say(_dropper + "'s hands are " + off + " m from the carton's sides");
            }
        }
        if (box.BoxEntityId == _boxId && box.HeldByPlayerId.empty()) {
            if (auto* scene = SceneBox()) {
                _boxHighest = scene->GetTransform().Position().y;
            }
            Say("sees the box " + _boxId + " leave " + _dropper + "'s hands");
            _boxLast.reset();
            return Status::Done;
        }
    }
    return Status::Running;
}

// The carton at rest: in no hand, and this window's scene shows it still for a while (the host simulates loose
// boxes; the other devices follow its frames). Its pose in the scene is said, with how far it fell from the highest point seen.
GameInputPilot::Status GameInputPilot::BoxAtRest() {
    auto* scene = SceneBox();
    Features::Inventory::Shared::ProductBoxStateDto box;
    if (scene == nullptr || !_store.Device()->Inventory()->Replica()->TryGetBox(_boxId, box)) {
        if (Every("no-box", 5.0)) {
            Say("the scene shows no box " + _boxId);
        }
        return Status::Running;
    }
    const Vec3 at = scene->GetTransform().Position();
    _boxHighest = std::max(_boxHighest, at.y);
    const bool resting = box.HeldByPlayerId.empty();
    const bool still = _boxLast && glm::length(at - *_boxLast) < StillMetres;
    _boxLast = at;
    if (!resting || !still) {
        _timers.erase("still");
        return Status::Running;
    }
    if (const auto since = _timers.try_emplace("still", Now()).first->second; Now() - since < StillSeconds) {
        return Status::Running;
    }
    char fell[32];
    std::snprintf(fell, sizeof(fell), "%.3f", _boxHighest - at.y);
    _boxRest = "the box " + _boxId + " at rest at " + Metres(at) + " after a fall of " + fell + " m";
    Say(_boxRest);
    Shoot("box-at-rest");
    return Status::Done;
}

// Another player's restock as this window shows it: once the host commits units another player moved onto a lane,
// that lane's presentation animates their flight here.
GameInputPilot::Status GameInputPilot::SeeTheRestockFlight() {
    const auto* device = _store.Device();
    if (_phase == 0) {
        _restockWatch = device->Inventory()->Replica()->CommitApplied().Subscribe(
            [this, me = _store.PlayerId()](const Features::Inventory::Shared::InventoryCommitDto& commit) {
                if (commit.Operation == InventoryOperationKind::Restock && !commit.ActorPlayerId.empty() &&
                    commit.ActorPlayerId != me && commit.Lane) {
                    _restocker = commit.ActorPlayerId;
                    _restockShelf = commit.ShelfEntityId;
                    _restockLane = commit.Lane->LaneId;
                }
            });
        _phase = 1;
    }
    if (_restockLane.empty()) {
        return Status::Running;
    }
    auto* lane = _store.Interaction()->FindLane(_restockShelf, _restockLane);
    auto* presentation =
        lane != nullptr ? lane->Object().GetComponent<Features::Inventory::Client::ShelfLanePresentation>() : nullptr;
    if (presentation == nullptr) {
        Say("no presentation on " + _restockShelf + "/" + _restockLane);
        return Status::Failed;
    }
    if (!presentation->IsAnimating()) {
        if (Every("no-flight", 3.0)) {
            Say(_restocker + " restocked " + _restockShelf + "/" + _restockLane + ", no flight shown yet");
        }
        return Status::Running;
    }
    _restockWatch = {};
    _flight = _restocker + "'s restock flight onto " + _restockShelf + "/" + _restockLane + " started here";
    Say(_flight);
    Shoot("restock-flight");
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
