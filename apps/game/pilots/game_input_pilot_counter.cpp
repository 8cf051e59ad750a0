// The input pilot at the counter and after the day: the counter taken with E, customers served in its cashier mode
// by clicks (the products on the counter, the customer's payment, the card terminal's keys or the drawer's notes and
// coins, the confirm buttons), then 进入下一天 on the day summary.

#include <algorithm>
#include <cmath>

#include "engine/core/transform.hpp"
#include "features/checkout/cashier/cash_denomination_button.hpp"
#include "features/checkout/cashier/checkout_device_layout.hpp"
#include "features/checkout/cashier/checkout_money.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/checkout/scene/checkout_product_motion.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_world_click_target.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_scene/store_scene_checkouts.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Customers::Client::CheckoutStationTestController;
using Features::Customers::Client::CheckoutWorldClickTarget;
using Features::StoreDay::Shared::StoreDayPhase;

// The counter's top, where the player looks to take it.
constexpr float CounterTop = 0.9F;

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::SaleSteps() {
    return {{"in-the-room", 60.0, [this] { return InTheRoom(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"take-the-gun", 30.0, [this] { return TakeTheGun(); }},
            {"price-the-juice", 40.0, [this] { return SetThePrice({Shelf, ProductLane, Product, PriceText, PriceCents}); }},
            {"price-the-cola", 40.0, [this] { return SetThePrice(ColaOnSale); }},
            {"answer-the-phone-again", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-day", 30.0, [this] { return OpenTheDay(); }},
            {"take-the-counter", 30.0, [this] { return TakeTheCounter(); }},
            {"sell-once", 240.0, [this] { return SellOnce(); }}};
}

// The boss's calls of the preparation (the day opens only once none rings): the phone walked to and answered
// with E, each call heard out, until it has been quiet for a while.
GameInputPilot::Status GameInputPilot::AnswerThePhone() {
    constexpr double QuietSeconds = 3.0;
    auto& wiring = _store.Device()->Store()->BossPhone();
    auto* phone = wiring.Device();
    if (phone == nullptr || _store.Device()->Store()->Replica()->Capture().Phase != StoreDayPhase::Preparation) {
        return Status::Done;
    }
    if (!wiring.Replica()->IsReady()) {
        return Status::Running;
    }
    const auto& state = wiring.Replica()->State();
    const bool ringing = !state.Pending.empty() || (state.Active && !state.Active->Started);
    const bool talking = state.Active && state.Active->Started;
    // The host queues the day's calls in its own time (seconds later on a busy machine): a quiet phone counts
    // only once it shows the introduction done and today's calls prepared, else a late call rang on behind the
    // plan's back.
    const auto day = std::max(1, _store.Device()->Store()->Replica()->Capture().DayNumber);
    const bool prepared = state.IntroCompleted && state.PreparedDay >= day;
    if (!ringing && !talking && !prepared) {
        _timers.erase("quiet");
        return Status::Running;
    }
    if (!ringing && !talking) {
        const double since = _timers.try_emplace("quiet", Now()).first->second;
        return Now() - since >= QuietSeconds ? Status::Done : Status::Running;
    }
    _timers.erase("quiet");
    auto* target = phone->Object().GetComponent<Features::Interaction::InteractionTarget>();
    if (target == nullptr) {
        Say("the boss's phone cannot be answered");
        return Status::Failed;
    }
    const Vec3 point = target->Anchor().Position();
    if (_phase <= 1) {
        if (!_stand) {
            _stand = StandBy(phone->GetTransform().Position(), 1.1F);
        }
        if (!Reach(*_stand, point, target)) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    if (ringing && _store.Interaction()->Aimed() != target) {
        // The phone left the aim (the view or the player was moved): walked back to and aimed at again, never
        // answered with E on nothing.
        _phase = 0;
        return Status::Running;
    }
    if (ringing && Every("press", 1.5)) {
        Say("answers the boss's phone");
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// The local player stands in the room's store with the mouse captured, the counter there, the day not over.
GameInputPilot::Status GameInputPilot::InTheRoom() {
    auto* players = _store.Players();
    const auto* device = _store.Device();
    if (players == nullptr || players->LocalPlayer() == nullptr || _store.Interaction() == nullptr ||
        _store.Pointer() == nullptr || !_store.Pointer()->Captured() || device == nullptr ||
        device->Store() == nullptr || !device->Store()->Client()->IsReady() || _store.Scene().Counter == nullptr) {
        return Status::Running;
    }
    const auto phase = device->Store()->Replica()->Capture().Phase;
    if (phase != StoreDayPhase::Preparation && phase != StoreDayPhase::Open) {
        return Status::Running;
    }
    if (const auto since = _timers.try_emplace("settle", Now()).first->second; Now() - since < 1.0) {
        return Status::Running;
    }
    return Status::Done;
}

// Serves at the counter until the store counts one more paid checkout than when the counter was taken.
GameInputPilot::Status GameInputPilot::SellOnce() {
    const auto sales = _store.Device()->Store()->CustomerReplica()->CaptureSales();
    if (sales.Transactions > _transactionsBefore) {
        Say("sold: " + std::to_string(sales.Transactions) + " sales, " + std::to_string(sales.GrossRevenueCents) +
            " cents taken");
        return Status::Done;
    }
    WatchDepartures();
    if (Every("waiting", 15.0)) {
        auto* counter = ServedCounter();
        auto* controller = counter != nullptr ? counter->GetComponent<CheckoutStationTestController>() : nullptr;
        const std::string id = controller != nullptr ? controller->Mode().CurrentCustomerId() : std::string();
        Say("waiting for a sale: " + std::to_string(_store.Device()->Store()->CustomerReplica()->ActiveCount()) +
            " customers in the store, " + (id.empty() ? "nobody" : id) + " at the counter; on the shelves: " +
            ShelfStock());
    }
    const Status status = Serve();
    return status == Status::Done ? Status::Running : status;
}

void GameInputPilot::WatchDepartures() {
    if (_customerWatch.IsActive()) {
        return;
    }
    // Each customer that leaves without a sale is said with why, so a wait that never ends shows its cause.
    _customerWatch = _store.Device()->Store()->CustomerReplica()->EntityChanged().Subscribe(
        [this](const Features::Customers::Shared::CustomerEntityCommitDto& commit) {
            if (commit.Kind != Features::Customers::Shared::CustomerEntityChangeKind::Departed || !commit.Customer ||
                commit.Customer->Outcome == Features::Customers::Shared::CustomerShoppingOutcome::Purchased) {
                return;
            }
            const auto& left = *commit.Customer;
            std::string penalties;
            for (const auto& key : left.SatisfactionPenalties) penalties += (penalties.empty() ? "" : ",") + key;
            Say("customer " + left.EntityId + " left: outcome " + std::to_string(static_cast<int>(left.Outcome)) +
                ", feedback " + std::to_string(static_cast<int>(left.Feedback)) + ", " +
                std::to_string(left.Items.size()) + " items, last sought " + left.ProductId + ", penalties " +
                (penalties.empty() ? "none" : penalties));
        });
}

std::string GameInputPilot::ShelfStock() const {
    std::string text;
    const auto world = _store.Device()->Inventory()->Replica()->Capture();
    for (const auto& shelf : world.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.ProductId.empty()) continue;
            // A price no player has confirmed (revision 0) is not on sale: the labels show 待定价.
            const auto price = _store.Device()->Economy()->Replica()->TryGetProductPrice(lane.ProductId);
            text += (text.empty() ? "" : ", ") + lane.ProductId + " " + std::to_string(lane.Quantity) + " at " +
                    (!price ? std::string("no price")
                     : price->Revision == 0 ? std::to_string(price->UnitPriceCents) + " (unpriced)"
                                            : std::to_string(price->UnitPriceCents));
        }
    }
    return text.empty() ? "nothing" : text;
}

Engine::SceneObject* GameInputPilot::ServedCounter() const {
    auto& scene = _store.Scene();
    if (_counterId.empty()) {
        return scene.Counter;
    }
    return scene.Checkouts != nullptr ? scene.Checkouts->Counter(_counterId) : nullptr;
}

// The served counter taken as a player takes it: walked round to its cashier's side, looked at until its prompt
// (收银) is the interaction's, E pressed; done once the cashier mode holds the station's lease.
GameInputPilot::Status GameInputPilot::TakeTheCounter() {
    auto& scene = _store.Scene();
    auto* counter = ServedCounter();
    auto* controller = counter != nullptr ? counter->GetComponent<CheckoutStationTestController>() : nullptr;
    if (controller == nullptr) {
        Say("no counter with a cashier mode" + (_counterId.empty() ? std::string() : " for " + _counterId));
        return Status::Failed;
    }
    if (controller->Mode().IsInCheckout() && controller->Mode().HasLease()) {
        _transactionsBefore = _store.Device()->Store()->CustomerReplica()->CaptureSales().Transactions;
        Shoot(_counterId.empty() ? "at-the-counter" : "at-the-built-counter");
        return Status::Done;
    }
    const Vec3 point = counter->GetTransform().Position() + Vec3(0.0F, CounterTop, 0.0F);
    if (_phase <= 1) {
        // The cashier's side of this counter (a built one stands turned with its building).
        const auto* authoring = counter->GetComponent<Features::Customers::Client::CheckoutStationAuthoring>();
        const Vec3 stand = authoring != nullptr && authoring->CashierStandPoint() != nullptr
                               ? authoring->CashierStandPoint()->Position()
                               : Session::StoreRoom::PlacesOf(scene).Cashier;
        if (!Reach(OnFloor(stand), point, counter->GetComponent<Features::Interaction::InteractionTarget>())) {
            return Status::Running;
        }
        _phase = 2;
    }
    if (!controller->Mode().IsInCheckout()) {
        AimAt(point);
        if (Every("press", 2.0)) {
            _input.Tap(Engine::Key::E);
        }
    }
    return Status::Running;
}

// The served counter left by its 退出收银 button; done once its cashier mode and lease are let go and the mouse
// looks about again.
GameInputPilot::Status GameInputPilot::LeaveTheCounter() {
    auto* counter = ServedCounter();
    auto* controller = counter != nullptr ? counter->GetComponent<CheckoutStationTestController>() : nullptr;
    if (controller == nullptr) {
        Say("no counter to leave");
        return Status::Failed;
    }
    if (!controller->Mode().IsInCheckout() && !controller->Mode().HasLease()) {
        if (_store.Pointer() == nullptr || !_store.Pointer()->Captured()) {
            return Status::Running;
        }
        Say("left the counter " + controller->StationId());
        return Status::Done;
    }
    auto* view = controller->View();
    auto* exit = view != nullptr ? view->Widgets().ExitButton : nullptr;
    if (exit != nullptr && !controller->Camera().IsMoving() && Every("leave", 1.5)) {
        if (const auto at = _input.ScreenPointOf(*exit, nullptr)) {
            _input.Click(*at);
        }
    }
    return Status::Running;
}

// Serves whoever is at the served counter until a customer paid for the product at the pilot's price, and on until the
// day's summary shows.
GameInputPilot::Status GameInputPilot::Serve() {
    auto* hud = _store.Hud();
    if (hud != nullptr && hud->SummaryOpen()) {
        if (!_servedAtPrice) {
            Say("the day ended without a sale at " + std::string(PriceText));
            return Status::Failed;
        }
        return Status::Done;
    }
    auto* counter = ServedCounter();
    auto* controller = counter != nullptr ? counter->GetComponent<CheckoutStationTestController>() : nullptr;
    if (controller == nullptr) {
        Say("the counter served went away");
        return Status::Failed;
    }
    auto* presentation = counter->GetComponent<Features::Customers::Client::CheckoutWorldPresentation>();
    auto* view = controller->View();
    const auto& customers = *_store.Device()->Store()->CustomerReplica();
    if (!controller->Mode().IsInCheckout() || presentation == nullptr || view == nullptr) {
        return Status::Running;
    }
    // The day is over: the player leaves the counter (退出收银) for the summary.
    if (_store.Device()->Store()->Replica()->Capture().Phase == StoreDayPhase::Completed) {
        auto* exit = view->Widgets().ExitButton;
        if (exit != nullptr && Every("leave", 1.5)) {
            if (const auto at = _input.ScreenPointOf(*exit, nullptr)) {
                Say("the day is over: leaving the counter");
                _input.Click(*at);
            }
        }
        return Status::Running;
    }
    auto* camera = controller->Camera().ViewCamera();
    if (camera == nullptr) {
        camera = _store.Players()->LocalCamera();
    }
    const std::string id = controller->Mode().CurrentCustomerId();
    std::optional<Features::Customers::Shared::CustomerEntityStateDto> state;
    if (!id.empty() && customers.TryGetCustomer(id, state) && state) {
        for (const auto& item : state->Items) {
            if (item.ProductId == Product && item.PriceCents == PriceCents && _pricedCustomer.empty()) {
                _pricedCustomer = id;
                Say("serving " + id + ", who buys at " + PriceText);
            }
        }
    }
    if (!_pricedCustomer.empty() && !_servedAtPrice) {
        std::optional<Features::Customers::Shared::CustomerEntityStateDto> priced;
        const bool known = customers.TryGetCustomer(_pricedCustomer, priced) && priced;
        const auto transactions = customers.CaptureSales().Transactions;
        if ((known && priced->Outcome == Features::Customers::Shared::CustomerShoppingOutcome::Purchased) ||
            (!known && transactions > _transactionsBefore)) {
            _servedAtPrice = true;
            Say(_pricedCustomer + " paid at " + PriceText + "; " + std::to_string(transactions) + " sales so far");
            Shoot("served-at-the-price");
        }
    }
    if (id.empty()) {
        return Status::Running;
    }
    auto& panel = view->Panel();
    const auto& screen = panel.Screen();
    const auto& widgets = view->Widgets();
    auto* layout = view->DeviceLayout();
    const Engine::Camera* screens = layout != nullptr && layout->BoundCamera() != nullptr ? layout->BoundCamera() : camera;
    // What the player does now, said once each time it changes.
    const auto doing = [&](const std::string& action) {
        if (action != _lastAction) {
            _lastAction = action;
            Say(action);
        }
    };
    const auto click = [&](const Engine::Selectable* button, const char* timer, double seconds) {
        if (button == nullptr || !Every(timer, seconds)) {
            return;
        }
        if (const auto at = _input.ScreenPointOf(*button, screens)) {
            doing(std::string("clicks ") + timer + " on the panel for " + id);
            _input.Click(*at);
        }
    };
    // The view moving to its scan or payment pose: the player waits for it to settle.
    if (screen.Busy || controller->Camera().IsMoving()) {
        return Status::Running;
    }
    if (screen.CardPanelShown) {
        // The bill's amount on the terminal's keys, then its confirm key.
        const std::string wanted = Features::Customers::Client::CheckoutMoney::Decimal(panel.BillCents());
        const std::string& entry = panel.CardEntry();
        if (entry == wanted) {
            click(widgets.CardConfirmButton, "confirm", 1.0);
            return Status::Running;
        }
        const std::string next = wanted.starts_with(entry) ? wanted.substr(entry.size(), 1) : "back";
        for (std::size_t index = 0; index < widgets.CardKeyValues.size() && index < widgets.CardKeyButtons.size();
             ++index) {
            if (widgets.CardKeyValues[index] == next) {
                click(widgets.CardKeyButtons[index], "key", 0.3);
            }
        }
        return Status::Running;
    }
    if (screen.CashPanelShown) {
        // The change from the drawer, the largest note or coin that still fits first, then confirm.
        const std::int64_t remaining = panel.ChangeDueCents() - panel.ChangeCountedCents();
        if (remaining == 0) {
            click(widgets.CashConfirmButton, "confirm", 1.0);
        } else if (remaining < 0) {
            click(widgets.CashUndoButton, "undo", 0.5);
        } else if (Every("cash", 0.3)) {
            Features::Customers::Client::CashDenominationButton* best = nullptr;
            std::int64_t bestCents = 0;
            for (auto* button : counter->GetComponentsInChildren<Features::Customers::Client::CashDenominationButton>(false)) {
                const auto cents = static_cast<std::int64_t>(std::lround(button->Value() * 100.0F));
                if (cents <= remaining && cents > bestCents) {
                    best = button;
                    bestCents = cents;
                }
            }
            if (best != nullptr) {
                const auto target = controller->LocateClickTarget(
                    best->Object(), "the drawer's " + Features::Customers::Client::CheckoutMoney::Decimal(bestCents));
                if (!target.OnScreen || !target.Panel.empty()) {
                    Say("cannot click " + target.Describe());
                    return Status::Failed;
                }
                if (target.Clickable()) {
                    doing("counts change from the drawer for " + id);
                    _input.Click(*target.Point);
                }
            }
        }
        return Status::Running;
    }
    // The customer's products on the counter, one click each as they lie still; then the payment held out.
    for (const auto& key : presentation->ProductKeys()) {
        auto* product = presentation->ProductObject(key);
        auto* motion = presentation->ProductMotion(key);
        auto* interaction = product != nullptr ? product->FindChild("Interaction") : nullptr;
        auto* target = interaction != nullptr ? interaction->GetComponent<CheckoutWorldClickTarget>() : nullptr;
        if (target == nullptr || !target->CanClick() || (motion != nullptr && !motion->Released())) {
            continue;
        }
        if (Every("scan", 0.35)) {
            // Aimed where the product shows; one off the screen or under a panel cannot be scanned by a player.
            const auto at = controller->LocateClickTarget(*interaction, "the product " + key);
            if (!at.OnScreen || !at.Panel.empty()) {
                Say("cannot click " + at.Describe());
                return Status::Failed;
            }
            if (at.Clickable()) {
                doing("scans the products of " + id);
                _input.Click(*at.Point);
            }
        }
        return Status::Running;
    }
    auto* payment = presentation->PaymentObject(id);
    auto* held = payment != nullptr ? payment->GetComponentInChildren<CheckoutWorldClickTarget>() : nullptr;
    if (held == nullptr || !controller->CanOpenCustomerPayment(id)) {
        ShowThePayment();
        return Status::Running;
    }
    if (_paymentSeen != id) {
        // A player clicks only what is drawn: the payment item is first seen in the customer's hand where the
        // click goes.
        if (camera == nullptr) {
            return Status::Running;
        }
        const char* method = state ? Session::StoreBots::PaymentMethodName(state->PaymentMethod) : "unknown";
        const Status seen = SeeThePaymentDrawn(
            *payment, id, method, *camera, controller->LocateClickTarget(held->Object(), "the payment item of " + id));
        if (seen != Status::Done) {
            return seen;
        }
    }
    if (Every("payment", 0.6)) {
        // The payment item held out: aimed where it shows; off the screen or under a panel the sale cannot be
        // finished by hand.
        const auto at = controller->LocateClickTarget(held->Object(), "the payment item of " + id);
        if (_paymentFirstSeen.empty()) {
            _paymentFirstSeen = at.Describe();
        }
        if (!at.OnScreen || !at.Panel.empty()) {
            Say("cannot click " + at.Describe());
            return Status::Failed;
        }
        if (at.Clickable()) {
            doing("takes the payment of " + id);
            if (_paymentClicked.empty()) {
                _paymentClicked = at.Describe();
            }
            _paidByHand.insert(id);
            _input.Click(*at.Point);
        } else {
            doing("waits to click " + at.Describe());
        }
    }
    return Status::Running;
}

// The summary's 进入下一天, clicked until the next day's preparation shows.
GameInputPilot::Status GameInputPilot::NextDay() {
    auto* hud = _store.Hud();
    const auto day = _store.Device()->Store()->Replica()->Capture();
    // The vote moves the store to the next day's number, in its preparation.
    if (day.DayNumber >= 2) {
        if (_phase < 3) {
            Shoot("next-day");
            _phase = 3;
        }
        if (!_pendingShots.empty()) {
            return Status::Running;
        }
        Say("finished: day " + std::to_string(day.DayNumber) +
            (day.Phase == StoreDayPhase::Preparation ? "'s preparation" : " under way") + ", " + Shelf + "/" +
            ChosenLane + " holds " + std::to_string(LaneQuantity(ChosenLane)) + ", juice at " +
            std::to_string(JuicePrice()) + ", served at the price " + (_servedAtPrice ? "yes" : "no") +
            ", the box binned " + (BoxUnits(_boxId) ? "no" : "yes"));
        return Status::Done;
    }
    auto* summary = hud != nullptr ? hud->Summary() : nullptr;
    if (summary == nullptr || !hud->SummaryOpen()) {
        return Status::Running;
    }
    // Kept once it has faded in.
    if (const auto since = _timers.try_emplace("summary", Now()).first->second; Now() - since < 1.0) {
        return Status::Running;
    }
    if (_phase == 0) {
        Shoot("day-summary");
        _phase = 2;
    }
    ClickOnFromTheSummary(*summary, "click");
    return Status::Running;
}

void GameInputPilot::ClickOnFromTheSummary(const Features::StoreDay::Client::DaySummaryView& summary,
                                           const std::string& every) {
    const auto& refs = summary.Refs();
    const Engine::Selectable* button =
        refs.NextDayButton != nullptr && refs.NextDayButton->Object().ActiveInHierarchy() ? refs.NextDayButton
        : refs.ReviewCloseButton != nullptr && refs.ReviewCloseButton->Object().ActiveInHierarchy()
            ? refs.ReviewCloseButton
            : nullptr;
    if (button != nullptr && !_store.Pointer()->Captured() && Every(every, 1.5)) {
        if (const auto at = _input.ScreenPointOf(*button, nullptr)) {
            _input.Click(*at);
        }
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
