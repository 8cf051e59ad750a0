// The input pilot's manage and visitor plans: the tablet, an order and its delivery, construction mode, the shelf on
// the navigation mesh, a customer walking past it, the box held for another window; the lock and what a joining
// window sees.

#include <algorithm>
#include <regex>

#include "engine/core/transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/ui/construction_ui_coordinator.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "pilots/game_input_pilot.hpp"
#include "room/game_room_status.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Construction::Mode::ConstructionModeState;
using Engine::Vec3;
using Features::StoreDay::Shared::StoreDayPhase;

// The button of that name anywhere under `root` (shown ones only), or null.
Engine::Button* ButtonNamed(Engine::SceneObject& root, std::string_view name) {
    for (auto* button : root.GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == name) {
            return button;
        }
    }
    return nullptr;
}

// A delivery truck drawn on the street now: a shown renderer under the scene's trucks (their parked stand-in is
// hidden while the road is bound).
bool TruckDrawn(const Session::StoreScene::StoreScene& scene) {
    auto* trucks = scene.Traffic ? scene.Traffic->Trucks : nullptr;
    if (trucks == nullptr) {
        return false;
    }
    const auto renderers = trucks->Object().GetComponentsInChildren<Engine::Renderer>(false);
    return std::any_of(renderers.begin(), renderers.end(), [](const Engine::Renderer* renderer) {
        return renderer->Enabled();
    });
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::ManageSteps() {
    return {{"ready", 60.0, [this] { return Ready(); }},
            {"open-the-tablet", 20.0, [this] { return OpenTheTablet(); }},
            {"order-cola", 30.0, [this] { return OrderCola(); }},
            {"close-the-tablet", 10.0, [this] { return CloseTheTablet(); }},
            {"open-the-day", 30.0, [this] { return OpenTheDay(); }},
            {"cola-arrives", 120.0, [this] { return ColaArrives(); }},
            {"enter-construction", 20.0, [this] { return EnterConstruction(); }},
            {"place-the-shelf", 30.0, [this] { return PlaceTheShelf(); }},
            {"shelf-on-the-mesh", 15.0, [this] { return ShelfOnTheMesh(); }},
            {"customer-walks-round", 90.0, [this] { return CustomerWalksRound(); }},
            {"pick-up-cola", 40.0,
             [this] {
                 const auto status = PickUpBox(true);
                 if (status == Status::Running && Every("where", 5.0)) {
                     const Vec3 at = PlayerPosition();
                     auto* box = _store.Interaction()->FindTarget(_boxId);
                     const Vec3 to = box != nullptr ? box->GetTransform().Position() : Vec3(0.0F);
                     Say("walking to the box: at " + std::to_string(at.x) + ", " + std::to_string(at.z) + "; box at " +
                         std::to_string(to.x) + ", " + std::to_string(to.y) + ", " + std::to_string(to.z) +
                         (_stand ? "; standing point " + std::to_string(_stand->x) + ", " + std::to_string(_stand->z)
                                 : std::string()));
                 }
                 return status;
             }},
            {"hold-the-box", 60.0, [this] { return HoldTheBox(); }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::VisitorSteps() {
    return {{"in-the-store", 60.0, [this] { return InTheStore(); }},
            {"see-the-host", 360.0, [this] { return SeeTheHost(); }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::FriendSteps() {
    // Windows on one display take turns: one without the focus cannot capture the mouse and waits in the room
    // until it is given the focus.
    return {{"in-the-room", 300.0, [this] { return InTheRoom(); }},
            {"see-the-friend", 60.0, [this] { return SeeTheFriend(); }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::LockedSteps() {
    return {{"in-the-store", 60.0, [this] { return InTheStore(); }},
            {"refused-the-tablet", 30.0, [this] { return RefusedTheTablet(); }},
            {"see-the-lock", 30.0, [this] { return SeeTheLock(); }},
            {"say-the-lock", 5.0, [this] {
                 if (!_pendingShots.empty()) {
                     return Status::Running;
                 }
                 Say("finished: " + _refusal + ", every catalog entry locked with \"" + _lock + "\"");
                 return Status::Done;
             }}};
}

void GameInputPilot::ClickWhenFree(const Engine::Selectable* button) {
    if (button == nullptr) {
        return;
    }
    if (_store.Pointer()->Captured()) {
        if (Every("free", 1.0)) {
            _input.Tap(Engine::Key::Escape);
        }
        return;
    }
    if (Every("click", 1.5)) {
        if (const auto at = _input.ScreenPointOf(*button, nullptr)) {
            _input.Click(*at);
        }
    }
}

bool GameInputPilot::InsideShelf(Vec3 point, float margin) const {
    return std::abs(point.x - _shelfMiddle.x) < _shelfHalf.x - margin &&
           std::abs(point.z - _shelfMiddle.z) < _shelfHalf.y - margin;
}

// The local player stands in the store with the mouse captured and the room's state mirrored.
GameInputPilot::Status GameInputPilot::InTheStore() {
    auto* players = _store.Players();
    const auto* device = _store.Device();
    if (players == nullptr || players->LocalPlayer() == nullptr || _store.Interaction() == nullptr ||
        _store.Pointer() == nullptr || !_store.Pointer()->Captured() || device == nullptr ||
        device->Store() == nullptr || !device->Store()->Client()->IsReady() ||
        device->Inventory()->Replica()->Capture().Shelves.empty()) {
        return Status::Running;
    }
    if (const auto since = _timers.try_emplace("settle", Now()).first->second; Now() - since < 1.0) {
        return Status::Running;
    }
    Shoot("in-the-store");
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::OpenTheTablet() {
    if (_store.Tablet()->IsOpen()) {
        Shoot("tablet");
        return Status::Done;
    }
    auto* target = _store.Hud()->View().ManagementGuidanceTarget();
    if (_phase == 0) {
        // A new store has its shelves stocked and its counter: its tutorial sends the player to the pricing gun
        // first, its line on the HUD and its outline on the gun (on its hook).
        auto* tutorial = _store.Tutorial();
        auto* interaction = _store.Interaction();
        auto* gun = tutorial->WorldTarget();
        if (_store.Hud()->Guidance() != "到杂物间拿起定价枪" || gun == nullptr || interaction == nullptr ||
            (gun != interaction->FindHook("tool.pricing_gun") && gun != interaction->FindTarget("tool.pricing_gun.1")) ||
            !tutorial->Drawing()) {
            return Status::Running;
        }
        Say("the tutorial says \"" + _store.Hud()->Guidance() + "\" and outlines the pricing gun");
        _phase = 1;
    }
    ClickWhenFree(target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr);
    return Status::Running;
}

// On the orders page: the cola row chosen, 加入购物车, then 结算; done once the host's order is mirrored.
GameInputPilot::Status GameInputPilot::OrderCola() {
    auto* panel = _store.Tablet()->Panel();
    if (panel == nullptr || !_store.Tablet()->IsOpen()) {
        return Status::Failed;
    }
    for (const auto& order : _store.Device()->Store()->Orders()->Capture().Orders) {
        if (order.ProductId == OrderedProduct && order.ActorPlayerId == _store.PlayerId()) {
            _orderId = order.OrderId;
            Shoot("ordered");
            return Status::Done;
        }
    }
    auto& page = panel->GetPage<Features::Orders::Client::UI::OrdersManagementPageView>();
    if (panel->ActivePageIndex() != 0) {
        ClickWhenFree(ButtonNamed(panel->Object(), "App 0"));
        return Status::Running;
    }
    if (page.PendingRequest()) {
        return Status::Running;
    }
    if (page.SelectedProductId() != OrderedProduct) {
        // The rows one after another until the cola's is the chosen one.
        const auto& rows = page.Rows();
        if (!rows.empty() && Every("row", 0.7)) {
            auto* row = rows[static_cast<std::size_t>(_phase) % rows.size()].Get();
            ++_phase;
            if (row != nullptr && row->SelectButton() != nullptr) {
                if (const auto at = _input.ScreenPointOf(*row->SelectButton(), nullptr)) {
                    _input.Click(*at);
                }
            }
        }
        return Status::Running;
    }
    const bool inCart = !_store.Device()->Store()->Orders()->Capture().Cart.Lines.empty();
    ClickWhenFree(ButtonNamed(page.Object(), inCart ? "Checkout" : "PlaceOrder"));
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::CloseTheTablet() {
    if (!_store.Tablet()->IsOpen() && _store.Pointer()->Captured()) {
        return Status::Done;
    }
    if (_store.Tablet()->IsOpen() && Every("close", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

// The next delivery brings the ordered box onto the delivery area, where a player can pick it up.
GameInputPilot::Status GameInputPilot::ColaArrives() {
    if (!_truckSeen && TruckDrawn(_store.Scene())) {
        _truckSeen = true;
        Say("a delivery truck drives in the street");
        Shoot("delivery-truck");
    }
    for (const auto& box : _store.Device()->Inventory()->Replica()->Capture().Boxes) {
        if (box.ProductId == OrderedProduct && box.BoxEntityId.starts_with(_orderId) && box.DeliveryColumn >= 1 &&
            box.HeldByPlayerId.empty() && _store.Interaction()->FindTarget(box.BoxEntityId) != nullptr) {
            if (!_truckSeen) {
                Say("the cola box " + box.BoxEntityId + " came without a delivery truck");
                return Status::Failed;
            }
            _boxId = box.BoxEntityId;
            Say("the cola box " + _boxId + " stands on the delivery area");
            Shoot("cola-delivered");
            return Status::Done;
        }
    }
    return Status::Running;
}

// From the tablet's 建造 app.
GameInputPilot::Status GameInputPilot::EnterConstruction() {
    auto* construction = _store.Construction();
    if (construction->IsActive() && construction->Ui().ShownCatalog() != nullptr) {
        Shoot("construction");
        return Status::Done;
    }
    auto* tablet = _store.Tablet();
    if (!tablet->IsOpen()) {
        auto* target = _store.Hud()->View().ManagementGuidanceTarget();
        ClickWhenFree(target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr);
        return Status::Running;
    }
    ClickWhenFree(ButtonNamed(tablet->Panel()->Object(), "App 5"));
    return Status::Running;
}

// The shelf's card, its preview dragged onto the free cell, Enter; done once the host's building stands in the scene.
GameInputPilot::Status GameInputPilot::PlaceTheShelf() {
    auto* construction = _store.Construction();
    auto& mode = construction->Controller();
    auto& replica = *_store.Device()->Construction().Replica();
    const Construction::Shared::GridPoseDto free("store.main", ShelfCellX, ShelfCellZ, mode.PreviewPose().QuarterTurns);
    if (_phase == 0) {
        if (mode.State() == ConstructionModeState::PreviewNew) {
            _phase = 1;
            return Status::Running;
        }
        auto* catalog = construction->Ui().ShownCatalog();
        if (catalog == nullptr) {
            return Status::Running;
        }
        const auto& shown = catalog->ShownIds();
        const auto index = std::find(shown.begin(), shown.end(), BuiltShelf) - shown.begin();
        ClickWhenFree(ButtonNamed(catalog->Object(), "BuildableEntry" + std::to_string(index)));
        return Status::Running;
    }
    if (_phase == 1) {
        if (mode.PreviewPose() == free) {
            if (!mode.PreviewValid()) {
                Say("the preview is red on the free floor");
                return Status::Failed;
            }
            Shoot("preview-valid");
            _phase = 2;
            return Status::Running;
        }
        // Grabbed inside its footprint (the side nearer the bottom of the screen, above the controls under it).
        if (Every("drag", 1.5)) {
            const auto [from, release] = PreviewDragTo(mode, mode.PoseToWorld(free));
            _input.Drag({from.X, from.Y}, {release.X, release.Y});
        }
        return Status::Running;
    }
    if (_builtShelf.empty()) {
        for (const auto& [id, instance] : replica.Instances()) {
            if (instance.Pose.CellX == ShelfCellX && instance.Pose.CellZ == ShelfCellZ &&
                instance.DefinitionId == BuiltShelf) {
                _builtShelf = id;
            }
        }
        if (_builtShelf.empty()) {
            if (Every("place", 2.0)) {
                _input.Tap(Engine::Key::Enter);
            }
            return Status::Running;
        }
        // Its floor: the footprint's centre and extents, turned with the pose (+90 degrees takes +z to +x).
        std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
        if (!_store.Device()->Content().Buildables->TryGet(BuiltShelf, definition)) {
            return Status::Failed;
        }
        const auto& pose = replica.Instances().at(_builtShelf).Pose;
        float offsetX = definition->FootprintCenterCells()[0] * 0.5F;
        float offsetZ = definition->FootprintCenterCells()[1] * 0.5F;
        for (std::int32_t turn = 0; turn < pose.QuarterTurns; ++turn) {
            const float turned = offsetZ;
            offsetZ = -offsetX;
            offsetX = turned;
        }
        const bool even = pose.QuarterTurns % 2 == 0;
        _shelfMiddle = {static_cast<float>(pose.CellX) * 0.5F + offsetX, 0.0F,
                        static_cast<float>(pose.CellZ) * 0.5F + offsetZ};
        _shelfHalf = {
            static_cast<float>(even ? definition->FootprintWidthCells() : definition->FootprintDepthCells()) * 0.25F,
            static_cast<float>(even ? definition->FootprintDepthCells() : definition->FootprintWidthCells()) * 0.25F};
    }
    if (_store.Scene().FindShelf(_builtShelf) == nullptr) {
        return Status::Running;
    }
    Say("the shelf " + _builtShelf + " stands in the store");
    Shoot("shelf-placed");
    return Status::Done;
}

// Its floor is carved out of the customers' mesh; then construction mode is left.
GameInputPilot::Status GameInputPilot::ShelfOnTheMesh() {
    if (_phase == 0) {
        const auto navigation = _store.Scene().ShoppingNavigation();
        Vec3 sampled{};
        if (navigation->SamplePosition(_shelfMiddle, 0.1F, sampled)) {
            // The mesh is rebuilt after the commit: a few frames.
            return Status::Running;
        }
        Say("the shelf's floor is carved out of the navigation mesh");
        _phase = 1;
    }
    if (!_store.Construction()->IsActive()) {
        return Status::Done;
    }
    if (Every("leave", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

// The next customer to come in walks about the store and never onto the shelf's floor.
GameInputPilot::Status GameInputPilot::CustomerWalksRound() {
    auto* customers = _store.Scene().Customers;
    if (customers == nullptr) {
        return Status::Failed;
    }
    const auto poses = customers->CaptureMotion();
    if (_phase == 0) {
        // Those already in the store are not the next one.
        for (const auto& pose : poses) {
            _timers.emplace("seen:" + pose.Id, 0.0);
        }
        _phase = 1;
        return Status::Running;
    }
    for (const auto& pose : poses) {
        if (_watched.empty() && !_timers.contains("seen:" + pose.Id) && !pose.Retiring) {
            _watched = pose.Id;
            Say("watching the next customer, " + _watched);
        }
        if (pose.Id != _watched) {
            continue;
        }
        const Vec3 at{static_cast<float>(pose.X) / 1000.0F, 0.0F, static_cast<float>(pose.Z) / 1000.0F};
        if (InsideShelf(at, 0.05F)) {
            Say("the customer stands on the shelf's floor");
            return Status::Failed;
        }
        if (_watchedAt) {
            _watchedMetres += glm::length(at - *_watchedAt);
        }
        _watchedAt = at;
    }
    if (_watchedMetres >= 8.0F) {
        Say("the customer walked " + std::to_string(static_cast<int>(_watchedMetres)) + " m round the shelf");
        Shoot("customer-walks-round");
        return Status::Done;
    }
    return Status::Running;
}

// Holds the cola box while another player is in the room (HoldSeconds), so that window sees it carried.
GameInputPilot::Status GameInputPilot::HoldTheBox() {
    if (Held() != _boxId) {
        Say("the box left the hand");
        return Status::Failed;
    }
    const bool company = _store.Players()->Root().RemotePlayerCount() > 0;
    if (company && _holdSince < 0.0) {
        _holdSince = Now();
    }
    if (company && Now() - _holdSince < HoldSeconds) {
        return Status::Running;
    }
    Shoot("holding-the-box");
    const auto day = _store.Device()->Store()->Replica()->Capture();
    Say(std::string("finished: the tutorial's line and outline yes, cola ordered and delivered yes, the shelf ") +
        _builtShelf + " on the mesh yes, the next customer walked round it yes, holding the cola box yes, day " +
        std::to_string(day.DayNumber) + (day.Phase == StoreDayPhase::Open ? " open" : " on"));
    return Status::Done;
}

// Without the right, the HUD's 经营 button is disabled: clicks on it for a few seconds leave the tablet closed.
GameInputPilot::Status GameInputPilot::RefusedTheTablet() {
    if (_store.Tablet()->IsOpen()) {
        Say("the tablet opened without the management right");
        return Status::Failed;
    }
    auto* target = _store.Hud()->View().ManagementGuidanceTarget();
    auto* button = target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr;
    if (button == nullptr || button->IsInteractable()) {
        return Status::Running;
    }
    ClickWhenFree(button);
    if (_store.Pointer()->Captured()) {
        return Status::Running;
    }
    if (const auto since = _timers.try_emplace("refused", Now()).first->second; Now() - since < 4.0) {
        return Status::Running;
    }
    _refusal = "经营 disabled";
    Say("经营 is disabled and the tablet stays closed");
    Shoot("tablet-refused");
    return Status::Done;
}

// Without the right, B opens the catalog with every entry locked; Escape leaves.
GameInputPilot::Status GameInputPilot::SeeTheLock() {
    auto* construction = _store.Construction();
    if (_phase == 0) {
        auto* catalog = construction->IsActive() ? construction->Ui().ShownCatalog() : nullptr;
        if (catalog == nullptr) {
            if (Every("b", 1.5)) {
                _input.Tap(Engine::Key::B);
            }
            return Status::Running;
        }
        std::string lock;
        bool locked = !catalog->ShownIds().empty();
        for (auto* button : catalog->Object().GetComponentsInChildren<Engine::Button>(false)) {
            if (button->Object().Name().starts_with("BuildableEntry")) {
                locked = locked && !button->IsInteractable();
            }
        }
        for (const auto* label : catalog->Object().GetComponentsInChildren<Engine::TextLabel>(false)) {
            if (label->Object().Name() == "Size") {
                locked = locked && !label->Text().empty() && (lock.empty() || lock == label->Text());
                lock = label->Text();
            }
        }
        if (!locked) {
            return Status::Running;
        }
        Say("every catalog entry shows the lock: " + lock);
        _lock = lock;
        Shoot("locked");
        _phase = 1;
    }
    if (!construction->IsActive()) {
        return Status::Done;
    }
    if (Every("leave", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

// Looks at the first player until this window shows its plate, the box in its hands and the new shelf labelled.
GameInputPilot::Status GameInputPilot::SeeTheHost() {
    Features::Player::Client::RemotePlayerPresenter* host = nullptr;
    if (_store.Players()->Root().TryGetRemotePlayer(Session::StoreRoom::StoreRoomHostPlayerId, host)) {
        AimAt(host->GetTransform().Position() + Vec3(0.0F, 1.5F, 0.0F), 3.0F);
    }
    if (_store.Own() == nullptr) {
        Say("the visitor plan plays a window's own store");
        return Status::Failed;
    }
    const std::string line = GameRoomStatus::SightLine(_store);
    static const std::regex seen(
        R"(plates (.*,)?host=([^,;]+)(,[^;]*)?; carrying (.*,)?host(,[^;]*)?; built shelves .*\(([1-9][0-9]*)/\6 labels\).*)");
    std::smatch match;
    if (!std::regex_match(line, match, seen) || match[2] == "hidden") {
        return Status::Running;
    }
    if (_phase == 0) {
        Shoot("sees-the-host");
        _phase = 1;
    }
    if (!_pendingShots.empty()) {
        return Status::Running;
    }
    Say("finished: sees " + line);
    return Status::Done;
}

// Another player's figure looked at (its head, by mouse motion) until this window's sight line shows its plate.
GameInputPilot::Status GameInputPilot::SeeTheFriend() {
    const auto& root = _store.Players()->Root();
    const Features::Player::Client::RemotePlayerPresenter* other = nullptr;
    for (const auto* body :
         root.Object().GetComponentsInChildren<Features::Player::Client::RemotePlayerPresenter>(false)) {
        if (!body->PlayerId().empty() && body->PlayerId() != root.LocalPlayerId()) {
            other = body;
            break;
        }
    }
    if (other == nullptr) {
        return Status::Running;
    }
    AimAt(other->GetTransform().Position() + Vec3(0.0F, 1.5F, 0.0F), 3.0F);
    const std::string line = GameRoomStatus::SightLine(_store);
    const std::string plate = other->PlayerId() + "=";
    const auto at = line.find(plate);
    if (at == std::string::npos || line.compare(at + plate.size(), 6, "hidden") == 0) {
        return Status::Running;
    }
    if (_phase == 0) {
        Shoot("sees-the-friend");
        _phase = 1;
    }
    if (!_pendingShots.empty()) {
        return Status::Running;
    }
    Say("finished: sees " + line);
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
