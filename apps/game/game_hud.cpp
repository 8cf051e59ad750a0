/*
 * Builds the store's in-game HUD and keeps it up to date from the client's replica of the store
 * day. The constructor registers the view templates, shows the main HUD, creates the feeds and
 * subscribes to day events and command results. After that the owner calls Tick once per frame: it
 * advances a locally smoothed clock, then refreshes the status effects, the held product, the main
 * feed and the end-of-day summary, in that order. The summary's button sends the request for the
 * next day, and a pending flag shared with the command-result handler blocks a second request
 * while one is under way.
 */
#include "game_hud.hpp"
#include "game_summary_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/crypto/random.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/selectable.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/store_day/client/summary/day_summary_presenter.hpp"
#include "features/store_day/client/summary/day_summary_view_templates.hpp"
#include "features/store_day/hud/door/store_day_runtime_surface.hpp"
#include "features/store_day/hud/feed/economy_replica_money_source.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::StoreDay::Client::DaySummaryView;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::StoreDay::Shared::StoreDaySnapshotDto;

// 08:00 before the day opens, 20:00 from its end; in between the share of the business day shown.
std::int32_t ClockMinutes(const StoreDaySnapshotDto& day, double elapsedSeconds, std::int32_t businessDaySeconds) {
    double fraction = 0.0;
    if (day.Phase == StoreDayPhase::Open) {
        // A business day shorter than one second counts as no progress, which also avoids a
        // division by zero; the cap holds the clock at 20:00 if the day runs over.
        fraction =
            businessDaySeconds >= 1 ? std::min(1.0, elapsedSeconds / static_cast<double>(businessDaySeconds)) : 0.0;
    } else if (day.Phase != StoreDayPhase::Preparation) {
        fraction = 1.0;
    }
    // The twelve hours shown are 720 minutes, counted from 480, which is 08:00. With a day of 600
    // seconds and 150 elapsed, the fraction 0.25 gives 180 + 480 = 660, shown as 11:00.
    return static_cast<std::int32_t>(std::nearbyint(fraction * 720.0)) + 480;
}

}  // namespace

// The sources must hold a client here, since its replica and command results are used without a
// null check. The catalogue is registered first because the views shown afterwards are built from
// its templates.
GameHud::GameHud(Ui::InGameUiRoot& root, Sources sources) : _root(root), _sources(std::move(sources)) {
    _root.Initialize({std::make_shared<Ui::UiViewCatalog>(
        "Store",
        std::vector<Ui::UiViewCatalog::Entry>{{Features::Store::Client::UI::StoreHudViewTemplate(true)},
                                              {Features::StoreDay::Client::DaySummaryViewTemplates::DaySummary()},
                                              {Features::Inventory::Client::UI::HeldProductHudView::Template()},
                                              {Features::Store::Client::UI::StoreStatusHudViewTemplate(
                                                  {Session::StoreScene::StoreStatusEffects::RescueEffectId,
                                                   Session::StoreScene::StoreStatusEffects::ExperienceEffectId,
                                                   std::string(Features::Store::Client::UI::StoreStatusBadge::
                                                                   SpecialEventEffectId)})},
                                              {Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
    _hud = &_root.Show<Features::Store::Client::UI::StoreHudView>();
    MakeButtonsReadable(_hud->Object());
    // The store room runs no rewarded adverts: their buttons stay hidden.
    _hud->SetAdsVisible(false);
    // The client runtime belongs to the store session, which outlives the HUD.
    std::shared_ptr<Features::StoreDay::Client::StoreDayClientRuntime> client(std::shared_ptr<void>(), _sources.Client);
    const std::int32_t daySeconds = _sources.BusinessDaySeconds;
    // The clock callback reads the smoothed seconds through this object whenever the feed asks, so
    // the feed must not outlive the HUD.
    _feed = std::make_unique<Features::Store::Client::StoreHudFeed>(
        _hud, std::make_shared<Features::Store::Client::EconomyReplicaMoneySource>(_sources.Economy),
        std::make_shared<Features::StoreDay::Client::StoreDayClientRuntimeSurface>(client), nullptr,
        [this, daySeconds](const StoreDaySnapshotDto& day) -> std::optional<std::int32_t> {
            return ClockMinutes(day, _displayElapsedSeconds, daySeconds);
        });
    _status = std::make_unique<Session::StoreScene::StoreStatusEffects>(_root);
    _held = std::make_unique<Features::Inventory::Client::UI::HeldProductHudFeed>(&_root, _sources.Products);
    // The day's opening and closing as short tips.
    if (const auto& replica = _sources.Client->Replica()) {
        using Features::StoreDay::Shared::StoreDayClosedCommitDto;
        using Features::StoreDay::Shared::StoreDayOpenedCommitDto;
        _opened = replica->StoreDayOpened().Subscribe([this](const StoreDayOpenedCommitDto& opened) {
            // An opening with time already on the clock is a day being resumed, so it gets a
            // different tip from a fresh start.
            _root.Notify(opened.State.ElapsedMilliseconds > 0 ? "已恢复营业" : "已开始营业");
        });
        _closed = replica->StoreDayClosed().Subscribe([this](const StoreDayClosedCommitDto& closed) {
            // A close can also mean that admissions were merely paused, which has its own wording.
            _root.Notify(closed.State.AdmissionsPaused ? "已暂停接待新顾客" : "营业时间结束");
        });
    }
    _results = _sources.Client->ReliableCommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            if (notification.Command.CommandTypeId == 238) {
                // Any outcome of the command ends the wait, so the button can be used again; only
                // a rejection is told to the player.
                _nextDayPending = false;
                if (notification.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
                    _root.Notify("进入下一天失败，请重试", Ui::UiTipKind::Warning);
                }
            }
        });
}

// The subscriptions go first because their handlers use this object and its root. The status
// effects are unbound before they are destroyed, and the feed, whose clock callback points back
// here, is released last.
GameHud::~GameHud() {
    _opened = {};
    _closed = {};
    _results = {};
    _nextDay = {};
    _held.reset();
    if (_status) {
        _status->Unbind();
    }
    _status.reset();
    _feed.reset();
}

DaySummaryView* GameHud::Summary() const {
    DaySummaryView* view = nullptr;
    _root.TryGet(view);
    return view;
}

bool GameHud::SummaryOpen() const {
    const auto* view = Summary();
    return view != nullptr && view->IsOpen();
}

void GameHud::Tick(double deltaSeconds) {
    if (auto* client = _sources.Client; client != nullptr && client->Replica()) {
        const StoreDaySnapshotDto day = client->Replica()->Capture();
        // A changed snapshot value replaces the displayed time outright, forwards or backwards.
        // While it stays the same, the frame time is added: after a snapshot of 60000 ms, frames
        // of 0.1 s show 60.1 and 60.2 until a snapshot of 61000 ms sets 61.0.
        if (day.ElapsedMilliseconds != _lastElapsedMilliseconds) {
            _lastElapsedMilliseconds = day.ElapsedMilliseconds;
            _displayElapsedSeconds = day.ElapsedMilliseconds / 1000.0;
        } else if (client->IsReady() && day.Phase == StoreDayPhase::Open) {
            // A negative frame time is ignored, and the estimate stops at the day's length, so the
            // clock cannot run past closing while it waits for news.
            _displayElapsedSeconds = std::min(_displayElapsedSeconds + std::max(0.0, deltaSeconds),
                                              static_cast<double>(_sources.BusinessDaySeconds));
        }
    }
    if (auto* target = _hud->ManagementGuidanceTarget()) {
        if (auto* button = target->Object().GetComponent<Engine::Button>()) {
            // Asked again on every tick, so a change of permission shows at once; without a
            // permission callback the button stays disabled.
            button->SetInteractable(_sources.MayManage && _sources.MayManage());
        }
    }
    TickStatusEffects();
    TickHeldProduct();
    if (_feed) {
        // Runs after the clock update above, so the time it presents belongs to this frame.
        _feed->PresentState();
    }
    TickSummary();
}

// The room composes no rescue, experience or special-event sources: the day's figures only.
void GameHud::TickStatusEffects() {
    if (!_status) {
        return;
    }
    Session::StoreScene::StoreStatusEffectsInput input;
    if (auto* client = _sources.Client; client != nullptr && client->Replica()) {
        const StoreDaySnapshotDto day = client->Replica()->Capture();
        input.ClientReady = client->IsReady();
        input.DayNumber = day.DayNumber;
        input.Preparation = day.Phase == StoreDayPhase::Preparation;
    }
    // Ticked even without a replica, with the input left at its defaults.
    _status->Tick(input);
}

void GameHud::TickHeldProduct() {
    if (!_held) {
        return;
    }
    Features::Inventory::Client::UI::HeldProductHudInput input;
    input.ClientReady = _sources.Client != nullptr && _sources.Client->IsReady();
    // The input carries a pointer to the snapshot declared next, which therefore sits outside the
    // branch and lives until the feed's Tick below.
    input.LocalPlayerId = _sources.LocalPlayerId;
    // Only the local player's carry slot and held box, not the whole mirror each frame.
    Features::Inventory::Shared::InventorySnapshotDto held;
    if (_sources.Inventory) {
        auto carry = _sources.Inventory->GetCarry(_sources.LocalPlayerId);
        if (_sources.Hand) {
            // What is in the hand, as the carry record the feed reads.
            const auto* hand = _sources.Hand();
            // When a hand source is given, it overrides the held fields of the inventory's carry
            // record. An empty hand clears both ids, so an item the inventory still lists as
            // carried is not shown; the kind then falls back to ProductBox.
            const auto* item = hand != nullptr ? hand->HeldEntity() : nullptr;
            carry.HeldEntityId = item != nullptr ? item->EntityId() : std::string();
            carry.HeldContentId = item != nullptr ? item->ContentId() : std::string();
            carry.HeldKind = item != nullptr && item->Kind() == Features::Interaction::CarryableKind::Tool
                                 ? Features::Inventory::Shared::NetworkCarryableKind::Tool
                                 : Features::Inventory::Shared::NetworkCarryableKind::ProductBox;
        }
        Features::Inventory::Shared::ProductBoxStateDto box;
        // The box record is added only when the held id is known to the inventory as a box;
        // otherwise the carry slot goes alone.
        if (!carry.HeldEntityId.empty() && _sources.Inventory->TryGetBox(carry.HeldEntityId, box)) {
            held.Boxes.push_back(std::move(box));
        }
        held.CarrySlots.push_back(carry);
        input.Inventory = &held;
    }
    _held->Tick(input);
}

void GameHud::TickSummary() {
    auto* client = _sources.Client;
    if (client == nullptr || !client->Replica()) {
        return;
    }
    const StoreDaySnapshotDto day = client->Replica()->Capture();
    auto* view = Summary();
    if (day.Phase != StoreDayPhase::Completed) {
        // Leaving the completed phase forgets which day was shown and any pending request, so the
        // next completed day starts afresh.
        _summaryShownDay = 0;
        _nextDayPending = false;
        if (view != nullptr && view->IsOpen()) {
            _root.Close<DaySummaryView>();
        }
        return;
    }
    const auto voted =
        std::find(day.NextDayVotes.begin(), day.NextDayVotes.end(), client->LocalPlayerId()) != day.NextDayVotes.end();
    // An existing view gets the votes and the countdown on every tick, also after its report has
    // been filled in.
    if (view != nullptr) {
        view->SetNextDayVote(static_cast<std::int32_t>(day.NextDayVotes.size()),
                             static_cast<std::int32_t>(day.NextDayVoters.size()), voted, client->IsReady(),
                             _nextDayPending, day.NextDayCountdownMilliseconds);
    }
    // The settlement must belong to the day just completed: on day 5, a last settlement still from
    // day 4 keeps the summary waiting.
    const bool settled = day.LastSettlement.has_value() && day.LastSettlement->DayNumber == day.DayNumber;
    // The summary also waits until the last customer has left; without a customer source the store
    // counts as empty.
    const bool storeEmpty = !_sources.Customers || _sources.Customers->ActiveCount() == 0;
    if (day.DayNumber < 1 || day.DayNumber == _summaryShownDay || !settled || !storeEmpty) {
        return;
    }
    auto& shown = _root.Show<DaySummaryView>();
    // A view other than the one found above is new: its button is wired and its panel fitted once.
    // A reused view keeps both.
    if (&shown != view) {
        _nextDay = shown.NextDayRequested().Subscribe([this] { RequestNextDay(); });
        FitSummaryPanel(shown);
    }
    shown.SetNextDayVote(static_cast<std::int32_t>(day.NextDayVotes.size()),
                         static_cast<std::int32_t>(day.NextDayVoters.size()), voted, client->IsReady(), _nextDayPending,
                         day.NextDayCountdownMilliseconds);
    Features::StoreDay::Client::CustomerSalesSummaryDto sales;
    if (_sources.Customers) {
        const auto live = _sources.Customers->CaptureSales();
        // Filled by position, so this order has to follow the field order of the summary's DTO.
        sales = {live.Transactions,  live.Units,           live.GrossRevenueCents,
                 live.SoldCostCents, live.ChangeLossCents, live.ForcedExitCustomers,
                 live.LostUnits,     live.LostCostCents};
    }
    try {
        Features::StoreDay::Client::DaySummaryPresenter(&shown).Present(&day, &sales);
        const auto products = _sources.Products;
        shown.PresentReport(
            *day.LastSettlement,
            [products](const std::string& productId) -> std::optional<std::string> {
                // Looks up the display name; a product that is unknown or not bound is listed by
                // its id, so no report line goes without a label.
                std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
                if (products && products->TryGet(productId, product) && product->IsBound()) {
                    return product->DisplayName();
                }
                return productId;
            },
            false, [](const std::string&) { return nullptr; });
        FitSummaryDetails(shown);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-game: the day summary could not be shown: %s\n", error.what());
    }
    // Set even when presenting failed, so the error is printed once for that day instead of on
    // every frame.
    _summaryShownDay = day.DayNumber;
}

// A second press while a request is pending does nothing. The flag takes the result of the send:
// if the client refuses, it stays false and the player can try again; otherwise it holds until the
// command's result arrives or the day leaves the completed phase.
void GameHud::RequestNextDay() {
    if (_nextDayPending) {
        return;
    }
    _nextDayPending = _sources.Client->TryPrepareNextDay(Crypto::NewGuidHex());
    if (!_nextDayPending) {
        _root.Notify("当前无法进入下一天，请稍后重试", Ui::UiTipKind::Warning);
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
