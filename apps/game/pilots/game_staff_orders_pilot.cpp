// The input pilot's staff-orders-hud plan over a prepared store (--pwk-prepared-store=business, level 3 with the
// business tree open from the first day) on the supplier's sale (--pwk-special-event=special.supplier-sale, a day
// of 60 s): after the boss's call the player walks up to the business board on the west wall and presses E until
// the tree fills the screen; clicks the tree's root on the board and its accept button, then the first procurement
// node (the stock purchase discount) and its accept button, each until the host has unlocked it; leaves the board
// with its 离开; then opens the tablet from 经营 and orders a box of cola (its card, 加入购物车, 结算), which the host
// accepts at the discounted price. Then it opens the day, sees the sale's badge on the HUD, takes flyers from the
// rack and sees the HUD name them and the coupon balance, sees the first cola come by a delivery truck drawn on the
// street (ColaArrives), orders cola again at the sale's price with the discount,
// opens the coupon welfare page from the automatic purchase's unlock on the stock page, and waits for the day's
// summary with tomorrow's forecast. On day 2 it earns a coupon on the welfare page. On day 3 (the first day cars
// come) it puts the shelf's cola on sale with the pricing gun, buys the tree's experience boost with the coupon
// (the welfare page offers it from day 3: on day 2 it still reads 首日营业过半开放), opens the day and sees the
// boost's timed effect on the HUD, then waits for a car at the kerb and sees its order panel on the screen. A
// screenshot of each.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/selectable.hpp"
#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/curbside/scene/curbside_scene.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"
#include "features/progression/board/business_growth_board.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "features/store_day/hud/ui/store_status_hud_view.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "hud/game_hud.hpp"
#include "pilots/game_input_pilot.hpp"
#include "platform/game_pointer.hpp"
#include "tablet/game_tablet.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_scene/store_scene_status_effects.hpp"
#include "session/store_room/store_room_players.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::BusinessGrowth::Client::BusinessGrowthPanelView;
using Features::Curbside::Client::CurbsideHudView;
using Features::Curbside::Shared::CurbsidePhase;
using Features::RewardedAds::Shared::CouponBenefit;
using Features::RewardedAds::UI::CouponWelfareView;
using Features::SpecialEvents::Shared::SpecialEventPhase;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::Store::Client::UI::StoreStatusBadge;
using Features::Store::Client::UI::StoreStatusHudView;

constexpr const char* RootNode = "tree.root";
constexpr const char* DiscountNode = "tree.procurement.1";
// Where the player stands in front of the board.
constexpr float BoardStandMetres = 2.0F;
// The utility room west of the shop (the boss's phone stands in it): the shop's west wall and its doorway's middle.
constexpr float UtilityRoomWallX = -12.15F;
constexpr float UtilityDoorwayZ = -6.75F;
// The tablet's stock app, which holds the automatic purchase panel.
constexpr std::int32_t StockApp = 1;
// The business tree's welfare price of its experience boost, in coupons.
constexpr std::int64_t BoostCoupons = 1;

// The shown button of that name anywhere under `root`, or null.
Engine::Button* ShownButton(Engine::SceneObject& root, std::string_view name) {
    for (auto* button : root.GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == name) {
            return button;
        }
    }
    return nullptr;
}

// The first shown text label under `root`, or null.
Engine::TextLabel* ShownText(Engine::SceneObject& root) {
    const auto labels = root.GetComponentsInChildren<Engine::TextLabel>(false);
    return labels.empty() ? nullptr : labels.front();
}

// The shown text label of that name under `root`, or null.
Engine::TextLabel* ShownText(Engine::SceneObject& root, std::string_view name) {
    for (auto* label : root.GetComponentsInChildren<Engine::TextLabel>(false)) {
        if (label->Object().Name() == name) {
            return label;
        }
    }
    return nullptr;
}

// Seconds of an "mm:ss" text, or none.
std::optional<std::int64_t> ClockSeconds(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.size() - colon != 3) {
        return std::nullopt;
    }
    std::int64_t minutes = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        minutes = minutes * 10 + (text[i] - '0');
    }
    const char tens = text[colon + 1];
    const char ones = text[colon + 2];
    if (tens < '0' || tens > '5' || ones < '0' || ones > '9') {
        return std::nullopt;
    }
    return minutes * 60 + (tens - '0') * 10 + (ones - '0');
}

// The whole of `rect` lies on a screen of that size (a screen-space canvas's world is the screen's pixels).
bool OnScreen(const Engine::RectTransform& rect, float width, float height) {
    const Engine::UiRectArea area = rect.Rect();
    for (const Engine::Vec2 corner : {area.Min(), area.Min() + area.Size()}) {
        const Engine::Vec3 at(rect.LayoutLocalToWorldMatrix() * Engine::Vec4(corner, 0.0F, 1.0F));
        if (at.x < 0.0F || at.y < 0.0F || at.x > width || at.y > height) {
            return false;
        }
    }
    return area.Size().x > 0.0F && area.Size().y > 0.0F;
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
            {"open-the-orders", 30.0, [this] { return OpenTheOrders(); }},
            {"order-at-the-discount", 60.0, [this] { return OrderCola(); }},
            {"close-the-tablet", 20.0, [this] { return CloseThePanels(); }},
            {"answer-the-phone-again", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-day", 60.0, [this] { return OpenTheDay(); }},
            {"see-the-event", 40.0, [this] { return SeeTheEvent(); }},
            {"take-the-flyers", 60.0, [this] { return TakeTheFlyers(); }},
            {"see-the-hud", 20.0, [this] { return SeeTheHud(); }},
            {"the-cola-comes-by-truck", 120.0, [this] { return ColaArrives(); }},
            {"open-the-orders-again", 30.0, [this] { return OpenTheOrders(); }},
            {"order-on-sale", 60.0, [this] { return OrderOnSale(); }},
            {"unlock-the-auto-purchase", 40.0, [this] { return UnlockTheAutoPurchase(); }},
            {"see-the-forecast", 240.0, [this] { return SeeTheForecast(); }},
            {"next-day", 30.0, [this] { return EndTheDay(1); }},
            {"close-the-welfare-and-tablet", 20.0, [this] { return CloseThePanels(); }},
            {"morning-calls-of-day-2", 120.0, [this] { return MorningCalls(); }},
            {"open-day-2", 60.0, [this] { return OpenTheDay(); }},
            EarnCouponsStep(BoostCoupons),
            {"end-day-2", 180.0, [this] { return EndTheDay(2); }},
            {"morning-calls-of-day-3", 120.0, [this] { return MorningCalls(); }},
            {"take-the-gun", 40.0, [this] { return TakeTheGun(); }},
            {"price-the-cola", 40.0, [this] { return SetThePrice(ColaOnSale); }},
            {"buy-the-boost", 60.0, [this] { return BuyTheBoost(); }},
            {"close-the-welfare", 20.0, [this] { return CloseThePanels(); }},
            {"open-day-3", 60.0, [this] { return OpenTheDay(); }},
            {"see-the-boost", 20.0, [this] { return SeeTheBoost(); }},
            {"see-the-car", 120.0, [this] { return SeeTheCar(); }},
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

// The tablet opened from the HUD's 经营 button.
GameInputPilot::Status GameInputPilot::OpenTheOrders() {
    if (_store.Tablet()->IsOpen()) {
        Shoot("tablet");
        return Status::Done;
    }
    auto* target = _store.Hud()->View().ManagementGuidanceTarget();
    ClickWhenFree(target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr);
    return Status::Running;
}

// Escape until neither the coupon welfare page nor the tablet is open and the mouse is the view's again.
GameInputPilot::Status GameInputPilot::CloseThePanels() {
    Features::RewardedAds::UI::CouponWelfareView* welfare = nullptr;
    const bool open = (_store.Scene().UiRoot->TryGet(welfare) && welfare->IsOpen()) || _store.Tablet()->IsOpen();
    if (!open && _store.Pointer()->Captured()) {
        return Status::Done;
    }
    // Escape closes the open panel; with none open, it takes the freed mouse back.
    if (Every("close", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

// The supplier's sale runs (the window's switch starts it once the day is open) and the HUD's event badge shows it
// by its name.
GameInputPilot::Status GameInputPilot::SeeTheEvent() {
    const auto event = _store.Device()->Store()->SpecialEvents().Replica()->Capture();
    if (event.Phase != SpecialEventPhase::Active || !event.Rules) {
        return Status::Running;
    }
    StoreStatusHudView* status = nullptr;
    auto* badge = _store.Scene().UiRoot->TryGet(status) && status->IsOpen()
                      ? status->FindBadge(StoreStatusBadge::SpecialEventEffectId)
                      : nullptr;
    if (badge == nullptr || !badge->Object().ActiveInHierarchy() || badge->DisplayName() != event.Rules->DisplayName) {
        if (Every("badge", 5.0)) {
            Say("the event " + event.EventId + " runs; its badge is " +
                (badge == nullptr ? std::string("missing")
                                  : (badge->Object().ActiveInHierarchy() ? "shown" : "hidden") +
                                        std::string(" as \"") + badge->DisplayName() + "\""));
        }
        return Status::Running;
    }
    Say("the HUD's event badge shows " + badge->DisplayName());
    _activities += "event badge " + badge->DisplayName() + "; ";
    Shoot("event-badge");
    return Status::Done;
}

// Cola again on the sale's day: chosen on the orders page, added and checked out; done once the host's order is
// mirrored at the sale's price with the tree's discount on it (what the page quoted, and so what the host charged).
GameInputPilot::Status GameInputPilot::OrderOnSale() {
    auto& store = *_store.Device()->Store();
    for (const auto& order : store.Orders()->Capture().Orders) {
        if (order.ProductId != OrderedProduct || order.ActorPlayerId != _store.PlayerId() || order.OrderId == _orderId) {
            continue;
        }
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (!store.Products()->TryGet(OrderedProduct, product)) {
            Say("no cola in the catalogue");
            return Status::Failed;
        }
        const std::int64_t ordinary =
            std::int64_t{product->UnitCostCents()} * product->UnitsPerBox() * order.BoxCount;
        const std::int64_t market = store.SpecialEvents().ClientMarketQuote(OrderedProduct, ordinary);
        const std::int64_t charged = store.BusinessGrowth()->ClientPurchaseQuote(market);
        const std::string figures = std::to_string(order.TotalCostCents) + " cents (ordinary " +
                                    std::to_string(ordinary) + ", on sale " + std::to_string(market) + ")";
        if (market >= ordinary || order.TotalCostCents != charged) {
            Say("the sale's order " + order.OrderId + " cost " + figures + ", not the sale's discounted " +
                std::to_string(charged));
            return Status::Failed;
        }
        Say("the host took " + order.OrderId + " for " + figures);
        _activities += "ordered on sale " + order.OrderId + " for " + std::to_string(order.TotalCostCents) + "; ";
        Shoot("ordered-on-sale");
        return Status::Done;
    }
    const auto event = store.SpecialEvents().Replica()->Capture();
    if (std::find(event.Products.begin(), event.Products.end(), OrderedProduct) == event.Products.end()) {
        Say("cola is not among the sale's products");
        return Status::Failed;
    }
    auto* panel = _store.Tablet()->Panel();
    if (panel == nullptr || !_store.Tablet()->IsOpen()) {
        return Status::Failed;
    }
    auto& page = panel->GetPage<Features::Orders::Client::UI::OrdersManagementPageView>();
    if (panel->ActivePageIndex() != 0) {
        ClickWhenFree(ShownButton(panel->Object(), "App 0"));
        return Status::Running;
    }
    if (page.PendingRequest()) {
        return Status::Running;
    }
    if (page.SelectedProductId() != OrderedProduct) {
        // Row i shows the catalogue's product i.
        const auto& products = store.Products()->Products();
        const auto index = static_cast<std::size_t>(
            std::find_if(products.begin(), products.end(),
                         [](const auto& product) { return product->ProductId() == OrderedProduct; }) -
            products.begin());
        auto* row = index < page.Rows().size() ? page.Rows()[index].Get() : nullptr;
        if (row != nullptr && row->SelectButton() != nullptr && Every("row", 0.7)) {
            if (const auto at = _input.ScreenPointOf(*row->SelectButton(), nullptr)) {
                _input.Click(*at);
            }
        }
        return Status::Running;
    }
    const bool inCart = !store.Orders()->Capture().Cart.Lines.empty();
    ClickWhenFree(ShownButton(page.Object(), inCart ? "Checkout" : "PlaceOrder"));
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

// With the flyers in hand, the HUD's held line names them with the count the player holds, and its coupon line
// shows the balance of the player's coupon profile.
GameInputPilot::Status GameInputPilot::SeeTheHud() {
    auto& store = *_store.Device()->Store();
    Features::Inventory::Client::UI::HeldProductHudView* held = nullptr;
    auto* heldText = _store.Scene().UiRoot->TryGet(held) && held->IsOpen() ? ShownText(held->Object()) : nullptr;
    const std::string flyers = "传单 ×" + std::to_string(store.Flyers().LocalCount());
    auto* status = _store.Hud()->View().Object().FindChild("Status");
    auto* couponLine = status != nullptr ? status->FindChild("SecondaryMoney") : nullptr;
    auto* coupons = couponLine != nullptr && couponLine->ActiveInHierarchy()
                        ? couponLine->GetComponent<Engine::TextLabel>()
                        : nullptr;
    const auto profile = store.Services().LocalCouponProfile();
    const std::string balance = std::string(GameHud::CouponCaption) +
                                GameHud::FormatCoupons(profile ? std::optional(profile->Balance) : std::nullopt);
    if (heldText == nullptr || heldText->Text() != flyers || coupons == nullptr || !profile ||
        coupons->Text() != balance) {
        if (Every("hud", 5.0)) {
            Say("the HUD holds \"" + (heldText != nullptr ? heldText->Text() : std::string("nothing")) +
                "\" and shows \"" + (coupons != nullptr ? coupons->Text() : std::string("no coupon line")) +
                "\"; wanted \"" + flyers + "\" and \"" + balance + "\"");
        }
        return Status::Running;
    }
    Say("the HUD shows \"" + heldText->Text() + "\" and \"" + coupons->Text() + "\"");
    _activities += "hud " + heldText->Text() + ", " + coupons->Text() + "; ";
    Shoot("hud-flyers-coupons");
    return Status::Done;
}

// The day ends; its summary shows tomorrow's forecast from the mirrored event (its title line).
GameInputPilot::Status GameInputPilot::SeeTheForecast() {
    auto& events = _store.Device()->Store()->SpecialEvents();
    const auto state = events.Replica()->Capture();
    auto* summary = _store.Hud()->SummaryOpen() ? _store.Hud()->Summary() : nullptr;
    auto* title = summary != nullptr ? summary->Refs().EventForecastTitleText : nullptr;
    if (title == nullptr || !state.Forecast || !title->Object().ActiveInHierarchy()) {
        return Status::Running;
    }
    const std::string forecast = events.SpecialForecastText(state.Forecast);
    const std::string shown = title->Text();
    if (shown.empty() || !forecast.starts_with("明日") || forecast.find(shown) == std::string::npos) {
        if (Every("forecast", 5.0)) {
            Say("the summary's forecast reads \"" + shown + "\", the event's \"" + forecast + "\"");
        }
        return Status::Running;
    }
    Say("the day summary forecasts \"" + shown + "\" for day " + std::to_string(state.Forecast->Day));
    _activities += "forecast " + shown + "; ";
    Shoot("forecast");
    return Status::Done;
}

// The day's summary (once it has faded in) and its 进入下一天, clicked until the store is past `day`.
GameInputPilot::Status GameInputPilot::EndTheDay(std::int32_t day) {
    const auto state = _store.Device()->Store()->Replica()->Capture();
    if (state.DayNumber > day) {
        Say("day " + std::to_string(state.DayNumber) + " has begun");
        Shoot("day-" + std::to_string(state.DayNumber));
        return Status::Done;
    }
    auto* hud = _store.Hud();
    auto* summary = hud != nullptr && hud->SummaryOpen() ? hud->Summary() : nullptr;
    if (summary == nullptr) {
        _timers.erase("summary");
        return Status::Running;
    }
    if (const auto since = _timers.try_emplace("summary", Now()).first->second; Now() - since < 1.0) {
        return Status::Running;
    }
    ClickOnFromTheSummary(*summary, "next");
    return Status::Running;
}

// The coupon welfare page opened from the HUD's 优惠券, the experience boost's entry chosen once it is offered and
// its dialog confirmed; done once the host's boost runs in the mirrored business tree.
GameInputPilot::Status GameInputPilot::BuyTheBoost() {
    auto& store = *_store.Device()->Store();
    auto* growth = store.BusinessGrowth();
    const auto* replica = growth != nullptr ? growth->Replica().get() : nullptr;
    if (replica == nullptr) {
        Say("the store has no business tree");
        return Status::Failed;
    }
    if (replica->IsReady() && replica->RemainingExperienceMilliseconds() > 0) {
        Say("the experience boost runs for " + std::to_string(replica->RemainingExperienceMilliseconds()) + " ms");
        _activities += "boost bought; ";
        Shoot("boost-bought");
        return Status::Done;
    }
    CouponWelfareView* welfare = nullptr;
    if (!_store.Scene().UiRoot->TryGet(welfare) || !welfare->IsOpen()) {
        auto* hud = _store.Hud();
        ClickWhenFree(hud != nullptr ? ShownButton(hud->View().Object(), "CouponButton") : nullptr);
        return Status::Running;
    }
    const auto& parts = welfare->Parts();
    if (welfare->DialogShown()) {
        auto* action = parts.Dialog.Action;
        if (action != nullptr && action->IsInteractable() && !store.RewardedAds().CouponBusy()) {
            if (Every("redeem", 2.0)) {
                Say("confirms the experience boost");
                if (const auto at = _input.ScreenPointOf(*action, nullptr)) {
                    _input.Click(*at);
                }
            }
        } else if (Every("dialog", 5.0)) {
            Say("the boost's dialog reads \"" + (parts.Dialog.Note != nullptr ? parts.Dialog.Note->Text() : "") + "\"");
        }
        return Status::Running;
    }
    const auto index = static_cast<std::size_t>(CouponBenefit::Experience) - 1;
    const auto* entry = index < parts.Benefits.size() ? &parts.Benefits[index] : nullptr;
    if (entry == nullptr || entry->Button == nullptr) {
        Say("the coupon welfare page has no experience boost");
        return Status::Failed;
    }
    if (!entry->Button->IsInteractable()) {
        if (Every("entry", 5.0)) {
            Say("the boost's entry reads \"" + (entry->Note != nullptr ? entry->Note->Text() : "") + "\"");
        }
        return Status::Running;
    }
    if (Every("choose", 1.5)) {
        if (const auto at = _input.ScreenPointOf(*entry->Button, nullptr)) {
            _input.Click(*at);
        }
    }
    return Status::Running;
}

// The HUD's timed effects show the boost's badge on the screen with its remaining time, within two seconds of
// the mirrored boost's.
GameInputPilot::Status GameInputPilot::SeeTheBoost() {
    const auto* replica = _store.Device()->Store()->BusinessGrowth()->Replica().get();
    const auto remaining = (std::int64_t{replica->RemainingExperienceMilliseconds()} + 999) / 1000;
    StoreStatusHudView* status = nullptr;
    auto* badge = _store.Scene().UiRoot->TryGet(status) && status->IsOpen()
                      ? status->FindBadge(Session::StoreScene::StoreStatusEffects::ExperienceEffectId)
                      : nullptr;
    auto* face = badge != nullptr && badge->Object().ActiveInHierarchy() ? badge->Object().FindChild("Face") : nullptr;
    auto* time = face != nullptr ? ShownText(*face, "Time") : nullptr;
    auto* rect = badge != nullptr ? badge->Object().GetComponent<Engine::RectTransform>() : nullptr;
    const std::int64_t shown = time != nullptr ? ClockSeconds(time->Text()).value_or(-1) : -1;
    const bool onScreen = rect != nullptr && OnScreen(*rect, static_cast<float>(_engine.Screen().Width()),
                                                     static_cast<float>(_engine.Screen().Height()));
    if (shown < 1 || std::abs(shown - remaining) > 2 || !onScreen) {
        if (Every("boost", 5.0)) {
            Say("the boost has " + std::to_string(remaining) + " s left; its badge is " +
                (badge == nullptr ? std::string("missing")
                                  : std::string(onScreen ? "on the screen" : "off the screen") + " with \"" +
                                        (time != nullptr ? time->Text() : std::string()) + "\""));
        }
        return Status::Running;
    }
    Say("the HUD's timed effect " + badge->DisplayName() + " shows " + time->Text());
    _activities += "timed effect " + badge->DisplayName() + " " + time->Text() + "; ";
    Shoot("timed-effect");
    return Status::Done;
}

// A car waits at the kerb; the curbside order panel is open on the screen with the order's status, countdown and
// reward, while the player turns to look at the car.
GameInputPilot::Status GameInputPilot::SeeTheCar() {
    auto& curbside = _store.Device()->Store()->Curbside();
    const auto state = curbside.Replica() ? curbside.Replica()->Capture() : Features::Curbside::Shared::CurbsideState{};
    if (state.Phase != CurbsidePhase::Waiting) {
        if (Every("car", 5.0)) {
            Say("the car's bay is at phase " + std::to_string(static_cast<int>(state.Phase)) + ", " +
                std::to_string(state.DailyOrders) + " orders today; the shelves hold " + ShelfStock());
        }
        _timers.erase("looked");
        return Status::Running;
    }
    auto* curb = _store.Scene().Curbside;
    auto* car = curb != nullptr ? curb->Object().GetComponentInChildren<Features::Curbside::Client::CurbsideCarTarget>(true)
                                : nullptr;
    if (car != nullptr) {
        AimAt(car->GetTransform().Position(), 3.0F);
    }
    CurbsideHudView* panel = nullptr;
    if (!_store.Scene().UiRoot->TryGet(panel) || !panel->IsOpen()) {
        return Status::Running;
    }
    auto& root = panel->Object();
    auto* status = ShownText(root, "Status");
    auto* timer = ShownText(root, "Timer");
    auto* reward = ShownText(root, "Reward");
    auto* cardObject = root.FindChild("Card");
    auto* card = cardObject != nullptr ? cardObject->GetComponent<Engine::RectTransform>() : nullptr;
    const std::string wanted = state.BoxIssued ? std::string() : std::string("前往汽车接单");
    const bool onScreen = card != nullptr && OnScreen(*card, static_cast<float>(_engine.Screen().Width()),
                                                     static_cast<float>(_engine.Screen().Height()));
    const bool shows = status != nullptr && (wanted.empty() ? !status->Text().empty() : status->Text() == wanted) &&
                       timer != nullptr && ClockSeconds(timer->Text()) && reward != nullptr &&
                       reward->Text() == CurbsideHudView::RewardText(state.RewardCents) && onScreen;
    // A moment to turn toward the car for the picture.
    const double since = _timers.try_emplace("looked", Now()).first->second;
    if (!shows || Now() - since < 1.0) {
        if (!shows && Every("panel", 2.0)) {
            Say("the order panel shows \"" + (status != nullptr ? status->Text() : std::string()) + "\", \"" +
                (timer != nullptr ? timer->Text() : std::string()) + "\", \"" +
                (reward != nullptr ? reward->Text() : std::string()) + "\"" + (onScreen ? "" : ", off the screen"));
        }
        return Status::Running;
    }
    Say("a car waits with order " + std::to_string(state.Serial) + "; its panel shows \"" + status->Text() +
        "\", " + timer->Text() + ", " + reward->Text());
    _activities += "curbside panel " + status->Text() + " " + timer->Text() + " " + reward->Text() + "; ";
    Shoot("curbside-panel");
    return Status::Done;
}

// A later morning's calls: any call that rings is answered at the phone; done once the phone has been quiet a
// while (the host may have no call for the morning), saying what the phone holds.
GameInputPilot::Status GameInputPilot::MorningCalls() {
    constexpr double QuietSeconds = 5.0;
    auto& wiring = _store.Device()->Store()->BossPhone();
    const auto day = _store.Device()->Store()->Replica()->Capture();
    if (wiring.Device() == nullptr || day.Phase != StoreDayPhase::Preparation) {
        return Status::Done;
    }
    if (!wiring.Replica()->IsReady()) {
        return Status::Running;
    }
    const auto& state = wiring.Replica()->State();
    const bool ringing = !state.Pending.empty() || (state.Active && !state.Active->Started);
    if (Every("phone", 10.0)) {
        Say(std::string("the phone ") + (ringing ? "rings" : state.Active ? "is on a call" : "is quiet") + ", " +
            std::to_string(state.Pending.size()) + " calls waiting, prepared for day " +
            std::to_string(state.PreparedDay) + ", mouse " + (_store.Pointer()->Captured() ? "captured" : "free"));
    }
    if (ringing || state.Active) {
        _timers.erase("quiet");
        return AnswerThePhone();
    }
    const double since = _timers.try_emplace("quiet", Now()).first->second;
    if (Now() - since < QuietSeconds) {
        return Status::Running;
    }
    Say("the phone is quiet on day " + std::to_string(day.DayNumber) + "'s morning (prepared for day " +
        std::to_string(state.PreparedDay) + ", " + std::to_string(state.Introduced.size()) + " topics heard)");
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
