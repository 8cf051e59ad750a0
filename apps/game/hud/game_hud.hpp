#pragma once

// The store HUD of the game window on the scene's UI root: money, day, clock
// and status from the economy and store-day replicas, each line named ("资金",
// "时间", "状态") on a dark backing panel so it reads over any part of the
// store; lines whose source this room does not compose (the coupon balance, the
// store's growth level, flyers in hand, the timed effects) stay hidden until a
// source is given (Sources' optional slots). The day lighting follows the clock,
// the tutorial's guidance line shows under the status lines, and every frame
// drives the running features' own presentation (Sources::TickFeatures) first.
// Tips when the day opens and
// closes, and for every command of this device the host refused, with the host's reason (GameTips, which
// the window's other parts use for theirs); the held product (what the local
// player's hand holds, the box's count from the mirrored inventory), the timed
// store effects (the display stays closed without a source), the day summary
// with the next-day vote and a row of the voters' avatars, shown once per completed day when its
// settlement has arrived and no customer is left in the store, and a notice that
// stays in the middle of the screen (why the device stopped). The root's
// catalogs also hold the settings panel and launcher (GameSettings opens them);
// the root is initialised with them by the store scene's UI binding (Catalogs()).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/ui/hud/held_product_hud_feed.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/social/room_players/room_player_avatar_source.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "features/store_day/hud/feed/store_hud_sources.hpp"
#include "features/store_day/lighting/store_day_lighting.hpp"
#include "features/store_day/client/store_day_client_runtime.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "features/store_day/hud/feed/store_hud_feed.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "platform/game_icons.hpp"
#include "hud/game_tips.hpp"
#include "session/store_scene/store_scene_status_effects.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameHud {
public:
    struct Sources {
        Features::StoreDay::Client::StoreDayClientRuntime* Client = nullptr;
        std::shared_ptr<Features::Economy::Client::EconomyReplica> Economy;
        std::shared_ptr<Features::Customers::Client::CustomerEntityReplica> Customers;
        std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Products;
        std::int32_t BusinessDaySeconds = 0;
        // The mirrored inventory, for what the local player holds.
        std::shared_ptr<Features::Inventory::Client::InventoryReplica> Inventory;
        std::string LocalPlayerId;
        // Whether the local player may manage the store (the management button answers only then).
        std::function<bool()> MayManage;
        // The local player's hand (null until the player stands in the store); without it, the mirror's carry.
        std::function<const Features::Interaction::PlayerCarrySlot*()> Hand;
    };

    // The sources the later wirings fill (SetSlots); an empty one leaves its line hidden (or its effect closed).
    struct Slots {
        // The store's level and experience.
        std::shared_ptr<Features::Store::Client::IStoreProgressionSource> Growth;
        // The local player's advert coupon balance; none: the player has no coupon profile ("—").
        std::function<std::optional<std::int64_t>()> Coupons;
        // The local player's flyers while holding one (content `FlyerContentId`) or handing them out; none otherwise.
        std::function<std::optional<std::int32_t>(std::string_view heldContentId)> Flyers;
        // Fills the rescue and experience times and the day's event into the timed effects' input.
        std::function<void(Session::StoreScene::StoreStatusEffectsInput&)> Effects;
        // The name each timed effect's badge shows over its time, by effect id (the day's event is named by its
        // own rules); a badge without one shows its time alone.
        std::map<std::string, std::string, std::less<>> EffectNames;
        // The scene's day lighting (bound by the HUD, rendered at the clock's fraction of the day); may be null.
        Features::StoreDay::Client::StoreDayLighting* Lighting = nullptr;
        // The in-game hour (8 + 12 x the clock's fraction of the day, 08:00 to 20:00) for the customers' seasonal
        // looks, given each frame the displayed minute changes; may be empty.
        std::function<void(float hour)> SeasonalHour;
        // The guidance line (the shared tutorial's hint); empty hides the line.
        std::function<std::string()> Guidance;
        // The running features' per-frame presentation, called first in every Tick with the frame time.
        std::function<void(double)> TickFeatures;
        // Tomorrow's forecast line and event id for the day summary; none: the summary's forecast stays as made.
        std::function<std::pair<std::string, std::string>()> Forecast;
        // The room's player records, for the summary's vote avatars (pictures); none: placeholders only.
        std::function<std::vector<Features::RoomPlayers::Shared::RoomPlayerInfo>()> Profiles;
        // Where those pictures download from; none (or a null source): placeholders only.
        std::function<std::shared_ptr<const Features::RoomPlayers::Client::UI::RoomPlayerAvatarSource>()> Avatars;
        // The events' icons (the day summary's forecast card, the day's event badge); none: the card shows "?".
        std::vector<GameIcons::EventIcon> EventIcons;
    };

    // The line names in front of the HUD's values.
    static constexpr std::string_view MoneyCaption = "资金 ";
    static constexpr std::string_view TimeCaption = "时间 ";
    static constexpr std::string_view StatusCaption = "状态 ";
    static constexpr std::string_view CouponCaption = "优惠券 ";
    static constexpr std::string_view LevelCaption = "等级 ";
    // The content id of a flyer in the hand.
    static constexpr std::string_view FlyerContentId = "flyer.pellowick";
    // The coupon balance without a coupon profile.
    static constexpr std::string_view NoCoupons = "—";
    // The day summary's vote row has one avatar for each of at most this many voters.
    static constexpr int VoteAvatarSlots = 5;
    // The tip for a command the host refused without saying why (the client's commands of every feature; the
    // next-day vote has its own); a refusal with a reason shows the reason.
    static constexpr std::string_view RefusedText = "操作未成功，请稍后重试";
    // The tip a refusal with `reason` shows: the reason, or RefusedText when it is blank.
    static std::string RefusalTip(std::string_view reason);

    // The catalogs of a store's UI root: the HUD, summary, held product, status, tips and settings views. The store
    // scene's UI binding holds them (BuildWindowStoreScene) and initialises the root with them as the scene's
    // scope binds it.
    static Ui::InGameUiRoot::CatalogList Catalogs();

    // Shows the HUD on `root`, which is initialised with Catalogs() already (InvalidOperationError otherwise);
    // the sources must outlive this.
    GameHud(Ui::InGameUiRoot& root, Sources sources);
    GameHud(const GameHud&) = delete;
    GameHud& operator=(const GameHud&) = delete;
    ~GameHud();

    // Replaces the optional sources (the lighting given is bound, the one before let go).
    void SetSlots(Slots slots);

    // Once per rendered frame, with the unscaled frame time.
    void Tick(double deltaSeconds);

    Features::Store::Client::UI::StoreHudView& View() const { return *_hud; }
    Features::StoreDay::Client::DaySummaryView* Summary() const;
    bool SummaryOpen() const;
    std::int32_t SummaryShownDay() const noexcept { return _summaryShownDay; }
    // On-screen messages for what the player could not do.
    GameTips& Tips() noexcept { return _tips; }
    // A message that stays in the middle of the screen until the window closes (an empty text takes it away).
    void ShowNotice(std::string_view text);
    // The notice shown, empty when none.
    std::string Notice() const;
    // The share of the business day the clock shows (0 at 08:00, 1 at 20:00), as the lighting renders it.
    double DayFraction() const;
    // The guidance text given to the HUD last (empty: the line is hidden).
    const std::string& Guidance() const noexcept { return _guidance; }

    // The coupon balance as the HUD writes it: thousands separators, no decimals ("12,345"); "—" for none.
    static std::string FormatCoupons(std::optional<std::int64_t> coupons);

private:
    void TickHeldProduct();
    void TickStatusEffects();
    void TickSummary();
    void RequestNextDay();
    // Names the status lines and hides those without a value (after each presentation of the state).
    void LabelStatusLines();
    void MakeFeed();
    void TickGuidance();
    // The refusals of the commands completed since the last frame, each once (not when a feature's own tip shows
    // the same text).
    void ShowRefusals();
    void TickLighting();
    void PresentForecast(Features::StoreDay::Client::DaySummaryView& view);
    // The summary's vote avatars under its vote line (made with the view, presented each frame it is open).
    void PresentVoteAvatars(Features::StoreDay::Client::DaySummaryView& view,
                            const Features::StoreDay::Shared::StoreDaySnapshotDto& day);

    Ui::InGameUiRoot& _root;
    Sources _sources;
    Slots _slots;
    Features::Store::Client::UI::StoreHudView* _hud = nullptr;
    GameTips _tips;
    Engine::ObjectRef<Engine::TextLabel> _notice;
    std::unique_ptr<Features::Store::Client::StoreHudFeed> _feed;
    std::unique_ptr<Features::Inventory::Client::UI::HeldProductHudFeed> _held;
    std::unique_ptr<Session::StoreScene::StoreStatusEffects> _status;
    // The open day's clock runs on between the replica's notices (which carry the elapsed time).
    double _displayElapsedSeconds = 0.0;
    float _seasonalHour = -1.0F;
    std::int32_t _lastElapsedMilliseconds = -1;
    std::int32_t _summaryShownDay = 0;
    bool _nextDayPending = false;
    std::string _guidance;
    std::vector<std::string> _refusals;
    int _statusLayout = -1;  // which optional lines the status column was last arranged for
    Foundation::Subscription _nextDay;
    Foundation::Subscription _results;
    Foundation::Subscription _opened;
    Foundation::Subscription _closed;
};

}  // namespace Quorvane::Pellowick::Apps::Game
