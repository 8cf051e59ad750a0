// The input pilot's construction plans: one window builds a counter and a box rack while another window watches
// their ghosts and then the buildings appear, and the builder's box goes on the rack and comes off it by hand.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/ui/selectable.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/construction/ui/construction_ui_coordinator.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"
#include "construction/game_construction.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene_checkouts.hpp"
#include "session/store_scene/store_scene_racks.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Construction::Mode::ConstructionModeState;
using Construction::Shared::StockroomConstruction;
using Engine::Vec3;

using Cell = std::pair<std::int32_t, std::int32_t>;
// Free cells tried in turn: the counter's on the sales floor, the rack's in the stockroom yard.
constexpr std::array<Cell, 5> CounterCells{{{8, -4}, {4, -10}, {-8, -10}, {-8, -4}, {8, 2}}};
constexpr std::array<Cell, 5> RackCells{{{38, 0}, {36, -4}, {40, 2}, {34, 0}, {38, -4}}};
// The begging stall's on the street before the store, turned (0 quarter turns) so that its front, the bowl and
// the cells before it, faces the street: a new building's preview comes turned the other way, facing the store.
constexpr std::array<Cell, 5> StallCells{{{10, -23}, {13, -23}, {-6, -23}, {-10, -23}, {8, -23}}};
constexpr std::int32_t StallTurns = 0;
// How long a valid preview is held before it is placed, for the other window to see its ghost.
constexpr double PreviewHoldSeconds = 8.0;

Engine::Button* NamedButton(Engine::SceneObject& root, std::string_view name) {
    for (auto* button : root.GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == name) {
            return button;
        }
    }
    return nullptr;
}

std::string Cells(const Construction::Shared::GridPoseDto& pose) {
    return std::to_string(pose.CellX) + "," + std::to_string(pose.CellZ);
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::ConstructionBuilderSteps() {
    return {{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"ready", 60.0, [this] { return Ready(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"company", 300.0,
             [this] { return _store.Players()->Root().RemotePlayerCount() > 0 ? Status::Done : Status::Running; }},
            {"enter-construction", 30.0, [this] { return EnterConstruction(); }},
            {"hud-on-screen", 30.0, [this] { return HudOnScreen(); }},
            {"place-the-counter", 90.0, [this] { return PlaceHeld(BuiltCounter, false); }},
            {"place-the-rack", 90.0, [this] { return PlaceHeld(StockroomConstruction::RackDefinition.data(), true); }},
            {"leave-construction", 20.0, [this] { return LeaveConstruction(); }},
            {"pick-up-box", 60.0, [this] { return PickUpBox(true); }},
            {"box-onto-the-rack", 90.0, [this] { return RackTheBox(true); }},
            {"box-off-the-rack", 30.0, [this] { return RackTheBox(false); }},
            {"say-the-builds", 10.0, [this] {
                 if (!_pendingShots.empty()) {
                     return Status::Running;
                 }
                 Say("finished: " + _hudSeen + "; counter " + _placed[BuiltCounter] + ", rack " +
                     _placed[std::string(StockroomConstruction::RackDefinition)] + "; the box " + _boxId +
                     " onto " + _rackSlot + " and off it by hand yes");
                 return Status::Done;
             }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::ConstructionWatcherSteps() {
    return {{"in-the-store", 90.0, [this] { return InTheStore(); }},
            {"watch-the-builds", 600.0, [this] { return WatchTheBuilds(); }}};
}

// The construction HUD is open while the mode is: its build button is on the screen, the first thing under its
// centre, and a click there takes a chosen buildable's preview back to the catalog.
GameInputPilot::Status GameInputPilot::HudOnScreen() {
    auto* construction = _store.Construction();
    auto& mode = construction->Controller();
    auto* hud = construction->Hud();
    auto* button = hud != nullptr ? NamedButton(hud->Object(), "Build") : nullptr;
    if (button == nullptr) {
        if (Every("no-hud", 5.0)) {
            Say("construction mode shows no HUD");
        }
        return Status::Running;
    }
    const auto at = _input.ScreenPointOf(*button, nullptr);
    if (!at) {
        return Status::Running;
    }
    if (_phase == 0) {
        // A preview first, so the click has something to take back.
        if (mode.State() == ConstructionModeState::PreviewNew) {
            _phase = 1;
            return Status::Running;
        }
        if (auto* catalog = construction->Ui().ShownCatalog()) {
            const auto& shown = catalog->ShownIds();
            const auto index = std::find(shown.begin(), shown.end(), BuiltCounter) - shown.begin();
            ClickWhenFree(NamedButton(catalog->Object(), "BuildableEntry" + std::to_string(index)));
        }
        return Status::Running;
    }
    if (_phase == 1) {
        const auto hits = _engine.Ui().Raycast(*at);
        const bool first = !hits.empty() && hits.front().Object != nullptr &&
                           (hits.front().Object == &button->Object() ||
                            hits.front().Object->GetTransform().IsChildOf(button->GetTransform()));
        const float width = static_cast<float>(_engine.Screen().Width());
        const float height = static_cast<float>(_engine.Screen().Height());
        if (!first || at->x < 0.0F || at->y < 0.0F || at->x > width || at->y > height) {
            Say("the construction HUD's button is off the screen or under another element");
            return Status::Failed;
        }
        Shoot("construction-hud");
        _input.Click(*at);
        _hudSeen = "the construction HUD at " + std::to_string(static_cast<int>(at->x)) + "," +
                   std::to_string(static_cast<int>(at->y)) + " on the screen";
        _phase = 2;
        return Status::Running;
    }
    if (mode.State() == ConstructionModeState::CatalogOpen && construction->Ui().ShownCatalog() != nullptr) {
        _hudSeen += ", its click back to the catalog yes";
        Say(_hudSeen);
        return Status::Done;
    }
    if (mode.State() == ConstructionModeState::PreviewNew && Every("hud-click", 2.0)) {
        _input.Click(*at);
    }
    return Status::Running;
}

// The buildable's card, its preview dragged onto the first of its free cells where it shows valid (the street's for
// a begging stall), held there a while, then Enter; done once the host's building stands in this window's scene.
GameInputPilot::Status GameInputPilot::PlaceHeld(const char* definitionId, bool stockroom) {
    auto* construction = _store.Construction();
    auto& mode = construction->Controller();
    const auto& replica = *_store.Device()->Construction().Replica();
    const std::string id(definitionId);
    if (_phase == 0) {
        _counterCell = 0;
        if (mode.State() == ConstructionModeState::PreviewNew && mode.SelectedDefinition() != nullptr &&
            mode.SelectedDefinition()->DefinitionId() == id) {
            _phase = 1;
            return Status::Running;
        }
        auto* catalog = construction->Ui().ShownCatalog();
        if (catalog == nullptr) {
            return Status::Running;
        }
        const auto& shown = catalog->ShownIds();
        const auto at = std::find(shown.begin(), shown.end(), id);
        if (at == shown.end()) {
            Say("the catalog shows no " + id);
            return Status::Failed;
        }
        ClickWhenFree(NamedButton(catalog->Object(), "BuildableEntry" + std::to_string(at - shown.begin())));
        return Status::Running;
    }
    const bool street = Construction::Shared::OutdoorConstruction::IsStall(id);
    const auto& cells = street ? StallCells : stockroom ? RackCells : CounterCells;
    if (_phase == 1) {
        if (_counterCell >= cells.size()) {
            Say("the preview of " + id + " is red on every free cell tried");
            return Status::Failed;
        }
        const auto [x, z] = cells[_counterCell];
        const Construction::Shared::GridPoseDto free(
            std::string(street      ? Construction::Shared::OutdoorConstruction::AreaId
                        : stockroom ? StockroomConstruction::AreaId
                                    : std::string_view("store.main")),
            x, z, street ? StallTurns : mode.PreviewPose().QuarterTurns);
        if (street && mode.PreviewPose().QuarterTurns != StallTurns) {
            if (Every("turn", 0.5)) {
                _input.Tap(Engine::Key::E);  // a quarter turn clockwise
            }
            return Status::Running;
        }
        if (mode.PreviewPose() == free) {
            // A stall whose front is blocked would stand unusable: the warning counts as red for it.
            if (!mode.PreviewValid() || (street && mode.ServiceWarning())) {
                Say("the preview of " + id + " is red at " + Cells(free) + " " + mode.ServiceWarning().value_or(""));
                ++_counterCell;
                return Status::Running;
            }
            Shoot("preview-" + id);
            _previewHeldSince = Now();
            _phase = 2;
            return Status::Running;
        }
        if (Every("drag", 1.5)) {
            const auto [from, release] = PreviewDragTo(mode, mode.PoseToWorld(free));
            _input.Drag({from.X, from.Y}, {release.X, release.Y});
        }
        return Status::Running;
    }
    if (_phase == 2) {
        // A stall is placed by a player alone: nobody waits for its ghost.
        if (Now() - _previewHeldSince >= (street ? 0.5 : PreviewHoldSeconds)) {
            _phase = 3;
        }
        return Status::Running;
    }
    for (const auto& [instanceId, instance] : replica.Instances()) {
        if (instance.DefinitionId != id || _placed.contains(id)) {
            continue;
        }
        const auto& scene = _store.Scene();
        const bool standing = street      ? scene.Begging && scene.Begging->Stall(instanceId) != nullptr
                              : stockroom ? scene.BuiltRacks && scene.BuiltRacks->Rack(instanceId) != nullptr
                                          : scene.Checkouts && scene.Checkouts->Counter(instanceId) != nullptr;
        if (standing) {
            _placed[id] = instanceId;
            Say(id + " " + instanceId + " stands at " + Cells(instance.Pose));
            Shoot("placed-" + id);
            return Status::Done;
        }
    }
    if (Every("place", 2.0)) {
        _input.Tap(Engine::Key::Enter);
    }
    return Status::Running;
}

// Escape in the catalog leaves the mode; the mouse is captured again for walking.
GameInputPilot::Status GameInputPilot::LeaveConstruction() {
    if (!_store.Construction()->IsActive()) {
        return _store.Pointer()->Captured() ? Status::Done : Status::Running;
    }
    if (Every("escape", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

// The held box into the built rack's first slot with E, standing where a worker stands at it; then, with empty
// hands, the box taken off again with E. Done once the replica shows it there (or back in the hand).
GameInputPilot::Status GameInputPilot::RackTheBox(bool store) {
    auto* racks = _store.Scene().BuiltRacks.get();
    auto* rack = racks != nullptr ? racks->Rack(_placed[std::string(StockroomConstruction::RackDefinition)]) : nullptr;
    if (rack == nullptr || rack->Slots().empty()) {
        Say("the built rack is not in the scene");
        return Status::Failed;
    }
    auto* slot = rack->Slots().front();
    _rackSlot = slot->SlotId();
    const auto stored = _store.Device()->Inventory()->Replica()->GetBoxInStorageSlot(_rackSlot);
    if (store ? stored && stored->BoxEntityId == _boxId : Held() == _boxId) {
        Shoot(store ? "box-on-the-rack" : "box-off-the-rack");
        Say(std::string("the box ") + (store ? "rests on " : "taken off ") + _rackSlot);
        _stand.reset();
        return Status::Done;
    }
    if (store && Held() != _boxId) {
        Say("the box left the hand before the rack");
        return Status::Failed;
    }
    // Looked at from where a worker stands, the middle of a bottom slot lies behind the front of the slot above it:
    // aim at the slot's own front, just inside its volume, as a player looking at the bottom board does.
    const Vec3 anchor = slot->Anchor()->Position();
    Vec3 front = Vec3(slot->Access()->Position().x - anchor.x, 0.0F, slot->Access()->Position().z - anchor.z);
    front = glm::length(front) > 1e-3F ? glm::normalize(front) : Vec3(0.0F, 0.0F, -1.0F);
    const Vec3 point = anchor + Features::Inventory::Client::BoxStorageSlotTarget::VolumeCenter() +
                       front * (0.5F * Features::Inventory::Client::BoxStorageSlotTarget::VolumeSize().z - 0.06F);
    if (!_stand) {
        _stand = OnFloor(slot->Access()->Position());
    }
    if (!Reach(*_stand, point, slot->Object().GetComponent<Features::Interaction::InteractionTarget>())) {
        if (Every("rack-where", 5.0)) {
            const Vec3 at = PlayerPosition();
            auto* hand = _store.Players() != nullptr ? _store.Players()->CarrySlot() : nullptr;
            auto* held = hand != nullptr ? hand->HeldEntity() : nullptr;
            auto* aimed = _store.Interaction() != nullptr ? _store.Interaction()->Aimed() : nullptr;
            Say("walking to the rack: at " + std::to_string(at.x) + ", " + std::to_string(at.z) + "; slot at " +
                std::to_string(point.x) + ", " + std::to_string(point.z) + "; aimed " +
                (aimed != nullptr ? aimed->Object().Name() : std::string("-")) + "; held " +
                (held != nullptr ? held->Object().Name() + " " + held->EntityId() : std::string("-")) +
                "; the slot takes it " + (slot->CanInteract(hand) ? "yes" : "no") + " (bound " +
                (slot->IsBound() ? "yes" : "no") + ", available " + (slot->IsAvailable() ? "yes" : "no") +
                ", box " + slot->BoxToStore(hand).value_or("-") + ")");
        }
        return Status::Running;
    }
    if (Every("rack-press", 1.0)) {
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// The builder (the first remote player with a live preview) as this window shows it: each buildable's ghost seen
// before its building stands, then the box on the rack and off it, said in order.
GameInputPilot::Status GameInputPilot::WatchTheBuilds() {
    auto* construction = _store.Construction();
    const auto* device = _store.Device();
    const auto seen = [this](const std::string& what) {
        if (std::find(_seen.begin(), _seen.end(), what) == _seen.end()) {
            _seen.push_back(what);
            Say("sees " + what);
            Shoot(what.substr(0, what.find(' ')));
        }
    };
    const auto saw = [this](const std::string& what) {
        return std::find(_seen.begin(), _seen.end(), what) != _seen.end();
    };
    for (const auto& [builder, preview] : device->Construction().Runtime().LivePreview().Remote()) {
        auto* ghost = construction->Ghosts().GhostOf(builder);
        if (ghost == nullptr || !preview.Active) {
            continue;
        }
        // The ghost stands where the builder's preview is.
        const Vec3 at = ghost->GetTransform().Position();
        if (std::abs(at.x - 0.5F * static_cast<float>(preview.Pose.CellX)) < 0.01F &&
            std::abs(at.z - 0.5F * static_cast<float>(preview.Pose.CellZ)) < 0.01F) {
            seen("ghost-of-" + preview.DefinitionId);
        }
    }
    const auto& scene = _store.Scene();
    std::string rackId;
    for (const auto& [id, instance] : device->Construction().Replica()->Instances()) {
        if (instance.DefinitionId == BuiltCounter && scene.Checkouts && scene.Checkouts->Counter(id) != nullptr) {
            seen("building-" + instance.DefinitionId + " " + id);
        }
        if (StockroomConstruction::IsRack(instance.DefinitionId) && scene.BuiltRacks &&
            scene.BuiltRacks->Rack(id) != nullptr) {
            rackId = id;
            seen("building-" + instance.DefinitionId + " " + id);
        }
    }
    if (!rackId.empty()) {
        const std::string prefix = rackId + ".slot.";
        bool onRack = false;
        for (const auto& box : device->Inventory()->Replica()->Capture().Boxes) {
            if (box.BoxStorageSlotId.starts_with(prefix)) {
                onRack = true;
                seen("box-on-the-rack " + box.BoxEntityId + " in " + box.BoxStorageSlotId);
            }
        }
        if (!onRack && std::any_of(_seen.begin(), _seen.end(),
                                   [](const std::string& line) { return line.starts_with("box-on-the-rack"); })) {
            seen("box-off-the-rack");
        }
    }
    if (!saw("box-off-the-rack")) {
        return Status::Running;
    }
    std::string order;
    for (const auto& line : _seen) {
        order += (order.empty() ? "" : "; ") + line;
    }
    Say("finished: saw " + order);
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
