/*
 * Builds the store's HUD and keeps it current every frame. The constructor shows the main view,
 * makes the feeds that write into it and subscribes to the client's events; SetSlots then swaps
 * the optional sources, and Tick runs the whole presentation in a fixed order. The feed writes raw
 * line texts first, and later steps caption, hide or rearrange them, so those steps must follow
 * it. The displayed elapsed time is shared state: Tick advances it, and the clock text, the
 * lighting and the seasonal hour all derive from it.
 */
#include "hud/game_hud.hpp"
#include "hud/game_summary_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/ui/raw_image.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/social/room_players/next_day_vote_avatars.hpp"
#include "features/social/room_players/room_player_icon.hpp"
#include "features/store_day/client/summary/day_summary_presenter.hpp"
#include "features/store_day/client/summary/day_summary_view_templates.hpp"
#include "features/store_day/hud/door/store_day_runtime_surface.hpp"
#include "features/store_day/hud/feed/economy_replica_money_source.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "features/store_day/hud/ui/store_status_hud_view.hpp"
#include "presentation/settings/settings_view_templates.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::StoreDay::Client::DaySummaryView;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::StoreDay::Shared::StoreDaySnapshotDto;

// 0 before the day opens, 1 from its end; in between the share of the business day shown.
double Fraction(const StoreDaySnapshotDto& day, double elapsedSeconds, std::int32_t businessDaySeconds) {
    if (day.Phase == StoreDayPhase::Open) {
        // With 300 of 600 seconds gone this gives 0.5. Time past the end stays at 1, and a day
        // length below one second gives 0 instead of a division by zero.
        return businessDaySeconds >= 1 ? std::min(1.0, elapsedSeconds / static_cast<double>(businessDaySeconds))
                                       : 0.0;
    }
    // Any phase other than Preparation and Open counts as an ended day.
    return day.Phase == StoreDayPhase::Preparation ? 0.0 : 1.0;
}

// 08:00 before the day opens, 20:00 from its end.
std::int32_t ClockMinutes(const StoreDaySnapshotDto& day, double elapsedSeconds, std::int32_t businessDaySeconds) {
    // The day spans 720 minutes from minute 480. A fraction of 0.5 gives 360 + 480 = 840, which is
    // 14:00. This rounds to the nearest minute, while TickLighting rounds down.
    return static_cast<std::int32_t>(std::nearbyint(Fraction(day, elapsedSeconds, businessDaySeconds) * 720.0)) + 480;
}

constexpr Engine::Vec4 BackingColor{0.08F, 0.10F, 0.13F, 0.78F};
constexpr Engine::Vec4 LightText{0.96F, 0.97F, 0.98F, 1.0F};
constexpr Engine::Vec2 NoticeSize{760.0F, 120.0F};
constexpr float NoticeFontSize = 30.0F;
// The status lines kept (money and its change, the coupons when they have a source, day, clock, status, then the
// growth level when it has one), top down at this spacing from the top of the status corner, on one backing panel.
constexpr float LineTop = 112.0F;
constexpr float LineSpacing = 30.0F;
// The timed effects' badges, from the top of the screen: below the status panel with every line shown.
constexpr float BadgeTop = -350.0F;
constexpr Engine::Vec4 BadgeMark{0.94F, 0.72F, 0.32F, 1.0F};
// Inside a badge's 96-pixel square, top down: the mark, the effect's name, its time.
constexpr Engine::Vec2 BadgeMarkSize{40.0F, 40.0F};
constexpr float BadgeMarkY = 22.0F;
constexpr float BadgeNameY = -9.0F;
constexpr float BadgeNameFontSize = 18.0F;
constexpr float BadgeTimeY = -32.0F;
constexpr float BadgeTimeFontSize = 20.0F;

// Null when the child is missing or has no text label, so callers must check the result.
Engine::TextLabel* Line(Engine::SceneObject& status, const char* name) {
    auto* line = status.FindChild(name);
    return line != nullptr ? line->GetComponent<Engine::TextLabel>() : nullptr;
}

// A missing part is skipped without notice, which lets the layout name parts that a template may
// lack.
void Place(Engine::SceneObject& status, const char* name, Engine::Vec2 at) {
    if (auto* part = status.FindChild(name)) {
        if (auto* rect = part->GetComponent<Engine::RectTransform>()) {
            rect->SetAnchoredPosition(at);
        }
    }
}

// A timed effect's badge, once: dark like the status panel, its texts light, and inside its square the mark (amber
// without icon art) over the effect's name over its time.
void DressBadge(Features::Store::Client::UI::StoreStatusBadge& badge) {
    if (auto* image = badge.Object().GetComponent<Engine::Image>()) {
        image->SetColor(BackingColor);
    }
    for (auto* label : badge.Object().GetComponentsInChildren<Engine::TextLabel>(true)) {
        label->SetColor(LightText);
    }
    auto* face = badge.Object().FindChild("Face");
    if (face == nullptr) {
        return;
    }
    if (auto* icon = face->FindChild("Icon")) {
        if (auto* image = icon->GetComponent<Engine::Image>()) {
            // Only an icon without a sprite is tinted here. TickStatusEffects checks the tint
            // again each frame, since the sprite may come or go later.
            if (image->Sprite() == nullptr) {
                image->SetColor(BadgeMark);
            }
            image->Rect()->SetSizeDelta(BadgeMarkSize);
            image->Rect()->SetAnchoredPosition({0.0F, BadgeMarkY});
        }
    }
    const struct {
        const char* Name;
        float Y;
        float FontSize;
    } texts[] = {{"Name", BadgeNameY, BadgeNameFontSize}, {"Time", BadgeTimeY, BadgeTimeFontSize}};
    for (const auto& text : texts) {
        if (auto* label = Line(*face, text.Name)) {
            label->SetFontSize(text.FontSize);
            label->Rect()->SetAnchoredPosition({0.0F, text.Y});
        }
    }
}

// The status corner's lines in light text on a dark panel.
void BackStatusLines(Features::Store::Client::UI::StoreHudView& hud) {
    auto* status = hud.Object().FindChild("Status");
    if (status == nullptr) {
        return;
    }
    for (const char* name : {"Money", "MoneyChange", "SecondaryMoney", "SecondaryMoneyChange", "Day", "Time",
                             "StatusText", "Level", "Experience"}) {
        if (auto* label = Line(*status, name)) {
            label->SetColor(LightText);
        }
    }
    // Made with no size: ArrangeStatusLines finds it by this name and gives it its size and place.
    auto& backing = Engine::UiBuild::Image(*status, "Backing", Engine::Vec2(0.0F));
    backing.SetColor(BackingColor);
    // The panel is only decoration and must not take pointer input.
    backing.SetRaycastTarget(false);
    // First among its siblings, so that the lines draw over the panel.
    backing.Object().GetTransform().SetAsFirstSibling();
}

// The shown lines in one column, nothing of a hidden line's gap left, and the panel behind them: from above the
// money to below the status line, or below the growth bar when it shows.
void ArrangeStatusLines(Engine::SceneObject& status, bool coupons, bool growth) {
    // The panel HudStatusWidth wide from 10 pixels in, its lines 10 pixels inside it.
    if (auto* corner = status.GetComponent<Engine::RectTransform>()) {
        corner->SetSizeDelta({HudStatusWidth + 20.0F, corner->SizeDelta().y});
    }
    for (const char* name : {"Money", "MoneyChange", "SecondaryMoney", "SecondaryMoneyChange", "Day", "Time",
                             "StatusText", "Level", "Experience"}) {
        if (auto* label = Line(status, name)) {
            label->Rect()->SetSizeDelta({HudStatusWidth - 20.0F, label->Rect()->SizeDelta().y});
        }
    }
    if (auto* bar = status.FindChild("ExperienceBar")) {
        auto* rect = bar->GetComponent<Engine::RectTransform>();
        rect->SetSizeDelta({HudStatusWidth - 60.0F, rect->SizeDelta().y});
    }
    const float mark = HudStatusWidth * 0.5F - 30.0F;  // the dot and the growth icon, right of the lines' text
    float y = LineTop;
    // Places one line at the current height and moves the height down for the next. Without
    // coupons the money stands at 112, its change at 82 and the day at 52; with coupons the second
    // money takes 52 and the day moves to 22.
    const auto row = [&](const char* name) {
        Place(status, name, {0.0F, y});
        y -= LineSpacing;
    };
    row("Money");
    row("MoneyChange");
    if (coupons) {
        // Placed before the row call moves the height, so the change stands beside its money on
        // the same line.
        Place(status, "SecondaryMoneyChange", {mark - 20.0F, y});
        row("SecondaryMoney");
    }
    row("Day");
    row("Time");
    // Has to come before the status text's row, so that both get the same height.
    Place(status, "AdmissionsDot", {mark, y});
    row("StatusText");
    if (growth) {
        row("Level");
        row("Experience");
        // The bar and the icon share one row, so the height is moved once by hand after both.
        Place(status, "ExperienceBar", {0.0F, y});
        Place(status, "GrowthIcon", {mark, y});
        y -= LineSpacing;
    }
    auto* backing = status.FindChild("Backing");
    auto* rect = backing != nullptr ? backing->GetComponent<Engine::RectTransform>() : nullptr;
    if (rect == nullptr) {
        return;
    }
    const float top = LineTop + LineSpacing * 0.5F + 3.0F;  // the top edge of the window
    // Here y is already one row below the last line, so half a spacing back up is that line's
    // lower edge. With neither coupons nor growth y ends at -38: the bottom is -38 + 15 - 4 = -27,
    // the top 112 + 15 + 3 = 130, the height 157 and the centre 51.5.
    const float bottom = y + LineSpacing * 0.5F - 4.0F;
    rect->SetSizeDelta({HudStatusWidth, top - bottom});
    rect->SetAnchoredPosition({0.0F, (top + bottom) * 0.5F});
}

}  // namespace

Ui::InGameUiRoot::CatalogList GameHud::Catalogs() {
    // The root has to be bound with these catalogs before a GameHud is made, because the
    // constructor shows the store view straight away.
    return {std::make_shared<Ui::UiViewCatalog>(
        "Store",
        std::vector<Ui::UiViewCatalog::Entry>{{Features::Store::Client::UI::StoreHudViewTemplate(true)},
                                              {Features::StoreDay::Client::DaySummaryViewTemplates::DaySummary()},
                                              {Features::Inventory::Client::UI::HeldProductHudView::Template()},
                                              {Features::Store::Client::UI::StoreStatusHudViewTemplate(
                                                  {Session::StoreScene::StoreStatusEffects::RescueEffectId,
                                                   Session::StoreScene::StoreStatusEffects::ExperienceEffectId,
                                                   std::string(Features::Store::Client::UI::StoreStatusBadge::
                                                                   SpecialEventEffectId)})},
                                              {Ui::UiSceneBuilders::TipQueueViewTemplate()},
                                              {Features::RewardedAds::UI::AdVideoOverlayTemplate()}}),
            Settings::SettingsViewTemplates::Catalog()};
}

// Needs an initialized root and a client: the client is dereferenced here without a check.
GameHud::GameHud(Ui::InGameUiRoot& root, Sources sources) : _root(root), _sources(std::move(sources)), _tips(root) {
    if (!_root.IsInitialized()) {
        throw Foundation::InvalidOperationError("The store's HUD needs its UI root bound with GameHud::Catalogs().");
    }
    _hud = &_root.Show<Features::Store::Client::UI::StoreHudView>();
    MakeButtonsReadable(_hud->Object());
    BackStatusLines(*_hud);
    // The store room runs no rewarded adverts: their buttons stay hidden.
    _hud->SetAdsVisible(false);
    // After the view is shown, since the feed is given its pointer.
    MakeFeed();
    _status = std::make_unique<Session::StoreScene::StoreStatusEffects>(_root);
    _held = std::make_unique<Features::Inventory::Client::UI::HeldProductHudFeed>(&_root, _sources.Products);
    // The day's opening and closing as short tips.
    if (const auto& replica = _sources.Client->Replica()) {
        using Features::StoreDay::Shared::StoreDayClosedCommitDto;
        using Features::StoreDay::Shared::StoreDayOpenedCommitDto;
        // Subscribed only when the replica exists at this moment; the constructor does not wait
        // for one. The handler captures this, so the destructor has to drop the subscription.
        _opened = replica->StoreDayOpened().Subscribe([this](const StoreDayOpenedCommitDto& opened) {
            // An opening that already has elapsed time is a day being resumed, which gets its own
            // text.
            _root.Notify(opened.State.ElapsedMilliseconds > 0 ? "已恢复营业" : "已开始营业");
        });
        _closed = replica->StoreDayClosed().Subscribe([this](const StoreDayClosedCommitDto& closed) {
            // The same event announces either a pause in admissions or the end of business hours,
            // told apart by this flag.
            _root.Notify(closed.State.AdmissionsPaused ? "已暂停接待新顾客" : "营业时间结束");
        });
    }
    _results = _sources.Client->ReliableCommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            const bool rejected = notification.Result.Status == Networking::Protocol::CommandResultStatus::Rejected;
            if (notification.Command.CommandTypeId == 238) {
                // Any result for this command ends the wait, accepted or refused.
                _nextDayPending = false;
                // The host's reason (the settlement still running, a player who left the vote), else the retry.
                if (rejected) {
                    const auto& reason = notification.Result.Reason;
                    // A reason of nothing but spaces, tabs or line breaks counts as none, so the
                    // player never gets an empty tip.
                    const bool blank = reason.find_first_not_of(" \t\r\n") == std::string::npos;
                    std::printf("pellowick-game: the host refused the next-day vote: %s\n", reason.c_str());
                    _tips.Show(blank ? std::string("进入下一天失败，请重试") : reason);
                }
            } else if (rejected) {
                std::printf("pellowick-game: the host refused command %d: %s\n",
                            static_cast<int>(notification.Command.CommandTypeId), notification.Result.Reason.c_str());
                // Queued instead of shown at once: ShowRefusals runs after the features' own tick
                // and can then skip a text that a feature has already put up.
                _refusals.push_back(RefusalTip(notification.Result.Reason));
            }
        });
}

void GameHud::MakeFeed() {
    // The old feed goes before a new one is made, so that two never write to the same view.
    _feed.reset();
    // The client runtime belongs to the store session, which outlives the HUD.
    std::shared_ptr<Features::StoreDay::Client::StoreDayClientRuntime> client(std::shared_ptr<void>(), _sources.Client);
    const std::int32_t daySeconds = _sources.BusinessDaySeconds;
    // The growth source is handed over only here, which is why SetSlots has to make a new feed
    // when that source changes.
    _feed = std::make_unique<Features::Store::Client::StoreHudFeed>(
        _hud, std::make_shared<Features::Store::Client::EconomyReplicaMoneySource>(_sources.Economy),
        std::make_shared<Features::StoreDay::Client::StoreDayClientRuntimeSurface>(client), _slots.Growth,
        [this, daySeconds](const StoreDaySnapshotDto& day) -> std::optional<std::int32_t> {
            // Reads the displayed time at the moment of the call, so the clock text also moves
            // between two changes of the host's time.
            return ClockMinutes(day, _displayElapsedSeconds, daySeconds);
        });
}

void GameHud::SetSlots(Slots slots) {
    // Lighting that is passed in again stays bound; only lighting being replaced or removed is
    // released.
    if (auto* lighting = _slots.Lighting; lighting != nullptr && lighting != slots.Lighting) {
        lighting->Unbind();
    }
    // Compared before the move below overwrites the old slots.
    const bool growthChanged = slots.Growth != _slots.Growth;
    _slots = std::move(slots);
    if (_status) {
        std::vector<Features::Store::Client::UI::StoreStatusEventIcon> badges;
        for (const auto& each : _slots.EventIcons) {
            badges.push_back({each.EventId, each.Icon});
        }
        _status->SetEventIcons(std::move(badges));
    }
    // No real hour is negative, so the next TickLighting hands the hour to the new seasonal source
    // even if the time has not moved.
    _seasonalHour = -1.0F;
    if (auto* lighting = _slots.Lighting; lighting != nullptr && !lighting->IsBound()) {
        try {
            lighting->Bind();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "pellowick-game: the day lighting could not be bound: %s\n", error.what());
            // A failed bind drops the lighting and the HUD carries on without it: later ticks do
            // not render it and the destructor does not unbind it.
            _slots.Lighting = nullptr;
        }
    }
    if (growthChanged) {
        MakeFeed();
        // Matches none of the layouts 0 to 3, so the next tick arranges the lines afresh.
        _statusLayout = -1;
    }
}

GameHud::~GameHud() {
    // The subscriptions go first, because their handlers use this object and the members released
    // below.
    _opened = {};
    _closed = {};
    _results = {};
    _nextDay = {};
    _held.reset();
    if (auto* lighting = _slots.Lighting) {
        lighting->Unbind();
    }
    if (_status) {
        // Unbound while the effects object still exists, then destroyed.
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

std::string GameHud::RefusalTip(std::string_view reason) {
    // A blank reason falls back to the general text; any other is returned as it came, with its
    // surrounding spaces kept.
    return reason.find_first_not_of(" \t\r\n") == std::string_view::npos ? std::string(RefusedText)
                                                                           : std::string(reason);
}

void GameHud::ShowRefusals() {
    Ui::UiTipQueueView* queue = nullptr;
    _root.TryGet(queue);
    // The list is emptied before the loop, so each refusal is handled once and one that arrives
    // meanwhile waits for the next tick.
    for (const auto& text : std::exchange(_refusals, {})) {
        // A feature that shows its own refusals has put the same text up already.
        if (queue == nullptr || !queue->Holds(text)) {
            _tips.Show(text);
        }
    }
}

void GameHud::Tick(double deltaSeconds) {
    // The features' own presentation first (the tutorial's hint among them), so this frame shows what they chose.
    if (_slots.TickFeatures) {
        _slots.TickFeatures(deltaSeconds);
    }
    ShowRefusals();
    if (auto* client = _sources.Client; client != nullptr && client->Replica()) {
        const StoreDaySnapshotDto day = client->Replica()->Capture();
        // A changed host time always wins. A snapshot of 61000 ms sets the display to 61.0; while
        // the snapshot stays the same, a frame of 0.016 s moves it to 61.016, and the next change
        // sets it to the host's value again.
        if (day.ElapsedMilliseconds != _lastElapsedMilliseconds) {
            _lastElapsedMilliseconds = day.ElapsedMilliseconds;
            _displayElapsedSeconds = day.ElapsedMilliseconds / 1000.0;
        } else if (client->IsReady() && day.Phase == StoreDayPhase::Open) {
            // A negative frame time counts as zero, and the display never runs past the end of the
            // business day by itself.
            _displayElapsedSeconds = std::min(_displayElapsedSeconds + std::max(0.0, deltaSeconds),
                                              static_cast<double>(_sources.BusinessDaySeconds));
        }
    }
    if (auto* target = _hud->ManagementGuidanceTarget()) {
        if (auto* button = target->Object().GetComponent<Engine::Button>()) {
            // With no permission source the button stays disabled.
            button->SetInteractable(_sources.MayManage && _sources.MayManage());
        }
    }
    // Runs on the client state of this frame, ahead of the feed, and works on the badge view, not
    // on the status lines.
    TickStatusEffects();
    TickHeldProduct();
    if (_feed) {
        _feed->PresentState();
    }
    // Directly after the feed, whose fresh texts carry no captions yet.
    LabelStatusLines();
    TickGuidance();
    TickLighting();
    TickSummary();
}

double GameHud::DayFraction() const {
    auto* client = _sources.Client;
    if (client == nullptr || !client->Replica()) {
        // Without a replica the day counts as not yet opened, so the lighting gets its opening
        // state.
        return 0.0;
    }
    return Fraction(client->Replica()->Capture(), _displayElapsedSeconds, _sources.BusinessDaySeconds);
}

void GameHud::TickLighting() {
    const auto fraction = static_cast<float>(DayFraction());
    if (auto* lighting = _slots.Lighting) {
        lighting->Render(fraction);
    }
    // By the displayed minute: the looks refresh every tick anyway, the hour only moves them at their start hour.
    const float hour = 8.0F + std::floor(fraction * 720.0F) / 60.0F;
    // Both sides come from the same sum over whole minutes, so comparing the floats exactly works.
    // A fraction of 0.5 gives minute 360 and hour 14.0, and the source is not called again until
    // minute 361.
    if (_slots.SeasonalHour && hour != _seasonalHour) {
        _seasonalHour = hour;
        _slots.SeasonalHour(hour);
    }
}

// Written only when it changes.
void GameHud::TickGuidance() {
    // Without a source the text is empty, which also clears guidance left by an earlier source.
    std::string guidance = _slots.Guidance ? _slots.Guidance() : std::string();
    if (guidance != _guidance) {
        _guidance = std::move(guidance);
        _hud->SetGuidance(_guidance);
    }
}

void GameHud::LabelStatusLines() {
    // Safe to repeat every frame: a line that already starts with its caption is left alone, an
    // empty one stays empty, and a text newly written by the feed gets its caption again.
    const auto named = [](Engine::TextLabel* label, std::string_view caption) {
        if (label != nullptr && !label->Text().empty() && !label->Text().starts_with(caption)) {
            label->SetText(std::string(caption) + label->Text());
        }
    };
    auto* found = _hud->Object().FindChild("Status");
    if (found == nullptr) {
        return;
    }
    auto& status = *found;
    named(Line(status, "Money"), MoneyCaption);
    named(Line(status, "Time"), TimeCaption);
    named(Line(status, "StatusText"), StatusCaption);
    // The second money is the local player's advert coupons: shown, named, only with a coupon source.
    const bool coupons = static_cast<bool>(_slots.Coupons);
    for (const char* name : {"SecondaryMoney", "SecondaryMoneyChange"}) {
        // The active state is touched only when it differs, so an unchanged line costs no switch
        // per frame.
        if (auto* line = status.FindChild(name); line != nullptr && line->ActiveSelf() != coupons) {
            line->SetActive(coupons);
        }
    }
    // The whole text is built anew from the coupon source, replacing whatever the line held.
    if (auto* line = Line(status, "SecondaryMoney"); coupons && line != nullptr) {
        const std::string text = std::string(CouponCaption) + FormatCoupons(_slots.Coupons());
        if (line->Text() != text) {
            line->SetText(text);
        }
    }
    // The store's growth level shows with a growth source: "等级 Lv.N" (the window's labels draw no size tags).
    auto* level = Line(status, "Level");
    // A growth source alone is not enough: the level line must exist and the feed must have
    // written something in it.
    const bool growth = _slots.Growth != nullptr && level != nullptr && !level->Text().empty();
    if (growth && !level->Text().starts_with(LevelCaption)) {
        const std::int32_t number = _slots.Growth->StoreLevel();
        // Replaces the feed's text instead of prefixing it. Level 3 shows as the caption and
        // "Lv.3"; a level of zero or less shows a dash.
        level->SetText(std::string(LevelCaption) + (number > 0 ? "Lv." + std::to_string(number) : std::string("—")));
    }
    for (const char* name : {"Level", "Experience", "ExperienceBar", "GrowthIcon"}) {
        if (auto* part = status.FindChild(name); part != nullptr && part->ActiveSelf() != growth) {
            part->SetActive(growth);
        }
    }
    // Coupons count 1 and growth 2, so every combination has its own number from 0 to 3 and the
    // lines are rearranged only when it changes.
    if (const int layout = (coupons ? 1 : 0) + (growth ? 2 : 0); layout != _statusLayout) {
        _statusLayout = layout;
        ArrangeStatusLines(status, coupons, growth);
    }
}

std::string GameHud::FormatCoupons(std::optional<std::int64_t> coupons) {
    if (!coupons) {
        // An unknown count has its own text and is not shown as zero.
        return std::string(NoCoupons);
    }
    // Grouped without the sign, which goes back in front at the end, so -1500 becomes "-1,500".
    const std::string digits = std::to_string(*coupons < 0 ? -*coupons : *coupons);
    std::string text;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is at index 1 with six left and at index 4 with three left, giving "1,234,567".
        if (index > 0 && (digits.size() - index) % 3 == 0) {
            text += ',';
        }
        text += digits[index];
    }
    return (*coupons < 0 ? "-" : "") + text;
}

void GameHud::ShowNotice(std::string_view text) {
    auto* label = _notice.Get();
    // The panel is built with the first text that is not empty; clearing a notice that was never
    // shown builds nothing.
    if (label == nullptr && !text.empty()) {
        auto& panel = Engine::UiBuild::Image(_hud->Object(), "Notice", NoticeSize);
        panel.SetColor(BackingColor);
        panel.SetRaycastTarget(false);
        label = &Engine::UiBuild::Label(panel.Object(), "Text", "", NoticeSize - Engine::Vec2(40.0F, 20.0F));
        label->SetFontSize(NoticeFontSize);
        label->SetColor(LightText);
        _notice = label;
    }
    if (label != nullptr) {
        label->SetText(text);
        // The label's parent is the panel, so the backing disappears together with the text and
        // both are reused by the next notice.
        label->Object().GetTransform().Parent()->Object().SetActive(!text.empty());
    }
}

std::string GameHud::Notice() const {
    const auto* label = _notice.Get();
    // Checks the whole chain of parents: a notice inside a hidden HUD reads as empty too.
    return label != nullptr && label->Object().ActiveInHierarchy() ? label->Text() : std::string();
}

// The day's figures, and the rescue, experience and event times from the effects' source when there is one.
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
    // The source adds to the day's figures only once the client is ready; before that the input
    // keeps its defaults for the effect times.
    if (_slots.Effects && input.ClientReady) {
        _slots.Effects(input);
    }
    // Before the badge pass below, which corrects the names and times this call may have written.
    _status->Tick(input);
    // The badges stand under the status lines, each named as its source names it, their times in plain text (the
    // window's labels draw no tags).
    Features::Store::Client::UI::StoreStatusHudView* effects = nullptr;
    if (!_root.TryGet(effects) || !effects->IsOpen()) {
        return;
    }
    for (auto* badge : effects->Object().GetComponentsInChildren<Features::Store::Client::UI::StoreStatusBadge>(true)) {
        // The height doubles as the mark of a badge already handled: one that is not at BadgeTop
        // is moved there and dressed, and later frames skip it. Its horizontal place is kept.
        if (auto* rect = badge->Object().GetComponent<Engine::RectTransform>();
            rect != nullptr && rect->AnchoredPosition().y != BadgeTop) {
            rect->SetAnchoredPosition({rect->AnchoredPosition().x, BadgeTop});
            DressBadge(*badge);
        }
        auto* face = badge->Object().FindChild("Face");
        // The mark is amber while the badge has no icon; an icon (the day's event's) shows its own colours.
        auto* mark = face != nullptr ? face->FindChild("Icon") : nullptr;
        if (auto* image = mark != nullptr ? mark->GetComponent<Engine::Image>() : nullptr) {
            const Engine::Vec4 tint = image->Sprite() != nullptr ? Engine::Vec4(1.0F) : BadgeMark;
            if (image->Color() != tint) {
                image->SetColor(tint);
            }
        }
        // An effect without an entry keeps the name it has.
        if (const auto named = _slots.EffectNames.find(badge->EffectId()); named != _slots.EffectNames.end()) {
            if (auto* name = face != nullptr ? Line(*face, "Name") : nullptr;
                name != nullptr && name->Text() != named->second) {
                name->SetText(named->second);
            }
        }
        auto* time = face != nullptr ? Line(*face, "Time") : nullptr;
        if (time != nullptr && time->Text().starts_with("<mspace")) {
            const auto& text = time->Text();
            const auto open = text.find('>');
            const auto close = text.rfind("</mspace>");
            // Keeps what stands between the end of the opening tag and the closing tag:
            // "<mspace=12>01:30</mspace>" becomes "01:30". The result no longer starts with the
            // tag, so it is left alone until a new time is written.
            if (open != std::string::npos && close != std::string::npos && close > open) {
                time->SetText(text.substr(open + 1, close - open - 1));
            }
        }
    }
}

void GameHud::TickHeldProduct() {
    if (!_held) {
        return;
    }
    Features::Inventory::Client::UI::HeldProductHudInput input;
    input.ClientReady = _sources.Client != nullptr && _sources.Client->IsReady();
    input.LocalPlayerId = _sources.LocalPlayerId;
    // Only the local player's carry slot and held box, not the whole mirror each frame.
    Features::Inventory::Shared::InventorySnapshotDto held;
    // Without an inventory source the input carries no inventory at all, which differs from a
    // present but empty hand.
    if (_sources.Inventory) {
        auto carry = _sources.Inventory->GetCarry(_sources.LocalPlayerId);
        if (_sources.Hand) {
            // What is in the hand, as the carry record the feed reads.
            const auto* hand = _sources.Hand();
            const auto* item = hand != nullptr ? hand->HeldEntity() : nullptr;
            // When a hand source is given, it overrides the held item of the carry record; an
            // empty hand clears both ids.
            carry.HeldEntityId = item != nullptr ? item->EntityId() : std::string();
            carry.HeldContentId = item != nullptr ? item->ContentId() : std::string();
            // Anything but a tool is passed as a product box, an empty hand included, so the kind
            // means something only beside an id that is not empty.
            carry.HeldKind = item != nullptr && item->Kind() == Features::Interaction::CarryableKind::Tool
                                 ? Features::Inventory::Shared::NetworkCarryableKind::Tool
                                 : Features::Inventory::Shared::NetworkCarryableKind::ProductBox;
        }
        Features::Inventory::Shared::ProductBoxStateDto box;
        // A held item that the inventory does not know as a box adds no box, while the carry slot
        // below is passed either way.
        if (!carry.HeldEntityId.empty() && _sources.Inventory->TryGetBox(carry.HeldEntityId, box)) {
            held.Boxes.push_back(std::move(box));
        }
        if (_slots.Flyers) {
            input.FlyersInHand = _slots.Flyers(carry.HeldContentId);
        }
        held.CarrySlots.push_back(carry);
        // Points at a local, so it is valid only until this method returns.
        input.Inventory = &held;
    }
    _held->Tick(input);
}

}  // namespace Quorvane::Pellowick::Apps::Game
