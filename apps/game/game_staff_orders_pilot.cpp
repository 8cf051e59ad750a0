// The input pilot's staff-orders-hud plan over a prepared store (--pwk-prepared-store=business, level 3 with the
// business tree open from the first day): after the boss's call the player walks up to the business board on the
// west wall and presses E until the tree fills the screen; clicks the tree's root on the board and its accept
// button, then the first procurement node (the stock purchase discount) and its accept button, each until the host
// has unlocked it; leaves the board with its 离开; then opens the tablet from 经营 and orders a box of cola (its
// row, 加入购物车, 结算), which the host accepts at the discounted price; on the tablet's stock page the automatic
// purchase's 解锁自动采购 and 前往福利中心 open the coupon welfare page. A screenshot of each.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/selectable.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/progression/board/business_growth_board.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "game_hud.hpp"
#include "game_input_pilot.hpp"
#include "game_pointer.hpp"
#include "game_tablet.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_room/store_room_players.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::BusinessGrowth::Client::BusinessGrowthPanelView;

constexpr const char* RootNode = "tree.root";
constexpr const char* DiscountNode = "tree.procurement.1";
// Where the player stands in front of the board.
constexpr float BoardStandMetres = 2.0F;
// The utility room west of the shop (the boss's phone stands in it): the shop's west wall and its doorway's middle.
constexpr float UtilityRoomWallX = -12.15F;
constexpr float UtilityDoorwayZ = -6.75F;
// The tablet's stock app, which holds the automatic purchase panel.
constexpr std::int32_t StockApp = 1;

// The shown button of that name anywhere under `root`, or null.
Engine::Button* ShownButton(Engine::SceneObject& root, std::string_view name) {
    for (auto* button : root.GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == name) {
            return button;
        }
    }
    return nullptr;
}

// The boss's speech panel is up.
bool PhonePanelOpen(const Session::StoreScene::StoreScene& scene) {
    Features::Tutorial::Client::BossPhonePanelView* panel = nullptr;
    return scene.UiRoot != nullptr && scene.UiRoot->TryGet(panel) && panel->IsOpen();
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::StaffOrdersHudSteps() {
    return {{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-board", 60.0, [this] { return OpenTheBoard(); }},
            {"unlock-the-root", 40.0, [this] { return UnlockOnTheBoard(RootNode); }},
            {"unlock-the-discount", 40.0, [this] { return UnlockOnTheBoard(DiscountNode); }},
            {"leave-the-board", 20.0, [this] { return LeaveTheBoard(); }},
            {"open-the-orders", 30.0, [this] {
                 if (_store.Tablet()->IsOpen()) {
                     Shoot("tablet");
                     return Status::Done;
                 }
                 auto* target = _store.Hud()->View().ManagementGuidanceTarget();
                 ClickWhenFree(target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr);
                 return Status::Running;
             }},
            {"order-at-the-discount", 60.0, [this] { return OrderCola(); }},
            {"unlock-the-auto-purchase", 40.0, [this] { return UnlockTheAutoPurchase(); }},
            {"say-the-staff-orders", 10.0, [this] {
                 Say("finished: staff-orders-hud: " + _activities + "ordered " + _orderId);
                 return Status::Done;
             }}};
}

GameInputPilot::Status GameInputPilot::OpenTheBoard() {
    auto& scene = _store.Scene();
    auto* board = scene.BusinessBoard.Board;
    auto* target = board != nullptr ? board->Object().GetComponent<Features::Interaction::InteractionTarget>() : nullptr;
    if (target == nullptr || scene.UiRoot == nullptr) {
        Say("the store has no business board");
        return Status::Failed;
    }
    BusinessGrowthPanelView* panel = nullptr;
    if (scene.UiRoot->TryGet(panel) && panel->IsOpen() && board->IsEditing()) {
        auto* camera = _store.Players()->LocalCamera();
        // Done once the glide has brought the camera in front of the board.
        if (camera == nullptr || camera->FieldOfView() != BusinessGrowthPanelView::FieldOfView) {
            return Status::Running;
        }
        Say("the business board is open");
        _activities += "board open; ";
        Shoot("board-open");
        return Status::Done;
    }
    const Vec3 face = board->GetTransform().Position();
    if (Every("where", 10.0)) {
        const Vec3 at = PlayerPosition();
        auto* aimed = _store.Interaction()->Aimed();
        Say("at the board: player at " + std::to_string(at.x) + "," + std::to_string(at.z) + ", phase " +
            std::to_string(_phase) + ", aimed " + (aimed != nullptr ? aimed->TargetId() : std::string("nothing")) +
            ", mouse " + (_store.Pointer()->Captured() ? "captured" : "free") + ", phone panel " +
            (PhonePanelOpen(_store.Scene()) ? "open" : "closed"));
    }
    if (_phase == 0 && PlayerPosition().x < UtilityRoomWallX) {
        // Still beside the boss's phone in the utility room, whose floor the shop's walking mesh does not reach:
        // out through its doorway first (to the doorway's line inside, then across it).
        const Vec3 at = PlayerPosition();
        const bool atDoorway = std::abs(at.z - UtilityDoorwayZ) <= 0.3F;
        WalkTo(Vec3(atDoorway ? UtilityRoomWallX + 0.9F : UtilityRoomWallX - 0.5F, 0.0F, UtilityDoorwayZ));
        return Status::Running;
    }
    if (_phase <= 1) {
        if (!_stand) {
            _stand = OnFloor(face + board->GetTransform().Forward() * BoardStandMetres);
        }
        if (!Reach(*_stand, face, target)) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(face);
    if (Every("press", 1.5)) {
        Say("presses E at the business board");
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// A node of the tree on the board clicked where it shows, then the drawer's accept button; done once the host's
// tree has it unlocked.
GameInputPilot::Status GameInputPilot::UnlockOnTheBoard(const char* node) {
    auto* board = _store.Scene().BusinessBoard.Board;
    auto* growth = _store.Device()->Store()->BusinessGrowth();
    auto* page = board != nullptr ? board->Tree() : nullptr;
    auto* camera = _store.Players()->LocalCamera();
    if (page == nullptr || growth == nullptr || camera == nullptr || !board->IsEditing()) {
        Say("the business board is not open");
        return Status::Failed;
    }
    for (const auto& project : growth->Replica()->Capture().Projects) {
        if (project.Id == node && project.Completed) {
            Say(std::string(node) + " is unlocked");
            _activities += std::string(node) + " unlocked; ";
            Shoot(std::string("unlocked-") + node);
            return Status::Done;
        }
    }
    if (page->Pending() || _store.Pointer()->Captured() || !Every("click", 1.0)) {
        return Status::Running;
    }
    const Engine::Selectable* button = nullptr;
    if (page->Selected() != node || !page->DrawerOpen()) {
        auto* object = page->Node(node);
        button = object != nullptr ? object->GetComponent<Engine::Button>() : nullptr;
    } else if (auto* accept = page->Object().FindChild("Drawer/Accept")) {
        button = accept->GetComponent<Engine::Button>();
    }
    if (button == nullptr) {
        Say(std::string("no button for ") + node + " on the board");
        return Status::Failed;
    }
    if (const auto at = _input.ScreenPointOf(*button, camera)) {
        _input.Click(*at);
    }
    return Status::Running;
}

// The board's 离开 clicked where it shows; done once the panel is closed and the camera is the player's again.
GameInputPilot::Status GameInputPilot::LeaveTheBoard() {
    auto* board = _store.Scene().BusinessBoard.Board;
    BusinessGrowthPanelView* panel = nullptr;
    const bool open = _store.Scene().UiRoot->TryGet(panel) && panel->IsOpen();
    if (!open && board != nullptr && !board->IsEditing()) {
        _activities += "board left; ";
        return Status::Done;
    }
    auto* close = board != nullptr ? board->Object().FindChild("BoardCanvas/Close") : nullptr;
    auto* camera = _store.Players()->LocalCamera();
    if (close != nullptr && camera != nullptr && !_store.Pointer()->Captured() && Every("leave", 1.0)) {
        if (const auto at = _input.ScreenPointOf(*close->GetComponent<Engine::Button>(), camera)) {
            _input.Click(*at);
        }
    }
    return Status::Running;
}

// On the tablet's stock page: 解锁自动采购, then 前往福利中心 in its popup; done once the coupon welfare page is open.
GameInputPilot::Status GameInputPilot::UnlockTheAutoPurchase() {
    Features::RewardedAds::UI::CouponWelfareView* welfare = nullptr;
    if (_store.Scene().UiRoot->TryGet(welfare) && welfare->IsOpen()) {
        Say("the coupon welfare page is open");
        _activities += "welfare open; ";
        Shoot("welfare-open");
        return Status::Done;
    }
    auto* panel = _store.Tablet()->Panel();
    if (panel == nullptr || !_store.Tablet()->IsOpen()) {
        return Status::Running;
    }
    if (panel->ActivePageIndex() == -1) {
        ClickWhenFree(ShownButton(panel->Object(), "App " + std::to_string(StockApp)));
    } else if (panel->ActivePageIndex() != StockApp) {
        ClickWhenFree(ShownButton(panel->Object(), "Dock Home"));
    } else if (auto* unlock = ShownButton(panel->Object(), "Unlock")) {
        ClickWhenFree(unlock);
    } else {
        ClickWhenFree(ShownButton(panel->Object(), "LockedEntry"));
    }
    return Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
