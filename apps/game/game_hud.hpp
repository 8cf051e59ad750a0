#pragma once

// The store HUD of the game window on the scene's UI root: money, day, clock
// and status from the economy and store-day replicas, tips when the day opens
// and closes, the held product (what the local player's hand holds, the box's
// count from the mirrored inventory), the timed store effects (none composed in this room
// yet: the display stays closed), and the day summary with
// the next-day vote, shown once per completed day when its settlement has
// arrived and no customer is left in the store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/ui/hud/held_product_hud_feed.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/store_day/client/store_day_client_runtime.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "features/store_day/hud/feed/store_hud_feed.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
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

    // Initialises the root with the HUD and summary views and shows the HUD; the sources must outlive this.
    GameHud(Ui::InGameUiRoot& root, Sources sources);
    GameHud(const GameHud&) = delete;
    GameHud& operator=(const GameHud&) = delete;
    ~GameHud();

    // Once per rendered frame, with the unscaled frame time.
    void Tick(double deltaSeconds);

    Features::Store::Client::UI::StoreHudView& View() const { return *_hud; }
    Features::StoreDay::Client::DaySummaryView* Summary() const;
    bool SummaryOpen() const;
    std::int32_t SummaryShownDay() const noexcept { return _summaryShownDay; }

private:
    void TickHeldProduct();
    void TickStatusEffects();
    void TickSummary();
    void RequestNextDay();

    Ui::InGameUiRoot& _root;
    Sources _sources;
    Features::Store::Client::UI::StoreHudView* _hud = nullptr;
    std::unique_ptr<Features::Store::Client::StoreHudFeed> _feed;
    std::unique_ptr<Features::Inventory::Client::UI::HeldProductHudFeed> _held;
    std::unique_ptr<Session::StoreScene::StoreStatusEffects> _status;
    // The open day's clock runs on between the replica's notices (which carry the elapsed time).
    double _displayElapsedSeconds = 0.0;
    std::int32_t _lastElapsedMilliseconds = -1;
    std::int32_t _summaryShownDay = 0;
    bool _nextDayPending = false;
    Foundation::Subscription _nextDay;
    Foundation::Subscription _results;
    Foundation::Subscription _opened;
    Foundation::Subscription _closed;
};

}  // namespace Quorvane::Pellowick::Apps::Game
